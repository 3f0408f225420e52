#pragma once
// What the tick benchmarks share: the screens they play on and the moment of play they time.

#include <cstdint>

#include "game.h"

namespace shmup::bench {

// Sizes of a maximised main window, in twips: the outer size is the screen's, the drawing
// area is the screen less openbox's 19-pixel title bar (as measured under Xvfb).
struct Screen {
    double W, H, CW, CH;
};

inline constexpr int kTitleBarPixels = 19;

inline Screen maximisedOn(int widthPx, int heightPx) {
    const double w = widthPx * kTwipsPerPixel;
    return {w, double(heightPx) * kTwipsPerPixel, w,
            double(heightPx - kTitleBarPixels) * kTwipsPerPixel};
}

// Plays some way into a level, then fires until a shot has just hit, so that every phase
// of the next tick has work to do: the stars fall, the beam shows, an explosion runs.
// False if that moment never came.
inline bool toMidLevel(Game& game) {
    game.Form_Activate();
    for (int t = 0; t < 1000; ++t) game.Timer1_Timer();
    for (int t = 0; t < 100000; ++t) {
        game.Form_KeyDown(kKeySpace);
        if (game.state().Exploding && game.state().LaserState == 1)
            return true;
        game.Timer1_Timer();
    }
    return false;
}

}  // namespace shmup::bench
