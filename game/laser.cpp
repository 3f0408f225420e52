// The laser: a shot is decided the moment it is fired. The beam stops at the hit invader
// lowest on screen, shows in two colours on two ticks, and is then erased.

#include "game.h"

namespace shmup {

namespace {
// The beam leaves the ship's nose, this far from the ship picture's left edge.
constexpr double kNoseOffset = 1062;
// A beam that hits nothing ends here, under the status panel.
constexpr std::int32_t kBeamTop = 1000;
}  // namespace

void Game::FireLaser() {
    if (s_.Exploding) return;
    s_.LaserEndY = kBeamTop;
    // A beam still showing ended at the top already: a beam that hit something started an
    // explosion, and explosions outlast beams.
    if (s_.LaserState != 0) return;
    s_.LaserState = 1;
    sound_.play();
    s_.LaserX = toInt32(s_.ShipX + kNoseOffset);

    // How far an invader's centre is from the beam; each row has its own reach.
    auto distance = [&](double X) { return std::abs(X + InvW / 2 - s_.LaserX); };
    s_.HitFlags[1] = distance(s_.A.X) < InvW / 4;
    for (int k = 1; k <= 2; ++k) s_.HitFlags[kRowBFlag + k] = distance(s_.B.X[k]) < InvW / 3;
    // In rows C to E only the first invader in reach, in the order of k, can be hit.
    auto testRow = [&](const auto& row, int firstFlag, double reach) {
        for (int k = 1; k <= row.size(); ++k) {
            if (distance(row.X[k]) < reach) {
                s_.HitFlags[firstFlag + k] = true;
                return;
            }
            s_.HitFlags[firstFlag + k] = false;
        }
    };
    testRow(s_.C, kRowCFlag, InvW / 2);
    testRow(s_.D, kRowDFlag, InvW / 2);
    testRow(s_.E, kRowEFlag, InvW / 3);

    for (int flag = 1; flag <= kInvaders; ++flag) {
        if (!s_.HitFlags[flag]) continue;
        s_.ExplosionX = toFloat(s_.invaderX(flag));
        s_.ExplosionY = toFloat(s_.invaderY(flag));
        s_.LaserEndY = toInt32(s_.invaderY(flag));
        StartExplosion();
    }
    // The explosion now belongs to the last hit in flag order, the lowest row hit: keep
    // only its flag.
    bool kept = false;
    for (int flag = kInvaders; flag >= 1; --flag) {
        if (s_.HitFlags[flag] && !kept) {
            kept = true;
        } else {
            s_.HitFlags[flag] = false;
        }
    }

    const float noseX = toFloat(s_.ShipX + kNoseOffset);
    surface_.DrawLine(noseX, s_.ShipY, toFloat(s_.LaserX), toFloat(s_.LaserEndY), kBackground);
    if (std::floor(2 * double{rnd_.Rnd()}) == 0) {
        s_.LaserColour1 = kWhite;
        s_.LaserColour2 = kBlue;
    } else {
        s_.LaserColour1 = kBlue;
        s_.LaserColour2 = kWhite;
    }
    surface_.DrawLine(noseX, s_.ShipY, noseX, toFloat(s_.LaserEndY), s_.LaserColour1);
}

void Game::StartExplosion() {
    surface_.MovePatch(s_.ExplosionX, s_.ExplosionY);
    s_.Exploding = true;
    s_.ExplosionFrame = 1;
}

// The beam stays where it was fired, even if the ship has moved on since.
void Game::laserStep() {
    const float x = toFloat(s_.LaserX);
    const float endY = toFloat(s_.LaserEndY);
    if (s_.LaserState == 1) {
        surface_.DrawLine(x, s_.ShipY, x, endY, s_.LaserColour2);
        s_.LaserState = 2;
    } else if (s_.LaserState == 2) {
        surface_.DrawLine(x, s_.ShipY, x, endY, kBackground);
        s_.LaserState = 0;
    }
}

}  // namespace shmup
