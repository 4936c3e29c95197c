// Loads a list of atlases behind a progress bar, one per frame so the screen
// keeps drawing, then calls back. The owner adds it as a child, places it,
// calls addPlists() and start(), and removes or keeps it in the callback.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/nodes/ProgressTimer.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Scene.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class LayerLoader : public engine::Layer {
public:
    using Callback = std::function<void()>;

    static engine::IntrusivePtr<LayerLoader> create(Callback callback);
    using engine::Layer::init;
    bool init(Callback callback);

    // Pairs of (atlas file path, atlas name); an empty name stands for the path.
    // Only ".plist" files are loaded. A name already added keeps its atlas.
    void addPlists(const std::vector<std::pair<std::string, std::string>>& list);
    void start();
    void update(float dt) override;
    void on_finished_loading();

    // 0 to 100, as the bar shows it.
    [[nodiscard]] float getPercentage() const { return m_percentage; }
    [[nodiscard]] size_t remaining() const { return m_work.size(); }
    [[nodiscard]] engine::ProgressTimer* getTimer() const { return m_timer.get(); }

    static constexpr const char* kBackground = "images/progbar1.png";
    static constexpr const char* kBar = "images/progbar2.png";

private:
    // Atlas name -> texture file, loaded in name order.
    std::map<std::string, std::string> m_work;
    // Atlas name -> atlas file.
    std::map<std::string, std::string> m_atlases;
    size_t m_total = 0;
    float m_percentage = 0;
    Callback m_callback;
    engine::IntrusivePtr<engine::Sprite> m_background;
    engine::IntrusivePtr<engine::ProgressTimer> m_timer;
};
