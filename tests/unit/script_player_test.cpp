// The script step: keys raised from items, waits, rewinding, and failures to read.

#include <filesystem>

#include "game_fixture.h"
#include "script_player.h"
#include "temp_file.h"

namespace shmup::testing {
namespace {

class ScriptOn : public GameOn {
public:
    explicit ScriptOn(const std::string& text)
        : file(folder.write("demo.dat", text)),
          player(
              file, random, [this](std::int16_t key) { game.Form_KeyDown(key); }, platform) {
        file.open();
        game.setScriptStep(&player);
        started();
    }
    // What the wait after a non-"fire" item will be: the next draw after the reseed, which
    // the trace's generator leaves alone.
    std::int16_t nextDelay() const {
        Lcg24 copy = random;
        return static_cast<std::int16_t>(std::floor(double{copy.Rnd()} * 10));
    }
    TempFolder folder;
    ScriptFile file;
    ScriptPlayer player;
};

struct ItemCase {
    const char* item;
    ShipDirection direction;  // the ship starts at None
    bool fires;
    const char* echo;
};

const ItemCase kItems[] = {
    {"fire", ShipDirection::None, true, "FIRE"},
    {"left", ShipDirection::Left, false, "LEFT"},
    {"right", ShipDirection::Right, false, "RIGHT"},
    {"Left", ShipDirection::None, false, "LEFT"},
    {"FIRE", ShipDirection::None, false, "FIRE"},
    {"jump", ShipDirection::None, false, "JUMP"},
    {"<b>x</b>", ShipDirection::None, false, "<B>X</B>"},
};

TEST(ScriptStep, RaisesTheKeywordsKeyEchoesAndWaits) {
    for (const ItemCase& c : kItems) {
        ScriptOn g(std::string(c.item) + "\n");
        const std::int16_t delay = g.nextDelay();
        g.tick();
        EXPECT_EQ(g.s().ShipDirection, c.direction) << c.item;
        // A scripted shot shows its second colour within the same tick.
        EXPECT_EQ(g.s().LaserState, c.fires ? 2 : 0) << c.item;
        EXPECT_EQ(g.count(Call::Kind::sound), c.fires ? 1 : 0) << c.item;
        EXPECT_EQ(g.platform.echoes, (std::vector<std::string>{c.echo})) << c.item;
        EXPECT_EQ(g.player.ScriptDelay(), std::string(c.item) == "fire" ? 0 : delay) << c.item;
    }
}

// "fire" is followed by the next item on the next tick; other items by their wait; the end
// of the file costs a tick of its own before the first item comes again.
TEST(ScriptStep, ReadsOneItemPerTickWaitsAndRewinds) {
    ScriptOn g("fire,left\n");
    g.tick();
    EXPECT_EQ(g.platform.echoes, (std::vector<std::string>{"FIRE"}));
    const std::int16_t delay = g.nextDelay();
    g.tick();
    EXPECT_EQ(g.platform.echoes, (std::vector<std::string>{"LEFT"}));
    ASSERT_EQ(g.player.ScriptDelay(), delay);
    for (int t = delay; t > 0; --t) {
        g.tick();
        EXPECT_TRUE(g.platform.echoes.empty());
        EXPECT_EQ(g.player.ScriptDelay(), t - 1);
    }
    g.tick();  // the rewind
    EXPECT_TRUE(g.platform.echoes.empty());
    g.tick();
    EXPECT_EQ(g.platform.echoes, (std::vector<std::string>{"FIRE"}));
}

TEST(ScriptStep, AnEmptyFileOnlyRewindsEveryTick) {
    ScriptOn g("");
    const GameState before = g.s();
    for (int t = 0; t < 20; ++t) {
        g.tick();
        EXPECT_TRUE(g.platform.echoes.empty());
    }
    EXPECT_EQ(g.player.ScriptDelay(), 0);
    EXPECT_EQ(g.s().ShipDirection, before.ShipDirection);
}

// An editor's byte-order mark is no part of the first keyword, on the first pass or any other.
TEST(ScriptStep, SkipsAByteOrderMarkOnEveryPass) {
    ScriptOn g(
        "\xef\xbb\xbf"
        "fire\n");
    for (int pass = 0; pass < 2; ++pass) {
        g.tick();
        EXPECT_EQ(g.platform.echoes, (std::vector<std::string>{"FIRE"})) << pass;
        // Read as "fire": no wait follows.
        EXPECT_EQ(g.player.ScriptDelay(), 0) << pass;
        g.tick();  // the rewind
        EXPECT_TRUE(g.platform.echoes.empty()) << pass;
    }
}

// The rest of an item far longer than a step is read over the following ticks while the
// script waits; then the item counts as any other.
TEST(ScriptStep, WaitsWhileAVeryLongItemIsRead) {
    ScriptOn g(std::string(3 * ItemReader::kMaxStepBytes, 'x') + ",fire\n");
    for (int t = 0; t < 3; ++t) {
        g.tick();
        EXPECT_TRUE(g.platform.echoes.empty()) << t;
        EXPECT_EQ(g.player.ScriptDelay(), 0) << t;
    }
    const std::int16_t delay = g.nextDelay();
    g.tick();
    EXPECT_EQ(g.platform.echoes,
              (std::vector<std::string>{std::string(ItemReader::kMaxItemBytes, 'X')}));
    EXPECT_EQ(g.player.ScriptDelay(), delay);
    for (int t = 0; t <= delay; ++t) g.tick();
    EXPECT_EQ(g.platform.echoes, (std::vector<std::string>{"FIRE"}));
}

TEST(ScriptStep, SurvivesANewLevel) {
    ScriptOn g("right,fire,fire\n");
    g.tick();
    const std::int16_t delay = g.player.ScriptDelay();
    g.game.NewLevel();
    EXPECT_EQ(g.player.ScriptDelay(), delay);
    for (int t = 0; t <= delay; ++t) g.tick();
    EXPECT_EQ(g.platform.echoes, (std::vector<std::string>{"FIRE"}));
}

TEST(ScriptFile, StartUpFailuresNameTheFileAndTheReason) {
    TempFolder folder;
    std::filesystem::create_symlink(folder.path("nowhere.dat"), folder.path("dangling.dat"));
    std::filesystem::create_symlink(folder.path("loop.dat"), folder.path("loop.dat"));
    struct Case {
        std::string path;
        std::string reason;
    } cases[] = {
        {folder.path("missing.dat"), "No such file or directory"},
        {folder.path(""), "it is a folder"},
        {"/dev/zero", "it is not a regular file"},
        {folder.path("dangling.dat"),
         "it is a link to \"" + folder.path("nowhere.dat") + "\", which is not there"},
        {folder.path("loop.dat"), "Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        ScriptFile file(c.path);
        try {
            file.open();
            ADD_FAILURE() << c.path << " opened";
        } catch (const ScriptFileError& e) {
            EXPECT_NE(std::string(e.what()).find("\"" + c.path + "\""), std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(ScriptStep, FailsWithTheFileNamedWhenItCannotRewind) {
    ScriptOn g("left\n");
    g.tick();
    std::filesystem::remove(g.file.path());
    // The rewind comes once the wait after "left" is over, at most ten ticks on.
    try {
        for (int t = 0; t <= 10; ++t) g.tick();
        ADD_FAILURE() << "rewound a removed script";
    } catch (const ScriptFileError& e) {
        EXPECT_NE(std::string(e.what()).find(g.file.path()), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace shmup::testing
