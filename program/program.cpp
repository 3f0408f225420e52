// The program's root: what it is made of, start-up, exit, and the recording of a run.

#include "program.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "display_loss.h"
#include "exit_signals.h"
#include "failure_report.h"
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

}  // namespace

Program::Program(std::filesystem::path folder, RunRecorder* recorder)
    : folder_(std::move(folder)),
      output_(mixer_),
      sound_(mixer_, (folder_ / "fire.wav").string()),
      canvas_(loadSpritePictures(), QSize(1, 1)),
      run_(canvas_, sound_, Lcg24::kDefaultSeed, clock_,
           ScriptFile(chosenScript(scriptPlaces(folder_.string())))),
      form_(run_, canvas_),
      echo_(*form_.picStatus().txtCommandKeywords) {
    run_.setEcho(echo_);
    if (recorder != nullptr)
        run_.attach(*recorder);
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

int runProgram(const std::string& recordPath) {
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

    Program program(programFolder(), recordPath.empty() ? nullptr : &recorder);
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
