// Intrusive reference counting for engine objects. An object starts with one
// reference owned by its creator; IntrusivePtr adopts or shares it, and
// autorelease() hands a reference to the pool that is drained once per frame.
//
// The rule for changes made during a walk: removing an object from the tree or
// from a list (children, actions, listeners) takes effect at once, but the
// list's reference goes to this pool rather than being dropped. Code still
// running for the removed object (its own callback, a walk over a snapshot)
// therefore finds it alive until the end of the frame.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Ref {
public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref() = default;

    void retain() { ++m_refs; }
    void release();
    // Gives up one reference at the end of the current frame.
    Ref* autorelease();
    [[nodiscard]] uint32_t referenceCount() const { return m_refs; }

private:
    uint32_t m_refs = 1;
};

// Holds the references given up with autorelease() until drain().
class AutoreleasePool {
public:
    static AutoreleasePool& shared();
    void add(Ref* object) { m_objects.push_back(object); }
    void drain();
    [[nodiscard]] size_t size() const { return m_objects.size(); }

private:
    std::vector<Ref*> m_objects;
};

// Gives up the reference a list held when the object leaves it (see above).
template <class Ptr>
void releaseAtFrameEnd(Ptr& owner)
{
    if (auto* object = owner.detach())
        AutoreleasePool::shared().add(object);
}

// Takes the object out of a list of references by the same rule; false when it was not there.
template <class List, class T>
bool eraseAtFrameEnd(List& list, const T* object)
{
    const auto it = std::find_if(list.begin(), list.end(), [object](const auto& p) { return p.get() == object; });
    if (it == list.end())
        return false;
    releaseAtFrameEnd(*it);
    list.erase(it);
    return true;
}

// Replaces a list of references by the same rule: what it held stays alive to the frame's end.
template <class List>
void replaceAtFrameEnd(List& list, const List& with)
{
    if (&list == &with)
        return;
    for (auto& p : list)
        releaseAtFrameEnd(p);
    list = with;
}

} // namespace engine
