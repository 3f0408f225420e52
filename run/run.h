#pragma once
// One run of the game, free of any window: the game state, the script's player, the
// generator, the events that reach the rules between ticks (key presses, new window sizes,
// seeds) and the one step that applies them and runs the tick. The window drives a run from
// its timer and its keys, the trace runner in a loop; a recording is a sink attached to it.
// A live run and its replay go through the same steps, which is why they agree.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "drawing_surface.h"
#include "event_file.h"
#include "game.h"
#include "random.h"
#include "script_file.h"
#include "script_player.h"
#include "seeds.h"
#include "sound.h"
#include "window_services.h"

namespace shmup {

// Told what reaches the rules from outside them and what each tick ends with, as a
// recording needs it. Every call does nothing unless overridden.
class RunSink {
public:
    virtual ~RunSink() = default;
    // The first level is about to be laid out: what a replay starts from.
    virtual void started(const WindowSizes&, std::uint32_t /*seed*/,
                         const std::string& /*scriptPath*/) {}
    // Before tick `tick` (1 or more) a key was pressed / the rules took new sizes.
    virtual void keyPressed(long long /*tick*/, std::int16_t /*code*/) {}
    virtual void resized(long long /*tick*/, const WindowSizes&) {}
    // During tick `tick` (0 for the first layout) a reseed set the generator to `state`.
    virtual void reseeded(long long /*tick*/, std::uint32_t /*state*/) {}
    // A tick begins / echoed an item / has ended; the first layout ends as tick 0.
    virtual void tickStarts(long long /*tick*/) {}
    virtual void echoed(const std::string& /*upperItem*/) {}
    virtual void tickDone(long long /*tick*/, const GameState&, std::int16_t /*scriptDelay*/) {}
    // The run is over.
    virtual void finished() {}
};

class Run {
public:
    // The run draws on `surface` and plays `sound`; its generator starts at `seed` and takes
    // new seeds from `seeds`; its script is `script`, opened by openScript().
    Run(DrawingSurface& surface, FireSound& sound, std::int64_t seed, SeedSource& seeds,
        ScriptFile script);
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // The window the run is shown in, and where the script's echo goes; both must be set
    // before the run starts.
    void setWindow(WindowControls& window) { window_.controls = &window; }
    void setEcho(EchoSink& echo) { echo_.box = &echo; }
    void attach(RunSink& sink) { sinks_.push_back(&sink); }
    // Events to apply before their ticks, as written down with a recorded run.
    void replay(const TraceEvents& events) { replay_ = &events; }

    // Opens the script as start-up does; throws ScriptFileError when it cannot.
    void openScript() { script_.open(); }
    void closeScript() { script_.close(); }

    // The window's activate event: the first level is laid out at these sizes, as tick 0.
    void start(const WindowSizes& sizes);
    bool started() const { return started_; }
    // A key pressed between ticks takes effect at once, as the game's key-down handler does;
    // it counts as pressed before the next tick.
    void pressKey(std::int16_t code);
    // The window's sizes now; the rules take them at the next tick, if they changed.
    void resize(const WindowSizes& sizes);
    // One tick: the events that came before it, then the tick itself.
    void step();
    // The run is over: the sinks are told, once.
    void finish();

    // Ticks begun so far: 0 during the first layout, t during tick t.
    long long ticks() const { return ticks_; }
    // The sizes the rules read: they change only between ticks.
    const WindowSizes& sizes() const { return window_.sizes; }
    const GameState& state() const { return game_.state(); }
    std::int16_t scriptDelay() const { return player_.ScriptDelay(); }
    std::uint32_t seed() const { return random_.state(); }
    const ScriptFile& script() const { return script_; }
    Game& game() { return game_; }

private:
    // The window services the rules see: the window's controls, and the run's sizes.
    struct Window : WindowServices {
        WindowControls* controls = nullptr;
        WindowSizes sizes;
        void startTimer() override { controls->startTimer(); }
        void stopTimer() override { controls->stopTimer(); }
        void turnOnKeyPreview() override { controls->turnOnKeyPreview(); }
        void centrePanel() override { controls->centrePanel(); }
        void destructionPause() override { controls->destructionPause(); }
        double W() const override { return sizes.W; }
        double H() const override { return sizes.H; }
        double CW() const override { return sizes.CW; }
        double CH() const override { return sizes.CH; }
    };
    // The echo goes to the window's box and to the sinks.
    struct Echo : EchoSink {
        EchoSink* box = nullptr;
        std::vector<RunSink*>* sinks = nullptr;
        void echo(const std::string& upperItem) override;
    };
    // The game's sequence, reseeded from the run's source of seeds.
    class Generator : public Lcg24 {
    public:
        Generator(std::int64_t seed, SeedSource& seeds, Run& run)
            : Lcg24(seed), seeds_(seeds), run_(run) {}
        void reseed() override;

    private:
        SeedSource& seeds_;
        Run& run_;
    };

    void applyResize(const WindowSizes& sizes);

    Window window_;
    Echo echo_;
    Generator random_;
    ScriptFile script_;
    Game game_;
    ScriptPlayer player_;
    std::vector<RunSink*> sinks_;
    const TraceEvents* replay_ = nullptr;
    std::optional<WindowSizes> pendingSizes_;
    long long ticks_ = 0;
    bool started_ = false;
    bool finished_ = false;
};

}  // namespace shmup
