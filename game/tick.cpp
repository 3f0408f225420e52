// The game's main loop: one tick, phase after phase, every time in this order.

#include "game.h"

namespace shmup {

void Game::Timer1_Timer() {
    scriptStep();
    collisionTest();
    moveFormation();
    levelClearTest();
    if (s_.Exploding) explosionStep();
    laserStep();
    shipStep();
    starfieldStep();
    paintShipAndFormation();
}

void Game::scriptStep() {
    if (script_ != nullptr) script_->step();
}

// A level is cleared one tick after the fifteenth invader was removed.
void Game::levelClearTest() {
    if (s_.Kills == kInvaders) {
        s_.Kills = 0;
        surface_.ClearSurface();
        NewLevel();
    }
}

// Painted last, so stars never cover the ship or the formation. An invader singled out by
// the laser is not painted: its explosion shows in its place.
void Game::paintShipAndFormation() {
    surface_.PaintSprite(Sprite::SHIP, s_.ShipX, s_.ShipY);
    for (int flag = 1; flag <= kInvaders; ++flag) {
        if (!s_.HitFlags[flag]) {
            surface_.PaintSprite(Sprite::INVADER, toFloat(s_.invaderX(flag)),
                                 toFloat(s_.invaderY(flag)));
        }
    }
}

}  // namespace shmup
