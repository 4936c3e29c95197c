// Node memory is kept by size for the next node: nodes of different sizes
// made and dropped in turn must still each get a whole block of their own.
#include "engine/nodes/Sprite.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

using namespace engine;

namespace {

template <size_t Extra>
class Padded : public Node {
public:
    Padded() { std::memset(bytes, 0xA5, sizeof bytes); }
    unsigned char bytes[Extra];
};

// A node whose alignment is wider than a node's own.
class alignas(256) WideNode : public Node {
public:
    int mark = 7;
};

struct Block {
    uintptr_t begin, end;
};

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

void expectApart(std::vector<Block> blocks)
{
    std::sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.begin < b.begin; });
    for (size_t i = 1; i < blocks.size(); ++i)
        EXPECT_LE(blocks[i - 1].end, blocks[i].begin) << "two live nodes share memory";
}

TEST(NodeMemory, NodesOfMixedSizesMadeAgainAfterOthersWereDroppedDoNotOverlap)
{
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
        std::vector<Block> kept;
        for (size_t i = 1; i < live.size(); i += 2)
            kept.push_back(blocks[i]);
        make<Padded<700>>(live, kept, 30);
        make<Padded<1>>(live, kept, 60);
        make<Node>(live, kept, 60);
        expectApart(kept);
        for (const auto& node : live)
            if (auto* padded = dynamic_cast<Padded<700>*>(node.get()))
                EXPECT_TRUE(std::all_of(std::begin(padded->bytes), std::end(padded->bytes),
                                        [](unsigned char b) { return b == 0xA5; }));
        for (const auto& node : live)
            if (auto* wide = dynamic_cast<WideNode*>(node.get()))
                EXPECT_EQ(wide->mark, 7);
    }
}

} // namespace
