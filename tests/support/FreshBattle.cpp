/*
 * Puts the state that battle tests share through singletons and globals back to a known start in
 * one fixed sequence, user data first, so one battle's counts do not leak into the next.
 */
#include "tests/support/FreshBattle.h"

#include "battle/ShootsEffects.h"
#include "battle/WaveGenerator.h"
#include "battle/score/Achievements.h"
#include "battle/score/ScoreCounter.h"
#include "progress/model/DataStorage.h"
#include "progress/store/UserDataFile.h"
#include "units/kxUnitInfo.h"

namespace sw_test {

void freshBattle(std::string_view upgradeData)
{
    __userdata::reset();
    ScoreCounter::shared().clear();
    if (!upgradeData.empty())
        DataStorage::shared().load(upgradeData);
    kxUnitInfo::shared().clear();
    Achievements::shared().load();
    WaveGenerator::shared().clear();
    ShootsEffectsClear();
}

} // namespace sw_test
