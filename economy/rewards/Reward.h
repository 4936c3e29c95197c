// Rewards: small objects built by type name from XML that grant the player
// something when applied. Reward pays currency (crystals, gold, silver),
// RewardItem bonus items. Level rewards are generated with a factor first:
//   reward->generate(0.6f); reward->apply();
#pragma once
#include "engine/base/Ref.h"
#include "framework/base/IntrusivePtr.h"
#include "framework/base/ParamCollection.h"

#include <pugixml.hpp>

#include <map>
#include <string>

namespace engine {
class Node;
}

class Reward;
class RewardItem;
class RewardChest;

// The screens that show rewards tell the kinds apart through this.
class IRewardVisitor {
public:
    virtual ~IRewardVisitor() = default;
    virtual void visit(Reward* reward) = 0;
    virtual void visit(RewardItem* reward) = 0;
    virtual void visit(RewardChest* reward) = 0;
};

class Reward : public engine::Ref {
public:
    virtual bool init() { return true; }
    // Takes "crystal"/"gems", "gold" and "silver" from the element's attributes.
    virtual void load(const pugi::xml_node& node);
    // Adds every non-zero amount to its counter and saves.
    virtual bool apply();
    // The first non-zero of crystals, gold, silver.
    [[nodiscard]] virtual unsigned getValue() const;
    // The counter id of the amount getValue() reports.
    [[nodiscard]] virtual int getAwardType() const;
    // Fills a reward display node: icons under "icon/", the amount in "text".
    virtual void fetch(engine::Node* node);
    virtual void fetchStatistic(ParamCollection& params);
    // Amounts become the file's amounts times factor (rounded down).
    virtual void generate(float factor);
    virtual void accept(IRewardVisitor* visitor) { visitor->visit(this); }

    [[nodiscard]] unsigned getCrystals() const { return m_crystals; }
    [[nodiscard]] unsigned getGold() const { return m_gold; }
    [[nodiscard]] unsigned getSilver() const { return m_silver; }

protected:
    // The texts as written in the file, by counter id.
    std::map<int, std::string> m_texts;
    unsigned m_crystals = 0;
    unsigned m_gold = 0;
    unsigned m_silver = 0;
};

class RewardItem : public Reward {
public:
    // "name" lists one or more items; one is drawn here. "count" defaults to 1.
    void load(const pugi::xml_node& node) override;
    bool apply() override;
    [[nodiscard]] unsigned getValue() const override { return m_count; }
    void fetch(engine::Node* node) override;
    void fetchStatistic(ParamCollection& params) override;
    // Items do not scale.
    void generate(float factor) override {}
    void accept(IRewardVisitor* visitor) override { visitor->visit(this); }

    [[nodiscard]] virtual unsigned getCount() const { return m_count; }
    virtual void setCount(unsigned count) { m_count = count; }
    [[nodiscard]] virtual const std::string& getItemName() const { return m_itemName; }
    virtual void setItemName(std::string name) { m_itemName = std::move(name); }

private:
    unsigned m_count = 1;
    std::string m_itemName;
};
