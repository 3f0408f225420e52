// The ship and the keys. Steering is a state, not a held key: one press sets the
// direction, and the ship keeps going until another key changes it.

#include "game.h"

namespace shmup {

namespace {
constexpr double kShipStep = 210;
// With the 2085-twip ship picture and its figure in the middle, these bounds keep the
// figure on screen while part of its black margin goes off the edge.
constexpr double kShipLeftBound = -320;
constexpr double kShipRightMargin = 1700;  // from the outer width
}  // namespace

void Game::Form_KeyDown(std::int16_t KeyCode) {
    switch (KeyCode) {
        case kKeySpace: FireLaser(); break;
        case kKeyLeft: s_.ShipDirection = ShipDirection::Left; break;
        case kKeyRight: s_.ShipDirection = ShipDirection::Right; break;
        default: s_.ShipDirection = ShipDirection::None; break;
    }
}

void Game::shipStep() {
    if (s_.ShipDirection == ShipDirection::Left) {
        s_.ShipX = toFloat(s_.ShipX - kShipStep);
        if (s_.ShipX < kShipLeftBound) s_.ShipX = toFloat(kShipLeftBound);
    } else if (s_.ShipDirection == ShipDirection::Right) {
        s_.ShipX = toFloat(s_.ShipX + kShipStep);
        const double rightBound = window_.W() - kShipRightMargin;
        if (s_.ShipX > rightBound) s_.ShipX = toFloat(rightBound);
    } else {
        return;
    }
    surface_.PaintSprite(Sprite::SHIP, s_.ShipX, s_.ShipY);
}

}  // namespace shmup
