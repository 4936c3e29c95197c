// Listeners registered with the EventDispatcher. Fill in the callbacks you
// need; the others stay empty. A one-by-one touch listener claims a touch by
// returning true from onTouchBegan and then alone receives its moves and end.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/base/Ref.h"
#include "engine/input/Event.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {

class Node;
class Touch;

// Only the enabled flag has a public setter. Node, priority, pause and registration state change
// through the befriended dispatcher, so its list and these fields stay in step.
class EventListener : public Ref {
public:
    // Each subclass passes its own value to the constructor, and the dispatcher picks listeners by
    // it through base pointers. A wrong kind would pair a listener with the wrong type.
    enum class Kind { TouchOneByOne, TouchAllAtOnce, Keyboard, Mouse, Custom, DropFile };
    explicit EventListener(Kind kind) : m_kind(kind) {}
    [[nodiscard]] Kind getKind() const { return m_kind; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    [[nodiscard]] bool isEnabled() const { return m_enabled; }
    [[nodiscard]] Node* getAssociatedNode() const { return m_node; }
    [[nodiscard]] int getFixedPriority() const { return m_fixedPriority; }
    [[nodiscard]] bool isRegistered() const { return m_registered; }
    [[nodiscard]] bool isPaused() const { return m_paused; }

private:
    friend class EventDispatcher;
    Kind m_kind;
    bool m_enabled = true;
    // Kept apart from m_enabled, so pausing and resuming a node's listeners need not overwrite
    // what setEnabled chose.
    bool m_paused = false;
    bool m_registered = false;
    // A plain pointer that does not keep the node alive; it stays null for a listener not tied to
    // a node.
    Node* m_node = nullptr;
    int m_fixedPriority = 0;
    uint64_t m_sequence = 0;
};

class EventListenerTouchOneByOne : public EventListener {
public:
    EventListenerTouchOneByOne() : EventListener(Kind::TouchOneByOne) {}
    static IntrusivePtr<EventListenerTouchOneByOne> create();
    void setSwallowTouches(bool swallow) { m_swallow = swallow; }
    [[nodiscard]] bool isSwallowTouches() const { return m_swallow; }

    // The only touch callback with a result, since the claim is decided here. Calling an empty
    // std::function throws, so each callback must be tested before use.
    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

private:
    friend class EventDispatcher;
    bool m_swallow = false;
    // Held per listener and as a list, so one listener can follow several touches at once. The
    // pointers do not own the touches.
    std::vector<Touch*> m_claimed;
};

class EventListenerTouchAllAtOnce : public EventListener {
public:
    EventListenerTouchAllAtOnce() : EventListener(Kind::TouchAllAtOnce) {}
    static IntrusivePtr<EventListenerTouchAllAtOnce> create();
    using Handler = std::function<void(const std::vector<Touch*>&, Event*)>;
    // These get a whole batch of touches per call and return nothing, so this kind of listener
    // cannot claim a touch.
    Handler onTouchesBegan, onTouchesMoved, onTouchesEnded, onTouchesCancelled;
};

class EventListenerKeyboard : public EventListener {
public:
    EventListenerKeyboard() : EventListener(Kind::Keyboard) {}
    static IntrusivePtr<EventListenerKeyboard> create();
    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;
};

class EventListenerMouse : public EventListener {
public:
    EventListenerMouse() : EventListener(Kind::Mouse) {}
    static IntrusivePtr<EventListenerMouse> create();
    std::function<void(EventMouse*)> onMouseMove, onMouseDown, onMouseUp, onMouseScroll;
};

class EventListenerDropFile : public EventListener {
public:
    EventListenerDropFile() : EventListener(Kind::DropFile) {}
    static IntrusivePtr<EventListenerDropFile> create();
    std::function<void(EventDropFile*)> onDropFile;
};

class EventListenerCustom : public EventListener {
public:
    // Both arguments are taken by value and moved into place. Neither has a setter, so listening
    // for another name takes a new listener.
    EventListenerCustom(std::string name, std::function<void(EventCustom*)> callback)
        : EventListener(Kind::Custom), m_name(std::move(name)), m_callback(std::move(callback))
    {
    }
    static IntrusivePtr<EventListenerCustom> create(std::string name, std::function<void(EventCustom*)> callback);
    [[nodiscard]] const std::string& getEventName() const { return m_name; }

private:
    friend class EventDispatcher;
    std::string m_name;
    std::function<void(EventCustom*)> m_callback;
};

} // namespace engine
