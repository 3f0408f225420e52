// An invader reaching the ship destroys it and restarts the level. There are no lives.

#include "game.h"

namespace shmup {

void Game::collisionTest() {
    // Visited in hit-flag order. After a destruction the test goes on with the next invader
    // at its new-level place, which lies far above the ship.
    for (int flag = 1; flag <= kInvaders; ++flag) {
        const double X = s_.invaderX(flag);
        const double Y = s_.invaderY(flag);
        // The invader's bottom edge is more than 100 twips below the ship's top, and the
        // centres are less than half an invader apart. A removed invader is never that close.
        const bool low = s_.ShipY - (Y + InvH) < -100;
        const bool inLine = std::abs(X + InvW / 2 - (s_.ShipX + ShipW / 2)) < InvW / 2;
        if (low && inLine) destroyShip();
    }
}

// Six pictures of the blast, each held for a moment with nothing else going on, then a
// fresh level (which starts the timer again).
void Game::destroyShip() {
    window_.stopTimer();
    for (int i = 1; i <= 6; ++i) {
        surface_.PaintSprite(imgKABOOM(i), toFloat(double{s_.ShipX} + 600), s_.ShipY);
        window_.destructionPause();
    }
    NewLevel();
}

}  // namespace shmup
