/*
 * Builds the achievement table from its file joined with the progress in the user data, then moves
 * that progress on as battle events arrive. The table is built at creation and again when the
 * achievements are cleared in the user data; process changes both the table and the stored number,
 * so the two stay in step.
 */
#include "battle/score/Achievements.h"

#include "engine/base/Log.h"
#include "framework/base/ValueFormats.h"
#include "progress/store/ProtectedFiles.h"
#include "progress/store/UserData.h"

#include <algorithm>
#include <climits>

void Achievements::onCreate()
{
    UserData::onClear.add(UserData::clearAchievements, [this] { load(); });
    load();
}

void Achievements::load()
{
    m_items.clear();
    pugi::xml_document doc = loadDoc(kFile);
    pugi::xml_node root = doc.document_element();
    UserData& data = UserData::shared();
    for (pugi::xml_node node : root.children()) {
        if (node.type() != pugi::node_element)
            continue;
        Info info;
        info.name = node.attribute("name").as_string();
        if (info.name.empty()) {
            engine::log("Achievements: [%s] has an achievement without a name; skipped", std::string(kFile).c_str());
            continue;
        }
        info.desc = node.attribute("desc").as_string();
        // An achievement without an icon keeps an empty path instead of the bare folder name.
        if (const char* icon = node.attribute("icon").as_string(); *icon)
            info.icon = std::string("images/achievements/") + icon;
        info.event = node.attribute("event").as_string();
        info.award = node.attribute("award").as_int(0);
        info.value = node.attribute("value").as_int(0);
        info.pos = strToPoint(node.attribute("pos").as_string());
        info.progress = data.get<int>(info.name, 0);
        m_items.insert_or_assign(info.name, std::move(info));
    }
}

void Achievements::process(std::string_view event, int amount)
{
    UserData& data = UserData::shared();
    for (auto& [name, info] : m_items) {
        // Skipping finished entries makes onObtained fire once; a value of 0 counts as finished
        // from the start.
        if (info.event != event || info.progress >= info.value)
            continue;
        // The wider sum cannot overflow. Progress may pass the value: 8 of 10 plus 5 is stored as
        // 13.
        info.progress = static_cast<int>(std::clamp<long long>(static_cast<long long>(info.progress) + amount, 0, INT_MAX));
        data.write(name, info.progress);
        if (info.progress >= info.value && onObtained)
            onObtained(name, info.progress);
    }
}

// The pointer holds until the next load, which empties the map.
const Achievements::Info* Achievements::find(std::string_view name) const
{
    auto it = m_items.find(name);
    return it == m_items.end() ? nullptr : &it->second;
}
