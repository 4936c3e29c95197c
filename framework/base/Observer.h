// The listener registry a notifying class embeds:
//   Observer<void(int)> onChange;
//   onChange.add(observerTag(this), [this](int v) { ... });
//   onChange.pushevent(42);
// Listeners are called in ascending tag order. A listener may add or remove
// listeners (itself included) or notify again while it runs: changes made
// during a notification wait until the outermost one ends, then the additions
// are applied (the last one per tag wins) and after them the removals. A
// listener removed during a notification is not called later in it.
// While suspended, neither pushevent nor pushevent_result calls anybody.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

using ObserverTag = intptr_t;

// The usual tag: the listening object's address, kept whole on 64-bit builds.
inline ObserverTag observerTag(const void* object) { return reinterpret_cast<ObserverTag>(object); }

template <class Signature>
class Observer;

template <class R, class... Args>
class Observer<R(Args...)> {
public:
    using Tag = ObserverTag;
    using Function = std::function<R(Args...)>;

    Observer() = default;
    // A copy takes the listeners and the suspension, never a running notification.
    Observer(const Observer& other) : m_listeners(other.m_listeners), m_suspended(other.m_suspended) {}
    Observer& operator=(const Observer& other)
    {
        if (this != &other && !isNotifying()) {
            m_listeners = other.m_listeners;
            m_suspended = other.m_suspended;
        }
        return *this;
    }
    ~Observer()
    {
        // A listener may destroy the object that embeds this registry; tell
        // every running notification to stop touching it.
        for (Frame* frame = m_frame; frame; frame = frame->outer)
            frame->destroyed = true;
    }

    // Enters f under tag, replacing what was there.
    void add(Tag tag, Function f)
    {
        if (isNotifying()) {
            m_pendingAdds.emplace_back(tag, std::move(f));
            return;
        }
        m_listeners[tag] = std::move(f);
    }

    void remove(Tag tag)
    {
        if (isNotifying()) {
            m_pendingRemoves.insert(tag);
            return;
        }
        m_listeners.erase(tag);
    }

    [[nodiscard]] bool contains(Tag tag) const { return m_listeners.count(tag) != 0; }
    [[nodiscard]] size_t size() const { return m_listeners.size(); }
    [[nodiscard]] bool empty() const { return m_listeners.empty(); }

    // Calls every listener in tag order.
    template <class... A>
    void pushevent(A&&... args)
    {
        notify([&](Function& f) { f(args...); });
    }

    // Calls every listener in tag order and returns their results in that order.
    template <class... A>
    std::vector<R> pushevent_result(A&&... args)
        requires(!std::is_void_v<R>)
    {
        std::vector<R> results;
        notify([&](Function& f) { results.push_back(f(args...)); });
        return results;
    }

    // Nestable: every suspend() needs its resume().
    void suspend() { ++m_suspended; }
    void resume()
    {
        if (m_suspended > 0)
            --m_suspended;
    }
    [[nodiscard]] bool isSuspended() const { return m_suspended != 0; }
    [[nodiscard]] bool isNotifying() const { return m_frame != nullptr; }

private:
    struct Frame {
        Frame* outer = nullptr;
        bool destroyed = false;
    };

    template <class Call>
    void notify(Call&& call)
    {
        if (m_suspended != 0 || m_listeners.empty())
            return;
        Frame frame;
        frame.outer = m_frame;
        m_frame = &frame;
        // No entry is erased or inserted while a notification runs, so the
        // iterator stays valid even when listeners notify again.
        for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
            if (m_pendingRemoves.count(it->first) || !it->second)
                continue;
            call(it->second);
            if (frame.destroyed)
                return;
        }
        m_frame = frame.outer;
        if (!m_frame)
            applyPending();
    }

    void applyPending()
    {
        auto adds = std::move(m_pendingAdds);
        auto removes = std::move(m_pendingRemoves);
        m_pendingAdds.clear();
        m_pendingRemoves.clear();
        for (auto& [tag, f] : adds)
            m_listeners[tag] = std::move(f);
        for (Tag tag : removes)
            m_listeners.erase(tag);
    }

    std::map<Tag, Function> m_listeners;
    std::vector<std::pair<Tag, Function>> m_pendingAdds;
    std::set<Tag> m_pendingRemoves;
    int m_suspended = 0;
    Frame* m_frame = nullptr;
};
