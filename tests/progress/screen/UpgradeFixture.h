// The shipped upgrade data, a fresh model and user data in the test's own
// writable directory, the counters loaded from it, and the garage's node
// types booked; relaunch() reads everything back as the next start does.
#pragma once
#include "battle/score/ScoreCounter.h"
#include "framework/kxObjectFactory.h"
#include "progress/model/DataStorage.h"
#include "progress/model/ModelStorage.h"
#include "progress/screen/GarageButton.h"
#include "progress/screen/UpgradeLayer.h"
#include "progress/screen/UpgradePurchase.h"
#include "progress/store/SaveWriter.h"
#include "progress/store/UserData.h"
#include "progress/store/UserDataFile.h"
#include "services/Analytics.h"

#include "tests/support/Headless.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class UpgradeTest : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        __userdata::reset();
        DataStorage::shared().load();
        ModelStorage::shared().load();
        ScoreCounter::shared().clear();
        auto& factory = kxObjectFactory::shared();
        factory.book<UpgradeLayer>("upgradelayer");
        factory.book<GarageButton>("garage_button");
    }

    void TearDown() override
    {
        Analytics::install(nullptr);
        // The nodes go before the files they follow.
        engine::Director::shared().reset();
        __userdata::reset();
        // Figures a test changed in memory come back from the files.
        DataStorage::shared().load();
        HeadlessTest::TearDown();
    }

    // The next start: the files are read again.
    static void relaunch()
    {
        __userdata::reset();
        ScoreCounter::shared().clear();
        ModelStorage::shared().load();
        UpgradePurchase::completePending();
    }

    static int crystals() { return ScoreCounter::shared().getMoney(kScoreCrystals); }
    // On disk before a test breaks the files.
    static void setCrystals(int n)
    {
        ScoreCounter::shared().setMoney(kScoreCrystals, n, true);
        atomic_file::finishWrites();
    }
    static bool learned(const std::string& unit, const std::string& upgrade)
    {
        return ModelStorage::shared().is_learned(unit, upgrade);
    }
    static float damage(const std::string& unit)
    {
        return DataStorage::shared().findUnit(unit)->get_damage(ModelStorage::shared(), 1);
    }

    [[nodiscard]] std::string fileBytes(const std::string& name) const
    {
        std::ifstream in(writableDir() + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};
