// The window (or, headless, an imaginary one) the game draws into: its frame
// size in pixels and the design resolution fitted into it. Only the show-all
// policy exists: the whole design area stays visible, letter-boxed if needed.
#pragma once
#include "engine/base/Math.h"
#include "engine/base/Ref.h"

#include <string>

namespace engine {

enum class ResolutionPolicy { ShowAll };

class View : public Ref {
public:
    explicit View(Size frameSize = Size(1366, 768)) : m_frameSize(frameSize), m_designSize(frameSize) { updateViewport(); }

    virtual void setFrameSize(Size size)
    {
        m_frameSize = size;
        // Without a design resolution the game lays out in the frame itself.
        if (!m_hasDesign)
            m_designSize = size;
        updateViewport();
    }
    [[nodiscard]] Size getFrameSize() const { return m_frameSize; }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy = ResolutionPolicy::ShowAll)
    {
        if (width <= 0 || height <= 0)
            return;
        m_designSize = Size(width, height);
        m_hasDesign = true;
        updateViewport();
    }
    [[nodiscard]] Size getDesignResolutionSize() const { return m_designSize; }
    [[nodiscard]] bool hasDesignResolution() const { return m_hasDesign; }
    // Pixels of the frame that the design area covers, origin bottom-left.
    [[nodiscard]] Rect getViewport() const { return m_viewport; }
    [[nodiscard]] float getScale() const { return m_scale; }
    // Window pixels (origin top-left, y down) to design coordinates (origin bottom-left).
    [[nodiscard]] Vec2 frameToDesign(Vec2 pixel) const
    {
        float y = m_frameSize.height - pixel.y;
        return Vec2((pixel.x - m_viewport.origin.x) / m_scale, (y - m_viewport.origin.y) / m_scale);
    }

    virtual void setTitle(const std::string& title) { m_title = title; }
    [[nodiscard]] const std::string& getTitle() const { return m_title; }
    virtual void setFullscreen(bool fullscreen) { m_fullscreen = fullscreen; }
    [[nodiscard]] bool isFullscreen() const { return m_fullscreen; }
    [[nodiscard]] virtual bool isHeadless() const { return true; }

private:
    void updateViewport()
    {
        // A minimised window (or one with no size yet) shows nothing; the scale stays usable.
        if (!(m_frameSize.width > 0 && m_frameSize.height > 0 && m_designSize.width > 0 && m_designSize.height > 0)) {
            m_scale = 1;
            m_viewport = Rect();
            return;
        }
        float sx = m_frameSize.width / m_designSize.width, sy = m_frameSize.height / m_designSize.height;
        m_scale = std::min(sx, sy);
        float w = m_designSize.width * m_scale, h = m_designSize.height * m_scale;
        m_viewport = Rect((m_frameSize.width - w) / 2, (m_frameSize.height - h) / 2, w, h);
    }

    Size m_frameSize;
    Size m_designSize;
    bool m_hasDesign = false;
    Rect m_viewport;
    float m_scale = 1;
    std::string m_title;
    bool m_fullscreen = false;
};

} // namespace engine
