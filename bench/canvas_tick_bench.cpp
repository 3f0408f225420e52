// The cost of one whole tick drawn into the window's real canvas, the retained image that
// the window copies to the screen: steady play in the middle of a level, with the stars
// falling, a beam showing and an explosion playing. The canvas draws without a window, so
// this runs on Qt's offscreen platform.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <vector>

#include "canvas_surface.h"
#include "enlargement.h"
#include "game.h"
#include "mid_level.h"
#include "recording_platform.h"
#include "sprite_book.h"

namespace shmup {
namespace {

// Screen width and height in device pixels, and device pixels per logical pixel (in
// hundredths: 200 is a 4K screen scaled to look like a 1080p one).
struct ScreenArgs {
    int width, height;
    qreal dpr;
};

ScreenArgs screenOf(const benchmark::State& st) {
    return {static_cast<int>(st.range(0)), static_cast<int>(st.range(1)),
            static_cast<qreal>(st.range(2)) / 100};
}

// The game in steady play on the canvas of a maximised window on the given screen.
struct PlayOnCanvas {
    explicit PlayOnCanvas(const ScreenArgs& args)
        : logical(static_cast<int>(args.width / args.dpr),
                  static_cast<int>(args.height / args.dpr)),
          screen(bench::maximisedOn(logical.width(), logical.height())),
          surface(loadSpritePictures(),
                  QSize(logical.width(), logical.height() - bench::kTitleBarPixels)),
          window(screen.W, screen.H, screen.CW, screen.CH),
          game(surface, window, random, sound) {
        // The window services only need to know the window's size; they record nothing.
        window.recordCalls = false;
    }
    // Into the middle of a level; false (and the benchmark skipped) if that never came.
    bool toMidLevel(benchmark::State& st) {
        if (!bench::toMidLevel(game)) {
            st.SkipWithError("no shot hit in steady play");
            return false;
        }
        surface.takeDirtyRects();
        return true;
    }

    QSize logical;
    bench::Screen screen;
    // The canvas holds the game's pixels whatever the scale; enlarging is the window's part.
    CanvasSurface surface;
    RecordingPlatform window;
    Lcg24 random;
    SilentFireSound sound;
    Game game;
};

void BM_TickCanvas(benchmark::State& st) {
    PlayOnCanvas play(screenOf(st));
    if (!play.toMidLevel(st))
        return;
    Game& game = play.game;
    CanvasSurface& surface = play.surface;
    Lcg24& random = play.random;
    const GameState saved = game.state();
    const Lcg24 savedRandom = random;

    // Taking the changed rectangles is part of every frame: the window asks for them once
    // a tick to know what to copy to the screen.
    std::size_t rects = 0;
    long long dirtyPixels = 0;
    for (auto _ : st) {
        game.Timer1_Timer();
        std::vector<QRect> dirty = surface.takeDirtyRects();
        rects = dirty.size();
        dirtyPixels = 0;
        for (const QRect& r : dirty) dirtyPixels += static_cast<long long>(r.width()) * r.height();
        benchmark::DoNotOptimize(dirty.data());
        game.state() = saved;
        random = savedRandom;
    }
    // What the window then has to copy to the screen for this tick.
    st.counters["rects"] = static_cast<double>(rects);
    st.counters["dirty_px"] = static_cast<double>(dirtyPixels);
}
BENCHMARK(BM_TickCanvas)
    ->ArgNames({"w", "h", "dpr%"})
    ->Args({1920, 1080, 100})
    ->Args({3840, 2160, 100})
    ->Args({3840, 2160, 200})
    ->Unit(benchmark::kMicrosecond);

// What a scaled screen adds to a tick: its changed rectangles enlarged into the window's
// device pixels, as the X11 presenter does before it puts them.
void BM_EnlargeTick(benchmark::State& st) {
    const ScreenArgs args = screenOf(st);
    PlayOnCanvas play(args);
    if (!play.toMidLevel(st))
        return;
    CanvasSurface& surface = play.surface;
    play.game.Timer1_Timer();
    const std::vector<QRect> dirty = surface.takeDirtyRects();
    Enlargement enlargement;
    QImage device(enlargement.fit(surface.size(), args.dpr), QImage::Format_RGB32);
    device.fill(Qt::black);
    uchar* const bits = device.bits();
    const auto stride = static_cast<std::size_t>(device.bytesPerLine());
    long long devicePixels = 0;
    for (auto _ : st) {
        devicePixels = 0;
        for (const QRect& r : dirty) {
            const QRect d = enlargement.deviceRect(r);
            enlargement.copy(surface.image(), bits, stride, d);
            devicePixels += static_cast<long long>(d.width()) * d.height();
        }
        benchmark::DoNotOptimize(bits);
        benchmark::ClobberMemory();
    }
    st.counters["device_px"] = static_cast<double>(devicePixels);
}
BENCHMARK(BM_EnlargeTick)
    ->ArgNames({"w", "h", "dpr%"})
    ->Args({3840, 2160, 200})
    ->Args({3840, 2160, 150})
    ->Unit(benchmark::kMicrosecond);

// A clear, for scale: it is the one drawing call whose cost grows with the window, and it
// runs only when a level starts.
void BM_ClearCanvas(benchmark::State& st) {
    const ScreenArgs args = screenOf(st);
    const QSize logical(static_cast<int>(args.width / args.dpr),
                        static_cast<int>(args.height / args.dpr) - bench::kTitleBarPixels);
    CanvasSurface surface(loadSpritePictures(), logical);
    for (auto _ : st) {
        surface.ClearSurface();
        benchmark::DoNotOptimize(surface.takeDirtyRects().data());
    }
}
BENCHMARK(BM_ClearCanvas)
    ->ArgNames({"w", "h", "dpr%"})
    ->Args({1920, 1080, 100})
    ->Args({3840, 2160, 100})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace shmup

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // QPainter on an image needs a GUI application, not a screen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
