// Cost of running actions through the ActionManager against moving the same
// nodes by hand. The ratio of the two is what to watch.
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/scene/Node.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace engine;

namespace {
constexpr int kNodes = 10000;
constexpr float kFrame = 1.f / 60.f;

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
} // namespace

static void BM_MoveByThroughActionManager(benchmark::State& state)
{
    auto nodes = makeNodes();
    ActionManager manager;
    // Long enough never to finish during the run.
    for (auto& node : nodes)
        manager.addAction(MoveBy::create(1e6f, Vec2(1e6f, 5e5f)).get(), node.get(), false);
    for (auto _ : state) {
        manager.update(kFrame);
        benchmark::DoNotOptimize(nodes.front()->getPosition());
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_MoveByThroughActionManager)->Unit(benchmark::kMicrosecond);

// Baseline: the same motion written as a loop over the nodes.
static void BM_MoveByHandWrittenLoop(benchmark::State& state)
{
    auto nodes = makeNodes();
    const Vec2 velocity(1, 0.5f);
    for (auto _ : state) {
        for (auto& node : nodes)
            node->setPosition(node->getPosition() + velocity * kFrame);
        benchmark::DoNotOptimize(nodes.front()->getPosition());
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_MoveByHandWrittenLoop)->Unit(benchmark::kMicrosecond);
