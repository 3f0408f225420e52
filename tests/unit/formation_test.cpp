// How each row sweeps, turns and steps down.

#include "game_fixture.h"

namespace shmup::testing {
namespace {

constexpr RowDirection L = RowDirection::LEFT, R = RowDirection::RIGHT;
// On a 1080p screen the right turning bound, W - InvW, is 27660.
constexpr double kBound = 27660;

struct RowCase {
    const char* name;
    int row;  // 0 = A ... 4 = E
    RowDirection direction;
    std::vector<double> X;  // invader 1 first
    std::vector<int> flagged;  // k of invaders whose hit flag is set
    bool exploding;
    double explosionX;
    std::vector<double> expectedX;
    std::vector<double> drops;  // how far each invader stepped down
    RowDirection expectedDirection;
};

const RowCase kRows[] = {
    // Row A: turns below 0, always steps, stops for good at -230 or when flagged.
    {"aSweepsLeft", 0, L, {5000}, {}, false, 0, {4800}, {0}, L},
    {"aTurnsBelowZero", 0, L, {150}, {}, false, 0, {-50}, {155}, R},
    {"aStopsAtZeroWithoutTurning", 0, L, {200}, {}, false, 0, {0}, {0}, L},
    {"aTurnsPastTheRightBound", 0, R, {27500}, {}, false, 0, {27700}, {155}, L},
    {"aOnTheBoundStillSteps", 0, R, {kBound}, {}, false, 0, {kBound + 200}, {155}, L},
    {"aLandingOnTheBoundDoesNotTurn", 0, R, {kBound - 200}, {}, false, 0, {kBound}, {0}, R},
    {"aFarLeftStandsStill", 0, R, {-230}, {}, false, 0, {-230}, {0}, R},
    {"aJustInsideStillMoves", 0, L, {-229}, {}, false, 0, {-429}, {155}, R},
    {"aFlaggedStandsStill", 0, L, {150}, {1}, false, 0, {150}, {0}, L},
    // Row B: both move, then both test, so two turns drop the row twice.
    {"bSweepsLeft", 1, L, {5000, 9000}, {}, false, 0, {4800, 8800}, {0, 0}, L},
    {"bTurnsBelow200", 1, L, {300, 6000}, {}, false, 0, {100, 5800}, {155, 155}, R},
    {"bAtTheLeftLimitTurnsTwice", 1, L, {100, 250}, {}, false, 0, {100, 50}, {310, 310}, R},
    {"bTurnsPastTheRightBound", 1, R, {20000, 27600}, {}, false, 0, {20200, 27800}, {155, 155}, L},
    {"bOnTheBoundNeitherMovesNorTurns", 1, R, {20000, kBound}, {}, false, 0, {20200, kBound}, {0, 0}, R},
    {"bFlaggedNeitherMovesNorTurns", 1, R, {20000, 27800}, {2}, false, 0, {20200, 27800}, {0, 0}, R},
    {"bRemovedStaysPut", 1, L, {kRemovedX, 3000}, {}, false, 0, {kRemovedX, 2800}, {0, 0}, L},
    // Rows C to E: each invader moves and tests before the next; the direction is read once.
    {"cTurnsAtItsLeftmost", 2, L, {9000, 5000, 300}, {}, false, 0, {8800, 4800, 100}, {155, 155, 155}, R},
    {"cOthersStepOnAfterTheTurn", 2, R, {27500, 20000, 10000}, {}, false, 0, {27700, 20200, 10200}, {155, 155, 155}, L},
    {"cTwoTurnsDropTwice", 2, R, {27500, 27550, 1000}, {}, false, 0, {27700, 27750, 1200}, {310, 310, 310}, L},
    {"cRemovedNeverMovesButDrops", 2, L, {kRemovedX, 5000, 300}, {}, false, 0, {kRemovedX, 4800, 100}, {155, 155, 155}, R},
    {"cBelowTheLeftLimitStopsButTurns", 2, L, {9000, 5000, 60}, {}, false, 0, {8800, 4800, 60}, {155, 155, 155}, R},
    {"cAtMinus100NeitherMovesNorTurns", 2, L, {9000, 5000, -100}, {}, false, 0, {8800, 4800, -100}, {0, 0, 0}, L},
    {"dDropStopsAtTheExplodingInvader", 3, L, {9000, 7000, 5000, 300}, {2}, true, 7000,
     {8800, 7000, 4800, 100}, {155, 0, 0, 0}, R},
    {"dDropIgnoresAFinishedExplosionsX", 3, L, {9000, 7000, 5000, 300}, {}, false, 7000,
     {8800, 6800, 4800, 100}, {155, 155, 155, 155}, R},
    // Row E's whole-number X matches row A's exploding invader by value, before it moves.
    {"eDropStopsAtASharedX", 4, R, {27500, 20000, 13830, 9000, 4000}, {}, true, 13830,
     {27700, 20200, 14030, 9200, 4200}, {155, 155, 0, 0, 0}, L},
};

class Formation : public ::testing::TestWithParam<RowCase> {};

TEST_P(Formation, MovesTurnsAndDropsTheRow) {
    const RowCase& c = GetParam();
    GameOn g;
    g.started();
    GameState& s = g.s();
    g.removeAllBut({});
    rowDirection(s, c.row) = c.direction;
    const int n = static_cast<int>(c.X.size());
    for (int k = 1; k <= n; ++k) {
        s.setInvaderX(flagOf(c.row, k), c.X[static_cast<std::size_t>(k - 1)]);
        s.setInvaderY(flagOf(c.row, k), 3000);
    }
    for (int k : c.flagged) s.HitFlags[flagOf(c.row, k)] = true;
    s.Exploding = c.exploding;
    s.ExplosionFrame = c.exploding ? 2 : 0;
    s.ExplosionX = toFloat(c.explosionX);

    g.tick();

    for (int k = 1; k <= n; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        EXPECT_EQ(s.invaderX(flagOf(c.row, k)), c.expectedX[i]) << "X of invader " << k;
        EXPECT_EQ(s.invaderY(flagOf(c.row, k)), 3000 + c.drops[i]) << "Y of invader " << k;
    }
    EXPECT_EQ(rowDirection(s, c.row), c.expectedDirection);
}

INSTANTIATE_TEST_SUITE_P(Rows, Formation, ::testing::ValuesIn(kRows),
                         CaseName());

}  // namespace
}  // namespace shmup::testing
