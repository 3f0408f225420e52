#pragma once
// The program's root: makes the sound and the music, the canvas, the run (the game, its
// script and its generator), and the window that drives and shows the run; runs start-up and
// exit and reports what stops them.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "canvas_surface.h"
#include "command_echo.h"
#include "fire_sound.h"
#include "form1.h"
#include "mixer.h"
#include "music.h"
#include "pulse_output.h"
#include "run.h"
#include "run_recorder.h"
#include "seeds.h"

namespace shmup {

class Program {
public:
    // The program's data files live in `folder`; a run is recorded when `recorder` records.
    // With `replay`, a recording that outlives the program, the window plays it rather than
    // a live run: its sizes, seed, script, keys, resizes and reseeds, up to its last tick.
    explicit Program(std::filesystem::path folder, RunRecorder* recorder = nullptr,
                     const EventFile* replay = nullptr);
    ~Program();

    // Start-up, before the window shows: working folder, music, script. Throws
    // ScriptFileError when the script cannot be opened.
    void Form_Load();
    // The program's part of the exit routine: the script closed, the music stopped and
    // released, the fire sound let go; it may run more than once.
    void release();

    Run& run() { return run_; }
    Form1& form() { return form_; }
    // The tune, from start-up to the exit routine.
    const audio::Music* music() const { return music_.get(); }

private:
    std::filesystem::path folder_;
    // The sound, made first and gone last: the tune and the shot play through the mixer.
    audio::Mixer mixer_;
    audio::PulseOutput output_;
    audio::FireSound sound_;
    std::unique_ptr<audio::Music> music_;
    CanvasSurface canvas_;
    // A replay's run draws at the recorded sizes, on a picture of its own that the canvas
    // shows fitted; a live run draws on the canvas itself.
    std::unique_ptr<CanvasSurface> picture_;
    ClockSeeds clock_;
    std::optional<RecordedSeeds> recordedSeeds_;
    Run run_;
    Form1 form_;
    CommandEcho echo_;
};

// The whole program: start-up once there is a screen, the window, the event loop, the exit
// routine on SIGTERM, SIGINT or SIGHUP too, and a recording of the run when `recordPath`
// names a file; a replay of the recording at `replayPath` in place of a live run when it
// names one. Returns the exit status.
int runProgram(const std::string& recordPath = {}, const std::string& replayPath = {});

}  // namespace shmup
