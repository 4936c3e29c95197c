// The game's menu item: up to three pictures by image-manager name (normal,
// selected, disabled), each with a Text label, a click sound, a small scale
// animation on press unless the node file gives "selected"/"unselected"
// events of its own, an optionally delayed callback and the event
// "activated". Node files build it as "menuitem".
//   auto item = kxMenuItem::create("title::button.png", [](engine::Ref*) { ... });
//   item->setText(Language::shared().string("play"));
#pragma once
#include "engine/nodes/MenuItem.h"
#include "framework/NodeExt.h"
#include "framework/Text.h"
#include "framework/base/Observer.h"

#include <array>
#include <string>
#include <string_view>

class kxObjectFactory;

class kxMenuItem : public engine::MenuItemSprite, public NodeExt {
public:
    static engine::IntrusivePtr<kxMenuItem> create(std::string_view normal, std::string_view selected,
                                                   std::string_view disabled, std::string_view font,
                                                   std::string_view text, const kxCallback& callback);
    static engine::IntrusivePtr<kxMenuItem> create(std::string_view normal, std::string_view selected,
                                                   std::string_view disabled, const kxCallback& callback);
    static engine::IntrusivePtr<kxMenuItem> create(std::string_view normal, std::string_view selected,
                                                   const kxCallback& callback);
    static engine::IntrusivePtr<kxMenuItem> create(std::string_view normal, const kxCallback& callback);
    static engine::IntrusivePtr<kxMenuItem> create();

    // The press animation's action tag on the pictures.
    static constexpr int kScaleActionTag = 291;
    static constexpr const char* kDefaultSound = "##sound_button##";

    bool init() override;
    bool initWithNormalImage(std::string_view normal, std::string_view selected, std::string_view disabled,
                             std::string_view font, std::string_view text, const kxCallback& callback);

    // Activation (a tap released on the item) runs on_click, which runs the callback.
    void setCallback(const kxCallback& callback);
    void setCallbackOnSelected(const kxCallback& callback) { m_callbackOnSelected = callback; }

    virtual void setImageNormal(std::string_view name);
    virtual void setImageSelected(std::string_view name);
    virtual void setImageDisabled(std::string_view name);
    [[nodiscard]] const std::string& getImageNormal() const { return m_images[kNormal]; }
    [[nodiscard]] const std::string& getImageSelected() const { return m_images[kSelected]; }
    [[nodiscard]] const std::string& getImageDisabled() const { return m_images[kDisabled]; }

    void setText(std::string_view text);
    // The key the text came from, so the labels follow a language change.
    void setTextSource(std::string_view source) { m_textSource = source; }
    [[nodiscard]] const std::string& getText() const { return m_text; }
    void setFont(std::string_view file);
    void setTtfFontName(std::string_view file);
    void setFontSize(int size);
    void setSound(std::string_view name) { m_sound = name; }
    [[nodiscard]] const std::string& getSound() const { return m_sound; }
    void setScaleEffect(bool on) { m_scaleEffect = on; }
    [[nodiscard]] bool isScaleEffect() const { return m_scaleEffect; }
    void setDelayOnActivate(float seconds) { m_delayOnActivate = seconds; }
    [[nodiscard]] float getDelayOnActivate() const { return m_delayOnActivate; }

    void setEnabled(bool enabled) override;
    // For subclasses that animate by state; also called on entering and leaving the stage.
    virtual void switchAnimation() {}

    [[nodiscard]] Text* getLabelNormal() const { return m_labels[kNormal].get(); }
    [[nodiscard]] Text* getLabelSelected() const { return m_labels[kSelected].get(); }
    [[nodiscard]] Text* getLabelDisabled() const { return m_labels[kDisabled].get(); }
    void setLabelNormal(Text* label) { m_labels[kNormal] = label; }
    void setLabelSelected(Text* label) { m_labels[kSelected] = label; }
    void setLabelDisabled(Text* label) { m_labels[kDisabled] = label; }

    // The normal picture's box around the item's position.
    [[nodiscard]] engine::Rect rect() const override;

    void activate() override;
    void selected() override;
    void unselected() override;
    // What activation runs: the sound, the callback (now or after the delay), "activated".
    virtual void on_click(engine::Ref* sender);

    void onEnter() override;
    void onExit() override;

    // "onselected" takes a callback description; anything else goes to the extension.
    bool setProperty(std::string_view name, std::string_view value) override;
    using NodeExt::setProperty;

    // Told on press, on release and on activation.
    Observer<void()> listenersSelected;
    Observer<void()> listenersUnselected;
    Observer<void()> listenersActivated;

protected:
    enum Kind { kNormal = 0, kSelected = 1, kDisabled = 2 };

    void setImage(Kind kind, std::string_view name);
    [[nodiscard]] engine::Node* picture(Kind kind) const;
    virtual void locateImages();
    void buildText();
    void runScale(float scale, float duration);

private:
    std::array<std::string, 3> m_images;
    std::array<engine::IntrusivePtr<Text>, 3> m_labels;
    std::string m_font;
    std::string m_ttfFont;
    std::string m_text;
    std::string m_textSource;
    std::string m_sound = kDefaultSound;
    int m_fontSize = -1;
    bool m_scaleEffect = true;
    float m_delayOnActivate = 0;
    kxCallback m_callbackOnSelected;
};

// Books "menuitem", "menuitemcooldown", "text" and "bmlabel".
void registerMenuItemTypes(kxObjectFactory& factory);
