// The cost of one tick of the rules alone, on a surface that records nothing: steady play
// in the middle of a level, with the stars falling, a beam showing and an explosion playing.

#include <benchmark/benchmark.h>

#include "game.h"
#include "recording.h"

namespace shmup {
namespace {

struct Screen {
    double W, H, CW, CH;
};

// Plays some way into a level, then until a shot has just hit, so that every phase of the
// next tick has work to do.
void toMidLevel(Game& game) {
    game.Form_Activate();
    for (int t = 0; t < 1000; ++t) game.Timer1_Timer();
    for (int t = 0; t < 100000; ++t) {
        std::int16_t code = kKeySpace, shift = 0;
        game.Form_KeyDown(code, shift);
        if (game.state().Exploding && game.state().LaserState == 1) return;
        game.Timer1_Timer();
    }
}

void BM_TickLogic(benchmark::State& st) {
    const Screen screen = st.range(0) == 1080 ? Screen{28800, 16200, 28800, 15345} : Screen{57600, 32400, 57600, 31545};
    RecordingPlatform platform(screen.W, screen.H, screen.CW, screen.CH);
    platform.recordCalls = false;
    ReplayRandom random;
    Game game(platform, platform, random, platform);
    toMidLevel(game);
    const GameState saved = game.state();
    const ReplayRandom savedRandom = random;
    // Each tick starts from the same moment; putting it back is a copy of about a
    // kilobyte, counted in the figure.
    for (auto _ : st) {
        game.Timer1_Timer();
        game.state() = saved;
        random = savedRandom;
    }
}
BENCHMARK(BM_TickLogic)->Arg(1080)->Arg(2160)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace shmup
