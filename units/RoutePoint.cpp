/*
 * Keeps the hooks the board installs and asks them at each call for the creep routes or for the
 * position a route point follows.
 */
#include "units/RoutePoint.h"

#include <utility>

namespace {
DynamicRouteHook& dynamicRouteHook()
{
    // Built on first use, so it is ready even when another file's static initialisation calls in
    // early.
    static DynamicRouteHook hook;
    return hook;
}

CreepRoutesHook& creepRoutesHook()
{
    static CreepRoutesHook hook;
    return hook;
}
} // namespace

void setDynamicRouteHook(DynamicRouteHook hook) { dynamicRouteHook() = std::move(hook); }
void setCreepRoutesHook(CreepRoutesHook hook) { creepRoutesHook() = std::move(hook); }

const std::vector<TripleRoute>* creepRoutes()
{
    const auto& hook = creepRoutesHook();
    return hook ? hook() : nullptr;
}

engine::Vec2 RoutePoint::getDynamic()
{
    const auto& hook = dynamicRouteHook();
    // Without a board the followed point may have gone with the last one.
    if (!hook)
        return position;
    hook(*this);
    if (m_dynamic && m_dynamicPoint)
        return *m_dynamicPoint;
    return position;
}
