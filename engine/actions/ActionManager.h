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
    struct Element {
        std::vector<IntrusivePtr<Action>> actions;
        bool paused = false;
    };
    void removeByTag(int tag, Node* target, bool all);
    void compact(Element& element);

    std::unordered_map<const Node*, Element> m_targets;
    // Targets in the order they first got an action, so stepping is deterministic.
    std::vector<const Node*> m_order;
    bool m_updating = false;
    // Changes whenever a target entry is added or erased, so update() knows
    // when its map iterator may be stale.
    uint64_t m_layoutVersion = 0;
};

} // namespace engine
