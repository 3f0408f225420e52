// shmup-demo: a self-playing shoot'em up.

#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <string>

#include "demo_options.h"
#include "display_choice.h"
#include "exit_signals.h"
#include "program.h"
#include "standard_streams.h"

#if defined(__SANITIZE_ADDRESS__)
#define SHMUP_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SHMUP_LEAK_CHECK 1
#endif
#endif
#ifdef SHMUP_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char** argv) {
    shmup::openStandardStreams();
    const shmup::CommandLine commandLine = shmup::parseDemoCommandLine(argc, argv);
    if (const auto answered = shmup::answerCommandLine(shmup::demoCommandLineSyntax(), commandLine))
        return *answered;
    shmup::catchExitSignals();
    if (!shmup::prepareDisplay())
        return 1;
    int status = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("shmup-demo"));
        QGuiApplication::setDesktopFileName(QStringLiteral("shmup-demo"));
        status = shmup::runProgram(commandLine.value("record"), commandLine.value("replay"));
#ifdef SHMUP_LEAK_CHECK
        // Everything of ours is released by now, so whatever is unreachable is a leak of ours.
        // Checked before the application goes: Qt's platform plug-ins leave some of their own
        // behind as they are let go (the Wayland client's, a frame plug-in's), none of ours.
        __lsan_do_leak_check();
#endif
    }
    // Everything of ours is closed and released by now. The process ends here rather than
    // through the libraries' own exit paths, which have aborted or hung here when the sound
    // server had gone away or answered late.
    std::fflush(nullptr);
    _exit(status);
}
