// Whether there is a screen to show the window on, and the wait for one.

#include "screen_wait.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>

namespace shmup {

bool hasScreen() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(),
                       [](const QScreen* s) { return !s->geometry().isEmpty(); });
}

bool waitForScreen(std::chrono::milliseconds limit) {
    if (hasScreen())
        return true;
    QEventLoop loop;
    // Looked at once Qt has finished with the change: the stand-in goes after the new
    // screen is added.
    const auto check = [&loop] {
        if (hasScreen())
            loop.quit();
    };
    QObject::connect(qApp, &QGuiApplication::screenAdded, &loop, check, Qt::QueuedConnection);
    QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, &loop, check,
                     Qt::QueuedConnection);
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
    return hasScreen();
}

}  // namespace shmup
