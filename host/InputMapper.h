// Turns SDL input into engine input: the left mouse button is finger 0, real
// fingers are further touches, keys map to engine key codes (Escape is Back),
// and the mouse also reports moves, buttons and the wheel. Window positions
// become design coordinates through the view. Input scripts enter through the
// pointer, key and wheel calls, the same path the window's mouse and keys take,
// and the recorder hears exactly those calls.
#pragma once
#include "engine/backend/DesktopView.h"
#include "engine/base/IntrusivePtr.h"
#include "engine/input/Event.h"
#include "engine/input/Touch.h"

#include <SDL2/SDL.h>

#include <cstdint>
#include <functional>
#include <map>

namespace host {

// One pointer, key or wheel step in design coordinates.
struct InputAction {
    // Cancel ends every touch in progress as cancelled (the window lost focus).
    enum class Kind { Down, Move, Up, KeyDown, KeyUp, Wheel, Cancel };
    Kind kind = Kind::Move;
    engine::Vec2 point; // Down, Move, Up
    engine::KeyCode key = engine::KeyCode::None;
    engine::Vec2 scroll; // Wheel
};

class InputMapper {
public:
    // Without a view only the design-coordinate calls are usable (headless runs).
    explicit InputMapper(engine::DesktopView* view = nullptr) : m_view(view) {}
    explicit InputMapper(engine::DesktopView& view) : m_view(&view) {}

    void handle(const SDL_Event& event);
    // The mouse with its left button, in design coordinates.
    void apply(const InputAction& action);
    std::function<void(const InputAction&)> onAction;
    // Keys of the window itself (full screen, screenshots): true keeps the key from the game.
    std::function<bool(engine::KeyCode key, bool pressed)> onHostKey;
    // Ends every touch in progress as cancelled (the window lost focus mid-gesture).
    void cancelAll();

    [[nodiscard]] static engine::KeyCode mapKey(SDL_Keycode key);
    [[nodiscard]] size_t activeTouches() const { return m_touches.size(); }

private:
    static constexpr int64_t kMouseKey = INT64_MIN;

    [[nodiscard]] engine::Vec2 windowToDesign(float x, float y) const;
    void endAllTouches();
    void touchBegan(int64_t key, engine::Vec2 location);
    void touchMoved(int64_t key, engine::Vec2 location);
    void touchEnded(int64_t key, engine::Vec2 location, bool cancelled);
    void dispatchMouse(engine::EventMouse::Code code, engine::Vec2 location, int button = 0, float sx = 0, float sy = 0);
    [[nodiscard]] int freeTouchId() const;

    void record(const InputAction& action)
    {
        if (onAction)
            onAction(action);
    }

    engine::DesktopView* m_view;
    std::map<int64_t, engine::IntrusivePtr<engine::Touch>> m_touches;
    engine::Vec2 m_mouse;
};

} // namespace host
