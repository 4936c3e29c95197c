/*
 * Puts a card with a countdown over the running scene and reports through a callback, once,
 * whether the player waited it out. show builds the card and adds it to the scene; onEnter then
 * takes over touches and keys and starts the per-frame update. The break ends when update reaches
 * zero, through skip, or through onExit, and all three meet in finish. There m_done decides: it
 * holds the callback while the break runs and is emptied before the card is removed, so later
 * calls do nothing.
 */
#include "host/BonusBreak.h"

#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "framework/Language.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace host {
namespace {

constexpr const char* kCard = "images/bonusbreak/card.png";
constexpr const char* kSkip = "images/bonusbreak/skip.png";
constexpr const char* kFont = "fonts/DejaVuSans-Bold.ttf";
// Above anything a screen puts on its scene, dialogs included.
constexpr int kZOrder = 1 << 20;
// Before every listener of the scene graph.
constexpr int kInputPriority = -100000;

std::string text(const char* key, const char* fallback)
{
    // An empty result or the key itself counts as no translation, so the card shows English rather
    // than bonusbreak_title.
    const std::string found = Language::shared().string(key);
    return found.empty() || found == key ? fallback : found;
}

engine::IntrusivePtr<engine::Label> label(const std::string& content, float size, engine::Color4B colour)
{
    auto made = engine::Label::createWithTTF(content, kFont, size);
    if (!made)
        return nullptr;
    made->setTextColor(colour);
    made->enableOutline(engine::Color4B(40, 28, 18, 255), 3);
    return made;
}

} // namespace

// Returns null without calling done when there is no scene or the card cannot be built; the caller
// has to handle that case itself.
engine::IntrusivePtr<BonusBreak> BonusBreak::show(float seconds, Done done)
{
    engine::Scene* scene = engine::Director::shared().getRunningScene();
    if (!scene) {
        engine::log("host: no scene to show the bonus break on");
        return nullptr;
    }
    auto card = engine::make_intrusive<BonusBreak>();
    if (!card->build(seconds, std::move(done)))
        return nullptr;
    scene->addChild(card.get(), kZOrder);
    return card;
}

bool BonusBreak::build(float seconds, Done done)
{
    if (!init())
        return false;
    // done must be callable: an empty m_done means that the break is over.
    m_done = std::move(done);
    m_remaining = std::max(0.f, seconds);
    setName("bonus_break");
    const engine::Size win = engine::Director::shared().getWinSize();
    setContentSize(win);

    if (auto dim = engine::Sprite::create("images/square.png")) {
        dim->setScale(win.width, win.height);
        dim->setPosition(engine::Vec2(win.width / 2, win.height / 2));
        dim->setColor(engine::Color3B(12, 10, 8));
        dim->setOpacity(200);
        addChild(dim.get());
    }

    auto card = engine::Sprite::create(kCard);
    if (!card) {
        engine::log("host: the bonus break's card [%s] is missing; it shows without it", kCard);
        // An empty sprite of this size keeps the layout below working, since the texts and the
        // button are placed by the card's size.
        card = engine::Sprite::create();
        card->setContentSize(engine::Size(500, 340));
    }
    const engine::Size size = card->getContentSize();
    // A narrow window (a phone held upright) still shows the whole card.
    const float fit = std::min(1.f, (win.width - 24) / std::max(1.f, size.width));
    // For a card 500 wide in a window 274 wide, fit is (274 - 24) / 500 = 0.5; the children sit in
    // the card's own coordinates and shrink with it.
    card->setScale(fit);
    card->setPosition(engine::Vec2(win.width / 2, win.height / 2));
    addChild(card.get());

    const engine::Color4B cream(255, 244, 214, 255);
    if (auto title = label(text("bonusbreak_title", "Bonus break"), 34, cream)) {
        title->setPosition(engine::Vec2(size.width / 2, size.height - 42));
        card->addChild(title.get());
    }
    if (auto note = label(text("bonusbreak_note", "Wait for the reward or skip it"), 22, cream)) {
        note->setPosition(engine::Vec2(size.width / 2, 118));
        card->addChild(note.get());
    }
    m_countdown = label("", 72, engine::Color4B(242, 193, 78, 255));
    if (m_countdown) {
        m_countdown->setPosition(engine::Vec2(size.width / 2 + 70, size.height / 2 + 30));
        card->addChild(m_countdown.get());
    }
    m_skip = engine::Sprite::create(kSkip);
    if (!m_skip) {
        // Without its picture the button still has an area to tap and a middle for its word.
        m_skip = engine::Sprite::create();
        m_skip->setContentSize(engine::Size(180, 60));
    }
    m_skip->setPosition(engine::Vec2(size.width / 2, 56));
    card->addChild(m_skip.get());
    if (auto word = label(text("bonusbreak_skip", "Skip"), 26, cream)) {
        word->setPosition(engine::Vec2(m_skip->getContentSize().width / 2, m_skip->getContentSize().height / 2));
        m_skip->addChild(word.get());
    }
    showRemaining();
    return true;
}

// Converts two opposite corners to world coordinates, so the card's scale counts: at 0.5 a 180 by
// 60 button gives 90 by 30.
engine::Rect BonusBreak::skipButtonRect() const
{
    if (!m_skip)
        return {};
    const engine::Size s = m_skip->getContentSize();
    const engine::Vec2 a = m_skip->convertToWorldSpace(engine::Vec2());
    const engine::Vec2 b = m_skip->convertToWorldSpace(engine::Vec2(s.width, s.height));
    return engine::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

void BonusBreak::onEnter()
{
    engine::Node::onEnter();
    auto& events = engine::Director::shared().getEventDispatcher();
    m_touches = engine::EventListenerTouchOneByOne::create();
    m_touches->setSwallowTouches(true);
    // Claiming every touch at its start, wherever it lands, lets swallowing hold it back from the
    // scene and brings its end here.
    m_touches->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    m_touches->onTouchEnded = [this](engine::Touch* touch, engine::Event*) {
        if (skipButtonRect().containsPoint(touch->getLocation()))
            skip();
    };
    events.addEventListenerWithFixedPriority(m_touches.get(), kInputPriority);
    m_keys = engine::EventListenerKeyboard::create();
    m_keys->onKeyPressed = [this](engine::KeyCode key, engine::Event* event) {
        event->stopPropagation();
        if (key == engine::KeyCode::Back)
            skip();
    };
    m_keys->onKeyReleased = [](engine::KeyCode, engine::Event* event) { event->stopPropagation(); };
    events.addEventListenerWithFixedPriority(m_keys.get(), kInputPriority);
    scheduleUpdate();
}

void BonusBreak::onExit()
{
    // Callbacks of both listeners hold this, so the listeners must not outlast the card's time on
    // the stage.
    auto& events = engine::Director::shared().getEventDispatcher();
    if (m_touches)
        events.removeEventListener(m_touches.get());
    if (m_keys)
        events.removeEventListener(m_keys.get());
    m_touches = nullptr;
    m_keys = nullptr;
    unscheduleUpdate();
    engine::Node::onExit();
    // Taken off the stage before its end (the scene changed): a video left early.
    finish(false);
}

void BonusBreak::update(float dt)
{
    if (!m_done)
        return;
    // The battle's fast mode speeds up the frame time, not the player's wait.
    const float scale = engine::Director::shared().getScheduler().getTimeScale();
    // At time scale 2 a frame of 1/60 s arrives as 1/30 and is halved back. A scale of 0 cannot be
    // divided by, so dt then counts as it is.
    m_remaining -= scale > 0 ? dt / scale : dt;
    if (m_remaining <= 0) {
        m_remaining = 0;
        finish(true);
        return;
    }
    showRemaining();
}

void BonusBreak::skip() { finish(false); }

void BonusBreak::showRemaining()
{
    // Rounding up shows 5 for 4.2 and 1 for 0.3. The text is set only when the number changes;
    // m_shownSeconds starts at -1, which no count equals, so the first call sets it.
    const int seconds = static_cast<int>(std::ceil(m_remaining));
    if (!m_countdown || seconds == m_shownSeconds)
        return;
    m_shownSeconds = seconds;
    m_countdown->setString(std::to_string(seconds));
}

void BonusBreak::finish(bool watched)
{
    if (!m_done)
        return;
    // The callback is taken out first because removal leads to onExit, which calls finish(false)
    // again; that call must find m_done empty or done would run twice. A moved-from std::function
    // need not be empty, hence the explicit nullptr.
    Done done = std::move(m_done);
    m_done = nullptr;
    // The tree lets go of a removed node at the frame's end, so this one lives to the return.
    if (getParent())
        removeFromParent();
    done(watched);
}

} // namespace host
