#pragma once
// The program's root: makes the generator, the script and its player, the echo, the sound
// and the music, hands them to the window, runs start-up and reports what stops it.

#include <cstdint>
#include <filesystem>
#include <memory>

#include "clock_random.h"
#include "command_echo.h"
#include "fire_sound.h"
#include "form1.h"
#include "mixer.h"
#include "music.h"
#include "pulse_output.h"
#include "run_recorder.h"
#include "script_file.h"
#include "script_player.h"

namespace shmup {

class Program {
public:
    // The program's data files live in `folder`; a run is recorded when `recorder` records.
    explicit Program(std::filesystem::path folder, RunRecorder* recorder = nullptr);
    ~Program();

    // Start-up, before the window shows: working folder, music, script. Throws
    // ScriptFileError when the script cannot be opened.
    void Form_Load();
    // The program's part of the exit routine: the script closed, the music stopped and
    // released, the fire sound let go; it may run more than once.
    void release();

    Form1& form() { return form_; }
    // The tune, from start-up to the exit routine.
    const audio::Music* music() const { return music_.get(); }

private:
    // The echo goes to the panel, and to the recording's last tick.
    class Echo : public EchoSink {
    public:
        Echo(QPlainTextEdit& box, RunRecorder* recorder) : box_(box), recorder_(recorder) {}
        void echo(const std::string& upperItem) override {
            box_.echo(upperItem);
            if (recorder_ != nullptr)
                recorder_->echoed(upperItem);
        }

    private:
        CommandEcho box_;
        RunRecorder* recorder_;
    };
    void record();

    std::filesystem::path folder_;
    RunRecorder* recorder_;
    bool finished_ = false;
    // The sound, made first and gone last: the tune and the shot play through the mixer.
    audio::Mixer mixer_;
    audio::PulseOutput output_;
    ClockRandom random_;
    audio::FireSound sound_;
    std::unique_ptr<audio::Music> music_;
    ScriptFile script_;
    Form1 form_;
    Echo echo_;
    ScriptPlayer player_;
};

// The whole program: start-up once there is a screen, the window, the event loop, the exit
// routine on SIGTERM or SIGINT too, and a recording of the run when `recordPath` names a
// file. Returns the exit status.
int runProgram(const std::string& recordPath = {});

}  // namespace shmup
