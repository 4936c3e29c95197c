// Parts of the desktop host: what web addresses may leave the game, and how
// window input becomes engine input on a real (offscreen) SDL window.
#include "engine/backend/DesktopView.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "host/DeviceHandlers.h"
#include "host/InputMapper.h"
#include "tests/support/Headless.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The table pins the rule: a web address starts with http or https, upper case accepted, and holds
// no space or newline. Other schemes are refused, and so are an empty string and a null pointer,
// so a caller may pass on what it was given without checking it first.
TEST(DeviceHandlers, OnlyWebAddressesAreOpened)
{
    struct Case {
        const char* url;
        bool open;
    };
    const Case cases[] = {
        {"https://example.org/stonewatch", true},
        {"HTTP://example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n--x", false},
        {"ftp://example.org", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::isWebAddress(c.url), c.open) << (c.url ? c.url : "(null)");
}

// Runs the whole path of input: a test hands an SDL event to the mapper, the mapper drives the
// engine through the view, and listeners on a node of the running scene write what they heard into
// a list of strings that the test compares.
class WindowInput : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        // A fatal failure here or at the window skips the test body, but gtest still calls
        // TearDown, which is why that checks the window before destroying it.
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        // Twice the design size: window pixels halve into design points.
        m_window = SDL_CreateWindow("input", 0, 0, 2732, 1536, SDL_WINDOW_HIDDEN);
        ASSERT_NE(m_window, nullptr) << SDL_GetError();
        m_view = engine::make_intrusive<engine::DesktopView>(m_window);
        m_view->setDesignResolutionSize(1366, 768);
        engine::Director::shared().setView(m_view.get());
        // The mapper takes the view by reference, so the view has to exist first and TearDown
        // drops the mapper before it.
        m_input = std::make_unique<host::InputMapper>(*m_view);

        engine::Scene* scene = runEmptyScene();
        auto node = engine::Node::create();
        scene->addChild(node.get());
        auto touches = engine::EventListenerTouchOneByOne::create();
        touches->onTouchBegan = [this](engine::Touch* t, engine::Event*) {
            heard.push_back("began " + point(t->getLocation()) + " #" + std::to_string(t->getId()));
            // Returning true claims the touch, so that its end is reported to this listener too.
            return true;
        };
        touches->onTouchEnded = [this](engine::Touch* t, engine::Event*) {
            heard.push_back("ended " + point(t->getLocation()) + " #" + std::to_string(t->getId()));
        };
        auto keys = engine::EventListenerKeyboard::create();
        // Only releases are recorded, and any key but Back becomes "key", so a wrong mapping shows
        // up as a different word instead of as silence.
        keys->onKeyReleased = [this](engine::KeyCode k, engine::Event*) {
            heard.push_back(k == engine::KeyCode::Back ? "back" : "key");
        };
        auto& events = engine::Director::shared().getEventDispatcher();
        events.addEventListenerWithSceneGraphPriority(touches.get(), node.get());
        events.addEventListenerWithSceneGraphPriority(keys.get(), node.get());
        m_node = node;
    }
    void TearDown() override
    {
        // Taken down in reverse: the mapper goes before the view it was given, the Director gets a
        // plain view in place of ours, and the window is destroyed only after that, with SDL still
        // running.
        m_input.reset();
        engine::Director::shared().setView(engine::make_intrusive<engine::View>().get());
        m_view = nullptr;
        HeadlessTest::TearDown();
        if (m_window)
            SDL_DestroyWindow(m_window);
        SDL_Quit();
    }
    // Adding a half before the cast rounds to the nearest whole point, so 99.6 reads as 100 and
    // float error cannot break a string comparison. This holds for coordinates from zero up, which
    // is what the tests use.
    static std::string point(engine::Vec2 p)
    {
        return std::to_string(static_cast<int>(p.x + 0.5f)) + "," + std::to_string(static_cast<int>(p.y + 0.5f));
    }
    // Goes straight to the mapper and not through SDL's queue, so the result is there when the
    // call returns. Fields not set here stay zero.
    void mouse(Uint32 type, int x, int y)
    {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        m_input->handle(e);
    }

    std::vector<std::string> heard;
    std::unique_ptr<host::InputMapper> m_input;

private:
    SDL_Window* m_window = nullptr;
    engine::IntrusivePtr<engine::DesktopView> m_view;
    engine::IntrusivePtr<engine::Node> m_node;
};

TEST_F(WindowInput, MouseIsFingerZeroInDesignPointsWithYUp)
{
    // Pixel 200,100 halves to 100,50 counted from the top, and 768 - 50 gives 718 counted from the
    // bottom.
    mouse(SDL_MOUSEBUTTONDOWN, 200, 100);
    mouse(SDL_MOUSEBUTTONUP, 200, 100);
    // The window is twice the design size; its top edge is the design's top (y 768).
    EXPECT_EQ(heard, (std::vector<std::string>{"began 100,718 #0", "ended 100,718 #0"}));
    EXPECT_EQ(m_input->activeTouches(), 0u);
}

TEST_F(WindowInput, EscapeIsTheBackKey)
{
    SDL_Event e{};
    // A release, since that is what the fixture's listener records.
    e.type = SDL_KEYUP;
    e.key.keysym.sym = SDLK_ESCAPE;
    m_input->handle(e);
    EXPECT_EQ(heard, (std::vector<std::string>{"back"}));
    EXPECT_EQ(host::InputMapper::mapKey(SDLK_AC_BACK), engine::KeyCode::Back);
}

TEST_F(WindowInput, ADroppedFileReachesDropListenersWithItsPath)
{
    std::vector<std::string> dropped;
    auto drops = engine::EventListenerDropFile::create();
    drops->onDropFile = [&](engine::EventDropFile* e) { dropped.push_back(e->getPath()); };
    // A fixed-priority listener hangs on no node, and this one writes into a local vector, so it
    // is removed by hand before the test returns.
    engine::Director::shared().getEventDispatcher().addEventListenerWithFixedPriority(drops.get(), 1);
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    // The mapper owns the name SDL hands it and frees it.
    e.drop.file = SDL_strdup("/home/designer/ini/units/golem.xml");
    m_input->handle(e);
    // The first name has been freed by now, so the pointer must not be used again. A drop without
    // a name has to pass without telling the listeners.
    e.drop.file = nullptr;
    m_input->handle(e);
    EXPECT_EQ(dropped, (std::vector<std::string>{"/home/designer/ini/units/golem.xml"}));
    EXPECT_TRUE(heard.empty()) << "a drop is no touch";
    engine::Director::shared().getEventDispatcher().removeEventListener(drops.get());
}

TEST_F(WindowInput, CancelAllEndsTouchesInProgress)
{
    // Pressed and never released, so the count can fall to zero only through cancelAll.
    mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
    EXPECT_EQ(m_input->activeTouches(), 1u);
    m_input->cancelAll();
    EXPECT_EQ(m_input->activeTouches(), 0u);
}

} // namespace
