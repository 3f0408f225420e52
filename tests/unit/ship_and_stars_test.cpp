// The ship's steering and bounds, the keys, and the falling stars.

#include "game_fixture.h"

namespace shmup::testing {
namespace {

using K = Call::Kind;

// A row gives the direction before and after the key; where a key should change it, the two
// differ, so a key that did nothing fails the row.
struct KeyCase {
    std::int16_t code;
    ShipDirection before, after;
    bool fires;
};

// 32 starts from Left rather than None, to show that firing leaves the steering as it was.
const KeyCase kKeys[] = {
    {32, ShipDirection::Left, ShipDirection::Left, true},
    {37, ShipDirection::None, ShipDirection::Left, false},
    {39, ShipDirection::Left, ShipDirection::Right, false},
    {65, ShipDirection::Right, ShipDirection::None, false},  // any letter stops the ship
    {38, ShipDirection::Left, ShipDirection::None, false},
};

// The handler is called directly and no tick follows, so LaserState is read as the key left it, at
// 1, before a tick can move it on.
TEST(FormKeyDown, ActsOnTheKeyCodeAlone) {
    for (const KeyCase& c : kKeys) {
        GameOn g;
        g.started();
        g.s().ShipDirection = c.before;
        g.game.Form_KeyDown(c.code);
        EXPECT_EQ(g.s().ShipDirection, c.after) << c.code;
        EXPECT_EQ(g.s().LaserState, c.fires ? 1 : 0) << c.code;
    }
}

struct ShipCase {
    const char* name;
    ShipDirection direction;
    float from, to;
    bool painted;  // by the ship step, besides the tick's own painting
};

// On a 1080p screen the right bound is W - 1700 = 27100.
const ShipCase kShip[] = {
    {"left", ShipDirection::Left, 5000, 4790, true},
    {"leftClamped", ShipDirection::Left, -200, -320, true},
    {"restingLeftStillPainted", ShipDirection::Left, -320, -320, true},
    {"right", ShipDirection::Right, 5000, 5210, true},
    {"rightClampedToOuterWidth", ShipDirection::Right, 27000, 27100, true},
    {"none", ShipDirection::None, 5000, 5000, false},
};

class Ship : public ::testing::TestWithParam<ShipCase> {};

// A step is 210. From -200 it would reach -410 and is held at -320; from 27000 it would reach
// 27210 and is held at 27100.
TEST_P(Ship, StepsAndStopsAtItsBounds) {
    const ShipCase& c = GetParam();
    GameOn g;
    g.started();
    g.s().ShipX = c.from;
    g.s().ShipDirection = c.direction;
    g.tick();
    EXPECT_EQ(g.s().ShipX, c.to);
    EXPECT_EQ(g.s().ShipDirection, c.direction) << "steering persists";
    // One painting is the tick's own and the second is the ship step's, which comes even when the
    // ship rests against its left bound.
    EXPECT_EQ(g.countSprite(Sprite::SHIP), c.painted ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Steering, Ship, ::testing::ValuesIn(kShip),
                         CaseName());

struct StarCase {
    float speed;
    Colour colour;
};

// Each shade is tried at both ends of its band, so a limit off by one, such as 200 shown as kGrey,
// fails.
const StarCase kStarColours[] = {
    {2, kDarkGrey},    {200, kDarkGrey},   {201, kGrey},   {300, kGrey},
    {301, kLightGrey}, {400, kLightGrey},  {401, kWhite},  {500, kWhite},
};

TEST(Starfield, ErasesMovesAndRedrawsEachStarShadedBySpeed) {
    for (const StarCase& c : kStarColours) {
        GameOn g;
        g.started();
        GameState& s = g.s();
        s.StarX[1] = 700;
        s.StarY[1] = 900;
        s.StarSpeed[1] = c.speed;
        s.StarRadius[1] = 7;
        g.tick();
        const std::vector<Call> circles = g.callsOf(K::circle);
        // The other stars' circles are counted too. Star 1 is handled first, so its erasure at the
        // old place and its redrawing are circles 0 and 1.
        ASSERT_EQ(circles.size(), 60u);
        EXPECT_EQ(circles[0], (Call{.kind = K::circle, .x1 = 700, .y1 = 900, .radius = 7, .colour = kBackground}));
        EXPECT_EQ(circles[1], (Call{.kind = K::circle, .x1 = 700, .y1 = 900 + c.speed, .radius = 7, .colour = c.colour}))
            << c.speed;
    }
}

// Stars wrap on the outer height, at exactly H, to the top with a fresh X: the only draw
// from the generator a wrap makes.
TEST(Starfield, WrapsAtExactlyTheOuterHeight) {
    // At speed 300, a star at H - 300 lands on H and wraps, while one at H - 301 lands on H - 1
    // and stays.
    for (const float gap : {0.0f, 1.0f}) {
        GameOn g;
        g.started();
        GameState& s = g.s();
        // With the other stars at the top, star 4 alone is near enough to the bottom to wrap and
        // take a draw.
        for (int i = 1; i <= kStars; ++i) s.StarY[i] = 0;
        s.StarSpeed[4] = 300;
        s.StarY[4] = toFloat(k1080p.H - 300 - gap);
        s.StarX[4] = 123;
        // The copy draws once ahead of the game. The states match after the tick only if the game
        // drew exactly once as well.
        Lcg24 expected = g.random;
        const float draw = expected.Rnd();
        const auto before = g.random.state();
        g.tick();
        if (gap == 0) {
            EXPECT_EQ(s.StarY[4], 0);
            EXPECT_EQ(s.StarX[4], std::floor(k1080p.W * double{draw}));
            EXPECT_EQ(g.random.state(), expected.state());
        } else {
            EXPECT_EQ(s.StarY[4], toFloat(k1080p.H - 1));
            EXPECT_EQ(s.StarX[4], 123);
            // Without a wrap the whole tick must leave the generator untouched.
            EXPECT_EQ(g.random.state(), before);
        }
    }
}

}  // namespace
}  // namespace shmup::testing
