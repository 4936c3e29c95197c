/*
 * Puts a clickable item together from up to three picture nodes and the labels on them, and runs
 * its press and click effects. Names, pictures and labels are kept in parallel by Kind: a picture
 * change goes through setImage(), a text or font change through buildText(), and both may come in
 * either order because each fills in what the other left open. Setters compare with the stored
 * value first, so repeating a value costs nothing. A press goes through selected() and
 * unselected(), which scale the pictures or run the node file's events; a click goes through
 * activate() to on_click().
 */
#include "framework/kxMenuItem.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "framework/AudioEngine.h"
#include "framework/ImageManager.h"
#include "framework/MenuItemCooldown.h"
#include "framework/TextPropertyRows.h"
#include "framework/kxObjectFactory.h"
#include "framework/xmlLoader.h"

using engine::IntrusivePtr;
using engine::Node;

namespace {

// Indexed by Kind, so the order must follow that enum. setImage() gives these names to the picture
// nodes.
constexpr const char* kPictureNames[] = {"normal", "selected", "disabled"};

// The middle in the node's own space: a 200 by 80 picture gives (100, 40). It places labels on
// their pictures and pictures in the item.
engine::Vec2 centreOf(const Node& node)
{
    const engine::Size& size = node.getContentSize();
    return engine::Vec2(size.width / 2, size.height / 2);
}

} // namespace

void registerMenuItemTypes(kxObjectFactory& factory)
{
    bookTextProperties(factory);
    factory.book<MenuItemCooldown>("menuitemcooldown");
}

// --- creation ---

IntrusivePtr<kxMenuItem> kxMenuItem::create(std::string_view normal, std::string_view selected,
                                            std::string_view disabled, std::string_view font, std::string_view text,
                                            const kxCallback& callback)
{
    // The result of the init call is not checked because it is true in every case; a picture that
    // can't be made just leaves its slot empty.
    auto item = engine::make_intrusive<kxMenuItem>();
    item->initWithNormalImage(normal, selected, disabled, font, text, callback);
    return item;
}

IntrusivePtr<kxMenuItem> kxMenuItem::create(std::string_view normal, std::string_view selected,
                                            std::string_view disabled, const kxCallback& callback)
{
    // An empty name stands for "not given" throughout: it equals the initial stored value, so the
    // setter returns without doing anything.
    return create(normal, selected, disabled, {}, {}, callback);
}

IntrusivePtr<kxMenuItem> kxMenuItem::create(std::string_view normal, std::string_view selected,
                                            const kxCallback& callback)
{
    return create(normal, selected, {}, {}, {}, callback);
}

IntrusivePtr<kxMenuItem> kxMenuItem::create(std::string_view normal, const kxCallback& callback)
{
    return create(normal, {}, {}, {}, {}, callback);
}

IntrusivePtr<kxMenuItem> kxMenuItem::create()
{
    return create({}, {}, {}, {}, {}, {});
}

// Gives an empty item for creation by type name; pictures, text and callback then arrive through
// the setters.
bool kxMenuItem::init()
{
    return initWithNormalImage({}, {}, {}, {}, {}, {});
}

bool kxMenuItem::initWithNormalImage(std::string_view normal, std::string_view selected, std::string_view disabled,
                                     std::string_view font, std::string_view text, const kxCallback& callback)
{
    // The engine item starts without pictures and the setters below add them. Pictures go in
    // before the font and text, so that the labels have something to be attached to when
    // buildText() runs.
    engine::MenuItemSprite::initWithNormalSprite(nullptr, nullptr, nullptr, {});
    setCallback(callback);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    setImageNormal(normal);
    setImageSelected(selected);
    setImageDisabled(disabled);
    setFont(font);
    setText(text);
    return true;
}

void kxMenuItem::setCallback(const kxCallback& callback)
{
    // Kept where the engine item keeps it, so the loader's "callback" row and
    // this call store the same thing; activate() turns it into on_click.
    engine::MenuItem::setCallback(callback);
}

// --- pictures ---

Node* kxMenuItem::picture(Kind kind) const
{
    switch (kind) {
    case kNormal:
        return getNormalImage();
    case kSelected:
        return getSelectedImage();
    case kDisabled:
        return getDisabledImage();
    }
    return nullptr;
}

void kxMenuItem::setImageNormal(std::string_view name) { setImage(kNormal, name); }
void kxMenuItem::setImageSelected(std::string_view name) { setImage(kSelected, name); }
void kxMenuItem::setImageDisabled(std::string_view name) { setImage(kDisabled, name); }

void kxMenuItem::setImage(Kind kind, std::string_view name)
{
    if (m_images[kind] == name)
        return;
    m_images[kind] = name;

    // This reference keeps the current picture, and the label that is its child, alive while the
    // slot is emptied further down.
    IntrusivePtr<Node> image(picture(kind));
    if (name.empty()) {
        // No picture of that kind any more, and no label on it.
        image = nullptr;
        // A label kept here would still belong to the old picture, and buildText() adds only
        // labels it creates itself, so the next picture of this kind would show no text.
        m_labels[kind] = nullptr;
    } else if (!image) {
        image = ImageManager::shared().sprite(name);
    } else {
        // The sprite is kept (with its label) and only shown a new picture.
        if (auto* sprite = dynamic_cast<engine::Sprite*>(image.get())) {
            if (auto frame = ImageManager::shared().spriteFrame(name))
                sprite->setSpriteFrame(frame);
            else
                xmlLoader::setProperty(sprite, "image", name);
        }
    }
    // Detached first: the engine item ignores a picture it already holds.
    switch (kind) {
    case kNormal:
        setNormalImage(nullptr);
        break;
    case kSelected:
        setSelectedImage(nullptr);
        break;
    case kDisabled:
        setDisabledImage(nullptr);
        break;
    }
    // Reached with no picture when the name was empty or no sprite could be made; the slot then
    // stays empty.
    if (!image)
        return;
    image->setName(kPictureNames[kind]);
    switch (kind) {
    case kNormal:
        setNormalImage(image.get());
        break;
    case kSelected:
        setSelectedImage(image.get());
        break;
    case kDisabled:
        setDisabledImage(image.get());
        break;
    }
    // The new picture may have another size. Going from 200 by 80 to 100 by 60 moves the label
    // from (100, 40) to (50, 30).
    if (Text* label = m_labels[kind].get())
        label->setPosition(centreOf(*image));
    // All pictures are placed again, not just this one, because the others are centred on the
    // normal picture.
    locateImages();
    // A node file may give the text before the picture; the new picture still gets its label.
    if (!m_labels[kind] && !m_text.empty())
        buildText();
}

void kxMenuItem::locateImages()
{
    // The normal picture sets the layout. Selected or disabled pictures given before it are left
    // where they are and get placed when it arrives, since setImage() calls this again.
    Node* normal = getNormalImage();
    if (!normal)
        return;
    engine::Vec2 centre = centreOf(*normal);
    for (Node* image : {getNormalImage(), getSelectedImage(), getDisabledImage()}) {
        if (!image)
            continue;
        // With the anchor in the middle, pictures of different sizes share one centre and the
        // press animation shrinks towards it. On a 200 by 80 normal picture, a 220 by 90 selected
        // one reaches from (-10, -5) to (210, 85).
        image->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        image->setPosition(centre);
        image->setCascadeColorEnabled(true);
        image->setCascadeOpacityEnabled(true);
    }
}

// --- labels ---

void kxMenuItem::setText(std::string_view text)
{
    if (m_text == text)
        return;
    m_text = text;
    buildText();
}

void kxMenuItem::setFont(std::string_view file)
{
    if (m_font == file)
        return;
    m_font = file;
    buildText();
}

void kxMenuItem::setTtfFontName(std::string_view file)
{
    if (m_ttfFont == file)
        return;
    m_ttfFont = file;
    buildText();
}

void kxMenuItem::setFontSize(int size)
{
    if (m_fontSize == size)
        return;
    m_fontSize = size;
    buildText();
}

// Brings the labels in line with the stored text and fonts, creating those still lacking. It may
// be called at any time: kinds without a picture are skipped, and setImage() calls it again once
// the picture exists.
void kxMenuItem::buildText()
{
    for (Kind kind : {kNormal, kSelected, kDisabled}) {
        Node* image = picture(kind);
        if (!image)
            continue;
        IntrusivePtr<Text>& label = m_labels[kind];
        // The label is a child of its picture, so it is scaled and shown along with it. A label
        // handed in through a setter such as setLabelNormal() is used as it is and not added to
        // the picture here.
        if (!label) {
            label = Text::create();
            label->setName("text");
            label->setCascadeColorEnabled(true);
            label->setCascadeOpacityEnabled(true);
            image->addChild(label.get());
        }
        // Only a label without a box gets this one, so a box set elsewhere survives later
        // rebuilds. A 200 by 80 picture allows its text 140 by 64.
        if (label->getStrech().empty()) {
            const engine::Size& size = image->getContentSize();
            Strech fit;
            fit.boundingSize = engine::Size(size.width * 0.7f, size.height * 0.8f);
            fit.mode = Strech::Mode::min;
            label->setStrech(fit);
        }
        // A bitmap font takes precedence over a TrueType one. The latter needs both file and size
        // (-1 is unset), so the two setters may come in either order: the first changes no font,
        // the second applies both.
        if (!m_font.empty()) {
            label->setBMFontFilePath(m_font);
        } else if (!m_ttfFont.empty() && m_fontSize != -1) {
            label->setFontSize(m_fontSize);
            label->setTTFFontName(m_ttfFont);
        }
        // A position of (0, 0) counts as not placed yet; a label moved elsewhere keeps its place.
        if (label->getPosition() == engine::Vec2())
            label->setPosition(centreOf(*image));
        // setTextSource() only stores the key and this is where labels receive it, so the key has
        // to be set before the text or font change that rebuilds them.
        if (!m_textSource.empty())
            label->setSourceString(m_textSource);
        label->setString(m_text);
    }
    // Labels are hidden for an empty text rather than removed, ready for the next one.
    for (const auto& label : m_labels)
        if (label)
            label->setVisible(!m_text.empty());
}

// --- state ---

void kxMenuItem::setEnabled(bool enabled)
{
    if (enabled == isEnabled())
        return;
    engine::MenuItemSprite::setEnabled(enabled);
    // Comes after the engine's change, so an override that asks isEnabled() sees the new state.
    switchAnimation();
}

engine::Rect kxMenuItem::rect() const
{
    Node* normal = getNormalImage();
    if (!normal)
        return engine::MenuItem::rect();
    // Uses the unscaled content size, so the box stays the same while the press animation shrinks
    // the pictures. A 200 by 80 picture anchored at its middle, with the item at (300, 100), gives
    // an origin of (200, 60).
    const engine::Size& size = normal->getContentSize();
    const engine::Vec2& anchor = normal->getAnchorPoint();
    engine::Vec2 origin = getPosition() - engine::Vec2(size.width * anchor.x, size.height * anchor.y);
    return engine::Rect(origin, size);
}

void kxMenuItem::onEnter()
{
    engine::MenuItemSprite::onEnter();
    switchAnimation();
}

void kxMenuItem::onExit()
{
    engine::MenuItemSprite::onExit();
    switchAnimation();
}

// --- press and click ---

void kxMenuItem::runScale(float scale, float duration)
{
    for (Node* image : {getNormalImage(), getSelectedImage()}) {
        if (!image)
            continue;
        // A release may come before the press animation has ended; without this, two actions would
        // pull the scale in different directions. Going by tag leaves other actions on the picture
        // running.
        image->stopActionByTag(kScaleActionTag);
        auto action = engine::EaseIn::create(engine::ScaleTo::create(duration, scale, scale), 2.f);
        action->setTag(kScaleActionTag);
        image->runAction(action);
    }
}

void kxMenuItem::selected()
{
    engine::MenuItemSprite::selected();
    // The event is tried first, even with the scale effect off; the built-in animation runs only
    // when runEvent() returns false.
    if (!runEvent("selected") && m_scaleEffect)
        runScale(0.8f, 0.3f);
    if (m_callbackOnSelected) {
        // Copied because the callback may set another one on this item, which would destroy the
        // function while it runs.
        kxCallback callback = m_callbackOnSelected;
        callback(this);
    }
    listenersSelected.pushevent();
}

void kxMenuItem::unselected()
{
    engine::MenuItemSprite::unselected();
    // Returns to a scale of 1, whatever scale the pictures had before the press.
    if (!runEvent("unselected") && m_scaleEffect)
        runScale(1.0f, 0.2f);
    listenersUnselected.pushevent();
}

void kxMenuItem::activate()
{
    // The engine's own activate() is not called: on_click() runs the callback itself, so that the
    // sound and the delay apply to it.
    if (!isEnabled())
        return;
    on_click(this);
}

void kxMenuItem::on_click(engine::Ref* sender)
{
    // An empty name makes the item silent.
    if (!m_sound.empty())
        AudioEngine::shared().playEffect(m_sound, false, 0);
    if (const kxCallback& callback = getCallback()) {
        // Without a delay the callback runs before the "activated" event and its listeners. With a
        // delay of 0.5 they are told at once and the callback follows half a second later.
        if (m_delayOnActivate <= 0) {
            kxCallback copy = callback;
            copy(sender);
        } else {
            // The action lives on this item and dies with it; another sender is held.
            IntrusivePtr<engine::Ref> held(sender != this ? sender : nullptr);
            // The callback set at the time of the click is the one that runs, even if it is
            // replaced during the delay. A further click in that time queues a run of its own.
            kxCallback copy = callback;
            runAction(engine::Sequence::create({engine::DelayTime::create(m_delayOnActivate),
                                                engine::CallFunc::create([copy, sender, held] { copy(sender); })}));
        }
    }
    runEvent("activated");
    listenersActivated.pushevent();
}

bool kxMenuItem::setProperty(std::string_view name, std::string_view value)
{
    if (name == "onselected") {
        // Stored where setCallbackOnSelected() stores its callback, so the later of the two wins.
        m_callbackOnSelected = xmlLoader::get_callback_by_description(value);
        return true;
    }
    return NodeExt::setProperty(name, value);
}
