// The score panel: text labels that follow score counters. Its node file
// names the labels by the parameters "path_to_silver", "path_to_gems",
// "path_to_health", "path_to_gold" and "path_to_waves"; on screen a label
// counts to a new value, off screen it shows it at once.
// ScoresNode is the battle's panel, which also shows the wave as "3/12".
#pragma once
#include "engine/nodes/Label.h"
#include "framework/LayerExt.h"

#include <functional>
#include <map>

class ScoreLayer : public LayerExt {
public:
    static constexpr int kCountActionTag = 1;
    static constexpr float kCountDuration = 0.5f;

    // Opens the bank; installed by the shop.
    static inline std::function<void()> OpenBank;

    static engine::IntrusivePtr<ScoreLayer> create();
    ~ScoreLayer() override;

    bool init() override;

    void onLoaded() override;
    // "resources" lists the atlases the panel's pictures come from.
    bool loadXmlEntity(std::string_view tag, const pugi::xml_node& element) override;
    kxCallback get_callback_by_description(std::string_view description) override;
    virtual void onChange(int id, int value);

    // The label that shows a counter, or none.
    [[nodiscard]] engine::Label* labelOf(int id) const;

protected:
    static void hideShopButtons(engine::Node* node);
    struct Binding {
        engine::IntrusivePtr<engine::Label> label;
        int shown = -1;
    };
    std::map<int, Binding> m_bindings;

private:
    void unbind();
};

class ScoresNode : public ScoreLayer {
public:
    static constexpr std::string_view kFile = "ini/gamescene/top_panel.xml";

    static engine::IntrusivePtr<ScoresNode> create();
    ~ScoresNode() override;
    bool init() override;

    // The wave generator's notification: wave index of waves count.
    void onWave(int index, int count);

private:
    // Counters that overlap or leave a narrow screen go into one smaller row.
    void wrapRows();
};
