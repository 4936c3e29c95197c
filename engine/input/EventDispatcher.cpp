/*
 * Keeps the registered listeners in one list and delivers touches, keys, mouse events, dropped
 * files and named events to those of the matching kind. Delivery walks an ordered snapshot from
 * orderedListeners(): negative fixed priorities, then node listeners from the topmost down, then
 * the other fixed priorities. Handlers may add or remove listeners meanwhile, because the snapshot
 * is separate from the list, removed listeners stay alive until the autorelease pool is drained,
 * and isDeliverable() is asked just before a handler is called. A listener added by a handler
 * waits for the next snapshot.
 */
#include "engine/input/EventDispatcher.h"

#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <unordered_map>

namespace engine {

IntrusivePtr<EventListenerTouchOneByOne> EventListenerTouchOneByOne::create()
{
    return make_intrusive<EventListenerTouchOneByOne>();
}
IntrusivePtr<EventListenerTouchAllAtOnce> EventListenerTouchAllAtOnce::create()
{
    return make_intrusive<EventListenerTouchAllAtOnce>();
}
IntrusivePtr<EventListenerKeyboard> EventListenerKeyboard::create() { return make_intrusive<EventListenerKeyboard>(); }
IntrusivePtr<EventListenerMouse> EventListenerMouse::create() { return make_intrusive<EventListenerMouse>(); }
IntrusivePtr<EventListenerDropFile> EventListenerDropFile::create() { return make_intrusive<EventListenerDropFile>(); }
IntrusivePtr<EventListenerCustom> EventListenerCustom::create(std::string name, std::function<void(EventCustom*)> callback)
{
    return make_intrusive<EventListenerCustom>(std::move(name), std::move(callback));
}

namespace {
// Visit order of the scene walk, the same order drawing uses.
void collectDrawOrder(const Node* node, std::unordered_map<const Node*, size_t>& order)
{
    // The split below needs sorted children: those with a negative local z are numbered before
    // their parent, the others after it. For a node with children at z -1, 0 and 2 the numbers are
    // 0 for the first child, 1 for the node, then 2 and 3.
    node->sortAllChildren();
    const auto& children = node->getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        collectDrawOrder(children[i].get(), order);
    order.emplace(node, order.size());
    for (; i < children.size(); ++i)
        collectDrawOrder(children[i].get(), order);
}

// Visits the parent before its children. It walks the live child list, so f must not add or remove
// children.
void forSubtree(Node* node, bool recursive, const std::function<void(Node*)>& f)
{
    f(node);
    if (!recursive)
        return;
    for (const auto& child : node->getChildren())
        forSubtree(child.get(), true, f);
}
} // namespace

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node)
{
    // A listener holds one registration at a time: adding it again, even for another node, is
    // ignored until it has been removed.
    if (!listener || !node || listener->m_registered)
        return;
    node->m_inManagers = true;
    listener->m_node = node;
    listener->m_fixedPriority = 0;
    listener->m_registered = true;
    // Registration order, which settles ties when listeners are sorted.
    listener->m_sequence = m_sequence++;
    m_listeners.emplace_back(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority)
{
    if (!listener || listener->m_registered)
        return;
    listener->m_node = nullptr;
    // 0 becomes 1, so it ties with listeners of priority 1, such as those from
    // addCustomEventListener, and registration order decides between them.
    listener->m_fixedPriority = priority == 0 ? 1 : priority;
    listener->m_registered = true;
    listener->m_sequence = m_sequence++;
    m_listeners.emplace_back(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(std::string_view name,
                                                             std::function<void(EventCustom*)> callback)
{
    auto listener = EventListenerCustom::create(std::string(name), std::move(callback));
    addEventListenerWithFixedPriority(listener.get(), 1);
    // The pointer is borrowed: the dispatcher's list keeps the listener alive after the local
    // reference goes.
    return listener.get();
}

void EventDispatcher::removeEventListener(EventListener* listener)
{
    if (!listener)
        return;
    listener->m_registered = false;
    drop([&](const EventListener* l) { return l == listener; });
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive)
{
    if (!node)
        return;
    // Each visited node costs one pass over the whole list.
    forSubtree(node, recursive, [&](Node* n) { drop([&](const EventListener* l) { return l->m_node == n; }); });
}

void EventDispatcher::removeCustomEventListeners(std::string_view name)
{
    drop([&](const EventListener* l) {
        // The kind must be tested before the cast, because the list mixes all listener types.
        return l->getKind() == EventListener::Kind::Custom && static_cast<const EventListenerCustom*>(l)->m_name == name;
    });
}

void EventDispatcher::removeAllEventListeners()
{
    drop([](const EventListener*) { return true; });
}

void EventDispatcher::pauseEventListenersForTarget(Node* node, bool recursive)
{
    // The flag sits on the listeners, not the node, so a listener added to the node afterwards is
    // not paused by this call.
    forSubtree(node, recursive, [&](Node* n) {
        for (auto& l : m_listeners)
            if (l->m_node == n)
                l->m_paused = true;
    });
}

void EventDispatcher::resumeEventListenersForTarget(Node* node, bool recursive)
{
    forSubtree(node, recursive, [&](Node* n) {
        for (auto& l : m_listeners)
            if (l->m_node == n)
                l->m_paused = false;
    });
}

template <class Match>
void EventDispatcher::drop(Match match)
{
    // The list's reference goes to the autorelease pool, so a listener can remove itself from its
    // own callback and raw pointers in a running snapshot stay valid. Clearing m_registered makes
    // that running dispatch skip the listener, and allows it to be added again.
    std::erase_if(m_listeners, [&](IntrusivePtr<EventListener>& l) {
        if (!match(l.get()))
            return false;
        l->m_registered = false;
        releaseAtFrameEnd(l);
        return true;
    });
}

bool EventDispatcher::isDeliverable(const EventListener* listener) const
{
    if (!listener->m_registered || !listener->m_enabled || listener->m_paused)
        return false;
    // Fixed-priority listeners have no node and need no scene; a node's listener is silent while
    // the node is not running.
    return !listener->m_node || listener->m_node->isRunning();
}

template <class Listener, class Event, class Call>
void EventDispatcher::deliver(EventListener::Kind kind, Event& event, Call call)
{
    for (EventListener* base : orderedListeners(kind)) {
        auto* l = static_cast<Listener*>(base);
        // Asked for each listener in turn rather than while building the snapshot, since an
        // earlier handler may have removed, disabled or paused this one.
        if (!isDeliverable(l))
            continue;
        event.setCurrentTarget(l->m_node);
        call(*l);
        if (event.isStopped())
            return;
    }
}

std::vector<EventListener*> EventDispatcher::orderedListeners(EventListener::Kind kind) const
{
    std::vector<EventListener*> before, graph, after;
    for (const auto& l : m_listeners) {
        if (l->getKind() != kind)
            continue;
        if (l->m_node)
            graph.push_back(l.get());
        else if (l->m_fixedPriority < 0)
            before.push_back(l.get());
        else
            after.push_back(l.get());
    }
    auto byPriority = [](const auto& a, const auto& b) {
        return a->m_fixedPriority != b->m_fixedPriority ? a->m_fixedPriority < b->m_fixedPriority
                                                        : a->m_sequence < b->m_sequence;
    };
    std::sort(before.begin(), before.end(), byPriority);
    std::sort(after.begin(), after.end(), byPriority);
    // Numbering the nodes walks the whole running scene, so it is done only when a listener of
    // this kind is tied to a node.
    if (!graph.empty()) {
        std::unordered_map<const Node*, size_t> order;
        if (Scene* scene = Director::shared().getRunningScene())
            collectDrawOrder(scene, order);
        auto indexOf = [&](const Node* n) {
            auto it = order.find(n);
            // Nodes outside the running scene get 0 and those inside get their number plus 1, so
            // at equal global z the outsiders come last.
            return it == order.end() ? size_t(0) : it->second + 1;
        };
        // The reverse of drawing, so that what is on top hears first: higher global z, then drawn
        // later, then registered later. At equal global z, nodes numbered 1 and 3 compare as 2 and
        // 4, and the second one goes first.
        std::stable_sort(graph.begin(), graph.end(), [&](const auto& a, const auto& b) {
            float za = a->m_node->getGlobalZOrder(), zb = b->m_node->getGlobalZOrder();
            if (za != zb)
                return za > zb;
            size_t ia = indexOf(a->m_node), ib = indexOf(b->m_node);
            if (ia != ib)
                return ia > ib;
            return a->m_sequence > b->m_sequence;
        });
    }
    before.insert(before.end(), graph.begin(), graph.end());
    before.insert(before.end(), after.begin(), after.end());
    return before;
}

void EventDispatcher::dispatchTouchEvent(EventTouch::Code code, const std::vector<Touch*>& touches)
{
    if (!m_enabled || touches.empty())
        return;
    EventTouch event(code);
    // Starts as all touches and loses the swallowed ones; what is left goes to the all-at-once
    // listeners.
    std::vector<Touch*> unswallowed = touches;

    auto single = orderedListeners(EventListener::Kind::TouchOneByOne);
    auto unclaim = [](EventListenerTouchOneByOne* l, Touch* touch) { std::erase(l->m_claimed, touch); };
    if (code == EventTouch::Code::Began) {
        // A touch object can be freed and allocated again at the same address: a new
        // gesture owes nothing to claims that missed the end of an earlier one.
        for (EventListener* base : single)
            for (Touch* touch : touches)
                unclaim(static_cast<EventListenerTouchOneByOne*>(base), touch);
    }
    // Touch by touch: the listeners are done with the first touch before the second is offered.
    for (Touch* touch : touches) {
        for (EventListener* base : single) {
            auto* l = static_cast<EventListenerTouchOneByOne*>(base);
            if (!isDeliverable(l)) {
                // The listener gets no callback, but the gesture is over and its claim must end
                // with it.
                if (code == EventTouch::Code::Ended || code == EventTouch::Code::Cancelled)
                    unclaim(l, touch);
                continue;
            }
            event.setCurrentTarget(l->m_node);
            bool swallowed = false;
            if (code == EventTouch::Code::Began) {
                // Returning true claims the touch, and only a claimed touch brings this listener
                // the later phases. One that was removed during its own callback gets no claim,
                // which could otherwise linger until it is registered again.
                if (l->onTouchBegan && l->onTouchBegan(touch, &event)) {
                    if (l->m_registered)
                        l->m_claimed.push_back(touch);
                    swallowed = l->m_swallow;
                }
            } else {
                auto it = std::find(l->m_claimed.begin(), l->m_claimed.end(), touch);
                if (it == l->m_claimed.end())
                    continue;
                // Erased before the handler runs, because a handler may change the claims and
                // leave the iterator invalid.
                if (code != EventTouch::Code::Moved)
                    l->m_claimed.erase(it);
                if (code == EventTouch::Code::Moved && l->onTouchMoved)
                    l->onTouchMoved(touch, &event);
                else if (code == EventTouch::Code::Ended && l->onTouchEnded)
                    l->onTouchEnded(touch, &event);
                else if (code == EventTouch::Code::Cancelled && l->onTouchCancelled)
                    l->onTouchCancelled(touch, &event);
                swallowed = l->m_swallow;
            }
            // Swallowing ends this touch for the listeners further down and hides it from the
            // all-at-once listeners; the other touches go on.
            if (swallowed) {
                std::erase(unswallowed, touch);
                break;
            }
            if (event.isStopped())
                break;
        }
        // Stopping is stronger than swallowing: the remaining touches and the all-at-once
        // listeners get nothing either.
        if (event.isStopped())
            return;
    }

    if (unswallowed.empty())
        return;
    // These listeners get the remaining touches together in one call, without any claim, so later
    // phases reach them whatever they did at the start.
    deliver<EventListenerTouchAllAtOnce>(EventListener::Kind::TouchAllAtOnce, event, [&](auto& l) {
        const auto& handler = code == EventTouch::Code::Began   ? l.onTouchesBegan
                              : code == EventTouch::Code::Moved ? l.onTouchesMoved
                              : code == EventTouch::Code::Ended ? l.onTouchesEnded
                                                                : l.onTouchesCancelled;
        if (handler)
            handler(unswallowed, &event);
    });
}

void EventDispatcher::dispatchKeyboardEvent(KeyCode key, bool pressed)
{
    if (!m_enabled)
        return;
    EventKeyboard event(key, pressed);
    deliver<EventListenerKeyboard>(EventListener::Kind::Keyboard, event, [&](auto& l) {
        const auto& handler = pressed ? l.onKeyPressed : l.onKeyReleased;
        if (handler)
            handler(key, &event);
    });
}

void EventDispatcher::dispatchMouseEvent(EventMouse& event)
{
    if (!m_enabled)
        return;
    // The caller's own event is passed on, so the caller can see afterwards through isStopped()
    // whether a handler stopped it.
    deliver<EventListenerMouse>(EventListener::Kind::Mouse, event, [&](auto& l) {
        const auto& handler = event.getMouseEventType() == EventMouse::Code::Move   ? l.onMouseMove
                              : event.getMouseEventType() == EventMouse::Code::Down ? l.onMouseDown
                              : event.getMouseEventType() == EventMouse::Code::Up   ? l.onMouseUp
                                                                                    : l.onMouseScroll;
        if (handler)
            handler(&event);
    });
}

void EventDispatcher::dispatchDropFileEvent(EventDropFile& event)
{
    if (!m_enabled)
        return;
    deliver<EventListenerDropFile>(EventListener::Kind::DropFile, event, [&](auto& l) {
        if (l.onDropFile)
            l.onDropFile(&event);
    });
}

void EventDispatcher::dispatchCustomEvent(std::string_view name, void* userData)
{
    // Lives only for this call, so a handler must not keep the pointer.
    EventCustom event{std::string(name)};
    event.setUserData(userData);
    // A loop of its own rather than deliver(), because listeners are also filtered by name.
    // m_enabled is not consulted, so named events go out even while the other kinds are switched
    // off.
    for (EventListener* base : orderedListeners(EventListener::Kind::Custom)) {
        auto* l = static_cast<EventListenerCustom*>(base);
        if (l->m_name != name || !isDeliverable(l))
            continue;
        event.setCurrentTarget(l->m_node);
        if (l->m_callback)
            l->m_callback(&event);
        if (event.isStopped())
            return;
    }
}

} // namespace engine
