/*
 * Turns SDL events into the engine's mouse, touch, key and drop events, in design coordinates.
 * Left-button, motion, wheel and key input becomes an InputAction that passes through apply(),
 * where it can be recorded; fingers, other buttons and dropped files are dispatched directly. The
 * left button also acts as a touch under kMouseKey, next to any real fingers in m_touches. A touch
 * is followed from touchBegan to touchEnded, and moves or ends for a key that isn't in the map are
 * ignored.
 */
#include "host/InputMapper.h"

#include "engine/scene/Director.h"

#include <string>
#include <vector>

namespace host {
using engine::KeyCode;
using engine::Vec2;

// Returns None for keys the engine has no code for, and handle() drops those. The range checks
// depend on the engine's codes running in the same order without gaps: SDLK_c is 2 past SDLK_a, so
// it becomes A + 2.
engine::KeyCode InputMapper::mapKey(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Num0) + (key - SDLK_0));
    // SDL puts keypad 0 after keypad 9, not before 1, so it is outside this range and has its own
    // case below.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Num1) + (key - SDLK_KP_1));
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (key - SDLK_F1));
    switch (key) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return KeyCode::Back;
    case SDLK_MENU:
    case SDLK_APPLICATION: return KeyCode::Menu;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyCode::Enter;
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_LEFT: return KeyCode::Left;
    case SDLK_RIGHT: return KeyCode::Right;
    case SDLK_UP: return KeyCode::Up;
    case SDLK_DOWN: return KeyCode::Down;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_DELETE: return KeyCode::Delete;
    case SDLK_KP_0: return KeyCode::Num0;
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS: return KeyCode::Plus;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: return KeyCode::Minus;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return KeyCode::Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return KeyCode::Ctrl;
    case SDLK_LALT:
    case SDLK_RALT: return KeyCode::Alt;
    default: return KeyCode::None;
    }
}

// Scales window points to frame pixels, then lets the view map those to the design. With a window
// 683 points wide and a frame of 1366 pixels, x = 100 becomes 200 before frameToDesign. A zero
// window size falls back to a scale of 1 instead of dividing by zero.
Vec2 InputMapper::windowToDesign(float x, float y) const
{
    // SDL reports window points; the frame is in drawable pixels (they differ on high-density screens).
    if (!m_view)
        return Vec2(x, y);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(m_view->getWindow(), &ww, &wh);
    engine::Size frame = m_view->getFrameSize();
    float sx = ww > 0 ? frame.width / static_cast<float>(ww) : 1.f;
    float sy = wh > 0 ? frame.height / static_cast<float>(wh) : 1.f;
    return m_view->frameToDesign(Vec2(x * sx, y * sy));
}

// Gives the smallest id not in use: with 0 and 2 held down it returns 1. Ids are reused after a
// release, so they stay small, and the loop ends because the map is finite.
int InputMapper::freeTouchId() const
{
    for (int id = 0;; ++id) {
        bool used = false;
        for (const auto& [key, touch] : m_touches)
            used = used || touch->getId() == id;
        if (!used)
            return id;
    }
}

void InputMapper::touchBegan(int64_t key, Vec2 location)
{
    // A second press without a release in between cancels the old touch first, so listeners that
    // saw it begin also see it finish.
    if (m_touches.count(key))
        touchEnded(key, location, true);
    auto touch = engine::make_intrusive<engine::Touch>(freeTouchId(), location);
    m_touches[key] = touch;
    engine::Director::shared().getEventDispatcher().dispatchTouchEvent(engine::EventTouch::Code::Began, {touch.get()});
}

void InputMapper::touchMoved(int64_t key, Vec2 location)
{
    auto it = m_touches.find(key);
    if (it == m_touches.end())
        return;
    // This extra reference keeps the touch alive through the dispatch, even if a listener causes
    // it to be removed from the map.
    engine::IntrusivePtr<engine::Touch> touch = it->second;
    touch->moveTo(location);
    engine::Director::shared().getEventDispatcher().dispatchTouchEvent(engine::EventTouch::Code::Moved, {touch.get()});
}

void InputMapper::touchEnded(int64_t key, Vec2 location, bool cancelled)
{
    auto it = m_touches.find(key);
    if (it == m_touches.end())
        return;
    engine::IntrusivePtr<engine::Touch> touch = it->second;
    // Erased before the dispatch, so a listener that calls cancelAll() cannot end the same touch
    // twice, and its id is already free again.
    m_touches.erase(it);
    touch->moveTo(location);
    engine::Director::shared().getEventDispatcher().dispatchTouchEvent(
        cancelled ? engine::EventTouch::Code::Cancelled : engine::EventTouch::Code::Ended, {touch.get()});
}

// Goes through apply() rather than straight to endAllTouches(), so that the cancellation is
// recorded like other input.
void InputMapper::cancelAll() { apply({InputAction::Kind::Cancel}); }

void InputMapper::endAllTouches()
{
    // The keys are copied first because touchEnded erases from m_touches, which would break an
    // iteration over the map itself.
    std::vector<int64_t> keys;
    for (const auto& [key, touch] : m_touches)
        keys.push_back(key);
    for (int64_t key : keys)
        touchEnded(key, m_touches[key]->getLocation(), true);
}

void InputMapper::dispatchMouse(engine::EventMouse::Code code, Vec2 location, int button, float sx, float sy)
{
    engine::EventMouse event(code, location);
    event.setButton(button);
    event.setScroll(sx, sy);
    engine::Director::shared().getEventDispatcher().dispatchMouseEvent(event);
}

// SDL numbers buttons 1 left, 2 middle, 3 right; the engine 0 left, 1 right, 2 middle.
static int engineButton(uint8_t sdlButton)
{
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    // Extra buttons are just shifted to the engine's zero-based count: SDL's button 4 becomes 3.
    default: return sdlButton - 1;
    }
}

// The action's point is already in design coordinates. Recording comes before the dispatch, so a
// key that onHostKey goes on to claim has been through it as well.
void InputMapper::apply(const InputAction& a)
{
    using Kind = InputAction::Kind;
    record(a);
    switch (a.kind) {
    case Kind::Move:
        m_mouse = a.point;
        dispatchMouse(engine::EventMouse::Code::Move, m_mouse);
        // Without the left button held there is no touch under kMouseKey, and this does nothing; a
        // plain hover reaches mouse listeners only.
        touchMoved(kMouseKey, m_mouse);
        return;
    case Kind::Down:
    case Kind::Up:
        m_mouse = a.point;
        dispatchMouse(a.kind == Kind::Down ? engine::EventMouse::Code::Down : engine::EventMouse::Code::Up, m_mouse, 0);
        if (a.kind == Kind::Down)
            touchBegan(kMouseKey, m_mouse);
        else
            touchEnded(kMouseKey, m_mouse, false);
        return;
    case Kind::Wheel: dispatchMouse(engine::EventMouse::Code::Scroll, m_mouse, 0, a.scroll.x, a.scroll.y); return;
    case Kind::KeyDown:
    case Kind::KeyUp:
        // The host gets each key first, and returning true keeps it from the game.
        if (onHostKey && onHostKey(a.key, a.kind == Kind::KeyDown))
            return;
        engine::Director::shared().getEventDispatcher().dispatchKeyboardEvent(a.key, a.kind == Kind::KeyDown);
        return;
    case Kind::Cancel: endAllTouches(); return;
    }
}

void InputMapper::handle(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_MOUSEMOTION:
        // Mouse events that SDL made from a touch are skipped here and below, since the finger
        // events already cover them.
        if (e.motion.which == SDL_TOUCH_MOUSEID)
            return;
        apply({InputAction::Kind::Move, windowToDesign(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y))});
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID)
            return;
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        Vec2 point = windowToDesign(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        if (e.button.button == SDL_BUTTON_LEFT) {
            apply({down ? InputAction::Kind::Down : InputAction::Kind::Up, point});
            return;
        }
        // Other buttons reach mouse listeners only; scripts have no use for them.
        m_mouse = point;
        dispatchMouse(down ? engine::EventMouse::Code::Down : engine::EventMouse::Code::Up, m_mouse,
                      engineButton(e.button.button));
        return;
    }
    case SDL_MOUSEWHEEL:
        if (e.wheel.which == SDL_TOUCH_MOUSEID)
            return;
        // The wheel event is placed at the last known pointer position, which is m_mouse.
        apply({InputAction::Kind::Wheel, m_mouse, KeyCode::None,
               Vec2(static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y))});
        return;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        int ww = 0, wh = 0;
        if (m_view)
            SDL_GetWindowSize(m_view->getWindow(), &ww, &wh);
        // SDL gives finger positions as fractions of the window, so 0.5 in a window 800 points
        // wide is 400 before the conversion to design coordinates.
        Vec2 location = windowToDesign(e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh));
        auto key = static_cast<int64_t>(e.tfinger.fingerId);
        // A finger whose id happens to equal the mouse's key is moved to the next one, or the two
        // would share a single touch.
        if (key == kMouseKey)
            key = kMouseKey + 1;
        if (e.type == SDL_FINGERDOWN)
            touchBegan(key, location);
        else if (e.type == SDL_FINGERMOTION)
            touchMoved(key, location);
        else
            touchEnded(key, location, false);
        return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // Held keys repeat in SDL; dropping the repeats leaves one down and one up per press.
        if (e.key.repeat)
            return;
        KeyCode key = mapKey(e.key.keysym.sym);
        if (key != KeyCode::None)
            apply({e.type == SDL_KEYDOWN ? InputAction::Kind::KeyDown : InputAction::Kind::KeyUp, m_mouse, key});
        return;
    }
    case SDL_DROPFILE: {
        if (!e.drop.file)
            return;
        // SDL hands over ownership of this string, so it is copied and then freed before anything
        // is dispatched.
        const std::string path = e.drop.file;
        SDL_free(e.drop.file);
        // A drag from another program brings no motion events: ask where the pointer is now.
        Vec2 location = m_mouse;
        if (m_view && m_view->getWindow()) {
            int gx = 0, gy = 0, wx = 0, wy = 0;
            SDL_GetGlobalMouseState(&gx, &gy);
            SDL_GetWindowPosition(m_view->getWindow(), &wx, &wy);
            // Subtracting the window's origin turns a desktop position into a window one: pointer
            // 500 with the window at 200 gives 300.
            location = windowToDesign(static_cast<float>(gx - wx), static_cast<float>(gy - wy));
        }
        engine::EventDropFile event(path, location);
        engine::Director::shared().getEventDispatcher().dispatchDropFileEvent(event);
        return;
    }
    default: return;
    }
}

} // namespace host
