#pragma once
// The parts of the canvas drawn into since the last repaint, merged into a few rectangles.
// A repaint costs mostly per rectangle, not per pixel, so two rectangles become one when
// the pixels their union adds are cheaper to copy than a rectangle of its own.

#include <QRect>
#include <vector>

namespace shmup {

class DirtyRects {
public:
    // Extra pixels a merge may add. Measured under Xvfb, a frame's cost grew with the
    // pixels repainted as much as with the number of rectangles: slack of 512 to 2048
    // pixels cost least, 16384 a good deal more.
    static constexpr long long kMergeSlack = 2048;

    void add(const QRect& r);
    void addAll(const QRect& r);  // everything: the whole canvas changed
    // The merged rectangles, leaving the set empty.
    std::vector<QRect> take();
    void clear() { rects_.clear(); }

private:
    // Edges in plain fields, right and bottom one past the last pixel: every test of a merge
    // is a few comparisons and products, inline, where QRect's united() and intersected()
    // are calls into Qt that handle null rectangles and flipped edges a frame never has.
    // Each box keeps its area, which every test of a merge needs of both.
    struct Box {
        int left, top, right, bottom;
        long long area;
    };
    static Box boxOf(int left, int top, int right, int bottom) {
        return {left, top, right, bottom, static_cast<long long>(right - left) * (bottom - top)};
    }
    static long long mergeCost(const Box& a, const Box& b);
    static Box united(const Box& a, const Box& b);
    static std::size_t firstCheap(const Box& a, bool aGrew, const Box* box,
                                  const unsigned char* grew, std::size_t j, std::size_t n);

    std::vector<Box> rects_;
    // For take(), kept to save allocating them every frame: for each box, whether it grew
    // since the last round began, and whether it grew in this one.
    std::vector<unsigned char> grew_, grewNow_;
};

}  // namespace shmup
