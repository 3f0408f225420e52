// The pictures as the program gets them: from the compiled-in resources.

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QRect>
#include <cstdint>
#include <cstdlib>
#include <ostream>

#include "sprite_catalog.h"
#include "sprite_resources.h"
#include "sprites.h"

namespace shmup {
namespace {

struct Expected {
    Sprite sprite;
    int bitsPerPixel;
    // A null rectangle leaves the place open; FigureStandsOnBlack then asks for a black frame and
    // a centred figure instead.
    QRect figure;  // the exact extent of the non-black pixels, where the game depends on it
};

// The ship's trail is wiped by its black margins and the rules measure the invader's
// holder, so those two figures sit exactly where the game expects them.
const Expected kExpected[] = {
    {Sprite::SHIP, 8, QRect(QPoint(48, 0), QPoint(89, 42))},
    {Sprite::INVADER, 8, QRect(QPoint(23, 15), QPoint(50, 39 - 3 - 1))},
    {Sprite::KABOOM1, 8, {}},
    {Sprite::KABOOM2, 8, {}},
    {Sprite::KABOOM3, 8, {}},
    {Sprite::KABOOM4, 8, {}},
    {Sprite::KABOOM5, 24, {}},
    {Sprite::KABOOM6, 8, {}},
};

void PrintTo(const Expected& e, std::ostream* os) {
    *os << spriteName(e.sprite);
}

// Empty when the resource is missing, which SetUp turns into a failure.
QByteArray resourceBytes(Sprite s) {
    QFile file(spriteResourcePath(s));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::uint32_t le(const QByteArray& bytes, int offset, int size) {
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) {
        // The cast matters where char is signed: a byte c4 would widen to ffffffc4 and fill the
        // higher bytes with ones.
        v = (v << 8) | static_cast<std::uint8_t>(bytes[offset + i]);
    }
    return v;
}

bool isBlack(const QImage& image, int x, int y) {
    // The mask drops the alpha byte, since an opaque black pixel reads as ff000000.
    return (image.pixel(x, y) & 0xffffffu) == 0;
}

// Bounding box of the non-black pixels.
QRect figureOf(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!isBlack(image, x, y)) {
                // Uniting with a null rectangle gives the other one, so the first pixel found
                // starts the box. A picture that is all black leaves it null.
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

class SpritePicture : public ::testing::TestWithParam<Expected> {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can rely on a decoded
    // image.
    void SetUp() override {
        bytes_ = resourceBytes(GetParam().sprite);
        ASSERT_FALSE(bytes_.isEmpty()) << spriteResourcePath(GetParam().sprite).toStdString();
        image_ = QImage::fromData(bytes_, "BMP");
        ASSERT_FALSE(image_.isNull());
    }
    // Kept beside the decoded image because decoding can change the depth: the bit count has to
    // come from the header itself.
    QByteArray bytes_;
    QImage image_;
};

TEST_P(SpritePicture, HasTheGamesSizeAndBitDepth) {
    const SpriteSize size = spritePixels(GetParam().sprite);
    EXPECT_EQ(image_.width(), size.width);
    EXPECT_EQ(image_.height(), size.height);
    // The two headers take 14 + 40 bytes; without them the read at offset 28 could run past the
    // end.
    ASSERT_GE(bytes_.size(), 54);
    EXPECT_EQ(le(bytes_, 28, 2), static_cast<std::uint32_t>(GetParam().bitsPerPixel));
    if (GetParam().bitsPerPixel == 8) {
        EXPECT_EQ(image_.format(), QImage::Format_Indexed8);
    } else {
        EXPECT_EQ(image_.depth(), 32);  // Qt reads 24-bit bitmaps as RGB32
        EXPECT_FALSE(image_.hasAlphaChannel());
    }
}

TEST_P(SpritePicture, FigureStandsOnBlack) {
    const int right = image_.width() - 1, bottom = image_.height() - 1;
    for (QPoint corner :
         {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)}) {
        EXPECT_TRUE(isBlack(image_, corner.x(), corner.y())) << corner.x() << "," << corner.y();
    }
    const QRect figure = figureOf(image_);
    ASSERT_FALSE(figure.isNull()) << "the picture is all black";
    if (GetParam().figure.isNull()) {
        // Explosions: a black frame all round and the blast in the middle.
        EXPECT_GT(figure.left(), 0);
        EXPECT_GT(figure.top(), 0);
        EXPECT_LT(figure.right(), right);
        EXPECT_LT(figure.bottom(), bottom);
        // Compares the left margin with the right one. One pixel of difference is allowed because
        // an odd remainder cannot be halved: in a picture 10 wide, a figure from 2 to 6 has
        // margins of 2 and 3.
        EXPECT_LE(std::abs(figure.left() - (right - figure.right())), 1);
        EXPECT_LE(std::abs(figure.top() - (bottom - figure.bottom())), 1);
    } else {
        EXPECT_EQ(figure, GetParam().figure);
    }
}

TEST_P(SpritePicture, IsCompiledInFromTheGeneratedFile) {
    QFile file(QStringLiteral(SHMUP_SPRITE_DIR "/") +
               QString::fromStdString(std::string(spriteName(GetParam().sprite))) +
               QStringLiteral(".bmp"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    // Fails when the program was linked with older bitmaps than those now in the folder.
    EXPECT_EQ(file.readAll(), bytes_);
}

INSTANTIATE_TEST_SUITE_P(AllSprites, SpritePicture, ::testing::ValuesIn(kExpected),
                         [](const auto& param) {
                             return std::string(spriteName(param.param.sprite));
                         });

// What makes each picture read as what it is, in colour terms.
int countPixels(const QImage& image, bool (*test)(QColor)) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            n += test(QColor(image.pixel(x, y))) ? 1 : 0;
        }
    }
    return n;
}

bool isBlackColour(QColor c) {
    return c.red() == 0 && c.green() == 0 && c.blue() == 0;
}
// The margins keep greys out, whose channels are about equal. 1020c0 passes: 192 is above 16 + 40
// and above 32 + 20.
bool isBlue(QColor c) {
    return c.blue() > c.red() + 40 && c.blue() > c.green() + 20;
}
// Deep orange counts as well: in ff8000, 255 is above 128 + 80. Yellow and white do not, their
// green being too high.
bool isRed(QColor c) {
    return c.red() > c.green() + 80 && c.red() > c.blue() + 80;
}
// Black has equal channels too and is excluded, or the background would count as grey. White does
// count.
bool isGrey(QColor c) {
    return !isBlackColour(c) && std::abs(c.red() - c.green()) < 16 &&
           std::abs(c.green() - c.blue()) < 16;
}
// Fire runs from white through yellow and orange to red: red never below green, green never
// below blue.
bool isNotFire(QColor c) {
    // Black passes as fire because its channels are equal, so the background needs no exception.
    return c.red() < c.green() || c.green() < c.blue();
}

QImage picture(Sprite s) {
    return QImage::fromData(resourceBytes(s), "BMP");
}

TEST(SpriteColours, ShipIsABlueFighterWithRedNoseStripesAndAGreyTail) {
    const QImage ship = picture(Sprite::SHIP);
    // The pixels that are not black, so the share of blue is measured against the ship and not the
    // whole picture.
    const int figure = ship.width() * ship.height() - countPixels(ship, isBlackColour);
    EXPECT_GT(countPixels(ship, isBlue), figure / 2);
    EXPECT_GT(countPixels(ship.copy(0, 0, ship.width(), 14), isRed), 0) << "nose stripes";
    // From row 14 down there may be no red at all, which confines it to the nose.
    EXPECT_EQ(countPixels(ship.copy(0, 14, ship.width(), ship.height() - 14), isRed), 0);
    // Rows 34 to 42, the last being the bottom row of the ship's figure in kExpected.
    EXPECT_GT(countPixels(ship.copy(0, 34, ship.width(), 9), isGrey), 0) << "tail patch";
}

TEST(SpriteColours, ExplosionsAreFireColoured) {
    for (int i = 1; i <= 6; ++i) {
        const QImage frame = picture(imgKABOOM(i));
        EXPECT_EQ(countPixels(frame, isNotFire), 0) << "KABOOM" << i;
        // Also catches a picture that failed to load: with no pixels, it would pass the check
        // above.
        EXPECT_GT(countPixels(frame, isRed), 0) << "KABOOM" << i;
    }
}

TEST(SpriteIcon, IsASquarePngWithTheInvaderOnATransparentGround) {
    QImage icon;
    ASSERT_TRUE(icon.load(QStringLiteral(SHMUP_ICON_FILE), "PNG"));
    EXPECT_EQ(icon.width(), SHMUP_ICON_SIZE);
    EXPECT_EQ(icon.height(), SHMUP_ICON_SIZE);
    // Without an alpha channel each pixel would read as opaque, and the corner checks would fail
    // less clearly.
    ASSERT_TRUE(icon.hasAlphaChannel());
    const int last = SHMUP_ICON_SIZE - 1;
    for (QPoint corner : {QPoint(0, 0), QPoint(last, 0), QPoint(0, last), QPoint(last, last)}) {
        EXPECT_EQ(qAlpha(icon.pixel(corner)), 0);
    }
    int opaque = 0;
    bool blue = false, red = false;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            const QRgb p = icon.pixel(x, y);
            opaque += qAlpha(p) == 255 ? 1 : 0;
            // Alpha is tested separately because QColor built from a QRgb ignores it; a clear
            // pixel may still carry a colour.
            blue = blue || (qAlpha(p) == 255 && isBlue(QColor(p)));
            red = red || (qAlpha(p) == 255 && isRed(QColor(p)));
        }
    }
    EXPECT_GT(opaque, SHMUP_ICON_SIZE * SHMUP_ICON_SIZE / 5);
    EXPECT_TRUE(blue && red) << "the dome and its band";
}

// Every size the theme gets, the small ones shrunk from a bigger drawing: square, the size its
// folder says, clear at the corners and a good part of it covered.
TEST(SpriteIcon, EverySizeOfTheThemeIsThere) {
    // The macro expands to a comma-separated list of sizes, which the braces turn into something
    // to loop over.
    for (int size : {SHMUP_ICON_SIZES}) {
        // arg() replaces both %1 marks at once, so 16 gives the folder 16x16.
        const QString name = QStringLiteral(SHMUP_ICON_DIR "/%1x%1/apps/shmup-demo.png").arg(size);
        QImage icon;
        ASSERT_TRUE(icon.load(name, "PNG")) << name.toStdString();
        EXPECT_EQ(icon.size(), QSize(size, size)) << size;
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << size;
        EXPECT_EQ(qAlpha(icon.pixel(size - 1, size - 1)), 0) << size;
        int covered = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // Half opaque is enough here, as shrinking a drawing softens its edges and leaves
                // few fully opaque pixels at small sizes.
                covered += qAlpha(icon.pixel(x, y)) >= 128 ? 1 : 0;
            }
        }
        // More than a sixth of the square: at size 16, 256 / 6 rounds down to 42, so 43 pixels are
        // needed.
        EXPECT_GT(covered, size * size / 6) << size;
    }
}

}  // namespace
}  // namespace shmup
