/*
 * Checks how Collection keeps the best stars of a level and derives a difficulty factor from them.
 * Results enter through levelResult, are mirrored as text in the user data and come back through
 * read. Both objects are shared, so the factor table refills them for each case.
 */
#include "tests/progress/model/LevelsFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using CollectionTest = LevelsTest;

TEST_F(CollectionTest, BestStarsAreKeptAndReadBack)
{
    auto& collection = Collection::shared();
    collection.levelResult(0, 2);
    collection.levelResult(0, 1);
    collection.levelResult(3, 3);
    // Nine stars are cut to 3, in memory and in the saved text alike.
    collection.levelResult(4, 9);
    EXPECT_EQ(collection.stars(0), 2);
    EXPECT_EQ(collection.stars(4), 3);
    EXPECT_EQ(data().get_str("Collection_levelsresults"), "0:2,3:3,4:3");
    data().write("Collection_levelsresults", "0:1,x:3,-1:2,5:2");
    // Reading replaces the results in memory and does not merge them: level 0 drops from 2 to 1,
    // and level 3, absent from the text, to 0.
    collection.read();
    EXPECT_EQ(collection.stars(0), 1);
    EXPECT_EQ(collection.stars(5), 2);
    EXPECT_EQ(collection.stars(3), 0);
}

TEST_F(CollectionTest, DifficultyFactorFollowsStarsAndReplaysWithLowerBounds)
{
    struct Case {
        std::vector<int> stars; // of the passed levels 0..n-1
        int index;
        int replays; // smart replays of the next level
        float expected;
    };
    // The 8 and the 12 are star sums: 3 + 3 + 2 + 0 and 4 x 3.
    const Case cases[] = {
        {{}, 0, 0, 1.0f},
        {{3, 3, 2, 0}, 1, 0, 0.9f},    // 8 / 10 is raised to 0.9
        {{3, 3, 2, 0}, 4, 0, 0.9f},    // the next level, never replayed
        {{3, 3, 2, 0}, 4, 3, 0.85f},   // 0.9 x 18/20 = 0.81, raised to 0.85
        {{3, 3, 3, 3}, 2, 0, 1.2f},    // 12 / 10
        {{3, 3, 3, 3}, 4, 3, 1.08f},   // 1.2 x 18/20
        {{3, 3, 3, 3}, 4, 100, 0.85f}, // c stops at 10: 0.6, raised to 0.85
        {{3, 3, 3, 3}, 4, -50, 1.2f},  // c stops at 20
    };
    for (const Case& c : cases) {
        __userdata::reset();
        data().clear();
        data().write("Collection_levelsresults", "");
        Collection::shared().read();
        for (size_t i = 0; i < c.stars.size(); ++i) {
            data().level_complite(static_cast<int>(i));
            Collection::shared().levelResult(static_cast<int>(i), c.stars[i]);
        }
        data().write("level_" + std::to_string(c.index) + "mode_0replay_smart", c.replays);
        EXPECT_NEAR(Collection::shared().complexityLevel(c.index), c.expected, 1e-5f)
            << c.stars.size() << " passed, index " << c.index << ", replays " << c.replays;
    }
}

} // namespace
