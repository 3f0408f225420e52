// An explosion's six steps: the blanking, five pictures at the row's offset, the removal.

#include "game_fixture.h"

namespace shmup::testing {
namespace {

using K = Call::Kind;

struct ExplosionCase {
    const char* name;
    int flag;
    double offsetX;  // picture corner from the invader's X; always 100 twips above it
};

const ExplosionCase kRows[] = {
    {"rowA", 1, 0}, {"rowB", 3, 200}, {"rowC", 4, 150}, {"rowD", 9, -30}, {"rowE", 15, -30},
};

class Explosion : public ::testing::TestWithParam<ExplosionCase> {};

TEST_P(Explosion, BlanksPlaysFivePicturesAndRemovesTheInvader) {
    const ExplosionCase& c = GetParam();
    GameOn g;
    g.started();
    GameState& s = g.s();
    g.removeAllBut({c.flag});
    s.ShipX = toFloat(s.invaderX(c.flag) + InvW / 2 - 1062);
    g.game.FireLaser();
    ASSERT_TRUE(s.HitFlags[c.flag]);
    const float X = toFloat(s.invaderX(c.flag)), Y = toFloat(s.invaderY(c.flag));

    g.tick();
    EXPECT_EQ(g.callsOf(K::patch), (std::vector<Call>{{.kind = K::patch, .x1 = X, .y1 = Y}}));
    EXPECT_EQ(g.countSprite(Sprite::INVADER), 14) << "all but the flagged one, removed ones off-screen";
    for (int frame = 2; frame <= 6; ++frame) {
        g.tick();
        EXPECT_EQ(g.countSprite(imgKABOOM(frame)), 1);
        const std::vector<Call> pictures = g.callsOf(K::sprite);
        EXPECT_EQ(pictures[0], sprite(imgKABOOM(frame), toFloat(X + c.offsetX), Y - 100)) << frame;
        EXPECT_EQ(s.invaderX(c.flag), frame < 6 ? X : kRemovedX);
    }
    // The removal comes in the same step as the last picture, after it.
    EXPECT_EQ(g.callsOf(K::patch), (std::vector<Call>{{.kind = K::patch, .x1 = X, .y1 = Y - 100}}));
    EXPECT_EQ(s.Kills, 1);
    EXPECT_FALSE(s.Exploding);
    EXPECT_EQ(s.ExplosionFrame, 0);
    EXPECT_FALSE(s.HitFlags[c.flag]);
}

INSTANTIATE_TEST_SUITE_P(Rows, Explosion, ::testing::ValuesIn(kRows),
                         CaseName());

// The exploding invader is found again by X alone: an invader earlier in the search order
// that stands at the same X takes the pictures, with its own row's offset, while the patch
// blanks the invader that was hit.
TEST(Explosion, IsFoundAgainByXAloneSoASharedXPlaysAtTheEarlierInvader) {
    GameOn g;
    g.started();
    GameState& s = g.s();
    const float cX = s.C.X[2], cY = s.C.Y[2];
    s.Exploding = true;
    s.ExplosionFrame = 2;
    s.ExplosionX = cX;
    s.ExplosionY = cY;
    s.HitFlags[5] = true;
    s.A.X = toFloat(cX + 200);  // row A steps left onto the same X in this tick

    g.tick();
    ASSERT_EQ(s.A.X, cX);
    EXPECT_EQ(g.callsOf(K::sprite)[0], sprite(Sprite::KABOOM2, cX, 900)) << "row A's corner";
    EXPECT_EQ(g.countSprite(Sprite::INVADER), 14) << "row A is painted over it, row C's is not";
}

TEST(Explosion, FinishesOnANewLevelAndRemovesThatLevelsFlaggedInvader) {
    GameOn g;
    g.started();
    GameState& s = g.s();
    s.Exploding = true;
    s.ExplosionFrame = 3;
    s.ExplosionX = 5555;  // where no invader of the new level stands
    s.ExplosionY = 9000;
    s.HitFlags[9] = true;
    g.game.NewLevel();
    int pictures = 0;
    for (int t = 0; t < 4; ++t) {
        g.tick();
        for (int frame = 2; frame <= 6; ++frame) pictures += g.countSprite(imgKABOOM(frame));
    }
    EXPECT_EQ(pictures, 0);
    EXPECT_FALSE(s.Exploding);
    EXPECT_EQ(s.D.X[3], kRemovedX);
    EXPECT_EQ(s.Kills, 1);
}

}  // namespace
}  // namespace shmup::testing
