// What a widget shows: one picture taken from an image file or a named sprite
// frame, drawn stretched to a size or as a nine-slice (corners kept, edges and
// centre stretched). A value type that widgets keep per state and turn into
// world-space quads when they draw.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/base/Math.h"
#include "engine/render/RenderTypes.h"
#include "engine/resources/SpriteFrame.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Node;
class Renderer;
} // namespace engine

namespace engine::ui {

// Where a picture name is looked up: an image file, or the sprite-frame cache.
enum class TextureResType { Local = 0, Plist = 1 };

class Picture {
public:
    // Loads the picture; an empty name clears it. A name that finds nothing is
    // logged with owner (the widget kind) and leaves the picture empty.
    bool load(std::string_view name, TextureResType type, std::string_view owner);
    void setFrame(IntrusivePtr<SpriteFrame> frame, std::string name = {});
    void clear();

    [[nodiscard]] bool isEmpty() const { return !m_frame; }
    [[nodiscard]] SpriteFrame* getFrame() const { return m_frame.get(); }
    [[nodiscard]] const std::string& getName() const { return m_name; }
    // The untrimmed size in points.
    [[nodiscard]] Size getOriginalSize() const;

    void setScale9Enabled(bool enabled) { m_scale9 = enabled; }
    [[nodiscard]] bool isScale9Enabled() const { return m_scale9; }
    // The stretchable centre in frame pixels, y from the top; an empty
    // rectangle means the middle third in both directions.
    void setCapInsets(const Rect& insets) { m_capInsets = insets; }
    [[nodiscard]] const Rect& getCapInsets() const { return m_capInsets; }

    // Appends the quads that draw the picture over target (a rectangle in node
    // space). crop (0..1) keeps only that fraction of the picture's width from
    // the left, without stretching it (progress bars).
    void appendQuads(std::vector<Quad>& out, const Rect& target, const AffineTransform& nodeToWorld, Color4B color,
                     float crop = 1.f) const;
    // Draws over target in one call with the owner's colour, opacity, global z
    // and program (no-op when empty).
    void draw(Renderer& renderer, const Rect& target, const AffineTransform& nodeToWorld, const Node& owner,
              float crop = 1.f) const;

private:
    IntrusivePtr<SpriteFrame> m_frame;
    std::string m_name;
    bool m_scale9 = false;
    Rect m_capInsets;
};

// A widget's picture for each of its states; a state without one shows the normal picture.
struct StatePictures {
    Picture normal, pressed, disabled;

    void load(std::string_view normalName, std::string_view pressedName, std::string_view disabledName,
              TextureResType type, std::string_view owner)
    {
        normal.load(normalName, type, owner);
        pressed.load(pressedName, type, owner);
        disabled.load(disabledName, type, owner);
    }
    [[nodiscard]] const Picture& shown(bool enabled, bool isPressed) const
    {
        const Picture& wanted = !enabled ? disabled : isPressed ? pressed : normal;
        return wanted.isEmpty() ? normal : wanted;
    }
};

} // namespace engine::ui
