#pragma once
// Timer1: the game's tick at a steady rate. A precise timer only wakes us; the schedule is
// kept on a monotonic clock, so late wake-ups do not add up, and a tick that came very late
// (a long tick, a busy machine) is not followed by a burst of ticks catching up.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

namespace shmup {

class TickTimer : public QObject {
public:
    static constexpr int kTicksPerSecond = 60;
    static constexpr qint64 kPeriodNs = 1'000'000'000 / kTicksPerSecond;
    // Two ticks are never closer than this, however late the schedule is.
    static constexpr qint64 kMinGapNs = kPeriodNs / 2;

    explicit TickTimer(std::function<void()> onTick, QObject* parent = nullptr);

    // Both may be called from inside a tick.
    void start();
    void stop();

private:
    void wake();
    void arm();

    std::function<void()> onTick_;
    QTimer wakeUp_;
    QElapsedTimer clock_;
    qint64 dueNs_ = 0;
    bool running_ = false;
    bool inTick_ = false;
};

}  // namespace shmup
