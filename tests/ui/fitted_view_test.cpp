// The playfield showing a picture of a size of its own (a recorded run's drawing area):
// fitted whole into the view, nearest pixel, black around it, and kept up to date as the
// picture, its size and the view's size change.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

#include "canvas_surface.h"
#include "playfield_view.h"
#include "sprite_book.h"

namespace shmup {
namespace {

constexpr QRgb kBlack = 0xff000000;

QRgb patternColour(int x, int y, int seed) {
    return qRgb(10 + 23 * x, 20 + 31 * y, seed);
}

class FittedView : public ::testing::Test {
protected:
    FittedView() { view.showFitted(picture); }

    void resizeView(QSize size) {
        const QSize old = view.size();
        view.resize(size);
        QResizeEvent resized(size, old);
        QCoreApplication::sendEvent(&view, &resized);
    }
    // Gives every pixel of the picture's rectangle its own colour.
    void paint(const QRect& area, int seed) {
        picture.writeArea(area, [&](uchar* bits, std::size_t stride) {
            for (int y = area.top(); y <= area.bottom(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(bits + static_cast<std::size_t>(y) * stride);
                for (int x = area.left(); x <= area.right(); ++x)
                    line[x] = patternColour(x, y, seed);
            }
        });
    }
    // The first pixel of the view's canvas that does not show the picture as a whole fit,
    // worked out here from the two sizes alone: the largest scale that fits, centred.
    std::optional<std::string> wrongPixel() const {
        const QImage& shown = canvas.image();
        const QImage& from = picture.image();
        const double scale =
            std::min(double(shown.width()) / from.width(), double(shown.height()) / from.height());
        const int w = static_cast<int>(std::ceil(from.width() * scale));
        const int h = static_cast<int>(std::ceil(from.height() * scale));
        const int left = (shown.width() - w) / 2, top = (shown.height() - h) / 2;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const bool inside = x >= left && x < left + w && y >= top && y < top + h;
                const QRgb want = inside
                                      ? from.pixel(static_cast<int>(std::floor((x - left) / scale)),
                                                   static_cast<int>(std::floor((y - top) / scale)))
                                      : kBlack;
                if (shown.pixel(x, y) != want)
                    return "(" + std::to_string(x) + ", " + std::to_string(y) + ") in " +
                           std::to_string(shown.width()) + "x" + std::to_string(shown.height());
            }
        return std::nullopt;
    }

    CanvasSurface canvas{loadSpritePictures(), QSize(1, 1)};
    CanvasSurface picture{loadSpritePictures(), QSize(4, 2)};
    PlayfieldView view{canvas, nullptr};
};

// Wider, taller, smaller and the same size as the picture, and scales with and without a
// whole number of pixels a picture pixel.
TEST_F(FittedView, ThePictureFillsTheViewOneWayWithBlackBordersTheOther) {
    resizeView(QSize(13, 10));
    view.flushNow();
    // Nothing drawn yet: the view stays black, as a live canvas does.
    EXPECT_FALSE(canvas.drawnInto());
    paint(QRect(0, 0, 4, 2), 90);
    const QSize sizes[] = {{13, 10}, {4, 2}, {40, 4}, {3, 9}, {8, 8}, {1, 1}};
    for (const QSize size : sizes) {
        resizeView(size);
        view.flushNow();
        EXPECT_EQ(canvas.size(), size);
        EXPECT_EQ(wrongPixel(), std::nullopt) << size.width() << "x" << size.height();
        const Fit fit = view.pictureFit();
        EXPECT_EQ(fit.map(QRect(0, 0, 4, 2)), fit.shown);
    }
}

// A change of the picture shows in the view; so does a new size of the picture, whose old
// place turns black; and so does the view's canvas starting again in new memory, as it does
// when it moves into memory the screen reads.
TEST_F(FittedView, EveryChangeOfThePictureOrOfTheViewShows) {
    resizeView(QSize(30, 12));
    paint(QRect(0, 0, 4, 2), 90);
    view.flushNow();
    ASSERT_EQ(wrongPixel(), std::nullopt);
    paint(QRect(2, 1, 1, 1), 200);
    view.flushNow();
    EXPECT_EQ(wrongPixel(), std::nullopt) << "after a pixel changed";
    picture.resize(QSize(2, 4));
    paint(QRect(0, 0, 2, 4), 40);
    view.flushNow();
    EXPECT_EQ(wrongPixel(), std::nullopt) << "after the picture's size changed";
    canvas.setAllocator(nullptr);
    view.flushNow();
    EXPECT_EQ(wrongPixel(), std::nullopt) << "after the view's canvas started again";
}

// A tick's drawing shows as the tick returns; other drawing (a key's) from the event loop. A
// tick that throws leaves the view showing drawing from the event loop again.
TEST_F(FittedView, ATicksDrawingShowsAsItReturnsOtherDrawingFromTheEventLoop) {
    resizeView(QSize(8, 4));
    view.drawThenShow([&] { paint(QRect(0, 0, 4, 2), 10); });
    EXPECT_EQ(wrongPixel(), std::nullopt) << "after the tick";

    paint(QRect(1, 0, 2, 2), 20);
    EXPECT_NE(wrongPixel(), std::nullopt) << "shown before the event loop ran";
    QCoreApplication::processEvents();
    EXPECT_EQ(wrongPixel(), std::nullopt) << "after the event loop ran";

    EXPECT_THROW(view.drawThenShow([&] {
        paint(QRect(0, 0, 1, 1), 30);
        throw std::runtime_error("a tick failed");
    }),
                 std::runtime_error);
    paint(QRect(3, 1, 1, 1), 40);
    QCoreApplication::processEvents();
    EXPECT_EQ(wrongPixel(), std::nullopt) << "after a tick threw";
}

}  // namespace
}  // namespace shmup
