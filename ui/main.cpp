// shmup-demo: a self-playing shoot'em up.

#include <unistd.h>

#include <QApplication>
#include <cstdio>

#include "display_choice.h"
#include "program.h"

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
    if (!shmup::prepareDisplay())
        return 1;
    int status = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("shmup-demo"));
        QGuiApplication::setDesktopFileName(QStringLiteral("shmup-demo"));
        status = shmup::runProgram();
    }
    // Everything of ours is closed and released by now. The process ends here rather than
    // through the libraries' own exit paths: Qt 6.4's PulseAudio client can abort or hang in
    // them when the sound server has gone away or answers late.
    std::fflush(nullptr);
#ifdef SHMUP_LEAK_CHECK
    __lsan_do_leak_check();
#endif
    _exit(status);
}
