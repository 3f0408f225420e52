// Laying out a level: every level is the same formation; only the stars differ.

#include "game.h"

namespace shmup {

Game::Game(DrawingSurface& surface, WindowServices& window, Random& random, FireSound& sound)
    : surface_(surface), window_(window), rnd_(random), sound_(sound) {}

void Game::Form_Activate() { NewLevel(); }

void Game::NewLevel() {
    s_.A.direction = RowDirection::LEFT;
    s_.B.direction = RowDirection::RIGHT;
    s_.C.direction = RowDirection::LEFT;
    s_.D.direction = RowDirection::RIGHT;
    s_.E.direction = RowDirection::LEFT;
    window_.startTimer();
    surface_.ClearSurface();
    s_.Kills = 0;
    window_.turnOnKeyPreview();
    rnd_.reseed();
    window_.centrePanel();

    const double W = window_.W();
    const double H = window_.H();
    for (int i = 1; i <= kStars; ++i) {
        s_.StarX[i] = toFloat(std::floor(W * rnd_.Rnd()));
        s_.StarY[i] = toFloat(std::floor(H * rnd_.Rnd()));
        s_.StarSpeed[i] = toFloat(500 - std::floor(499 * double{rnd_.Rnd()}));
        s_.StarRadius[i] = toInt16(14 - 13 * double{rnd_.Rnd()});
    }

    // The ship sits on the bottom edge of the drawing area, centred on it.
    s_.ShipX = toFloat(window_.CW() / 2 - ShipW / 2);
    s_.ShipY = toFloat(window_.CH() - ShipH);

    // A row of n invaders sits at 1/(n+1) ... n/(n+1) of the outer width, except row B,
    // which sits a quarter of the width apart around the middle.
    s_.A.X = toFloat(W / 2 - InvW / 2);
    s_.A.Y = 1000;

    s_.B.Y[1] = s_.B.Y[2] = toFloat(1000 + InvH + 50);
    s_.B.X[1] = toFloat(W / 2 - W / 8 - InvW / 2);
    s_.B.X[2] = toFloat(W / 2 + W / 8 - InvW / 2);

    for (int k = 1; k <= 3; ++k) {
        s_.C.Y[k] = toFloat(double{s_.B.Y[1]} + InvH + 50);
        s_.C.X[k] = toFloat((4 - k) * W / 4 - InvW / 2);
    }
    for (int k = 1; k <= 4; ++k) {
        s_.D.Y[k] = toFloat(double{s_.C.Y[1]} + InvH + 200);
        s_.D.X[k] = toFloat((5 - k) * W / 5 - InvW / 2);
    }
    for (int k = 1; k <= 5; ++k) {
        s_.E.Y[k] = toInt32(double{s_.D.Y[1]} + InvH + 300);
        s_.E.X[k] = toInt32((6 - k) * W / 6 - InvW / 2);
    }
}

}  // namespace shmup
