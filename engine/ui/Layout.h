// A widget that holds other nodes inside a rectangle of its content size: it
// can clip its children to that rectangle (a scissor in world space) and fill
// it with a background colour. Its anchor is the bottom-left corner.
#pragma once
#include "engine/ui/Widget.h"

namespace engine::ui {

class Layout : public Widget {
public:
    enum class BackGroundColorType { None, Solid };

    static IntrusivePtr<Layout> create();
    bool init() override;

    void setClippingEnabled(bool enabled) { m_clipping = enabled; }
    [[nodiscard]] bool isClippingEnabled() const { return m_clipping; }
    // The clipping rectangle in world space (the content rectangle's bounds).
    [[nodiscard]] Rect getClippingRect() const;

    void setBackGroundColorType(BackGroundColorType type) { m_backGroundType = type; }
    [[nodiscard]] BackGroundColorType getBackGroundColorType() const { return m_backGroundType; }
    // Also switches the background on.
    void setBackGroundColor(Color3B color);
    [[nodiscard]] Color3B getBackGroundColor() const { return m_backGroundColor; }
    void setBackGroundColorOpacity(uint8_t opacity) { m_backGroundOpacity = opacity; }
    [[nodiscard]] uint8_t getBackGroundColorOpacity() const { return m_backGroundOpacity; }

    void visit(Renderer& renderer, const AffineTransform& parentToWorld, bool parentDirty) override;
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

private:
    bool m_clipping = false;
    BackGroundColorType m_backGroundType = BackGroundColorType::None;
    Color3B m_backGroundColor;
    uint8_t m_backGroundOpacity = 255;
};

} // namespace engine::ui
