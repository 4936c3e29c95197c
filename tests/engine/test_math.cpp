/*
 * Checks the value types and reference counting that the engine builds on: a transform against its
 * inverse, the overlap of rectangles, and the counts kept by smart pointers and the autorelease
 * pool.
 */
#include "engine/base/IntrusivePtr.h"
#include "engine/base/Math.h"
#include "engine/base/Ref.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(AffineTransform, InverseUndoesTransform)
{
    AffineTransform t{0.8f, 0.6f, -1.2f, 1.6f, 10, -5};
    Vec2 p(3, 7);
    EXPECT_TRUE(t.inverted().apply(t.apply(p)).fuzzyEquals(p));
    EXPECT_TRUE(t.then(t.inverted()).fuzzyEquals(AffineTransform::identity()));
}

TEST(Rect, IntersectionOfDisjointRectsIsEmpty)
{
    EXPECT_TRUE(Rect(0, 0, 10, 10).intersection(Rect(20, 20, 5, 5)).isEmpty());
    EXPECT_EQ(Rect(0, 0, 10, 10).intersection(Rect(5, 5, 10, 10)), Rect(5, 5, 5, 5));
}

namespace {
// Keeps its count in an int outside the object, so a test can still read it after the deletion.
struct Counted : Ref {
    explicit Counted(int* alive) : m_alive(alive) { ++*m_alive; }
    ~Counted() override { --*m_alive; }
    int* m_alive;
};
} // namespace

TEST(IntrusivePtr, SharesAndReleasesThroughTheObjectCount)
{
    int alive = 0;
    {
        auto a = make_intrusive<Counted>(&alive);
        EXPECT_EQ(a->referenceCount(), 1u);
        IntrusivePtr<Counted> b = a;
        EXPECT_EQ(a->referenceCount(), 2u);
        IntrusivePtr<Ref> base = std::move(b);
        // The move hands b's reference over to the base pointer; a copy would make the count 3.
        EXPECT_EQ(a->referenceCount(), 2u);
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0);
}

TEST(AutoreleasePool, DrainReleasesOnceEach)
{
    int alive = 0;
    auto* raw = new Counted(&alive);
    raw->autorelease();
    IntrusivePtr<Counted> keep(raw);
    // Drain gives up the pool's reference and leaves the one in keep. One release too many would
    // delete the object under keep.
    AutoreleasePool::shared().drain();
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(keep->referenceCount(), 1u);
    keep = nullptr;
    EXPECT_EQ(alive, 0);
}
