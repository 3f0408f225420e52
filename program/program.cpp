// The program's root: what it is made of, start-up, exit, and the recording of a run.

#include "program.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "display_loss.h"
#include "script_stamp.h"
#include "exit_signals.h"
#include "failure_report.h"
#include "playfield_view.h"
#include "printable.h"
#include "program_folder.h"
#include "screen_wait.h"
#include "script_places.h"
#include "sprite_book.h"
#include "status_panel.h"

namespace shmup {

namespace {

// How long start-up waits for a screen to come on before it gives up.
constexpr std::chrono::seconds kScreenWait{30};

// What the demo reads, which a recording must never overwrite.
std::vector<ReadFile> filesTheDemoReads(const std::filesystem::path& folder) {
    const ScriptPlaces places = scriptPlaces(folder.string());
    return {{places.own, "your own script"},
            {places.program, "the demo's script"},
            {(folder / "Moonlite.mod").string(), "the demo's tune"},
            {(folder / "fire.wav").string(), "the demo's fire sound"},
            {"/proc/self/exe", "the program itself"}};
}

// What the panel's echo says once a replay has played its last tick.
constexpr const char* kReplayEnded = "REPLAY ENDED";

SeedSource& seedsFor(std::optional<RecordedSeeds>& recorded, ClockSeeds& clock) {
    if (recorded)
        return *recorded;
    return clock;
}

ScriptFile scriptFor(const EventFile* replay, const std::string& folder) {
    if (replay == nullptr)
        return ScriptFile(chosenScript(scriptPlaces(folder)));
    // A recording without a script ran with none, as the trace runner takes it.
    return replay->arguments->scriptPath ? ScriptFile(*replay->arguments->scriptPath)
                                         : ScriptFile();
}

// The last tick a recording played: the one its end says, or, when it ended early, the
// last one it has events for.
long long lastTickOf(const EventFile& recording) {
    return recording.ticks ? *recording.ticks : recording.lastTick;
}

// A replay needs the very script the run read: one that is gone or changed is said at once,
// in a line, rather than in a window after the wait for a screen.
void checkReplayScript(const std::string& recordingPath, const EventFile& recording) {
    const RecordingArguments& arguments = *recording.arguments;
    if (!arguments.scriptPath)
        return;
    try {
        checkScript(*arguments.scriptPath, arguments.scriptStamp);
    } catch (const UsageError& e) {
        throw UsageError(recordingPath + ": " + e.what());
    }
}

}  // namespace

Program::Program(std::filesystem::path folder, RunRecorder* recorder, const EventFile* replay)
    : folder_(std::move(folder)),
      output_(mixer_),
      sound_(mixer_, (folder_ / "fire.wav").string()),
      canvas_(loadSpritePictures(), QSize(1, 1)),
      picture_(replay ? std::make_unique<CanvasSurface>(loadSpritePictures(), QSize(1, 1))
                      : nullptr),
      recordedSeeds_(replay ? std::optional<RecordedSeeds>(std::in_place, replay->events)
                            : std::nullopt),
      run_(picture_ ? *picture_ : canvas_, sound_,
           replay ? replay->arguments->seed : Lcg24::kDefaultSeed,
           seedsFor(recordedSeeds_, clock_), scriptFor(replay, folder_.string())),
      form_(run_, canvas_),
      echo_(*form_.picStatus().txtCommandKeywords) {
    run_.setEcho(echo_);
    // A tick run ahead of its time has its shot heard when the tick was due.
    sound_.followLead([this] { return form_.tickLead(); });
    // Nothing of the box shows while the playfield's window cannot be seen.
    PlayfieldView& playfield = form_.playfield();
    echo_.holdWhile([&playfield] { return playfield.hidden(); });
    playfield.onSeenAgain = [this] { echo_.catchUp(); };
    if (recorder != nullptr)
        run_.attach(*recorder);
    if (replay != nullptr) {
        run_.replay(replay->events);
        form_.playRecording(*picture_, replay->arguments->sizes, lastTickOf(*replay));
        // Into the box alone: the run's own echo would put it into a recording of the replay.
        form_.onReplayEnded = [this] { echo_.echo(kReplayEnded); };
    }
    form_.onExit = [this] { release(); };
    form_.onFailure = [](const std::string& why) {
        reportFailure(QStringLiteral("The demo has stopped: %1").arg(textOfBytes(why)));
    };
}

Program::~Program() {
    release();
}

void Program::Form_Load() {
    // The program's own files are always opened by their full names; the working folder
    // is set for anything else that looks for them there.
    std::error_code ignored;
    std::filesystem::current_path(folder_, ignored);
    music_ = std::make_unique<audio::Music>(mixer_, (folder_ / "Moonlite.mod").string());
    run_.openScript();
}

void Program::release() {
    // The recording ends with the state of the last tick, before anything is let go.
    run_.finish();
    run_.closeScript();
    // The tune stops and goes, and so does the shot's clip; a second run finds both gone.
    music_.reset();
    sound_.release();
}

int runProgram(const std::string& recordPath, const std::string& replayPath) {
    std::optional<EventFile> replay;
    if (!replayPath.empty()) {
        try {
            replay = readRecording(replayPath);
            checkReplayScript(replayPath, *replay);
        } catch (const UsageError& e) {
            std::fprintf(stderr, "shmup-demo: cannot replay %s\n", e.what());
            return 2;
        }
        if (replay->endedEarly())
            std::fprintf(stderr, "shmup-demo: %s\n", endedEarlyNote(replayPath, *replay).c_str());
    }
    RunRecorder recorder;
    if (!recordPath.empty() && !recorder.open(recordPath, filesTheDemoReads(programFolder()))) {
        std::fprintf(stderr, "shmup-demo: %s\n", printable(recorder.error()).c_str());
        return 2;
    }
    // A signal runs the exit routine of whatever has started, and ends every event loop.
    Program* started = nullptr;
    bool signalled = false;
    QObject signalOwner;
    onExitSignal(&signalOwner, [&] {
        signalled = true;
        if (started)
            started->form().cmdExit_Click();
        QCoreApplication::exit(0);
    });
    if (!hasScreen()) {
        std::fprintf(stderr, "shmup-demo: no screen is on; waiting up to %lld s for one\n",
                     static_cast<long long>(kScreenWait.count()));
        if (!waitForScreen(kScreenWait)) {
            if (signalled)
                return 0;
            reportFailure(
                QStringLiteral("The demo cannot start: there is no screen to show it on"));
            return 1;
        }
    }

    Program program(programFolder(), recordPath.empty() ? nullptr : &recorder,
                    replay ? &*replay : nullptr);
    started = &program;
    try {
        program.Form_Load();
    } catch (const ScriptFileError& e) {
        program.release();
        const std::string places = describeScriptPlaces(scriptPlaces(programFolder().string()));
        reportFailure(QStringLiteral("The demo cannot start: %1\n%2")
                          .arg(textOfBytes(e.what()), textOfBytes(places)));
        return 1;
    }
    // However the event loop is ended, the music is released before the program goes.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &program.form(),
                     [&program] { program.release(); });
    const DisplayWatch display(program.form(), [&program] { program.release(); });
    program.form().showMaximized();
    const int status = QApplication::exec();
    return program.form().failed() ? 1 : status;
}

}  // namespace shmup
