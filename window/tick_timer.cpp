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
    const qint64 now = clock_.nsecsElapsed();
    if (now < dueNs_) {
        arm();
        return;
    }
    dueNs_ = std::max(dueNs_ + kPeriodNs, now + kMinGapNs);
    inTick_ = true;
    onTick_();
    inTick_ = false;
    if (running_)
        arm();
}

}  // namespace shmup
