// The map reader, the bitmap writer and the generator program.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <ostream>
#include <string>

#include "bmp_writer.h"
#include "pixel_map.h"
#include "sprite_catalog.h"

namespace shmup {
namespace {

// A 3 x 2 map: odd width, so every bitmap row needs padding.
constexpr const char* kSmallMap =
    "# two rows\n"
    "size 3 2\n"
    "\n"
    "colour . 000000 background\n"
    "colour R ff2010 red\n"
    "colour b 1020c0\n"
    "pixels\n"
    "R.b\n"
    "bbR\n";

TEST(PixelMapReader, ReadsLegendAndRows) {
    const PixelMap map = parsePixelMap(kSmallMap, "small.txt", {3, 2});
    EXPECT_EQ(map.width, 3);
    EXPECT_EQ(map.height, 2);
    ASSERT_EQ(map.palette.size(), 3u);
    EXPECT_EQ(map.palette[1], (Rgb{0xff, 0x20, 0x10}));
    // Palette indices follow the order of the colour lines: '.' is 0, 'R' is 1 and 'b' is 2. So
    // "R.b" becomes 1 0 2 and "bbR" becomes 2 2 1, stored top row first and without padding.
    EXPECT_EQ(map.pixels, (std::vector<std::uint8_t>{1, 0, 2, 2, 2, 1}));
    // Windows line ends and a missing final newline read the same.
    const PixelMap crlf = parsePixelMap(
        "size 3 2\r\ncolour . 000000\r\ncolour R ff2010\r\ncolour b 1020c0\r\npixels\r\nR.b\r\nbbR",
        "crlf.txt", {3, 2});
    EXPECT_EQ(crlf.pixels, map.pixels);
}

struct BadMap {
    const char* what;
    std::string text;
    int line;
    const char* problem;  // part of the message
};

const std::string kHead = "size 3 2\ncolour . 000000\ncolour R ff0000\npixels\n";

const BadMap kBadMaps[] = {
    {"RowTooWide", kHead + "R...\n..R\n", 5, "row is 4 characters wide, expected 3"},
    {"RowTooNarrow", kHead + "R.R\n..\n", 6, "row is 2 characters wide, expected 3"},
    {"TooFewRows", kHead + "R.R\n", 6, "1 pixel rows, expected 2"},
    {"TooManyRows", kHead + "R.R\n...\n...\n", 7, "more than 2 pixel rows"},
    {"UnknownCharacter", kHead + "R.R\n.x.\n", 6, "column 2: character 'x' is not in the legend"},
    {"WrongSize", "# wrong\nsize 4 2\n", 2, "size is 4 x 2, the picture must be 3 x 2"},
    {"NoSize", "colour . 000000\npixels\n...\n...\n", 2, "no size line"},
    {"NoPixelsLine", "size 3 2\ncolour . 000000\n", 2, "no \"pixels\" line"},
    {"BadHex", "size 3 2\ncolour R ff00zz\n", 2, "not six hex digits"},
    {"ShortHex", "size 3 2\ncolour R fff\n", 2, "not six hex digits"},
    {"TwoCharacterKey", "size 3 2\ncolour RR ff0000\n", 2, "expected \"colour CHARACTER"},
    {"ColourTwice", "size 3 2\ncolour R ff0000\ncolour R 00ff00\n", 3, "'R' is defined twice"},
    {"UnknownLine", "size 3 2\ncolor R ff0000\n", 2, "unknown line \"color\""},
    {"SizeTwice", "size 3 2\nsize 3 2\n", 2, "a second size line"},
    {"BadSizeLine", "size 3\n", 1, "expected \"size WIDTH HEIGHT\""},
};

// GoogleTest finds this through argument-dependent lookup and prints the case name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const BadMap& m, std::ostream* os) {
    *os << m.what;
}

class PixelMapErrors : public ::testing::TestWithParam<BadMap> {};

TEST_P(PixelMapErrors, NameFileAndLine) {
    try {
        parsePixelMap(GetParam().text, "bad.txt", {3, 2});
        // Reached when the parser throws nothing. An exception of another type passes the catch
        // below and is reported by GoogleTest as a failure too.
        FAIL() << "accepted";
    } catch (const MapError& e) {
        const std::string expected = "bad.txt:" + std::to_string(GetParam().line) + ": ";
        EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << e.what();
        EXPECT_NE(std::string(e.what()).find(GetParam().problem), std::string::npos) << e.what();
        EXPECT_EQ(e.line(), GetParam().line);
    }
}

// GoogleTest wants unique names of letters and digits here, which is why the "what" texts have no
// spaces.
INSTANTIATE_TEST_SUITE_P(BadMaps, PixelMapErrors, ::testing::ValuesIn(kBadMaps),
                         [](const auto& param) { return std::string(param.param.what); });

// Reads a little-endian number by starting at its highest byte: the bytes c4 0e 00 00 give 0x0ec4,
// which is 3780. Indexing is unchecked, so the caller must know that at + size lies within the
// vector.
std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int size) {
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) {
        v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    }
    return v;
}

class BmpWriter : public ::testing::TestWithParam<int> {};

TEST_P(BmpWriter, WritesBottomUpPaddedRowsThatQtReadsBack) {
    const int bits = GetParam();
    const PixelMap map = parsePixelMap(kSmallMap, "small.txt", {3, 2});
    const std::vector<std::uint8_t> bmp = encodeBmp(map, bits);

    const std::size_t stride = bits == 8 ? 4 : 12;  // 3 or 9 bytes, padded to 4
    // File header, info header, then four bytes for each of the three colours at 8 bits: 66. At 24
    // bits there is no palette and the pixels start at 54.
    const std::size_t offset = 14 + 40 + (bits == 8 ? 3 * 4 : 0);
    // Fatal on a wrong size, because the reads below index the bytes without a bounds check. The
    // sizes are 66 + 8 = 74 and 54 + 24 = 78.
    ASSERT_EQ(bmp.size(), offset + 2 * stride);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(le(bmp, 2, 4), bmp.size());
    EXPECT_EQ(le(bmp, 10, 4), offset);
    EXPECT_EQ(le(bmp, 18, 4), 3u);
    EXPECT_EQ(le(bmp, 22, 4), 2u);  // positive: bottom-up
    EXPECT_EQ(le(bmp, 28, 2), static_cast<std::uint32_t>(bits));
    EXPECT_EQ(le(bmp, 38, 4), 3780u);  // 96 dots per inch
    // The first stored row is the map's bottom row "bbR"; padding bytes are zero.
    if (bits == 8) {
        // The count of palette entries used. It has to agree with the three entries stored, or a
        // reader would look for the pixels' colours in the wrong place.
        EXPECT_EQ(le(bmp, 46, 4), 3u);
        // Entry 1 of the palette, four bytes after its start at 54.
        EXPECT_EQ(std::vector<std::uint8_t>(bmp.begin() + 54 + 4, bmp.begin() + 54 + 8),
                  (std::vector<std::uint8_t>{0x10, 0x20, 0xff, 0}));  // red, as B G R 0
        EXPECT_EQ(std::vector<std::uint8_t>(bmp.begin() + static_cast<long>(offset),
                                            bmp.begin() + static_cast<long>(offset + stride)),
                  (std::vector<std::uint8_t>{2, 2, 1, 0}));
    } else {
        // Skips the two 'b' pixels of three bytes each; what remains of the row is the 'R' pixel
        // and three bytes of padding.
        EXPECT_EQ(std::vector<std::uint8_t>(bmp.begin() + static_cast<long>(offset + 6),
                                            bmp.begin() + static_cast<long>(offset + stride)),
                  (std::vector<std::uint8_t>{0x10, 0x20, 0xff, 0, 0, 0}));
    }

    // An independent decoder checks what the offsets above cannot: that the file as a whole is a
    // bitmap others can read.
    const QImage image = QImage::fromData(bmp.data(), static_cast<int>(bmp.size()), "BMP");
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.size(), QSize(3, 2));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            // Both sides count y from the top, so a match also shows that the bottom-up rows come
            // back in the right order.
            const Rgb c = map.colour(x, y);
            EXPECT_EQ(image.pixel(x, y), qRgb(c.red, c.green, c.blue)) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, BmpWriter, ::testing::Values(8, 24));

// The generator program, run as the build runs it.
struct GeneratorRun {
    // The program's own exit code, or -1 when it crashed, did not start or ran out of time, so
    // that such a run is not taken for a 0 or a 1.
    int exitCode;
    QString errors;
};

GeneratorRun generate(const QString& mapDir, const QString& outDir) {
    QProcess gen;
    gen.start(QStringLiteral(SHMUP_SPRITE_GEN), {mapDir, outDir, outDir + QStringLiteral("/icons"),
                                                 QStringLiteral("16"), QStringLiteral("128")});
    // Also false when the program could not be started. On a timeout, the QProcess destructor
    // kills the child.
    if (!gen.waitForFinished(60000)) {
        return {-1, QStringLiteral("did not finish")};
    }
    return {gen.exitStatus() == QProcess::NormalExit ? gen.exitCode() : -1,
            QString::fromLocal8Bit(gen.readAllStandardError())};
}

// A file that cannot be opened reads as empty, so two missing files would compare equal; callers
// check for emptiness first.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList outputNames() {
    QStringList names;
    for (Sprite s : kAllSprites) {
        names << QString::fromStdString(std::string(spriteName(s))) + QStringLiteral(".bmp");
    }
    return names;
}

TEST(SpriteGenerator, GivesTheSameBytesEveryTime) {
    // Two folders, so the second run cannot pass by leaving the files of the first in place.
    QTemporaryDir first, second;
    ASSERT_TRUE(first.isValid() && second.isValid());
    const QString maps = QStringLiteral(SHMUP_SPRITE_MAP_DIR);
    ASSERT_EQ(generate(maps, first.path()).exitCode, 0);
    ASSERT_EQ(generate(maps, second.path()).exitCode, 0);
    const QStringList everything = outputNames()
                                   << QStringLiteral("icons/16x16/apps/shmup-demo.png")
                                   << QStringLiteral("icons/128x128/apps/shmup-demo.png");
    for (const QString& name : everything) {
        const QByteArray a = readAll(first.filePath(name));
        EXPECT_FALSE(a.isEmpty()) << name.toStdString();
        EXPECT_EQ(a, readAll(second.filePath(name))) << name.toStdString();
    }
    // Compares with the bitmaps of the build, which catches a map or generator changed without
    // generating them again. The icons are left out of this comparison.
    for (const QString& name : outputNames()) {
        EXPECT_EQ(readAll(first.filePath(name)),
                  readAll(QStringLiteral(SHMUP_SPRITE_DIR "/") + name))
            << name.toStdString() << " in the build is stale";
    }
}

TEST(SpriteGenerator, StopsAtABadMapNamingFileAndLineAndWritesNothing) {
    QTemporaryDir maps, out;
    ASSERT_TRUE(maps.isValid() && out.isValid());
    // The other maps are copied unchanged, leaving the shortened one as the sole reason to stop.
    for (Sprite s : kAllSprites) {
        const QString name = QString::fromStdString(spriteMapFileName(s));
        QByteArray text = readAll(QStringLiteral(SHMUP_SPRITE_MAP_DIR "/") + name);
        ASSERT_FALSE(text.isEmpty()) << name.toStdString();
        if (s == Sprite::KABOOM3) {
            // Drop one pixel from the last row.
            text.chop(2);
            // The chop took the newline along with the last pixel. Putting it back leaves the line
            // count as it was and the last row at 48 of its 49 characters.
            text.append('\n');
        }
        // Closed and flushed at the end of each pass, so the generator finds complete files.
        QFile f(maps.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // The text ends in a newline, so the number of newlines is the number of its last line,
    // whatever the height of the picture.
    const int lastLine =
        static_cast<int>(readAll(maps.filePath(QStringLiteral("kaboom3.txt"))).count('\n'));

    const GeneratorRun run = generate(maps.path(), out.path());
    EXPECT_EQ(run.exitCode, 1);
    const QString where = maps.filePath(QStringLiteral("kaboom3.txt:%1:")).arg(lastLine);
    EXPECT_TRUE(run.errors.contains(where)) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(QStringLiteral("row is 48 characters wide, expected 49")))
        << run.errors.toStdString();
    // Not even the bitmaps of the good maps or the icons folder may be there, so the generator has
    // to check the maps before its first write.
    EXPECT_TRUE(QDir(out.path()).isEmpty());
}

}  // namespace
}  // namespace shmup
