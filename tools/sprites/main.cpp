// Turns the sprites' text pixel maps into the bitmaps the program embeds, and draws the
// program's icon.
//
//   shmup_sprite_gen MAP_DIR OUT_DIR ICON_DIR SIZE...
//
// Writes OUT_DIR/SHIP.bmp, OUT_DIR/INVADER.bmp, OUT_DIR/KABOOM1.bmp ... KABOOM6.bmp and the
// icon in each SIZE as ICON_DIR/SIZExSIZE/apps/shmup-demo.png, the layout of an icon theme. A
// bad map stops it with "file:line: problem" and exit status 1; nothing is written then, so a
// build never picks up half a set.

#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bmp_writer.h"
#include "icon.h"
#include "option_parser.h"
#include "pixel_map.h"
#include "sprite_catalog.h"

namespace {

// Binary mode writes the bytes exactly as encoded, with no newline translation. A failed open
// leaves the stream in its failed state and the write then does nothing, so the one check below
// catches both cases.
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error(path + ": cannot be written");
    }
}

constexpr int kSmallestIcon = 16;

// Four arguments at least: the three folders, which main() takes by position, and one SIZE. The 16
// in the summary is plain text and has to follow kSmallestIcon.
constexpr shmup::CommandLineSyntax kSyntax{
    .program = "shmup_sprite_gen",
    .arguments = "MAP_DIR OUT_DIR ICON_DIR SIZE...",
    .summary =
        "Draws the sprites' bitmaps from the pixel maps in MAP_DIR into OUT_DIR, and the\n"
        "program's icon in each SIZE (16 or more) as ICON_DIR/SIZExSIZE/apps/shmup-demo.png.",
    .options = {},
    .minArguments = 4,
    .maxArguments = shmup::kAnyNumber,
    .epilogue = {}};

}  // namespace

int main(int argc, char** argv) {
    const shmup::CommandLine line = shmup::parseCommandLine(kSyntax, argc, argv);
    if (const auto status = shmup::answerCommandLine(kSyntax, line))
        return *status;
    const std::string& mapDir = line.arguments[0];
    const std::string& outDir = line.arguments[1];
    const std::string& iconDir = line.arguments[2];
    std::vector<int> iconSizes;
    for (std::size_t i = 3; i < line.arguments.size(); ++i) {
        // Sizes are checked before a map is read, so a wrong one ends the run with 2 and no
        // output. atoi() gives 0 for a word that does not begin with a number, which fails the
        // same test as 15 does.
        const int size = std::atoi(line.arguments[i].c_str());
        if (size < kSmallestIcon) {
            std::fprintf(stderr, "shmup_sprite_gen: '%s' is no icon size (16 or more)\n",
                         line.arguments[i].c_str());
            return 2;
        }
        iconSizes.push_back(size);
    }
    try {
        // Output paths with their finished bytes. The maps are all loaded and encoded before the
        // first folder or file is made, which is what keeps a bad map from leaving output behind.
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> bitmaps;
        shmup::PixelMap invader;
        for (shmup::Sprite s : shmup::kAllSprites) {
            shmup::PixelMap map = shmup::loadPixelMap(mapDir + "/" + shmup::spriteMapFileName(s),
                                                      shmup::spritePixels(s));
            bitmaps.emplace_back(outDir + "/" + std::string(shmup::spriteName(s)) + ".bmp",
                                 shmup::encodeBmp(map, shmup::spriteBitsPerPixel(s)));
            // The icon is drawn from this map after the loop. The move has to come after
            // encodeBmp(), which still reads it.
            if (s == shmup::Sprite::INVADER) {
                invader = std::move(map);
            }
        }
        std::filesystem::create_directories(outDir);
        for (const auto& [path, bytes] : bitmaps) {
            writeFile(path, bytes);
        }
        for (int size : iconSizes) {
            const std::string folder =
                iconDir + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
            const std::string iconFile = folder + "/shmup-demo.png";
            std::filesystem::create_directories(folder);
            // save() returns false instead of throwing, so the failure is turned into an exception
            // to reach the handler below.
            if (!shmup::drawIcon(invader, size).save(QString::fromStdString(iconFile), "PNG")) {
                throw std::runtime_error(iconFile + ": cannot be written");
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "shmup_sprite_gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
