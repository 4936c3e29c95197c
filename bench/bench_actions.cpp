// 10,000 running MoveBy actions stepped through the ActionManager, against a
// flat loop doing MoveBy's own arithmetic with the same per-action state.
#include "Ratio.h"

#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/scene/Node.h"

#include <vector>

using namespace engine;

namespace {
constexpr int kNodes = 10000;
constexpr float kFrame = 1.f / 60.f;
// Long enough never to finish during the run.
constexpr float kDuration = 1e6f;
// Over kDuration this is 1 unit a second across and 0.5 up, so a step moves a node about 0.017 and
// 0.008.
const Vec2 kDelta(1e6f, 5e5f);

// Lays the nodes out in rows of 100, one unit apart: node 250 stands at (50, 2).
std::vector<IntrusivePtr<Node>> makeNodes()
{
    std::vector<IntrusivePtr<Node>> nodes;
    nodes.reserve(kNodes);
    for (int i = 0; i < kNodes; ++i) {
        nodes.push_back(Node::create());
        nodes.back()->setPosition(static_cast<float>(i % 100), static_cast<float>(i / 100));
    }
    return nodes;
}

void BM_MoveByActions(benchmark::State& state)
{
    auto nodes = makeNodes();
    // Declared after the nodes, so it is destroyed first, while its actions' targets still exist.
    ActionManager manager;
    for (auto& node : nodes)
        manager.addAction(MoveBy::create(kDuration, kDelta).get(), node.get(), false);
    for (auto _ : state) {
        manager.update(kFrame);
        benchmark::DoNotOptimize(nodes.front()->getPosition());
    }
    // Counts each node's step as an item, so the reported rate is per action.
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_MoveByActions)->Unit(benchmark::kMicrosecond);

// What a MoveBy keeps and does per step, without the manager around it.
struct FlatMove {
    // Not owned: the benchmark's nodes vector keeps the target alive.
    Node* target;
    Vec2 start, previous, delta;
    float elapsed, duration;
};

void BM_MoveByFlatLoop(benchmark::State& state)
{
    auto nodes = makeNodes();
    std::vector<FlatMove> moves;
    moves.reserve(nodes.size());
    for (auto& node : nodes)
        moves.push_back({node.get(), node->getPosition(), node->getPosition(), kDelta, 0, kDuration});
    for (auto _ : state) {
        for (FlatMove& m : moves) {
            m.elapsed += kFrame;
            float t = m.elapsed / m.duration;
            t = t < 0 ? 0 : (t > 1 ? 1 : t);
            const Vec2 current = m.target->getPosition();
            // Carries over any move made by others since the last step. With start 10, previous 12
            // and the node now at 15, start becomes 13. Nothing else moves the nodes here, but the
            // arithmetic is still paid for.
            m.start = m.start + (current - m.previous);
            const Vec2 next = m.start + m.delta * t;
            m.target->setPosition(next);
            m.previous = next;
        }
        benchmark::DoNotOptimize(nodes.front()->getPosition());
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_MoveByFlatLoop)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The names must match the benchmarks' own, or the pair is skipped without a word. A ratio
    // above 3 is only marked OVER in the printout; the exit code stays 0.
    return bench::runWithRatios(argc, argv, {{"BM_MoveByActions", "BM_MoveByFlatLoop", 3}});
}
