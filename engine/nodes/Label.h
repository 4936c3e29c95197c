// Text on screen in a bitmap font (.fnt), a TrueType file at a size, or a named
// system font (mapped to a bundled TrueType file). Lines break at '\n' and,
// with a width, between words; lines align left, centre or right and the
// block top, centre or bottom. The content size comes from the font's real
// metrics, headless too. Bitmap text is one quad per glyph; TrueType text is
// rendered into a texture when a real renderer first draws it and kept until
// the text or its style changes. Shadow works for both; outline and glow for
// TrueType text.
#pragma once
#include "engine/render/RenderTypes.h"
#include "engine/resources/FontBitmap.h"
#include "engine/resources/FontLayout.h"
#include "engine/resources/FontTrueType.h"
#include "engine/resources/Texture2D.h"
#include "engine/scene/Node.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class TextHAlignment { Left, Center, Right };
enum class TextVAlignment { Top, Center, Bottom };
enum class LabelEffect { Shadow, Outline, Glow, All };

class Label : public Node {
public:
    enum class FontKind { None, Bitmap, TrueType, System };

    static constexpr const char* kDefaultSystemFont = "Arial";
    static constexpr int kDefaultFontSize = 12;

    // An empty label in the default system font.
    static IntrusivePtr<Label> create();
    static IntrusivePtr<Label> createWithBMFont(std::string_view fntFile, std::string_view text,
                                                TextHAlignment hAlign = TextHAlignment::Left, float maxLineWidth = 0,
                                                Vec2 imageOffset = {});
    static IntrusivePtr<Label> createWithTTF(std::string_view text, std::string_view fontFile, float fontSize,
                                             Size dimensions = {}, TextHAlignment hAlign = TextHAlignment::Left,
                                             TextVAlignment vAlign = TextVAlignment::Top);
    static IntrusivePtr<Label> createWithSystemFont(std::string_view text, std::string_view fontName, float fontSize,
                                                    Size dimensions = {}, TextHAlignment hAlign = TextHAlignment::Left,
                                                    TextVAlignment vAlign = TextVAlignment::Top);

    Label();
    ~Label() override;
    bool init() override;

    // --- font; a font that cannot be loaded is logged and the default
    // TrueType font takes its place (the call returns false) ---
    bool setBMFontFilePath(std::string_view fntFile, Vec2 imageOffset = {});
    bool setTTFFont(std::string_view fontFile, float fontSize);
    void setSystemFontName(std::string_view name);
    void setSystemFontSize(float size);
    // The size of TrueType and system fonts (bitmap fonts keep theirs).
    void setFontSize(float size);
    [[nodiscard]] float getFontSize() const { return m_fontSize; }
    [[nodiscard]] FontKind getFontKind() const { return m_kind; }
    [[nodiscard]] const std::string& getBMFontFilePath() const { return m_bmFile; }
    [[nodiscard]] const std::string& getTTFFontFile() const { return m_ttfFile; }
    [[nodiscard]] const std::string& getSystemFontName() const { return m_systemName; }
    [[nodiscard]] BitmapFont* getBitmapFont() const { return m_bitmap.get(); }
    [[nodiscard]] TrueTypeFont* getTrueTypeFont() const { return m_trueType.get(); }
    // The font text is laid out with, or null when none could be loaded at all.
    [[nodiscard]] const Font* getFont() const;

    // --- text and layout ---
    virtual void setString(std::string_view text);
    [[nodiscard]] const std::string& getString() const { return m_text; }
    // Wrap at this width; the content is as wide as the widest line. 0: no wrapping.
    void setMaxLineWidth(float width);
    [[nodiscard]] float getMaxLineWidth() const { return m_maxLineWidth; }
    // A text box: lines wrap at and align within the width; a height of 0 fits the lines.
    void setDimensions(float width, float height);
    [[nodiscard]] Size getDimensions() const { return m_dimensions; }
    void setWidth(float width) { setDimensions(width, m_dimensions.height); }
    void setHeight(float height) { setDimensions(m_dimensions.width, height); }
    [[nodiscard]] float getWidth() const { return m_dimensions.width; }
    [[nodiscard]] float getHeight() const { return m_dimensions.height; }
    void setAlignment(TextHAlignment hAlign) { setHorizontalAlignment(hAlign); }
    void setAlignment(TextHAlignment hAlign, TextVAlignment vAlign);
    void setHorizontalAlignment(TextHAlignment hAlign);
    void setVerticalAlignment(TextVAlignment vAlign);
    [[nodiscard]] TextHAlignment getHorizontalAlignment() const { return m_hAlign; }
    [[nodiscard]] TextVAlignment getVerticalAlignment() const { return m_vAlign; }
    [[nodiscard]] const TextLayout& getLayout() const { return m_layout; }
    [[nodiscard]] int getStringNumLines() const { return static_cast<int>(m_layout.lines.size()); }
    [[nodiscard]] float getLineHeight() const { return m_layout.lineHeight; }
    // Where each line starts (left end of its baseline box: x, and the line's top y) in node space.
    [[nodiscard]] Vec2 getLineOrigin(size_t line) const;

    // --- style ---
    // The colour TrueType glyphs are drawn in (the node colour tints on top).
    void setTextColor(Color4B color);
    [[nodiscard]] Color4B getTextColor() const { return m_textColor; }
    // offset in points, x right and y up.
    void enableShadow(Color4B color = Color4B(0, 0, 0, 255), Size offset = Size(2, -2), int blurRadius = 0);
    void enableOutline(Color4B color, int width = 1);
    void enableGlow(Color4B color);
    void disableEffect(LabelEffect effect = LabelEffect::All);
    [[nodiscard]] bool isShadowEnabled() const { return m_shadow.enabled; }
    [[nodiscard]] bool isOutlineEnabled() const { return m_outline.enabled; }
    [[nodiscard]] bool isGlowEnabled() const { return m_glow.enabled; }
    [[nodiscard]] Color4B getShadowColor() const { return m_shadow.color; }
    [[nodiscard]] Size getShadowOffset() const { return m_shadow.offset; }
    [[nodiscard]] int getShadowBlurRadius() const { return m_shadow.blur; }
    [[nodiscard]] Color4B getOutlineColor() const { return m_outline.color; }
    [[nodiscard]] int getOutlineSize() const { return m_outline.enabled ? m_outline.width : 0; }
    [[nodiscard]] Color4B getGlowColor() const { return m_glow.color; }
    void setBlendFunc(const BlendFunc& blend) { m_blend = blend; }
    [[nodiscard]] const BlendFunc& getBlendFunc() const { return m_blend; }

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

    // Bitmap glyph quads in node space, grouped by page (for tests and subclasses).
    struct GlyphQuads {
        Texture2D* page = nullptr;
        std::vector<Quad> quads;
    };
    [[nodiscard]] std::vector<GlyphQuads> buildGlyphQuads(Vec2 shift, Color4B color) const;
    // The rendered TrueType texture, or null before a real renderer drew the label.
    [[nodiscard]] Texture2D* getRenderedTexture() const { return m_rendered.get(); }
    // Where the rendered texture goes in node space (it overhangs for effects).
    [[nodiscard]] Rect getRenderedRect() const { return m_renderedRect; }
    // Renders the TrueType texture now (normally done by draw).
    void renderTexture();

private:
    struct Shadow {
        bool enabled = false;
        Color4B color{0, 0, 0, 255};
        Size offset{2, -2};
        int blur = 0;
    };
    struct Outline {
        bool enabled = false;
        Color4B color{0, 0, 0, 255};
        int width = 1;
    };
    struct Glow {
        bool enabled = false;
        Color4B color{255, 255, 255, 255};
    };

    void useDefaultFont(float size);
    bool loadTrueType(std::string_view file, float size);
    void relayout();
    void styleChanged();
    void drawBitmap(Renderer& renderer, const AffineTransform& nodeToWorld);
    void drawRendered(Renderer& renderer, const AffineTransform& nodeToWorld);
    [[nodiscard]] int glowRadius() const;

    FontKind m_kind = FontKind::None;
    IntrusivePtr<BitmapFont> m_bitmap;
    IntrusivePtr<TrueTypeFont> m_trueType;
    std::string m_bmFile;
    std::string m_ttfFile;
    std::string m_systemName = kDefaultSystemFont;
    float m_fontSize = kDefaultFontSize;
    Vec2 m_imageOffset;

    std::string m_text;
    TextLayout m_layout;
    float m_maxLineWidth = 0;
    Size m_dimensions;
    TextHAlignment m_hAlign = TextHAlignment::Left;
    TextVAlignment m_vAlign = TextVAlignment::Top;

    Color4B m_textColor{255, 255, 255, 255};
    Shadow m_shadow;
    Outline m_outline;
    Glow m_glow;
    BlendFunc m_blend = BlendFunc::alphaNonPremultiplied();

    IntrusivePtr<Texture2D> m_rendered;
    Rect m_renderedRect;
    bool m_renderDirty = true;
};

} // namespace engine
