// A frame's changed rectangles, merged while merging is cheaper than a copy more.

#include "dirty_rects.h"

#include <algorithm>

namespace shmup {

// What merging a and b adds beyond the pixels either already covers: the area of the box
// around both, less what each covers, plus what they share (counted in both). Inline: take()
// asks it of every pair, about a thousand a frame.
inline long long DirtyRects::mergeCost(const Box& a, const Box& b) {
    const int outerW = std::max(a.right, b.right) - std::min(a.left, b.left);
    const int outerH = std::max(a.bottom, b.bottom) - std::min(a.top, b.top);
    // Boxes apart on either axis share nothing: no branch, it would go either way.
    const int shareW = std::max(0, std::min(a.right, b.right) - std::max(a.left, b.left));
    const int shareH = std::max(0, std::min(a.bottom, b.bottom) - std::max(a.top, b.top));
    return static_cast<long long>(outerW) * outerH - a.area - b.area +
           static_cast<long long>(shareW) * shareH;
}

inline DirtyRects::Box DirtyRects::united(const Box& a, const Box& b) {
    return boxOf(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom));
}

void DirtyRects::add(const QRect& r) {
    if (r.isEmpty())
        return;
    const Box box = boxOf(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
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
        rects_.push_back(boxOf(r.left(), r.top(), r.right() + 1, r.bottom() + 1));
}

// The first of boxes [j, n) that merges cheaply with a, or n; those not marked in `grew`
// are passed over unless a itself grew. A loop of its own, with nothing of a merge in it,
// keeps every value it needs in registers.
std::size_t DirtyRects::firstCheap(const Box& a, bool aGrew, const Box* box,
                                   const unsigned char* grew, std::size_t j, std::size_t n) {
    if (aGrew) {
        for (; j < n; ++j)
            if (mergeCost(a, box[j]) <= kMergeSlack)
                return j;
    } else {
        for (; j < n; ++j)
            if (grew[j] != 0 && mergeCost(a, box[j]) <= kMergeSlack)
                return j;
    }
    return n;
}

std::vector<QRect> DirtyRects::take() {
    // Merge pairs until no merge is cheap enough; a frame has a few dozen rectangles. A
    // rectangle that grew may now be worth merging with one already passed, hence the rounds.
    // Every round compares every pair left, so a pair too dear to merge in one round is still
    // too dear in the next unless one of its boxes grew since that round began: the rounds
    // after the first skip the others, and merge exactly as if they had looked (the last
    // round, which merges nothing, then looks only at the few boxes that grew).
    std::size_t n = rects_.size();
    Box* const box = rects_.data();
    // Whether each box grew in the last round, or in this one so far.
    grew_.assign(n, 1);
    grewNow_.assign(n, 0);
    unsigned char* const grew = grew_.data();
    unsigned char* const now = grewNow_.data();
    bool merged = true;
    while (merged) {
        merged = false;
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = firstCheap(box[i], grew[i] != 0, box, grew, i + 1, n); j < n;
                 j = firstCheap(box[i], true, box, grew, j, n)) {
                box[i] = united(box[i], box[j]);
                grew[i] = now[i] = 1;
                --n;
                box[j] = box[n];
                grew[j] = grew[n];
                now[j] = now[n];
                merged = true;
            }
        }
        std::copy(now, now + n, grew);
        std::fill(now, now + n, 0);
    }
    rects_.resize(n);
    std::vector<QRect> out;
    out.reserve(rects_.size());
    for (const Box& b : rects_)
        out.emplace_back(QPoint(b.left, b.top), QPoint(b.right - 1, b.bottom - 1));
    rects_.clear();
    return out;
}

}  // namespace shmup
