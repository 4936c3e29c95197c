/*
 * Checks the game's counters: their arithmetic, their listeners and the enciphered form in which
 * they are saved. A typical test changes a counter through the shared ScoreCounter, then calls
 * relaunch(), which rereads the user data and reloads the counters, so only what was really stored
 * comes back. Some tests write the stored texts themselves and call clear(), which loads from the
 * current user data. The last test covers kxScoreCounter, which uses the same key names with a
 * different cipher key and lets values go negative.
 */
#include "tests/battle/score/ScoreFixture.h"

#include "progress/store/CryptoKey.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

ScoreCounter& counters() { return ScoreCounter::shared(); }
UserData& data() { return UserData::shared(); }

// The pair a value is stored as under a key text, as decimal texts.
std::pair<std::string, std::string> storedPair(std::string_view keyText, uint32_t first, uint32_t second)
{
    // The key text is turned into an XTEA key and the block is enciphered in place, so block holds
    // the cipher words afterwards. The tests pass the counter value as the first word and 1 as the
    // second.
    xtea::Key key{};
    xtea::convertKeyToXtea(keyText, key);
    xtea::Block block{first, second};
    xtea::crypt(block, key);
    return {std::to_string(block[0]), std::to_string(block[1])};
}

TEST_F(ScoreTest, ArithmeticStaysWithinZeroAndTheIntRange)
{
    struct Case {
        const char* what;
        int start; // -1: never set
        // A plain function pointer, so the lambdas below cannot capture anything and reach the
        // counters through counters().
        void (*op)(int id);
        int expected;
    };
    // The last two rows need arithmetic wider than int: 5 - INT_MIN is 2147483653, held at
    // INT_MAX, and 5 + INT_MIN is -2147483643, held at 0.
    const Case cases[] = {
        {"spend more than held", 3, [](int id) { counters().subMoney(id, 5, false); }, 0},
        {"set below zero", 40, [](int id) { counters().setMoney(id, -20, false); }, 0},
        {"add to an unknown id", -1, [](int id) { counters().addMoney(id, 7, false); }, 7},
        {"spend from an unknown id", -1, [](int id) { counters().subMoney(id, 7, false); }, 0},
        {"negative change", 10, [](int id) { counters().change(id, -4, false); }, 6},
        {"add past the top", INT_MAX - 1, [](int id) { counters().addMoney(id, 5, false); }, INT_MAX},
        {"spend the least int", 5, [](int id) { counters().subMoney(id, INT_MIN, false); }, INT_MAX},
        {"add the least int", 5, [](int id) { counters().addMoney(id, INT_MIN, false); }, 0},
    };
    int id = 100;
    for (const Case& c : cases) {
        // A new id for each case, from 101 up, so no case starts from the value another one left.
        ++id;
        if (c.start >= 0)
            counters().setMoney(id, c.start, false);
        std::vector<int> told;
        // Added after the start value is set, so told holds just what the operation itself
        // reports.
        listen(id, 1, [&](int v) { told.push_back(v); });
        c.op(id);
        EXPECT_EQ(counters().getMoney(id), c.expected) << c.what;
        // Exactly one call, carrying the limited value. It comes even when nothing changes, as
        // when 7 is spent from an unknown id and 0 stays 0.
        EXPECT_EQ(told, std::vector<int>{c.expected}) << c.what;
        // The listener refers to told, which dies at the end of this pass.
        counters().observer(id).remove(1);
    }
    EXPECT_EQ(counters().getMoney(999), 0);
}

TEST_F(ScoreTest, ListenersAreToldOfTheirOwnIdOnly)
{
    std::vector<int> silver, health;
    listen(kScoreSilver, 1, [&](int v) { silver.push_back(v); });
    listen(kScoreHealth, 1, [&](int v) { health.push_back(v); });
    counters().setMoney(kScoreSilver, 100, false);
    counters().subMoney(kScoreHealth, 1, false);
    counters().addMoney(kScoreSilver, 25, false);
    EXPECT_EQ(silver, (std::vector<int>{100, 125}));
    // Health was never set, so spending 1 leaves it at 0, and its listener is still told.
    EXPECT_EQ(health, std::vector<int>{0});
}

TEST_F(ScoreTest, ListenerRemovingItselfSkipsNobody)
{
    std::vector<std::string> calls;
    listen(kScoreGold, 1, [&](int) { calls.push_back("before"); });
    listen(kScoreGold, 2, [&](int) {
        calls.push_back("self");
        // Removes an entry while the listeners are being called. Listener 3 must still get its
        // turn in this round, and listener 2 must be missing from the next.
        counters().observer(kScoreGold).remove(2);
    });
    listen(kScoreGold, 3, [&](int) { calls.push_back("after"); });
    counters().addMoney(kScoreGold, 1, false);
    counters().addMoney(kScoreGold, 1, false);
    EXPECT_EQ(calls, (std::vector<std::string>{"before", "self", "after", "before", "after"}));
}

TEST_F(ScoreTest, ChangeMadeByAListenerIsTheOneSaved)
{
    // A listener that tops the counter up again while it is being saved.
    listen(kScoreCrystals, 1, [&](int v) {
        // The limit ends the recursion: the inner setMoney reports 10, which does not set again.
        if (v < 10)
            counters().setMoney(kScoreCrystals, 10, false);
    });
    // The outer call saves and the inner one does not. Still, 10 must reach the store, not the 3
    // this call was given.
    counters().setMoney(kScoreCrystals, 3, true);
    EXPECT_EQ(counters().getMoney(kScoreCrystals), 10);
    relaunch();
    EXPECT_EQ(counters().getMoney(kScoreCrystals), 10);
}

TEST_F(ScoreTest, SavedCounterIsTheEncipheredPairAndLoadsOnTheNextStart)
{
    counters().setMoney(kScoreGold, 6, false);
    // Saves the whole value, 6 + 10 = 16, including the part that was set without the save flag.
    counters().addMoney(kScoreGold, 10, true);
    const auto [left, right] = storedPair(cryptoKeyText(), 16, 1);
    EXPECT_EQ(data().get_str("scores_L6"), left);
    EXPECT_EQ(data().get_str("scores_R6"), right);
    // Nothing of the value shows in the clear.
    EXPECT_NE(left, "16");

    // The test never calls save() itself, so the true flag alone has to make the value last.
    relaunch();
    EXPECT_EQ(counters().getMoney(kScoreGold), 16);
}

TEST_F(ScoreTest, CounterWithoutTheSaveFlagIsNotStored)
{
    counters().setMoney(kScoreSilver, 500, false);
    counters().setMoney(kScoreHealth, 20, false);
    EXPECT_EQ(data().get_str("scores_L0"), "");
    relaunch();
    EXPECT_EQ(counters().getMoney(kScoreSilver), 0);
    EXPECT_EQ(counters().getMoney(kScoreHealth), 0);
}

TEST_F(ScoreTest, PlainCounterOfTheOldVersionIsConvertedOnFirstLoad)
{
    // Version 1 marks the plain form, one readable number under scores_ and the id. Version 2
    // holds enciphered pairs under scores_L and scores_R.
    data().write("version", 1);
    data().write("scores_1", 250);
    data().write("scores_3", -40);
    // This clear() does the conversion: 250 is kept and stored as a pair, while -40 becomes 0.
    counters().clear();
    EXPECT_EQ(counters().getMoney(kScoreCrystals), 250);
    EXPECT_EQ(counters().getMoney(3), 0);
    const auto [left, right] = storedPair(cryptoKeyText(), 250, 1);
    EXPECT_EQ(data().get_str("scores_L1"), left);
    EXPECT_EQ(data().get_str("scores_R1"), right);

    // The second load must take the pair as it is and not convert again.
    relaunch();
    EXPECT_EQ(data().version(), 2);
    EXPECT_EQ(counters().getMoney(kScoreCrystals), 250);
}

TEST_F(ScoreTest, StoredPairThatDoesNotDecipherLoadsAsZeroWithALogLine)
{
    // This pair and the huge one decipher properly under the right key, so it is the value that
    // must be refused. 0x80000000 is 2147483648, one more than INT_MAX.
    const auto negative = storedPair(cryptoKeyText(), static_cast<uint32_t>(-5), 1);
    const auto otherKey = storedPair(frameworkCounterKeyText(), 77, 1);
    const auto huge = storedPair(cryptoKeyText(), 0x80000000u, 1);
    struct Case {
        const char* what;
        std::string left, right;
    };
    // The first three rows fail as text: 4294967296 is 2 to the power 32, one past the largest
    // 32-bit word. The others are readable numbers, save for the missing half.
    const Case cases[] = {
        {"not a number", "12ab", "9"},
        {"negative text", "-3", "1"},
        {"past 32 bits", "4294967296", "1"},
        {"random words", "123456", "654321"},
        {"one half only", "123456", ""},
        {"negative value", negative.first, negative.second},
        {"above the int range", huge.first, huge.second},
        {"another key", otherKey.first, otherKey.second},
    };
    for (const Case& c : cases) {
        data().write("version", 2);
        data().write("scores_L1", c.left);
        data().write("scores_R1", c.right);
        // Emptied before the load, so a line found below belongs to this case and not to an
        // earlier one.
        logs.clear();
        counters().clear();
        EXPECT_EQ(counters().getMoney(kScoreCrystals), 0) << c.what;
        // The line names the left key even when the right half is the one missing.
        EXPECT_TRUE(logs.contains("[scores_L1]")) << c.what;
    }
    // A pair that was never stored is no fault.
    data().write("scores_L1", "");
    data().write("scores_R1", "");
    logs.clear();
    counters().clear();
    EXPECT_FALSE(logs.contains("scores_"));
}

TEST_F(ScoreTest, ClearingTheUserDataZeroesTheLastingCounters)
{
    counters().setMoney(kScoreCrystals, 300, true);
    counters().setMoney(kScoreGold, 40, true);
    // Set without the save flag, so it belongs to the running battle and must survive the clearing
    // below.
    counters().setMoney(kScoreWaves, 3, false);
    data().clear();
    EXPECT_EQ(counters().getMoney(kScoreCrystals), 0);
    EXPECT_EQ(counters().getMoney(kScoreGold), 0);
    EXPECT_EQ(counters().getMoney(kScoreWaves), 3);
    // Shows that the old pairs do not come back from the files.
    relaunch();
    EXPECT_EQ(counters().getMoney(kScoreCrystals), 0);
    EXPECT_EQ(counters().getMoney(kScoreGold), 0);
}

TEST_F(ScoreTest, FrameworkCounterGoesNegativeAndLoadsUpToTheLargestIdChanged)
{
    kxScoreCounter& kx = kxScoreCounter::shared();
    // The fixture clears only the game's counters, so this shared object may still hold values
    // from another test.
    kx.clear();
    kx.setMoney(9, 5, true);
    kx.subMoney(9, 8, true);
    kx.setMoney(3, 12, true);
    // 5 - 8 = -3, where ScoreCounter would stop at 0.
    EXPECT_EQ(kx.getMoney(9), -3);
    // Changing id 3 after id 9 must not lower the stored maximum, or loading would stop before 9.
    EXPECT_EQ(data().get<int>("scores_index_max", 0), 9);
    // Its own key: the game's counters do not read its pairs.
    EXPECT_EQ(storedPair(frameworkCounterKeyText(), static_cast<uint32_t>(-3), 1).first, data().get_str("scores_L9"));

    // Done by hand, since relaunch() would reload the game's counters and not this one.
    __userdata::reset();
    kx.clear();
    EXPECT_EQ(kx.getMoney(9), -3);
    EXPECT_EQ(kx.getMoney(3), 12);

    // An absurd maximum must be logged, and the pair under id 9 must still load.
    data().write("scores_index_max", INT_MAX);
    logs.clear();
    kx.clear();
    EXPECT_TRUE(logs.contains("scores_index_max"));
    EXPECT_EQ(kx.getMoney(9), -3);
}

} // namespace
