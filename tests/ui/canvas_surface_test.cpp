// The canvas behind the drawing surface, on small canvases with small pictures whose every
// pixel has its own colour, so a picture moved or cut wrongly shows at once.

#include "canvas_surface.h"

#include "playfield_view.h"
#include "twips.h"

#include <gtest/gtest.h>

#include <QColor>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace shmup {
namespace {

constexpr int kTwips = kTwipsPerPixel;

// A picture of w x h pixels with a black column at each side (its margin) and a different
// colour in every other pixel.
QImage patternPicture(int w, int h, int seed) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool margin = x == 0 || x == w - 1;
            image.setPixel(x, y, margin ? qRgb(0, 0, 0) : qRgb(20 + 9 * x, 30 + 13 * y, seed));
        }
    }
    return image;
}

QImage solidPicture(int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

SpritePictures testPictures() {
    SpritePictures pictures;
    pictures[indexOf(Sprite::SHIP)] = patternPicture(6, 4, 200);
    pictures[indexOf(Sprite::INVADER)] = patternPicture(5, 3, 100);
    for (int i = 1; i <= 6; ++i)
        pictures[indexOf(imgKABOOM(i))] = solidPicture(30, 20, qRgb(255, 255, 255));
    return pictures;
}

constexpr QRgb kBlackPixel = 0xff000000;

// Every pixel of the canvas, as device pixels.
std::vector<QRgb> pixels(const QImage& image) {
    std::vector<QRgb> out;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) out.push_back(image.pixel(x, y));
    }
    return out;
}

// The first pixel where the canvas differs from `expected(x, y)`, or nothing.
template <class F>
std::optional<std::string> firstDifference(const QImage& image, F expected) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb want = expected(x, y);
            if (image.pixel(x, y) != want) {
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                       QColor(image.pixel(x, y)).name().toStdString() + ", expected " +
                       QColor(want).name().toStdString();
            }
        }
    }
    return std::nullopt;
}

int countPixels(const QImage& image, QRgb colour) {
    int n = 0;
    for (QRgb p : pixels(image)) n += p == colour ? 1 : 0;
    return n;
}

struct ClipCase {
    const char* name;
    int x, y;  // pixels, top-left corner of the picture
};

class SpriteClipping : public ::testing::TestWithParam<ClipCase> {};

// A picture partly off the canvas is cut at the edge; what shows is the part of the picture
// that lies over the canvas, in its place, not the picture pushed back inside.
TEST_P(SpriteClipping, ShowsOnlyThePartOverTheCanvas) {
    const ClipCase c = GetParam();
    CanvasSurface surface(testPictures(), QSize(12, 8));
    surface.ClearSurface();
    surface.PaintSprite(Sprite::SHIP, float(c.x * kTwips), float(c.y * kTwips));
    const QImage picture = testPictures()[indexOf(Sprite::SHIP)];
    const auto diff = firstDifference(surface.image(), [&](int x, int y) {
        const QPoint in(x - c.x, y - c.y);
        return picture.rect().contains(in) ? picture.pixel(in) : kBlackPixel;
    });
    EXPECT_FALSE(diff) << *diff;
}

INSTANTIATE_TEST_SUITE_P(Edges, SpriteClipping,
                         ::testing::Values(ClipCase{"inside", 3, 2}, ClipCase{"left", -2, 1},
                                           ClipCase{"right", 9, 1}, ClipCase{"top", 4, -3},
                                           ClipCase{"bottom", 4, 6}, ClipCase{"corner", 10, 7}),
                         [](const auto& p) { return std::string(p.param.name); });

// Removed invaders are painted far to the left every tick.
TEST(CanvasSurface, SpriteFarOffTheLeftDrawsNothing) {
    CanvasSurface surface(testPictures(), QSize(12, 8));
    surface.ClearSurface();
    surface.takeDirtyRects();
    surface.PaintSprite(Sprite::INVADER, -5000, 30);
    EXPECT_EQ(countPixels(surface.image(), kBlackPixel), 12 * 8);
    EXPECT_TRUE(surface.takeDirtyRects().empty());
}

// The copy is opaque: the picture's black margin wipes what was under it.
TEST(CanvasSurface, SpriteCopyIsOpaque) {
    CanvasSurface surface(testPictures(), QSize(40, 30));
    surface.PaintSprite(Sprite::KABOOM1, 0, 0);  // all white, 30 x 20
    surface.PaintSprite(Sprite::SHIP, 5 * kTwips, 5 * kTwips);
    const QImage picture = testPictures()[indexOf(Sprite::SHIP)];
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            EXPECT_EQ(surface.image().pixel(5 + x, 5 + y), picture.pixel(x, y)) << x << "," << y;
        }
    }
}

struct StarCase {
    const char* name;
    float x, y;  // twips
    int radius;
};

class Stars : public ::testing::TestWithParam<StarCase> {};

// A star is smaller than the pen, so it is a dot the pen's size, and the same call in the
// background colour takes it away again entirely.
TEST_P(Stars, ShowAsADotAndAreErasedByTheirTwin) {
    const StarCase c = GetParam();
    CanvasSurface surface(testPictures(), QSize(20, 20));
    surface.ClearSurface();
    surface.DrawCircle(c.x, c.y, c.radius, kLightGrey);
    const QRgb grey = qRgb(kLightGrey.r, kLightGrey.g, kLightGrey.b);
    EXPECT_EQ(countPixels(surface.image(), grey), 4);
    std::set<int> xs, ys;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            if (surface.image().pixel(x, y) == grey) {
                xs.insert(x);
                ys.insert(y);
            }
        }
    }
    EXPECT_EQ(xs.size(), 2u);
    EXPECT_EQ(ys.size(), 2u);
    surface.DrawCircle(c.x, c.y, c.radius, kBackground);
    EXPECT_EQ(countPixels(surface.image(), kBlackPixel), 20 * 20);
}

INSTANTIATE_TEST_SUITE_P(
    RadiiAndPlaces, Stars,
    ::testing::Values(StarCase{"smallest", 150, 150, 1}, StarCase{"largest", 150, 150, 14},
                      StarCase{"halfPixels", 157.5f, 142.5f, 7}, StarCase{"offPixel", 151, 164, 3},
                      StarCase{"nearTopLeft", 15, 15, 9}, StarCase{"nearRight", 284, 150, 13}),
    [](const auto& p) { return std::string(p.param.name); });

// Dots and beams take their edges from the nearest pixel, halves away from zero, as
// std::lround: on halves, a hair either side of them, negatives, and where the quick way gives
// up (beyond 2^52, infinities, NaN).
TEST(CanvasSurface, EdgesRoundAsLroundDoes) {
    const double hair = 1e-12;
    std::vector<double> values = {0.0,         -0.0,         0.5,        -0.5,       1.5,
                                  -1.5,        2.5,          -2.5,       0.49999999999999994,
                                  -0.49999999999999994,      1.0 - 1e-16, 1e15 + 0.5,
                                  -1e15 - 0.5, 0x1p52 - 0.5, 0x1p52,     -0x1p52,    0x1p53 + 2,
                                  1e300,       -1e300,       HUGE_VAL,   -HUGE_VAL,  NAN};
    for (int twips = -3000; twips <= 3000; ++twips) {
        const double pixels = twips / 15.0;
        values.insert(values.end(), {pixels, pixels + hair, pixels - hair, pixels + 0.5});
    }
    for (double v : values) EXPECT_EQ(roundedAway(v), std::lround(v)) << v;
}

// A star at the corner shows the quarter of its dot that is on the canvas.
TEST(CanvasSurface, StarAtTheCornerIsClipped) {
    CanvasSurface surface(testPictures(), QSize(20, 20));
    surface.ClearSurface();
    surface.DrawCircle(0, 0, 9, kWhite);
    EXPECT_EQ(countPixels(surface.image(), qRgb(255, 255, 255)), 1);
    EXPECT_EQ(surface.image().pixel(0, 0), qRgb(255, 255, 255));
}

// The background-coloured twin also takes a star off a picture's pixels, as the game expects
// (the picture comes back when it is painted again).
TEST(CanvasSurface, StarOverASpriteIsErasedToBackground) {
    CanvasSurface surface(testPictures(), QSize(40, 30));
    surface.PaintSprite(Sprite::KABOOM1, 0, 0);
    surface.DrawCircle(150, 150, 5, kWhite);
    surface.DrawCircle(150, 150, 5, kBackground);
    EXPECT_EQ(countPixels(surface.image(), kBlackPixel), 40 * 30 - (30 * 20 - 4));
}

// Lines are two pixels wide, whatever their direction, and vanish under their twin.
TEST(CanvasSurface, LinesAreTwoPixelsWide) {
    CanvasSurface surface(testPictures(), QSize(40, 40));
    surface.ClearSurface();
    const QRgb white = qRgb(255, 255, 255);

    surface.DrawLine(20 * kTwips, 5 * kTwips, 20 * kTwips, 30 * kTwips, kWhite);
    for (int y = 10; y <= 25; ++y) {
        int across = 0;
        for (int x = 0; x < 40; ++x) across += surface.image().pixel(x, y) == white ? 1 : 0;
        EXPECT_EQ(across, 2) << "row " << y;
    }
    surface.DrawLine(20 * kTwips, 5 * kTwips, 20 * kTwips, 30 * kTwips, kBackground);
    EXPECT_EQ(countPixels(surface.image(), kBlackPixel), 40 * 40);

    surface.DrawLine(5 * kTwips, 12 * kTwips, 35 * kTwips, 12 * kTwips, kBlue);
    for (int x = 10; x <= 30; ++x) {
        int down = 0;
        for (int y = 0; y < 40; ++y) down += surface.image().pixel(x, y) == qRgb(0, 0, 255) ? 1 : 0;
        EXPECT_EQ(down, 2) << "column " << x;
    }
    surface.DrawLine(5 * kTwips, 12 * kTwips, 35 * kTwips, 12 * kTwips, kBackground);

    surface.DrawLine(5 * kTwips, 5 * kTwips, 30 * kTwips, 35 * kTwips, kWhite);
    EXPECT_GT(countPixels(surface.image(), white), 2 * 25);
    surface.DrawLine(5 * kTwips, 5 * kTwips, 30 * kTwips, 35 * kTwips, kBackground);
    EXPECT_EQ(countPixels(surface.image(), kBlackPixel), 40 * 40);
}

// The patch blanks exactly its own rectangle; the label standing for it is moved with it
// and hidden at the first fill, once.
TEST(CanvasSurface, ErasePatchFillsItsRectangleAndHidesTheLabelOnce) {
    CanvasSurface surface(testPictures(), QSize(120, 80));
    std::vector<QPointF> moves;
    int hidden = 0;
    surface.onPatchMoved = [&](QPointF corner) { moves.push_back(corner); };
    surface.onPatchHidden = [&] { ++hidden; };
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x)
            surface.PaintSprite(Sprite::KABOOM1, x * 30.0f * kTwips, y * 20.0f * kTwips);
    }
    surface.MovePatch(600, 450);
    EXPECT_EQ(hidden, 0);
    surface.ErasePatch(150, 300);  // (10, 20) pixels; the patch is 73 x 49 pixels
    const QRect patch(10, 20, 73, 49);
    const auto diff = firstDifference(surface.image(), [&](int x, int y) {
        return patch.contains(x, y) ? kBlackPixel : qRgb(255, 255, 255);
    });
    EXPECT_FALSE(diff) << *diff;
    surface.ErasePatch(300, 300);
    EXPECT_EQ(hidden, 1);
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[0], QPointF(600, 450));
    EXPECT_EQ(moves[1], QPointF(150, 300));
}

// Every pixel a batch of drawing changed lies in one of the rectangles handed out for
// repainting, and nearby changes come out as few rectangles.
TEST(CanvasSurface, DirtyRectanglesCoverEveryChangedPixel) {
    CanvasSurface surface(testPictures(), QSize(300, 200));
    surface.ClearSurface();
    surface.takeDirtyRects();
    int told = 0;
    surface.onDirty = [&] { ++told; };
    for (int batch = 0; batch < 20; ++batch) {
        const QImage before = surface.image().copy();
        for (int i = 0; i < 12; ++i) {
            const float x = float((batch * 37 + i * 53) % 310 - 5) * kTwips;
            const float y = float((batch * 29 + i * 31) % 210 - 5) * kTwips;
            const Colour colour = i % 3 == 0 ? kBackground : kWhite;
            switch (i % 4) {
                case 0:
                    surface.DrawCircle(x, y, 7, colour);
                    break;
                case 1:
                    surface.PaintSprite(i % 2 ? Sprite::SHIP : Sprite::INVADER, x, y);
                    break;
                case 2:
                    surface.DrawLine(x, y, x, y + 400, colour);
                    break;
                default:
                    surface.DrawCircle(x, y + 300, 3, colour);
                    break;
            }
        }
        const std::vector<QRect> dirty = surface.takeDirtyRects();
        EXPECT_LE(dirty.size(), 12u);
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 300; ++x) {
                if (before.pixel(x, y) == surface.image().pixel(x, y))
                    continue;
                bool covered = false;
                for (const QRect& r : dirty) covered = covered || r.contains(x, y);
                ASSERT_TRUE(covered) << "batch " << batch << " pixel " << x << "," << y;
            }
        }
    }
    // Told once per batch, when its first change came in.
    EXPECT_EQ(told, 20);
}

// Pictures shaped like the game's: a small figure in a wide black margin, with runs of one
// colour, so that a picture moved a pixel or two over its last one matches it in places.
SpritePictures framedPictures() {
    SpritePictures pictures = testPictures();
    QImage invader = solidPicture(11, 7, qRgb(0, 0, 0));
    for (int y = 2; y <= 4; ++y)
        for (int x = 3; x <= 7; ++x)
            invader.setPixel(x, y, x == 5 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    pictures[indexOf(Sprite::INVADER)] = invader;
    return pictures;
}

// Each pixel of a that b does not match, or nothing.
std::optional<std::string> firstDifference(const QImage& a, const QImage& b) {
    return firstDifference(a, [&b](int x, int y) { return b.pixel(x, y); });
}

// Where a picture whose pixels are still on the canvas is painted again, only what differs is
// written. Each call is also made on a fresh canvas holding the last picture, which knows of
// no picture painted before and so copies each whole: the two pictures must stay the same,
// and every pixel that changed must lie in a rectangle handed out.
TEST(CanvasSurface, SpritesPaintedAgainEndAsIfCopiedWhole) {
    const QSize size(80, 50);
    const SpritePictures pictures = framedPictures();
    CanvasSurface surface(pictures, size);
    QImage expected = surface.image().copy();
    const auto both = [&](const std::function<void(CanvasSurface&)>& call) {
        call(surface);
        CanvasSurface fresh(pictures, size);
        fresh.writeArea(QRect(QPoint(0, 0), size), [&expected](uchar* bits, std::size_t stride) {
            for (int y = 0; y < expected.height(); ++y)
                std::memcpy(bits + static_cast<std::size_t>(y) * stride, expected.constScanLine(y),
                            static_cast<std::size_t>(expected.bytesPerLine()));
        });
        call(fresh);
        expected = fresh.image().copy();
    };
    unsigned seed = 12345;
    const auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
    };
    struct Slot {
        Sprite picture;
        QPoint at;  // pixels
    };
    std::vector<Slot> sprites = {{Sprite::SHIP, {30, 40}},
                                 {Sprite::INVADER, {5, 5}},
                                 {Sprite::INVADER, {25, 5}},
                                 {Sprite::INVADER, {45, 8}},
                                 {Sprite::INVADER, {60, 20}}};
    for (int batch = 0; batch < 400; ++batch) {
        const QImage before = surface.image().copy();
        for (int call = 0; call < 8; ++call) {
            const int what = next(100);
            if (what < 60) {
                Slot& slot = sprites[static_cast<std::size_t>(next(int(sprites.size())))];
                // Mostly small steps, now and then a jump, a stop or an edge.
                const int kind = next(10);
                if (kind < 6)
                    slot.at += QPoint(next(7) - 3, next(3) == 0 ? next(5) - 2 : 0);
                else if (kind == 6)
                    slot.at = QPoint(next(90) - 10, next(60) - 8);
                const Sprite picture = next(12) == 0 ? imgKABOOM(1 + next(6)) : slot.picture;
                both([&](CanvasSurface& s) {
                    s.PaintSprite(picture, float(slot.at.x() * kTwips),
                                  float(slot.at.y() * kTwips));
                });
            } else if (what < 85) {
                // Half of them over a picture, where one falls behind the formation.
                QPoint at(next(size.width()), next(size.height()));
                if (next(2) == 0)
                    at = sprites[static_cast<std::size_t>(next(int(sprites.size())))].at +
                         QPoint(next(11), next(7));
                const Colour colour = next(2) ? kBackground : kWhite;
                const int radius = next(2) ? 0 : 60;
                both([&](CanvasSurface& s) {
                    s.DrawCircle(float(at.x() * kTwips), float(at.y() * kTwips), radius, colour);
                });
            } else if (what < 95) {
                const float x = float(next(size.width()) * kTwips);
                const float y = float(next(size.height()) * kTwips);
                both([&](CanvasSurface& s) { s.DrawLine(x, y, x, y + 300, kWhite); });
            } else if (what < 99) {
                const float x = float(next(size.width()) * kTwips);
                const float y = float(next(size.height()) * kTwips);
                both([&](CanvasSurface& s) { s.ErasePatch(x, y); });
            } else {
                both([](CanvasSurface& s) { s.ClearSurface(); });
            }
        }
        const auto diff = firstDifference(surface.image(), expected);
        ASSERT_FALSE(diff) << "batch " << batch << ": " << *diff;
        const std::vector<QRect> dirty = surface.takeDirtyRects();
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                if (before.pixel(x, y) == surface.image().pixel(x, y))
                    continue;
                bool covered = false;
                for (const QRect& r : dirty) covered = covered || r.contains(x, y);
                ASSERT_TRUE(covered) << "batch " << batch << " pixel " << x << "," << y;
            }
        }
    }
}

struct RepaintCase {
    const char* name;
    QPoint second;        // pixels, where the picture is painted again; first at (20, 10)
    bool starBetween;     // a star drawn over the first picture before the second
    int mostDirtyPixels;  // what the second paint may hand out for repainting, at most
    int leastDirtyPixels;
};

class SpritePaintedAgain : public ::testing::TestWithParam<RepaintCase> {};

// A picture painted again where nothing has changed asks for no repaint at all; a small move
// asks for less than the whole picture; anything drawn over it in between is wiped as before.
TEST_P(SpritePaintedAgain, HandsOutOnlyWhatChanged) {
    const RepaintCase c = GetParam();
    CanvasSurface surface(framedPictures(), QSize(60, 40));
    // The same calls, each picture copied whole.
    CanvasSurface whole(framedPictures(), QSize(60, 40));
    const QImage& picture = surface.picture(Sprite::INVADER);
    const int area = picture.width() * picture.height();
    for (CanvasSurface* s : {&surface, &whole}) {
        s->PaintSprite(Sprite::INVADER, 20 * kTwips, 10 * kTwips);
        if (c.starBetween)
            s->DrawCircle(22 * kTwips, 11 * kTwips, 0, kWhite);
    }
    surface.takeDirtyRects();
    int told = 0;
    surface.onDirty = [&told] { ++told; };
    whole.writeArea(QRect(c.second, picture.size()), [](uchar*, std::size_t) {});
    for (CanvasSurface* s : {&surface, &whole})
        s->PaintSprite(Sprite::INVADER, float(c.second.x() * kTwips), float(c.second.y() * kTwips));
    int dirtyPixels = 0;
    for (const QRect& r : surface.takeDirtyRects()) dirtyPixels += r.width() * r.height();
    EXPECT_LE(dirtyPixels, c.mostDirtyPixels * area / 100);
    EXPECT_GE(dirtyPixels, c.leastDirtyPixels * area / 100);
    EXPECT_EQ(told, dirtyPixels > 0 ? 1 : 0);
    const auto diff = firstDifference(surface.image(), whole.image());
    EXPECT_FALSE(diff) << *diff;
}

INSTANTIATE_TEST_SUITE_P(
    Moves, SpritePaintedAgain,
    ::testing::Values(RepaintCase{"inPlace", {20, 10}, false, 0, 0},
                      RepaintCase{"inPlaceOverAStar", {20, 10}, true, 100, 100},
                      RepaintCase{"onePixelRight", {21, 10}, false, 90, 1},
                      RepaintCase{"twoPixelsLeft", {18, 10}, false, 95, 1},
                      RepaintCase{"twoPixelsLeftOneDown", {18, 11}, false, 100, 1},
                      RepaintCase{"clearOfItsLastPlace", {40, 25}, false, 100, 100}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(CanvasSurface, ClearMakesAllBackgroundAndAllDirty) {
    CanvasSurface surface(testPictures(), QSize(50, 40));
    surface.PaintSprite(Sprite::KABOOM2, 10 * kTwips, 10 * kTwips);
    surface.takeDirtyRects();
    surface.ClearSurface();
    EXPECT_EQ(countPixels(surface.image(), kBlackPixel), 50 * 40);
    const std::vector<QRect> dirty = surface.takeDirtyRects();
    ASSERT_EQ(dirty.size(), 1u);
    EXPECT_EQ(dirty[0], QRect(0, 0, 50, 40));
}

// On a screen of two device pixels to the pixel, the canvas stays at the game's pixels and
// the view enlarges it: every canvas pixel becomes a sharp 2 x 2 block, lines stay two
// pixels (four device pixels) wide.
TEST(PlayfieldView, HighDensityScreensEnlargeWithoutSmoothing) {
    CanvasSurface surface(testPictures(), QSize(12, 8));
    PlayfieldView view(surface, nullptr);
    view.resize(12, 8);
    surface.ClearSurface();
    surface.PaintSprite(Sprite::SHIP, 2 * kTwips, 1 * kTwips);
    surface.DrawLine(10 * kTwips, 1 * kTwips, 10 * kTwips, 7 * kTwips, kWhite);
    ASSERT_EQ(surface.image().size(), QSize(12, 8));
    QImage screen(24, 16, QImage::Format_RGB32);
    screen.setDevicePixelRatio(2.0);
    screen.fill(Qt::red);
    view.render(&screen);
    const QImage canvas = surface.image();
    const auto diff =
        firstDifference(screen, [&](int x, int y) { return canvas.pixel(x / 2, y / 2); });
    EXPECT_FALSE(diff) << *diff;
}

// A new size starts black and all of it is to be shown again: the rules clear the picture
// after a resize anyway.
TEST(CanvasSurface, ResizingStartsBlackAndAllDirty) {
    CanvasSurface surface(testPictures(), QSize(12, 8));
    surface.ClearSurface();
    surface.PaintSprite(Sprite::SHIP, 3 * kTwips, 2 * kTwips);
    surface.takeDirtyRects();
    surface.resize(QSize(20, 10));
    EXPECT_EQ(surface.image().size(), QSize(20, 10));
    EXPECT_EQ(countPixels(surface.image(), kBlackPixel), 20 * 10);
    EXPECT_EQ(surface.takeDirtyRects(), (std::vector<QRect>{QRect(0, 0, 20, 10)}));
}

}  // namespace
}  // namespace shmup
