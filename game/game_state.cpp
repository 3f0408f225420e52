#include "game_state.h"

namespace shmup {

int rowOfFlag(int flag) {
    assert(flag >= 1 && flag <= kInvaders);
    if (flag == 1) return 0;
    if (flag <= kRowCFlag) return 1;
    if (flag <= kRowDFlag) return 2;
    if (flag <= kRowEFlag) return 3;
    return 4;
}

int flagOf(int row, int k) {
    static constexpr int kFirst[] = {0, kRowBFlag, kRowCFlag, kRowDFlag, kRowEFlag};
    return kFirst[row] + k;
}

double GameState::invaderX(int flag) const {
    switch (rowOfFlag(flag)) {
        case 0: return A.X;
        case 1: return B.X[flag - kRowBFlag];
        case 2: return C.X[flag - kRowCFlag];
        case 3: return D.X[flag - kRowDFlag];
        default: return E.X[flag - kRowEFlag];
    }
}

double GameState::invaderY(int flag) const {
    switch (rowOfFlag(flag)) {
        case 0: return A.Y;
        case 1: return B.Y[flag - kRowBFlag];
        case 2: return C.Y[flag - kRowCFlag];
        case 3: return D.Y[flag - kRowDFlag];
        default: return E.Y[flag - kRowEFlag];
    }
}

void GameState::setInvaderX(int flag, double x) {
    switch (rowOfFlag(flag)) {
        case 0: A.X = toFloat(x); break;
        case 1: B.X[flag - kRowBFlag] = toFloat(x); break;
        case 2: C.X[flag - kRowCFlag] = toFloat(x); break;
        case 3: D.X[flag - kRowDFlag] = toFloat(x); break;
        default: E.X[flag - kRowEFlag] = toInt32(x); break;
    }
}

void GameState::setInvaderY(int flag, double y) {
    switch (rowOfFlag(flag)) {
        case 0: A.Y = toInt32(y); break;
        case 1: B.Y[flag - kRowBFlag] = toFloat(y); break;
        case 2: C.Y[flag - kRowCFlag] = toFloat(y); break;
        case 3: D.Y[flag - kRowDFlag] = toFloat(y); break;
        default: E.Y[flag - kRowEFlag] = toInt32(y); break;
    }
}

RowDirection& GameState::rowDirection(int row) {
    switch (row) {
        case 0: return A.direction;
        case 1: return B.direction;
        case 2: return C.direction;
        case 3: return D.direction;
        default: return E.direction;
    }
}

}  // namespace shmup
