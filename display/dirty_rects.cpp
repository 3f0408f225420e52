// A frame's changed rectangles, merged while merging is cheaper than a copy more.

#include "dirty_rects.h"

#include <utility>

namespace shmup {

namespace {

long long area(const QRect& r) {
    return static_cast<long long>(r.width()) * r.height();
}

// What merging a and b adds beyond the pixels either already covers.
long long mergeCost(const QRect& a, const QRect& b) {
    const QRect overlap = a.intersected(b);
    return area(a.united(b)) - area(a) - area(b) + area(overlap);
}

}  // namespace

void DirtyRects::add(const QRect& r) {
    if (r.isEmpty())
        return;
    // Most draws land on or next to the one before (a star erased and redrawn, the ship
    // painted twice), so the last rectangle is tried first.
    if (!rects_.empty() && mergeCost(rects_.back(), r) <= kMergeSlack) {
        rects_.back() = rects_.back().united(r);
        return;
    }
    rects_.push_back(r);
}

void DirtyRects::addAll(const QRect& r) {
    rects_.clear();
    if (!r.isEmpty())
        rects_.push_back(r);
}

std::vector<QRect> DirtyRects::take() {
    // Merge pairs until no merge is cheap enough; a frame has a few dozen rectangles. A
    // rectangle that grew may now be worth merging with one already passed, hence the rounds.
    bool merged = true;
    while (merged) {
        merged = false;
        for (std::size_t i = 0; i < rects_.size(); ++i) {
            for (std::size_t j = i + 1; j < rects_.size();) {
                if (mergeCost(rects_[i], rects_[j]) <= kMergeSlack) {
                    rects_[i] = rects_[i].united(rects_[j]);
                    rects_[j] = rects_.back();
                    rects_.pop_back();
                    merged = true;
                } else {
                    ++j;
                }
            }
        }
    }
    return std::exchange(rects_, {});
}

}  // namespace shmup
