#pragma once
// SIGTERM, SIGINT and SIGHUP end the program as EXIT does: a desktop session that ends
// sends SIGTERM, Ctrl+C in a terminal SIGINT, a terminal that closes SIGHUP. The handler
// only notes the signal; the exit routine runs on the event loop.

#include <QObject>
#include <functional>

namespace shmup {

// Catches the three signals from now on; one caught before the event loop runs waits for
// it. A second signal of the same kind ends the program at once, should the exit routine
// itself hang. Called once, first thing in main.
void catchExitSignals();

// Runs `onSignal` on the event loop for the signals caught, for as long as `owner` lives.
void onExitSignal(QObject* owner, std::function<void()> onSignal);

}  // namespace shmup
