// A hit invader is blanked, five explosion pictures play over it on the following ticks,
// and only then is it removed and counted.

#include "game.h"

namespace shmup {

namespace {
constexpr int kLastFrame = 6;
// Where each row's explosion picture goes, from the found invader's corner.
constexpr double kOffsetX[] = {0, 200, 150, -30, -30};  // rows A to E
constexpr double kOffsetY = -100;
}  // namespace

void Game::explosionStep() {
    if (s_.ExplosionFrame == 1) {
        // Blank the invader's last painted image; the tick no longer paints it.
        surface_.ErasePatch(s_.ExplosionX, s_.ExplosionY);
    } else {
        // The invader is found again by X alone, which does not change while it is flagged.
        // An invader earlier in the order with the very same X takes the pictures instead.
        for (int flag = 1; flag <= kInvaders; ++flag) {
            const double X = s_.invaderX(flag);
            if (X != double{s_.ExplosionX}) continue;
            surface_.PaintSprite(imgKABOOM(s_.ExplosionFrame), toFloat(X + kOffsetX[rowOfFlag(flag)]),
                                 toFloat(s_.invaderY(flag) + kOffsetY));
            break;
        }
    }
    s_.ExplosionFrame = static_cast<std::int16_t>(s_.ExplosionFrame + 1);
    if (s_.ExplosionFrame == kLastFrame + 1) {
        s_.ExplosionFrame = 0;
        s_.Exploding = false;
        s_.Kills = static_cast<std::int16_t>(s_.Kills + 1);
        surface_.ErasePatch(s_.ExplosionX, toFloat(double{s_.ExplosionY} + kOffsetY));
        for (int flag = 1; flag <= kInvaders; ++flag) {
            if (s_.HitFlags[flag]) {
                s_.setInvaderX(flag, kRemovedX);
                s_.HitFlags[flag] = false;
            }
        }
    }
}

}  // namespace shmup
