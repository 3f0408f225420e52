// A new level's layout, the order of a tick's phases, collisions and the level clear.

#include "game_fixture.h"

namespace shmup::testing {
namespace {

using K = Call::Kind;

struct LayoutCase {
    const char* name;
    WindowSize size;
    double AX, B1X, B2X, C1X, D4X;
    std::int32_t E1X, E3X, E5X;
    double shipX, shipY;
};

// Sizes in twips; 15 twips a pixel. The last one divides into fractions and exact halves,
// which row E's whole numbers round to even.
const LayoutCase kLayouts[] = {
    {"vga", {9600, 7200, 9570, 6735}, 4230, 3030, 5430, 6630, 1350, 7430, 4230, 1030, 3742.5, 6090},
    {"fullHd", k1080p, 13830, 10230, 17430, 21030, 5190, 23430, 13830, 4230, 13357.5, 14700},
    {"uhd4k", {57600, 32400, 57600, 31545}, 28230, 21030, 35430, 42630, 10950, 47430, 28230, 9030, 27757.5, 30900},
    {"uhd8k", {115200, 64800, 115200, 63945}, 57030, 42630, 71430, 85830, 22470, 95430, 57030, 18630, 56557.5, 63300},
    {"fractions", {7203, 5401, 7173, 4951}, 3031.5, 2131.125, 3931.875, 4832.25, 870.6, 5432, 3032, 630, 2544, 4306},
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, PlacesTheFormationTheShipAndTheStars) {
    const LayoutCase& c = GetParam();
    GameOn g(c.size);
    g.game.Form_Activate();
    const GameState& s = g.s();

    EXPECT_EQ(s.A.X, toFloat(c.AX));
    EXPECT_EQ(s.B.X[1], toFloat(c.B1X));
    EXPECT_EQ(s.B.X[2], toFloat(c.B2X));
    EXPECT_EQ(s.C.X[1], toFloat(c.C1X));
    EXPECT_EQ(s.C.X[2], s.A.X) << "row C's middle invader starts under row A's";
    EXPECT_EQ(s.D.X[4], toFloat(c.D4X));
    EXPECT_EQ(s.E.X[1], c.E1X);
    EXPECT_EQ(s.E.X[3], c.E3X);
    EXPECT_EQ(s.E.X[5], c.E5X);
    EXPECT_EQ(s.ShipX, toFloat(c.shipX));
    EXPECT_EQ(s.ShipY, toFloat(c.shipY));

    // Rows are 50, 50, 200 and 300 twips apart, whatever the width.
    EXPECT_EQ(s.A.Y, 1000);
    for (int k = 1; k <= 2; ++k) EXPECT_EQ(s.B.Y[k], 1665);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(s.C.Y[k], 2330);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(s.D.Y[k], 3145);
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(s.E.Y[k], 4060);
    const RowDirection L = RowDirection::LEFT, R = RowDirection::RIGHT;
    EXPECT_EQ((std::array{s.A.direction, s.B.direction, s.C.direction, s.D.direction, s.E.direction}),
              (std::array{L, R, L, R, L}));

    for (int i = 1; i <= kStars; ++i) {
        EXPECT_GE(s.StarX[i], 0);
        EXPECT_LT(s.StarX[i], c.size.W);
        EXPECT_GE(s.StarY[i], 0);
        EXPECT_LT(s.StarY[i], c.size.H);
        EXPECT_GE(s.StarSpeed[i], 2);
        EXPECT_LE(s.StarSpeed[i], 500);
        EXPECT_EQ(s.StarSpeed[i], std::floor(s.StarSpeed[i]));
        EXPECT_GE(s.StarRadius[i], 1);
        EXPECT_LE(s.StarRadius[i], 14);
    }
    std::vector<K> kinds;
    for (const Call& call : g.platform.calls) kinds.push_back(call.kind);
    EXPECT_EQ(kinds, (std::vector{K::timerStart, K::clear, K::keyPreview, K::centrePanel}));
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, Layout, ::testing::ValuesIn(kLayouts),
                         CaseName());

TEST(NewLevel, LeavesShotsExplosionsSteeringAndTheScriptAlone) {
    GameOn g;
    g.started();
    GameState& s = g.s();
    s.ShipDirection = ShipDirection::Left;
    s.LaserState = 2;
    s.LaserX = 1234;
    s.LaserEndY = 2330;
    s.LaserColour1 = kBlue;
    s.LaserColour2 = kWhite;
    s.Exploding = true;
    s.ExplosionFrame = 3;
    s.ExplosionX = 42;
    s.ExplosionY = 43;
    s.HitFlags[5] = true;
    s.Kills = 9;
    const GameState before = s;

    g.game.NewLevel();

    EXPECT_EQ(s.ShipDirection, before.ShipDirection);
    EXPECT_EQ(s.LaserState, before.LaserState);
    EXPECT_EQ(s.LaserX, before.LaserX);
    EXPECT_EQ(s.LaserEndY, before.LaserEndY);
    EXPECT_EQ(s.LaserColour1, before.LaserColour1);
    EXPECT_EQ(s.LaserColour2, before.LaserColour2);
    EXPECT_EQ(s.Exploding, before.Exploding);
    EXPECT_EQ(s.ExplosionFrame, before.ExplosionFrame);
    EXPECT_EQ(s.ExplosionX, before.ExplosionX);
    EXPECT_EQ(s.ExplosionY, before.ExplosionY);
    EXPECT_EQ(s.HitFlags, before.HitFlags);
    EXPECT_EQ(s.Kills, 0);
}

// The ship and then the formation are painted last, in hit-flag order; the invader singled
// out by the laser is not painted, its explosion shows instead.
TEST(Tick, PaintsTheShipThenTheFormationLeavingOutTheFlaggedInvader) {
    GameOn g;
    g.started();
    g.s().HitFlags[5] = true;
    g.tick();
    const GameState& s = g.s();

    std::vector<Call> sprites = g.callsOf(K::sprite);
    ASSERT_EQ(sprites.size(), 15u);
    EXPECT_EQ(sprites[0], sprite(Sprite::SHIP, s.ShipX, s.ShipY));
    std::vector<Call> expected;
    for (int flag = 1; flag <= kInvaders; ++flag) {
        if (flag != 5) expected.push_back(sprite(Sprite::INVADER, toFloat(s.invaderX(flag)), toFloat(s.invaderY(flag))));
    }
    EXPECT_EQ(std::vector(sprites.begin() + 1, sprites.end()), expected);
    // Stars come before the sprites, so they never cover them.
    EXPECT_EQ(g.platform.calls.back().kind, K::sprite);
    EXPECT_EQ(g.count(K::circle), 2 * kStars);
}

class OrderProbe : public ScriptStep {
public:
    explicit OrderProbe(RecordingPlatform& p) : platform(p) {}
    void step() override { callsBefore = platform.calls.size(); }
    RecordingPlatform& platform;
    std::size_t callsBefore = 99;
};

TEST(Tick, RunsTheScriptFirst) {
    GameOn g;
    g.started();
    OrderProbe probe(g.platform);
    g.game.setScriptStep(&probe);
    g.tick();
    EXPECT_EQ(probe.callsBefore, 0u);
}

// Collision: the invader's bottom edge more than 100 twips below the ship's top, and the
// centres less than half an invader width apart; both strict.
struct CollisionCase {
    const char* name;
    double dx;  // invader X minus ShipX
    double dy;  // invader Y minus (ShipY - InvH + 100), the lowest Y that does not collide
    bool collides;
};

const CollisionCase kCollisions[] = {
    {"centredJustHighEnough", 472.5, 0, false},
    {"centredJustLowEnough", 472.5, 0.5, true},
    {"leftBoundExactly", -97.5, 100, false},
    {"justInsideLeft", -97.25, 100, true},
    {"rightBoundExactly", 1042.5, 100, false},
    {"justInsideRight", 1042.25, 100, true},
    {"farBelowButBeside", 2000, 3000, false},
};

class Collision : public ::testing::TestWithParam<CollisionCase> {};

TEST_P(Collision, IsStrictOnBothConditions) {
    const CollisionCase& c = GetParam();
    GameOn g;
    g.started();
    g.removeAllBut({8});  // row D, whose coordinates keep fractions
    GameState& s = g.s();
    s.D.X[2] = toFloat(s.ShipX + c.dx);
    s.D.Y[2] = toFloat(s.ShipY - InvH + 100 + c.dy);
    g.tick();
    EXPECT_EQ(g.count(K::timerStop), c.collides ? 1 : 0);
    EXPECT_EQ(g.count(K::pause), c.collides ? 6 : 0);
}

INSTANTIATE_TEST_SUITE_P(Bounds, Collision, ::testing::ValuesIn(kCollisions),
                         CaseName());

TEST(Collision, RemovedInvadersNeverCollideAndFlaggedOnesDo) {
    GameOn g;
    g.started();
    g.removeAllBut({13});
    GameState& s = g.s();
    s.E.Y[1] = toInt32(s.ShipY);  // removed, low
    s.E.X[3] = toInt32(s.ShipX + 472.5);
    s.E.Y[3] = toInt32(s.ShipY);
    s.HitFlags[13] = true;
    g.tick();
    EXPECT_EQ(g.count(K::timerStop), 1);
}

TEST(Collision, DestroysTheShipInSixPicturesAndRestartsTheLevelWithinTheTick) {
    GameOn g;
    g.started();
    GameState& s = g.s();
    // Two invaders over the ship: the first destroys it, and the second, back at the top
    // on the new level, no longer reaches it.
    for (int k : {2, 3}) {
        s.D.X[k] = toFloat(s.ShipX + 472.5);
        s.D.Y[k] = s.ShipY;
    }
    g.tick();

    std::vector<Call> expected{{.kind = K::timerStop}};
    for (int i = 1; i <= 6; ++i) {
        expected.push_back(sprite(imgKABOOM(i), toFloat(s.ShipX + 600), s.ShipY));
        expected.push_back({.kind = K::pause});
    }
    for (K k : {K::timerStart, K::clear, K::keyPreview, K::centrePanel}) expected.push_back({.kind = k});
    ASSERT_GE(g.platform.calls.size(), expected.size());
    EXPECT_EQ(std::vector(g.platform.calls.begin(), g.platform.calls.begin() + static_cast<long>(expected.size())),
              expected);
    EXPECT_EQ(g.count(K::timerStop), 1);

    // The rest of the tick ran on the new level: the formation made its first move.
    GameOn fresh;
    fresh.started();
    EXPECT_EQ(s.A.X, fresh.s().A.X - 200);
    EXPECT_EQ(s.D.X[2], fresh.s().D.X[2] + 200);
    EXPECT_EQ(s.D.Y[3], fresh.s().D.Y[3]);
}

// On a window this short, a new level's row C and row E centre invaders already reach the
// ship: the test goes on after a destruction with the next invader at its new place, and
// destroys the ship a second time in the same tick.
TEST(Collision, GoesOnWithTheNextInvaderOnTheNewLevel) {
    GameOn g({28800, 4200, 28800, 3400});
    g.started();
    g.tick();
    EXPECT_EQ(g.count(K::timerStop), 2);
    EXPECT_EQ(g.countSprite(Sprite::KABOOM6), 2);
}

TEST(LevelClear, StartsANewLevelOneTickAfterTheFifteenthKill) {
    GameOn g;
    g.started();
    GameState& s = g.s();
    g.removeAllBut({1});
    s.Kills = 14;
    s.Exploding = true;
    s.ExplosionFrame = 6;
    s.ExplosionX = s.A.X;
    s.ExplosionY = static_cast<float>(s.A.Y);
    s.HitFlags[1] = true;

    g.tick();
    EXPECT_EQ(s.Kills, 15);
    EXPECT_EQ(s.A.X, kRemovedX);
    EXPECT_EQ(g.count(K::clear), 0);

    g.tick();
    EXPECT_EQ(s.Kills, 0);
    EXPECT_EQ(g.count(K::clear), 2) << "the level clear's own and the new level's";
    EXPECT_EQ(g.count(K::centrePanel), 1);
    // The formation moved before the level was cleared, so the new one stands unmoved.
    GameOn fresh;
    fresh.started();
    EXPECT_EQ(s.E.X[1], fresh.s().E.X[1]);
}

}  // namespace
}  // namespace shmup::testing
