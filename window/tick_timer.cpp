// Timer1: a steady 60 ticks a second on a monotonic clock.

#include "tick_timer.h"

#include <algorithm>
#include <utility>

namespace shmup {

TickTimer::TickTimer(std::function<void()> onTick, QObject* parent)
    : QObject(parent), onTick_(std::move(onTick)) {
    wakeUp_.setSingleShot(true);
    wakeUp_.setTimerType(Qt::PreciseTimer);
    connect(&wakeUp_, &QTimer::timeout, this, [this] { wake(); });
    clock_.start();
}

void TickTimer::start() {
    if (running_)
        return;
    running_ = true;
    dueNs_ = clock_.nsecsElapsed() + kPeriodNs;
    // Inside a tick the wake-up is armed when the tick ends.
    if (!inTick_)
        arm();
}

void TickTimer::stop() {
    running_ = false;
    wakeUp_.stop();
}

void TickTimer::arm() {
    const qint64 waitNs = dueNs_ - clock_.nsecsElapsed();
    // Rounded up: waking early would only mean sleeping again.
    const qint64 waitMs = waitNs <= 0 ? 0 : (waitNs + 999'999) / 1'000'000;
    wakeUp_.start(static_cast<int>(waitMs));
}

void TickTimer::wake() {
    if (!running_)
        return;
    qint64 now = clock_.nsecsElapsed();
    if (now < dueNs_) {
        arm();
        return;
    }
    do {
        // A tick run ahead counts as run at its time.
        const qint64 at = std::max(now, dueNs_);
        leadNs_ = at - now;
        dueNs_ = std::max(dueNs_ + kPeriodNs, at + kMinGapNs);
        inTick_ = true;
        onTick_();
        inTick_ = false;
        leadNs_ = 0;
        if (!running_)
            return;
        now = clock_.nsecsElapsed();
    } while (dueNs_ - now <= kAheadNs && ahead_ && ahead_());
    arm();
}

}  // namespace shmup
