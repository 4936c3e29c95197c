/*
 * Implements the pressable items whose state a menu drives: selected and unselected change how an
 * item looks, and activate runs its callback. The base item keeps the enabled, selected and
 * hovered flags and does the hit test. The picture items derive which child to show from those
 * flags after a state change, while the label item zooms and recolours its one label. Pictures and
 * labels are both counted references and children of the item, so swapping one updates the
 * reference and the child list together.
 */
#include "engine/nodes/MenuItem.h"

#include "engine/nodes/Menu.h"

namespace engine {

// ---------------------------------------------------------------- MenuItem

IntrusivePtr<MenuItem> MenuItem::create(Callback callback)
{
    auto item = make_intrusive<MenuItem>();
    item->initWithCallback(std::move(callback));
    return item;
}

MenuItem::MenuItem() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

bool MenuItem::initWithCallback(Callback callback)
{
    m_callback = std::move(callback);
    m_enabled = true;
    m_selected = false;
    return true;
}

void MenuItem::setHovered(bool hovered)
{
    // The scale is multiplied, so a repeated call must not get through: hovering takes 1 to 1.08
    // and leaving brings it back to 1, but two hovers in a row would give about 1.166.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    // Relative, so a scale the item's own actions set meanwhile is kept.
    const float factor = hovered ? kHoverScale : 1.f / kHoverScale;
    setScaleX(getScaleX() * factor);
    setScaleY(getScaleY() * factor);
}

void MenuItem::activate()
{
    if (!m_enabled || !m_callback)
        return;
    // Runs a copy, because the callback may call setCallback on this item and so replace the
    // stored function while it is still running.
    Callback callback = m_callback;
    callback(this);
}

void MenuItem::selected() { m_selected = true; }
void MenuItem::unselected() { m_selected = false; }

void MenuItem::setEnabled(bool enabled) { m_enabled = enabled; }

void MenuItem::setVisible(bool visible)
{
    // Must come before the base call, while the item still counts as visible. Hiding an already
    // hidden item, or one not running, leaves no shield.
    if (!visible && isVisible() && isRunning())
        if (auto* menu = dynamic_cast<Menu*>(getParent()))
            menu->shieldItem(this);
    Node::setVisible(visible);
}

Rect MenuItem::rect() const
{
    // Scale and rotation are not counted. A 100 by 40 item at (200, 100) with the default centre
    // anchor gives an origin of (150, 80).
    const Size& size = getContentSize();
    Vec2 origin = getPosition() - Vec2(size.width * getAnchorPoint().x, size.height * getAnchorPoint().y);
    return Rect(origin, size);
}

bool MenuItem::containsWorldPoint(Vec2 world) const
{
    AffineTransform toWorld = getNodeToWorldTransform();
    // A node squashed to nothing covers nothing (its inverse would not exist).
    if (toWorld.a * toWorld.d - toWorld.b * toWorld.c == 0)
        return false;
    Vec2 local = toWorld.inverted().apply(world);
    // Takes only the size from rect(), since in the item's own space the box starts at (0, 0). An
    // override of rect() with another size therefore changes the touch area too.
    return Rect(Vec2(), rect().size).containsPoint(local);
}

// ---------------------------------------------------------------- MenuItemSprite

IntrusivePtr<MenuItemSprite> MenuItemSprite::create(Node* normal, Node* selected, Node* disabled, Callback callback)
{
    auto item = make_intrusive<MenuItemSprite>();
    item->initWithNormalSprite(normal, selected, disabled, std::move(callback));
    return item;
}

bool MenuItemSprite::initWithNormalSprite(Node* normal, Node* selected, Node* disabled, Callback callback)
{
    initWithCallback(std::move(callback));
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemSprite::replaceImage(IntrusivePtr<Node>& slot, Node* image, int z)
{
    if (slot.get() == image)
        return;
    // An image that has since been moved under another parent is left there.
    if (slot && slot->getParent() == this)
        removeChild(slot.get(), true);
    // Takes the reference before the image leaves its old parent, which may hold the only other
    // one.
    slot = image;
    if (image) {
        if (image->getParent())
            image->removeFromParentAndCleanup(false);
        addChild(image, z);
        image->setAnchorPoint(Vec2());
        image->setPosition(Vec2());
    }
    updateImagesVisibility();
}

void MenuItemSprite::setNormalImage(Node* image)
{
    replaceImage(m_normal, image, 0);
    // Only the normal picture sets the item's size; clearing it keeps the previous size.
    if (image)
        setContentSize(image->getContentSize());
}

void MenuItemSprite::setSelectedImage(Node* image) { replaceImage(m_selectedImage, image, 0); }
void MenuItemSprite::setDisabledImage(Node* image) { replaceImage(m_disabled, image, 0); }

void MenuItemSprite::selected()
{
    MenuItem::selected();
    updateImagesVisibility();
}

void MenuItemSprite::unselected()
{
    MenuItem::unselected();
    updateImagesVisibility();
}

void MenuItemSprite::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    MenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

void MenuItemSprite::updateImagesVisibility()
{
    // The normal picture is the fallback for a missing selected or disabled one. A disabled item
    // never shows the selected picture, even if it is disabled in mid-press.
    Node* shown = m_normal.get();
    if (!m_enabled && m_disabled)
        shown = m_disabled.get();
    else if (m_enabled && m_selected && m_selectedImage)
        shown = m_selectedImage.get();
    for (Node* image : {m_normal.get(), m_selectedImage.get(), m_disabled.get()})
        if (image)
            image->setVisible(image == shown);
}

// ---------------------------------------------------------------- MenuItemImage

IntrusivePtr<MenuItemImage> MenuItemImage::create(std::string_view normal, std::string_view selected,
                                                  std::string_view disabled, Callback callback)
{
    auto item = make_intrusive<MenuItemImage>();
    item->initWithNormalImage(normal, selected, disabled, std::move(callback));
    return item;
}

IntrusivePtr<MenuItemImage> MenuItemImage::create(std::string_view normal, std::string_view selected, Callback callback)
{
    return create(normal, selected, {}, std::move(callback));
}

bool MenuItemImage::initWithNormalImage(std::string_view normal, std::string_view selected, std::string_view disabled,
                                        Callback callback)
{
    auto picture = [](std::string_view file) -> IntrusivePtr<Node> {
        if (file.empty())
            return nullptr;
        return Sprite::create(file);
    };
    // These locals keep the new sprites alive until the item has taken its own references.
    IntrusivePtr<Node> n = picture(normal), s = picture(selected), d = picture(disabled);
    return initWithNormalSprite(n.get(), s.get(), d.get(), std::move(callback));
}

void MenuItemImage::setNormalSpriteFrame(SpriteFrame* frame)
{
    // The temporary sprite pointer lives until the whole statement ends, by which time the slot
    // holds its own reference.
    setNormalImage(frame ? Sprite::createWithSpriteFrame(frame).get() : nullptr);
}

void MenuItemImage::setSelectedSpriteFrame(SpriteFrame* frame)
{
    setSelectedImage(frame ? Sprite::createWithSpriteFrame(frame).get() : nullptr);
}

void MenuItemImage::setDisabledSpriteFrame(SpriteFrame* frame)
{
    setDisabledImage(frame ? Sprite::createWithSpriteFrame(frame).get() : nullptr);
}

// ---------------------------------------------------------------- MenuItemLabel

IntrusivePtr<MenuItemLabel> MenuItemLabel::create(Label* label, Callback callback)
{
    auto item = make_intrusive<MenuItemLabel>();
    item->initWithLabel(label, std::move(callback));
    return item;
}

bool MenuItemLabel::initWithLabel(Label* label, Callback callback)
{
    initWithCallback(std::move(callback));
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    setLabel(label);
    return true;
}

void MenuItemLabel::setLabel(Label* label)
{
    if (m_label.get() == label)
        return;
    if (m_label && m_label->getParent() == this)
        removeChild(m_label.get(), true);
    // As with pictures, the reference is taken before the label is detached from its old parent.
    m_label = label;
    if (label) {
        if (label->getParent())
            label->removeFromParentAndCleanup(false);
        addChild(label);
        label->setAnchorPoint(Vec2());
        label->setPosition(Vec2());
        m_enabledColor = label->getColor();
    }
    fitLabel();
}

void MenuItemLabel::fitLabel() { setContentSize(m_label ? m_label->getContentSize() : Size()); }

void MenuItemLabel::setString(std::string_view text)
{
    if (!m_label)
        return;
    m_label->setString(text);
    // New text can change the label's size, and the touch area has to follow it.
    fitLabel();
}

void MenuItemLabel::selected()
{
    if (!m_enabled)
        return;
    // The resting scale is saved only on the first of several calls, so the zoom does not build
    // up: from 2 it goes to 2.2 and stays there until unselected restores 2.
    if (!m_selected)
        m_originalScale = getScaleX();
    MenuItem::selected();
    setScale(m_originalScale * kSelectedZoom);
}

void MenuItemLabel::unselected()
{
    // Does not ask whether the item is enabled, so one disabled in mid-press still shrinks back.
    // Without a press, the saved scale could be out of date and must not be applied.
    if (m_selected)
        setScale(m_originalScale);
    MenuItem::unselected();
}

void MenuItemLabel::setEnabled(bool enabled)
{
    // Besides saving work, this stops a second disable from storing the disabled colour as the one
    // to restore.
    if (m_enabled == enabled)
        return;
    if (m_label) {
        if (enabled)
            m_label->setColor(m_enabledColor);
        else {
            // Read at the moment of disabling, so a colour given to the label since setLabel comes
            // back on enabling.
            m_enabledColor = m_label->getColor();
            m_label->setColor(m_disabledColor);
        }
    }
    MenuItem::setEnabled(enabled);
}

} // namespace engine
