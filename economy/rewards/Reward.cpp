/*
 * Turns reward elements from XML into currency or bonus items, grants them to the player and shows
 * them on a display node. For currency, load() reads the amounts and keeps their source texts, and
 * generate() recomputes the amounts from those texts, so it belongs after load() and before
 * apply(). Currency goes to ScoreCounter, items to UserData. If several currencies are set,
 * apply() grants them all, while the value, the display and the statistics report just the first
 * in the order crystals, gold, silver.
 */
#include "economy/rewards/Reward.h"

#include "battle/score/ScoreCounter.h"
#include "engine/scene/Node.h"
#include "framework/base/ValueFormats.h"
#include "framework/xmlLoader.h"
#include "progress/store/UserData.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

// Drops the fraction (12.9 gives 12) and turns negative, infinite and NaN input into 0. The cap is
// INT_MAX, not the unsigned limit, because apply() casts the amounts back to int.
unsigned nonNegative(double value)
{
    if (!std::isfinite(value) || value <= 0)
        return 0;
    return static_cast<unsigned>(std::min<double>(value, INT_MAX));
}

void setVisible(engine::Node* root, std::string_view path, bool visible)
{
    if (engine::Node* node = getNodeByPath(root, path))
        node->setVisible(visible);
}

// Every icon that both fetch() methods hide. An icon path missing here would stay visible when a
// display node is filled a second time.
constexpr std::string_view kIcons[] = {"icon/score", "icon/gems", "icon/gold", "icon/silver", "icon/item"};

} // namespace

void Reward::load(const pugi::xml_node& node)
{
    for (pugi::xml_attribute attribute : node.attributes()) {
        const std::string_view name = attribute.name();
        unsigned* amount = nullptr;
        int id = 0;
        if (name == "crystal" || name == "gems") {
            amount = &m_crystals;
            id = kScoreCrystals;
        } else if (name == "gold") {
            amount = &m_gold;
            id = kScoreGold;
        } else if (name == "silver") {
            amount = &m_silver;
            id = kScoreSilver;
        } else {
            // Other attributes are skipped, so the element may carry more than amounts.
            continue;
        }
        // The text is kept with its macros unexpanded, so generate() resolves them again when it
        // runs.
        m_texts[id] = attribute.value();
        *amount = nonNegative(strToInt(xmlLoader::macros::parse(attribute.value())));
    }
}

// Works from the file's texts, not the current amounts, so repeated calls do not compound: 100 at
// 0.6 gives 60, and a later call at 0.5 gives 50. A currency the file did not name becomes 0.
void Reward::generate(float factor)
{
    auto scaled = [&](int id) {
        auto it = m_texts.find(id);
        if (it == m_texts.end())
            return 0u;
        // A hair above the product, so 0.6 x 100 does not come out as 59.
        const double base = strToFloat(xmlLoader::macros::parse(it->second));
        // The factor arrives as a float: 0.7f is slightly below 0.7, so times 100 it gives
        // 69.999999, which would floor to 69 without the small addition.
        return nonNegative(std::floor(static_cast<double>(factor) * base + 1e-4));
    };
    m_crystals = scaled(kScoreCrystals);
    m_gold = scaled(kScoreGold);
    m_silver = scaled(kScoreSilver);
}

// The amounts are not cleared, so every call grants them again.
bool Reward::apply()
{
    auto& counters = ScoreCounter::shared();
    if (m_crystals)
        counters.addMoney(kScoreCrystals, static_cast<int>(m_crystals), true);
    if (m_silver)
        counters.addMoney(kScoreSilver, static_cast<int>(m_silver), true);
    if (m_gold)
        counters.addMoney(kScoreGold, static_cast<int>(m_gold), true);
    return true;
}

// Must test the currencies in the same order as getAwardType(), or the value and its counter id
// would disagree. With 5 gold and 100 silver they report 5 and kScoreGold.
unsigned Reward::getValue() const { return m_crystals ? m_crystals : m_gold ? m_gold : m_silver; }

int Reward::getAwardType() const { return m_crystals ? kScoreCrystals : m_gold ? kScoreGold : kScoreSilver; }

void Reward::fetch(engine::Node* node)
{
    if (!node)
        return;
    // RewardItem::fetch() hides this text for a single item, so a reused node needs it shown
    // again.
    setVisible(node, "text", true);
    for (std::string_view icon : kIcons)
        setVisible(node, icon, false);
    struct Kind {
        unsigned amount;
        std::string_view icon;
        std::string_view picture;
    };
    const Kind kinds[] = {
        {m_crystals, "icon/gems", "images::icon_crystal.png"},
        {m_gold, "icon/gold", "images::icon_gold.png"},
        {m_silver, "icon/silver", "images::icon_silver.png"},
    };
    for (const Kind& kind : kinds) {
        if (!kind.amount)
            continue;
        if (engine::Node* icon = getNodeByPath(node, kind.icon)) {
            icon->setVisible(true);
        } else if (engine::Node* score = getNodeByPath(node, "icon/score")) {
            // A layout without a separate icon for this currency uses its score icon with the
            // picture swapped.
            score->setVisible(true);
            xmlLoader::setProperty(score, "image", kind.picture);
        }
        if (engine::Node* text = getNodeByPath(node, "text"))
            xmlLoader::setProperty(text, "text", std::to_string(kind.amount));
        return;
    }
}

void Reward::fetchStatistic(ParamCollection& params)
{
    params.set("reward_type", "score");
    // The same order as getValue(), so name and count describe one currency. With no amount set
    // the name is empty and the count is 0.
    const char* name = m_crystals ? "gems" : m_gold ? "gold" : m_silver ? "silver" : "";
    params.set("score_name", name);
    params.set("score_count", std::to_string(*name ? getValue() : 0u));
}

// Does not call the base load(), so an item reward has no currency amounts.
void RewardItem::load(const pugi::xml_node& node)
{
    std::vector<std::string> names;
    std::string_view list = node.attribute("name").as_string();
    // Splits at commas and drops empty pieces: "a,,b" gives a and b. Spaces are kept as part of a
    // name.
    while (!list.empty()) {
        const size_t comma = list.find(',');
        if (std::string_view piece = list.substr(0, comma); !piece.empty())
            names.emplace_back(piece);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    // The check also prevents a modulo by zero. A name listed twice is twice as likely to be
    // drawn.
    if (!names.empty())
        m_itemName = names[static_cast<size_t>(::lrand48()) % names.size()];
    if (pugi::xml_attribute count = node.attribute("count"))
        m_count = nonNegative(strToInt(xmlLoader::macros::parse(count.value())));
}

bool RewardItem::apply()
{
    // Having nothing to give still counts as success.
    if (m_itemName.empty() || m_count == 0)
        return true;
    UserData& data = UserData::shared();
    data.bonusitem_add(m_itemName, static_cast<int>(m_count));
    data.save();
    return true;
}

void RewardItem::fetch(engine::Node* node)
{
    if (!node)
        return;
    for (std::string_view icon : kIcons)
        setVisible(node, icon, icon == "icon/item");
    if (engine::Node* icon = getNodeByPath(node, "icon/item"))
        xmlLoader::setProperty(icon, "image", "images::items/" + m_itemName + "_1.png");
    if (engine::Node* text = getNodeByPath(node, "text")) {
        // A single item shows no number; from two on it reads "x2".
        text->setVisible(m_count > 1);
        xmlLoader::setProperty(text, "text", "x" + std::to_string(m_count));
    }
}

void RewardItem::fetchStatistic(ParamCollection& params)
{
    params.set("reward_type", "item");
    params.set("item", m_itemName);
    params.set("count", std::to_string(m_count));
}
