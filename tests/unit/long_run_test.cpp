// Long seeded runs on small and very large screens: levels are cleared and ships lost,
// and no value ever leaves its range.

#include "game_fixture.h"

namespace shmup::testing {
namespace {

struct RunCase {
    const char* name;
    WindowSize size;
    // On an 8K screen the formation needs far more than 100,000 ticks to come down.
    bool shipsLost;
};

const RunCase kRuns[] = {
    {"vga", {9600, 7200, 9570, 6735}, true},
    {"fullHd", k1080p, true},
    {"uhd4k", {57600, 32400, 57600, 31545}, true},
    {"uhd8k", {115200, 64800, 115200, 63945}, false},
};

class LongRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(LongRun, ClearsLevelsLosesShipsAndStaysInRange) {
    const WindowSize size = GetParam().size;
    GameOn g(size, 4242);
    g.started();
    const GameState& s = g.s();
    std::uint32_t keys = 99;  // a player of our own, apart from the game's generator
    int cleared = 0, lost = 0;
    for (int t = 1; t <= 100000; ++t) {
        // Fire every few ticks for a while, then let the invaders come down.
        if (t % 4 == 0 && t % 50000 < 10000) g.key(kKeySpace);
        keys = keys * 1103515245u + 12345u;
        if ((keys >> 16) % 40 == 0) g.key((keys >> 8) % 2 ? kKeyLeft : kKeyRight);
        const bool clearing = s.Kills == kInvaders;
        g.tick();
        cleared += clearing;
        lost += g.count(Call::Kind::timerStop);

        ASSERT_GE(s.ShipX, -320);
        ASSERT_LE(s.ShipX, size.W - 1700);
        ASSERT_GE(s.Kills, 0);
        ASSERT_LE(s.Kills, kInvaders);
        ASSERT_GE(s.ExplosionFrame, 0);
        ASSERT_LE(s.ExplosionFrame, 6);
        ASSERT_GE(s.LaserState, 0);
        ASSERT_LE(s.LaserState, 2);
        ASSERT_LE(s.LaserX, size.W);
        int flags = 0;
        for (int f = 1; f <= kInvaders; ++f) {
            flags += s.HitFlags[f];
            const double X = s.invaderX(f), Y = s.invaderY(f);
            ASSERT_TRUE(X == kRemovedX || (X >= -430 && X <= size.W)) << "tick " << t << " flag " << f;
            ASSERT_GE(Y, 1000);
            ASSERT_LE(Y, size.CH + 2 * 155 * 5) << "tick " << t << " flag " << f;
        }
        ASSERT_LE(flags, 1);
        for (int i = 1; i <= kStars; ++i) {
            ASSERT_GE(s.StarY[i], 0);
            ASSERT_LT(s.StarY[i], size.H);
            ASSERT_LT(s.StarX[i], size.W);
        }
    }
    EXPECT_GT(cleared, 0);
    EXPECT_EQ(lost > 0, GetParam().shipsLost);
    RecordProperty("levelsCleared", cleared);
    RecordProperty("shipsLost", lost);
    std::printf("%s: %d levels cleared, %d ships lost in 100000 ticks\n", GetParam().name, cleared, lost);
}

INSTANTIATE_TEST_SUITE_P(Screens, LongRun, ::testing::ValuesIn(kRuns),
                         CaseName());

}  // namespace
}  // namespace shmup::testing
