// The loader's property rows for pictures, shaders and the engine's UI widgets.
#include "framework/xmlLoader.h"

#include "engine/input/EventDispatcher.h"
#include "engine/input/Touch.h"
#include "engine/nodes/MenuItem.h"
#include "engine/nodes/ProgressTimer.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/ShaderCache.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/Image.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "framework/ImageManager.h"
#include "framework/NodeExt.h"
#include "framework/kxObjectFactory.h"
#include "tests/support/Headless.h"
#include "tests/support/LoaderTest.h"
#include "tests/support/Touches.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>
#include <vector>

using engine::IntrusivePtr;
using engine::Node;
using engine::ui::Button;
using engine::ui::ImageView;
using engine::ui::ScrollView;

namespace {

const std::string kLoaderData = std::string(SW_TEST_DATA) + "/loader";
// Root of the rows test data. SetUp adds it as a search path, so the tests can name files relative
// to it.
const std::string kRowsData = std::string(SW_TEST_DATA) + "/rows";

// One string serves as key in three places: the nine-slice table, the engine's texture cache and
// its sprite frame cache. A test decides which picture size the insets are taken from by caching
// either a texture or a frame under it, and TearDown clears both.
constexpr const char* kTablePath = "loader_test/panel.png";

// The test atlas ui/ui_atlas.plist is loaded into the image manager as "rowsui":
// "rowsui::ui_flat.png" is 40x20, "rowsui::ui_turned.png" 30x10. The nine-slice
// table is the loader data's (one entry, "loader_test/panel.png": left 4,
// right 6, bottom 2, top 8), read afresh for every test.
class XmlLoaderRows : public sw_test::LoaderTest {
protected:
    XmlLoaderRows() : LoaderTest("loader") {}
    // The nine-slice table is reloaded before the two extra search paths go in, so that it is the
    // loader data's table the tests work against. Keep that order, and keep the base SetUp first,
    // since the rest builds on its environment.
    void SetUp() override
    {
        LoaderTest::SetUp();
        auto& files = engine::FileUtils::shared();
        xmlLoader::reloadNineSliceTable();
        files.addSearchPath(SW_TEST_DATA, true);
        files.addSearchPath(kRowsData, true);
        // Pairs with the pop in TearDown. The atlas is loaded after the push, so it belongs to
        // this test's level of the image manager; a test that loads a further atlas, as the title
        // one below, relies on the same pop.
        ImageManager::shared().push();
        ImageManager::shared().load_plist("ui/ui_atlas.plist", "rowsui");
        // A fatal failure in SetUp makes gtest skip the test body, so a missing atlas shows up
        // here once and not as a null frame in the middle of a test. TearDown still runs.
        ASSERT_TRUE(ImageManager::shared().spriteFrame("rowsui::ui_flat.png"));
    }
    // Undoes SetUp in reverse, with the base class last. The two removals run after each test,
    // whether or not it cached something under the table's path, so a test that stops early at an
    // ASSERT leaves no entry there. Other names put into the engine's frame cache are the test's
    // own to remove.
    void TearDown() override
    {
        ImageManager::shared().pop();
        engine::TextureCache::shared().removeTextureForKey(kTablePath);
        engine::SpriteFrameCache::shared().removeSpriteFrameByName(kTablePath);
        LoaderTest::TearDown();
    }

    // A blank texture cached under the table's path.
    static void cacheTableTexture(int w, int h)
    {
        // Four bytes per pixel, all 255: a 20x30 picture takes 2400 bytes. Only the size matters
        // to the tests. An ASSERT in here returns from this helper alone, and the calling test
        // goes on.
        engine::Image image;
        ASSERT_TRUE(image.initWithRawData(std::vector<uint8_t>(static_cast<size_t>(w * h * 4), 255), w, h));
        ASSERT_TRUE(engine::TextureCache::shared().addImage(std::move(image), kTablePath));
    }

    // The tests compare the returned pointer with the one a widget holds, which proves that the
    // widget shows the manager's very frame and not another of equal size.
    static IntrusivePtr<engine::SpriteFrame> managerFrame(const char* name)
    {
        return ImageManager::shared().spriteFrame(name);
    }
};

using sw_test::tap;

} // namespace

TEST_F(XmlLoaderRows, FactoryBuildsTheUiWidgets)
{
    auto& factory = kxObjectFactory::shared();
    EXPECT_TRUE(factory.build<ImageView>("ui_image"));
    EXPECT_TRUE(factory.build<ScrollView>("ui_scroll"));
    EXPECT_TRUE(factory.build<Button>("ui_button"));
}

// Follows one layer file from loading to a touch: the button's pictures, its scale effect, and a
// callback that the layer supplies and that makes the sibling node "flag" visible.
TEST_F(XmlLoaderRows, ButtonInsideALayerFileBindsToTheLayersEvents)
{
    engine::Scene* scene = runEmptyScene();
    IntrusivePtr<Node> layer = xmlLoader::load_node("ini/button_in_layer.xml");
    ASSERT_TRUE(layer);
    // The layer has to hang in the running scene before the tap further down, because the touch is
    // sent to a world position and must find the button there.
    scene->addChild(layer.get());
    // The cast yields null both for a missing child and for one of another type, so the single
    // assertion below covers the two cases.
    auto* button = dynamic_cast<Button*>(layer->getChildByName("ok"));
    Node* flag = layer->getChildByName("flag");
    ASSERT_TRUE(button);
    ASSERT_TRUE(flag);

    // Normal picture: the image manager's frame; pressed: the image file.
    EXPECT_EQ(button->getPicture(Button::State::Normal).getFrame(), managerFrame("rowsui::ui_flat.png").get());
    EXPECT_EQ(button->getContentSize(), engine::Size(40, 20));
    const auto& pressed = button->getPicture(Button::State::Pressed);
    ASSERT_FALSE(pressed.isEmpty());
    EXPECT_EQ(pressed.getOriginalSize(), engine::Size(100, 40));
    EXPECT_TRUE(button->getPicture(Button::State::Disabled).isEmpty());
    // The frame was only lent to the engine's cache for the load.
    EXPECT_FALSE(engine::SpriteFrameCache::shared().getSpriteFrameByName("rowsui::ui_flat.png"));

    // The same pair of values that ButtonScaleEffect expects for "yes": the pressed action on and
    // a zoom of -0.1.
    EXPECT_TRUE(button->isPressedActionEnabled());
    EXPECT_FLOAT_EQ(button->getZoomScale(), -0.1f);

    // Hidden before the tap and visible after it: without this first check a flag that starts out
    // visible would pass as well. The tapped point (20, 10) is the middle of the 40x20 button.
    EXPECT_FALSE(flag->isVisible());
    tap(button->convertToWorldSpace(engine::Vec2(20, 10)));
    EXPECT_TRUE(flag->isVisible());
}

TEST_F(XmlLoaderRows, ButtonPicturesByName)
{
    // One row per property and value. When managerFrame is set, the picture must hold the image
    // manager's own frame; otherwise only whether something was loaded is checked.
    struct Case {
        const char* property;
        Button::State state;
        const char* value;
        bool managerFrame; // else a file, or nothing when missing
        bool loaded;
    };
    const Case cases[] = {
        {"imageN", Button::State::Normal, "rowsui::ui_turned.png", true, true},
        {"imageS", Button::State::Pressed, "rowsui::ui_flat.png", true, true},
        {"imageD", Button::State::Disabled, "ui/button_disabled.png", false, true},
        {"imageN", Button::State::Normal, "ui/button_normal.png", false, true},
        {"imageS", Button::State::Pressed, "rowsui::missing.png", false, false},
    };
    for (const Case& c : cases) {
        // A new button for each case, since two of them set the Normal picture and two the Pressed
        // one: the missing Pressed picture must not appear loaded because of the earlier
        // "rowsui::ui_flat.png". The log is emptied for the same reason.
        auto button = Button::create();
        logs.clear();
        xmlLoader::setProperty(button, c.property, c.value);
        const auto& picture = button->getPicture(c.state);
        EXPECT_EQ(!picture.isEmpty(), c.loaded) << c.property << " " << c.value;
        if (c.managerFrame) {
            EXPECT_EQ(picture.getFrame(), managerFrame(c.value).get()) << c.value;
        }
        if (!c.loaded) {
            EXPECT_TRUE(logs.contains("cannot load picture")) << c.value;
        }
    }
}

TEST_F(XmlLoaderRows, LentFrameGivesBackTheEngineCachesOwnFrame)
{
    // A frame of the same full name in the engine's cache: the image manager's
    // wins for the load, and the cache keeps its own afterwards.
    auto own = engine::make_intrusive<engine::SpriteFrame>();
    // The cache's own frame is made easy to tell apart: it lies on the texture of "ui_turned" and
    // measures 8x8, while the manager's frame of the same name is 40x20.
    ASSERT_TRUE(own->init(IntrusivePtr<engine::Texture2D>(managerFrame("rowsui::ui_turned.png")->getTexture()),
                          engine::Rect(0, 0, 8, 8)));
    auto& cache = engine::SpriteFrameCache::shared();
    cache.addSpriteFrame(own, "rowsui::ui_flat.png");

    auto button = Button::create();
    xmlLoader::setProperty(button, "imageN", "rowsui::ui_flat.png");
    EXPECT_EQ(button->getPicture(Button::State::Normal).getFrame(), managerFrame("rowsui::ui_flat.png").get());
    // Checked by pointer after the load: the entry must be the very frame added above, neither
    // gone nor replaced by the manager's.
    EXPECT_EQ(cache.getSpriteFrameByName("rowsui::ui_flat.png").get(), own.get());
    // TearDown clears only the table's path, so this name is removed here. The layer file test
    // expects the engine's cache not to hold it.
    cache.removeSpriteFrameByName("rowsui::ui_flat.png");
}

TEST_F(XmlLoaderRows, ButtonRowsPassOtherKindsOn)
{
    // A menu item still takes its callback through its own row.
    auto item = engine::MenuItem::create();
    // Answers every description with a callback that does nothing, so the item gets a callback
    // whatever name it asks for.
    struct Opener : engine::Node, NodeExt {
        engine::Node* as_node_pointer() override { return this; }
        kxCallback get_callback_by_description(std::string_view) override { return [](engine::Ref*) {}; }
    };
    auto opener = engine::create<Opener>();
    // The extension is on the directory stack only while the property is set. The callback is
    // looked up at that moment and stays with the item, which is why the check can follow the
    // unbooking.
    xmlLoader::bookDirectory(opener.get());
    xmlLoader::setProperty(item, "callback", "anything");
    xmlLoader::unbookDirectory(opener.get());
    EXPECT_TRUE(item->getCallback());

    // On a plain node the rows are handled, without effect.
    auto node = engine::create<Node>();
    // Goes through the overload that takes a property id and returns whether the property was
    // handled. True for a plain node means that the row claims the name even when the node is not
    // of the kind it serves.
    for (const char* name : {"imageN", "imageS", "imageD", "callback", "scale_effect"})
        EXPECT_TRUE(xmlLoader::setProperty(node, xmlLoader::strToPropertyType(name), "yes")) << name;
}

TEST_F(XmlLoaderRows, ButtonScaleEffect)
{
    struct Case {
        const char* value;
        float zoom;
        bool pressedAction;
    } cases[] = {{"yes", -0.1f, true}, {"true", -0.1f, true}, {"no", 0.f, false}, {"", 0.f, false}};
    for (const Case& c : cases) {
        auto button = Button::create();
        // Starts from the opposite of the expected state, so a case passes only if the row really
        // writes the flag. That matters most for "no" and the empty value, which must switch it
        // off.
        button->setPressedActionEnabled(!c.pressedAction);
        xmlLoader::setProperty(button, "scale_effect", c.value);
        EXPECT_FLOAT_EQ(button->getZoomScale(), c.zoom) << c.value;
        EXPECT_EQ(button->isPressedActionEnabled(), c.pressedAction) << c.value;
    }
}

TEST_F(XmlLoaderRows, ScrollViewFromAFile)
{
    // The numbers expected below mirror ini/scroll.xml, so the file and this test have to change
    // together.
    IntrusivePtr<ScrollView> scroll = xmlLoader::load_node<ScrollView>("ini/scroll.xml");
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->getDirection(), ScrollView::Direction::Vertical);
    EXPECT_EQ(scroll->getInnerContainerSize(), engine::Size(200, 400));
    EXPECT_EQ(scroll->getInnerContainerPosition(), engine::Vec2(0, -150));
    EXPECT_TRUE(scroll->isBounceEnabled());
    EXPECT_FALSE(scroll->isInertiaScrollEnabled());
    EXPECT_FLOAT_EQ(scroll->getScrollBarWidth(), 6.f);
    EXPECT_EQ(scroll->getScrollBarColor(), engine::Color3B(0x10, 0x20, 0x30));
    EXPECT_EQ(scroll->getScrollBarOpacity(), 0x80);
    EXPECT_FALSE(scroll->isScrollBarAutoHideEnabled());
    // Its children go onto the scrolled container.
    auto* row = dynamic_cast<ImageView*>(scroll->getInnerContainer()->getChildByName("row"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->getPicture().getFrame(), managerFrame("rowsui::ui_flat.png").get());
}

TEST_F(XmlLoaderRows, ScrollViewRows)
{
    using D = ScrollView::Direction;
    struct Case {
        const char* value;
        D direction;
    } directions[] = {{"vertical", D::Vertical}, {"horizontal", D::Horizontal}, {"both", D::Both},
                      {"diagonal", D::Horizontal}, {"", D::Horizontal}};
    // Unknown words and the empty value end up as Horizontal. Each case gets its own view, so
    // "diagonal" can't inherit the Both left by the case before it.
    for (const Case& c : directions) {
        auto scroll = ScrollView::create();
        xmlLoader::setProperty(scroll, "direction", c.value);
        EXPECT_EQ(scroll->getDirection(), c.direction) << c.value;
    }

    auto scroll = ScrollView::create();
    // Six hex digits, two per channel in the order red, green, blue: A0, B0, C0 give 160, 176,
    // 192.
    xmlLoader::setProperty(scroll, "scrollbarcolor", "A0B0C0");
    xmlLoader::setProperty(scroll, "scrollbarautohide", "yes");
    xmlLoader::setProperty(scroll, "inertiascroll", "yes");
    EXPECT_EQ(scroll->getScrollBarColor(), engine::Color3B(0xA0, 0xB0, 0xC0));
    EXPECT_TRUE(scroll->isScrollBarAutoHideEnabled());
    EXPECT_TRUE(scroll->isInertiaScrollEnabled());

    // The rows are handled for other kinds too, without effect.
    auto node = engine::create<Node>();
    // One value is passed to all the rows, whatever they would parse it as; only the handled
    // result is checked.
    for (const char* name : {"direction", "inner_pos", "inner_size", "bounce", "scrollbarcolor4", "clipping"})
        EXPECT_TRUE(xmlLoader::setProperty(node, xmlLoader::strToPropertyType(name), "1x1")) << name;
}

// The property's presence is what counts. A node file with clipping="no" still gets a clipping
// layout; to leave clipping alone, the attribute has to be left out.
TEST_F(XmlLoaderRows, ClippingTurnsALayoutsClippingOnWhateverTheValue)
{
    for (const char* value : {"yes", "no", ""}) {
        auto layout = engine::ui::Layout::create();
        xmlLoader::setProperty(layout, "clipping", value);
        EXPECT_TRUE(layout->isClippingEnabled()) << value;
    }
}

TEST_F(XmlLoaderRows, ImageViewPictureAndNineSlice)
{
    // A zero size marks the case where nothing loads: the picture's original size must then stay
    // zero and the failure must be logged.
    struct Case {
        const char* value;
        bool managerFrame;
        engine::Size size; // zero: nothing loaded
    } cases[] = {
        {"rowsui::ui_turned.png", true, {30, 10}},
        {"ui/panel.png", false, {30, 30}},
        {"ui/nothing_here.png", false, {}},
    };
    for (const Case& c : cases) {
        auto view = ImageView::create();
        logs.clear();
        xmlLoader::setProperty(view, "image", c.value);
        EXPECT_EQ(view->getPicture().getOriginalSize(), c.size) << c.value;
        if (c.managerFrame) {
            EXPECT_EQ(view->getPicture().getFrame(), managerFrame(c.value).get());
        }
        if (c.size.width == 0) {
            EXPECT_TRUE(logs.contains("cannot load picture")) << c.value;
        }
    }

    auto view = ImageView::create();
    // The value reads as origin, then size: "4x8,10x20" gives x 4, y 8, width 10, height 20.
    // Setting it also turns nine-slice drawing on, with no separate property.
    xmlLoader::setProperty(view, "scale_9", "4x8,10x20");
    EXPECT_TRUE(view->isScale9Enabled());
    EXPECT_EQ(view->getCapInsets(), engine::Rect(4, 8, 10, 20));
}

// Pins the order in which a sprite's image name is resolved: the image manager, then the engine's
// frame cache, then a texture file.
TEST_F(XmlLoaderRows, SpriteImageLookupOrder)
{
    auto& cache = engine::SpriteFrameCache::shared();
    // An engine-cache frame under a name the image manager also has, and one it does not have.
    auto engineFrame = engine::make_intrusive<engine::SpriteFrame>();
    // The frame borrows the texture of "ui_flat" but covers only 8x8 of it, so the content size
    // alone tells which source won: 40x20 from the manager, 8x8 from the engine's cache.
    ASSERT_TRUE(engineFrame->init(IntrusivePtr<engine::Texture2D>(managerFrame("rowsui::ui_flat.png")->getTexture()),
                                  engine::Rect(0, 0, 8, 8)));
    cache.addSpriteFrame(engineFrame, "rowsui::ui_flat.png");
    cache.addSpriteFrame(engineFrame, "rows_engine_only.png");

    struct Case {
        const char* value;
        engine::SpriteFrame* frame; // null: a texture file
        engine::Size size;
    } cases[] = {
        {"rowsui::ui_flat.png", managerFrame("rowsui::ui_flat.png").get(), {40, 20}}, // the image manager first
        {"rows_engine_only.png", engineFrame.get(), {8, 8}},
        {"ui/panel.png", nullptr, {30, 30}},
    };
    for (const Case& c : cases) {
        // Built from XML text and not by setProperty, so the sprite's creation from its type and
        // image attributes is covered too.
        IntrusivePtr<Node> node = loadText(("<s type=\"sprite\" image=\"" + std::string(c.value) + "\"/>").c_str());
        auto* sprite = dynamic_cast<engine::Sprite*>(node.get());
        ASSERT_TRUE(sprite) << c.value;
        EXPECT_EQ(sprite->getContentSize(), c.size) << c.value;
        if (c.frame) {
            EXPECT_EQ(sprite->getSpriteFrame(), c.frame) << c.value;
        } else {
            ASSERT_TRUE(sprite->getTexture()) << c.value;
            EXPECT_EQ(sprite->getTexture()->getContentSize(), c.size);
        }
    }
    // Both names were added by this test and lie outside what TearDown clears.
    cache.removeSpriteFrameByName("rowsui::ui_flat.png");
    cache.removeSpriteFrameByName("rows_engine_only.png");
}

TEST_F(XmlLoaderRows, ProgressTimerTakesTheImageManagersSprite)
{
    IntrusivePtr<Node> node = loadText(R"(<p type="progresstimer" image="rowsui::ui_turned.png"/>)");
    auto* timer = dynamic_cast<engine::ProgressTimer*>(node.get());
    ASSERT_TRUE(timer);
    ASSERT_TRUE(timer->getSprite());
    EXPECT_EQ(timer->getSprite()->getSpriteFrame(), managerFrame("rowsui::ui_turned.png").get());

    // No such picture: logged, and the timer keeps the sprite it had.
    engine::Sprite* before = timer->getSprite();
    // The timer already has a sprite, as asserted above, so the comparison with the earlier
    // pointer can't pass by both being null.
    xmlLoader::setProperty(timer, "image", "rowsui::nothing.png");
    EXPECT_TRUE(logs.contains("Sprite with resource [rowsui::nothing.png] not created."));
    EXPECT_EQ(timer->getSprite(), before);
}

TEST_F(XmlLoaderRows, ShaderProgramByName)
{
    auto& shaders = engine::ShaderCache::shared();
    // A non-null builtIn asks for exactly that program from the shader cache. With null, found
    // alone decides: a program of some kind, or none and a log line.
    struct Case {
        const char* value;
        engine::ShaderProgram* builtIn; // null with found: a custom program
        bool found;
    } cases[] = {
        {"grayscale", shaders.getProgram("grayscale"), true},
        {"default", shaders.getProgram("default"), true},
        {"shaders/bloor", nullptr, true},
        {"shaders/nothing", nullptr, false},
        {"", nullptr, false},
    };
    // The loop skips the pointer comparison when builtIn is null. Were a built-in program missing,
    // its case would quietly check less, so that is ruled out first.
    ASSERT_TRUE(cases[0].builtIn);
    ASSERT_TRUE(cases[1].builtIn);
    for (const Case& c : cases) {
        auto node = engine::create<Node>();
        logs.clear();
        xmlLoader::setProperty(node, "shaderprogram", c.value);
        const std::string line = std::string("cannot create GL shader program by name or path: [") + c.value + "]";
        EXPECT_EQ(node->getShaderProgram() != nullptr, c.found) << c.value;
        // Checked both ways: the message must appear for a program that is not found and must be
        // absent for one that is. For the empty value the line ends in "[]".
        EXPECT_EQ(logs.contains(line), !c.found) << c.value;
        if (c.builtIn) {
            EXPECT_EQ(node->getShaderProgram(), c.builtIn) << c.value;
        }
    }
}

TEST_F(XmlLoaderRows, NineSliceOnButtonsAndSliders)
{
    // The insets are margins taken off the picture's size, so a picture of known size has to be
    // cached under the path before check9Scale runs.
    cacheTableTexture(20, 30);
    // left 4, top 8; 20 - 4 - 6 wide, 30 - 2 - 8 high.
    const engine::Rect insets(4, 8, 10, 20);

    auto button = Button::create();
    button->loadTextureNormal(kTablePath);
    xmlLoader::check9Scale(button, kTablePath);
    EXPECT_TRUE(button->isScale9Enabled());
    EXPECT_EQ(button->getPicture(Button::State::Normal).getCapInsets(), insets);
    // Only the normal picture was loaded, yet the pressed one carries the same insets: check9Scale
    // applies them to the button's other states as well.
    EXPECT_EQ(button->getPicture(Button::State::Pressed).getCapInsets(), insets);

    auto slider = engine::ui::Slider::create();
    xmlLoader::check9Scale(slider, kTablePath);
    EXPECT_TRUE(slider->isScale9Enabled());

    // A path that is not in the table leaves the widget alone.
    auto plain = Button::create();
    xmlLoader::check9Scale(plain, "ui/button_normal.png");
    EXPECT_FALSE(plain->isScale9Enabled());
}

TEST_F(XmlLoaderRows, NineSliceEntryNamingAFrame)
{
    // No texture under the name, but a 40x60 frame of that name: the insets
    // are taken against the frame's size.
    auto frame = engine::make_intrusive<engine::SpriteFrame>();
    ASSERT_TRUE(frame->init(IntrusivePtr<engine::Texture2D>(managerFrame("rowsui::ui_flat.png")->getTexture()),
                            engine::Rect(0, 0, 40, 60)));
    engine::SpriteFrameCache::shared().addSpriteFrame(frame, kTablePath);
    // Width 40 - 4 - 6 = 30 and height 60 - 2 - 8 = 50, with the origin at left 4 and top 8. A
    // 20x30 texture under the same path would give 10x20, so the result shows that the frame's
    // size was used.
    EXPECT_EQ(xmlLoader::getRect9Scale(kTablePath, false), engine::Rect(4, 8, 30, 50));

    // The image attribute alone makes the sprite nine-sliced, because its name has an entry in the
    // table.
    IntrusivePtr<Node> node = loadText(R"(<s type="sprite" image="loader_test/panel.png"/>)");
    auto* sprite = dynamic_cast<engine::Sprite*>(node.get());
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->getSpriteFrame(), frame.get());
    EXPECT_TRUE(sprite->isNineSlice());
    // The centre is given as a fraction of the frame: 4 / 40 = 0.1 for the left edge and 50 / 60
    // for the height.
    EXPECT_FLOAT_EQ(sprite->getCenterRectNormalized().origin.x, 0.1f);
    EXPECT_FLOAT_EQ(sprite->getCenterRectNormalized().size.height, 50.f / 60.f);
}

// The shipped table names frames of the title atlas or loose pictures as node
// files do, and every entry leaves a centre to stretch.
TEST_F(XmlLoaderRows, ShippedTableMatchesTheTitleAtlas)
{
    // The shipped entries refer to frames as "title::...", so the atlas must be loaded under
    // exactly that name.
    ImageManager::shared().load_plist("atlases/title.plist", "title");
    pugi::xml_document doc;
    // Read straight from the content directory, because the table the loader holds during these
    // tests is the test data's.
    ASSERT_TRUE(doc.load_file((std::string(SW_CONTENT_DIR) + "/ini/textures.xml").c_str()));

    struct Expected {
        const char* path;
        int left, right, top, bottom;
    } expected[] = {
        {"title::button.png", 24, 24, 24, 28},
        {"title::panel.png", 32, 32, 32, 32},
    };
    for (pugi::xml_node entry : doc.document_element().children()) {
        // Comments and text between the entries are children too and carry no path.
        if (entry.type() != pugi::node_element)
            continue;
        std::string path = entry.attribute("path").as_string();
        engine::Size size;
        // The "::" tells an atlas frame from a loose picture. The first is looked up in the image
        // manager, the second opened as a file below the content directory.
        if (path.find("::") != std::string::npos) {
            IntrusivePtr<engine::SpriteFrame> frame = managerFrame(path.c_str());
            ASSERT_TRUE(frame) << path;
            size = frame->getRect().size;
        } else {
            engine::Image picture;
            ASSERT_TRUE(picture.initWithImageFile(std::string(SW_CONTENT_DIR) + "/" + path)) << path;
            size = engine::Size(static_cast<float>(picture.getWidth()), static_cast<float>(picture.getHeight()));
        }
        // Strictly greater, since margins that add up to the full width leave nothing to stretch:
        // "title::panel.png" with 32 + 32 must be wider than 64. A missing attribute reads as 0.
        EXPECT_GT(size.width - entry.attribute("left").as_float() - entry.attribute("right").as_float(), 0) << path;
        EXPECT_GT(size.height - entry.attribute("top").as_float() - entry.attribute("bottom").as_float(), 0) << path;
    }
    // The loop above would also pass on an empty table, so these entries are required by name and
    // their margins pinned.
    for (const Expected& e : expected) {
        pugi::xml_node entry = doc.document_element().find_child_by_attribute("path", e.path);
        ASSERT_TRUE(entry) << e.path;
        EXPECT_EQ(entry.attribute("left").as_int(), e.left) << e.path;
        EXPECT_EQ(entry.attribute("right").as_int(), e.right) << e.path;
        EXPECT_EQ(entry.attribute("top").as_int(), e.top) << e.path;
        EXPECT_EQ(entry.attribute("bottom").as_int(), e.bottom) << e.path;
    }
}
