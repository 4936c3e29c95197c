// One finger on the screen, in world (design) coordinates with y up.
#pragma once
#include "engine/base/Math.h"
#include "engine/base/Ref.h"

namespace engine {

class Touch : public Ref {
public:
    Touch() = default;
    // All three positions start equal, so getDelta() is zero until the first move.
    Touch(int id, Vec2 location) : m_id(id), m_start(location), m_previous(location), m_location(location) {}
    void moveTo(Vec2 location)
    {
        // The old location must be saved before it is overwritten. Moving from (10, 10) to (13,
        // 14) gives a delta of (3, 4).
        m_previous = m_location;
        m_location = location;
    }
    [[nodiscard]] int getId() const { return m_id; }
    [[nodiscard]] Vec2 getLocation() const { return m_location; }
    [[nodiscard]] Vec2 getPreviousLocation() const { return m_previous; }
    [[nodiscard]] Vec2 getStartLocation() const { return m_start; }
    [[nodiscard]] Vec2 getDelta() const { return m_location - m_previous; }

private:
    int m_id = 0;
    Vec2 m_start, m_previous, m_location;
};

} // namespace engine
