/*
 * Keeps one picture and sizes the widget to it unless m_customSize says the size was chosen;
 * draw() then fills whatever the size is. Setting a size or turning on nine-slice raises the flag,
 * and only ignoreContentAdaptWithSize(true) lowers it.
 */
#include "engine/ui/ImageView.h"

namespace engine::ui {

IntrusivePtr<ImageView> ImageView::create() { return engine::create<ImageView>(); }

IntrusivePtr<ImageView> ImageView::create(std::string_view name, TextureResType type)
{
    auto view = create();
    if (view)
        view->loadTexture(name, type);
    return view;
}

void ImageView::loadTexture(std::string_view name, TextureResType type)
{
    m_picture.load(name, type, "ImageView");
    // The base setter leaves m_customSize alone, so a later picture can resize the view again; a
    // failed load keeps the old size.
    if (!m_customSize && !m_picture.isEmpty())
        Widget::setContentSize(m_picture.getOriginalSize());
}

void ImageView::setScale9Enabled(bool enabled)
{
    m_picture.setScale9Enabled(enabled);
    if (enabled)
        m_customSize = true;
}

void ImageView::setContentSize(const Size& size)
{
    m_customSize = true;
    Widget::setContentSize(size);
}

void ImageView::ignoreContentAdaptWithSize(bool ignore)
{
    m_customSize = !ignore;
    if (ignore && !m_picture.isEmpty())
        Widget::setContentSize(m_picture.getOriginalSize());
}

void ImageView::draw(Renderer& renderer, const AffineTransform& nodeToWorld)
{
    m_picture.draw(renderer, Rect(Vec2(), getContentSize()), nodeToWorld, *this);
}

} // namespace engine::ui
