// A frame's changed rectangles, merged while merging is cheaper than a copy more.

#include "dirty_rects.h"

#include <algorithm>

namespace shmup {

// What merging a and b adds beyond the pixels either already covers: the area of the box
// around both, less what each covers, plus what they share (counted in both).
long long DirtyRects::mergeCost(const Box& a, const Box& b) {
    const long long unionArea =
        static_cast<long long>(std::max(a.right, b.right) - std::min(a.left, b.left)) *
        (std::max(a.bottom, b.bottom) - std::min(a.top, b.top));
    const long long areaA = static_cast<long long>(a.right - a.left) * (a.bottom - a.top);
    const long long areaB = static_cast<long long>(b.right - b.left) * (b.bottom - b.top);
    const int shareW = std::min(a.right, b.right) - std::max(a.left, b.left);
    const int shareH = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    const long long shared =
        shareW > 0 && shareH > 0 ? static_cast<long long>(shareW) * shareH : 0;
    return unionArea - areaA - areaB + shared;
}

DirtyRects::Box DirtyRects::united(const Box& a, const Box& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

void DirtyRects::add(const QRect& r) {
    if (r.isEmpty())
        return;
    const Box box{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    // Most draws land on or next to the one before (a star erased and redrawn, the ship
    // painted twice), so the last rectangle is tried first.
    if (!rects_.empty() && mergeCost(rects_.back(), box) <= kMergeSlack) {
        rects_.back() = united(rects_.back(), box);
        return;
    }
    rects_.push_back(box);
}

void DirtyRects::addAll(const QRect& r) {
    rects_.clear();
    if (!r.isEmpty())
        rects_.push_back({r.left(), r.top(), r.right() + 1, r.bottom() + 1});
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
                    rects_[i] = united(rects_[i], rects_[j]);
                    rects_[j] = rects_.back();
                    rects_.pop_back();
                    merged = true;
                } else {
                    ++j;
                }
            }
        }
    }
    std::vector<QRect> out;
    out.reserve(rects_.size());
    for (const Box& b : rects_)
        out.emplace_back(QPoint(b.left, b.top), QPoint(b.right - 1, b.bottom - 1));
    rects_.clear();
    return out;
}

}  // namespace shmup
