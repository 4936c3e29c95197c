// The application object: created once when the library loads; when the host
// reports that launching has finished it prepares files, macros, type names,
// singletons, the window and the design resolution, then runs the title screen.
#pragma once
#include "editor/EditorHooks.h"
#include "engine/base/IntrusivePtr.h"
#include "engine/base/Math.h"
#include "engine/platform/Application.h"
#include "framework/base/Observer.h"

#include <string>
#include <string_view>

namespace engine {
class MenuItem;
class Scene;
} // namespace engine

inline constexpr std::string_view kPathSound = "audio/sound/";
inline constexpr std::string_view kPathMusic = "audio/music/";
inline constexpr std::string_view kSoundsEXT = ".mp3";
inline constexpr std::string_view kMusicEXT = ".mp3";
inline constexpr std::string_view kMusicMap = "##music_map##";
inline constexpr std::string_view kMusicGameBattle1 = "##music_battle1##";
inline constexpr std::string_view kMusicGameBattle2 = "##music_battle2##";

class GameApp : public engine::Application {
public:
    // Runs the level editor instead of the title screen, without a design resolution.
    static inline bool editorMode = false;
    // A level index to start in, past the title and the map; -1 for the title.
    static inline int startLevel = -1;
    // The host opened its window in the mode it chose: the stored full-screen choice is not applied again.
    static inline bool keepWindowed = false;
    // A phone starts full screen; a desktop starts in a window until the player asks otherwise.
    static inline bool fullscreenByDefault = true;

    static constexpr float kDesignHeight = 768;
    static constexpr float kMaxDesignWidth = 1366;
    static constexpr std::string_view kTitleLayerPath = "ini/titlescene/layer_short.xml";

    // seedRandom: seed lrand48 from the clock; off when the host has seeded it already.
    explicit GameApp(bool seedRandom = true);
    ~GameApp() override;
    [[nodiscard]] static GameApp* getInstance() { return s_instance; }

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    void configurePath();
    void loadXmlValues();
    void registration();
    void prepare();
    void initWindow();
    void initDesignResolution();
    void startScene();

    // What the level editor may ask of the host: validation on save, starting the game.
    void setEditorHooks(EditorHooks hooks) { m_editorHooks = std::move(hooks); }

    // Toggles the stored "use_fullscreen" preference (and the item's picture, when given).
    // A real window switches at once; elsewhere the change asks for a restart.
    void switchScreenMode(engine::MenuItem* item);
    // Stores the full-screen choice and applies it to the view.
    void setFullscreen(bool fullscreen);
    [[nodiscard]] static bool storedFullscreen();
    void onChangeProfile();

    // The design size for a frame: 768 high, as wide as the frame's shape allows, at most 1366.
    [[nodiscard]] static engine::Size designSizeFor(engine::Size frame);

private:
    inline static GameApp* s_instance = nullptr;
    ObserverTag m_tag;
    EditorHooks m_editorHooks;
};

// The scene for a "scenestack" event's scene name; none for an unknown name.
[[nodiscard]] engine::IntrusivePtr<engine::Scene> buildScene(const std::string& name);
