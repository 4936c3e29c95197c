// Node memory is kept by size for the next node: nodes of different sizes
// made and dropped in turn must still each get a whole block of their own.
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace engine;

namespace {

// A node with Extra bytes added, so that each instantiation asks the allocator for a different
// size.
template <size_t Extra>
class Padded : public Node {
public:
    // The fill is a pattern to look for later: a write by a neighbour that strays into a live node
    // shows up as a byte other than 0xA5.
    Padded() { std::memset(bytes, 0xA5, sizeof bytes); }
    unsigned char bytes[Extra];
};

// A node whose alignment is wider than a node's own.
class alignas(256) WideNode : public Node {
public:
    // Read again after other nodes have come and gone. A value other than 7 means the node was
    // overwritten.
    int mark = 7;
};

// Half-open address range of a node. It is plain numbers, so it can still be read after the node
// itself was dropped.
struct Block {
    uintptr_t begin, end;
};

// Appends one entry to both vectors for each node made, so equal indices describe the same node as
// long as both started level. The test below relies on this when it picks the ranges of the
// survivors.
template <class T>
void make(std::vector<IntrusivePtr<Node>>& live, std::vector<Block>& blocks, int count)
{
    for (int i = 0; i < count; ++i) {
        IntrusivePtr<Node> node = make_intrusive<T>();
        const auto at = reinterpret_cast<uintptr_t>(node.get());
        EXPECT_EQ(at % alignof(T), 0u) << "a node off its alignment";
        blocks.push_back({at, at + sizeof(T)});
        live.push_back(std::move(node));
    }
}

// Takes a copy because sorting would break the match between the caller's ranges and its nodes.
// Once sorted by start, comparing neighbours is enough: if no block reaches into the next one, no
// two blocks can overlap. Touching is allowed, so 0..40 and 40..80 pass.
void expectApart(std::vector<Block> blocks)
{
    std::sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.begin < b.begin; });
    for (size_t i = 1; i < blocks.size(); ++i)
        EXPECT_LE(blocks[i - 1].end, blocks[i].begin) << "two live nodes share memory";
}

TEST(NodeMemory, NodesOfMixedSizesMadeAgainAfterOthersWereDroppedDoNotOverlap)
{
    // Both vectors die at the end of a round, so the second and third rounds start with memory
    // given back by the one before.
    for (int round = 0; round < 3; ++round) {
        std::vector<IntrusivePtr<Node>> live;
        std::vector<Block> blocks;
        make<Node>(live, blocks, 40);
        make<Padded<1>>(live, blocks, 40);
        make<Padded<64>>(live, blocks, 40);
        make<Padded<700>>(live, blocks, 20);
        make<Padded<5000>>(live, blocks, 5); // past the sizes that are kept
        make<Sprite>(live, blocks, 40);
        make<WideNode>(live, blocks, 10);
        expectApart(blocks);
        // Half dropped, in an order unlike the making: the rest must be untouched by what comes next.
        for (size_t i = 0; i < live.size(); i += 2)
            live[i] = nullptr;
        // From here the ranges of the survivors are tracked apart from blocks, which still lists
        // the dropped nodes. Of 195 nodes the 98 at even indices go and 97 stay.
        std::vector<Block> kept;
        for (size_t i = 1; i < live.size(); i += 2)
            kept.push_back(blocks[i]);
        // More are made than were dropped of this size: 10 of the 20 went and 30 are asked for.
        // Reused blocks alone cannot serve that, so reused and new memory get mixed.
        make<Padded<700>>(live, kept, 30);
        make<Padded<1>>(live, kept, 60);
        make<Node>(live, kept, 60);
        expectApart(kept);
        // Dropped entries are null, and dynamic_cast turns null into null, so they are skipped
        // along with nodes of other types.
        for (const auto& node : live)
            if (auto* padded = dynamic_cast<Padded<700>*>(node.get())) {
                EXPECT_TRUE(std::all_of(std::begin(padded->bytes), std::end(padded->bytes),
                                        [](unsigned char b) { return b == 0xA5; }));
            }
        for (const auto& node : live)
            if (auto* wide = dynamic_cast<WideNode*>(node.get())) {
                EXPECT_EQ(wide->mark, 7);
            }
    }
}

// Counts updates through a pointer to the caller's counter, so the count outlives the node. The
// pointer must be set before the update is scheduled, because update() follows it unchecked.
class Ticking : public Node {
public:
    void update(float) override { ++*ticks; }
    int* ticks = nullptr;
};

class NodeLifetime : public sw_test::HeadlessTest {};

// A node handed to a manager in any way and then dropped, off stage, without
// a clean-up: nothing of it may stay behind for the next node, which is likely
// to get the same memory.
TEST_F(NodeLifetime, ADroppedNodeLeavesNothingInTheManagersForTheNextOne)
{
    Scene* scene = runEmptyScene();
    // Declared outside the loop because the callbacks hold a reference to it: a callback that
    // wrongly outlives its node still has a live counter to raise.
    int oldCalls = 0;
    struct Way {
        const char* name;
        std::function<void(Ticking&, int&)> hand;
    };
    // The old timers share the key "old" while the next node uses "fresh", so a leftover timer can
    // be told from a new one.
    const Way ways[] = {
        {"timer", [](Ticking& n, int& calls) { n.schedule([&calls](float) { ++calls; }, 0, "old"); }},
        {"timer with repeats", [](Ticking& n, int& calls) { n.schedule([&calls](float) { ++calls; }, 0, 5, 0, "old"); }},
        {"one-off timer", [](Ticking& n, int& calls) { n.scheduleOnce([&calls](float) { ++calls; }, 0, "old"); }},
        {"update", [](Ticking& n, int& calls) {
             n.ticks = &calls;
             n.scheduleUpdate();
         }},
        {"action", [](Ticking& n, int&) { n.runAction(DelayTime::create(10)); }},
        {"action through the manager", [](Ticking& n, int&) {
             Director::shared().getActionManager().addAction(DelayTime::create(10), &n, true);
         }},
        {"pause", [](Ticking& n, int&) { n.pause(); }},
        {"listener", [](Ticking& n, int& calls) {
             auto listener = EventListenerCustom::create("lifetime", [&calls](EventCustom*) { ++calls; });
             Director::shared().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener.get(), &n);
         }},
    };
    for (const Way& way : ways) {
        oldCalls = 0;
        {
            // The inner block ends the test's own reference before the pool is drained. The node
            // was never added to the scene, so no parent holds it.
            IntrusivePtr<Ticking> old = make_intrusive<Ticking>();
            way.hand(*old, oldCalls);
        }
        AutoreleasePool::shared().drain();

        // Same type and therefore same size as the dropped node, which makes reuse of its memory
        // likely. The pause check comes first, before anything is scheduled on the new node.
        IntrusivePtr<Ticking> fresh = make_intrusive<Ticking>();
        EXPECT_FALSE(Director::shared().getScheduler().isTargetPaused(fresh.get())) << way.name;
        int freshTicks = 0;
        // With interval 0 the timer fires once a frame, so three frames must give exactly three
        // ticks. A pause inherited from the old node would leave fewer.
        fresh->schedule([&](float) { ++freshTicks; }, 0, "fresh");
        scene->addChild(fresh.get());
        stepFrames(3);
        // Sent so that a listener left over from the "listener" case would raise oldCalls.
        Director::shared().getEventDispatcher().dispatchCustomEvent("lifetime");
        EXPECT_EQ(oldCalls, 0) << way.name;
        EXPECT_EQ(freshTicks, 3) << way.name << ": the next node starts paused";
        EXPECT_EQ(fresh->getNumberOfRunningActions(), 0u) << way.name;
        EXPECT_FALSE(fresh->isScheduled("old")) << way.name;
        // The new node has to be gone too before the next way is tried, or its memory would not be
        // free for reuse.
        fresh->removeFromParent();
        fresh = nullptr;
        AutoreleasePool::shared().drain();
    }
}

} // namespace
