// A pressable widget with a picture for each state (normal, pressed,
// disabled) from image files or sprite frames, optionally nine-sliced, and an
// optional title. A touch that starts and ends on the button clicks it; while
// pressed it can zoom by 1 + zoom scale about its centre. A missing pressed or
// disabled picture falls back to the normal one.
#pragma once
#include "engine/ui/Picture.h"
#include "engine/ui/Widget.h"

#include <string>
#include <string_view>

namespace engine {
class Label;
}

namespace engine::ui {

class Button : public Widget {
public:
    enum class State { Normal, Pressed, Disabled };

    static IntrusivePtr<Button> create();
    static IntrusivePtr<Button> create(std::string_view normal, std::string_view pressed = {},
                                       std::string_view disabled = {}, TextureResType type = TextureResType::Local);
    bool init() override;

    void loadTextures(std::string_view normal, std::string_view pressed, std::string_view disabled,
                      TextureResType type = TextureResType::Local);
    void loadTextureNormal(std::string_view name, TextureResType type = TextureResType::Local);
    void loadTexturePressed(std::string_view name, TextureResType type = TextureResType::Local);
    void loadTextureDisabled(std::string_view name, TextureResType type = TextureResType::Local);
    [[nodiscard]] const Picture& getPicture(State state) const;

    // Nine-slice keeps the current content size; otherwise the size follows the
    // normal picture until a size is set.
    void setScale9Enabled(bool enabled);
    [[nodiscard]] bool isScale9Enabled() const { return m_scale9; }
    void setCapInsets(const Rect& insets);
    void setCapInsetsNormalRenderer(const Rect& insets);
    void setCapInsetsPressedRenderer(const Rect& insets);
    void setCapInsetsDisabledRenderer(const Rect& insets);
    void setContentSize(const Size& size) override;

    // Scale while pressed is 1 + zoom (a negative zoom shrinks).
    void setZoomScale(float zoom) { m_zoomScale = zoom; }
    [[nodiscard]] float getZoomScale() const { return m_zoomScale; }
    void setPressedActionEnabled(bool enabled);
    [[nodiscard]] bool isPressedActionEnabled() const { return m_pressedAction; }
    // The scale the pictures and title are drawn at now.
    [[nodiscard]] float getRendererScale() const { return m_rendererScale; }
    [[nodiscard]] State getState() const { return m_state; }

    void setTitleText(std::string_view text);
    [[nodiscard]] std::string getTitleText() const;
    void setTitleFontName(std::string_view name);
    void setTitleFontSize(float size);
    void setTitleColor(Color3B color);
    // Created with the first title call.
    [[nodiscard]] Label* getTitleRenderer() const { return m_title.get(); }

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

protected:
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;

private:
    [[nodiscard]] const Picture& currentPicture() const;
    void adaptSizeToPicture();
    void setRendererScale(float scale);
    Label& title();

    StatePictures m_pictures;
    bool m_scale9 = false;
    bool m_customSize = false;
    float m_zoomScale = 0.1f;
    bool m_pressedAction = false;
    float m_rendererScale = 1;
    State m_state = State::Normal;
    IntrusivePtr<Label> m_title;
    std::string m_titleFont;
};

} // namespace engine::ui
