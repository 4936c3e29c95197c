/*
 * Keeps a button's pictures, title and press state in step. The press-state callbacks record the
 * state and set one renderer scale, which goes to the title at once and to the picture when draw
 * next runs. Loading the normal picture also sizes the widget, until a caller's size or
 * nine-slicing fixes it through m_customSize. The title label is made by the first title setter
 * and kept centred by the sizing code.
 */
#include "engine/ui/Button.h"

#include "engine/nodes/Label.h"

namespace engine::ui {

IntrusivePtr<Button> Button::create() { return engine::create<Button>(); }

IntrusivePtr<Button> Button::create(std::string_view normal, std::string_view pressed, std::string_view disabled,
                                    TextureResType type)
{
    auto button = create();
    if (button)
        button->loadTextures(normal, pressed, disabled, type);
    return button;
}

bool Button::init()
{
    if (!Widget::init())
        return false;
    setTouchEnabled(true);
    return true;
}

void Button::loadTextures(std::string_view normal, std::string_view pressed, std::string_view disabled,
                          TextureResType type)
{
    m_pictures.load(normal, pressed, disabled, type, "Button");
    adaptSizeToPicture();
}

void Button::loadTextureNormal(std::string_view name, TextureResType type)
{
    m_pictures.normal.load(name, type, "Button");
    adaptSizeToPicture();
}

// Leaves the size alone, as does the disabled loader, because only the normal picture decides it.
void Button::loadTexturePressed(std::string_view name, TextureResType type) { m_pictures.pressed.load(name, type, "Button"); }

void Button::loadTextureDisabled(std::string_view name, TextureResType type) { m_pictures.disabled.load(name, type, "Button"); }

// Gives the slot asked for even if it is empty; draw goes through currentPicture instead.
const Picture& Button::getPicture(State state) const
{
    switch (state) {
    case State::Pressed: return m_pictures.pressed;
    case State::Disabled: return m_pictures.disabled;
    case State::Normal: break;
    }
    return m_pictures.normal;
}

const Picture& Button::currentPicture() const
{
    return m_pictures.shown(m_state != State::Disabled, m_state == State::Pressed);
}

void Button::adaptSizeToPicture()
{
    if (m_customSize || m_pictures.normal.isEmpty())
        return;
    // Calls the base version because Button's own setContentSize would set m_customSize, and later
    // pictures could then no longer change the size.
    Widget::setContentSize(m_pictures.normal.getOriginalSize());
    if (m_title)
        m_title->setPosition(getContentSize().width / 2, getContentSize().height / 2);
}

void Button::setContentSize(const Size& size)
{
    m_customSize = true;
    Widget::setContentSize(size);
    if (m_title)
        m_title->setPosition(size.width / 2, size.height / 2);
}

void Button::setScale9Enabled(bool enabled)
{
    m_scale9 = enabled;
    for (Picture* p : {&m_pictures.normal, &m_pictures.pressed, &m_pictures.disabled})
        p->setScale9Enabled(enabled);
    // A nine-slice button is as large as it was made, whatever its picture.
    if (enabled)
        m_customSize = true;
}

void Button::setCapInsets(const Rect& insets)
{
    setCapInsetsNormalRenderer(insets);
    setCapInsetsPressedRenderer(insets);
    setCapInsetsDisabledRenderer(insets);
}

void Button::setCapInsetsNormalRenderer(const Rect& insets) { m_pictures.normal.setCapInsets(insets); }
void Button::setCapInsetsPressedRenderer(const Rect& insets) { m_pictures.pressed.setCapInsets(insets); }
void Button::setCapInsetsDisabledRenderer(const Rect& insets) { m_pictures.disabled.setCapInsets(insets); }

void Button::setPressedActionEnabled(bool enabled) { m_pressedAction = enabled; }

// The node's own scale and content size stay as they are, so a press does not disturb layout that
// reads them.
void Button::setRendererScale(float scale)
{
    m_rendererScale = scale;
    if (m_title)
        m_title->setScale(scale);
}

void Button::onPressStateChangedToNormal()
{
    m_state = State::Normal;
    setRendererScale(1);
}

void Button::onPressStateChangedToPressed()
{
    m_state = State::Pressed;
    // Without a pressed picture the zoom is the only feedback there is.
    if (m_pressedAction || m_pictures.pressed.isEmpty())
        setRendererScale(1 + m_zoomScale);
}

void Button::onPressStateChangedToDisabled()
{
    m_state = State::Disabled;
    // A button disabled while pressed would otherwise stay zoomed.
    setRendererScale(1);
}

// Every title setter comes through here, so even setting a colour first creates the label;
// getTitleText does not, and returns an empty string without one.
Label& Button::title()
{
    if (!m_title) {
        m_title = Label::create();
        m_title->setAnchorPoint(Vec2(0.5f, 0.5f));
        m_title->setPosition(getContentSize().width / 2, getContentSize().height / 2);
        // A title first made during a press has missed setRendererScale, so it takes the current
        // scale here.
        m_title->setScale(m_rendererScale);
        addChild(m_title.get(), 1);
    }
    return *m_title;
}

void Button::setTitleText(std::string_view text) { title().setString(text); }

std::string Button::getTitleText() const { return m_title ? m_title->getString() : std::string(); }

void Button::setTitleFontName(std::string_view name)
{
    Label& label = title();
    // A file name means a TrueType file, anything else a system font.
    if (name.find(".ttf") != std::string_view::npos)
        label.setTTFFont(name, label.getFontSize());
    else
        label.setSystemFontName(name);
}

void Button::setTitleFontSize(float size) { title().setFontSize(size); }

void Button::setTitleColor(Color3B color) { title().setColor(color); }

void Button::draw(Renderer& renderer, const AffineTransform& nodeToWorld)
{
    Size s = getContentSize();
    float k = m_rendererScale;
    // Scales about the centre by moving the origin back half the growth: a 100 by 40 button at k =
    // 1.1 gives origin (-5, -2) and size 110 by 44.
    Rect target(s.width * (1 - k) / 2, s.height * (1 - k) / 2, s.width * k, s.height * k);
    currentPicture().draw(renderer, target, nodeToWorld, *this);
}

} // namespace engine::ui
