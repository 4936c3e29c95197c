#include "engine/actions/ActionManager.h"

#include "engine/scene/Node.h"

#include <algorithm>

namespace engine {

void ActionManager::addAction(Action* action, Node* target, bool paused)
{
    if (!action || !target)
        return;
    auto [it, inserted] = m_targets.try_emplace(target);
    if (inserted) {
        ++m_layoutVersion;
        it->second.paused = paused;
        m_order.push_back(target);
    }
    it->second.actions.emplace_back(action);
    action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action)
{
    if (!action)
        return;
    auto it = m_targets.find(action->getOriginalTarget());
    if (it == m_targets.end())
        return;
    for (auto& a : it->second.actions) {
        if (a.get() == action) {
            a->stop();
            a = nullptr;
            break;
        }
    }
    compact(it->second);
}

void ActionManager::removeActionByTag(int tag, Node* target) { removeByTag(tag, target, false); }

void ActionManager::removeAllActionsByTag(int tag, Node* target) { removeByTag(tag, target, true); }

void ActionManager::removeByTag(int tag, Node* target, bool all)
{
    auto it = m_targets.find(target);
    if (it == m_targets.end())
        return;
    for (auto& a : it->second.actions) {
        if (a && a->getTag() == tag) {
            a->stop();
            a = nullptr;
            if (!all)
                break;
        }
    }
    compact(it->second);
}

void ActionManager::removeAllActionsFromTarget(Node* target)
{
    auto it = m_targets.find(target);
    if (it == m_targets.end())
        return;
    // Stopping may run callbacks that touch this list; work on a copy.
    std::vector<IntrusivePtr<Action>> actions;
    actions.swap(it->second.actions);
    for (auto& a : actions)
        if (a)
            a->stop();
    // Drop the entry even mid-update (the update loop looks targets up again
    // after every step): a node destroyed now must not leave its paused flag to
    // a new node that gets the same address.
    it = m_targets.find(target);
    if (it != m_targets.end() && it->second.actions.empty()) {
        ++m_layoutVersion;
        m_targets.erase(it);
        std::erase(m_order, target);
    }
}

void ActionManager::removeAllActions()
{
    std::vector<const Node*> order = m_order;
    for (const Node* t : order)
        removeAllActionsFromTarget(const_cast<Node*>(t));
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const
{
    auto it = m_targets.find(target);
    if (it == m_targets.end())
        return nullptr;
    for (const auto& a : it->second.actions)
        if (a && a->getTag() == tag)
            return a.get();
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const
{
    auto it = m_targets.find(target);
    if (it == m_targets.end())
        return 0;
    return static_cast<size_t>(
        std::count_if(it->second.actions.begin(), it->second.actions.end(), [](const auto& a) { return a != nullptr; }));
}

void ActionManager::pauseTarget(Node* target)
{
    auto it = m_targets.find(target);
    if (it != m_targets.end())
        it->second.paused = true;
}

void ActionManager::resumeTarget(Node* target)
{
    auto it = m_targets.find(target);
    if (it != m_targets.end())
        it->second.paused = false;
}

void ActionManager::compact(Element& element)
{
    if (m_updating)
        return;
    std::erase_if(element.actions, [](const auto& a) { return a == nullptr; });
}

void ActionManager::update(float dt)
{
    m_updating = true;
    std::vector<const Node*> order = m_order;
    for (const Node* target : order) {
        auto it = m_targets.find(target);
        if (it == m_targets.end() || it->second.paused)
            continue;
        // Actions started during this pass begin stepping next frame.
        const size_t count = it->second.actions.size();
        for (size_t i = 0; i < count; ++i) {
            if (it->second.paused || i >= it->second.actions.size())
                break;
            IntrusivePtr<Action> action = it->second.actions[i];
            if (!action)
                continue;
            const uint64_t version = m_layoutVersion;
            action->step(dt);
            // Only a step that added or dropped a target can have moved the
            // entry; look it up again just then.
            if (version != m_layoutVersion) {
                it = m_targets.find(target);
                if (it == m_targets.end())
                    break;
            }
            if (i >= it->second.actions.size())
                break;
            if (it->second.actions[i] == action && action->isDone()) {
                it->second.actions[i] = nullptr;
                const uint64_t beforeStop = m_layoutVersion;
                action->stop();
                if (beforeStop != m_layoutVersion) {
                    it = m_targets.find(target);
                    if (it == m_targets.end())
                        break;
                }
            }
        }
    }
    m_updating = false;
    for (auto it = m_targets.begin(); it != m_targets.end();) {
        std::erase_if(it->second.actions, [](const auto& a) { return a == nullptr; });
        if (it->second.actions.empty()) {
            ++m_layoutVersion;
            std::erase(m_order, it->first);
            it = m_targets.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace engine
