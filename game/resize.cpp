// A resized window: every rule reads the new sizes from now on; the ship goes back onto the
// bottom edge, where it stands in a new level, and the picture starts afresh.

#include "game.h"

namespace shmup {

void Game::Form_Resize() {
    s_.ShipY = toFloat(window_.CH() - ShipH);
    surface_.ClearSurface();
    window_.centrePanel();
}

}  // namespace shmup
