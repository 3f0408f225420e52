// The cost of one tick of the rules alone, on a surface that records nothing: steady play
// in the middle of a level, with the stars falling, a beam showing and an explosion playing.

#include <benchmark/benchmark.h>

#include "game.h"
#include "mid_level.h"
#include "recording_platform.h"

namespace shmup {
namespace {

void BM_TickLogic(benchmark::State& st) {
    const bench::Screen screen =
        bench::maximisedOn(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)));
    RecordingPlatform platform(screen.W, screen.H, screen.CW, screen.CH);
    platform.recordCalls = false;
    Lcg24 random;
    Game game(platform, platform, random, platform);
    if (!bench::toMidLevel(game)) {
        st.SkipWithError("no shot hit in steady play");
        return;
    }
    const GameState saved = game.state();
    const Lcg24 savedRandom = random;
    // Each tick starts from the same moment; putting it back is a copy of about a
    // kilobyte, counted in the figure.
    for (auto _ : st) {
        game.Timer1_Timer();
        game.state() = saved;
        random = savedRandom;
    }
}
BENCHMARK(BM_TickLogic)
    ->ArgNames({"w", "h"})
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace shmup
