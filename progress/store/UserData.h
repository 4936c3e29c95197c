// The game's user-data store: the facade over kxUserData that every screen
// reaches through UserData::shared().
#pragma once
#include "progress/store/kxUserData.h"

#include "framework/base/Observer.h"
#include "framework/base/Singlton.h"

#include <string_view>

class UserData : public kxUserData, public Singlton<UserData> {
public:
    UserData() = default;

    // The subsystems that keep state derived from the user data reset it
    // when the data is cleared, in this order; each subscribes to onClear
    // under its step as the tag.
    enum ClearStep : ObserverTag {
        clearScoreCounters = 1, // ids 1, 2, 0, 6 and 4 set to 0 with the save flag
        clearTutorials = 2,     // recreated
        clearQuests = 3,
        clearAchievements = 4,
    };
    // Called after clear() emptied the document.
    static Observer<void()> onClear;

    // Empties the document, then tells the onClear subscribers.
    void clear() override;
    // Marks the document as the current version, then writes it (when the
    // last open SaveBatch ends, if one is open).
    bool save() override;
    // The same off the frame (SaveWriter.h): what a battle's and the garage's
    // taps save, so that no frame waits for the disk.
    bool saveLater();

    [[nodiscard]] int version();

    // While a batch lives, saves wait for its end, so changes that belong
    // together (a payment and its record) reach the file in one write.
    class SaveBatch {
    public:
        explicit SaveBatch(UserData& data) : m_data(data) { ++m_data.m_batches; }
        ~SaveBatch();
        SaveBatch(const SaveBatch&) = delete;
        SaveBatch& operator=(const SaveBatch&) = delete;

    private:
        UserData& m_data;
    };

    // Keeps the larger score for the level and recomputes "totalscores" over
    // the levels passed so far; returns the kept score.
    int records_setByLevel(int index, int score);
    [[nodiscard]] int records_total();

    [[nodiscard]] int tower_upgradeLevel(std::string_view name);
    void tower_upgradeLevel(std::string_view name, int level);

    [[nodiscard]] int bonusitem_count(std::string_view name);
    // Adds n (which may be negative); the count never drops below 0. Returns the new count.
    int bonusitem_add(std::string_view name, int n);
    int bonusitem_sub(std::string_view name, int n);

private:
    bool store(bool later);

    enum class Wanted { None, Later, Now };
    int m_batches = 0;
    Wanted m_saveWanted = Wanted::None;
};
