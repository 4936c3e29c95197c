// Delivers input and custom events to listeners. Listeners tied to a node are
// ordered front to back by draw order (what is drawn last is asked first) and
// receive nothing while their node is off stage or paused; they are removed
// with the node. Fixed-priority listeners with a negative priority come
// before them, the others after, lower priorities first.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/input/Event.h"
#include "engine/input/EventListener.h"

#include <string_view>
#include <vector>

namespace engine {

class Node;
class Touch;

class EventDispatcher {
public:
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    void addEventListenerWithFixedPriority(EventListener* listener, int priority);
    // Convenience: a custom-event listener with fixed priority 1.
    EventListenerCustom* addCustomEventListener(std::string_view name, std::function<void(EventCustom*)> callback);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeCustomEventListeners(std::string_view name);
    void removeAllEventListeners();
    void pauseEventListenersForTarget(Node* node, bool recursive = false);
    void resumeEventListenersForTarget(Node* node, bool recursive = false);
    void setEnabled(bool enabled) { m_enabled = enabled; }
    [[nodiscard]] bool isEnabled() const { return m_enabled; }

    void dispatchTouchEvent(EventTouch::Code code, const std::vector<Touch*>& touches);
    void dispatchKeyboardEvent(KeyCode key, bool pressed);
    void dispatchMouseEvent(EventMouse& event);
    void dispatchDropFileEvent(EventDropFile& event);
    void dispatchCustomEvent(std::string_view name, void* userData = nullptr);

    [[nodiscard]] size_t listenerCount() const { return m_listeners.size(); }

private:
    // Plain pointers: a listener removed during delivery lives to the end of the frame.
    std::vector<EventListener*> orderedListeners(EventListener::Kind kind) const;
    // Hands the event to each deliverable listener of the kind, front to back,
    // through call(listener), until one stops it.
    template <class Listener, class Event, class Call>
    void deliver(EventListener::Kind kind, Event& event, Call call);
    // Unregisters the matching listeners; their release waits for the end of the frame.
    template <class Match>
    void drop(Match match);
    bool isDeliverable(const EventListener* listener) const;

    std::vector<IntrusivePtr<EventListener>> m_listeners;
    uint64_t m_sequence = 0;
    bool m_enabled = true;
};

} // namespace engine
