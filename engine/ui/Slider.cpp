/*
 * Turns a finger's x into a whole percent and draws a bar, a cropped progress picture and a ball
 * at that percent. Touch handlers let Widget do the press handling first, then send the world
 * point through percentAt and changePercentTo, which reports a change to the listener. m_percent
 * is the one value that the touch, geometry and drawing code share. m_customSize decides whether a
 * loaded bar picture may still set the widget's size.
 */
#include "engine/ui/Slider.h"

#include "engine/input/Touch.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

IntrusivePtr<Slider> Slider::create() { return engine::create<Slider>(); }

IntrusivePtr<Slider> Slider::create(std::string_view bar, std::string_view ball, TextureResType type)
{
    auto slider = create();
    if (slider) {
        slider->loadBarTexture(bar, type);
        slider->loadSlidBallTextureNormal(ball, type);
    }
    return slider;
}

bool Slider::init()
{
    if (!Widget::init())
        return false;
    setTouchEnabled(true);
    return true;
}

void Slider::loadBarTexture(std::string_view name, TextureResType type)
{
    m_bar.load(name, type, "Slider");
    // Calls the base version on purpose: the override below sets m_customSize, so the first bar
    // loaded would fix the size and later bars could no longer change it.
    if (!m_customSize && !m_bar.isEmpty())
        Widget::setContentSize(m_bar.getOriginalSize());
}

void Slider::loadProgressBarTexture(std::string_view name, TextureResType type)
{
    m_progress.load(name, type, "Slider");
}

void Slider::loadSlidBallTextures(std::string_view normal, std::string_view pressed, std::string_view disabled,
                                  TextureResType type)
{
    m_ball.load(normal, pressed, disabled, type, "Slider");
}

void Slider::loadSlidBallTextureNormal(std::string_view name, TextureResType type)
{
    m_ball.normal.load(name, type, "Slider");
}

void Slider::loadSlidBallTexturePressed(std::string_view name, TextureResType type)
{
    m_ball.pressed.load(name, type, "Slider");
}

void Slider::loadSlidBallTextureDisabled(std::string_view name, TextureResType type)
{
    m_ball.disabled.load(name, type, "Slider");
}

void Slider::setScale9Enabled(bool enabled)
{
    m_bar.setScale9Enabled(enabled);
    m_progress.setScale9Enabled(enabled);
    // A nine-slice bar is meant to be stretched, so bars loaded afterwards no longer resize the
    // slider. Switching the mode off again does not undo this.
    if (enabled)
        m_customSize = true;
}

void Slider::setCapInsets(const Rect& insets)
{
    m_bar.setCapInsets(insets);
    m_progress.setCapInsets(insets);
}

void Slider::setContentSize(const Size& size)
{
    m_customSize = true;
    Widget::setContentSize(size);
}

// Sends no PercentChanged, unlike changePercentTo, so code may set the value from inside a
// listener without being called back.
void Slider::setPercent(int percent) { m_percent = std::clamp(percent, 0, 100); }

Rect Slider::getBallRect() const
{
    Size s = getContentSize();
    // The normal picture sets the size for every state, so the ball's rectangle does not jump when
    // it is pressed. With width 200, percent 25 and a ball 20 wide, the centre is at x 50 and the
    // ball spans 40 to 60.
    Size ball = m_ball.normal.getOriginalSize();
    float x = s.width * static_cast<float>(m_percent) / 100.f;
    return Rect(x - ball.width / 2, s.height / 2 - ball.height / 2, ball.width, ball.height);
}

bool Slider::hitTest(Vec2 worldPoint) const
{
    if (isCollapsed())
        return false;
    // At 0 or 100 percent half the ball lies outside the content rectangle, so it needs its own
    // test.
    return Widget::hitTest(worldPoint) || getBallRect().containsPoint(convertToNodeSpace(worldPoint));
}

int Slider::percentAt(Vec2 worldPoint) const
{
    float width = getContentSize().width;
    if (width <= 0)
        return 0;
    float x = convertToNodeSpace(worldPoint).x;
    // With width 150, x 50 gives 33 and x 100 gives 67. A finger beyond either end is held at 0 or
    // 100.
    return static_cast<int>(std::lround(clampf(x / width, 0, 1) * 100));
}

void Slider::changePercentTo(int percent)
{
    percent = std::clamp(percent, 0, 100);
    if (percent == m_percent)
        return;
    // Stored before the event, so a listener that calls getPercent reads the new value.
    m_percent = percent;
    emit(EventType::PercentChanged);
}

void Slider::emit(EventType type)
{
    if (m_eventCallback)
        m_eventCallback(this, type);
}

bool Slider::onTouchBegan(Touch* touch, Event* event)
{
    if (!Widget::onTouchBegan(touch, event))
        return false;
    // Listeners hear the press before any PercentChanged that the same touch causes.
    emit(EventType::SlideBallDown);
    changePercentTo(percentAt(touch->getLocation()));
    return true;
}

void Slider::onTouchMoved(Touch* touch, Event* event)
{
    if (!isHeldTouch(touch))
        return;
    Widget::onTouchMoved(touch, event);
    // Disabled (or taken off stage) mid-drag: the ball stays where it is.
    if (isEnabled() && isRunning())
        changePercentTo(percentAt(touch->getLocation()));
}

void Slider::onTouchEnded(Touch* touch, Event* event)
{
    if (!isHeldTouch(touch))
        return;
    Widget::onTouchEnded(touch, event);
    emit(EventType::SlideBallUp);
}

void Slider::onTouchCancelled(Touch* touch, Event* event)
{
    if (!isHeldTouch(touch))
        return;
    Widget::onTouchCancelled(touch, event);
    emit(EventType::SlideBallCancel);
}

const Picture& Slider::currentBall() const
{
    return m_ball.shown(isBright(), isHighlighted());
}

void Slider::draw(Renderer& renderer, const AffineTransform& nodeToWorld)
{
    Rect whole(Vec2(), getContentSize());
    m_bar.draw(renderer, whole, nodeToWorld, *this);
    // The fraction crops the progress picture instead of squeezing it: at 40 percent its left 40
    // percent is drawn, ending under the ball's centre.
    float fraction = static_cast<float>(m_percent) / 100.f;
    if (fraction > 0)
        m_progress.draw(renderer, whole, nodeToWorld, *this, fraction);
    currentBall().draw(renderer, getBallRect(), nodeToWorld, *this);
}

} // namespace engine::ui
