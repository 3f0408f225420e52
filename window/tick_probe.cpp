// The tick probe of test builds: ticks counted and timed around the real tick.

#include "tick_probe.h"

#ifdef SHMUP_TICK_PROBE
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "tick_timer.h"
#endif

namespace shmup {

#ifdef SHMUP_TICK_PROBE
namespace {

class Probe {
public:
    Probe() { clock_.start(); }
    ~Probe() {
        // The span runs from the first tick to the last, so the rate divides by one less than the
        // tick count: 61 ticks over 1 s hold 60 gaps, giving 60.000. With fewer than two ticks the
        // span is zero and the rate prints as 0.
        const double seconds = static_cast<double>(lastNs_ - firstNs_) / 1e9;
        std::fprintf(stderr,
                     "tick probe: %lld ticks in %.3f s = %.3f per second, shortest gap %.2f ms, "
                     "longest gap %.2f ms, %lld gaps over two periods\n",
                     ticks_, seconds, seconds > 0 ? static_cast<double>(ticks_ - 1) / seconds : 0.0,
                     static_cast<double>(minGapNs_) / 1e6, static_cast<double>(maxGapNs_) / 1e6,
                     lateGaps_);
    }
    void tick() {
        const qint64 now = clock_.nsecsElapsed();
        if (firstNs_ < 0)
            firstNs_ = now;
        if (lastNs_ >= 0) {
            const qint64 gap = now - lastNs_;
            maxGapNs_ = std::max(maxGapNs_, gap);
            minGapNs_ = minGapNs_ < 0 ? gap : std::min(minGapNs_, gap);
            // With a period of 16,666,666 ns, a gap counts as late from 33,333,333 ns up.
            if (gap > 2 * TickTimer::kPeriodNs)
                ++lateGaps_;
        }
        lastNs_ = now;
        ++ticks_;
    }

private:
    QElapsedTimer clock_;
    // -1 marks a time not yet taken, since 0 is a possible clock reading.
    qint64 firstNs_ = -1, lastNs_ = -1, minGapNs_ = -1, maxGapNs_ = 0;
    long long ticks_ = 0, lateGaps_ = 0;
};

}  // namespace

std::function<void()> withTickProbe(std::function<void()> tick) {
    // std::function needs a copyable target, so copies share one probe, and the totals print once,
    // when the last copy goes.
    auto probe = std::make_shared<Probe>();
    return [probe, tick = std::move(tick)] {
        // Stamped before the real tick runs, so gaps are measured from start to start and include
        // the tick's own work.
        probe->tick();
        tick();
    };
}
#else
std::function<void()> withTickProbe(std::function<void()> tick) {
    return tick;
}
#endif

}  // namespace shmup
