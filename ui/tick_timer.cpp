/*
 * Calls a callback at a steady pace from a single-shot timer that is armed anew for each tick. The
 * pace is kept by a deadline on a monotonic clock: start sets it one period ahead, arm turns the
 * time left into a wait, and wake moves it on, runs the callback and arms again. Millisecond
 * rounding therefore does not add up from tick to tick.
 */
#include "tick_timer.h"

#include <algorithm>
#include <utility>

#ifdef SHMUP_TICK_PROBE
#include <cstdio>
#endif

namespace shmup {

#ifdef SHMUP_TICK_PROBE
// Test builds only: counts the ticks and the gaps between them, and prints the rate when
// the timer goes away.
struct TickTimer::Probe {
    QElapsedTimer clock;
    qint64 firstNs = -1, lastNs = -1, minGapNs = -1, maxGapNs = 0;
    long long ticks = 0, lateGaps = 0;
    void tick() {
        const qint64 now = clock.nsecsElapsed();
        if (firstNs < 0)
            firstNs = now;
        if (lastNs >= 0) {
            maxGapNs = std::max(maxGapNs, now - lastNs);
            minGapNs = minGapNs < 0 ? now - lastNs : std::min(minGapNs, now - lastNs);
            if (now - lastNs > 2 * kPeriodNs)
                ++lateGaps;
        }
        lastNs = now;
        ++ticks;
    }
    ~Probe() {
        // Ticks enclose one gap fewer than their number, so 101 ticks over 2 s are printed as 50
        // per second.
        const double seconds = static_cast<double>(lastNs - firstNs) / 1e9;
        std::fprintf(stderr,
                     "tick probe: %lld ticks in %.3f s = %.3f per second, shortest gap %.2f ms, "
                     "longest gap %.2f ms, %lld gaps over two periods\n",
                     ticks, seconds, seconds > 0 ? static_cast<double>(ticks - 1) / seconds : 0.0,
                     static_cast<double>(minGapNs) / 1e6, static_cast<double>(maxGapNs) / 1e6,
                     lateGaps);
    }
};
#endif

TickTimer::TickTimer(std::function<void()> onTick, QObject* parent)
    : QObject(parent), onTick_(std::move(onTick)) {
    wakeUp_.setSingleShot(true);
    wakeUp_.setTimerType(Qt::PreciseTimer);
    connect(&wakeUp_, &QTimer::timeout, this, [this] { wake(); });
    clock_.start();
#ifdef SHMUP_TICK_PROBE
    probe_ = new Probe;
    probe_->clock.start();
#endif
}

TickTimer::~TickTimer() {
#ifdef SHMUP_TICK_PROBE
    delete probe_;
#endif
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
    // Counting from the old deadline keeps one late tick from delaying the later ones. The minimum
    // gap from now keeps a long stall from being followed by a burst of overdue ticks.
    dueNs_ = std::max(dueNs_ + kPeriodNs, now + kMinGapNs);
#ifdef SHMUP_TICK_PROBE
    probe_->tick();
#endif
    // The callback may call stop or start; the flag leaves the arming to the end of the tick.
    inTick_ = true;
    onTick_();
    inTick_ = false;
    if (running_)
        arm();
}

}  // namespace shmup
