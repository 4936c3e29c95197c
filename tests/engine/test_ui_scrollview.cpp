/*
 * Drives a ScrollView with simulated fingers and stepped frames, then checks where its inner
 * container ends up and which events it raised. The fixture puts one vertical view in an empty
 * scene, and the tests mostly read the container's y. A drag moves the container directly, while
 * inertia, bounce and timed scrolls advance only when frames are stepped, so the order of moves,
 * steps and releases decides the result. The last two tests let a listener remove the view in the
 * middle of its own movement.
 */
#include "engine/render/NullRenderer.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "tests/support/Headless.h"
#include "tests/support/Touches.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::ui;

namespace {

using sw_test::Finger;

// Keeps the untextured quads of the latest frame. In the bar test nothing else is drawn without a
// texture, so what is left is the scroll bar. Several draw calls in one frame add up until
// beginFrame clears the list.
struct BarRecorder : NullRenderer {
    void beginFrame(Size, Rect, Size) override { quads.clear(); }
    void drawQuads(const DrawState& s, const Quad* q, size_t n) override
    {
        if (!s.texture)
            quads.insert(quads.end(), q, q + n);
    }
    std::vector<Quad> quads;
};

// A 300x200 vertical view at (100, 100) over a 300x600 container: the
// container's y runs from -400 (top shown) to 0 (bottom shown).
class Scrolling : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        scene = runEmptyScene();
        view = ScrollView::create();
        view->setContentSize(Size(300, 200));
        view->setPosition(100, 100);
        view->setInnerContainerSize(Size(300, 600));
        // Added after the sizes are set, so events raised by that setup are not recorded.
        view->addEventListener([this](Ref*, ScrollView::EventType t) { viewEvents.push_back(t); });
        scene->addChild(view.get());
    }
    float y() const { return view->getInnerContainerPosition().y; }
    // Presses, moves by step once per frame, and releases in the frame of the last move.
    void flick(Vec2 step, int moves, Vec2 from = Vec2(250, 200))
    {
        // A frame passes before each move, which gives the view the time it needs to work out a
        // speed. Three moves of 5 points take 3/60 s and make 300 points a second. The start point
        // must lie in the view, which covers x 100..400 and y 100..300.
        Finger f(from);
        for (int i = 0; i < moves; ++i) {
            stepFrames(1);
            f.moveBy(step);
        }
        f.up();
    }
    // True if the event came at any time since the fixture was set up, as the list is never
    // cleared.
    bool sawEvent(ScrollView::EventType t) const
    {
        return std::find(viewEvents.begin(), viewEvents.end(), t) != viewEvents.end();
    }

    Scene* scene = nullptr;
    // Counted reference. Tests that want the scene to be the only owner set it to null.
    IntrusivePtr<ScrollView> view;
    std::vector<ScrollView::EventType> viewEvents;
};

} // namespace

TEST_F(Scrolling, ContainerIsClampedInsideTheView)
{
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -400)); // a new size shows the top
    struct Case {
        Vec2 asked, expected;
    };
    // With 600 points of content in a 200 high view, y may run from 200 - 600 = -400 to 0. The
    // widths are equal, so x has no room and 50 comes back as 0.
    const Case cases[] = {
        {{0, -250}, {0, -250}}, {{0, 100}, {0, 0}}, {{0, -1000}, {0, -400}}, {{50, -200}, {0, -200}},
    };
    for (const Case& c : cases) {
        view->setInnerContainerPosition(c.asked);
        EXPECT_EQ(view->getInnerContainerPosition(), c.expected) << c.asked.x << "," << c.asked.y;
    }
    // The container never gets smaller than the view.
    view->setInnerContainerSize(Size(100, 50));
    EXPECT_EQ(view->getInnerContainerSize(), Size(300, 200));
    // Growing the view has to pull the container along, from 300x200 to 400x300.
    view->setContentSize(Size(400, 300));
    EXPECT_EQ(view->getInnerContainerSize(), Size(400, 300));
}

TEST_F(Scrolling, DragMovesTheContainerAndStopsAtTheEdgesWithoutBounce)
{
    view->setInertiaScrollEnabled(false);
    Finger f(Vec2(250, 150));
    f.moveBy(Vec2(7, 30)); // sideways part ignored by a vertical view
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -370));
    EXPECT_TRUE(sawEvent(ScrollView::EventType::Scrolling));
    // The travel would carry y from -370 to 230, so it is cut at 0. The finger itself ends at y
    // 780, far above the view, and is still followed because the view claimed it at the start.
    for (int i = 0; i < 20; ++i)
        f.moveBy(Vec2(0, 30));
    EXPECT_EQ(y(), 0);
    EXPECT_TRUE(sawEvent(ScrollView::EventType::ScrollToBottom));
    f.up();
    // Time passes to show that neither a bounce nor inertia moves the container after the release.
    stepFrames(30);
    EXPECT_EQ(y(), 0);
}

TEST_F(Scrolling, OverscrollWhileDraggingSpringsBackOnRelease)
{
    view->setBounceEnabled(true);
    view->setInertiaScrollEnabled(false);
    Finger f(Vec2(250, 250));
    for (int i = 0; i < 5; ++i)
        f.moveBy(Vec2(0, -20)); // pulls the top down past its edge
    EXPECT_FLOAT_EQ(y(), -450); // at half the finger's travel
    f.up();
    EXPECT_TRUE(sawEvent(ScrollView::EventType::BounceTop));

    float previous = y();
    int frames = 0;
    // The frame limit turns an animation that never ends into a failed check instead of a hang.
    while (view->isAutoScrolling() && frames < 100) {
        stepFrames(1);
        ++frames;
        // Each frame must come nearer to the edge without crossing it, so the spring may not stall
        // or overshoot.
        EXPECT_GT(y(), previous) << "frame " << frames;
        EXPECT_LE(y(), -400.f);
        previous = y();
    }
    EXPECT_EQ(y(), -400);
    // The two frames of tolerance allow for the animation starting and ending on frame borders.
    EXPECT_NEAR(frames * sw_test::kFrame, ScrollView::kBounceBackDuration, 2 * sw_test::kFrame);
    EXPECT_TRUE(sawEvent(ScrollView::EventType::AutoscrollEnded));

    // Over-scroll is bounded by one view height however far the finger goes.
    Finger far(Vec2(250, 250));
    // 5000 points of travel would give 2500 at half speed, but the container may go only 200 past
    // the edge, to -600.
    for (int i = 0; i < 50; ++i)
        far.moveBy(Vec2(0, -100));
    EXPECT_GE(y(), -400.f - 200.f);
    far.up();
    stepSeconds(0.5f);
    EXPECT_EQ(y(), -400);
}

TEST_F(Scrolling, FlickKeepsMovingAndSlowsDownFrameByFrame)
{
    flick(Vec2(0, 5), 3); // 15 points in 3 frames: 300 points a second
    EXPECT_EQ(y(), -385);
    ASSERT_TRUE(view->isInertiaScrolling());
    EXPECT_NEAR(view->getInertiaVelocity().y, 300, 1e-2);

    // The huge first lastStep lets the first frame pass the slowing-down check, as there is no
    // earlier step to compare with.
    float previous = y(), lastStep = 1e9f;
    int frames = 0;
    while (view->isInertiaScrolling() && frames < 600) {
        stepFrames(1);
        ++frames;
        float stepDone = y() - previous;
        EXPECT_GT(stepDone, 0) << "frame " << frames;
        EXPECT_LT(stepDone, lastStep) << "frame " << frames;
        lastStep = stepDone;
        previous = y();
    }
    // The loop must have ended because the inertia did, not because it ran out of frames.
    EXPECT_LT(frames, 600);
    // 5 points a frame decaying by 5% a frame adds up to about 100 points.
    EXPECT_NEAR(y(), -385 + 100, 5);
    float resting = y();
    stepFrames(30);
    EXPECT_EQ(y(), resting);
}

TEST_F(Scrolling, FlickIntoAnEdgeStopsThereOrBouncesBack)
{
    // The drag itself covers 120 points and leaves y at -280. At 40 points a frame the inertia
    // would run about 40 / 0.05 = 800 more, far beyond the 280 that are left.
    flick(Vec2(0, 40), 3); // fast enough to run past the bottom edge
    stepSeconds(3);
    EXPECT_EQ(y(), 0);
    EXPECT_FALSE(view->isInertiaScrolling());

    view->jumpToTop();
    view->setBounceEnabled(true);
    flick(Vec2(0, 40), 3);
    float highest = y();
    // Covers both phases, the run past the edge and the spring back, so highest catches the peak
    // wherever it falls.
    for (int i = 0; i < 300 && (view->isInertiaScrolling() || view->isAutoScrolling()); ++i) {
        stepFrames(1);
        highest = std::max(highest, y());
    }
    EXPECT_GT(highest, 0.f); // ran past the edge...
    EXPECT_EQ(y(), 0);       // ...and came back to it
}

TEST_F(Scrolling, RestingFingerOrDisabledInertiaThrowsNothing)
{
    {
        Finger f(Vec2(250, 200));
        stepFrames(1);
        f.moveBy(Vec2(0, 20));
        // Speed comes from recent movement only, so the earlier 20 points must no longer count at
        // the release.
        stepFrames(12); // 0.2 s still before letting go
        f.up();
    }
    EXPECT_FALSE(view->isInertiaScrolling());
    view->setInertiaScrollEnabled(false);
    flick(Vec2(0, 10), 3);
    EXPECT_FALSE(view->isInertiaScrolling());
    float at = y();
    stepFrames(10);
    EXPECT_EQ(y(), at);
}

TEST_F(Scrolling, DragStartedOnAButtonScrollsInsteadOfClicking)
{
    int clicks = 0;
    // A child added to the view lands in its inner container and moves with it. At the top
    // position its world y is 100 - 400 + 580 = 280.
    auto button = Button::create(dataPath("ui/button_normal.png"));
    button->setPosition(150, 580); // near the container's top: world (250, 280)
    button->addClickEventListener([&](Ref*) { ++clicks; });
    view->addChild(button.get());
    EXPECT_EQ(button->getParent(), view->getInnerContainer());
    view->setInertiaScrollEnabled(false);

    struct Case {
        const char* name;
        Vec2 step;
        int moves;
        int clicks;
        float y;
    };
    // Three moves of 3 make 9 points, still a click. Five moves of 10 make 50, of which the first
    // 10 are spent on the decision, so y goes from -400 to -360. Ten points sideways leave the
    // finger on the 100 wide button, and a vertical view does not claim them.
    const Case cases[] = {
        {"tap", {0, 0}, 0, 1, -400},
        {"jitter below the threshold", {0, 3}, 3, 1, -400},
        {"drag", {0, 10}, 5, 0, -360}, // the first 10 points only decide that it is a scroll
        {"sideways drag is not a scroll", {10, 0}, 1, 1, -400},
    };
    for (const Case& c : cases) {
        view->jumpToTop();
        clicks = 0;
        Finger f(Vec2(250, 280));
        for (int i = 0; i < c.moves; ++i)
            f.moveBy(c.step);
        f.up();
        EXPECT_EQ(clicks, c.clicks) << c.name;
        EXPECT_FLOAT_EQ(y(), c.y) << c.name;
        // The highlight must also go when the view takes the touch over from the button.
        EXPECT_FALSE(button->isHighlighted()) << c.name;
    }

    // Scrolled out of the view, the button is clipped and cannot be pressed.
    view->jumpToBottom();
    clicks = 0;
    // With y at 0 the button sits at 100 + 580 = 680, while the view ends at 300.
    Finger f(Vec2(250, 680));
    f.up();
    EXPECT_EQ(clicks, 0);
}

TEST_F(Scrolling, JumpsAndTimedScrolls)
{
    view->jumpToBottom();
    EXPECT_EQ(y(), 0);
    view->jumpToTop();
    EXPECT_EQ(y(), -400);
    // Percent counts from the top: -400 + 25% of 400 = -300. Values above 100 are cut to 100, so
    // 180 shows the bottom.
    view->jumpToPercentVertical(25);
    EXPECT_EQ(y(), -300);
    EXPECT_FLOAT_EQ(view->getScrolledPercentVertical(), 25);
    view->jumpToPercentVertical(180);
    EXPECT_EQ(y(), 0);

    view->jumpToTop();
    // Without easing the scroll is linear, so half the time gives half the way from -400 to -200,
    // which is -300. The next 0.6 s run past the end, and y must rest exactly on the target.
    view->scrollToPercentVertical(50, 1.f, false);
    stepSeconds(0.5f);
    EXPECT_NEAR(y(), -300, 1e-2);
    stepSeconds(0.6f);
    EXPECT_EQ(y(), -200);
    EXPECT_FALSE(view->isAutoScrolling());

    // A touch stops an animated scroll where it is.
    view->scrollToBottom(1.f, true);
    stepSeconds(0.25f);
    float at = y();
    Finger f(Vec2(250, 200));
    // The finger stays down for this time, so the scroll must be stopped and not just paused for
    // one frame.
    stepSeconds(0.25f);
    EXPECT_EQ(y(), at);
    f.up();

    // Sideways the range is 200 - 1000 = -800 to 0. It starts at 0 with the left end shown, so
    // here a growing percent makes the position smaller.
    auto wide = ScrollView::create();
    wide->setDirection(ScrollView::Direction::Horizontal);
    wide->setContentSize(Size(200, 100));
    wide->setInnerContainerSize(Size(1000, 100));
    scene->addChild(wide.get());
    EXPECT_EQ(wide->getInnerContainerPosition(), Vec2(0, 0));
    wide->jumpToPercentHorizontal(50);
    EXPECT_EQ(wide->getInnerContainerPosition(), Vec2(-400, 0));
    wide->jumpToRight();
    EXPECT_EQ(wide->getInnerContainerPosition(), Vec2(-800, 0));
}

TEST_F(Scrolling, ScrollBarShowsPositionAndHidesWhenIdle)
{
    auto r = std::make_unique<BarRecorder>();
    // The director takes ownership of the renderer. This plain pointer is for reading it
    // afterwards.
    BarRecorder* recorder = r.get();
    Director::shared().setRenderer(std::move(r));
    view->setScrollBarWidth(6);
    view->setScrollBarColor(Color3B(200, 10, 10));
    view->setScrollBarOpacity(200);

    // Top shown: the bar (a third of the track, as the view is a third of the content) is at the top.
    Rect bar = view->getVerticalScrollBarRect();
    EXPECT_FLOAT_EQ(bar.size.width, 6);
    // A margin of 6 at both ends leaves a track of 188, and a third of that is about 62.7.
    EXPECT_FLOAT_EQ(bar.size.height, (200 - 12) / 3.f);
    EXPECT_FLOAT_EQ(bar.getMaxY(), 200 - 6);
    EXPECT_FLOAT_EQ(bar.getMaxX(), 300 - 6);
    view->jumpToBottom();
    EXPECT_NEAR(view->getVerticalScrollBarRect().getMinY(), 6, 1e-3);
    // A vertical view has no horizontal bar, whatever the sizes.
    EXPECT_TRUE(view->getHorizontalScrollBarRect().isEmpty());

    // Auto-hide: shown right after moving, gone a while after.
    EXPECT_EQ(view->getScrollBarOpacityNow(), 200);
    Director::shared().drawScene();
    ASSERT_EQ(recorder->quads.size(), 1u);
    EXPECT_EQ(recorder->quads[0].bl.color, Color4B(200, 10, 10, 200));
    // The left edge lies one margin and one bar width, 12 points, in from the view's right side,
    // in world coordinates.
    EXPECT_TRUE(recorder->quads[0].bl.pos.fuzzyEquals(Vec2(100 + 300 - 12, 100 + 6), 1e-3f));
    stepSeconds(0.1f);
    EXPECT_EQ(view->getScrollBarOpacityNow(), 200);
    stepSeconds(0.5f);
    EXPECT_EQ(view->getScrollBarOpacityNow(), 0);
    Director::shared().drawScene();
    // A bar faded to nothing must not be sent to the renderer at all.
    EXPECT_TRUE(recorder->quads.empty());

    Finger f(Vec2(250, 200));
    f.moveBy(Vec2(0, -20));
    // Longer than the 0.6 s after which an idle bar was gone above.
    stepSeconds(1);
    EXPECT_EQ(view->getScrollBarOpacityNow(), 200); // held down: stays
    f.up();

    view->setScrollBarAutoHideEnabled(false);
    stepSeconds(2);
    EXPECT_EQ(view->getScrollBarOpacityNow(), 200);
}

TEST_F(Scrolling, ListenerMayRemoveTheViewWhileItIsDragged)
{
    ScrollView* raw = view.get();
    view = nullptr; // only the scene holds it now
    int moved = 0;
    raw->addEventListener([&](Ref*, ScrollView::EventType t) {
        // The first move drops the scene's reference while the view is still raising the event.
        // The view has to stay usable until its own code has returned, and the test does not touch
        // raw after this.
        if (t == ScrollView::EventType::ContainerMoved && ++moved == 1)
            raw->removeFromParent();
    });
    Finger f(Vec2(250, 200));
    f.moveBy(Vec2(0, 30));
    // This move and the release must reach nobody: a view that was still listening would raise
    // moved to 2.
    f.moveBy(Vec2(0, 30));
    f.up();
    EXPECT_EQ(moved, 1);
    EXPECT_TRUE(scene->getChildren().empty());
}

TEST_F(Scrolling, ListenerMayRemoveTheViewWhileItScrollsByItself)
{
    ScrollView* raw = view.get();
    view = nullptr; // only the scene holds it now
    int moved = 0;
    raw->addEventListener([&](Ref*, ScrollView::EventType t) {
        if (t == ScrollView::EventType::ContainerMoved && ++moved == 1)
            raw->removeFromParent();
    });
    raw->scrollToBottom(0.5f, true);
    // The first frame moves the container and so removes the view. The other two must not run its
    // scroll again.
    stepFrames(3);
    EXPECT_EQ(moved, 1);
    EXPECT_TRUE(scene->getChildren().empty());
}
