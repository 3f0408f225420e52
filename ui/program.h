#pragma once
// The program's root: makes the generator, the script and its player, the echo, the sound
// and the music, hands them to the window, runs start-up and reports what stops it.

#include <cstdint>
#include <filesystem>

#include "clock_random.h"
#include "command_echo.h"
#include "form1.h"
#include "program_fire_sound.h"
#include "script_file.h"
#include "script_player.h"

namespace shmup {

class Program {
public:
    // The program's data files live in `folder`.
    explicit Program(std::filesystem::path folder);
    ~Program();

    // Start-up, before the window shows: working folder, music, script. Throws
    // ScriptFileError when the script cannot be opened.
    void Form_Load();
    // The program's part of the exit routine: the script closed, the music stopped and
    // released, once however often it runs.
    void release();

    Form1& form() { return form_; }

private:
    std::filesystem::path folder_;
    ClockRandom random_;
    ProgramFireSound sound_;
    std::int32_t MusicHandle = 0;
    ScriptFile script_;
    Form1 form_;
    CommandEcho echo_;
    ScriptPlayer player_;
};

// The whole program: start-up once there is a screen, the window, the event loop, and the
// exit routine on SIGTERM or SIGINT too. Returns the exit status.
int runProgram();

}  // namespace shmup
