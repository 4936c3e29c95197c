/*
 * Pins down the key/value store behind the save file sd.dat, first the base kxUserData and then
 * UserData, which adds a version, records, towers and bonus items. A write turns the value into
 * text in the "value" attribute of an element named after the key, under root or under the current
 * profile's element, and get converts that text back or returns the caller's default. The document
 * is shared through __userdata, so several tests look at it directly with rootOf. Tests of what
 * reaches the disk save, call relaunch to begin a new launch, and read through a new store.
 */
#include "tests/progress/store/test_UserDataFixture.h"

#include "progress/store/UserData.h"
#include "progress/store/kxUserData.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace {

using Store = UserDataTest;

// The element that holds a key, for checks on the document itself.
pugi::xml_node rootOf() { return __userdata::openDoc()->child("root"); }

// Reading accepts exactly "yes", "Yes", "true" and "True". Other text under an existing key is
// false, not the default.
TEST_F(Store, BooleansAreYesNoAndReadBackFromFourSpellings)
{
    kxUserData store;
    store.write("b", true);
    EXPECT_EQ(store.get_str("b"), "yes");
    store.write("b", false);
    EXPECT_EQ(store.get_str("b"), "no");

    struct Case {
        const char* text;
        bool value;
    };
    const Case cases[] = {
        {"yes", true}, {"Yes", true}, {"true", true}, {"True", true}, {"YES", false}, {"TRUE", false},
        {"no", false}, {"1", false}, {"", false}, {" yes", false}, {"yes ", false}, {"y", false},
    };
    for (const Case& c : cases) {
        // The text goes in as const char*, which C++ converts to bool more readily than to
        // std::string. If write did that, "no" would be stored as "yes" and this loop would fail.
        store.write("b", c.text);
        // The default is the opposite of the expected value, so an answer that merely came from
        // the default would fail.
        EXPECT_EQ(store.get<bool>("b", !c.value), c.value) << '"' << c.text << '"';
    }
    // A missing key gives the default, both ways round.
    EXPECT_TRUE(store.get<bool>("missing", true));
    EXPECT_FALSE(store.get<bool>("missing", false));
}

TEST_F(Store, NumbersAreDecimalText)
{
    kxUserData store;
    store.write("i", -3);
    EXPECT_EQ(store.get_str("i"), "-3");
    store.write("u", 4294967295u);
    EXPECT_EQ(store.get_str("u"), "4294967295");
    // Written as a subtraction because 9223372036854775808 does not fit in a long long, so the
    // minimum has no literal of its own.
    store.write("ll", -9223372036854775807LL - 1);
    EXPECT_EQ(store.get_str("ll"), "-9223372036854775808");
    store.write("ull", 18446744073709551615ULL);
    EXPECT_EQ(store.get_str("ull"), "18446744073709551615");
    store.write("f", 0.5f);
    EXPECT_EQ(store.get_str("f"), "0.5");
    store.write("f", 2.f);
    EXPECT_EQ(store.get_str("f"), "2");
    EXPECT_EQ(store.get<long long>("ll", 0), LLONG_MIN);
    EXPECT_EQ(store.get<unsigned long long>("ull", 0), ULLONG_MAX);
}

// Conversion reads the leading number, ignores what follows it and gives 0 when there is none.
// Values out of range stop at the nearest limit: "2147483648" is one above INT_MAX, so it reads as
// INT_MAX for int but exactly for unsigned, and negative text gives 0 for unsigned.
TEST_F(Store, NumberTextsConvertWithLimits)
{
    struct Case {
        const char* text;
        int asInt;
        unsigned asUnsigned;
    };
    const Case cases[] = {
        {"42", 42, 42u},
        {"-7", -7, 0u},
        {"+5", 5, 5u},
        {"", 0, 0u},
        {"abc", 0, 0u},
        {"12abc", 12, 12u},
        {"  8", 8, 8u},
        {"2147483648", INT_MAX, 2147483648u},
        {"-2147483649", INT_MIN, 0u},
        {"4294967296", INT_MAX, UINT_MAX},
        {"99999999999999999999999", INT_MAX, UINT_MAX},
        {"-99999999999999999999999", INT_MIN, 0u},
        {"--1", 0, 0u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kxUserData::fromText<int>(c.text), c.asInt) << '"' << c.text << '"';
        EXPECT_EQ(kxUserData::fromText<unsigned>(c.text), c.asUnsigned) << '"' << c.text << '"';
    }
    EXPECT_EQ(kxUserData::fromText<long long>("9223372036854775808"), LLONG_MAX);
    // Strtoull would wrap "-1" round to ULLONG_MAX; the store must stop at 0 instead.
    EXPECT_EQ(kxUserData::fromText<unsigned long long>("-1"), 0u);
}

TEST_F(Store, FloatsRoundTripExactlyWhateverTheLocale)
{
    kxUserData store;
    // Compared for exact equality, so the stored text needs enough digits to restore the same
    // float. The default of -1 is not in the list, which makes a lost value visible.
    for (float value : {0.1f, -2.5f, 1e-7f, 3.4e38f, 123456.789f, 0.f}) {
        store.write("f", value);
        EXPECT_EQ(store.get<float>("f", -1.f), value) << store.get_str("f");
    }
    struct Case {
        const char* text;
        float value;
    };
    // A decimal point is the only separator: in "1,5" the comma ends the number and leaves 1.
    const Case cases[] = {{"1.5", 1.5f}, {"+0.25", 0.25f}, {"1,5", 1.f}, {"abc", 0.f}, {"", 0.f}, {"1e3", 1000.f}};
    for (const Case& c : cases)
        EXPECT_EQ(kxUserData::fromText<float>(c.text), c.value) << '"' << c.text << '"';
}

TEST_F(Store, MissingKeysGiveTheDefaultAndCreateNothing)
{
    kxUserData store;
    EXPECT_EQ(store.get<int>("missing", 7), 7);
    EXPECT_EQ(store.get_str("missing", "dflt"), "dflt");
    // Looks at the document itself, because a get that added an empty element would still have
    // returned the default above.
    EXPECT_FALSE(rootOf().child("missing"));

    // An element without "value" reads as missing; a write gives it one.
    rootOf().append_child("bare");
    EXPECT_EQ(store.get<int>("bare", 9), 9);
    store.write("bare", 3);
    EXPECT_EQ(store.get<int>("bare", 9), 3);
    store.write("new", "text");
    EXPECT_EQ(rootOf().child("new").attribute("value").value(), std::string("text"));
}

TEST_F(Store, SessionNumberCountsLaunches)
{
    {
        kxUserData first;
        // The count is raised in the document when a launch begins and reaches the file only with
        // a save; the second launch finds the saved 1 and goes on to 2.
        EXPECT_EQ(first.getSessionNumber(), 1);
        // Nothing is written until somebody saves.
        EXPECT_FALSE(exists("sd.dat"));
        EXPECT_TRUE(first.save());
    }
    relaunch();
    kxUserData second;
    EXPECT_EQ(second.getSessionNumber(), 2);
    // The first store has already gone out of scope, so the instance pointer must have moved on to
    // the new one.
    EXPECT_EQ(kxUserData::getInstance(), &second);
}

TEST_F(Store, AutoSaveWritesEveryChange)
{
    kxUserData store;
    store.setAutoSave(true);
    store.write("gold", 12);
    // No save was called and the first store is still alive, so only the write itself can have put
    // 12 into the file.
    relaunch();
    kxUserData next;
    EXPECT_EQ(next.get<int>("gold", 0), 12);
}

TEST_F(Store, ProfilesKeepTheirOwnKeysAndCommonDataStaysOnRoot)
{
    kxUserData store;
    store.write("k", 1);
    int notified = 0;
    std::string seen;
    // The callback reads the profile from the store, which shows that the new name is already set
    // when observers run.
    kxUserData::onChangeProfile.add(observerTag(&notified), [&] {
        ++notified;
        seen = store.getProfile();
    });

    store.setProfile("alice");
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(seen, "alice");
    EXPECT_EQ(store.get<int>("k", 0), 0);
    store.write("k", 2);
    store.commondata_write("shared", "s");
    store.commondata_write("flag", true);
    // Key "k" now exists twice, 1 on root and 2 under alice. The common call must read the root
    // one although alice is the current profile.
    EXPECT_EQ(store.commondata_get<int>("k", 0), 1);
    EXPECT_TRUE(store.commondata_get<bool>("flag", false));
    // The common-data operations put the profile back.
    EXPECT_EQ(store.getProfile(), "alice");
    EXPECT_EQ(store.get<int>("k", 0), 2);
    // A profile does not fall back to root: a key that exists only there counts as missing.
    EXPECT_EQ(store.get_str("shared", "none"), "none");

    EXPECT_EQ(rootOf().child("alice").child("k").attribute("value").as_int(), 2);
    EXPECT_EQ(rootOf().child("shared").attribute("value").value(), std::string("s"));

    store.setProfile("");
    // Two setProfile calls gave two notifications, so the common-data calls in between switched to
    // root and back without telling observers.
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(store.get<int>("k", 0), 1);
    EXPECT_EQ(store.commondata_get_str("shared"), "s");
    // The observer list is static and the callback refers to locals of this test, so it has to be
    // removed before they go out of scope.
    kxUserData::onChangeProfile.remove(observerTag(&notified));
}

TEST_F(Store, ProfilesSurviveASaveEvenWithOddNames)
{
    {
        kxUserData store;
        // A space is not allowed in an XML element name, so the profile's name must be escaped
        // like a key or the saved file would not parse.
        store.setProfile("Player One");
        store.write("stars", 5);
        store.setProfile("");
        ASSERT_TRUE(store.save());
    }
    relaunch();
    kxUserData store;
    store.setProfile("Player One");
    EXPECT_EQ(store.get<int>("stars", 0), 5);
}

// The passed count rises only when the level equal to it is completed. With a count of 3,
// completing 5 marks that level but leaves the count; completing 3 makes it 4. The mark is the
// exact text "complite_yes", so a plain "yes" does not count.
TEST_F(Store, LevelCompletionRaisesThePassedCountOnlyInOrder)
{
    kxUserData store;
    store.level_setCountPassed(3);
    store.level_complite(5);
    EXPECT_TRUE(store.level_isComplite(5));
    EXPECT_EQ(store.level_getCountPassed(), 3);
    store.level_complite(3);
    EXPECT_EQ(store.level_getCountPassed(), 4);
    EXPECT_EQ(store.get_str("level_5complite_"), "complite_yes");
    EXPECT_FALSE(store.level_isComplite(4));
    store.write("level_4complite_", "yes");
    EXPECT_FALSE(store.level_isComplite(4));
    // Raises the count directly, from 4 to 5, although level 4 is not complete.
    EXPECT_EQ(store.level_incrementPassed(), 5);

    store.level_setLastLaunchMode(1);
    EXPECT_EQ(store.get_str("level_launchmode"), "1");
    EXPECT_EQ(store.level_getLastLaunchMode(), 1);
}

TEST_F(Store, ScoresKeepTheBestAndRecordReplaysBeforeTheFirstWin)
{
    kxUserData store;
    store.level_setScoresByIndex(2, 0, 3);
    store.level_setScoresByIndex(2, 0, 1);
    EXPECT_EQ(store.level_getScoresByIndex(2, 0), 3);
    EXPECT_EQ(store.get_str("level_2mode_0scores_"), "3");

    EXPECT_EQ(store.level_incReplayCount(12, 1), 1);
    EXPECT_EQ(store.level_incReplayCount(12, 1), 2);
    EXPECT_EQ(store.get_str("level_12mode_1replay_"), "2");
    // A score of 0 is not a win, so the replays before the win are not recorded yet. The score of
    // 1 that follows is the first win and copies the current count, 2, to its own key.
    store.level_setScoresByIndex(12, 1, 0);
    EXPECT_EQ(store.level_getReplayCountBeforeWin(12, 1), 0);
    store.level_setScoresByIndex(12, 1, 1);
    EXPECT_EQ(store.get_str("level_12mode_1scores_"), "1");
    EXPECT_EQ(store.get_str("level_12mode_1replaybw_"), "2");
    // Later wins leave the count before the first win alone.
    store.level_incReplayCount(12, 1);
    store.level_setScoresByIndex(12, 1, 2);
    EXPECT_EQ(store.level_getReplayCountBeforeWin(12, 1), 2);

    // This counter lives under a key of its own, separate from the plain replay count.
    EXPECT_EQ(store.level_incReplayCountSmart(2, 0), 1);
    EXPECT_EQ(store.get_str("level_2mode_0replay_smart"), "1");
    EXPECT_EQ(store.level_getReplayCountSmart(2, 0), 1);
}

TEST_F(Store, OddKeysRoundTripThroughTheFile)
{
    // Some keys look like the escaped form of others: "a b" is stored as "key:a.20b", which is
    // also in the list as a key. Each key gets its own number, 108 and 109 for that pair, so two
    // keys sharing one element would show up as a wrong value.
    const std::vector<std::string> keys = {
        "with space", "a<b>", "a:b", "1leading", "", "a&b\"c'", "ünïcode", "key:plain", "key:a.20b", "a b", "a.b",
        "tab\there", "-dash", "bonusitemice bomb", "x.2E", "x.",
    };
    {
        kxUserData store;
        for (size_t i = 0; i < keys.size(); ++i)
            store.write(keys[i], static_cast<int>(i + 100));
        ASSERT_TRUE(store.save());
    }
    ASSERT_FALSE(documentIn("sd.dat").empty()) << "the save file must stay readable";
    relaunch();
    kxUserData store;
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(store.get<int>(keys[i], -1), static_cast<int>(i + 100)) << '"' << keys[i] << '"';
    EXPECT_FALSE(logs.contains("does not decode"));
}

TEST_F(Store, PlainKeysKeepTheirOwnElementNames)
{
    for (const char* key : {"level_12mode_1scores_", "tower_upgrade_levelarcher", "facebook__login__st", "a-b.c", "_x"})
        EXPECT_EQ(kxUserData::elementName(key), key);
    // Escaped names start with "key:" and replace a character by a dot and its hex code, 20 for a
    // space. The dot itself then becomes ".2E", since it introduces a code; in a name that needs
    // no escaping, such as "a-b.c", it stays.
    EXPECT_EQ(kxUserData::elementName("a b"), "key:a.20b");
    EXPECT_EQ(kxUserData::elementName("a.b c"), "key:a.2Eb.20c");
}

TEST_F(Store, KeysOfOlderFilesThatPugixmlReadsStillLoad)
{
    // Written before keys were escaped: names that parse but are not plain.
    writeFile("sd.dat", encode(CryptoData(std::string_view(
                                   "<root><a:b value=\"5\"/><ключ value=\"6\"/><level_1complite_ value=\"complite_yes\"/></root>")))
                            .view());
    kxUserData store;
    // The element is literally called a:b, not the escaped name, so reading has to try the raw
    // name as well.
    EXPECT_EQ(store.get<int>("a:b", 0), 5);
    EXPECT_EQ(store.get<int>("ключ", 0), 6);
    EXPECT_TRUE(store.level_isComplite(1));
    // A write moves such a key to its escaped form rather than keeping two.
    store.write("a:b", 7);
    EXPECT_FALSE(rootOf().child("a:b"));
    EXPECT_EQ(store.get<int>("a:b", 0), 7);
}

TEST_F(Store, ValuesWithMarkupAndControlCharactersSurviveASave)
{
    // An XML parser turns a raw line break or tab inside an attribute into a space, so these must
    // be stored as character references to come back unchanged.
    const std::vector<std::string> values = {"a<b", "x & y", "\"quoted\" 'too'", "line\nbreak", "tab\there", "]]>", "  spaced  ",
        "ünï", "\r\n"};
    {
        kxUserData store;
        for (size_t i = 0; i < values.size(); ++i)
            store.write("v" + std::to_string(i), values[i]);
        ASSERT_TRUE(store.save());
    }
    relaunch();
    kxUserData store;
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(store.get_str("v" + std::to_string(i)), values[i]) << i;
}

using GameStore = UserDataTest;

TEST_F(GameStore, SaveMarksTheCurrentVersion)
{
    UserData data;
    // A store that was never saved reports version 1; save writes 2 into the document, and the new
    // launch reads it from the file.
    EXPECT_EQ(data.version(), 1);
    ASSERT_TRUE(data.save());
    EXPECT_EQ(data.version(), 2);
    relaunch();
    UserData next;
    EXPECT_EQ(next.version(), 2);
}

TEST_F(GameStore, AutoSaveWritesEveryChangeWithTheVersion)
{
    {
        // The save marks the version with a write of its own, which must not save again.
        UserData data;
        data.setAutoSave(true);
        data.write("gold", 12);
        // Whatever holds back the nested save must leave auto-save switched on afterwards.
        EXPECT_TRUE(data.isAutoSave());
    }
    relaunch();
    UserData next;
    EXPECT_EQ(next.get<int>("gold", 0), 12);
    EXPECT_EQ(next.version(), 2);
}

TEST_F(GameStore, RecordsKeepTheBestAndSumThePassedLevels)
{
    UserData data;
    data.level_setCountPassed(2);
    // The call returns the record that stands afterwards, so the lower score of 50 still gives
    // 100.
    EXPECT_EQ(data.records_setByLevel(0, 100), 100);
    EXPECT_EQ(data.records_setByLevel(0, 50), 100);
    EXPECT_EQ(data.records_setByLevel(2, 30), 30);
    // Level 3 is beyond the passed count and stays out of the total.
    EXPECT_EQ(data.records_setByLevel(3, 1000), 1000);
    EXPECT_EQ(data.get_str("levelsscores0"), "100");
    // The sum takes in the level equal to the passed count: 100 for level 0, nothing for level 1
    // and 30 for level 2.
    EXPECT_EQ(data.records_total(), 130);
    EXPECT_EQ(data.get_str("totalscores"), "130");
}

TEST_F(GameStore, TowerLevelsAndBonusItems)
{
    UserData data;
    // A tower never written starts at 4. The stored 0 below must stay 0 and not be mistaken for a
    // missing value.
    EXPECT_EQ(data.tower_upgradeLevel("archer"), 4);
    data.tower_upgradeLevel("archer", 0);
    EXPECT_EQ(data.tower_upgradeLevel("archer"), 0);
    EXPECT_EQ(data.get_str("tower_upgrade_levelarcher"), "0");

    data.write("bonusitemx", 2);
    // Counts stop at zero: 2 - 5 gives 0, not -3.
    EXPECT_EQ(data.bonusitem_add("x", -5), 0);
    EXPECT_EQ(data.bonusitem_count("x"), 0);
    EXPECT_EQ(data.bonusitem_add("x", 10), 10);
    EXPECT_EQ(data.bonusitem_sub("x", 3), 7);
    // Subtracting INT_MIN from 7 would overflow an int, so the result stops at INT_MAX, and adding
    // INT_MAX to that changes nothing.
    EXPECT_EQ(data.bonusitem_sub("x", INT_MIN), INT_MAX);
    EXPECT_EQ(data.bonusitem_add("x", INT_MAX), INT_MAX);
}

TEST_F(GameStore, ClearEmptiesTheDataThenTellsTheSubsystemsInOrder)
{
    UserData data;
    data.write("gold", 5);
    std::vector<std::string> calls;
    // Subscribed out of order on purpose: the step tags decide.
    UserData::onClear.add(UserData::clearQuests, [&] { calls.push_back("quests"); });
    UserData::onClear.add(UserData::clearAchievements, [&] { calls.push_back("achievements"); });
    // Reads "gold" during the callback; the expected "gone" proves that the data is emptied before
    // the first observer runs.
    UserData::onClear.add(UserData::clearScoreCounters, [&] {
        calls.push_back("counters:" + data.get_str("gold", "gone"));
    });
    UserData::onClear.add(UserData::clearTutorials, [&] { calls.push_back("tutorials"); });
    data.clear();
    // The list is static and the callbacks refer to locals of this test, so they must not stay
    // subscribed.
    for (ObserverTag tag : {UserData::clearScoreCounters, UserData::clearTutorials, UserData::clearQuests,
             UserData::clearAchievements})
        UserData::onClear.remove(tag);

    EXPECT_EQ(calls, (std::vector<std::string>{"counters:gone", "tutorials", "quests", "achievements"}));
    EXPECT_EQ(data.get<int>("gold", 0), 0);
    data.write("gold", 1);
    EXPECT_EQ(data.get<int>("gold", 0), 1);
}

TEST_F(Store, AClearedStoreStaysClearedAfterASave)
{
    {
        kxUserData store;
        store.write("gold", 5);
        ASSERT_TRUE(store.save());
        // Two saves with different amounts put gold into both the file and its backup, so a wrong
        // fallback to the backup would bring back a non-zero value.
        store.write("gold", 6);
        ASSERT_TRUE(store.save());
        // The base clear writes nothing itself, so the save sees an empty document.
        store.clear();
        ASSERT_TRUE(store.save());
    }
    relaunch();
    kxUserData store;
    // The previous saves are in the backup, but an emptied store is not a broken one.
    EXPECT_EQ(store.get<int>("gold", 0), 0);
    EXPECT_FALSE(exists("sd.dat.corrupt"));
}

TEST_F(GameStore, TheSharedInstanceFollowsTheDocument)
{
    UserData& data = UserData::shared();
    EXPECT_EQ(&data, &UserData::shared());
    data.write("k", 1);
    ASSERT_TRUE(data.save());
    // Another launch's document: the long-lived instance must not keep a node of the old one.
    relaunch();
    // The same object has to find the value in the newly loaded document, and the write after it
    // must land there too.
    EXPECT_EQ(data.get<int>("k", 0), 1);
    data.write("k", 2);
    EXPECT_EQ(data.get<int>("k", 0), 2);
}

} // namespace
