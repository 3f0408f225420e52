// Merging the changed rectangles of a frame: near ones become one, far ones stay apart.

#include "dirty_rects.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace shmup
