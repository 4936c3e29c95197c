/*
 * Checks how View fits a fixed design resolution into a frame of any shape, and how it behaves
 * with none set. Each case builds a fresh View, resizes its frame and reads back the viewport.
 * Empty frames must still give finite numbers.
 */
#include "engine/platform/View.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {
bool finite(const Rect& r)
{
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}
} // namespace

TEST(View, ShowAllLetterBoxesAtAnyAspect)
{
    struct Case {
        const char* name;
        Size frame;
        Rect viewport;
    };
    const Case cases[] = {
        {"same aspect", Size(2732, 1536), Rect(0, 0, 2732, 1536)},
        {"tall: bars above and below", Size(1366, 1366), Rect(0, 299, 1366, 768)},
        {"very wide: bars left and right", Size(100000, 768), Rect(49317, 0, 1366, 768)},
        {"one pixel high", Size(1366, 1), Rect(682.111f, 0, 1.77865f, 1)},
        {"minimised", Size(0, 0), Rect(0, 0, 0, 0)},
        {"no width", Size(0, 768), Rect(0, 0, 0, 0)},
    };
    // The smaller of the two axis ratios sets the size and the rest is split evenly: a 1366x1366
    // frame gives scale 1 and (1366 - 768) / 2 = 299 below the picture.
    for (const Case& c : cases) {
        View view(Size(800, 600));
        view.setDesignResolutionSize(1366, 768);
        view.setFrameSize(c.frame);
        Rect v = view.getViewport();
        EXPECT_TRUE(finite(v)) << c.name;
        EXPECT_NEAR(v.origin.x, c.viewport.origin.x, 1e-2f) << c.name;
        EXPECT_NEAR(v.origin.y, c.viewport.origin.y, 1e-2f) << c.name;
        EXPECT_NEAR(v.size.width, c.viewport.size.width, 1e-2f) << c.name;
        EXPECT_NEAR(v.size.height, c.viewport.size.height, 1e-2f) << c.name;
        // The scale stays positive even when the viewport is empty.
        EXPECT_GT(view.getScale(), 0) << c.name;
    }
}

TEST(View, WithoutADesignResolutionTheViewportFollowsTheFrame)
{
    // Created minimised, then given a real size.
    View view(Size(0, 0));
    view.setFrameSize(Size(800, 600));
    EXPECT_TRUE(finite(view.getViewport()));
    EXPECT_EQ(view.getViewport(), Rect(0, 0, 800, 600));
    view.setFrameSize(Size(1024, 1024));
    EXPECT_EQ(view.getViewport(), Rect(0, 0, 1024, 1024));
    // The y axis flips: the frame's zero corner is the design's top, 1024.
    EXPECT_TRUE(view.frameToDesign(Vec2(0, 0)).fuzzyEquals(Vec2(0, 1024)));
}
