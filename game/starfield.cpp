// Thirty stars fall behind the game, each at its own speed, brighter the faster it falls.

#include "game.h"

namespace shmup {

namespace {
Colour starColour(double speed) {
    if (speed <= 200) return kDarkGrey;
    if (speed <= 300) return kGrey;
    if (speed <= 400) return kLightGrey;
    return kWhite;
}
}  // namespace

void Game::starfieldStep() {
    const double W = window_.W();
    const double H = window_.H();
    for (int i = 1; i <= kStars; ++i) {
        surface_.DrawCircle(s_.StarX[i], s_.StarY[i], s_.StarRadius[i], kBackground);
        s_.StarY[i] = toFloat(double{s_.StarY[i]} + s_.StarSpeed[i]);
        // The wrap uses the outer height, so stars fall a little past the drawing area.
        if (s_.StarY[i] >= H) {
            s_.StarY[i] = 0;
            s_.StarX[i] = toFloat(std::floor(W * rnd_.Rnd()));
        }
        surface_.DrawCircle(s_.StarX[i], s_.StarY[i], s_.StarRadius[i], starColour(s_.StarSpeed[i]));
    }
}

}  // namespace shmup
