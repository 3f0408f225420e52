// The canvas enlarged to a screen's pixels, rectangle by rectangle, as both display servers
// are given it.

#include "enlargement.h"

#include <gtest/gtest.h>

#include <cmath>

namespace shmup {
namespace {

struct ScaleCase {
    const char* name;
    qreal scale;
};

// 37 x 23, every pixel of its own colour.
QImage patternCanvas() {
    QImage canvas(37, 23, QImage::Format_RGB32);
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) canvas.setPixel(x, y, qRgb(x * 6, y * 11, 77));
    return canvas;
}

class EnlargementCopy : public ::testing::TestWithParam<ScaleCase> {};

// Every device pixel shows canvas pixel floor(d / scale) on both axes, whichever rectangles
// the enlargement is built from, and nothing outside them is written.
TEST_P(EnlargementCopy, EveryDevicePixelShowsItsCanvasPixel) {
    const qreal scale = GetParam().scale;
    const QImage canvas = patternCanvas();
    Enlargement enlargement;
    const QSize device = enlargement.fit(canvas.size(), scale);
    EXPECT_EQ(device, QSize(static_cast<int>(std::ceil(37 * scale)),
                            static_cast<int>(std::ceil(23 * scale))));
    const QRgb untouched = qRgb(1, 2, 3);
    QImage out(device, QImage::Format_RGB32);
    out.fill(untouched);
    // Odd corners and sizes, the edges, and two that overlap.
    const QRect logical[] = {QRect(3, 5, 7, 1), QRect(0, 0, 1, 23), QRect(30, 18, 7, 5),
                             QRect(11, 9, 9, 6), QRect(15, 12, 9, 6)};
    QImage expected(device, QImage::Format_RGB32);
    expected.fill(untouched);
    for (const QRect& r : logical) {
        const QRect d = enlargement.deviceRect(r);
        ASSERT_FALSE(d.isEmpty());
        enlargement.copy(canvas, out.bits(), static_cast<std::size_t>(out.bytesPerLine()), d);
        for (int y = d.top(); y <= d.bottom(); ++y)
            for (int x = d.left(); x <= d.right(); ++x) {
                const int cx = std::min(36, static_cast<int>(std::floor(x / scale)));
                const int cy = std::min(22, static_cast<int>(std::floor(y / scale)));
                // The device rectangle shows exactly the logical one.
                ASSERT_TRUE(r.contains(cx, cy)) << x << "," << y;
                expected.setPixel(x, y, canvas.pixel(cx, cy));
            }
    }
    EXPECT_EQ(out, expected);
}

INSTANTIATE_TEST_SUITE_P(Scales, EnlargementCopy,
                         ::testing::Values(ScaleCase{"one", 1.0}, ScaleCase{"two", 2.0},
                                           ScaleCase{"three", 3.0},
                                           ScaleCase{"one_and_a_half", 1.5},
                                           ScaleCase{"one_and_a_quarter", 1.25}),
                         [](const auto& row) { return std::string(row.param.name); });

// Device rectangles taken as they come, not only those a logical rectangle maps to: edges
// on odd columns and rows cut a block in half, widths from one pixel up leave every
// remainder of the wide copies, and the image's last column and row clip the blocks.
TEST_P(EnlargementCopy, AnyDeviceRectangleShowsItsCanvasPixels) {
    const qreal scale = GetParam().scale;
    const QImage canvas = patternCanvas();
    Enlargement enlargement;
    const QSize device = enlargement.fit(canvas.size(), scale);
    const int w = device.width(), h = device.height();
    const QRect rects[] = {
        QRect(0, 0, w, h),          QRect(1, 1, 1, 1),          QRect(1, 0, 2, 3),
        QRect(3, 2, 5, 3),          QRect(2, 5, 7, 2),          QRect(5, 7, 9, 4),
        QRect(6, 1, 8, 1),          QRect(1, 3, 17, 5),         QRect(4, 4, 16, 6),
        QRect(w - 1, 0, 1, h),      QRect(w - 3, h - 3, 3, 3),  QRect(w - 10, h - 1, 10, 1),
        QRect(0, h - 2, w, 2),      QRect(11, 0, w - 11, 1)};
    const QRgb untouched = qRgb(1, 2, 3);
    for (const QRect& d : rects) {
        QImage out(device, QImage::Format_RGB32);
        out.fill(untouched);
        enlargement.copy(canvas, out.bits(), static_cast<std::size_t>(out.bytesPerLine()), d);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int cx = std::min(36, static_cast<int>(std::floor(x / scale)));
                const int cy = std::min(22, static_cast<int>(std::floor(y / scale)));
                const QRgb want = d.contains(x, y) ? canvas.pixel(cx, cy) : untouched;
                ASSERT_EQ(out.pixel(x, y), want) << "rectangle " << d.x() << "," << d.y() << " "
                                                 << d.width() << "x" << d.height() << " at "
                                                 << x << "," << y;
            }
    }
}

struct FitCase {
    const char* name;
    QSize picture, area;
    qreal scale;  // 0: the largest that fits, checked by the size shown
    QRect shown;
};

// The picture as large as the area takes it with one scale, centred; a scale worked out as
// a quotient that lands a hair above the exact one still leaves the picture inside the area.
TEST(FitInto, ThePictureFillsOneSideAndIsCentredOnTheOther) {
    const FitCase cases[] = {
        {"same size", {100, 50}, {100, 50}, 1.0, {0, 0, 100, 50}},
        {"wider area", {100, 50}, {300, 100}, 2.0, {50, 0, 200, 100}},
        {"taller area", {100, 50}, {100, 200}, 1.0, {0, 75, 100, 50}},
        {"smaller area", {200, 100}, {100, 100}, 0.5, {0, 25, 100, 50}},
        {"odd borders", {4, 2}, {13, 10}, 3.25, {0, 1, 13, 7}},
        {"quotient rounded up", {7, 7}, {29, 29}, 0, {0, 0, 29, 29}},
        {"empty area", {7, 7}, {0, 0}, 0, {0, 0, 1, 1}},
    };
    for (const FitCase& c : cases) {
        const Fit fit = fitInto(c.picture, c.area);
        EXPECT_EQ(fit.shown, c.shown) << c.name;
        if (c.scale != 0) {
            EXPECT_EQ(fit.scale, c.scale) << c.name;
        }
        Enlargement enlargement;
        EXPECT_EQ(enlargement.fit(c.picture, fit.scale), fit.shown.size()) << c.name;
        // The whole picture maps onto exactly the area shown.
        EXPECT_EQ(fit.map(QRect(QPoint(0, 0), c.picture)), fit.shown) << c.name;
    }
}

}  // namespace
}  // namespace shmup
