// Fingers for tests, sent through the director's dispatcher the way the host sends them.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/base/Math.h"
#include "engine/input/Event.h"
#include "engine/input/Touch.h"

namespace sw_test {

// One finger: down where it is made; moves, lifts or is cancelled on request.
class Finger {
public:
    explicit Finger(engine::Vec2 at, int id = 1);
    void moveTo(engine::Vec2 at);
    void moveBy(engine::Vec2 delta) { moveTo(m_touch->getLocation() + delta); }
    void up() { send(engine::EventTouch::Code::Ended); }
    void cancel() { send(engine::EventTouch::Code::Cancelled); }
    // Sends one phase as it is, for tests that script the phases themselves.
    void send(engine::EventTouch::Code code);
    [[nodiscard]] engine::Touch* touch() const { return m_touch.get(); }

private:
    engine::IntrusivePtr<engine::Touch> m_touch;
};

// Down and up at one point.
void tap(engine::Vec2 at, int id = 1);

} // namespace sw_test
