// The engine's node kinds as node files know them: their type names and the
// properties each takes, booked with the object factory.
#include "engine/base/Log.h"
#include "engine/nodes/Menu.h"
#include "engine/nodes/MenuItem.h"
#include "engine/nodes/ParallaxNode.h"
#include "engine/nodes/ParticleSystem.h"
#include "engine/nodes/ProgressTimer.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/ShaderCache.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "framework/CustomShadersCache.h"
#include "framework/ImageManager.h"
#include "framework/base/ValueFormats.h"
#include "framework/kxObjectFactory.h"
#include "framework/xmlLoader.h"

using engine::IntrusivePtr;
using engine::Node;
using Others = kxObjectFactory::OtherKinds;

namespace {

void runAction(Node& node, std::string_view v)
{
    if (IntrusivePtr<engine::Action> action = xmlLoader::load_action(v))
        node.runAction(action);
}

// An 'x' in the text means separate factors, so "2x0.5" doubles the width and halves the height;
// "1.5" scales both axes alike.
void setScale(Node& node, std::string_view v)
{
    if (v.find('x') != std::string_view::npos) {
        const engine::Vec2 scale = strToPoint(v);
        node.setScale(scale.x, scale.y);
    } else {
        node.setScale(strToFloat(v));
    }
}

// The two built-in names come from the engine's shared cache; any other text is a path stem from
// which CustomShadersCache builds a new program at each call, so nodes naming the same shader get
// a program each. When none can be had the node keeps the program it has, and the failure is
// logged.
void setShaderProgram(Node& node, std::string_view v)
{
    IntrusivePtr<engine::ShaderProgram> program;
    if (v == engine::ShaderCache::kGrayscale || v == engine::ShaderCache::kDefault)
        program = engine::ShaderCache::shared().getProgram(v);
    else
        program = CustomShadersCache::shared().program(v);
    if (program)
        node.setShaderProgram(program);
    else
        engine::log("cannot create GL shader program by name or path: [%.*s]", static_cast<int>(v.size()), v.data());
}

// An empty setter: a name booked with it is known to the factory, yet setting it leaves the node
// unchanged.
void nothing(Node&, std::string_view) {}

// The typed setters only parse the text with a ValueFormats function and pass the result to the
// engine, so how a point, colour or flag may be spelled is decided there and not here.
void bookNode(kxObjectFactory::Booking<Node> node)
{
    node.property("type", nothing)
        .property("pos", [](Node& n, std::string_view v) { n.setPosition(strToPoint(v)); })
        .property("x", [](Node& n, std::string_view v) { n.setPositionX(strToFloat(v)); })
        .property("y", [](Node& n, std::string_view v) { n.setPositionY(strToFloat(v)); })
        .property("scale", setScale)
        .property("rotation", [](Node& n, std::string_view v) { n.setRotation(strToFloat(v)); })
        .property("strech", [](Node& n, std::string_view v) { applyStrech(n, strToStrech(v)); })
        .property("size", [](Node& n, std::string_view v) { n.setContentSize(strToSize(v)); })
        .property("visible", [](Node& n, std::string_view v) { n.setVisible(strToBool(v)); })
        .property("z", [](Node& n, std::string_view v) { n.setLocalZOrder(strToInt(v)); })
        .property("globalzorder",
                  [](Node& n, std::string_view v) { n.setGlobalZOrder(static_cast<float>(strToInt(v))); })
        .property("center", [](Node& n, std::string_view v) { n.setAnchorPoint(strToPoint(v)); })
        .property("tag", [](Node& n, std::string_view v) { n.setTag(strToInt(v)); })
        .property("cascadecolor", [](Node& n, std::string_view v) { n.setCascadeColorEnabled(strToBool(v)); })
        .property("cascadeopacity", [](Node& n, std::string_view v) { n.setCascadeOpacityEnabled(strToBool(v)); })
        .property("name", [](Node& n, std::string_view v) { n.setName(v); })
        // The engine's opacity is one byte; larger values keep their low 8 bits.
        .property("opacity",
                  [](Node& n, std::string_view v) {
                      // Going through unsigned makes the cut well defined for negative numbers
                      // too: 300 becomes 44, 256 becomes 0 and -1 becomes 255.
                      n.setOpacity(static_cast<uint8_t>(static_cast<unsigned>(strToInt(v)) & 0xFFu));
                  })
        .property("color", [](Node& n, std::string_view v) { n.setColor(strToColor3B(v)); })
        .property("animation", runAction)
        .property("action", runAction)
        .property("mousescrollenabled", nothing)
        .property("mousescrollspeed", nothing)
        .property("progressimage", nothing)
        .property("shaderprogram", setShaderProgram);
}

// The image manager's frame of that name, else the engine cache's frame,
// else the texture file of that path.
void showImage(engine::Sprite& sprite, std::string_view image)
{
    IntrusivePtr<engine::SpriteFrame> frame = ImageManager::shared().spriteFrame(image);
    if (!frame)
        frame = engine::SpriteFrameCache::shared().getSpriteFrameByName(image);
    if (frame)
        sprite.setSpriteFrame(frame);
    else
        sprite.setTexture(image);
    // The nine-slice table is asked by the same image name whichever source supplied the picture;
    // a name without an entry changes nothing.
    xmlLoader::check9Scale(&sprite, image);
}

// The widgets look frames up by name in the engine's shared cache only. The
// image manager's frame of that name is lent to that cache for the one load,
// so that it does not outlive its scope there; without one the name is a file.
template <class Load>
void loadWidgetPicture(std::string_view picture, Load load)
{
    using engine::ui::TextureResType;
    const std::string name(picture);
    IntrusivePtr<engine::SpriteFrame> frame = ImageManager::shared().spriteFrame(name);
    if (!frame) {
        load(name, TextureResType::Local);
        return;
    }
    engine::SpriteFrameCache& cache = engine::SpriteFrameCache::shared();
    auto own = cache.frames().find(name);
    // A frame already cached under this name is held by a counted pointer, because adding the lent
    // frame takes its place in the cache and could drop its last reference.
    IntrusivePtr<engine::SpriteFrame> previous = own == cache.frames().end() ? nullptr : own->second;
    cache.addSpriteFrame(frame, name);
    load(name, TextureResType::Plist);
    // Leaves the cache as it was found: the earlier frame goes back under its name, or, where
    // there was none, the lent one is removed. Without this, later lookups by that name would get
    // the image manager's frame.
    if (previous)
        cache.addSpriteFrame(previous, name);
    else
        cache.removeSpriteFrameByName(name);
}

// A button's picture of one state: its loader by the state.
template <void (engine::ui::Button::*Load)(std::string_view, engine::ui::TextureResType)>
void setButtonPicture(engine::ui::Button& button, std::string_view v)
{
    // The loader is a template argument and not a parameter, so each instantiation has the
    // (button, text) signature that property() takes.
    loadWidgetPicture(v, [&button](const std::string& name, engine::ui::TextureResType type) {
        (button.*Load)(name, type);
    });
}

void setCallback(engine::MenuItem& item, std::string_view v)
{
    // A description that resolves to no callback leaves the item with the one it already had.
    if (kxCallback callback = xmlLoader::get_callback_by_description(v))
        item.setCallback(std::move(callback));
}

// Books the widgets. book() ties a kind to the type name used in node files, while kind() adds
// properties to a kind without naming it, as for the layout below.
void bookWidgets(kxObjectFactory& factory)
{
    using engine::ui::Button;
    factory.book<Button>("ui_button")
        .property("imageN", setButtonPicture<&Button::loadTextureNormal>)
        .property("imageS", setButtonPicture<&Button::loadTexturePressed>)
        .property("imageD", setButtonPicture<&Button::loadTextureDisabled>)
        .property("callback",
                  [](Button& button, std::string_view v) {
                      if (kxCallback callback = xmlLoader::get_callback_by_description(v))
                          button.addClickEventListener(std::move(callback));
                  })
        .property("scale_effect", [](Button& button, std::string_view v) {
            const bool on = strToBool(v);
            // The two settings go together: the flag switches the pressed reaction and the zoom
            // scale gives its size. Switched off, both go back to nothing, 0 and false.
            button.setZoomScale(on ? -0.1f : 0.f);
            button.setPressedActionEnabled(on);
        });
    factory.book<engine::ui::ImageView>("ui_image")
        .property("image",
                  [](engine::ui::ImageView& view, std::string_view v) {
                      loadWidgetPicture(v, [&view](const std::string& name, engine::ui::TextureResType type) {
                          view.loadTexture(name, type);
                      });
                  })
        .property("scale_9", [](engine::ui::ImageView& view, std::string_view v) {
            // Naming the property turns nine-slice on; the value carries only the inset rectangle,
            // so there is no text that turns the mode off.
            view.setScale9Enabled(true);
            view.setCapInsets(strToRect(v));
        });
    factory.kind<engine::ui::Layout>().property("clipping",
                                                [](engine::ui::Layout& layout, std::string_view) {
                                                    // The property works by being present; its value is
                                                    // not read.
                                                    layout.setClippingEnabled(true);
                                                });
    using engine::ui::ScrollView;
    factory.book<ScrollView>("ui_scroll")
        .property("direction",
                  [](ScrollView& scroll, std::string_view v) {
                      using Direction = ScrollView::Direction;
                      // Only the exact words vertical and both are told apart. Anything else, an
                      // empty value or a misspelling included, scrolls horizontally.
                      scroll.setDirection(v == "vertical" ? Direction::Vertical
                                          : v == "both"   ? Direction::Both
                                                          : Direction::Horizontal);
                  })
        .property("inner_pos",
                  [](ScrollView& scroll, std::string_view v) { scroll.setInnerContainerPosition(strToPoint(v)); })
        .property("inner_size",
                  [](ScrollView& scroll, std::string_view v) { scroll.setInnerContainerSize(strToSize(v)); })
        .property("inertiascroll",
                  [](ScrollView& scroll, std::string_view v) { scroll.setInertiaScrollEnabled(strToBool(v)); })
        .property("bounce", [](ScrollView& scroll, std::string_view v) { scroll.setBounceEnabled(strToBool(v)); })
        .property("scrollbarwidth",
                  [](ScrollView& scroll, std::string_view v) { scroll.setScrollBarWidth(strToFloat(v)); })
        .property("scrollbarcolor",
                  [](ScrollView& scroll, std::string_view v) { scroll.setScrollBarColor(strToColor3B(v)); })
        .property("scrollbarcolor4",
                  [](ScrollView& scroll, std::string_view v) {
                      // The bar's colour setter takes no alpha, so the fourth component goes in
                      // separately as opacity: red 255, green 0, blue 0, alpha 128 gives a red bar
                      // at opacity 128.
                      const engine::Color4B color = strToColor4B(v);
                      scroll.setScrollBarColor(engine::Color3B(color.r, color.g, color.b));
                      scroll.setScrollBarOpacity(color.a);
                  })
        .property("scrollbarautohide",
                  [](ScrollView& scroll, std::string_view v) { scroll.setScrollBarAutoHideEnabled(strToBool(v)); });
}

void bookProgressTimer(kxObjectFactory::Booking<engine::ProgressTimer> timer)
{
    using engine::ProgressTimer;
    // Only a progress timer takes these; on other kinds they go on to the extension.
    timer
        .property("image",
                  [](ProgressTimer& t, std::string_view v) {
                      // Logged by the image manager when there is no such picture; the old sprite stays.
                      if (IntrusivePtr<engine::Sprite> sprite = ImageManager::shared().sprite(v))
                          t.setSprite(sprite);
                  })
        .property("blending",
                  [](ProgressTimer& t, std::string_view v) {
                      // Acts on the sprite the timer holds at this moment: set blending after
                      // image, since a sprite put in later comes with its own blend function, and
                      // a timer without a sprite ignores the value.
                      if (engine::Sprite* sprite = t.getSprite())
                          sprite->setBlendFunc(strToBlendFunc(v));
                  })
        .property(
            "progresstype",
            [](ProgressTimer& t, std::string_view v) {
                t.setType(v == "radial" ? ProgressTimer::Type::Radial : ProgressTimer::Type::Bar);
            },
            Others::pass)
        .property(
            "percent", [](ProgressTimer& t, std::string_view v) { t.setPercentage(strToFloat(v)); }, Others::pass)
        .property(
            "midpoint", [](ProgressTimer& t, std::string_view v) { t.setMidpoint(strToPoint(v)); }, Others::pass)
        .property(
            "barchangerate", [](ProgressTimer& t, std::string_view v) { t.setBarChangeRate(strToPoint(v)); },
            Others::pass);
}

} // namespace

// Fills the factory with the engine's kinds. A kind's name and setters must be booked before the
// first node file using them is read, because an element is matched against what the factory holds
// at that time.
void registerEngineTypes(kxObjectFactory& factory)
{
    bookNode(factory.book<engine::Node>("node"));
    factory.book<engine::Layer>("layer");
    factory.book<engine::Sprite>("sprite")
        .property("image", showImage)
        .property("blending",
                  [](engine::Sprite& sprite, std::string_view v) { sprite.setBlendFunc(strToBlendFunc(v)); });
    factory.book<engine::Menu>("menu");
    factory.book<engine::ParticleSystemQuad>("particle")
        .property("resource", [](engine::ParticleSystemQuad& particles, std::string_view v) {
            particles.initWithFile(v);
        });
    factory.book<engine::ParallaxNode>("paralax");
    // Menu items of every kind take their click callback.
    factory.kind<engine::MenuItem>().property("callback", setCallback);
    bookProgressTimer(factory.kind<engine::ProgressTimer>());
    bookWidgets(factory);
}

namespace {

// A widget with a nine-slice mode takes the table's insets in pixels.
template <class Widget>
bool sliceWidget(Node* node, std::string_view path)
{
    // The cast picks out the widget kind, and the returned bool tells check9Scale whether to go on
    // to the next one. The insets are asked for with false, in pixels, whereas sprites ask with
    // true for a normalized centre.
    auto* widget = dynamic_cast<Widget*>(node);
    if (!widget)
        return false;
    widget->setScale9Enabled(true);
    widget->setCapInsets(xmlLoader::getRect9Scale(path, false));
    return true;
}

} // namespace

// Gives a node the nine-slice cut recorded for its picture. A null node and a path without an
// entry in the table are left alone, so callers may call it after each picture they set.
void xmlLoader::check9Scale(Node* spriteOrButton, std::string_view path)
{
    if (!spriteOrButton || !hasNineSlice(path))
        return;
    if (auto* sprite = dynamic_cast<engine::Sprite*>(spriteOrButton)) {
        // A normalized centre is counted in fractions of the picture: a middle part from pixel 25
        // to 75 of 100 is x 0.25 with width 0.5. An empty rectangle is not passed on, so the
        // sprite keeps the centre it had.
        const engine::Rect centre = getRect9Scale(path, true);
        if (!centre.isEmpty())
            sprite->setCenterRectNormalized(centre);
        return;
    }
    // Other kinds have no nine-slice mode.
    (void)(sliceWidget<engine::ui::Button>(spriteOrButton, path) || sliceWidget<engine::ui::Slider>(spriteOrButton, path));
}
