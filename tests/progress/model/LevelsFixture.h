// A content root in the writable directory with small map, dependency and
// reward files; the user data, counters, levels manager and collection are
// started afresh from it.
#pragma once
#include "battle/score/ScoreCounter.h"
#include "economy/rewards/Reward.h"
#include "engine/resources/FileUtils.h"
#include "framework/kxObjectFactory.h"
#include "progress/store/UserData.h"
#include "progress/store/UserDataFile.h"
#include "progress/model/Collection.h"
#include "progress/model/LevelsManager.h"

#include "tests/support/Headless.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

class LevelsTest : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        __userdata::reset();
        auto& factory = kxObjectFactory::shared();
        factory.book<Reward>("reward");
        factory.book<Reward>("award");
        factory.book<RewardItem>("rewarditem");
        factory.book<RewardItem>("awarditem");
        engine::FileUtils::shared().setResourceRoot(writableDir());
        ScoreCounter::shared().clear();
        Collection::shared().read();
    }

    void TearDown() override
    {
        LevelsManager::shared().remove(1);
        __userdata::reset();
        HeadlessTest::TearDown();
    }

    void write(const std::string& relative, std::string_view text) const
    {
        const std::filesystem::path path = std::filesystem::path(writableDir()) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // Map files for levels 0 to count-1, each with index + 1 waves.
    void writeMaps(unsigned count) const
    {
        for (unsigned i = 0; i < count; ++i) {
            std::string waves;
            for (unsigned w = 0; w <= i; ++w)
                waves += "<wave/>";
            write("ini/maps/map" + std::to_string(i) + ".xml",
                  "<map startscore=\"1\" healths=\"1\"><waves>" + waves + "</waves><normal startscore=\"" +
                      std::to_string(100 * (i + 1)) + "\" healths=\"20\"/></map>");
        }
    }

    static LevelsManager& levels() { return LevelsManager::shared(); }
    static UserData& data() { return UserData::shared(); }
    static int money(int id) { return ScoreCounter::shared().getMoney(id); }

    // A new launch: the save file is read again and everything loaded from it.
    static void relaunch()
    {
        __userdata::reset();
        ScoreCounter::shared().clear();
        Collection::shared().read();
        levels().reload();
    }
};
