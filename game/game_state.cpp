// Reaching an invader's fields by its hit flag, whatever its row's types.

#include "game_state.h"

namespace shmup {

int rowOfFlag(int flag) {
    assert(flag >= 1 && flag <= kInvaders);
    if (flag == 1)
        return 0;
    // Each row's constant is one below its first flag, so it is also the last flag of the row
    // above: 3 is still row B, 4 is row C.
    if (flag <= kRowCFlag)
        return 1;
    if (flag <= kRowDFlag)
        return 2;
    if (flag <= kRowEFlag)
        return 3;
    return 4;
}

double GameState::invaderX(int flag) const {
    // The result type must be spelled out: rows hold floats or integers, and withInvader's
    // branches must all deduce the same one.
    return withInvader(*this, flag, [](const auto& X, const auto&) -> double { return X; });
}

double GameState::invaderY(int flag) const {
    return withInvader(*this, flag, [](const auto&, const auto& Y) -> double { return Y; });
}

void GameState::setInvaderX(int flag, double x) {
    // X refers to the field itself, so its type loses the reference before storeAs converts to it.
    withInvader(*this, flag,
                [x](auto& X, auto&) { X = storeAs<std::remove_reference_t<decltype(X)>>(x); });
}

void GameState::setInvaderY(int flag, double y) {
    withInvader(*this, flag,
                [y](auto&, auto& Y) { Y = storeAs<std::remove_reference_t<decltype(Y)>>(y); });
}

}  // namespace shmup
