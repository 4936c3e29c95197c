// A horizontal slider: a bar, a progress bar filling it from the left up to
// the percent (0 to 100), and a ball at that point. Touching the bar or ball
// and dragging sets the percent from the finger's x, also when the finger
// leaves the bar; listeners hear every change.
#pragma once
#include "engine/ui/Picture.h"
#include "engine/ui/Widget.h"

#include <functional>
#include <string_view>

namespace engine::ui {

class Slider : public Widget {
public:
    enum class EventType { PercentChanged, SlideBallDown, SlideBallUp, SlideBallCancel };
    using EventCallback = std::function<void(Ref* sender, EventType type)>;

    static IntrusivePtr<Slider> create();
    static IntrusivePtr<Slider> create(std::string_view bar, std::string_view ball,
                                       TextureResType type = TextureResType::Local);
    bool init() override;

    // The bar decides the slider's size until a size is set.
    void loadBarTexture(std::string_view name, TextureResType type = TextureResType::Local);
    void loadProgressBarTexture(std::string_view name, TextureResType type = TextureResType::Local);
    void loadSlidBallTextures(std::string_view normal, std::string_view pressed = {}, std::string_view disabled = {},
                              TextureResType type = TextureResType::Local);
    void loadSlidBallTextureNormal(std::string_view name, TextureResType type = TextureResType::Local);
    void loadSlidBallTexturePressed(std::string_view name, TextureResType type = TextureResType::Local);
    void loadSlidBallTextureDisabled(std::string_view name, TextureResType type = TextureResType::Local);

    void setScale9Enabled(bool enabled);
    [[nodiscard]] bool isScale9Enabled() const { return m_bar.isScale9Enabled(); }
    void setCapInsets(const Rect& insets);
    void setCapInsetsBarRenderer(const Rect& insets) { m_bar.setCapInsets(insets); }
    void setCapInsetsProgressBarRenderer(const Rect& insets) { m_progress.setCapInsets(insets); }
    void setContentSize(const Size& size) override;

    // Clamped to 0..100.
    void setPercent(int percent);
    [[nodiscard]] int getPercent() const { return m_percent; }
    void addEventListener(EventCallback callback) { m_eventCallback = std::move(callback); }

    // The ball's rectangle in node space.
    [[nodiscard]] Rect getBallRect() const;
    [[nodiscard]] bool hitTest(Vec2 worldPoint) const override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

private:
    [[nodiscard]] int percentAt(Vec2 worldPoint) const;
    void changePercentTo(int percent);
    void emit(EventType type);
    [[nodiscard]] const Picture& currentBall() const;

    Picture m_bar, m_progress;
    StatePictures m_ball;
    bool m_customSize = false;
    int m_percent = 0;
    EventCallback m_eventCallback;
};

} // namespace engine::ui
