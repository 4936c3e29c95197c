/*
 * Builds analytics events as sets of text parameters and hands them to
 * ServicePlugin::sendStatistic. The statistic functions start from event, add their own parameters
 * and send at once; the once-only ones first pass firstTime, whose marker lives in the saved
 * UserData, so they stay quiet after a restart too. kxStatistic instead keeps half-filled events
 * by name until accumulate is called with send set or the app closes.
 */
#include "services/kxStatistic.h"

#include "battle/score/ScoreCounter.h"
#include "progress/store/UserData.h"
#include "services/ServicePlugin.h"

#include <string>

namespace {

std::string text(int value) { return std::to_string(value); }
const char* modeName(int mode) { return mode == 1 ? "hard" : "normal"; }

// True the first time for a marker; the marker is written (and saved) before the event goes out.
bool firstTime(std::string_view marker)
{
    UserData& data = UserData::shared();
    const std::string key = statistic::onceKey(marker);
    if (data.get<bool>(key, false))
        return false;
    // Saved before the event is sent: if the app dies in between, the event is lost rather than
    // sent twice.
    data.write(key, true);
    data.save();
    return true;
}

ParamCollection event(std::string_view name, bool standard)
{
    ParamCollection params;
    if (standard)
        statistic::fetchStandart(params);
    params.set("event", name);
    return params;
}

} // namespace

void kxStatistic::accumulate(const std::string& name, const ParamCollection& params, bool send)
{
    ParamCollection& pending = m_pending[name];
    for (const auto& [key, value] : params)
        pending.set(key, value);
    if (!send)
        return;
    // A copy, since pending refers into the map that the next line clears.
    const ParamCollection out = pending;
    m_pending.clear();
    // The parameter send hides the method of that name, hence this->.
    this->send(name, out);
}

void kxStatistic::send(const std::string& name, const ParamCollection& params)
{
    ParamCollection out = params;
    // Set last, so the name given here replaces an "event" already in params.
    out.set("event", name);
    ServicePlugin::shared().sendStatistic(out);
}

void kxStatistic::onApplicationClosed()
{
    std::map<std::string, ParamCollection> pending;
    // Emptied before the sending starts, so a second close sends nothing twice.
    pending.swap(m_pending);
    for (const auto& [name, params] : pending)
        send(name, params);
}

namespace statistic {

// The key is part of the saved data: with another spelling, events already sent would go out once
// more.
std::string onceKey(std::string_view marker) { return "stat_already_sended" + std::string(marker); }

void send(const ParamCollection& params) { ServicePlugin::shared().sendStatistic(params); }

void fetchStandart(ParamCollection& params)
{
    UserData& data = UserData::shared();
    const int passed = data.level_getCountPassed();
    int stars = 0;
    int replays = 0;
    // The bound is inclusive: with 2 levels passed it reads levels 0, 1 and 2, each in normal (0)
    // and hard (1) mode, six rounds in all.
    for (int index = 0; index <= passed; ++index)
        for (int mode = 0; mode < 2; ++mode) {
            stars += data.level_getScoresByIndex(index, mode);
            replays += data.level_getReplayCount(index, mode);
        }
    params.set("player_level", text(passed));
    params.set("total_stars", text(stars));
    params.set("total_level_replays", text(replays));
}

void level_started(int index, int mode)
{
    level_started_once_for_level(index);
    ParamCollection params = event("level_started", true);
    params.set("level_replay", text(UserData::shared().level_getReplayCount(index, mode)));
    params.set("level_index", text(index));
    params.set("level_gamemode", modeName(mode));
    params.set("scores_levelpremium", text(ScoreCounter::shared().getMoney(kScoreGold)));
    send(params);
}

void level_started_once_for_level(int index)
{
    // The marker holds the level but not the mode, so starting a level in hard mode after normal
    // sends nothing here.
    if (!firstTime("level_started_once_for_level" + text(index)))
        return;
    ParamCollection params = event("level_started_once_for_level", true);
    params.set("inapp", UserData::shared().get_str("first_inapp"));
    params.set("level_index", text(index));
    send(params);
}

void level_finished(int stars, int index, int mode, bool firstRun)
{
    // Comes before the early return below, so it gets its chance whatever firstRun is.
    level_finished_once_for_level(stars, index);
    // This marker names no level: one first-run event goes out per saved user data, and a later
    // call with firstRun set stops here.
    if (firstRun && !firstTime("level_finished_first"))
        return;
    // 0 stars is a loss: with firstRun it gives level_firstrun_failed, without it level_failed.
    // From 1 star up the finished names are used.
    const bool failed = stars < 1;
    const char* name = firstRun ? (failed ? "level_firstrun_failed" : "level_firstrun_finished")
                                : (failed ? "level_failed" : "level_finished");
    ParamCollection params = event(name, false);
    params.set("level_stars", text(stars));
    params.set("level_replay", text(UserData::shared().level_getReplayCount(index, mode)));
    params.set("level_index", text(index));
    send(params);
}

void level_finished_once_for_level(int stars, int index)
{
    // A loss uses up the marker as well, so the stars sent are those of the level's first result,
    // even 0.
    if (!firstTime("level_finished_once_for_level" + text(index)))
        return;
    ParamCollection params = event("level_finished_once_for_level", true);
    params.set("inapp", UserData::shared().get_str("first_inapp"));
    params.set("level_index", text(index));
    params.set("level_stars", text(stars));
    send(params);
}

namespace {
// A null unitLevel leaves unit_level out of the event; building a tower passes null.
void towerEvent(std::string_view name, std::string_view unit, const int* unitLevel, int index, int mode)
{
    ParamCollection params = event(name, true);
    params.set("unit_name", unit);
    if (unitLevel)
        params.set("unit_level", text(*unitLevel));
    params.set("level_index", text(index));
    params.set("level_gamemode", modeName(mode));
    send(params);
}
} // namespace

void level_tower_build(std::string_view unit, int index, int mode) { towerEvent("level_tower_build", unit, nullptr, index, mode); }
void level_tower_upgrade(std::string_view unit, int unitLevel, int index, int mode)
{
    towerEvent("level_tower_upgrade", unit, &unitLevel, index, mode);
}
void level_tower_sell(std::string_view unit, int unitLevel, int index, int mode)
{
    towerEvent("level_tower_sell", unit, &unitLevel, index, mode);
}

void store_video(bool success)
{
    ParamCollection params = event("store_video", true);
    params.set("success", success ? "1" : "0");
    params.set("scores_crystals", text(ScoreCounter::shared().getMoney(kScoreCrystals)));
    send(params);
}

void store_purchase(std::string_view product)
{
    ParamCollection params = event("store_purchase", true);
    params.set("product", product);
    params.set("scores_crystals", text(ScoreCounter::shared().getMoney(kScoreCrystals)));
    UserData& data = UserData::shared();
    data.write("first_inapp", data.level_getCountPassed());
    data.save();
    send(params);
}

void quest_complite(std::string_view quest)
{
    if (!firstTime("quest_complite" + std::string(quest)))
        return;
    ParamCollection params = event("quest_complite", true);
    params.set("quest", quest);
    send(params);
}

void quest_award(std::string_view quest)
{
    // Uses its own marker, apart from that of quest_complite, so a quest can send both events
    // once.
    if (!firstTime("quest_award" + std::string(quest)))
        return;
    ParamCollection params = event("quest_award", true);
    params.set("quest", quest);
    params.set("quest_complited_onlevel", UserData::shared().get_str("questcompliteonlevel" + std::string(quest)));
    send(params);
}

// The event is named buy_upgrade, unlike the function, and goes out on each call.
void upgrade(std::string_view unit, std::string_view upgrade, int cost)
{
    ParamCollection params = event("buy_upgrade", true);
    params.set("unit", unit);
    params.set("upgrade", upgrade);
    params.set("cost", text(cost));
    send(params);
}

// Sent without the player totals.
void hystory_chooseEnd(std::string_view answer)
{
    ParamCollection params = event("hystory_choose_end", false);
    params.set("answer", answer);
    send(params);
}

} // namespace statistic
