/*
 * Each finger keeps one Touch object from Began to its end, so listeners see the same touch
 * throughout. Events are dispatched at once, with no frame stepped; tap is a finger lifted where
 * it landed.
 */
#include "tests/support/Touches.h"

#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"

#include <vector>

namespace sw_test {

Finger::Finger(engine::Vec2 at, int id) : m_touch(engine::make_intrusive<engine::Touch>(id, at))
{
    send(engine::EventTouch::Code::Began);
}

void Finger::moveTo(engine::Vec2 at)
{
    m_touch->moveTo(at);
    send(engine::EventTouch::Code::Moved);
}

void Finger::send(engine::EventTouch::Code code)
{
    std::vector<engine::Touch*> touches{m_touch.get()};
    engine::Director::shared().getEventDispatcher().dispatchTouchEvent(code, touches);
}

void tap(engine::Vec2 at, int id)
{
    Finger finger(at, id);
    finger.up();
}

} // namespace sw_test
