// Things a Menu can press. A MenuItem is selected while a finger is on it,
// unselected when the finger leaves or lifts, and activated (its callback run)
// when the finger lifts on it. Disabled items ignore touches. MenuItemSprite
// shows a normal, selected and disabled picture; MenuItemImage makes those
// pictures from files or sprite frames; MenuItemLabel wraps a label.
#pragma once
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Node.h"

#include <functional>
#include <string_view>

namespace engine {

class MenuItem : public Node {
public:
    using Callback = std::function<void(Ref* sender)>;

    static IntrusivePtr<MenuItem> create(Callback callback = {});
    MenuItem();
    bool init() override { return initWithCallback({}); }
    bool initWithCallback(Callback callback);

    // Runs the callback with this item as sender, when enabled.
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual void setEnabled(bool enabled);
    [[nodiscard]] bool isEnabled() const { return m_enabled; }
    // Hiding leaves the item's place taking taps for a moment (see Menu).
    void setVisible(bool visible) override;
    [[nodiscard]] bool isSelected() const { return m_selected; }
    // The mouse is over the item: it stands a little larger until the pointer leaves.
    virtual void setHovered(bool hovered);
    [[nodiscard]] bool isHovered() const { return m_hovered; }
    static constexpr float kHoverScale = 1.08f;
    void setCallback(Callback callback) { m_callback = std::move(callback); }
    [[nodiscard]] const Callback& getCallback() const { return m_callback; }

    // The touch area in the parent's space: the content box placed by position and anchor.
    [[nodiscard]] virtual Rect rect() const;
    // Whether a world point falls on the item (its touch area, in its own space).
    [[nodiscard]] virtual bool containsWorldPoint(Vec2 world) const;

protected:
    bool m_enabled = true;
    bool m_selected = false;
    bool m_hovered = false;
    Callback m_callback;
};

class MenuItemSprite : public MenuItem {
public:
    static IntrusivePtr<MenuItemSprite> create(Node* normal, Node* selected = nullptr, Node* disabled = nullptr,
                                               Callback callback = {});
    bool init() override { return initWithNormalSprite(nullptr, nullptr, nullptr, {}); }
    bool initWithNormalSprite(Node* normal, Node* selected, Node* disabled, Callback callback);

    // The item takes the picture's size; pictures are children drawn at the origin.
    virtual void setNormalImage(Node* image);
    virtual void setSelectedImage(Node* image);
    virtual void setDisabledImage(Node* image);
    [[nodiscard]] Node* getNormalImage() const { return m_normal.get(); }
    [[nodiscard]] Node* getSelectedImage() const { return m_selectedImage.get(); }
    [[nodiscard]] Node* getDisabledImage() const { return m_disabled.get(); }

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    // Shows the one picture that fits the state.
    virtual void updateImagesVisibility();

private:
    void replaceImage(IntrusivePtr<Node>& slot, Node* image, int z);

    IntrusivePtr<Node> m_normal;
    IntrusivePtr<Node> m_selectedImage;
    IntrusivePtr<Node> m_disabled;
};

class MenuItemImage : public MenuItemSprite {
public:
    // Files through the texture cache; empty names mean no such picture. A
    // missing file is logged and leaves an empty sprite in its place.
    static IntrusivePtr<MenuItemImage> create(std::string_view normal, std::string_view selected = {},
                                              std::string_view disabled = {}, Callback callback = {});
    static IntrusivePtr<MenuItemImage> create(std::string_view normal, std::string_view selected, Callback callback);
    bool init() override { return initWithNormalImage({}, {}, {}, {}); }
    bool initWithNormalImage(std::string_view normal, std::string_view selected, std::string_view disabled,
                             Callback callback);

    void setNormalSpriteFrame(SpriteFrame* frame);
    void setSelectedSpriteFrame(SpriteFrame* frame);
    void setDisabledSpriteFrame(SpriteFrame* frame);
};

class MenuItemLabel : public MenuItem {
public:
    static IntrusivePtr<MenuItemLabel> create(Label* label, Callback callback = {});
    bool init() override { return initWithLabel(nullptr, {}); }
    bool initWithLabel(Label* label, Callback callback);

    void setLabel(Label* label);
    [[nodiscard]] Label* getLabel() const { return m_label.get(); }
    void setString(std::string_view text);
    void setDisabledColor(Color3B color) { m_disabledColor = color; }
    [[nodiscard]] Color3B getDisabledColor() const { return m_disabledColor; }

    // Pressing zooms the label a little.
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    static constexpr float kSelectedZoom = 1.1f;

private:
    void fitLabel();

    IntrusivePtr<Label> m_label;
    Color3B m_disabledColor{126, 126, 126};
    Color3B m_enabledColor{255, 255, 255};
    float m_originalScale = 1;
};

} // namespace engine
