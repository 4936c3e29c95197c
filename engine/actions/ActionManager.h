// Runs the actions of every node. Bound to the scheduler as a per-frame
// update; a node's actions pause while it is off stage and are removed when
// the node is cleaned up.
#pragma once
#include "engine/actions/Action.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine {

class ActionManager {
public:
    ActionManager() = default;
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    void removeAllActionsFromTarget(Node* target);
    void removeAllActions();
    [[nodiscard]] Action* getActionByTag(int tag, const Node* target) const;
    [[nodiscard]] size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);

    void update(float dt);

private:
    // A removed or finished action leaves an empty slot, and a target without
    // actions a dead entry, until the sweep after the pass; the slot's
    // reference is released at the end of the frame. So the pass walks by
    // index over storage that nothing it calls can pull away.
    struct Element {
        const Node* target = nullptr; // none: dead, waiting for the sweep
        std::vector<IntrusivePtr<Action>> actions;
        bool paused = false;
        bool holes = false;
    };
    class Pass;
    Element* find(const Node* target);
    [[nodiscard]] const Element* find(const Node* target) const;
    void vacate(Element& element, IntrusivePtr<Action>& slot);
    void removeByTag(int tag, Node* target, bool all);
    void sweep();
    void prefetchAhead(size_t e, size_t targets) const;

    // In the order targets first got an action, so stepping is deterministic.
    std::vector<Element> m_elements;
    std::unordered_map<const Node*, size_t> m_index;
    int m_updating = 0;
    bool m_needsSweep = false;
};

} // namespace engine
