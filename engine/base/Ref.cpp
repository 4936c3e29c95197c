#include "engine/base/Ref.h"

#include <cassert>

namespace engine {

void Ref::release()
{
    assert(m_refs > 0);
    if (--m_refs == 0)
        delete this;
}

Ref* Ref::autorelease()
{
    AutoreleasePool::shared().add(this);
    return this;
}

AutoreleasePool& AutoreleasePool::shared()
{
    // Never destroyed, like the director: what is still waiting for the end
    // of a frame when the program ends stays reachable rather than leaked.
    static AutoreleasePool* pool = new AutoreleasePool();
    return *pool;
}

void AutoreleasePool::drain()
{
    // Releasing may destroy objects whose destructors autorelease others.
    while (!m_objects.empty()) {
        std::vector<Ref*> objects;
        objects.swap(m_objects);
        for (Ref* object : objects)
            object->release();
        // The list keeps its room for the next frame rather than growing again.
        if (m_objects.empty()) {
            objects.clear();
            m_objects.swap(objects);
        }
    }
}

} // namespace engine
