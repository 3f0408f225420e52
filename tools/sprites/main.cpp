// Turns the sprites' text pixel maps into the bitmaps the program embeds, and draws the
// program's icon.
//
//   shmup_sprite_gen MAP_DIR OUT_DIR ICON_FILE ICON_SIZE
//
// Writes OUT_DIR/SHIP.bmp, OUT_DIR/INVADER.bmp, OUT_DIR/KABOOM1.bmp ... KABOOM6.bmp and the
// icon as an ICON_SIZE x ICON_SIZE PNG. A bad map stops it with "file:line: problem" and exit
// status 1; nothing is written then, so a build never picks up half a set.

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
#include "pixel_map.h"
#include "sprite_catalog.h"

namespace {

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error(path + ": cannot be written");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int iconSize = argc == 5 ? std::atoi(argv[4]) : 0;
    if (argc != 5 || iconSize < 16) {
        std::fprintf(stderr, "usage: %s MAP_DIR OUT_DIR ICON_FILE ICON_SIZE\n", argv[0]);
        return 2;
    }
    const std::string mapDir = argv[1];
    const std::string outDir = argv[2];
    const std::string iconFile = argv[3];
    try {
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> bitmaps;
        shmup::PixelMap invader;
        for (shmup::Sprite s : shmup::kAllSprites) {
            shmup::PixelMap map = shmup::loadPixelMap(mapDir + "/" + shmup::spriteMapFileName(s),
                                                      shmup::spritePixels(s));
            bitmaps.emplace_back(outDir + "/" + std::string(shmup::spriteName(s)) + ".bmp",
                                 shmup::encodeBmp(map, shmup::spriteBitsPerPixel(s)));
            if (s == shmup::Sprite::INVADER) {
                invader = std::move(map);
            }
        }
        std::filesystem::create_directories(outDir);
        for (const auto& [path, bytes] : bitmaps) {
            writeFile(path, bytes);
        }
        if (!shmup::drawIcon(invader, iconSize).save(QString::fromStdString(iconFile), "PNG")) {
            throw std::runtime_error(iconFile + ": cannot be written");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "shmup_sprite_gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
