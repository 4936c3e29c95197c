/*
 * Loads the levels of the world map with their rewards and dependencies, derives the state of each
 * location, and pays and records finished levels. The level list is built first, because entries
 * for unknown levels are dropped against it. Wins, stars and paid rewards live in UserData, while
 * the maps here hold what the files say plus the states derived from both. A finished level is
 * paid for what is still owed, then recorded, and then the states are recomputed, which notifies
 * the observers if one of them moved. The editor changes dependencies in memory and writes them
 * out as a separate step.
 */
#include "progress/model/LevelsManager.h"

#include "engine/base/Log.h"
#include "framework/kxObjectFactory.h"
#include "framework/xmlLoader.h"
#include "progress/store/ProtectedFiles.h"
#include "progress/store/UserData.h"
#include "progress/model/Collection.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <set>
#include <string>

namespace {

// Owned strings, because the file checks and log calls below need a null-terminated c_str(), which
// a string_view does not offer.
const std::string kDependencies(LevelsManager::kDependenciesFile);
const std::string kRewards(LevelsManager::kRewardsFile);

std::string mapFile(unsigned index) { return "ini/maps/map" + std::to_string(index) + ".xml"; }

std::string capturedAgainKey(unsigned index) { return "levellocation_state_captured_again" + std::to_string(index); }

// Normal mode keeps the key it had before hard mode paid on its own.
std::string rewardedKey(unsigned index, int mode)
{
    // Level 3 gives "level_3rewarded_" in normal mode and "level_3rewarded_hard" in hard mode.
    // These are keys of saved data, so changing their form would lose the record of what was paid.
    return "level_" + std::to_string(index) + "rewarded_" + (mode == 1 ? "hard" : "");
}

// The comma-separated list of unsigned numbers; pieces that are not numbers are reported.
std::vector<unsigned> parseIndexList(std::string_view text, unsigned level)
{
    std::vector<unsigned> list;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        std::string_view piece = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        while (!piece.empty() && piece.front() == ' ')
            piece.remove_prefix(1);
        while (!piece.empty() && piece.back() == ' ')
            piece.remove_suffix(1);
        if (piece.empty())
            continue;
        unsigned value = 0;
        auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        // The number must fill the whole piece: "4a" stops early, "-1" does not parse as unsigned,
        // and a value too large for unsigned sets ec. All three are logged and skipped.
        if (ec != std::errc() || end != piece.data() + piece.size()) {
            engine::log("LevelsManager: [%s] level %u names the dependency [%.*s], which is not a level index; skipped",
                        kDependencies.c_str(), level, static_cast<int>(piece.size()), piece.data());
            continue;
        }
        list.push_back(value);
    }
    return list;
}

// Which rewards of a level pay again when its stars improve: currency grows
// with the stars, items and chests are given with the mode's first win only.
class RepeatPayment : public IRewardVisitor {
public:
    explicit RepeatPayment(bool firstWin) : m_firstWin(firstWin) {}
    void visit(Reward*) override { pays = true; }
    void visit(RewardItem*) override { pays = item = m_firstWin; }
    void visit(RewardChest*) override { pays = item = m_firstWin; }
    bool pays = false;
    // Set when the payment is an item or chest, which the result window reports separately from
    // the currency sums.
    bool item = false;

private:
    bool m_firstWin;
};

} // namespace

void LevelsManager::onCreate()
{
    reload();
    // A stored 0 counts as not set, so the time is written on the first launch and kept on later
    // ones.
    UserData& data = UserData::shared();
    if (data.get<long long>("capture_last_time", 0) == 0)
        data.write("capture_last_time", static_cast<long long>(std::time(nullptr)));
}

// Everything read from the files is rebuilt here, so references handed out by the getters are no
// longer valid afterwards. The last payment is kept.
void LevelsManager::reload()
{
    m_dependencies.clear();
    m_infos.clear();
    m_rewards.clear();
    m_states.clear();
    // The level list first, so the other files can be checked against it.
    loadLevelInfos();
    loadRewards();
    loadDependencies();
    refreshStates();
    refreshStates();
    checkCaptures();
    refreshStates();
}

void LevelsManager::loadLevelInfos()
{
    for (unsigned index = 0; index < kMaxLevels; ++index) {
        const std::string path = mapFile(index);
        // The first missing file ends the list, so the indexes run from 0 without a gap. With
        // map0, map1 and map3 present, only levels 0 and 1 exist. getPassedLevels() relies on this
        // when it counts up to the number of levels.
        if (!isFileExist(path))
            break;
        pugi::xml_document doc = loadDoc(path);
        pugi::xml_node root = doc.document_element();
        LevelInfo info;
        int waves = 0;
        // Only elements count as waves, so text or other nodes between them do not change the
        // number.
        for (pugi::xml_node wave : root.child("waves").children())
            if (wave.type() == pugi::node_element)
                ++waves;
        info.waves = waves;
        // The settings come from the "normal" child when there is one, otherwise from the root
        // itself. A missing attribute reads as 0.
        pugi::xml_node params = root.child("normal") ? root.child("normal") : root;
        info.startscore = params.attribute("startscore").as_int(0);
        info.healths = params.attribute("healths").as_int(0);
        m_infos[index] = info;
        // Levels the dependencies file leaves out are open from the start.
        m_states[index] = LevelLocationState::captured;
    }
}

void LevelsManager::loadRewards()
{
    if (!isFileExist(kRewards)) {
        engine::log("LevelsManager: [%s] is missing; no level pays a reward", kRewards.c_str());
        return;
    }
    pugi::xml_document doc = loadDoc(kRewards);
    for (pugi::xml_node level : doc.document_element().children("level")) {
        const unsigned index = level.attribute("index").as_uint(0);
        if (!isLevelExist(index)) {
            engine::log("LevelsManager: [%s] gives rewards to level %u, which has no map; skipped", kRewards.c_str(),
                        index);
            continue;
        }
        for (pugi::xml_node element : level.child("rewards").children()) {
            if (element.type() != pugi::node_element)
                continue;
            const std::string type = element.attribute("type").as_string();
            IntrusivePtr<Reward> reward;
            // The type is checked before building, so an unregistered name leaves the pointer null
            // and ends in the report below instead of a build call.
            if (kxObjectFactory::shared().isBooked(type))
                reward = kxObjectFactory::shared().build<Reward>(type);
            if (!reward) {
                engine::log("LevelsManager: [%s] level %u has a reward of type [%s], which is not a reward; skipped",
                            kRewards.c_str(), index, type.c_str());
                continue;
            }
            reward->load(element);
            // Several elements for the same level add up here, unlike in the dependencies file,
            // where the later entry replaces the earlier one.
            m_rewards[index].push_back(std::move(reward));
        }
    }
}

// Works in two steps: the file is first collected into a local map with bad entries removed, and
// then moved into m_dependencies, where cycles are refused. A return before that leaves
// m_dependencies empty, which refreshStates() treats as nothing locking a level.
void LevelsManager::loadDependencies()
{
    if (!isFileExist(kDependencies)) {
        engine::log("LevelsManager: [%s] is missing; every level is open from the start", kDependencies.c_str());
        return;
    }
    pugi::xml_document doc = loadDoc(kDependencies);
    std::map<unsigned, std::vector<unsigned>> listed;
    for (pugi::xml_node element : doc.document_element().children()) {
        if (element.type() != pugi::node_element)
            continue;
        const unsigned index = element.attribute("index").as_uint(0);
        if (!isLevelExist(index)) {
            engine::log("LevelsManager: [%s] lists level %u, which has no map; skipped", kDependencies.c_str(), index);
            continue;
        }
        if (listed.count(index))
            engine::log("LevelsManager: [%s] lists level %u twice; the later entry counts", kDependencies.c_str(),
                        index);
        std::vector<unsigned>& list = listed[index];
        // Clearing makes a repeated entry replace the first one instead of merging with it.
        list.clear();
        for (unsigned dependency : parseIndexList(element.attribute("dependencies").as_string(), index)) {
            if (!isLevelExist(dependency)) {
                engine::log("LevelsManager: [%s] level %u depends on level %u, which has no map; skipped",
                            kDependencies.c_str(), index, dependency);
                continue;
            }
            if (std::find(list.begin(), list.end(), dependency) == list.end())
                list.push_back(dependency);
        }
        // A starting value only; refreshStates() computes the real state at the end of reload().
        m_states[index] = LevelLocationState::unavailable;
    }
    // Dependencies on earlier levels cannot form a cycle among themselves; any
    // cycle needs one on the same or a later level, which is the one dropped.
    for (auto& [index, list] : listed)
        for (unsigned dependency : list)
            if (dependency < index)
                m_dependencies[index].push_back(dependency);
    // By now every dependency on an earlier level is in place, so the cycle check sees them all.
    // If level 2 lists "5,1" and level 5 lists "2", the first pass stores 2 on 1 and 5 on 2. Here
    // level 2 asks for 5, which already leads back to 2, so that one is dropped and level 2 keeps
    // just 1.
    for (auto& [index, list] : listed) {
        std::vector<unsigned>& kept = m_dependencies[index];
        for (unsigned dependency : list) {
            if (dependency < index)
                continue;
            // This also catches a level that lists itself, since dependsOn() answers true when
            // both arguments are equal.
            if (dependsOn(dependency, index)) {
                engine::log("LevelsManager: [%s] level %u depending on level %u closes a cycle; skipped",
                            kDependencies.c_str(), index, dependency);
                continue;
            }
            kept.push_back(dependency);
        }
        // Back in the file's order.
        // A named reference: clang does not capture structured bindings.
        const std::vector<unsigned>& order = list;
        // The two passes put earlier levels first: a list of "7,1" was collected as 1, 7. Sorting
        // by position in the original list gives 7, 1 again, which is also the order
        // saveDependencies() writes.
        std::stable_sort(kept.begin(), kept.end(), [&order](unsigned a, unsigned b) {
            return std::find(order.begin(), order.end(), a) < std::find(order.begin(), order.end(), b);
        });
    }
}

bool LevelsManager::dependsOn(unsigned from, unsigned to) const
{
    // A depth-first walk with its own stack. The seen set keeps a level reached along two paths
    // from being expanded twice and guarantees that the walk ends.
    std::vector<unsigned> pending{from};
    std::set<unsigned> seen;
    while (!pending.empty()) {
        const unsigned level = pending.back();
        pending.pop_back();
        if (level == to)
            return true;
        if (!seen.insert(level).second)
            continue;
        auto it = m_dependencies.find(level);
        if (it != m_dependencies.end())
            pending.insert(pending.end(), it->second.begin(), it->second.end());
    }
    return false;
}

const LevelInfo& LevelsManager::getLevelInfo(unsigned index) const
{
    // The getters return references, so the answer for an unknown level has to be an object that
    // outlives the call.
    static const LevelInfo kNone;
    auto it = m_infos.find(index);
    return it == m_infos.end() ? kNone : it->second;
}

LevelLocationState LevelsManager::getLevelState(unsigned index) const
{
    auto it = m_states.find(index);
    return it == m_states.end() ? LevelLocationState::unavailable : it->second;
}

const std::vector<unsigned>& LevelsManager::getLevelDependencies(unsigned index) const
{
    static const std::vector<unsigned> kNone;
    auto it = m_dependencies.find(index);
    return it == m_dependencies.end() ? kNone : it->second;
}

const LevelsManager::Rewards& LevelsManager::getLevelRewards(unsigned index) const
{
    static const Rewards kNone;
    auto it = m_rewards.find(index);
    return it == m_rewards.end() ? kNone : it->second;
}

bool LevelsManager::isLevelComplited(unsigned index) const
{
    return UserData::shared().level_isComplite(static_cast<int>(index));
}

unsigned LevelsManager::getPassedLevels() const
{
    unsigned passed = 0;
    for (unsigned index = 0; index < getLevelsCount(); ++index)
        passed += isLevelComplited(index) ? 1 : 0;
    return passed;
}

bool LevelsManager::isLevelCapturedAgain(unsigned index) const
{
    return UserData::shared().get<bool>(capturedAgainKey(index), false);
}

// The result is what payment is measured against: 0 means nothing was paid in this mode yet. The
// fallback for old wins applies to normal mode only; hard mode without a record starts at 0.
int LevelsManager::getRewardedStars(unsigned index, int mode) const
{
    UserData& data = UserData::shared();
    // Levels won before this record existed count as paid for their best normal stars.
    const int before =
        mode == 0 && isLevelComplited(index) ? data.level_getScoresByIndex(static_cast<int>(index), 0) : 0;
    // The range matters because rewardFactor() gives 0 for anything outside 1 to 3. A stored 4
    // would otherwise look like nothing was paid, while as 3 it counts as fully paid.
    return std::clamp(data.get<int>(rewardedKey(index, mode == 1 ? 1 : 0), before), 0, 3);
}

float LevelsManager::payableFactor(unsigned index, int mode, int stars) const
{
    // Only the difference to what was already paid is due. Going from 1 star to 3 gives 1.0 - 0.4
    // = 0.6, or 1.2 with the doubling. Equal or fewer stars give 0 or less, and nothing is paid.
    const float factor = rewardFactor(std::clamp(stars, 0, 3)) - rewardFactor(getRewardedStars(index, mode));
    if (factor <= 0.f)
        return 0.f;
    return factor * (UserData::shared().get<bool>("double_level_reward", false) ? 2.f : 1.f);
}

bool LevelsManager::paysItems(unsigned index, int mode) const { return getRewardedStars(index, mode) == 0; }

float LevelsManager::rewardFactor(int stars)
{
    switch (stars) {
    case 1:
        return 0.4f;
    case 2:
        return 0.6f;
    case 3:
        return 1.0f;
    default:
        return 0.f;
    }
}

void LevelsManager::onLevelFinished(unsigned index, int stars, int mode)
{
    // Reset before the index check, so a report for an unknown level leaves an empty payment with
    // index -1 and not the one of the level before.
    m_lastPayment = {};
    if (!isLevelExist(index)) {
        engine::log("LevelsManager: level %u finished, but there is no such level; nothing recorded", index);
        return;
    }
    stars = std::clamp(stars, 0, 3);
    // Any mode other than 1 counts as normal, which matches how the keys are chosen.
    mode = mode == 1 ? 1 : 0;
    m_lastPayment.index = static_cast<int>(index);
    m_lastPayment.mode = mode;
    m_lastPayment.stars = stars;
    // Has to be read before completion and scores are written below. Without a stored record a
    // completed level counts as paid for its normal stars, so reading it later would make a first
    // win look paid already.
    m_lastPayment.paidBefore = getRewardedStars(index, mode);
    UserData& data = UserData::shared();
    {
        // Each reward saves as it pays: the payments, their record and the
        // completion must reach the file in one write, or a stop in between
        // pays the level again on the replay.
        UserData::SaveBatch batch(data);
        if (stars > 0) {
            const float factor = payableFactor(index, mode, stars);
            if (factor > 0.f) {
                // Read once before the loop and before the new record is written, because
                // paysItems() turns false as soon as the record holds a star.
                const bool items = paysItems(index, mode);
                for (const IntrusivePtr<Reward>& reward : getLevelRewards(index)) {
                    RepeatPayment payment(items);
                    reward->accept(&payment);
                    if (!payment.pays)
                        continue;
                    // The amounts must be generated with the factor before apply() hands them out.
                    // A reward that fails to apply is left out of the sums the result window
                    // shows.
                    reward->generate(factor);
                    if (!reward->apply())
                        continue;
                    m_lastPayment.crystals += reward->getCrystals();
                    m_lastPayment.gold += reward->getGold();
                    m_lastPayment.silver += reward->getSilver();
                    m_lastPayment.items = m_lastPayment.items || payment.item;
                }
                // Reached only when these stars beat the record, so the record never goes down: a
                // 1-star replay after 3 stars leaves it at 3.
                data.write(rewardedKey(index, mode), stars);
                // The doubling is used up only by a win that paid something.
                data.write("double_level_reward", false);
            }
            // Any win takes the location back, even one that pays nothing because its stars were
            // paid before.
            data.write(capturedAgainKey(index), false);
            data.level_complite(static_cast<int>(index));
        }
        // Runs for losses too, with 0 stars. A hard-mode finish reports its stars for both modes,
        // a normal one only for mode 0.
        data.level_setScoresByIndex(static_cast<int>(index), 0, stars);
        if (mode == 1)
            data.level_setScoresByIndex(static_cast<int>(index), 1, stars);
        Collection::shared().levelResult(static_cast<int>(index), stars);
        if (stars > 0)
            data.save();
    }
    // The states depend on the completion and captured-again flags written above, so they are
    // recomputed last.
    refreshStates();
}

// Adds the dependency if it is absent and removes it if present. The change stays in memory until
// saveDependencies() is called, and the next reload() replaces it with what the file says.
void LevelsManager::addDependency(unsigned level, unsigned dependency)
{
    if (level == dependency)
        return;
    if (!isLevelExist(level) || !isLevelExist(dependency)) {
        engine::log("LevelsManager: cannot toggle the dependency of level %u on level %u: no such level", level,
                    dependency);
        return;
    }
    std::vector<unsigned>& list = m_dependencies[level];
    auto it = std::find(list.begin(), list.end(), dependency);
    if (it != list.end()) {
        list.erase(it);
    } else if (dependsOn(dependency, level)) {
        engine::log("LevelsManager: level %u depending on level %u would close a cycle; not added", level, dependency);
    } else {
        list.push_back(dependency);
        m_states.try_emplace(level, LevelLocationState::unavailable);
    }
    refreshStates();
}

bool LevelsManager::saveDependencies(std::string_view path) const
{
    pugi::xml_document doc;
    pugi::xml_node levels = doc.append_child("levels");
    for (const auto& [index, info] : m_infos) {
        pugi::xml_node level = levels.append_child("level");
        level.append_attribute("index") = index;
        auto it = m_dependencies.find(index);
        // Every level gets an element, but one without dependencies gets no attribute. It loads
        // back as an empty list, so the level stays open.
        if (it == m_dependencies.end() || it->second.empty())
            continue;
        std::string list;
        for (unsigned dependency : it->second)
            list += (list.empty() ? "" : ",") + std::to_string(dependency);
        level.append_attribute("dependencies") = list.c_str();
    }
    const std::string file(path);
    if (!doc.save_file(file.c_str(), "\t")) {
        engine::log("LevelsManager: cannot write [%s]", file.c_str());
        return false;
    }
    return true;
}

namespace {
// Ranks states by how strongly they lock what depends on them. The enum's own values cannot serve,
// because there capturedAgain (2) is above captured (1), while here an open level must outrank one
// captured again.
int binding(LevelLocationState state)
{
    switch (state) {
    case LevelLocationState::free:
        return 0;
    case LevelLocationState::capturedAgain:
        return 1;
    case LevelLocationState::captured:
        return 2;
    case LevelLocationState::unavailable:
        return 3;
    }
    return 3;
}
} // namespace

// One pass is enough because the map is walked in rising index order and only dependencies on
// earlier levels count, so their states are already new when a level reads them. Dependencies on
// later levels are stored but do not affect the state.
void LevelsManager::refreshStates()
{
    using S = LevelLocationState;
    bool changed = false;
    for (auto& [index, state] : m_states) {
        // The most binding state among the earlier dependencies: locked, then
        // open, then captured again, then won. An open dependency must lock
        // the level even beside one that was captured again.
        S a = S::free;
        for (unsigned dependency : getLevelDependencies(index))
            if (dependency < index)
                a = std::max(a, getLevelState(dependency), [](S x, S y) { return binding(x) < binding(y); });
        S next;
        // If level 2 depends on level 0, which is won, and level 1, which is open, the stronger is
        // captured and level 2 is locked. This comes before the completion check, so even a won
        // level is locked while a dependency is not won. Without dependencies the value stays free
        // and the level is never locked here.
        if (a == S::captured || a == S::unavailable)
            next = S::unavailable;
        else if (!isLevelComplited(index))
            next = S::captured;
        else if (isLevelCapturedAgain(index))
            next = S::capturedAgain;
        else
            next = S::free;
        changed = changed || next != state;
        state = next;
    }
    // Observers are told once, after all states are updated, so a listener never reads a
    // half-updated map. A pass that changes nothing sends no event.
    if (changed)
        pushevent();
}
