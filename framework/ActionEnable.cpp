/*
 * Both actions write the same property of their target, "yes" or "no", in update and ignore the
 * time passed in. They hold no settings of their own, so a clone is simply a fresh action, and
 * without a target nothing happens.
 */
#include "framework/ActionEnable.h"

#include "framework/xmlLoader.h"

namespace {
constexpr int kEnabledProperty = 64;
}

engine::IntrusivePtr<ActionEnable> ActionEnable::create()
{
    return engine::make_intrusive<ActionEnable>();
}

engine::IntrusivePtr<engine::Action> ActionEnable::clone() const
{
    return create();
}

void ActionEnable::update(float)
{
    if (m_target)
        xmlLoader::setProperty(m_target, kEnabledProperty, "yes");
}

engine::IntrusivePtr<ActionDisable> ActionDisable::create()
{
    return engine::make_intrusive<ActionDisable>();
}

engine::IntrusivePtr<engine::Action> ActionDisable::clone() const
{
    return create();
}

void ActionDisable::update(float)
{
    if (m_target)
        xmlLoader::setProperty(m_target, kEnabledProperty, "no");
}
