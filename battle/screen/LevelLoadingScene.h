// The screen between the launch dialog and the battle: it reads the level to
// learn which units it will create, loads their atlases behind a progress bar
// and a hint, and after at least five seconds hands over to the battle.
#pragma once
#include "battle/BattleTypes.h"
#include "engine/nodes/ProgressTimer.h"
#include "framework/NodeExt.h"
#include "framework/SmartScene.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class LevelLoadingScene : public SmartScene, public NodeExt {
public:
    static constexpr const char* kPath = "ini/levelloadingscene.xml";
    static constexpr float kMinimumSeconds = 5;

    using Atlases = std::vector<std::pair<std::string, std::string>>;

    static engine::IntrusivePtr<LevelLoadingScene> create(int index, GameMode mode);
    using SmartScene::init;
    bool init(int index, GameMode mode);
    ~LevelLoadingScene() override;

    engine::Node* as_node_pointer() override { return this; }
    bool loadXmlEntity(std::string_view tag, const pugi::xml_node& element) override;
    void update(float dt) override;

    void parceLevel();
    [[nodiscard]] const std::map<std::string, int>& getUnitCounts() const { return m_counts; }
    [[nodiscard]] int getUnitsTotal() const;
    [[nodiscard]] const std::string& getHintKey() const { return m_hint; }
    [[nodiscard]] engine::ProgressTimer* getProgressBar() const { return m_bar.get(); }
    [[nodiscard]] bool isResourcesLoaded() const { return m_loaded; }

private:
    void buildProgress();
    void buildHint();
    void loadResource();
    void pushGame();
    void countSpawns(const std::string& unit);

    int m_index = 0;
    GameMode m_mode = GameMode::normal;
    engine::IntrusivePtr<engine::ProgressTimer> m_bar;
    float m_elapsed = 0;
    bool m_loaded = false;
    bool m_scopePushed = false;
    bool m_handedOver = false;
    std::map<std::string, Atlases> m_optional;
    Atlases m_atlases;
    std::map<std::string, int> m_counts;
    std::string m_hint;
};
