// Every creep a shipped level sends has its page, shown as the player meets it
// (its unit made, as a wave makes it), in every language the packs have.
#include "battle/screen/GameLayer.h"
#include "battle/screen/UnitInfo.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Director.h"
#include "framework/Language.h"
#include "framework/LayerExt.h"
#include "framework/xmlLoader.h"
#include "progress/model/DataStorage.h"
#include "progress/store/UserDataFile.h"
#include "tests/support/Headless.h"
#include "units/Unit.h"

#include <set>
#include <string>

namespace {

// Walks the level maps in order, gathers the creep names their waves send, and for each name not
// met before makes the unit and loads its page once per language. The fixture loads the stored
// data and builds a battle layer before the test body runs. Afterwards it resets the director, the
// language and the user data, because these are shared and the test leaves the language at the
// last one it tried. The log is emptied before each page, so the lines checked belong to that page
// alone.
class ShippedUnitPages : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        __userdata::reset();
        DataStorage::shared().load();
        // The battle screen's own pictures, which the pages share.
        ASSERT_TRUE(GameLayer::create());
    }
    void TearDown() override
    {
        engine::Director::shared().reset();
        Language::shared().set("en");
        __userdata::reset();
        HeadlessTest::TearDown();
    }
};

TEST_F(ShippedUnitPages, EveryCreepHasItsPageOnTheFirstLevelThatSendsIt)
{
    std::set<std::string> met;
    // The first missing number ends the walk, so the maps must be numbered from 0 without a gap or
    // the later ones go unchecked.
    for (int level = 0; engine::FileUtils::shared().isFileExist("ini/maps/map" + std::to_string(level) + ".xml");
         ++level) {
        auto doc = xmlLoader::getDoc("ini/maps/map" + std::to_string(level) + ".xml");
        ASSERT_TRUE(doc) << level;
        std::set<std::string> fresh;
        for (const pugi::xml_node wave : doc->document_element().child("waves").children("wave"))
            for (const pugi::xml_node creep : wave.children("creep"))
                if (!met.contains(creep.attribute("name").as_string()))
                    fresh.insert(creep.attribute("name").as_string());
        if (fresh.empty())
            continue;
        for (const std::string& name : fresh) {
            SCOPED_TRACE("level " + std::to_string(level + 1) + ", " + name);
            met.insert(name);
            ASSERT_TRUE(Unit::create("ini/units", name + ".xml"));
            ASSERT_TRUE(engine::FileUtils::shared().isFileExist(UnitInfo::pathOf(name))) << "no page";
            for (const std::string& language : Language::shared().getLanguages()) {
                SCOPED_TRACE(language);
                Language::shared().set(language);
                logs.clear();
                auto page = xmlLoader::load_node<LayerExt>(UnitInfo::pathOf(name));
                ASSERT_TRUE(page);
                // The cast gives null for a missing child and for one of another type, so one
                // assert covers both.
                auto* picture = dynamic_cast<engine::Sprite*>(page->getChildByName("picture"));
                ASSERT_NE(picture, nullptr);
                EXPECT_GT(picture->getContentSize().width, 0);
                for (const char* text : {"title", "text"}) {
                    auto* label = dynamic_cast<engine::Label*>(page->getChildByName(text));
                    ASSERT_NE(label, nullptr) << text;
                    EXPECT_FALSE(label->getString().empty()) << text;
                    // An underscore is taken as the sign of an untranslated key, so a page's own
                    // words cannot contain one.
                    EXPECT_EQ(label->getString().find('_'), std::string::npos)
                        << text << " shows a key: " << label->getString();
                }
                for (const std::string& line : logs.lines())
                    EXPECT_EQ(line.find("not created"), std::string::npos) << line;
                EXPECT_FALSE(logs.contains("cannot find"));
            }
        }
    }
    // With no map or no wave read, the loops above would pass without checking anything; the count
    // rules that out.
    EXPECT_EQ(met.size(), 8u) << "the eight creeps of the shipped levels";
}

} // namespace
