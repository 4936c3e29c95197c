// The title screen: the logo appears, the game's atlases load behind the bar,
// and the world map opens. The Back key asks whether to leave the game.
#pragma once
#include "framework/LayerExt.h"
#include "framework/LayerLoader.h"

#include <string>
#include <utility>
#include <vector>

class TitleLayer : public LayerExt {
public:
    static constexpr const char* kDirectory = "ini/titlescene/";
    static constexpr const char* kFile = "layer_short.xml";
    static constexpr const char* kOwnAtlas = "atlases/title.plist";
    static constexpr int kLoaderTag = 999;

    static engine::IntrusivePtr<TitleLayer> create(bool appearance);
    using LayerExt::init;
    bool init(bool appearance);

    bool loadXmlEntity(std::string_view tag, const pugi::xml_node& element) override;
    void onEnter() override;
    // The Back key: asks to leave the game; the screen stays.
    void disappearance(bool force) override;
    // Closes the title itself once its work is done.
    void leave();

    // The file for the current language, else the common one.
    [[nodiscard]] static std::string filePath();
    // What the title loads behind its bar, loaded at once: a run that starts
    // past the title (a level, the bot, a test) needs the same pictures.
    static void loadAtlasesNow();
    [[nodiscard]] const std::vector<std::pair<std::string, std::string>>& getAtlases() const { return m_atlases; }
    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] bool isFinished() const { return m_finished; }

private:
    void loadResources();
    void onLoaded_();

    bool m_appearance = false;
    bool m_loading = false;
    bool m_finished = false;
    std::vector<std::pair<std::string, std::string>> m_atlases;
};
