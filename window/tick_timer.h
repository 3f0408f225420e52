#pragma once
// Timer1: the game's tick at a steady rate. A precise timer only wakes us; the schedule is
// kept on a monotonic clock, so late wake-ups do not add up, and a tick that came very late
// (a long tick, a busy machine) is not followed by a burst of ticks catching up.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

namespace shmup {

class TickTimer : public QObject {
public:
    static constexpr int kTicksPerSecond = 60;
    static constexpr qint64 kPeriodNs = 1'000'000'000 / kTicksPerSecond;
    // Two ticks are never closer than this, however late the schedule is.
    static constexpr qint64 kMinGapNs = kPeriodNs / 2;
    // How far ahead of its time a tick may run: a wake-up runs the tick due and five more.
    static constexpr qint64 kAheadNs = 5 * kPeriodNs;

    explicit TickTimer(std::function<void()> onTick, QObject* parent = nullptr);

    // Both may be called from inside a tick.
    void start();
    void stop();
    // Ticks run ahead while `ahead` says so; it is asked before each tick after the first of a
    // wake-up.
    void runAheadWhile(std::function<bool()> ahead) { ahead_ = std::move(ahead); }
    // How far ahead of its time the tick now running runs; zero outside a tick.
    std::chrono::nanoseconds lead() const { return std::chrono::nanoseconds(leadNs_); }

private:
    void wake();
    void arm();

    std::function<void()> onTick_;
    std::function<bool()> ahead_;
    QTimer wakeUp_;
    QElapsedTimer clock_;
    qint64 dueNs_ = 0;
    qint64 leadNs_ = 0;
    bool running_ = false;
    bool inTick_ = false;
};

}  // namespace shmup
