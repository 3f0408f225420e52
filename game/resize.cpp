// A new window size: the rules read sizes as they go, so only the ship and the picture
// need putting right.

#include "game.h"

namespace shmup {

// The ship keeps its column but must stay on the bottom edge; what was drawn for the old
// size is wiped, and the status panel goes back to the middle.
void Game::Form_Resize() {
    s_.ShipY = toFloat(window_.CH() - ShipH);
    surface_.ClearSurface();
    window_.centrePanel();
}

}  // namespace shmup
