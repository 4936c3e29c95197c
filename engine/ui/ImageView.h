// A widget that shows one picture from an image file or a sprite frame,
// stretched to its content size or nine-sliced with cap insets. Its size
// follows the picture until one is set.
#pragma once
#include "engine/ui/Picture.h"
#include "engine/ui/Widget.h"

#include <string_view>

namespace engine::ui {

class ImageView : public Widget {
public:
    static IntrusivePtr<ImageView> create();
    static IntrusivePtr<ImageView> create(std::string_view name, TextureResType type = TextureResType::Local);

    void loadTexture(std::string_view name, TextureResType type = TextureResType::Local);
    [[nodiscard]] const Picture& getPicture() const { return m_picture; }

    void setScale9Enabled(bool enabled);
    [[nodiscard]] bool isScale9Enabled() const { return m_picture.isScale9Enabled(); }
    void setCapInsets(const Rect& insets) { m_picture.setCapInsets(insets); }
    [[nodiscard]] const Rect& getCapInsets() const { return m_picture.getCapInsets(); }
    void setContentSize(const Size& size) override;
    // True: the size follows the picture again.
    void ignoreContentAdaptWithSize(bool ignore);

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

private:
    Picture m_picture;
    bool m_customSize = false;
};

} // namespace engine::ui
