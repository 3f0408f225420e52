// One run of the game: its parts, the events between ticks, and the step.

#include "run.h"

namespace shmup {

// Members are built in the order run.h declares them, so the generator gets `*this` while the Run
// is unfinished; its constructor only stores the reference.
Run::Run(DrawingSurface& surface, FireSound& sound, std::int64_t seed, SeedSource& seeds,
         ScriptFile script)
    : random_(seed, seeds, *this),
      script_(std::move(script)),
      game_(surface, window_, random_, sound),
      player_(
          script_, random_, [this](std::int16_t key) { game_.Form_KeyDown(key); }, echo_) {
    // A pointer to the vector itself, so sinks attached later get the echo too.
    echo_.sinks = &sinks_;
    game_.setScriptStep(&player_);
}

void Run::Echo::echo(const std::string& upperItem) {
    if (box != nullptr)
        box->echo(upperItem);
    for (RunSink* sink : *sinks) sink->echoed(upperItem);
}

// With no seed for the current tick the state stays as it is and no sink is told.
void Run::Generator::reseed() {
    if (const auto seed = seeds_.seedFor(run_.ticks_)) {
        seedFrom(*seed);
        for (RunSink* sink : run_.sinks_) sink->reseeded(run_.ticks_, state());
    }
}

void Run::start(const WindowSizes& sizes) {
    if (started_)
        return;
    started_ = true;
    window_.sizes = sizes;
    // Told before the layout runs, so the seed passed on is the state before any reseed during it.
    for (RunSink* sink : sinks_) sink->started(sizes, random_.state(), script_.path());
    for (RunSink* sink : sinks_) sink->tickStarts(0);
    game_.Form_Activate();
    for (RunSink* sink : sinks_) sink->tickDone(0, game_.state(), player_.ScriptDelay());
}

void Run::pressKey(std::int16_t code) {
    if (started_) {
        // A key pressed after tick 41 is reported for tick 42, where step() replays it, as it
        // raises `ticks_` before reading the events.
        for (RunSink* sink : sinks_) sink->keyPressed(ticks_ + 1, code);
    }
    game_.Form_KeyDown(code);
}

void Run::resize(const WindowSizes& sizes) {
    // Only the latest sizes are kept, however many arrive between two ticks.
    if (started_)
        pendingSizes_ = sizes;
}

void Run::applyResize(const WindowSizes& sizes) {
    // Set before Form_Resize, since the game reads its sizes through `window_`.
    window_.sizes = sizes;
    for (RunSink* sink : sinks_) sink->resized(ticks_, sizes);
    game_.Form_Resize();
}

void Run::step() {
    ++ticks_;
    if (replay_ != nullptr) {
        replay_->forEachStep(ticks_, [this](const Event& e) {
            if (const auto* press = std::get_if<KeyPress>(&e)) {
                for (RunSink* sink : sinks_) sink->keyPressed(ticks_, press->code);
                game_.Form_KeyDown(press->code);
            } else if (const auto* size = std::get_if<Resize>(&e)) {
                applyResize({static_cast<double>(size->W), static_cast<double>(size->H),
                             static_cast<double>(size->CW), static_cast<double>(size->CH)});
            }
        });
    }
    // The rules take a new window size between two ticks, never inside one.
    if (pendingSizes_) {
        // Copied and cleared first, so a resize() arriving while this one is applied stays pending
        // for the next tick.
        const WindowSizes now = *pendingSizes_;
        pendingSizes_.reset();
        if (now != window_.sizes)
            applyResize(now);
    }
    for (RunSink* sink : sinks_) sink->tickStarts(ticks_);
    game_.Timer1_Timer();
    for (RunSink* sink : sinks_) sink->tickDone(ticks_, game_.state(), player_.ScriptDelay());
}

void Run::finish() {
    if (finished_)
        return;
    finished_ = true;
    for (RunSink* sink : sinks_) sink->finished();
}

}  // namespace shmup
