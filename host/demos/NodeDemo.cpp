/*
 * Builds a single scene that shows the engine's node kinds side by side: sprites, labels, a menu,
 * progress timers, drawn shapes, a clipped parallax, widgets and particles. The entry function
 * loads the atlas, then hands the scene to one helper per group, and each helper places its pieces
 * at fixed scene coordinates with a caption beneath. The helpers' own pointers end with the call,
 * so the parent a piece was added to is what keeps it alive. Callbacks and timers hold plain
 * pointers to nodes of this same scene, so those nodes must stay in it as long as the callbacks
 * can run.
 */
#include "host/demos/NodeDemo.h"

#include "engine/actions/ActionAnimate.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/nodes/ClippingRectangleNode.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Menu.h"
#include "engine/nodes/ParallaxNode.h"
#include "engine/nodes/ParticleSystem.h"
#include "engine/nodes/ProgressTimer.h"
#include "engine/nodes/Sprite.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"

#include <cmath>
#include <memory>

namespace host {
using namespace engine;
namespace {

constexpr const char* kAtlas = "images/demo/atlas.plist";
const Color3B kInk(40, 32, 28);

// A small caption under a demo piece.
void caption(Node* parent, const char* text, Vec2 at)
{
    // Order 5 keeps the text above the demo pieces, which are added to the scene at orders 0 to 3.
    auto label = Label::createWithSystemFont(text, "Arial", 22);
    label->setColor(kInk);
    label->setPosition(at);
    parent->addChild(label.get(), 5);
}

void addSprites(Scene* scene)
{
    auto tower = Sprite::create("images/demo/tower.png");
    tower->setPosition(90, 620);
    scene->addChild(tower.get());
    caption(scene, "sprite", Vec2(90, 515));

    auto gem = Sprite::createWithSpriteFrameName("demo_gem.png");
    gem->setPosition(250, 620);
    gem->setScale(1.5f);
    scene->addChild(gem.get());
    caption(scene, "rotated frame", Vec2(250, 515));

    // The coin takes turns with the gem, to show frame animation.
    auto animation = make_intrusive<Animation>();
    // The frames are looked up by name in the shared cache, so the atlas must be loaded by then. A
    // name that isn't found is skipped and the animation simply gets shorter.
    for (const char* name : {"demo_coin.png", "demo_gem.png"})
        if (auto frame = SpriteFrameCache::shared().getSpriteFrameByName(name))
            animation->addSpriteFrame(frame);
    // Two frames at 0.6 seconds each make a loop of 1.2 seconds.
    animation->setDelayPerUnit(0.6f);
    auto flipBook = Sprite::createWithSpriteFrameName("demo_coin.png");
    flipBook->setPosition(410, 620);
    scene->addChild(flipBook.get());
    // Without an animation the sprite stays in place and shows the coin alone.
    if (auto animate = Animate::create(animation))
        flipBook->runAction(RepeatForever::create(animate));
    caption(scene, "animation", Vec2(410, 515));

    auto panel = Sprite::create("images/demo/panel.png");
    // The middle third in both directions is the part that stretches, so the corners keep their
    // shape when the size below differs from the picture's.
    panel->setCenterRectNormalized(Rect(1.f / 3, 1.f / 3, 1.f / 3, 1.f / 3));
    panel->setContentSize(Size(260, 130));
    panel->setPosition(640, 620);
    scene->addChild(panel.get());
    auto inside = Label::createWithSystemFont("nine-slice panel", "Arial", 24);
    // Child positions count from the panel's lower left corner; (130, 65) is half of 260 by 130,
    // which centres the text.
    inside->setPosition(130, 65);
    panel->addChild(inside.get());
    caption(scene, "nine-slice", Vec2(640, 515));
}

void addLabels(Scene* scene)
{
    auto bitmap = Label::createWithBMFont("images/demo/blocky.fnt", "BITMAP FONT\nWAVE 3: 100%", TextHAlignment::Center);
    bitmap->setPosition(915, 625);
    bitmap->setColor(Color3B(242, 193, 78));
    scene->addChild(bitmap.get());
    caption(scene, "bitmap label", Vec2(915, 515));

    auto outlined = Label::createWithTTF("Stonewatch", TrueTypeFont::systemFontPath("Arial Bold"), 44);
    outlined->setTextColor(Color4B(242, 193, 78, 255));
    outlined->enableOutline(Color4B(40, 32, 28, 255), 3);
    // The y axis points up, so the offset (3, -3) drops the shadow to the right and down.
    outlined->enableShadow(Color4B(0, 0, 0, 120), Size(3, -3), 2);
    outlined->setPosition(1190, 675);
    scene->addChild(outlined.get());

    auto wrapped = Label::createWithSystemFont("A TrueType label that wraps inside a box of 260 points.", "Arial", 22,
                                               Size(260, 0), TextHAlignment::Center);
    wrapped->setColor(kInk);
    wrapped->setPosition(1190, 600);
    scene->addChild(wrapped.get());
    caption(scene, "TrueType labels", Vec2(1190, 515));
}

void addMenu(Scene* scene)
{
    // Made before the items, because their callbacks write to it through a plain pointer.
    auto status = Label::createWithSystemFont("tap a button", "Arial", 22);
    status->setColor(kInk);
    status->setPosition(190, 250);
    scene->addChild(status.get());

    // The outer lambda borrows locals and is only used inside this function, while the callback it
    // creates outlives the call and so copies both pointers. Only the address of the text is kept:
    // pass string literals, not a temporary buffer.
    auto makeItem = [&](const char* text) {
        auto item = MenuItemImage::create("images/demo/button.png", "images/demo/button_selected.png", "",
                                          [label = status.get(), text](Ref*) {
                                              label->setString(std::string("pressed: ") + text);
                                          });
        auto title = Label::createWithSystemFont(text, "Arial Bold", 28);
        title->setPosition(100, 32);
        item->addChild(title.get(), 1);
        return item;
    };
    auto play = makeItem("Play");
    auto options = makeItem("Options");
    auto menu = Menu::create({play.get(), options.get()});
    menu->alignItemsVertically(16);
    menu->setPosition(190, 360);
    scene->addChild(menu.get());
    caption(scene, "menu", Vec2(190, 210));
}

void addProgress(Scene* scene)
{
    auto back = Sprite::create("images/demo/bar_back.png");
    back->setPosition(560, 380);
    scene->addChild(back.get());
    // Sits at the same position as the empty bar and is added after it, so the filled part covers
    // the background.
    auto bar = ProgressTimer::create(Sprite::create("images/demo/bar.png").get());
    bar->setType(ProgressTimer::Type::Bar);
    // The midpoint at x 0 pins the left edge, and the change rate (1, 0) lets only the width
    // follow the percentage, so the bar grows to the right.
    bar->setMidpoint(Vec2(0, 0.5f));
    bar->setBarChangeRate(Vec2(1, 0));
    bar->setPosition(560, 380);
    scene->addChild(bar.get());
    caption(scene, "bar progress", Vec2(560, 330));

    auto ringBack = Sprite::create("images/demo/ring.png");
    // The same picture, faint at 70 of 255, marks the part of the ring that isn't filled yet.
    ringBack->setOpacity(70);
    ringBack->setPosition(860, 380);
    scene->addChild(ringBack.get());
    auto radial = ProgressTimer::create(Sprite::create("images/demo/ring.png").get());
    radial->setType(ProgressTimer::Type::Radial);
    radial->setPosition(860, 380);
    scene->addChild(radial.get());
    caption(scene, "radial progress", Vec2(860, 300));

    // Both fill over four seconds, then start again.
    // Plain pointers: the timer's callbacks die with it, and both timers live as long as the scene.
    auto time = std::make_shared<float>(0.f);
    // One timer on the bar drives both pieces, with interval 0 for a call every frame. The elapsed
    // time is shared, so copies of the callback would still advance one count. The remainder
    // carries over at the wrap: 3.9 plus a step of 0.2 gives 0.1, which is 2.5 percent.
    bar->schedule(
        [barTimer = bar.get(), radialTimer = radial.get(), time](float dt) {
            *time = std::fmod(*time + dt, 4.f);
            barTimer->setPercentage(*time / 4.f * 100);
            radialTimer->setPercentage(*time / 4.f * 100);
        },
        0, "demo_progress");
    // Shown only until the first tick, which sets both to the same value counted from zero.
    bar->setPercentage(35);
    radial->setPercentage(65);
}

void addShapes(Scene* scene)
{
    auto shapes = DrawNode::create(3);
    // The points below are relative to this position. The last dot, i = 5, has x = 20 + 320 = 340,
    // so it lands at x 760 in the scene.
    shapes->setPosition(420, 60);
    shapes->drawSolidRect(Vec2(0, 0), Vec2(120, 80), Color4F(Color3B(95, 158, 58)));
    shapes->drawRect(Vec2(0, 0), Vec2(120, 80), Color4F(Color3B(kInk)));
    shapes->drawPolygon({Vec2(150, 0), Vec2(230, 0), Vec2(250, 50), Vec2(190, 90), Vec2(130, 50)},
                        Color4F(Color3B(143, 211, 255)), 3, Color4F(Color3B(kInk)));
    shapes->drawCircle(Vec2(310, 45), 40, 0, 48, true, Color4F(Color3B(200, 69, 60)));
    shapes->drawSolidCircle(Vec2(310, 45), 16, 32, Color4F(Color3B(242, 193, 78)));
    shapes->drawSegment(Vec2(0, 120), Vec2(360, 120), 5, Color4F(Color3B(155, 106, 60)));
    for (int i = 0; i < 6; ++i)
        shapes->drawDot(Vec2(20.f + 64.f * static_cast<float>(i), 150), 7, Color4F(Color3B(128, 88, 200)));
    scene->addChild(shapes.get());
    caption(scene, "draw node", Vec2(600, 30));
}

void addClipping(Scene* scene)
{
    // The rectangle is in the node's own coordinates; with the position below, the window covers x
    // 980 to 1220 and y 60 to 180 of the scene.
    auto clip = ClippingRectangleNode::create(Rect(0, 0, 240, 120));
    clip->setPosition(980, 60);
    scene->addChild(clip.get());
    // A parallax layer of stripes larger than the window, drifting inside it.
    auto parallax = ParallaxNode::create();
    auto stripes = Sprite::create("images/demo/stripes.png");
    // With the anchor in the lower left corner, the offset (-40, -20) places that corner just
    // outside the window.
    stripes->setAnchorPoint(Vec2());
    // The ratio sets how much of the parallax node's movement a child follows. When the node
    // swings 60 points, the stripes move 30 and the tower 60, which gives the depth; the y ratio
    // of 0 keeps both level.
    parallax->addChild(stripes.get(), 0, Vec2(0.5f, 0), Vec2(-40, -20));
    auto tower = Sprite::create("images/demo/tower.png");
    parallax->addChild(tower.get(), 1, Vec2(1, 0), Vec2(120, 60));
    clip->addChild(parallax.get());
    auto time = std::make_shared<float>(0.f);
    // The sine keeps x between -60 and 60, and a full swing takes about 6.3 seconds.
    parallax->schedule(
        [node = parallax.get(), time](float dt) {
            *time += dt;
            node->setPositionX(60 * std::sin(*time));
        },
        0, "demo_parallax");

    // Added to the scene rather than to the clipping node, so the border's outer half isn't cut
    // off; order 1 puts it above the moving content.
    auto frame = DrawNode::create(2);
    frame->drawRect(Vec2(0, 0), Vec2(240, 120), Color4F(Color3B(kInk)));
    frame->setPosition(980, 60);
    scene->addChild(frame.get(), 1);
    caption(scene, "clipped parallax", Vec2(1100, 30));
}

// The UI widgets and a particle emitter share the free space on the right.
void addWidgets(Node* scene)
{
    auto status = Label::createWithSystemFont("widgets", "Arial", 22);
    status->setColor(kInk);
    status->setPosition(1120, 300);
    scene->addChild(status.get(), 5);

    auto button = ui::Button::create("images/demo/button.png", "images/demo/button_selected.png");
    button->setTitleText("Press");
    button->setTitleFontSize(26);
    button->setPressedActionEnabled(true);
    button->setZoomScale(0.1f);
    button->setPosition(Vec2(1070, 430));
    button->addClickEventListener([label = status.get()](Ref*) { label->setString("button pressed"); });
    scene->addChild(button.get(), 2);

    auto slider = ui::Slider::create();
    slider->loadBarTexture("images/demo/bar_back.png");
    slider->loadProgressBarTexture("images/demo/bar.png");
    slider->loadSlidBallTextureNormal("images/demo/spark.png");
    slider->setScale(0.6f, 1.f);
    slider->setPercent(40);
    slider->setPosition(Vec2(1070, 350));
    // The slider's own listener holds it by plain pointer, since an owning one would make the
    // slider keep itself alive. It is attached after the percentage is set to 40, so the status
    // still reads "widgets" until the slider is used.
    slider->addEventListener([label = status.get(), s = slider.get()](Ref*, ui::Slider::EventType) {
        label->setString("slider " + std::to_string(s->getPercent()) + "%");
    });
    scene->addChild(slider.get(), 2);

    auto sparks = ParticleSystemQuad::create("images/demo/sparks.plist");
    sparks->setPosition(1270, 330);
    scene->addChild(sparks.get(), 3);
    caption(scene, "particles", Vec2(1270, 300));
}

} // namespace

// Gives the caller ownership of the finished scene, or null when the scene can't be created.
IntrusivePtr<Scene> makeNodeDemoScene()
{
    auto scene = Scene::create();
    if (!scene)
        return nullptr;
    // Has to come before addSprites, which asks the cache for frames by name.
    if (!SpriteFrameCache::shared().addSpriteFramesWithFile(kAtlas))
        log("NodeDemo: atlas [%s] is missing; run tools/make-demo-art", kAtlas);
    auto background = LayerColor::create(Color4B(214, 236, 250, 255));
    // Order -10 keeps the background behind every piece, whatever is added later at order 0 or
    // above.
    scene->addChild(background.get(), -10);
    addSprites(scene.get());
    addLabels(scene.get());
    addMenu(scene.get());
    addProgress(scene.get());
    addShapes(scene.get());
    addClipping(scene.get());
    addWidgets(scene.get());

    // Back on the first screen leaves the app, as on a phone.
    auto back = EventListenerKeyboard::create();
    back->onKeyReleased = [](KeyCode key, Event*) {
        if (key == KeyCode::Back)
            Director::shared().end();
    };
    Director::shared().getEventDispatcher().addEventListenerWithSceneGraphPriority(back.get(), scene.get());
    return scene;
}

} // namespace host
