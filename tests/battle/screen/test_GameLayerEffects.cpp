// Hit effects as the game layer puts them among the units, and what it
// forgets of them when it goes.
#include "tests/battle/screen/ScreenFixture.h"

#include "battle/ShootsEffects.h"
#include "framework/ImageManager.h"

#include <set>
#include <vector>

namespace screen_test {
namespace {

TEST_F(ScreenTest, EffectsSortAmongTheUnitsUnlessTheyHaveADepthOfTheirOwn)
{
    ImageManager::shared().load_plist("atlases/tesla.plist", "tesla");
    IntrusivePtr<Unit> tower = Unit::create("ini/units/towers", "s_arrow1.xml", nullptr, &layer->getGameBoard());
    IntrusivePtr<Unit> creep = Unit::create("ini/units", "b_creep.xml", nullptr, &layer->getGameBoard());
    ASSERT_TRUE(tower && creep);
    tower->setPosition({400, 690});
    creep->setPosition({520, 700.6f});
    tower->setRadius(100);
    tower->getEffect().velocityTime = 1;
    creep->getEffect().electroAmount = 1;
    engine::Node* objects = layer->getObjectsLayer();
    objects->addChild(tower.get());
    objects->addChild(creep.get());

    struct Case {
        const char* description;
        // The depth of each node made; 0 stands for "by its height".
        std::vector<int> depths;
    };
    const Case cases[] = {
        {"type:bullet", {0}},
        {"type:laser,position0:0x40", {0}},
        {"type:lighting,offset:0x78", {9999, 9999}},
    };
    // The children are kept sorted by depth: what is new is what was not there.
    auto made = [&](const char* description) {
        std::set<engine::Node*> before;
        for (const auto& child : objects->getChildren())
            before.insert(child.get());
        layer->createEffect(tower.get(), creep.get(), description);
        std::vector<IntrusivePtr<engine::Node>> nodes;
        for (const auto& child : objects->getChildren())
            if (!before.contains(child.get()))
                nodes.push_back(child);
        return nodes;
    };
    for (const Case& c : cases) {
        const auto nodes = made(c.description);
        ASSERT_EQ(nodes.size(), c.depths.size()) << c.description;
        for (size_t i = 0; i < c.depths.size(); ++i) {
            const engine::Node* node = nodes[i].get();
            const int want = c.depths[i] != 0 ? c.depths[i] : -static_cast<int>(node->getPosition().y);
            EXPECT_EQ(node->getLocalZOrder(), want) << c.description << " #" << i;
        }
    }

    // Ice lies under everything, and the layer's end forgets whose it was.
    const auto ice = made("type:ice");
    ASSERT_FALSE(ice.empty());
    const IntrusivePtr<engine::Node> patch = ice.front();
    EXPECT_EQ(patch->getLocalZOrder(), -9999);
    EXPECT_FALSE(ShootsEffectsIce::patchesOf(tower.get()).empty());
    layer->removeFromParent();
    layer.reset();
    stepFrames(1);
    EXPECT_TRUE(ShootsEffectsIce::patchesOf(tower.get()).empty());
    // The next layer; TearDown takes it off.
    layer = GameLayer::create();
    ASSERT_TRUE(layer);
    scene->addChild(layer.get());
}

} // namespace
} // namespace screen_test
