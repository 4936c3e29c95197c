/*
 * Exercises buttons, image views, clipping layouts and sliders through simulated touches and a
 * renderer that records what it is given. A test adds a widget to the empty scene, moves fingers
 * over it, and then reads the click counters, the event lists or the quads of the last drawn
 * frame. The fixture owns the counters and the scene, and the recorder starts over with each
 * frame, so results have to be read before the next draw. The slider tests build on the same
 * fixture.
 */
#include "engine/render/NullRenderer.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/Touch.h"
#include "engine/nodes/Label.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Slider.h"
#include "tests/support/Headless.h"
#include "tests/support/Touches.h"

#include <gtest/gtest.h>

#include <functional>

using namespace engine;
using namespace engine::ui;

namespace {

using sw_test::Finger;
using sw_test::tap;

// Holds the batches and scissor calls of the latest frame only. References into it go stale at the
// next drawScene, because beginFrame empties the lists.
struct Recorder : NullRenderer {
    struct Batch {
        DrawState state;
        std::vector<Quad> quads;
    };
    void beginFrame(Size, Rect, Size) override
    {
        batches.clear();
        scissors.clear();
        pops = 0;
    }
    // The quads are copied, as the checks run after the draw call has returned. The inner braces
    // build the vector from the pointer range, not from two elements.
    void drawQuads(const DrawState& s, const Quad* q, size_t n) override { batches.push_back({s, {q, q + n}}); }
    void pushScissor(const Rect& r, float) override { scissors.push_back(r); }
    void popScissor(float) override { ++pops; }
    std::vector<Batch> batches;
    std::vector<Rect> scissors;
    // Counted so that a test can check that each pushed scissor was popped again.
    int pops = 0;
};

class Widgets : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        scene = runEmptyScene();
        auto r = std::make_unique<Recorder>();
        recorder = r.get();
        Director::shared().setRenderer(std::move(r));
    }
    static std::string ui(const char* file) { return dataPath(std::string("ui/") + file); }

    // A 100x40 button centred at (200, 200): world x 150..250, y 180..220.
    IntrusivePtr<Button> addButton(bool withPressed = true)
    {
        auto button = Button::create(ui("button_normal.png"), withPressed ? ui("button_pressed.png") : "",
                                     ui("button_disabled.png"));
        button->setPosition(200, 200);
        // Every button made here feeds the same clicks and events, so a test with two live buttons
        // needs a counter of its own for the second.
        button->addClickEventListener([this](Ref*) { ++clicks; });
        button->addTouchEventListener([this](Ref*, TouchEventType t) { events.push_back(t); });
        scene->addChild(button.get());
        return button;
    }
    // Draws one frame and returns the first batch that has quads. It does not check that they
    // belong to node, which only serves the failure text, so nothing else visible may be drawn
    // before it. The reference is good until the next frame.
    const Recorder::Batch& drawOnly(Node* node)
    {
        Director::shared().drawScene();
        for (const auto& b : recorder->batches)
            if (!b.quads.empty())
                return b;
        // Static so that the returned reference stays valid. The failure does not stop the test,
        // and callers that use at(0) then get an exception instead of reading past the end.
        static Recorder::Batch none;
        ADD_FAILURE() << "nothing drawn for " << node->getName();
        return none;
    }

    Scene* scene = nullptr;
    Recorder* recorder = nullptr;
    int clicks = 0;
    std::vector<TouchEventType> events;
};

// Measured along the bottom edge, so it holds for upright quads only. The same goes for the
// height, taken along the left edge.
float quadWidth(const Quad& q) { return q.br.pos.x - q.bl.pos.x; }
float quadHeight(const Quad& q) { return q.tl.pos.y - q.bl.pos.y; }

} // namespace

TEST_F(Widgets, ButtonClicksOnlyWhenTheTouchEndsOnIt)
{
    using T = TouchEventType;
    struct Case {
        const char* name;
        Vec2 down;
        std::vector<Vec2> moves;
        Vec2 up;
        int clicks;
        std::vector<T> events;
    };
    // A click needs both ends of the touch on the button, and the way between does not matter. A
    // finger that went down elsewhere is never claimed, even when it slides onto the button, so
    // the last case expects no events at all. The points (150, 180) and (250, 220) are exact
    // corners.
    const Case cases[] = {
        {"tap inside", {200, 200}, {}, {200, 200}, 1, {T::Began, T::Ended}},
        {"release outside", {200, 200}, {{300, 200}}, {300, 200}, 0, {T::Began, T::Moved, T::Canceled}},
        {"out and back in", {160, 190}, {{400, 400}, {240, 210}}, {240, 210}, 1,
         {T::Began, T::Moved, T::Moved, T::Ended}},
        {"edge counts as inside", {150, 180}, {}, {250, 220}, 1, {T::Began, T::Ended}},
        {"down outside", {100, 100}, {{200, 200}}, {200, 200}, 0, {}},
    };
    for (const Case& c : cases) {
        auto button = addButton();
        clicks = 0;
        events.clear();
        Finger f(c.down);
        for (Vec2 m : c.moves)
            f.moveTo(m);
        f.moveTo(c.up);
        f.up();
        // The final move is an extra Moved event when the finger was claimed.
        std::vector<T> expected = c.events;
        // The finger always moves to the release point before lifting, and the table leaves that
        // move out. It belongs just before the closing event: Began, Ended becomes Began, Moved,
        // Ended.
        if (!expected.empty())
            expected.insert(expected.end() - 1, T::Moved);
        EXPECT_EQ(clicks, c.clicks) << c.name;
        EXPECT_EQ(events, expected) << c.name;
        EXPECT_FALSE(button->isHighlighted()) << c.name;
        // Without this the next case would have two buttons on the same spot.
        button->removeFromParent();
    }
}

TEST_F(Widgets, DisabledButtonIgnoresTouchesAndLetsThemThrough)
{
    auto behind = Node::create();
    int behindBegan = 0;
    auto listener = EventListenerTouchOneByOne::create();
    // Counts the touch and claims it. There is no hit test, so any touch that gets past the button
    // is seen here.
    listener->onTouchBegan = [&](Touch*, Event*) { return ++behindBegan > 0; };
    Director::shared().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener.get(), behind.get());
    scene->addChild(behind.get(), -1);

    auto button = addButton();
    button->setEnabled(false);
    tap(Vec2(200, 200));
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(behindBegan, 1);
    EXPECT_EQ(button->getState(), Button::State::Disabled);
    // Being disabled must also show: the texture drawn has to be that of the disabled picture.
    EXPECT_EQ(drawOnly(button.get()).state.texture, button->getPicture(Button::State::Disabled).getFrame()->getTexture());

    button->setEnabled(true);
    tap(Vec2(200, 200));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(behindBegan, 1); // the enabled button swallows
    EXPECT_EQ(button->getState(), Button::State::Normal);
}

TEST_F(Widgets, ButtonFollowsTheFirstFingerOnly)
{
    auto button = addButton();
    Finger first(Vec2(200, 200), 1);
    // Goes down while the first finger still holds the button, and must be turned away rather than
    // queued.
    Finger second(Vec2(210, 200), 2);
    first.up();
    EXPECT_EQ(clicks, 1);
    // The second finger never belonged to the button: it cannot press it again.
    second.moveTo(Vec2(220, 205));
    EXPECT_FALSE(button->isHighlighted());
    second.up();
    EXPECT_EQ(clicks, 1);
    // A fresh touch works again, so the refused finger left nothing behind.
    tap(Vec2(200, 200));
    EXPECT_EQ(clicks, 2);
}

TEST_F(Widgets, ButtonScaledToNothingTakesNoTouch)
{
    auto button = addButton();
    // At scale 0 the transform has no inverse, so a world point cannot be mapped back into the
    // button.
    button->setScale(0);
    clicks = 0;
    {
        Finger f(Vec2(200, 200));
        f.up();
    }
    {
        Finger f(Vec2(5, 5)); // far from the button: a degenerate transform would still map it inside
        f.up();
    }
    EXPECT_EQ(clicks, 0);
    // The button must recover as soon as it has a size again.
    button->setScale(1);
    Finger f(Vec2(200, 200));
    f.up();
    EXPECT_EQ(clicks, 1);
}

TEST_F(Widgets, ButtonChangedWhilePressedDoesNotClick)
{
    struct Case {
        const char* name;
        std::function<void(Button&, Node& holder)> change;
    };
    // Each change takes away what a click needs between press and release. The last one leaves the
    // button itself alone, so its ancestors have to be looked at too.
    const Case cases[] = {
        {"disabled", [](Button& b, Node&) { b.setEnabled(false); }},
        {"hidden", [](Button& b, Node&) { b.setVisible(false); }},
        {"parent hidden", [](Button&, Node& holder) { holder.setVisible(false); }},
    };
    for (const Case& c : cases) {
        auto holder = Node::create();
        scene->addChild(holder.get());
        auto button = addButton();
        // Taken out without cleanup, so it keeps its listeners while it changes parents. The local
        // reference keeps it alive in between.
        button->removeFromParentAndCleanup(false);
        holder->addChild(button.get());
        clicks = 0;
        Finger f(Vec2(200, 200));
        c.change(*button, *holder);
        f.up();
        EXPECT_EQ(clicks, 0) << c.name;
        holder->removeFromParent();
    }

    // Taken off stage while pressed, the button never hears that finger lift;
    // back on stage it must still take new touches.
    auto button = addButton();
    clicks = 0;
    {
        Finger f(Vec2(200, 200));
        // Leaving the stage has to forget the finger as well as clear the highlight. A button
        // follows one finger at a time, so a remembered one would make it refuse the tap below.
        button->removeFromParentAndCleanup(false);
        EXPECT_FALSE(button->isHighlighted());
        scene->addChild(button.get());
    }
    tap(Vec2(200, 200));
    EXPECT_EQ(clicks, 1);
}

TEST_F(Widgets, ButtonZoomsWhilePressedAndBackOnRelease)
{
    struct Case {
        bool withPressedPicture;
        bool pressedAction;
        float zoom;
        float pressedScale;
    };
    // The pressed scale is 1 + zoom, used when there is no pressed picture or when the pressed
    // action is on. A negative zoom shrinks: 1 - 0.1 = 0.9.
    const Case cases[] = {
        {true, true, 0.1f, 1.1f},
        {true, false, 0.1f, 1.0f},  // a pressed picture is feedback enough
        {false, false, 0.1f, 1.1f}, // without one, the zoom always shows
        {true, true, -0.1f, 0.9f},  // scale effect in node files
        {false, false, 0.f, 1.0f},  // scale effect off
    };
    for (const Case& c : cases) {
        auto button = addButton(c.withPressedPicture);
        button->setZoomScale(c.zoom);
        button->setPressedActionEnabled(c.pressedAction);
        Finger f(Vec2(200, 200));
        EXPECT_FLOAT_EQ(button->getRendererScale(), c.pressedScale);
        const Quad& q = drawOnly(button.get()).quads.at(0);
        // At 1.1 the 100 wide picture is drawn 110 wide, x 145..255, and stays centred on 200.
        EXPECT_NEAR(quadWidth(q), 100 * c.pressedScale, 1e-3);
        EXPECT_NEAR((q.bl.pos.x + q.br.pos.x) / 2, 200, 1e-3); // about the centre
        // The zoom follows the highlight and not the touch: sliding off drops it and sliding back
        // brings it up again while the same finger is down.
        f.moveTo(Vec2(400, 400));
        EXPECT_FLOAT_EQ(button->getRendererScale(), 1.f);
        f.moveTo(Vec2(200, 200));
        EXPECT_FLOAT_EQ(button->getRendererScale(), c.pressedScale);
        f.up();
        EXPECT_FLOAT_EQ(button->getRendererScale(), 1.f);
        // Hits keep using the unzoomed size.
        EXPECT_EQ(button->getContentSize(), Size(100, 40));
        button->removeFromParent();
    }
}

TEST_F(Widgets, FrontButtonSwallowsTheTouch)
{
    auto back = addButton();
    int frontClicks = 0;
    auto front = Button::create(ui("button_normal.png"));
    // Covers x 170..270 and the back button 150..250, so the tap at 200 hits both and the one at
    // 152 only the back one.
    front->setPosition(220, 200);
    front->addClickEventListener([&](Ref*) { ++frontClicks; });
    scene->addChild(front.get(), 1);
    tap(Vec2(200, 200));
    EXPECT_EQ(frontClicks, 1);
    EXPECT_EQ(clicks, 0);
    tap(Vec2(152, 200)); // only on the back one
    EXPECT_EQ(clicks, 1);
}

TEST_F(Widgets, ButtonFromSpriteFramesAndMissingPictures)
{
    // Goes into the shared cache, because that is where the button looks up names of the Plist
    // kind.
    ASSERT_TRUE(SpriteFrameCache::shared().addSpriteFramesWithFile(ui("ui_atlas.plist")));
    auto button = Button::create("ui_flat.png", "no_such_frame.png", "", TextureResType::Plist);
    EXPECT_TRUE(logs.contains("Button: cannot load picture \"no_such_frame.png\""));
    // Taken from the normal picture. The missing pressed one has no say in it.
    EXPECT_EQ(button->getContentSize(), Size(40, 20));
    button->setPosition(100, 100);
    button->addClickEventListener([this](Ref*) { ++clicks; });
    scene->addChild(button.get());

    Finger f(Vec2(100, 100));
    // The pressed picture is missing: the normal one is drawn, zoomed.
    const auto& batch = drawOnly(button.get());
    EXPECT_EQ(batch.state.texture, button->getPicture(Button::State::Normal).getFrame()->getTexture());
    // 40 * 1.1 = 44, using the default zoom. The pressed action was not switched on, as without a
    // pressed picture the zoom shows anyway.
    EXPECT_NEAR(quadWidth(batch.quads.at(0)), 44, 1e-3);
    f.up();
    EXPECT_EQ(clicks, 1);

    // No picture at all still makes a working, invisible button of the size it is given.
    auto bare = Button::create("missing.png");
    EXPECT_TRUE(logs.contains("missing.png"));
    // Touches are tested against the content size, so a button without a picture can be hit once
    // it has been given one.
    bare->setContentSize(Size(50, 50));
    bare->setPosition(600, 600);
    int bareClicks = 0;
    bare->addClickEventListener([&](Ref*) { ++bareClicks; });
    scene->addChild(bare.get());
    tap(Vec2(600, 600));
    EXPECT_EQ(bareClicks, 1);
}

TEST_F(Widgets, ButtonTitleSitsInTheMiddleAndZoomsWithIt)
{
    auto button = addButton();
    button->setTitleText("Play");
    // This button has a pressed picture, so without the pressed action neither it nor its title
    // would zoom.
    button->setPressedActionEnabled(true);
    Label* title = button->getTitleRenderer();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(button->getTitleText(), "Play");
    // The middle of the 100x40 button in its own coordinates.
    EXPECT_EQ(title->getPosition(), Vec2(50, 20));
    Finger f(Vec2(200, 200));
    EXPECT_FLOAT_EQ(title->getScale(), 1.1f);
    f.up();
    EXPECT_FLOAT_EQ(title->getScale(), 1.f);
}

TEST_F(Widgets, NineSliceKeepsCornersAndStretchesTheRest)
{
    auto panel = ImageView::create(ui("panel.png")); // 30x30
    EXPECT_EQ(panel->getContentSize(), Size(30, 30));
    panel->setScale9Enabled(true);
    // The rectangle is the part that stretches. In a 30x30 picture it leaves a border of 10 on
    // each side.
    panel->setCapInsets(Rect(10, 10, 10, 10));
    // Anchored at the bottom left and placed at the origin, so quad positions equal positions
    // inside the panel.
    panel->setAnchorPoint(Vec2());
    panel->setContentSize(Size(100, 60));
    scene->addChild(panel.get());

    const auto& quads = drawOnly(panel.get()).quads;
    // Quads run row by row from the bottom left: 0 is that corner, 4 the centre and 8 the top
    // right.
    ASSERT_EQ(quads.size(), 9u);
    // Bottom-left corner: 10x10 points showing the picture's bottom-left 10x10 pixels.
    EXPECT_EQ(quadWidth(quads[0]), 10);
    EXPECT_EQ(quadHeight(quads[0]), 10);
    EXPECT_FLOAT_EQ(quads[0].tr.u, 10.f / 30);
    // v grows downwards in the texture, so the bottom edge is 1 and the top of a 10 pixel border
    // is 20/30.
    EXPECT_FLOAT_EQ(quads[0].bl.v, 1.f);
    EXPECT_FLOAT_EQ(quads[0].tl.v, 20.f / 30);
    // Centre: stretched to fill what the caps leave.
    EXPECT_EQ(quadWidth(quads[4]), 80);
    EXPECT_EQ(quadHeight(quads[4]), 40);
    // Top-right corner.
    EXPECT_EQ(quads[8].tr.pos, Vec2(100, 60));
    EXPECT_EQ(quadWidth(quads[8]), 10);

    // Narrower than both caps: they shrink together and never overlap or turn inside out.
    panel->setContentSize(Size(15, 60));
    // A new reference is taken, since this draw empties the batches that quads pointed into.
    const auto& narrow = drawOnly(panel.get()).quads;
    float covered = 0;
    for (const Quad& q : narrow) {
        // Two caps of 10 shrink to 7.5 each, which leaves nothing for the middle column. Quads
        // without any width must be left out rather than drawn empty.
        EXPECT_GT(quadWidth(q), 0);
        EXPECT_GT(quadHeight(q), 0);
        // Only the bottom row is added up. The rows above cover the same width again.
        if (q.bl.pos.y == 0)
            covered += quadWidth(q);
    }
    EXPECT_FLOAT_EQ(covered, 15);
}

TEST_F(Widgets, ImageViewStretchesAndReadsRotatedFrames)
{
    ASSERT_TRUE(SpriteFrameCache::shared().addSpriteFramesWithFile(ui("ui_atlas.plist")));
    auto image = ImageView::create("ui_turned.png", TextureResType::Plist);
    EXPECT_EQ(image->getContentSize(), Size(30, 10));
    image->setPosition(300, 300);
    scene->addChild(image.get());
    const Quad& q = drawOnly(image.get()).quads.at(0);
    // 30x10 around (300, 300). The size is that of the upright picture, although it is stored as
    // 10x30.
    EXPECT_EQ(q.bl.pos, Vec2(285, 295));
    EXPECT_EQ(q.tr.pos, Vec2(315, 305));
    // Stored a quarter turn clockwise at (40, 0), 10 wide and 30 high in the 64x64 atlas.
    EXPECT_FLOAT_EQ(q.tl.u, 50.f / 64);
    EXPECT_FLOAT_EQ(q.tl.v, 0);
    EXPECT_FLOAT_EQ(q.br.u, 40.f / 64);
    EXPECT_FLOAT_EQ(q.br.v, 30.f / 64);

    // Without nine-slicing the one quad is stretched to the new size.
    image->setContentSize(Size(60, 40));
    const Quad& big = drawOnly(image.get()).quads.at(0);
    EXPECT_EQ(quadWidth(big), 60);
    EXPECT_EQ(quadHeight(big), 40);
}

TEST_F(Widgets, ClippingLayoutScissorsItsChildrenAndHidesTheirTouches)
{
    auto layout = Layout::create();
    layout->setContentSize(Size(200, 100));
    layout->setPosition(100, 100);
    layout->setClippingEnabled(true);
    layout->setBackGroundColor(Color3B(10, 20, 30));
    scene->addChild(layout.get());
    auto button = Button::create(ui("button_normal.png"));
    button->setPosition(200, 100); // straddles the top edge: world y 180..220, layout up to 200
    button->addClickEventListener([this](Ref*) { ++clicks; });
    layout->addChild(button.get());

    Director::shared().drawScene();
    ASSERT_EQ(recorder->scissors.size(), 1u);
    // The layout's own rectangle in world coordinates, not cut to its children.
    EXPECT_EQ(recorder->scissors[0], Rect(100, 100, 200, 100));
    // One push and one pop: an unbalanced scissor would clip whatever is drawn next.
    EXPECT_EQ(recorder->pops, 1);
    ASSERT_EQ(recorder->batches.size(), 2u); // background, then the button
    EXPECT_EQ(recorder->batches[0].state.texture, nullptr);
    EXPECT_EQ(recorder->batches[0].quads[0].bl.color, Color4B(10, 20, 30, 255));

    tap(Vec2(300, 210)); // on the button, but clipped away
    EXPECT_EQ(clicks, 0);
    // Inside both the button and the layout. x 300 is the layout's right edge, which still counts
    // as inside.
    tap(Vec2(300, 190));
    EXPECT_EQ(clicks, 1);
}

TEST_F(Widgets, HiddenAncestorHidesTheButtonFromTouches)
{
    auto holder = Node::create();
    scene->addChild(holder.get());
    auto button = Button::create(ui("button_normal.png"));
    button->setPosition(200, 200);
    button->addClickEventListener([this](Ref*) { ++clicks; });
    holder->addChild(button.get());
    // Only the parent is hidden. The button's own visible flag stays on, so the touch test has to
    // walk up the tree.
    holder->setVisible(false);
    tap(Vec2(200, 200));
    EXPECT_EQ(clicks, 0);
}

// ---------------------------------------------------------------- slider

namespace {
class SliderTest : public Widgets {
protected:
    // 200 wide, centred at (400, 300): world x 300..500.
    IntrusivePtr<Slider> addSlider()
    {
        auto slider = Slider::create(ui("slider_bar.png"), ui("slider_ball.png"));
        // The progress picture is not part of create. Without this call there would be no middle
        // batch to check in the drawing test.
        slider->loadProgressBarTexture(ui("slider_progress.png"));
        slider->setPosition(400, 300);
        slider->addEventListener([this](Ref*, Slider::EventType t) { sliderEvents.push_back(t); });
        scene->addChild(slider.get());
        return slider;
    }
    std::vector<Slider::EventType> sliderEvents;
};
} // namespace

TEST_F(SliderTest, PercentFollowsTheDrag)
{
    auto slider = addSlider();
    EXPECT_EQ(slider->getContentSize(), Size(200, 10));
    struct Step {
        Vec2 to;
        int percent;
    };
    // The percent is (x - 300) / 2, cut to 0..100: 334 gives 17, 700 gives 100 and 250 gives 0.
    const Step steps[] = {
        {{350, 300}, 25}, {{400, 330}, 50}, // off the bar vertically still tracks
        {{500, 300}, 100}, {{700, 300}, 100}, {{250, 250}, 0}, {{334, 300}, 17},
    };
    // The press already sets the ball to the finger, but 0 is where it stands, so no change is
    // reported for it.
    Finger f(Vec2(300, 300));
    EXPECT_EQ(slider->getPercent(), 0);
    for (const Step& s : steps) {
        f.moveTo(s.to);
        EXPECT_EQ(slider->getPercent(), s.percent) << s.to.x << "," << s.to.y;
    }
    f.up();
    using E = Slider::EventType;
    // Six moves give five changes, because going from 500 to 700 leaves the percent at 100.
    std::vector<E> expected{E::SlideBallDown, E::PercentChanged, E::PercentChanged, E::PercentChanged,
                            E::PercentChanged, E::PercentChanged, E::SlideBallUp};
    EXPECT_EQ(sliderEvents, expected);
}

TEST_F(SliderTest, TouchOnTheBarJumpsAndTheBallIsHitBeyondIt)
{
    auto slider = addSlider();
    tap(Vec2(450, 302));
    EXPECT_EQ(slider->getPercent(), 75);
    // The ball (20x20) reaches above the 10-high bar.
    slider->setPercent(100);
    // Beyond the bar's right end and above its top at 305, so only the ball can take this touch.
    // The position is cut back to 100.
    tap(Vec2(505, 308));
    EXPECT_EQ(slider->getPercent(), 100);
    EXPECT_EQ(sliderEvents.front(), Slider::EventType::SlideBallDown);
    sliderEvents.clear();
    tap(Vec2(400, 340)); // above everything
    EXPECT_TRUE(sliderEvents.empty());

    slider->setEnabled(false);
    // An enabled slider would go to 5 here.
    tap(Vec2(310, 300));
    EXPECT_EQ(slider->getPercent(), 100);
}

TEST_F(SliderTest, DrawsBarProgressAndBall)
{
    auto slider = addSlider();
    slider->setPercent(30);
    Director::shared().drawScene();
    // Drawn from back to front: bar, progress, ball.
    ASSERT_EQ(recorder->batches.size(), 3u);
    const Quad& progress = recorder->batches[1].quads.at(0);
    EXPECT_NEAR(quadWidth(progress), 60, 1e-3);
    // The picture is cut at 30% of its width to match the 60 points drawn. Squeezing it would
    // leave u at 1.
    EXPECT_NEAR(progress.br.u, 0.3f, 1e-5); // cut, not squeezed
    const Quad& ball = recorder->batches[2].quads.at(0);
    // 300 + 30% of 200 = 360.
    EXPECT_NEAR((ball.bl.pos.x + ball.br.pos.x) / 2, 360, 1e-3);
    slider->setPercent(250);
    EXPECT_EQ(slider->getPercent(), 100);
}

TEST_F(SliderTest, DisabledMidDragOrSecondFingerLeavesTheBall)
{
    auto slider = addSlider();
    Finger f(Vec2(300, 300), 1);
    f.moveTo(Vec2(350, 300));
    EXPECT_EQ(slider->getPercent(), 25);
    // A second finger on the bar does not take the ball from the first.
    Finger other(Vec2(450, 300), 2);
    // Would give 90 if the second finger were followed.
    other.moveTo(Vec2(480, 300));
    EXPECT_EQ(slider->getPercent(), 25);
    slider->setEnabled(false);
    // Disabling takes effect in the middle of a drag: this move would otherwise give 75.
    f.moveTo(Vec2(450, 300));
    EXPECT_EQ(slider->getPercent(), 25);
    f.up();
    other.up();
    using E = Slider::EventType;
    // The ball's release is reported once, even though the slider was disabled before the finger
    // lifted. The second finger adds no events.
    std::vector<E> expected{E::SlideBallDown, E::PercentChanged, E::SlideBallUp};
    EXPECT_EQ(sliderEvents, expected);
}

TEST_F(SliderTest, ListenerMayRemoveTheSliderAsTheBallGoesDown)
{
    // The temporary reference ends with this statement, so the removal below lets go of the last
    // one the test knows of.
    Slider* slider = addSlider().get(); // only the scene holds it now
    bool removed = false;
    // The touch listener runs inside the slider's own handling of the press, so the slider has to
    // outlive its removal until that handling is finished.
    slider->addTouchEventListener([&](Ref*, TouchEventType t) {
        if (t == TouchEventType::Began) {
            removed = true;
            slider->removeFromParent();
        }
    });
    Finger f(Vec2(350, 300));
    // The finger goes on after the slider has left the scene, and neither this move nor the
    // release may reach it.
    f.moveTo(Vec2(400, 300));
    f.up();
    EXPECT_TRUE(removed);
    EXPECT_TRUE(scene->getChildren().empty());
}
