// Analytics events: named collections of text parameters that end in the
// network routed for statistics. kxStatistic lets several places add to one
// pending event and send it later; the statistic functions send one event each.
#pragma once
#include "framework/base/ParamCollection.h"
#include "framework/base/Singlton.h"

#include <map>
#include <string>
#include <string_view>

class kxStatistic : public Singlton<kxStatistic> {
public:
    // Copies params into the pending event of that name (later values win).
    // With send set, the pending event goes out and every pending event is dropped.
    void accumulate(const std::string& name, const ParamCollection& params, bool send);
    void send(const std::string& name, const ParamCollection& params);

    // The app went to the background: whatever is pending goes out now.
    void onApplicationClosed();
    void onApplicationOpened() {}

    [[nodiscard]] const std::map<std::string, ParamCollection>& pending() const { return m_pending; }
    void clear() { m_pending.clear(); }

private:
    std::map<std::string, ParamCollection> m_pending;
};

namespace statistic {

// params must hold "event".
void send(const ParamCollection& params);
// player_level, total_stars, total_level_replays.
void fetchStandart(ParamCollection& params);

void level_started(int index, int mode);
void level_started_once_for_level(int index);
void level_finished(int stars, int index, int mode, bool firstRun);
void level_finished_once_for_level(int stars, int index);
void level_tower_build(std::string_view unit, int index, int mode);
void level_tower_upgrade(std::string_view unit, int unitLevel, int index, int mode);
void level_tower_sell(std::string_view unit, int unitLevel, int index, int mode);
void store_video(bool success);
// A successful purchase of the product.
void store_purchase(std::string_view product);
void quest_complite(std::string_view quest);
void quest_award(std::string_view quest);
void upgrade(std::string_view unit, std::string_view upgrade, int cost);
void hystory_chooseEnd(std::string_view answer);

// The user-data key of a once-only marker.
[[nodiscard]] std::string onceKey(std::string_view marker);

} // namespace statistic
