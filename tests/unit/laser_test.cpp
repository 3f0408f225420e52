// Firing: which invader the beam singles out, when a shot is refused, and the beam's life.

#include "game_fixture.h"

namespace shmup::testing {
namespace {

using K = Call::Kind;

// The ship at 10000 fires its beam at x = 11062; an invader at 10492 + d has its centre d
// twips from the beam.
constexpr float kShipX = 10000;
constexpr double kCentredX = 11062 - InvW / 2;

struct ReachCase {
    const char* name;
    int flag;
    double d;
    bool hit;
};

// Row A reaches a quarter of an invader width, rows C and D half, rows B and E a third.
const ReachCase kReach[] = {
    {"aInside", 1, 284.5, true},     {"aAtQuarter", 1, 285, false},  {"aOtherSide", 1, -284.5, true},
    {"bInside", 2, 379.5, true},     {"bAtThird", 3, -380, false},   {"cInside", 4, 569.5, true},
    {"cAtHalf", 5, 570, false},      {"dInside", 10, -569.5, true},  {"dAtHalf", 8, -570, false},
    {"eInside", 11, 379, true},      {"eAtThird", 15, 380, false},   {"eOtherSide", 13, -379, true},
};

class Reach : public ::testing::TestWithParam<ReachCase> {};

TEST_P(Reach, DependsOnTheRow) {
    const ReachCase& c = GetParam();
    GameOn g;
    g.started();
    GameState& s = g.s();
    g.removeAllBut({c.flag});
    s.ShipX = kShipX;
    s.setInvaderX(c.flag, kCentredX + c.d);
    g.game.FireLaser();

    EXPECT_EQ(s.LaserX, 11062);
    EXPECT_EQ(s.HitFlags[c.flag], c.hit);
    EXPECT_EQ(s.Exploding, c.hit);
    EXPECT_EQ(s.LaserEndY, c.hit ? toInt32(s.invaderY(c.flag)) : 1000);
    if (c.hit) {
        EXPECT_EQ(s.ExplosionX, toFloat(s.invaderX(c.flag)));
        EXPECT_EQ(s.ExplosionY, toFloat(s.invaderY(c.flag)));
        EXPECT_EQ(s.ExplosionFrame, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, Reach, ::testing::ValuesIn(kReach),
                         CaseName());

struct TargetCase {
    const char* name;
    std::vector<int> inLine;  // flags of invaders placed in the beam's line
    int target;
};

// The lowest row hit is the target; within rows C to E the first in the order of k; in
// row B invader 2.
const TargetCase kTargets[] = {
    {"lowestRowWins", {1, 13}, 13},
    {"rowBAndRowD", {3, 9}, 9},
    {"rowBKeepsInvader2", {2, 3}, 3},
    {"rowCFirstInOrderOfK", {5, 6}, 5},
    {"rowEFirstInOrderOfK", {12, 14}, 12},
    {"allRows", {1, 2, 4, 7, 11}, 11},
};

class Target : public ::testing::TestWithParam<TargetCase> {};

TEST_P(Target, IsTheLowestHitAndTheOnlyFlag) {
    const TargetCase& c = GetParam();
    GameOn g;
    g.started();
    GameState& s = g.s();
    g.removeAllBut({});
    s.ShipX = kShipX;
    for (int flag : c.inLine) {
        s.setInvaderX(flag, kCentredX);
        s.setInvaderY(flag, 1000 + 300 * flag);  // tell them apart by Y
    }
    g.game.FireLaser();

    for (int flag = 1; flag <= kInvaders; ++flag) EXPECT_EQ(s.HitFlags[flag], flag == c.target) << flag;
    EXPECT_EQ(s.LaserEndY, 1000 + 300 * c.target);
    EXPECT_EQ(s.ExplosionY, 1000 + 300 * c.target);
    const std::vector<Call> lines = g.callsOf(K::line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].y2, 1000 + 300 * c.target) << "the beam stops at the target's top";
}

INSTANTIATE_TEST_SUITE_P(Choice, Target, ::testing::ValuesIn(kTargets),
                         CaseName());

TEST(FireLaser, DoesNothingAtAllWhileAnExplosionRuns) {
    GameOn g;
    g.started();
    GameState& s = g.s();
    s.Exploding = true;
    s.LaserEndY = 4060;
    const auto draws = g.random.state();
    g.game.FireLaser();
    EXPECT_EQ(s.LaserState, 0);
    EXPECT_EQ(s.LaserEndY, 4060);
    EXPECT_TRUE(g.platform.calls.empty());
    EXPECT_EQ(g.random.state(), draws);
}

TEST(FireLaser, ChangesNothingVisibleWhileABeamShows) {
    GameOn g;
    g.started();
    g.removeAllBut({});
    g.game.FireLaser();
    g.tick();
    ASSERT_EQ(g.s().LaserState, 2);
    g.platform.clearLog();
    g.game.FireLaser();
    EXPECT_EQ(g.s().LaserState, 2);
    EXPECT_EQ(g.s().LaserEndY, 1000);
    EXPECT_TRUE(g.platform.calls.empty());
}

// A shot from the keyboard: sound, first colour now, second colour on the next tick,
// erased on the one after; one draw from the generator per shot picks the colours.
TEST(FireLaser, ShowsTwoColoursThenErasesTheBeamWhereItWasFired) {
    GameOn g;
    g.started();
    GameState& s = g.s();
    g.removeAllBut({});
    s.ShipX = kShipX;
    Lcg24 expectedDraws = g.random;
    const float expectedColourDraw = expectedDraws.Rnd();

    g.game.FireLaser();
    EXPECT_EQ(g.random.state(), expectedDraws.state());
    const Colour first = expectedColourDraw < 0.5f ? kWhite : kBlue;
    const Colour second = expectedColourDraw < 0.5f ? kBlue : kWhite;
    EXPECT_EQ(s.LaserColour1, first);
    EXPECT_EQ(s.LaserColour2, second);
    const float top = s.ShipY;
    std::vector<Call> expected{
        {.kind = K::sound},
        {.kind = K::line, .x1 = 11062, .y1 = top, .x2 = 11062, .y2 = 1000, .colour = kBackground},
        {.kind = K::line, .x1 = 11062, .y1 = top, .x2 = 11062, .y2 = 1000, .colour = first},
    };
    EXPECT_EQ(g.platform.calls, expected);
    EXPECT_EQ(s.LaserState, 1);

    s.ShipDirection = ShipDirection::Right;  // the beam stays where it was fired
    g.tick();
    EXPECT_EQ(g.callsOf(K::line),
              (std::vector<Call>{{.kind = K::line, .x1 = 11062, .y1 = top, .x2 = 11062, .y2 = 1000, .colour = second}}));
    EXPECT_EQ(s.LaserState, 2);
    g.tick();
    EXPECT_EQ(g.callsOf(K::line),
              (std::vector<Call>{{.kind = K::line, .x1 = 11062, .y1 = top, .x2 = 11062, .y2 = 1000, .colour = kBackground}}));
    EXPECT_EQ(s.LaserState, 0);
    g.tick();
    EXPECT_EQ(g.count(K::line), 0);
}

TEST(FireLaser, BeamColoursAlwaysDiffer) {
    GameOn g;
    g.started();
    g.removeAllBut({});
    int whiteFirst = 0;
    for (int shot = 0; shot < 200; ++shot) {
        g.game.FireLaser();
        EXPECT_NE(g.s().LaserColour1, g.s().LaserColour2);
        whiteFirst += g.s().LaserColour1 == kWhite;
        g.tick();
        g.tick();
    }
    EXPECT_GT(whiteFirst, 50);
    EXPECT_LT(whiteFirst, 150);
}

}  // namespace
}  // namespace shmup::testing
