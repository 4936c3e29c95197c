/*
 * Checks how Language chooses a language, resolves aliases and device codes, expands texts by key,
 * tells its listeners and copes with missing or broken packs. A test sets the stored code and the
 * device code, then reload() sets the search paths and calls onCreate(), which reads the files and
 * makes the choice at once. The chosen code shows up in Language, in UserData and in the xml
 * macros, and the tests compare these. All of that state is shared by the whole process, so SetUp
 * and TearDown both reset it.
 */
#include "engine/platform/Device.h"
#include "engine/resources/FileUtils.h"
#include "framework/Language.h"
#include "framework/xmlLoader.h"
#include "progress/store/UserData.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

// Fixture folders under tests/data/language: "full" holds two text packs
// (columns en, ru, uk), "settings" a lang.xml with aliases ua -> uk and
// english -> en, "noen" a pack without "en", "brokenfirst" an empty first pack.
class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test runs side by side out of each other's folder, which TearDown
        // deletes.
        m_writable = fs::temp_directory_path() / ("sw-language-data-" + std::to_string(::getpid()));
        fs::create_directories(m_writable);
        engine::FileUtils::shared().setWritablePath(m_writable.string() + "/");
        engine::FileUtils::shared().setResourceRoot(std::string(SW_TEST_DATA) + "/language");
        xmlLoader::macros::clear();
        // A stored code wins over force, device and default, so one left by an earlier test would
        // decide every load here.
        UserData::shared().lang_set("");
        // The handler reads the member when it is called, so a test may change device at any time
        // before a reload.
        engine::Device::setLanguageHandler([this] { return device; });
    }
    void TearDown() override
    {
        // The handler holds a pointer to this fixture, which is destroyed right after TearDown, so
        // it has to go first.
        engine::Device::setLanguageHandler({});
        engine::FileUtils::shared().setResourceRoot(SW_CONTENT_DIR);
        engine::FileUtils::shared().setSearchPaths({""});
        UserData::shared().lang_set("");
        xmlLoader::macros::clear();
        fs::remove_all(m_writable);
    }

    // Loads the singleton again from the given folders. The stored code and device must be set
    // before the call, because the choice is made inside onCreate().
    Language& reload(std::vector<std::string> searchPaths)
    {
        engine::FileUtils::shared().setSearchPaths(std::move(searchPaths));
        Language::shared().onCreate();
        return Language::shared();
    }
    // "settings" brings the aliases and "full" the texts. The code goes in as the device language,
    // which decides because SetUp emptied the stored one.
    Language& reloadFull(std::string_view code)
    {
        device = std::string(code);
        return reload({"settings", "full"});
    }

    std::string device = "en";
    sw_test::LogCapture logs;
    fs::path m_writable;
};

} // namespace

TEST_F(LanguageTest, DeviceLanguagesMapToGameCodes)
{
    struct Case {
        const char* device;
        const char* code;
    };
    // The region is cut off at "-" or "_", so pt-BR gives pt, and zh_CN first becomes zh and then
    // ch. A language without a game code gives an empty string.
    const Case cases[] = {
        {"en", "en"}, {"zh", "ch"}, {"ru", "ru"},    {"uk", "uk"}, {"nb", "no"}, {"no", "no"},
        {"ja", "ja"}, {"pt-BR", "pt"}, {"zh_CN", "ch"}, {"ar", ""}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Language::codeForDeviceLanguage(c.device), c.code) << c.device;
}

TEST_F(LanguageTest, ChoiceAtLoadFollowsStoredThenForceThenDeviceThenDefault)
{
    struct Case {
        const char* what;
        const char* stored;
        std::optional<std::string> settings; // lang.xml contents; none: no such file
        const char* device;
        const char* expected;
    };
    // The default is ru while an unknown code falls back to en, so the result tells which of the
    // two ways was taken.
    const std::string forceUk = R"(<lang default="ru" force="uk"><alias ua="uk"/></lang>)";
    const std::string forceXx = R"(<lang default="ru" force="xx"/>)";
    const std::string forceAlias = R"(<lang default="ru" force="ua"><alias ua="uk"/></lang>)";
    const std::string plain = R"(<lang default="ru" force=""/>)";
    // Two rows look alike but end apart: zh maps to ch, a known code without a column in "full",
    // and falls back to en, while ar maps to nothing and so takes the default, ru.
    const Case cases[] = {
        {"stored code wins over force", "ru", forceUk, "en", "ru"},
        {"stored alias is resolved", "ua", forceAlias, "en", "uk"},
        {"unknown stored code falls back to en, not to force", "xx", forceUk, "ru", "en"},
        {"force wins over the device", "", forceUk, "en", "uk"},
        {"force through an alias", "", forceAlias, "en", "uk"},
        {"unknown force is skipped", "", forceXx, "ru", "ru"},
        {"device language", "", plain, "uk", "uk"},
        {"device language with region", "", plain, "ru_RU", "ru"},
        {"mapped device language without a column falls back to en", "", plain, "zh", "en"},
        {"unmapped device language takes the default", "", plain, "ar", "ru"},
        {"without lang.xml the default is en", "", std::nullopt, "ar", "en"},
    };

    fs::path scratch = fs::temp_directory_path() / ("sw-language-" + std::to_string(::getpid()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All rows share this folder. Without emptying it, the last row, which writes no lang.xml,
        // would find the one of the row before.
        fs::remove_all(scratch);
        fs::create_directories(scratch / "lang");
        if (c.settings)
            std::ofstream(scratch / "lang" / "lang.xml") << *c.settings;
        // Needed for each row, also when empty: the load stores its result, and that would count
        // as a stored choice in the next row.
        UserData::shared().lang_set(c.stored);
        device = c.device;
        Language& lang = reload({scratch.string(), "full"});
        EXPECT_EQ(lang.getCurrentLanguage(), c.expected);
        // The resolved code is stored, not the one asked for: a stored ua has become uk.
        EXPECT_EQ(UserData::shared().lang_get(), c.expected);
    }
    fs::remove_all(scratch);
}

TEST_F(LanguageTest, AliasesResolveAndTheFirstDefinitionWins)
{
    Language& lang = reloadFull("en");
    std::string resolved = "untouched";
    // The index is the text column: en is 0, ru 1 and uk 2, and ua leads to uk.
    EXPECT_EQ(lang.getLanguageIndex("ua", &resolved), 2);
    EXPECT_EQ(resolved, "uk");
    EXPECT_EQ(lang.getLanguageIndex("english", &resolved), 0);
    EXPECT_EQ(resolved, "en");
    resolved = "untouched";
    // An unknown code gives -1 and leaves the caller's string as it was.
    EXPECT_EQ(lang.getLanguageIndex("xx", &resolved), -1);
    EXPECT_EQ(resolved, "untouched");

    lang.set("ua");
    EXPECT_EQ(lang.getCurrentLanguage(), "uk");
    EXPECT_EQ(UserData::shared().lang_get(), "uk");
    EXPECT_EQ(xmlLoader::macros::get("LOCALE"), "uk");
    // LOCALE_DIR brings its own slash, "uk/", so the path has none after the macro.
    EXPECT_EQ(xmlLoader::macros::parse("ini/##LOCALE_DIR##title.xml"), "ini/uk/title.xml");
    EXPECT_EQ(lang.string("hello", 10), "Привіт");
}

TEST_F(LanguageTest, StringExpandsNestedKeysDownToTheDepth)
{
    Language& lang = reloadFull("en");
    ASSERT_EQ(lang.getCurrentLanguage(), "en");
    struct Case {
        const char* key;
        int depth;
        const char* expected;
    };
    // With depth 1 the lookup of greeting uses up everything and its text comes back raw. With
    // depth 2 the keys in it are replaced too, but get depth 0 and give their own names; depth 3
    // leaves one for looking them up. In the loop row each pair of brackets costs two, so 10 gives
    // five pairs around the bare key. Hash signs work in pairs: the last one in "a#b#c#d" has no
    // partner and stays.
    const Case cases[] = {
        {"hello", 10, "Hello"},
        {"hello", 0, "hello"},
        {"hello", -1, "hello"},
        {"greeting", 10, "Hello, stranger!"},
        // Each level of keys costs two: the lookup and the expansion of its text.
        {"greeting", 1, "#hello#, #name#!"},
        {"greeting", 2, "hello, name!"},
        {"greeting", 3, "Hello, stranger!"},
        {"hello #a# world", 10, "hello X world"},
        {"hello #zz# world", 10, "hello zz world"},
        {"#a##a#", 10, "XX"},
        {"50# off", 10, "50# off"},
        {"a#b#c#d", 10, "abc#d"},
        {"##", 10, ""},
        {"chain", 10, "Hello"},
        {"macro", 10, "in en/"},
        {"no such key", 10, "no such key"},
        // A text that names itself stops at the depth instead of running away.
        {"loop", 10, "[[[[[loop]]]]]"},
        {"extra", 10, "Extra"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lang.string(c.key, c.depth), c.expected) << c.key << " at depth " << c.depth;
}

TEST_F(LanguageTest, LaterPackReplacesRowsWholeAndShortRowsReadEmpty)
{
    Language& lang = reloadFull("en");
    EXPECT_EQ(lang.string("replaced", 10), "second file");
    EXPECT_EQ(lang.string("short", 10), "only English");

    lang.set("ru");
    ASSERT_EQ(lang.getCurrentLanguage(), "ru");
    // The second pack's row has no Russian text; the first pack's is gone with it.
    EXPECT_EQ(lang.string("replaced", 10), "");
    // A missing translation reads as empty; the English text does not step in.
    EXPECT_EQ(lang.string("short", 10), "");
    // A key with an empty text still counts as found, so it vanishes. An unknown key would leave
    // its name, as #zz# leaves zz above.
    EXPECT_EQ(lang.string("[#short#]", 10), "[]");
    EXPECT_EQ(lang.string("greeting", 10), "Привет, незнакомец!");
}

TEST_F(LanguageTest, UnknownCodeFallsBackToEnglish)
{
    Language& lang = reloadFull("ru");
    ASSERT_EQ(lang.getCurrentLanguage(), "ru");
    lang.set("xx");
    EXPECT_EQ(lang.getCurrentLanguage(), "en");
    // The fallback is stored as well, so the earlier choice of ru is gone for the next load.
    EXPECT_EQ(UserData::shared().lang_get(), "en");
}

TEST_F(LanguageTest, UnknownCodeWithoutEnglishChangesNothing)
{
    // "en" is unknown there and even an alias of another unknown code.
    device = "en";
    Language& lang = reload({"noen"});
    // Neither the device language nor the fallback exists here, so no language is current and
    // string() hands the key back.
    EXPECT_EQ(lang.getCurrentLanguage(), "");
    EXPECT_EQ(lang.string("hello", 10), "hello");

    int calls = 0;
    lang.add(1, [&] { ++calls; });
    lang.set("de");
    EXPECT_EQ(lang.getCurrentLanguage(), "de");
    EXPECT_EQ(calls, 1);

    logs.clear();
    // Both calls fail, since falling back to en fails too. Language, stored code and the
    // listener's count must all stay as de left them.
    lang.set("xx");
    lang.set("en");
    EXPECT_EQ(lang.getCurrentLanguage(), "de");
    EXPECT_EQ(lang.string("hello", 10), "Hallo");
    EXPECT_EQ(UserData::shared().lang_get(), "de");
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(logs.contains("[xx] is no known language"));
    // The listener refers to the local counter, while the singleton lives on after this test.
    lang.remove(1);
}

TEST_F(LanguageTest, ListenersHearEverySuccessfulChoice)
{
    Language& lang = reloadFull("en");
    std::vector<std::string> heard;
    lang.add(2, [&] { heard.push_back("2:" + lang.getCurrentLanguage()); });
    // Added second but called first, so it can remove listener 2 before that one's turn. If 2 were
    // called at all, "2:ru" would be in the list.
    lang.add(1, [&] {
        heard.push_back("1:" + lang.getCurrentLanguage());
        lang.remove(2); // takes effect at once for this notification
    });
    lang.set("ru");
    lang.set("uk");
    EXPECT_EQ(heard, (std::vector<std::string>{"1:ru", "1:uk"}));
    // This listener holds references to locals and must not outlive them.
    lang.remove(1);
    EXPECT_TRUE(Language::isLife());
}

TEST_F(LanguageTest, MissingOrEmptyPacks)
{
    // The empty first pack is reported and loading goes on with languages_ext.xml, which supplies
    // both the en column and the text.
    Language& lang = reload({"brokenfirst"});
    EXPECT_TRUE(logs.contains("WARNING!!! Language wasnt loaded. Cannot open laguages path [lang/languages.xml]"));
    EXPECT_FALSE(logs.contains("[lang/languages_ext.xml]"));
    EXPECT_EQ(lang.getCurrentLanguage(), "en");
    EXPECT_EQ(lang.string("hello", 10), "Hello from the second pack");

    logs.clear();
    // The same object as lang, loaded again: nothing of the first load may remain, so "hello" is
    // unknown afterwards.
    Language& empty = reload({"no-such-folder"});
    EXPECT_TRUE(logs.contains("Cannot open laguages path [lang/languages.xml]"));
    EXPECT_TRUE(logs.contains("Cannot open laguages path [lang/languages_ext.xml]"));
    empty.set("en");
    EXPECT_EQ(empty.getCurrentLanguage(), "");
    // Without a current language the text comes back whole, hash signs included, whereas a loaded
    // pack strips them around an unknown key.
    EXPECT_EQ(empty.string("hello #a#", 10), "hello #a#");
}

TEST_F(LanguageTest, BrokenPackIsLoggedAndSkipped)
{
    fs::path scratch = fs::temp_directory_path() / ("sw-language-broken-" + std::to_string(::getpid()));
    fs::create_directories(scratch / "lang");
    // The text breaks off inside the second row. The first row is complete and names an en column,
    // but none of the pack is used, so no language is chosen. The temporary stream closes at the
    // end of this statement, so the file is on disk before the reload.
    std::ofstream(scratch / "lang" / "languages.xml") << "<texts><r><k>id</k><t>en</t></r><r><k>hello";
    Language& lang = reload({scratch.string()});
    EXPECT_TRUE(logs.contains("[lang/languages.xml] is no valid XML"));
    EXPECT_TRUE(logs.contains("Cannot open laguages path [lang/languages.xml]"));
    EXPECT_EQ(lang.getCurrentLanguage(), "");
    fs::remove_all(scratch);
}

TEST_F(LanguageTest, ShippedTextsOfTitleAndDialogsExistInEveryLanguage)
{
    engine::FileUtils::shared().setResourceRoot(SW_CONTENT_DIR);
    device = "en";
    Language& lang = reload({""});
    EXPECT_EQ(lang.string("WatchOfStone", 10), "Stonewatch");
    EXPECT_EQ(lang.string("use_fullscreen", 10),
              "The screen mode changes after a restart. Restart Stonewatch now?");
    // The loop covers en and ru in the shipped packs.
    for (const char* code : {"en", "ru"}) {
        lang.set(code);
        // An unknown code would fall back to en, and without this check the ru round could pass by
        // reading English texts.
        ASSERT_EQ(lang.getCurrentLanguage(), code);
        for (const char* key : {"yes", "no", "loading", "use_fullscreen", "hr", "min", "sec", "language_name"}) {
            std::string text = lang.string(key, 10);
            EXPECT_FALSE(text.empty()) << key << " in " << code;
            // A hash sign left over would show up on screen as part of the text.
            EXPECT_EQ(text.find('#'), std::string::npos) << key << " in " << code;
        }
    }
    EXPECT_FALSE(logs.contains("WARNING!!!"));
}
