// Events handed to listeners: touches, keys, the mouse and named custom events.
#pragma once
#include "engine/base/Math.h"

#include <string>
#include <vector>

namespace engine {

class Node;
class Touch;

class Event {
public:
    // Passed up by each subclass's constructor and never changed, so a handler can choose its
    // static_cast by getType().
    enum class Type { Touch, Keyboard, Mouse, Custom, DropFile };
    explicit Event(Type type) : m_type(type) {}
    virtual ~Event() = default;
    [[nodiscard]] Type getType() const { return m_type; }
    // Stops delivery to the remaining listeners.
    void stopPropagation() { m_stopped = true; }
    [[nodiscard]] bool isStopped() const { return m_stopped; }
    // The node of the listener being called (none for fixed-priority listeners).
    [[nodiscard]] Node* getCurrentTarget() const { return m_currentTarget; }
    void setCurrentTarget(Node* node) { m_currentTarget = node; }

private:
    Type m_type;
    // Nothing resets this, so an event object is good for one dispatch: sent again after a stop,
    // it would end after the first listener called.
    bool m_stopped = false;
    // Borrowed, and overwritten by the dispatcher before each handler call, so it is meaningful
    // only inside the handler.
    Node* m_currentTarget = nullptr;
};

// Carries only the phase; the touches themselves are separate handler arguments. One object serves
// all touches of a dispatch, so stopping it for one touch also ends the rest.
class EventTouch : public Event {
public:
    enum class Code { Began, Moved, Ended, Cancelled };
    explicit EventTouch(Code code) : Event(Type::Touch), m_code(code) {}
    [[nodiscard]] Code getEventCode() const { return m_code; }

private:
    Code m_code;
};

// Function keys, letters and digits are unbroken runs, so Num0 plus 3 is Num3. New keys belong
// outside these runs.
enum class KeyCode {
    None,
    Back, // Escape on desktop
    Menu,
    Enter,
    Space,
    Left,
    Right,
    Up,
    Down,
    Tab,
    Backspace,
    Delete,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    Plus, Minus,
    Shift, Ctrl, Alt,
};

class EventKeyboard : public Event {
public:
    EventKeyboard(KeyCode key, bool pressed) : Event(Type::Keyboard), m_key(key), m_pressed(pressed) {}
    [[nodiscard]] KeyCode getKeyCode() const { return m_key; }
    [[nodiscard]] bool isPressed() const { return m_pressed; }

private:
    KeyCode m_key;
    bool m_pressed;
};

// One class for all four mouse events. Scroll and button are not constructor arguments, so whoever
// creates the event sets those that apply before dispatching it.
class EventMouse : public Event {
public:
    enum class Code { Move, Down, Up, Scroll };
    EventMouse(Code code, Vec2 location) : Event(Type::Mouse), m_code(code), m_location(location) {}
    [[nodiscard]] Code getMouseEventType() const { return m_code; }
    [[nodiscard]] Vec2 getLocation() const { return m_location; }
    void setScroll(float x, float y) { m_scroll = Vec2(x, y); }
    [[nodiscard]] float getScrollX() const { return m_scroll.x; }
    [[nodiscard]] float getScrollY() const { return m_scroll.y; }
    void setButton(int button) { m_button = button; }
    [[nodiscard]] int getMouseButton() const { return m_button; }

private:
    Code m_code;
    Vec2 m_location;
    Vec2 m_scroll;
    int m_button = 0;
};

// A file let go over the window, at the pointer's last place.
class EventDropFile : public Event {
public:
    EventDropFile(std::string path, Vec2 location)
        : Event(Type::DropFile), m_path(std::move(path)), m_location(location)
    {
    }
    [[nodiscard]] const std::string& getPath() const { return m_path; }
    [[nodiscard]] Vec2 getLocation() const { return m_location; }

private:
    // Owned by the event, and getPath() returns a reference into it, so a handler that needs the
    // path later must copy it.
    std::string m_path;
    Vec2 m_location;
};

class EventCustom : public Event {
public:
    explicit EventCustom(std::string name) : Event(Type::Custom), m_name(std::move(name)) {}
    [[nodiscard]] const std::string& getEventName() const { return m_name; }
    void setUserData(void* data) { m_userData = data; }
    [[nodiscard]] void* getUserData() const { return m_userData; }

private:
    std::string m_name;
    // Borrowed and untyped: the event never frees it, and sender and listener must agree on what
    // it points to.
    void* m_userData = nullptr;
};

} // namespace engine
