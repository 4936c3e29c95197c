// Shows the numbered pictures folder/splash1.jpg, splash2.jpg, ... one after
// the other, each fading in, holding and fading out over the whole design
// area, then calls the continuation.
#pragma once
#include "framework/SmartScene.h"

#include <functional>
#include <string_view>
#include <vector>

class SplashScene : public SmartScene {
public:
    static engine::IntrusivePtr<SplashScene> create(std::string_view folder, std::function<void()> continuation);
    using SmartScene::init;
    bool init(std::string_view folder, std::function<void()> continuation);

    void onLayerPoped(engine::Layer* layer) override;
    [[nodiscard]] size_t getSplashCount() const { return m_splashes.size(); }

    static constexpr float kFadeIn = 1.f;
    static constexpr float kHold = 2.f;
    static constexpr float kFadeOut = 1.f;

private:
    void showSplash(engine::Layer* layer);

    std::vector<engine::IntrusivePtr<engine::Layer>> m_splashes;
    std::function<void()> m_continuation;
    bool m_continued = false;
};
