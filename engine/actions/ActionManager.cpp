#include "engine/actions/ActionManager.h"

#include "engine/scene/Node.h"

#include <algorithm>

namespace engine {

// Holds the sweep off while callbacks run, so that indices stay put.
class ActionManager::Pass {
public:
    explicit Pass(ActionManager& manager) : m_manager(manager) { ++m_manager.m_updating; }
    ~Pass()
    {
        if (--m_manager.m_updating == 0)
            m_manager.sweep();
    }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

private:
    ActionManager& m_manager;
};

ActionManager::Element* ActionManager::find(const Node* target)
{
    auto it = m_index.find(target);
    return it == m_index.end() ? nullptr : &m_elements[it->second];
}

const ActionManager::Element* ActionManager::find(const Node* target) const
{
    auto it = m_index.find(target);
    return it == m_index.end() ? nullptr : &m_elements[it->second];
}

void ActionManager::addAction(Action* action, Node* target, bool paused)
{
    if (!action || !target)
        return;
    target->m_inManagers = true;
    auto [it, inserted] = m_index.try_emplace(target, m_elements.size());
    if (inserted) {
        m_elements.emplace_back();
        m_elements.back().target = target;
        m_elements.back().paused = paused;
    }
    m_elements[it->second].actions.emplace_back(action);
    action->startWithTarget(target);
}

void ActionManager::vacate(Element& element, IntrusivePtr<Action>& slot)
{
    releaseAtFrameEnd(slot);
    element.holes = true;
    m_needsSweep = true;
}

void ActionManager::removeAction(Action* action)
{
    if (!action)
        return;
    Element* element = find(action->getOriginalTarget());
    if (!element)
        return;
    Pass pass(*this);
    for (auto& a : element->actions) {
        if (a.get() == action) {
            vacate(*element, a);
            action->stop();
            break;
        }
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) { removeByTag(tag, target, false); }

void ActionManager::removeAllActionsByTag(int tag, Node* target) { removeByTag(tag, target, true); }

void ActionManager::removeByTag(int tag, Node* target, bool all)
{
    auto it = m_index.find(target);
    if (it == m_index.end())
        return;
    const size_t index = it->second;
    Pass pass(*this);
    // By index: stopping may run callbacks that add actions to this list.
    for (size_t i = 0; i < m_elements[index].actions.size(); ++i) {
        Element& element = m_elements[index];
        Action* a = element.actions[i].get();
        if (!a || a->getTag() != tag)
            continue;
        vacate(element, element.actions[i]);
        a->stop();
        if (!all)
            break;
        // A callback run by stop() may have removed the whole target.
        if (m_elements[index].target != target)
            break;
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target)
{
    auto it = m_index.find(target);
    if (it == m_index.end())
        return;
    // Out of the index at once: a node destroyed now must not leave its paused
    // flag to a new node that gets the same address.
    Pass pass(*this);
    Element& element = m_elements[it->second];
    m_index.erase(it);
    element.target = nullptr;
    m_needsSweep = true;
    // Stopping may run callbacks that touch the manager; work on the moved list.
    std::vector<IntrusivePtr<Action>> actions;
    actions.swap(element.actions);
    for (auto& a : actions) {
        if (!a)
            continue;
        Action* action = a.get();
        releaseAtFrameEnd(a);
        action->stop();
    }
}

void ActionManager::removeAllActions()
{
    std::vector<const Node*> targets;
    targets.reserve(m_elements.size());
    for (const Element& e : m_elements)
        if (e.target)
            targets.push_back(e.target);
    for (const Node* t : targets)
        removeAllActionsFromTarget(const_cast<Node*>(t));
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const
{
    const Element* element = find(target);
    if (!element)
        return nullptr;
    for (const auto& a : element->actions)
        if (a && a->getTag() == tag)
            return a.get();
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const
{
    const Element* element = find(target);
    if (!element)
        return 0;
    return static_cast<size_t>(std::count_if(element->actions.begin(), element->actions.end(),
                                             [](const auto& a) { return a != nullptr; }));
}

void ActionManager::pauseTarget(Node* target)
{
    if (Element* element = find(target))
        element->paused = true;
}

void ActionManager::resumeTarget(Node* target)
{
    if (Element* element = find(target))
        element->paused = false;
}

void ActionManager::sweep()
{
    if (!m_needsSweep)
        return;
    m_needsSweep = false;
    size_t kept = 0;
    for (size_t i = 0; i < m_elements.size(); ++i) {
        Element& e = m_elements[i];
        if (e.holes) {
            std::erase_if(e.actions, [](const auto& a) { return a == nullptr; });
            e.holes = false;
        }
        if (e.target && e.actions.empty()) {
            m_index.erase(e.target);
            e.target = nullptr;
        }
        if (!e.target)
            continue;
        if (kept != i) {
            m_elements[kept] = std::move(e);
            m_index[m_elements[kept].target] = kept;
        }
        ++kept;
    }
    m_elements.resize(kept);
}

// Each step touches three scattered objects (action list, action, node);
// fetching them a few targets ahead keeps the walk from waiting on memory.
void ActionManager::prefetchAhead(size_t e, size_t targets) const
{
    if (e + 4 < targets)
        __builtin_prefetch(m_elements[e + 4].actions.data());
    if (e + 2 < targets && !m_elements[e + 2].actions.empty())
        __builtin_prefetch(m_elements[e + 2].actions.front().get());
    if (e + 1 < targets && !m_elements[e + 1].actions.empty())
        if (const Action* next = m_elements[e + 1].actions.front().get())
            __builtin_prefetch(next->getTarget());
}

void ActionManager::update(float dt)
{
    Pass pass(*this);
    // Targets and actions added during this pass begin stepping next frame.
    // Elements are looked up by index after every step: an action may add a
    // target, which can move the storage.
    const size_t targets = m_elements.size();
    for (size_t e = 0; e < targets; ++e) {
        prefetchAhead(e, targets);
        if (!m_elements[e].target || m_elements[e].paused)
            continue;
        const size_t count = m_elements[e].actions.size();
        for (size_t i = 0; i < count; ++i) {
            Element& element = m_elements[e];
            // Paused or emptied by an earlier action of this target.
            if (element.paused || i >= element.actions.size())
                break;
            Action* action = element.actions[i].get();
            if (!action)
                continue;
            action->step(dt);
            Element& after = m_elements[e];
            if (i < after.actions.size() && after.actions[i].get() == action && action->isDone()) {
                vacate(after, after.actions[i]);
                action->stop();
            }
        }
    }
}

} // namespace engine
