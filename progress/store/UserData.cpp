/*
 * Adds the game's own records to the key-value store and decides when a save really happens. Both
 * kinds of save meet in store(), which either notes the wish while a SaveBatch is open or marks
 * the version and passes the save to kxUserData. The record methods only change values; writing
 * them out is left to the caller's save or to auto-save.
 */
#include "progress/store/UserData.h"

#include <algorithm>
#include <climits>
#include <string>

Observer<void()> UserData::onClear;

namespace {
constexpr int kCurrentVersion = 2;

std::string joined(std::string_view prefix, std::string_view name) { return std::string(prefix) + std::string(name); }
} // namespace

void UserData::clear()
{
    kxUserData::clear();
    onClear.pushevent();
}

UserData::SaveBatch::~SaveBatch()
{
    // Batches nest, and only the last one to end saves, and only if a save was asked for. The wish
    // is cleared before store() runs, so it cannot carry over into the next batch.
    if (--m_data.m_batches == 0 && m_data.m_saveWanted != Wanted::None) {
        const bool later = m_data.m_saveWanted == Wanted::Later;
        m_data.m_saveWanted = Wanted::None;
        m_data.store(later);
    }
}

bool UserData::save() { return store(false); }

bool UserData::saveLater() { return store(true); }

bool UserData::store(bool later)
{
    // True here means the save was noted, not that it was written. Later, Now, Later within one
    // batch ends as Now.
    if (m_batches > 0) {
        // One save that waits for the disk makes the batch's write wait too.
        if (m_saveWanted != Wanted::Now)
            m_saveWanted = later ? Wanted::Later : Wanted::Now;
        return true;
    }
    // With auto-save on, marking the version would save, and so mark it again, without end.
    const bool autoSave = isAutoSave();
    setAutoSave(false);
    write("version", kCurrentVersion);
    setAutoSave(autoSave);
    return later ? kxUserData::saveLater() : kxUserData::save();
}

// A document without a version mark counts as version 1.
int UserData::version() { return get<int>("version", 1); }

int UserData::records_setByLevel(int index, int score)
{
    const std::string key = "levelsscores" + std::to_string(index);
    const int kept = std::max(get<int>(key, 0), score);
    write(key, kept);
    long long total = 0;
    const int passed = level_getCountPassed();
    // The bound is inclusive: with 2 levels passed, indices 0, 1 and 2 are added up. Levels
    // without a score add 0, and the sum is 64-bit so that it can be clamped rather than overflow.
    for (int i = 0; i <= passed; ++i)
        total += get<int>("levelsscores" + std::to_string(i), 0);
    write("totalscores", static_cast<int>(std::clamp<long long>(total, INT_MIN, INT_MAX)));
    return kept;
}

int UserData::records_total() { return get<int>("totalscores", 0); }

int UserData::tower_upgradeLevel(std::string_view name) { return get<int>(joined("tower_upgrade_level", name), 4); }

void UserData::tower_upgradeLevel(std::string_view name, int level) { write(joined("tower_upgrade_level", name), level); }

int UserData::bonusitem_count(std::string_view name) { return get<int>(joined("bonusitem", name), 0); }

int UserData::bonusitem_add(std::string_view name, int n)
{
    // Added in 64 bits and then clamped: 2 items and n = -5 give 0, and a sum above INT_MAX stays
    // at INT_MAX.
    const long long sum = static_cast<long long>(bonusitem_count(name)) + n;
    const int count = static_cast<int>(std::clamp<long long>(sum, 0, INT_MAX));
    write(joined("bonusitem", name), count);
    return count;
}

int UserData::bonusitem_sub(std::string_view name, int n)
{
    // -INT_MIN does not exist; taking one more away than there can be is the same.
    return bonusitem_add(name, n == INT_MIN ? INT_MAX : -n);
}
