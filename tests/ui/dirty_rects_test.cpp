// Merging the changed rectangles of a frame: near ones become one, far ones stay apart.

#include "dirty_rects.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

namespace shmup {
namespace {

struct MergeCase {
    const char* name;
    QRect a, b;
    bool merged;
};

class DirtyRectsMerge : public ::testing::TestWithParam<MergeCase> {};

// Two rectangles become one when their union costs few extra pixels: a star erased and
// drawn a little lower, a sprite and the star on it. Far apart, they stay two.
TEST_P(DirtyRectsMerge, MergesOnlyWhatIsCheapToMerge) {
    const MergeCase c = GetParam();
    for (bool reversed : {false, true}) {
        DirtyRects dirty;
        dirty.add(QRect(500, 500, 4, 4));  // keeps a and b from being each other's last
        dirty.add(reversed ? c.b : c.a);
        dirty.add(QRect(900, 10, 4, 4));
        dirty.add(reversed ? c.a : c.b);
        const auto rects = dirty.take();
        const bool together = rects.size() == 3;
        EXPECT_EQ(together, c.merged);
        if (together) {
            bool found = false;
            for (const QRect& r : rects) found = found || r == c.a.united(c.b);
            EXPECT_TRUE(found);
        }
        EXPECT_TRUE(dirty.take().empty()) << "take() leaves the set empty";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DirtyRectsMerge,
    ::testing::Values(MergeCase{"starFalling", {100, 100, 4, 4}, {100, 130, 4, 4}, true},
                      MergeCase{"overlapping", {100, 100, 74, 39}, {110, 100, 74, 39}, true},
                      MergeCase{"inside", {100, 100, 74, 39}, {120, 110, 4, 4}, true},
                      MergeCase{"farApart", {100, 100, 74, 39}, {400, 100, 74, 39}, false},
                      MergeCase{"acrossTheScreen", {10, 10, 4, 4}, {1800, 1000, 4, 4}, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(DirtyRects, MergingCanChain) {
    DirtyRects dirty;
    // Each is far from the next in the order they come, but all lie along one short strip.
    dirty.add(QRect(0, 0, 10, 10));
    dirty.add(QRect(40, 0, 10, 10));
    dirty.add(QRect(20, 0, 10, 10));
    dirty.add(QRect(60, 0, 10, 10));
    const auto rects = dirty.take();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0], QRect(0, 0, 70, 10));
}

TEST(DirtyRects, AddAllReplacesEverything) {
    DirtyRects dirty;
    dirty.add(QRect(5, 5, 3, 3));
    dirty.addAll(QRect(0, 0, 100, 50));
    dirty.add(QRect(10, 10, 3, 3));
    const auto rects = dirty.take();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0], QRect(0, 0, 100, 50));
}

// The rule as it was first written on QRect's own united() and intersected(): the reference
// the merges must keep to rectangle for rectangle, so that the same pixels reach the screen
// in the same requests.
class QRectMerges {
public:
    void add(const QRect& r) {
        if (r.isEmpty())
            return;
        if (!rects_.empty() && cost(rects_.back(), r) <= DirtyRects::kMergeSlack) {
            rects_.back() = rects_.back().united(r);
            return;
        }
        rects_.push_back(r);
    }
    std::vector<QRect> take() {
        bool merged = true;
        while (merged) {
            merged = false;
            for (std::size_t i = 0; i < rects_.size(); ++i) {
                for (std::size_t j = i + 1; j < rects_.size();) {
                    if (cost(rects_[i], rects_[j]) <= DirtyRects::kMergeSlack) {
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

private:
    static long long area(const QRect& r) { return static_cast<long long>(r.width()) * r.height(); }
    static long long cost(const QRect& a, const QRect& b) {
        return area(a.united(b)) - area(a) - area(b) + area(a.intersected(b));
    }
    std::vector<QRect> rects_;
};

std::vector<QRect> mergedByBoth(const std::vector<QRect>& drawn, std::vector<QRect>* reference) {
    DirtyRects dirty;
    QRectMerges old;
    for (const QRect& r : drawn) {
        dirty.add(r);
        old.add(r);
    }
    *reference = old.take();
    return dirty.take();
}

struct SetCase {
    const char* name;
    std::vector<QRect> drawn;
};

class DirtyRectsAsBefore : public ::testing::TestWithParam<SetCase> {};

// Edges that touch, share a row or a column, lie one inside another, or merge only at the
// slack's bound: where an edge taken one pixel off would merge otherwise.
TEST_P(DirtyRectsAsBefore, MergeAsTheQRectRuleDid) {
    std::vector<QRect> reference;
    const std::vector<QRect> merged = mergedByBoth(GetParam().drawn, &reference);
    EXPECT_EQ(merged, reference);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, DirtyRectsAsBefore,
    ::testing::Values(
        SetCase{"touchingSideBySide", {{0, 0, 10, 10}, {10, 0, 10, 10}, {300, 0, 10, 10}}},
        SetCase{"touchingCorners", {{0, 0, 50, 50}, {50, 50, 50, 50}, {100, 100, 50, 50}}},
        SetCase{"sameRowFarApart", {{0, 0, 4, 4}, {600, 0, 4, 4}, {1200, 0, 4, 4}}},
        SetCase{"nested", {{100, 100, 200, 200}, {150, 150, 10, 10}, {120, 130, 1, 1}}},
        // 64 x 64 around two 32 x 32 in opposite corners adds exactly the slack of 2048.
        SetCase{"atTheSlack", {{0, 0, 32, 32}, {32, 32, 32, 32}}},
        SetCase{"oneOverTheSlack", {{0, 0, 32, 32}, {32, 32, 32, 33}}},
        // The same, merged only in take(): something else was drawn between the two.
        SetCase{"atTheSlackLater", {{0, 0, 32, 32}, {900, 500, 4, 4}, {32, 32, 32, 32}}},
        SetCase{"oneOverTheSlackLater", {{0, 0, 32, 32}, {900, 500, 4, 4}, {32, 32, 33, 32}}},
        SetCase{"onePixelEach", {{5, 5, 1, 1}, {7, 5, 1, 1}, {5, 7, 1, 1}, {900, 900, 1, 1}}},
        SetCase{"emptyOnesIgnored", {{0, 0, 0, 10}, {5, 5, 3, 3}, {10, 10, 10, 0}}},
        SetCase{"negativeCorner", {{-20, -20, 30, 30}, {0, 0, 8, 8}, {200, -5, 4, 4}}},
        SetCase{"wholeScreenAndStars",
                {{0, 0, 1920, 1041}, {10, 10, 4, 4}, {1900, 1000, 4, 4}}}),
    [](const auto& p) { return std::string(p.param.name); });

// Frames like the game's: a few dozen stars, sprites and beams scattered or clustered.
TEST(DirtyRects, RandomFramesMergeAsTheQRectRuleDid) {
    std::mt19937 random(25);
    for (int frame = 0; frame < 500; ++frame) {
        const int spread = frame % 2 == 0 ? 1920 : 200;
        std::uniform_int_distribution<int> at(-10, spread), size(1, frame % 3 == 0 ? 80 : 12),
            count(1, 60);
        std::vector<QRect> drawn;
        for (int n = count(random); n > 0; --n)
            drawn.emplace_back(at(random), at(random), size(random), size(random));
        std::vector<QRect> reference;
        const std::vector<QRect> merged = mergedByBoth(drawn, &reference);
        ASSERT_EQ(merged, reference) << "frame " << frame;
    }
}

}  // namespace
}  // namespace shmup
