/*
 * Actions that do their whole work in one update call and ignore the progress value, so a
 * container must call update once per run for the effect to happen once. Those that act on a node
 * do nothing without a target, while CallFunc needs none.
 */
#include "engine/actions/ActionInstant.h"

#include "engine/scene/Node.h"

namespace engine {

IntrusivePtr<CallFunc> CallFunc::create(std::function<void()> function)
{
    return engine::create<CallFunc>(std::move(function));
}

bool CallFunc::init(std::function<void()> function)
{
    m_function = std::move(function);
    return true;
}

IntrusivePtr<Action> CallFunc::clone() const { return create(m_function); }

void CallFunc::update(float)
{
    if (!m_function)
        return;
    // Nothing is read after the call, since the function may stop this action or remove its
    // target.
    m_function();
}

IntrusivePtr<RemoveSelf> RemoveSelf::create() { return make_intrusive<RemoveSelf>(); }

void RemoveSelf::update(float)
{
    if (!m_target)
        return;
    m_target->removeFromParentAndCleanup(true);
}

IntrusivePtr<Show> Show::create() { return make_intrusive<Show>(); }
IntrusivePtr<FiniteTimeAction> Show::reverse() const { return Hide::create(); }

void Show::update(float)
{
    if (m_target)
        m_target->setVisible(true);
}

IntrusivePtr<Hide> Hide::create() { return make_intrusive<Hide>(); }
// Reversing shows the node even if it was already hidden before Hide ran.
IntrusivePtr<FiniteTimeAction> Hide::reverse() const { return Show::create(); }

void Hide::update(float)
{
    if (m_target)
        m_target->setVisible(false);
}

IntrusivePtr<ToggleVisibility> ToggleVisibility::create() { return make_intrusive<ToggleVisibility>(); }

void ToggleVisibility::update(float)
{
    if (m_target)
        m_target->setVisible(!m_target->isVisible());
}

IntrusivePtr<Place> Place::create(const Vec2& position) { return engine::create<Place>(position); }

void Place::update(float)
{
    if (m_target)
        m_target->setPosition(m_position);
}

} // namespace engine
