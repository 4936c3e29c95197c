/*
 * Builds the frame from up to nine sprites and rebuilds them from scratch whenever the folder or
 * the content size is set. Nothing is made until both are there, so the two can come in either
 * order. createFrames() first pins each piece to its point of the panel, then scales the middle
 * column across and the middle row upward to fill the space between the corners.
 */
#include "framework/Panel.h"

#include "engine/base/Log.h"
#include "framework/ImageManager.h"

#include <algorithm>
#include <string>

using engine::IntrusivePtr;
using engine::Size;
using engine::Vec2;

namespace {

// Used twice, as the sprite's anchor and as the fraction of the panel size where it sits; y grows
// upward. In a 200 by 100 panel, piece 3 has its top right corner at (200, 100).
constexpr std::array<Vec2, 9> kAnchors = {
    Vec2(0, 1), Vec2(0.5f, 1), Vec2(1, 1),       // top row
    Vec2(0, 0.5f), Vec2(0.5f, 0.5f), Vec2(1, 0.5f), // middle row
    Vec2(0, 0), Vec2(0.5f, 0), Vec2(1, 0),       // bottom row
};

Size sizeOf(const IntrusivePtr<engine::Sprite>& sprite) { return sprite ? sprite->getContentSize() : Size(); }

} // namespace

IntrusivePtr<Panel> Panel::create(std::string_view folder, const Size& size)
{
    auto panel = engine::make_intrusive<Panel>();
    if (!panel->init(folder, size))
        return nullptr;
    return panel;
}

bool Panel::init()
{
    if (!Node::init())
        return false;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

bool Panel::init(std::string_view folder)
{
    if (!init())
        return false;
    setFolder(folder);
    return true;
}

bool Panel::init(std::string_view folder, const Size& size)
{
    if (!init(folder))
        return false;
    setContentSize(size);
    return true;
}

void Panel::setFolder(std::string_view folder)
{
    m_folder = folder;
    createFrames();
}

void Panel::setContentSize(const Size& size)
{
    // The base must store the size first, because createFrames() reads it back.
    Node::setContentSize(size);
    createFrames();
}

engine::Sprite* Panel::getFrame(int n) const
{
    if (n < 1 || n > 9)
        return nullptr;
    return m_frames[static_cast<size_t>(n - 1)].get();
}

void Panel::destroyFrames()
{
    for (auto& frame : m_frames) {
        if (frame)
            frame->removeFromParent();
        frame = nullptr;
    }
}

void Panel::createFrames()
{
    // The old pieces go first, so an empty folder or size also leaves the panel with none.
    destroyFrames();
    const Size size = getContentSize();
    if (m_folder.empty() || size.isZero())
        return;
    for (size_t i = 0; i < m_frames.size(); ++i) {
        std::string name = m_folder + std::to_string(i + 1) + ".png";
        IntrusivePtr<engine::Sprite> sprite = ImageManager::shared().sprite(name);
        if (!sprite) {
            // The other pieces are still shown; the frame just has a gap.
            engine::log("Panel: picture [%s] is missing", name.c_str());
            continue;
        }
        sprite->setAnchorPoint(kAnchors[i]);
        sprite->setPosition(Vec2(size.width * kAnchors[i].x, size.height * kAnchors[i].y));
        addChild(sprite.get());
        m_frames[i] = sprite;
    }

    // A missing piece counts as zero wide and high. The middle pieces cannot be
    // stretched from nothing, and never turn inside out when the corners alone
    // are wider than the panel.
    const float edgeWidth = sizeOf(m_frames[1]).width;
    const float middleHeight = sizeOf(m_frames[4]).height;
    if (edgeWidth > 0) {
        // Corners 1 and 9 supply the left and right widths. A panel 200 wide with two corners 20
        // wide and an edge 10 wide gives (200 - 40) / 10 = 16.
        const float sx = std::max(0.f, (size.width - (sizeOf(m_frames[0]).width + sizeOf(m_frames[8]).width)) / edgeWidth);
        for (size_t i : {1u, 4u, 7u})
            if (m_frames[i])
                m_frames[i]->setScaleX(sx);
    } else if (m_frames[1]) {
        // Reached only when the piece exists but has no width; a missing one was logged above.
        engine::log("Panel: picture [%s2.png] has no width; the middle column is not stretched", m_folder.c_str());
    }
    if (middleHeight > 0) {
        const float sy =
            std::max(0.f, (size.height - (sizeOf(m_frames[0]).height + sizeOf(m_frames[8]).height)) / middleHeight);
        for (size_t i : {3u, 4u, 5u})
            if (m_frames[i])
                m_frames[i]->setScaleY(sy);
    } else if (m_frames[4]) {
        engine::log("Panel: picture [%s5.png] has no height; the middle row is not stretched", m_folder.c_str());
    }
}
