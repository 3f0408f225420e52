// The formation: each row sweeps sideways 200 twips a tick on its own and, at its turning
// point, reverses and steps down 155 twips. Rows drift out of step as the game goes on.

#include "game.h"

namespace shmup {

namespace {
constexpr double kStep = 200;
constexpr double kDrop = 155;
// Row B to E invaders move left only while X > 100, and move right or turn the row only
// while X > -100: that keeps removed invaders, far to the left, standing still.
constexpr double kLeftMoveLimit = 100;
constexpr double kAliveLimit = -100;
constexpr double kLeftTurn = 200;
// Row A turns further left, at 0, and stops for good once far off the left edge.
constexpr double kRowAAliveLimit = -230;
}  // namespace

void Game::moveFormation() {
    moveRowA();
    moveRowB();
    moveRowCToE(s_.C, kRowCFlag);
    moveRowCToE(s_.D, kRowDFlag);
    moveRowCToE(s_.E, kRowEFlag);
}

void Game::moveRowA() {
    RowA& a = s_.A;
    if (s_.HitFlags[1] || a.X <= kRowAAliveLimit) return;
    const double rightTurn = window_.W() - InvW;
    if (a.direction == RowDirection::LEFT) {
        a.X = toFloat(a.X - kStep);
        if (a.X < 0) {
            a.direction = RowDirection::RIGHT;
            a.Y += static_cast<std::int32_t>(kDrop);
        }
    } else {
        a.X = toFloat(a.X + kStep);
        if (a.X > rightTurn) {
            a.direction = RowDirection::LEFT;
            a.Y += static_cast<std::int32_t>(kDrop);
        }
    }
}

// A drop stops at the invader that is exploding, found by its X, so it and the invaders
// after it stay where they are: the explosion keeps playing over the place it was hit.
template <class RowT>
void Game::dropRow(RowT& row) {
    for (int i = 1; i <= row.size(); ++i) {
        if (static_cast<double>(row.X[i]) == static_cast<double>(s_.ExplosionX) && s_.Exploding) return;
        row.Y[i] = storeAs<typename RowT::Coord>(row.Y[i] + kDrop);
    }
}

// Row B moves both invaders first, then tests both for turning.
void Game::moveRowB() {
    RowB& b = s_.B;
    const double rightTurn = window_.W() - InvW;
    auto flagClear = [&](int k) { return !s_.HitFlags[kRowBFlag + k]; };
    if (b.direction == RowDirection::LEFT) {
        for (int k = 1; k <= 2; ++k) {
            if (b.X[k] > kLeftMoveLimit && flagClear(k)) b.X[k] = toFloat(b.X[k] - kStep);
        }
        for (int k = 1; k <= 2; ++k) {
            if (b.X[k] > kAliveLimit && flagClear(k) && b.X[k] < kLeftTurn) {
                b.direction = RowDirection::RIGHT;
                dropRow(b);
            }
        }
    } else {
        for (int k = 1; k <= 2; ++k) {
            if (b.X[k] > kAliveLimit && flagClear(k) && b.X[k] < rightTurn) {
                b.X[k] = toFloat(b.X[k] + kStep);
            }
        }
        for (int k = 1; k <= 2; ++k) {
            if (flagClear(k) && b.X[k] > rightTurn) {
                b.direction = RowDirection::LEFT;
                dropRow(b);
            }
        }
    }
}

// Rows C to E move and test each invader before looking at the next. The direction is
// read once: invaders after a turn go on the old way this tick, and may turn and drop the
// row a second time.
template <class RowT>
void Game::moveRowCToE(RowT& row, int firstFlag) {
    using Coord = typename RowT::Coord;
    const double rightTurn = window_.W() - InvW;
    const RowDirection direction = row.direction;
    for (int k = 1; k <= row.size(); ++k) {
        const bool flagClear = !s_.HitFlags[firstFlag + k];
        if (direction == RowDirection::LEFT) {
            if (row.X[k] > kLeftMoveLimit && flagClear) row.X[k] = storeAs<Coord>(row.X[k] - kStep);
            if (row.X[k] > kAliveLimit && flagClear && row.X[k] < kLeftTurn) {
                row.direction = RowDirection::RIGHT;
                dropRow(row);
            }
        } else {
            if (row.X[k] > kAliveLimit && flagClear && row.X[k] < rightTurn) {
                row.X[k] = storeAs<Coord>(row.X[k] + kStep);
            }
            if (flagClear && row.X[k] > rightTurn) {
                row.direction = RowDirection::LEFT;
                dropRow(row);
            }
        }
    }
}

}  // namespace shmup
