// The trace runner's pictures (--frames): what they show, their sizes, which ticks get one,
// and how a bad folder or a failed write ends the run. Every run here is the real
// shmup-trace with no display at all.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <utility>

#include "frame_writer.h"
#include "sprite_book.h"
#include "temp_file.h"
#include "trace_runs.h"
#include "twips.h"

namespace shmup::testing {
namespace {

// No X server, no Wayland compositor, and Qt left to choose its platform on its own: a
// run that started a Qt application would find nothing to show it on.
const std::string kNoDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";
// Twips, at 15 to the pixel: the client area of 28800 by 15345 is a picture of 1920 by 1023
// pixels.
const std::string kFullHd = "--outer 28800 16200 --client 28800 15345";

// Runs the real program with the display variables removed, unless a test passes another
// environment. The folder is only the run's workspace; where the pictures go is up to --frames in
// args.
BinaryRun traceWithFrames(const TempFolder& folder, const std::string& args,
                          const std::string& env = kNoDisplay) {
    return runBinary(folder, args, {}, env);
}

// A closing newline adds no empty line at the end, so "a\nb\n" gives two lines. The tests rely on
// this when they count one line for each tick, tick 0 included.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Lists whatever the folder holds, of any kind, so a stray file left beside the pictures shows up
// in the comparisons too.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no set order; sorting lets the result be compared with a plain list
    // of names.
    std::sort(names.begin(), names.end());
    return names;
}

// Binary mode keeps each byte as it is on disk. A file that cannot be opened reads as an empty
// string, not as an error.
std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A missing or unreadable file gives a null image, whose size is 0 by 0, so a check of the size
// catches it. RGB32 makes pixel() report full alpha, which is what colourOf() and qRgb() give as
// well.
QImage pictureOf(const std::string& dir, long long tick) {
    QImage image(QString::fromStdString(dir + "/" + FrameWriter::fileName(tick)), "PNG");
    return image.convertToFormat(QImage::Format_RGB32);
}

// One drawing call as text: the first string of its JSON array is the kind, the rest are the
// fields, with the quotes taken off. Numbers stay text until expectedPixels() converts them.
struct TracedCall {
    std::string kind;
    std::vector<std::string> fields;
};

// The calls of one trace line, in order: ["sprite","SHIP",13357.5,14700] and the like.
std::vector<TracedCall> callsOf(const std::string& line) {
    // A line without calls fails the test here, yet the function still returns an empty list,
    // since an EXPECT does not stop it.
    const auto start = line.find("\"calls\":[");
    EXPECT_NE(start, std::string::npos) << line;
    std::vector<TracedCall> calls;
    if (start == std::string::npos)
        return calls;
    // Matches one inner array: the kind, then everything up to the closing bracket with its
    // leading comma. ["clear"] has no fields and leaves the second group empty.
    static const std::regex item(R"re(\["(\w+)"((?:,[^\[\]]*)?)\])re");
    // Skips the nine characters of "calls":[ and all that stands before them. Otherwise other
    // arrays of strings in the line, such as rowDir's ["LEFT","RIGHT"], would be taken for calls.
    const std::string rest = line.substr(start + 9);
    for (auto it = std::sregex_iterator(rest.begin(), rest.end(), item);
         it != std::sregex_iterator(); ++it) {
        TracedCall c{(*it)[1].str(), {}};
        std::istringstream fields((*it)[2].str());
        // The group begins with a comma, so the first piece is empty and is dropped:
        // ,"SHIP",13357.5,14700 gives SHIP, 13357.5 and 14700. Splitting at each comma works only
        // while no string field holds one.
        for (std::string f; std::getline(fields, f, ',');) {
            if (!f.empty())
                c.fields.push_back(f.front() == '"' ? f.substr(1, f.size() - 2) : f);
        }
        calls.push_back(std::move(c));
    }
    return calls;
}

// Takes "#rrggbb" and sets the alpha byte to full, so "#00ff00" becomes 0xff00ff00 and can be
// compared directly with a pixel of an RGB32 picture.
QRgb colourOf(const std::string& hex) {
    return 0xff000000u | static_cast<QRgb>(std::stoul(hex.substr(1), nullptr, 16));
}

// What the tick's sprites and stars leave on pixels the tick drew, worked out from the
// trace's own calls and the sprites' pictures: each pixel's last writer wins. Pixels that
// beams, large circles or the erase patch may touch are left out rather than modelled.
std::map<std::pair<int, int>, QRgb> expectedPixels(const std::vector<TracedCall>& calls,
                                                   const SpritePictures& pictures, QSize size) {
    std::map<std::pair<int, int>, QRgb> expected;
    // Writing to the same key again replaces the colour, which is how the last writer wins. Points
    // outside the picture are dropped, because a sprite may hang over an edge and the picture has
    // no pixel there to compare.
    auto set = [&](int x, int y, QRgb c) {
        if (x >= 0 && y >= 0 && x < size.width() && y < size.height())
            expected[{x, y}] = c;
    };
    // Drops only what earlier calls left in the rectangle. A sprite or star drawn there later is
    // entered again, as it lies on top.
    auto forget = [&](QRect r) {
        std::erase_if(expected,
                      [&](const auto& p) { return r.contains(p.first.first, p.first.second); });
    };
    // The calls must be taken in the order of the trace, since both overwriting and forgetting
    // depend on what came before.
    for (const TracedCall& c : calls) {
        if (c.kind == "sprite") {
            Sprite sprite = Sprite::SHIP;
            for (Sprite s : kAllSprites) {
                if (c.fields[0] == spriteName(s))
                    sprite = s;
            }
            const QImage& picture = pictures[indexOf(sprite)];
            // The trace gives positions in twips and the picture is in pixels: a y of 14700 is row
            // 980.
            const QPoint at = pixelPoint(std::stod(c.fields[1]), std::stod(c.fields[2]));
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x)
                    set(at.x() + x, at.y() + y, picture.pixel(x, y));
            }
        } else if (c.kind == "circle") {
            const double cx = toPixels(std::stod(c.fields[0])),
                         cy = toPixels(std::stod(c.fields[1]));
            const double r = toPixels(std::stod(c.fields[2]));
            // The radius is in pixels by now, so anything up to 15 twips counts as a star and is
            // checked exactly; larger circles are only masked out.
            if (r <= 1) {
                // A star: a dot two pixels square around its centre.
                const int left = static_cast<int>(std::lround(cx - 1));
                // For a centre at 10.3 the first row or column is lround(9.3) = 9, so the dot
                // covers 9 and 10.
                const int top = static_cast<int>(std::lround(cy - 1));
                for (int y = top; y < top + 2; ++y) {
                    for (int x = left; x < left + 2; ++x) set(x, y, colourOf(c.fields[3]));
                }
            } else {
                // The cast cuts off the fraction and the 4 more than makes up for it: a radius of
                // 20.7 gives a reach of 24. The margin keeps the circle's soft or thick edge out
                // of the comparison.
                const int reach = static_cast<int>(r) + 4;
                forget(QRect(static_cast<int>(cx) - reach, static_cast<int>(cy) - reach, 2 * reach,
                             2 * reach));
            }
        } else if (c.kind == "line") {
            const double x1 = toPixels(std::stod(c.fields[0])),
                         y1 = toPixels(std::stod(c.fields[1]));
            const double x2 = toPixels(std::stod(c.fields[2])),
                         y2 = toPixels(std::stod(c.fields[3]));
            // A beam going up has its second y above its first, which makes a rectangle of
            // negative height; normalized() turns it round, as contains() needs. The three pixels
            // on each side give a vertical beam, whose box has no width, room for its thickness.
            // The whole box is left out, even where a slanting beam misses it.
            forget(QRectF(QPointF(x1, y1), QPointF(x2, y2))
                       .normalized()
                       .toAlignedRect()
                       .adjusted(-3, -3, 3, 3));
        } else if (c.kind == "patch") {
            // One pixel more on each side keeps the rounding of the patch's edges out of the
            // comparison.
            forget(
                pixelRect(std::stod(c.fields[0]), std::stod(c.fields[1]), kPatchWidth, kPatchHeight)
                    .adjusted(-1, -1, 1, 1));
        } else if (c.kind == "clear") {
            // Nothing drawn before a clear can still be seen. The background itself is not
            // entered, so pixels that nothing was drawn on are not compared.
            expected.clear();
        }
    }
    return expected;
}

TEST(TraceFrames, ShowTheTicksSpritesAndStarsOnTheirPixelsInTheirColours) {
    TempFolder folder;
    const std::string dir = folder.path("frames");
    std::filesystem::create_directory(dir);
    // The script's shots and moves, so that later ticks show beams, explosions and a ship
    // that has moved.
    const BinaryRun r = traceWithFrames(
        folder, kFullHd + " --ticks 400 --calls --script " SHMUP_DEMO_SCRIPT " --frames " + dir +
                    " --frames-at 1,2,150,400");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto lines = linesOf(r.out);
    // Tick 0 has a line too, so 400 ticks give 401 lines, and the line of a tick is found at the
    // index equal to its number.
    ASSERT_EQ(lines.size(), 401u);
    const SpritePictures pictures = loadSpritePictures();
    std::size_t sprites = 0;
    for (long long tick : {1, 2, 150, 400}) {
        const QImage picture = pictureOf(dir, tick);
        // Stops the test on a wrong size, since the comparison below reads pixels by position and
        // would otherwise reach outside the picture.
        ASSERT_EQ(picture.size(), QSize(1920, 1023)) << tick;
        const auto calls = callsOf(lines[static_cast<std::size_t>(tick)]);
        sprites += static_cast<std::size_t>(std::count_if(
            calls.begin(), calls.end(), [](const TracedCall& c) { return c.kind == "sprite"; }));
        const auto expected = expectedPixels(calls, pictures, picture.size());
        // Guards the comparison against passing with nothing to compare, for instance if no calls
        // were read from the line.
        EXPECT_GT(expected.size(), 1000u) << tick;
        int wrong = 0;
        for (const auto& [at, colour] : expected) {
            // The count goes up only on a mismatch, as the right side of && is evaluated only
            // then. With 12 wrong pixels, five are described and the check after the loop reports
            // 12.
            if (picture.pixel(at.first, at.second) != colour && ++wrong <= 5) {
                ADD_FAILURE() << "tick " << tick << ": pixel " << at.first << "," << at.second
                              << " is " << std::hex << picture.pixel(at.first, at.second)
                              << ", not " << colour;
            }
        }
        EXPECT_EQ(wrong, 0) << tick;
    }
    // The ship and the fifteen invaders at least, each tick.
    EXPECT_GE(sprites, 4u * 16u);
}

TEST(TraceFrames, TheSameRunGivesTheSameFilesAndTheSameLines) {
    TempFolder folder;
    const std::string args = kFullHd + " --ticks 60 --calls --script " SHMUP_DEMO_SCRIPT;
    // The yardstick: the same arguments without --frames, so any change that writing pictures
    // makes to the trace shows up.
    const BinaryRun plain = runBinary(folder, args);
    ASSERT_EQ(plain.status, 0) << plain.err;
    std::vector<std::string> dirs;
    for (const char* name : {"a", "b"}) {
        dirs.push_back(folder.path(name));
        std::filesystem::create_directory(dirs.back());
        const BinaryRun r = traceWithFrames(folder, args + " --frames " + dirs.back());
        ASSERT_EQ(r.status, 0) << r.err;
        // The pictures change nothing on standard output.
        EXPECT_EQ(r.out, plain.out);
    }
    const auto names = filesIn(dirs[0]);
    // Without --frames-at or --frames-every each tick gets a picture: 0 to 60 are 61 files. The
    // check must stop the test, since front() and back() need a list that is not empty.
    ASSERT_EQ(names.size(), 61u);
    // Numbers are padded to six digits, so the sorted names are in the order of the ticks.
    EXPECT_EQ(names.front(), "tick-000000.png");
    EXPECT_EQ(names.back(), "tick-000060.png");
    // The names are compared first because the loop below looks only for the files of the first
    // folder in the second.
    EXPECT_EQ(filesIn(dirs[1]), names);
    for (const std::string& name : names)
        EXPECT_EQ(bytesOf(dirs[0] + "/" + name), bytesOf(dirs[1] + "/" + name)) << name;
    // The pictures differ from tick to tick: the stars move.
    EXPECT_NE(bytesOf(dirs[0] + "/tick-000030.png"), bytesOf(dirs[0] + "/tick-000031.png"));
}

// Even where a platform plug-in would be asked for by name, none is loaded.
TEST(TraceFrames, NeedNoDisplayNorAnyQtPlatform) {
    TempFolder folder;
    const std::string dir = folder.path("frames");
    std::filesystem::create_directory(dir);
    // In the second environment the assignment follows env's -u options, so the variable is
    // removed and then set again to a plug-in that does not exist.
    for (const std::string& env : {kNoDisplay, kNoDisplay + " QT_QPA_PLATFORM=no-such-platform"}) {
        const BinaryRun r = traceWithFrames(folder, kFullHd + " --ticks 3 --frames " + dir, env);
        EXPECT_EQ(r.status, 0) << env << ": " << r.err;
        EXPECT_EQ(r.err, "") << env;
        // Ticks 0 to 3. Both runs write the same four names into the one folder, so the count
        // stays at four.
        EXPECT_EQ(filesIn(dir).size(), 4u) << env;
    }
}

struct SizeCase {
    const char* name;
    std::string resize;  // "W H CW CH"
    // In pixels, and from the client size CW and CH alone: 9000 by 6000 twips give 600 by 400.
    QSize after;
};

TEST(TraceFrames, TakeTheDrawingAreasSizeFromTheTickItChanges) {
    // The last case shows the limit working on each side separately: 300000 by 150000 twips would
    // be 20000 by 10000 pixels, and the picture is held to 7680 by 4320.
    const SizeCase cases[] = {
        {"smaller", "9600 7200 9000 6000", {600, 400}},
        // 9007 twips are 600.47 pixels: the nearest whole pixel, as the rules place sprites.
        {"notWholePixels", "9600 7200 9007 6008", {600, 401}},
        {"largerThan8K", "300000 300000 300000 150000", {7680, 4320}},
    };
    for (const SizeCase& c : cases) {
        TempFolder folder;
        const std::string dir = folder.path("frames");
        std::filesystem::create_directory(dir);
        // The resize is set for tick 5, so the pictures of ticks 4 and 5 stand on either side of
        // the change: the first still has the old size, the second already the new one.
        const std::string keys = folder.write("k", "5 size " + c.resize + "\n");
        const BinaryRun r =
            traceWithFrames(folder, kFullHd + " --ticks 6 --keys " + keys + " --frames " + dir +
                                        " --frames-at 0,4,5,6");
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(pictureOf(dir, 0).size(), QSize(1920, 1023)) << c.name;
        EXPECT_EQ(pictureOf(dir, 4).size(), QSize(1920, 1023)) << c.name;
        for (long long tick : {5, 6}) {
            const QImage picture = pictureOf(dir, tick);
            EXPECT_EQ(picture.size(), c.after) << c.name << " tick " << tick;
        }
        // Drawn into after the resize cleared it.
        const QImage after = pictureOf(dir, 6);
        // One pixel that is not black is enough, and both loops end as soon as it is found.
        bool drawn = false;
        for (int y = 0; y < after.height() && !drawn; ++y) {
            for (int x = 0; x < after.width() && !drawn; ++x)
                drawn = after.pixel(x, y) != qRgb(0, 0, 0);
        }
        EXPECT_TRUE(drawn) << c.name;
    }
}

struct ChoiceCase {
    const char* name;
    std::string options;
    std::vector<std::string> files;
};

TEST(TraceFrames, AreWrittenForTheTicksChosen) {
    // The ticks must be given in rising order, because the result is compared with the sorted list
    // from filesIn().
    auto names = [](std::initializer_list<long long> ticks) {
        std::vector<std::string> out;
        for (long long t : ticks) out.push_back(FrameWriter::fileName(t));
        return out;
    };
    // With six ticks, --frames-every 4 picks 0 and 4, and --frames-at 1,5 adds to them rather than
    // replacing them. The order of the ticks given does not matter, and tick 99, which is not
    // reached, is no error.
    const ChoiceCase cases[] = {
        {"everyTick", "", names({0, 1, 2, 3, 4, 5, 6})},
        {"at", "--frames-at 3", names({3})},
        {"atPastTheEnd", "--frames-at 6,0,4,99", names({0, 4, 6})},
        {"every", "--frames-every 3", names({0, 3, 6})},
        {"everyAndAt", "--frames-every 4 --frames-at 1,5", names({0, 1, 4, 5})},
        {"atTwice", "--frames-at 1 --frames-at 2", names({1, 2})},
    };
    for (const ChoiceCase& c : cases) {
        TempFolder folder;
        const std::string dir = folder.path("frames");
        std::filesystem::create_directory(dir);
        const BinaryRun r =
            traceWithFrames(folder, kFullHd + " --ticks 6 --frames " + dir + " " + c.options);
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(filesIn(dir), c.files) << c.name;
    }
    // Six digits are the least, not the most: a longer number is written in full.
    EXPECT_EQ(FrameWriter::fileName(1234567), "tick-1234567.png");
}

// The problem is looked for anywhere in the message, so it may be just the part that matters.
struct BadFramesCase {
    const char* name;
    std::string args;
    std::string problem;
};

TEST(TraceFrames, ABadFolderOrChoiceIsOneLineAndExit2BeforeAnyLine) {
    TempFolder folder;
    const std::string file = folder.write("file", "x");
    const std::string run = kFullHd + " --ticks 3";
    // A vector, not an array, because the read-only case is added only when the tests do not run
    // as the superuser.
    std::vector<BadFramesCase> cases = {
        {"missing", run + " --frames " + folder.path("nope"),
         "cannot write pictures into \"" + folder.path("nope") + "\": No such file or directory"},
        {"notAFolder", run + " --frames " + file, "\": it is not a folder"},
        {"empty", run + " --frames ''", "--frames needs a file name"},
        {"atWithoutFrames", run + " --frames-at 1",
         "--frames-at and --frames-every need --frames DIR"},
        {"everyWithoutFrames", run + " --frames-every 2", "need --frames DIR"},
        {"everyZero", run + " --frames " + folder.path("") + " --frames-every 0",
         "--frames-every must be at least 1"},
        {"atEmptyItem", run + " --frames " + folder.path("") + " --frames-at 1,,2",
         "--frames-at must be a whole number, not \"\""},
        {"atNegative", run + " --frames " + folder.path("") + " --frames-at -1",
         "--frames-at ticks must not be negative"},
    };
    // Permissions do not stop the superuser; a read-only folder is tested only without them.
    const std::string locked = folder.path("locked");
    // Mode 0555 lets the folder be listed and entered but nothing be created in it.
    std::filesystem::create_directory(locked);
    ::chmod(locked.c_str(), 0555);
    if (::geteuid() != 0)
        cases.push_back({"readOnly", run + " --frames " + locked, "locked\": Permission denied"});
    for (const BadFramesCase& c : cases) {
        const BinaryRun r = traceWithFrames(folder, c.args);
        // Status 2 with empty output means the arguments were refused before even the line of tick
        // 0 was printed.
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(r.err.rfind("shmup-trace: ", 0), 0u) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.problem), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
    }
    ::chmod(locked.c_str(), 0755);
}

// The tick is the one whose picture cannot be written; the reason is the system's own text for the
// error.
struct WriteFailureCase {
    const char* name;
    long long tick;
    const char* reason;
};

// Files that cannot be written even by the superuser: a link into a missing folder, a
// folder where the file should be, and a link to a full device, where the open succeeds
// and the write itself fails.
TEST(TraceFrames, AFailedWriteStopsTheRunAtThatTickWithExit1) {
    const WriteFailureCase cases[] = {
        {"linkIntoNowhere", 0, "No such file or directory"},
        {"folderInTheWay", 2, "Is a directory"},
        {"fullDevice", 3, "No space left on device"},
    };
    for (const WriteFailureCase& c : cases) {
        TempFolder folder;
        const std::string dir = folder.path("frames");
        std::filesystem::create_directory(dir);
        // The obstacle is put exactly where the program will want to write that tick's picture;
        // the other ticks' names stay free.
        const std::string target = dir + "/" + FrameWriter::fileName(c.tick);
        // The case's name decides which obstacle is made, so renaming a case here means changing
        // these comparisons as well.
        if (std::string(c.name) == "linkIntoNowhere")
            std::filesystem::create_symlink(folder.path("missing/x.png"), target);
        else if (std::string(c.name) == "folderInTheWay")
            std::filesystem::create_directory(target);
        else
            std::filesystem::create_symlink("/dev/full", target);
        const BinaryRun r = traceWithFrames(folder, kFullHd + " --ticks 10 --frames " + dir);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.err,
                  "shmup-trace: cannot write the picture \"" + target + "\": " + c.reason + "\n")
            << c.name;
        // The failing tick's line went out before its picture; nothing after it.
        EXPECT_EQ(linesOf(r.out).size(), static_cast<std::size_t>(c.tick + 1)) << c.name;
        // The next tick's name was free, so a picture there would mean that the run skipped the
        // failure and went on.
        EXPECT_FALSE(std::filesystem::exists(dir + "/" + FrameWriter::fileName(c.tick + 1)))
            << c.name;
    }
}

}  // namespace
}  // namespace shmup::testing
