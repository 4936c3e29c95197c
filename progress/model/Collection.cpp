/*
 * Mirrors a map of stars per level to one UserData string. read() fills the map, levelResult()
 * raises an entry and rewrites the whole string through flush(), and complexityLevel() sets the
 * stars against the pass and replay counts that UserData keeps.
 */
#include "progress/model/Collection.h"

#include "framework/base/ParamCollection.h"
#include "framework/base/ValueFormats.h"
#include "progress/store/UserData.h"

#include <algorithm>
#include <string>

void Collection::read()
{
    m_results.clear();
    const ParamCollection stored(UserData::shared().get_str(kKey));
    for (const auto& [key, value] : stored) {
        const int index = strToInt(key);
        // Converting back to text rejects keys that are not plain numbers, such as 007, which
        // could otherwise overwrite the entry of level 7.
        if (index < 0 || std::to_string(index) != key)
            continue;
        m_results[index] = std::clamp(strToInt(value), 0, 3);
    }
}

void Collection::flush() const
{
    ParamCollection text;
    for (const auto& [index, stars] : m_results)
        text.set(std::to_string(index), std::to_string(stars));
    UserData::shared().write(kKey, text.string());
}

void Collection::levelResult(int index, int stars)
{
    if (index < 0)
        return;
    stars = std::clamp(stars, 0, 3);
    auto [it, inserted] = m_results.try_emplace(index, stars);
    if (!inserted)
        it->second = std::max(it->second, stars);
    flush();
}

int Collection::stars(int index) const
{
    auto it = m_results.find(index);
    return it == m_results.end() ? 0 : it->second;
}

float Collection::complexityLevel(int index) const
{
    UserData& data = UserData::shared();
    const int passed = data.level_getCountPassed();
    if (passed <= 0)
        return 1.f;
    long long sum = 0;
    for (int level = 0; level < passed; ++level)
        sum += stars(level);
    // An average of 2.5 stars gives 1: over 4 levels, 12 stars give 1.2, and 8 give 0.8, which is
    // raised to 0.9.
    float factor = static_cast<float>(sum) / (2.5f * static_cast<float>(passed));
    factor = std::max(factor, kLowestFactor);
    if (index == passed) {
        const int replays = data.level_getReplayCountSmart(index, 0);
        // The first replay costs nothing, 6 replays scale the factor by 15/20, and from 11 on it
        // stays at 10/20 before the lower limit applies.
        const int c = static_cast<int>(std::clamp<long long>(20LL - replays + 1, 10, 20));
        factor = std::max(factor * static_cast<float>(c) / 20.f, kLowestFactorForNextLevel);
    }
    return factor;
}
