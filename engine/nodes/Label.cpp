/*
 * Lays out text and draws it by one of two routes. Changes to text, font or width go through
 * relayout, which measures the lines, sets the content size and ends in styleChanged; changes of
 * look or alignment call styleChanged directly, which drops the cached texture. At draw time a
 * bitmap font builds its glyph quads afresh, while the other fonts composite coverage masks into a
 * texture once and reuse it. Both routes place lines with getLineOrigin, and a font that fails to
 * load is replaced through useDefaultFont.
 */
#include "engine/nodes/Label.h"

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// A coverage mask (0..1) of an image, rows from the top.
struct Mask {
    int w = 0, h = 0;
    std::vector<float> a;
    Mask(int width, int height) : w(width), h(height), a(static_cast<size_t>(width) * static_cast<size_t>(height), 0.f) {}
    // Has no bounds check, so callers must keep x and y inside the mask.
    float& at(int x, int y) { return a[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]; }
    [[nodiscard]] float get(int x, int y) const
    {
        // Reads outside the mask count as uncovered, which lets the filters below sample past the
        // edges without special cases.
        if (x < 0 || y < 0 || x >= w || y >= h)
            return 0;
        return a[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    }
};

// Grows the covered area by a disc of the radius (outlines, glow).
Mask dilate(const Mask& in, int radius)
{
    if (radius <= 0)
        return in;
    Mask out(in.w, in.h);
    std::vector<std::pair<int, int>> disc;
    // Collects the offsets once for all pixels. Radius 1 keeps five of the nine: the centre and
    // its four direct neighbours.
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (dx * dx + dy * dy <= radius * radius)
                disc.emplace_back(dx, dy);
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < in.w; ++x) {
            float best = 0;
            for (auto [dx, dy] : disc) {
                // Takes the strongest coverage in reach rather than a sum, so antialiased edges
                // stay soft and the result stays within 0..1.
                best = std::max(best, in.get(x + dx, y + dy));
                // Full coverage cannot be exceeded, so the rest of the disc need not be read.
                if (best >= 1)
                    break;
            }
            out.at(x, y) = best;
        }
    return out;
}

// Two passes of a separable box blur: close enough to a Gaussian for soft shadows.
Mask blur(const Mask& in, int radius)
{
    if (radius <= 0)
        return in;
    Mask cur = in;
    // The window holds 2 * radius + 1 samples, so radius 2 weighs each by 1/5. Samples outside the
    // mask still count in the divisor, which fades coverage towards the border.
    const float norm = 1.f / static_cast<float>(2 * radius + 1);
    for (int pass = 0; pass < 2; ++pass) {
        // Rows are blurred into a second buffer and columns back into cur. Writing in place would
        // feed already blurred neighbours into the sums.
        Mask tmp(cur.w, cur.h);
        for (int y = 0; y < cur.h; ++y)
            for (int x = 0; x < cur.w; ++x) {
                float sum = 0;
                for (int k = -radius; k <= radius; ++k)
                    sum += cur.get(x + k, y);
                tmp.at(x, y) = sum * norm;
            }
        for (int y = 0; y < cur.h; ++y)
            for (int x = 0; x < cur.w; ++x) {
                float sum = 0;
                for (int k = -radius; k <= radius; ++k)
                    sum += tmp.get(x, y + k);
                cur.at(x, y) = sum * norm;
            }
    }
    return cur;
}

// Positive dy moves the content down, since mask rows run from the top. What leaves the mask is
// lost and the vacated area is empty.
Mask shifted(const Mask& in, int dx, int dy)
{
    Mask out(in.w, in.h);
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < in.w; ++x)
            out.at(x, y) = in.get(x - dx, y - dy);
    return out;
}

// Straight-alpha RGBA in floats; layers are laid over it back to front.
struct Canvas {
    int w, h;
    std::vector<float> px; // r, g, b, a
    Canvas(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0.f) {}

    // Source-over blending with unmultiplied colours. The mask must have the canvas's size,
    // because one index serves both.
    void over(const Mask& mask, Color4B color)
    {
        const float cr = color.r / 255.f, cg = color.g / 255.f, cb = color.b / 255.f, ca = color.a / 255.f;
        for (size_t i = 0; i < mask.a.size(); ++i) {
            float sa = mask.a[i] * ca;
            // Skipping empty coverage also keeps the divisor oa above zero.
            if (sa <= 0)
                continue;
            float* d = &px[i * 4];
            float da = d[3];
            // White at half coverage over opaque black gives alpha 1 and grey 0.5. Over an empty
            // pixel da is 0, so the layer's colour is kept undarkened and its alpha becomes sa.
            float oa = sa + da * (1 - sa);
            d[0] = (cr * sa + d[0] * da * (1 - sa)) / oa;
            d[1] = (cg * sa + d[1] * da * (1 - sa)) / oa;
            d[2] = (cb * sa + d[2] * da * (1 - sa)) / oa;
            d[3] = oa;
        }
    }

    [[nodiscard]] std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> out(px.size());
        for (size_t i = 0; i < px.size(); ++i)
            out[i] = static_cast<uint8_t>(std::lround(clampf(px[i], 0, 1) * 255.f));
        return out;
    }
};

// Fonts are loaded at whole pixel sizes of at least 1: 12.6 becomes 13 and 0.3 becomes 1.
int toPixelSize(float size) { return std::max(1, static_cast<int>(std::lround(size))); }

} // namespace

IntrusivePtr<Label> Label::create() { return engine::create<Label>(); }

IntrusivePtr<Label> Label::createWithBMFont(std::string_view fntFile, std::string_view text, TextHAlignment hAlign,
                                            float maxLineWidth, Vec2 imageOffset)
{
    // Made without init(), so the default system font is loaded only if the requested font fails.
    auto label = make_intrusive<Label>();
    label->setBMFontFilePath(fntFile, imageOffset);
    label->m_hAlign = hAlign;
    label->m_maxLineWidth = std::max(0.f, maxLineWidth);
    label->m_text = text;
    // The members above are set directly instead of through their setters, so one layout covers
    // them all.
    label->relayout();
    return label;
}

IntrusivePtr<Label> Label::createWithTTF(std::string_view text, std::string_view fontFile, float fontSize,
                                         Size dimensions, TextHAlignment hAlign, TextVAlignment vAlign)
{
    auto label = make_intrusive<Label>();
    label->setTTFFont(fontFile, fontSize);
    // Stored without clamping; relayout treats a width or height that is not above zero as unset.
    label->m_dimensions = dimensions;
    label->m_hAlign = hAlign;
    label->m_vAlign = vAlign;
    label->m_text = text;
    label->relayout();
    return label;
}

IntrusivePtr<Label> Label::createWithSystemFont(std::string_view text, std::string_view fontName, float fontSize,
                                                Size dimensions, TextHAlignment hAlign, TextVAlignment vAlign)
{
    auto label = make_intrusive<Label>();
    // Must come before the font name, because setSystemFontName loads the font at the current
    // size.
    label->m_fontSize = fontSize;
    label->setSystemFontName(fontName);
    label->m_dimensions = dimensions;
    label->m_hAlign = hAlign;
    label->m_vAlign = vAlign;
    label->m_text = text;
    label->relayout();
    return label;
}

Label::Label()
{
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
}

Label::~Label() = default;

bool Label::init()
{
    setSystemFontName(m_systemName);
    return true;
}

// TrueType files and system fonts share m_trueType. With FontKind::None that pointer is null, and
// so is the result.
const Font* Label::getFont() const
{
    if (m_kind == FontKind::Bitmap)
        return m_bitmap.get();
    return m_trueType.get();
}

// Replaces the font state but does not lay out the text again; callers must do that. If this font
// fails too, the kind becomes None.
void Label::useDefaultFont(float size)
{
    m_bitmap = nullptr;
    m_bmFile.clear();
    m_ttfFile.clear();
    m_systemName = kDefaultSystemFont;
    m_fontSize = size;
    m_trueType = TrueTypeFont::getSystemFont(m_systemName, toPixelSize(size));
    m_kind = m_trueType ? FontKind::System : FontKind::None;
    if (!m_trueType)
        log("Label: the default font [%s] cannot be loaded either; text has no size", m_systemName.c_str());
}

bool Label::setBMFontFilePath(std::string_view fntFile, Vec2 imageOffset)
{
    // An empty path is treated as a failed load without asking for a font.
    IntrusivePtr<BitmapFont> font = fntFile.empty() ? nullptr : BitmapFont::get(fntFile);
    bool ok = font != nullptr;
    if (!ok) {
        log("Label: cannot load bitmap font [%.*s]; using the default font", static_cast<int>(fntFile.size()),
            fntFile.data());
        // Keeps the current size for the substitute font. m_imageOffset is left as it was, since
        // it matters to bitmap glyphs alone.
        useDefaultFont(m_fontSize);
    } else {
        m_kind = FontKind::Bitmap;
        m_bitmap = std::move(font);
        // The other font is released, so the label holds one font at a time and the stored file
        // names match it.
        m_trueType = nullptr;
        m_bmFile = fntFile;
        m_ttfFile.clear();
        m_imageOffset = imageOffset;
    }
    relayout();
    return ok;
}

bool Label::loadTrueType(std::string_view file, float size)
{
    IntrusivePtr<TrueTypeFont> font = file.empty() ? nullptr : TrueTypeFont::get(file, toPixelSize(size));
    if (!font) {
        // Logged before the fallback because file may be a view of m_ttfFile, as when setFontSize
        // calls in, and useDefaultFont clears that string.
        log("Label: cannot load TrueType font [%.*s] at size %g; using the default font",
            static_cast<int>(file.size()), file.data(), static_cast<double>(size));
        useDefaultFont(size);
        return false;
    }
    m_kind = FontKind::TrueType;
    m_trueType = std::move(font);
    m_bitmap = nullptr;
    m_bmFile.clear();
    m_ttfFile = file;
    m_fontSize = size;
    return true;
}

bool Label::setTTFFont(std::string_view fontFile, float fontSize)
{
    bool ok = loadTrueType(fontFile, fontSize);
    // Needed after success and failure alike, since either way the font metrics may have changed.
    relayout();
    return ok;
}

void Label::setSystemFontName(std::string_view name)
{
    // Builds a separate string first, because init and setSystemFontSize pass m_systemName itself
    // as the name.
    m_systemName = name.empty() ? std::string(kDefaultSystemFont) : std::string(name);
    m_bitmap = nullptr;
    m_bmFile.clear();
    m_ttfFile.clear();
    m_trueType = TrueTypeFont::getSystemFont(m_systemName, toPixelSize(m_fontSize));
    // Assumes success; useDefaultFont overwrites the kind when the load fails.
    m_kind = FontKind::System;
    if (!m_trueType) {
        log("Label: cannot load system font [%s]; using the default font", m_systemName.c_str());
        useDefaultFont(m_fontSize);
    }
    relayout();
}

void Label::setSystemFontSize(float size)
{
    m_fontSize = size;
    // With kind None this tries the load again. Under a TrueType file or bitmap font the size is
    // merely stored, and the current font stays as it is.
    if (m_kind == FontKind::System || m_kind == FontKind::None)
        setSystemFontName(m_systemName);
}

void Label::setFontSize(float size)
{
    if (m_kind == FontKind::TrueType) {
        setTTFFont(m_ttfFile, size);
        return;
    }
    if (m_kind == FontKind::Bitmap) {
        // No layout is needed, as bitmap metrics ignore this size; it is kept for a later system
        // font or fallback.
        m_fontSize = size;
        return;
    }
    setSystemFontSize(size);
}

void Label::setString(std::string_view text)
{
    // Setting the same text again keeps the layout and the rendered texture.
    if (text == m_text)
        return;
    m_text = text;
    relayout();
}

void Label::setMaxLineWidth(float width)
{
    m_maxLineWidth = std::max(0.f, width);
    relayout();
}

void Label::setDimensions(float width, float height)
{
    m_dimensions = Size(std::max(0.f, width), std::max(0.f, height));
    relayout();
}

void Label::setAlignment(TextHAlignment hAlign, TextVAlignment vAlign)
{
    m_hAlign = hAlign;
    m_vAlign = vAlign;
    // Alignment moves lines without changing their breaks or the content size, so dropping the
    // texture is enough.
    styleChanged();
}

void Label::setHorizontalAlignment(TextHAlignment hAlign)
{
    m_hAlign = hAlign;
    styleChanged();
}

void Label::setVerticalAlignment(TextVAlignment vAlign)
{
    m_vAlign = vAlign;
    styleChanged();
}

void Label::relayout()
{
    const Font* font = getFont();
    // A box width takes precedence over the maximum line width. With dimensions 200x0 and a
    // maximum of 100, lines wrap at 200, the content is 200 wide and its height is that of the
    // lines.
    float wrap = m_dimensions.width > 0 ? m_dimensions.width : m_maxLineWidth;
    // Without a font the layout has no lines, which makes draw return early.
    m_layout = font ? layoutText(*font, m_text, wrap) : TextLayout{};
    Size size = m_layout.size;
    if (m_dimensions.width > 0)
        size.width = m_dimensions.width;
    if (m_dimensions.height > 0)
        size.height = m_dimensions.height;
    Node::setContentSize(size);
    styleChanged();
}

void Label::styleChanged()
{
    m_renderDirty = true;
    // Releases the old texture at once; the flag above makes the next draw with a real renderer
    // build a new one.
    m_rendered = nullptr;
}

Vec2 Label::getLineOrigin(size_t line) const
{
    if (line >= m_layout.lines.size())
        return Vec2();
    Size size = getContentSize();
    float block = m_layout.lineHeight * static_cast<float>(m_layout.lines.size());
    float top = size.height;
    // For a height of 100 and two lines of 20 the block is 40, so the first line's top is at 100
    // for top, 70 for centre and 40 for bottom alignment. A block taller than the box overhangs
    // equally at both ends when centred.
    if (m_vAlign == TextVAlignment::Center)
        top = (size.height + block) / 2;
    else if (m_vAlign == TextVAlignment::Bottom)
        top = block;
    float width = m_layout.lines[line].width;
    float x = 0;
    if (m_hAlign == TextHAlignment::Center)
        x = (size.width - width) / 2;
    else if (m_hAlign == TextHAlignment::Right)
        x = size.width - width;
    // y grows upwards, so later lines sit lower by whole line heights.
    return Vec2(x, top - m_layout.lineHeight * static_cast<float>(line));
}

void Label::setTextColor(Color4B color)
{
    m_textColor = color;
    styleChanged();
}

void Label::enableShadow(Color4B color, Size offset, int blurRadius)
{
    // The limit bounds both the padding and the blur, whose cost per pixel grows with the radius.
    m_shadow = Shadow{true, color, offset, std::clamp(blurRadius, 0, 64)};
    styleChanged();
}

void Label::enableOutline(Color4B color, int width)
{
    m_outline = Outline{true, color, std::clamp(width, 0, 64)};
    styleChanged();
}

void Label::enableGlow(Color4B color)
{
    m_glow = Glow{true, color};
    styleChanged();
}

void Label::disableEffect(LabelEffect effect)
{
    if (effect == LabelEffect::Shadow || effect == LabelEffect::All)
        m_shadow.enabled = false;
    if (effect == LabelEffect::Outline || effect == LabelEffect::All)
        m_outline.enabled = false;
    if (effect == LabelEffect::Glow || effect == LabelEffect::All)
        m_glow.enabled = false;
    styleChanged();
}

// Integer division makes the radius grow in steps: sizes up to 17 give 2, size 18 gives 3 and size
// 30 gives 5.
int Label::glowRadius() const { return m_glow.enabled ? std::max(2, toPixelSize(m_fontSize) / 6) : 0; }

std::vector<Label::GlyphQuads> Label::buildGlyphQuads(Vec2 shift, Color4B color) const
{
    std::vector<GlyphQuads> pages;
    if (m_kind != FontKind::Bitmap || !m_bitmap)
        return pages;
    // Returns the quad list of a page, adding one on first use. The reference must be used at
    // once, because adding another page may move the lists.
    auto pageFor = [&](Texture2D* texture) -> std::vector<Quad>& {
        for (GlyphQuads& p : pages)
            if (p.page == texture)
                return p.quads;
        pages.push_back(GlyphQuads{texture, {}});
        return pages.back().quads;
    };
    for (size_t i = 0; i < m_layout.lines.size(); ++i) {
        Vec2 origin = getLineOrigin(i) + shift;
        float pen = origin.x;
        char32_t previous = 0;
        for (char32_t c : utf8ToUtf32(m_layout.lines[i].text)) {
            const BitmapGlyph* glyph = m_bitmap->getGlyph(c);
            if (!glyph) {
                // A character the font lacks takes no space, yet it still counts as the left
                // neighbour when kerning the next one.
                previous = c;
                continue;
            }
            float kern = static_cast<float>(m_bitmap->getKerning(previous, c));
            previous = c;
            Texture2D* page = m_bitmap->getPageTexture(static_cast<size_t>(glyph->page));
            // Kerning shifts this glyph and also the pen. With pen 10, kerning -1, glyph offset 2,
            // advance 8 and no image offset, the glyph starts at 11 and the pen moves to 17.
            float x = pen + kern + glyph->offset.x + m_imageOffset.x;
            float top = origin.y - glyph->offset.y - m_imageOffset.y;
            pen += glyph->xAdvance + kern;
            // Comes after the pen has moved, so glyphs without an image, such as spaces, keep
            // their width. It also prevents a division by a zero page size below.
            if (!page || glyph->rect.isEmpty() || page->getPixelsWide() == 0 || page->getPixelsHigh() == 0)
                continue;
            float tw = static_cast<float>(page->getPixelsWide()), th = static_cast<float>(page->getPixelsHigh());
            const Rect& r = glyph->rect;
            // Page rows run downwards, so the smaller v belongs to the glyph's top. A rect at y 32
            // with height 16 on a page 128 high gives v from 0.25 to 0.375.
            float u0 = r.getMinX() / tw, u1 = r.getMaxX() / tw, v0 = r.getMinY() / th, v1 = r.getMaxY() / th;
            float bottom = top - r.size.height, right = x + r.size.width;
            Quad q;
            q.bl = {Vec2(x, bottom), color, u0, v1};
            q.br = {Vec2(right, bottom), color, u1, v1};
            q.tl = {Vec2(x, top), color, u0, v0};
            q.tr = {Vec2(right, top), color, u1, v0};
            pageFor(page).push_back(q);
        }
    }
    return pages;
}

void Label::draw(Renderer& renderer, const AffineTransform& nodeToWorld)
{
    if (m_layout.lines.empty() || getDisplayedOpacity() == 0)
        return;
    if (m_kind == FontKind::Bitmap)
        drawBitmap(renderer, nodeToWorld);
    else
        drawRendered(renderer, nodeToWorld);
}

void Label::drawBitmap(Renderer& renderer, const AffineTransform& nodeToWorld)
{
    Color3B c = getDisplayedColor();
    uint8_t opacity = getDisplayedOpacity();
    DrawState state = drawState(nullptr, m_blend);
    // Takes the pages by value, since it moves their corners into world space in place.
    auto submit = [&](std::vector<GlyphQuads> pages) {
        for (GlyphQuads& page : pages) {
            for (Quad& q : page.quads)
                for (Vertex* v : {&q.bl, &q.br, &q.tl, &q.tr})
                    v->pos = nodeToWorld.apply(v->pos);
            state.texture = page.page;
            renderer.drawQuads(state, page.quads.data(), page.quads.size());
        }
    };
    // Submitted before the text so that it lies behind it. It fades with the label's opacity but
    // keeps its own colour, and blur does not apply on this route.
    if (m_shadow.enabled) {
        Color4B shadow = m_shadow.color;
        shadow.a = static_cast<uint8_t>(shadow.a * opacity / 255);
        submit(buildGlyphQuads(m_shadow.offset.toVec2(), shadow));
    }
    submit(buildGlyphQuads(Vec2(), Color4B(c, opacity)));
}

void Label::renderTexture()
{
    // Cleared before any early return, so a failed render is not tried again on each draw, but
    // waits for the next change of text or style.
    m_renderDirty = false;
    m_rendered = nullptr;
    if (!m_trueType || m_layout.lines.empty())
        return;
    Size size = getContentSize();
    const int textW = static_cast<int>(std::ceil(size.width)), textH = static_cast<int>(std::ceil(size.height));
    if (textW <= 0 || textH <= 0)
        return;

    const int outline = m_outline.enabled ? m_outline.width : 0;
    const int glow = glowRadius();
    // Outline and glow surround the same glyphs, so the wider of the two sets the margin, not
    // their sum.
    const int base = std::max(outline, glow);
    int padL = base, padR = base, padT = base, padB = base;
    int sdx = 0, sdy = 0;
    if (m_shadow.enabled) {
        sdx = static_cast<int>(std::lround(m_shadow.offset.width));
        sdy = static_cast<int>(std::lround(m_shadow.offset.height));
        // The margin grows on the side the shadow falls towards. An outline of 1 with offset
        // (2,-2) and no blur gives left 1, right 3, top 1 and bottom 3.
        padL += std::max(0, -sdx) + m_shadow.blur;
        padR += std::max(0, sdx) + m_shadow.blur;
        padT += std::max(0, sdy) + m_shadow.blur;
        padB += std::max(0, -sdy) + m_shadow.blur;
    }
    const int w = textW + padL + padR, h = textH + padT + padB;
    // Checked before the masks are allocated, as their memory grows with w * h.
    if (w > Image::kMaxDimension || h > Image::kMaxDimension) {
        log("Label: text [%.40s] is too large to render (%dx%d)", m_text.c_str(), w, h);
        return;
    }

    Mask text(w, h);
    for (size_t i = 0; i < m_layout.lines.size(); ++i) {
        Image line;
        if (m_layout.lines[i].text.empty() || !m_trueType->renderLine(m_layout.lines[i].text, line))
            continue;
        Vec2 origin = getLineOrigin(i);
        int ox = padL + static_cast<int>(std::lround(origin.x));
        // Turns a y that grows upwards into a row counted from the top: with height 40 and a line
        // top at 20, the line starts 20 rows below the top margin.
        int oy = padT + static_cast<int>(std::lround(size.height - origin.y));
        for (int y = 0; y < line.getHeight(); ++y)
            for (int x = 0; x < line.getWidth(); ++x) {
                int tx = ox + x, ty = oy + y;
                // Glyph parts that reach beyond the margins are dropped, which also guards the
                // unchecked at() below.
                if (tx < 0 || ty < 0 || tx >= w || ty >= h)
                    continue;
                float a = line.getPixel(x, y).a / 255.f;
                // Keeps the stronger coverage where line images overlap, so a line's empty pixels
                // do not erase its neighbour.
                text.at(tx, ty) = std::max(text.at(tx, ty), a);
            }
    }

    Canvas canvas(w, h);
    // The shadow is cast by this shape, so it includes the outline when there is one.
    Mask body = outline > 0 ? dilate(text, outline) : text;
    // The vertical offset changes sign because mask rows run downwards while the shadow offset
    // points up.
    if (m_shadow.enabled)
        canvas.over(blur(shifted(body, sdx, -sdy), m_shadow.blur), m_shadow.color);
    // Splits the radius between growing and softening: a radius of 5 dilates by 2 and blurs by 3.
    if (glow > 0)
        canvas.over(blur(dilate(text, glow / 2), glow - glow / 2), m_glow.color);
    // Covers the letter area as well, so the text has to be laid on last to stay visible.
    if (outline > 0)
        canvas.over(body, m_outline.color);
    canvas.over(text, m_textColor);

    Image image;
    if (!image.initWithRawData(canvas.bytes(), w, h))
        return;
    auto texture = make_intrusive<Texture2D>();
    texture->setPath("label:" + m_text.substr(0, 32));
    if (!texture->initWithImage(std::move(image), false))
        return;
    m_rendered = std::move(texture);
    // Starts at minus the left and bottom margins, so the text box inside the texture lines up
    // with the node's origin.
    m_renderedRect = Rect(static_cast<float>(-padL), static_cast<float>(-padB), static_cast<float>(w),
                          static_cast<float>(h));
}

void Label::drawRendered(Renderer& renderer, const AffineTransform& nodeToWorld)
{
    // Headless runs keep the metrics only; rasterising text there is wasted work.
    if (renderer.isHeadless())
        return;
    // Renders at most once per change; if that produced no texture, later draws stop at the next
    // check.
    if (m_renderDirty)
        renderTexture();
    if (!m_rendered)
        return;
    // Text and effect colours are already in the texture, so the node's colour and opacity act on
    // all of them together and can change without rendering again.
    Color4B color(getDisplayedColor(), getDisplayedOpacity());
    const Rect& r = m_renderedRect;
    Quad q;
    // Texture row 0 is the top of the text, so the bottom corners take v = 1.
    q.bl = {nodeToWorld.apply(Vec2(r.getMinX(), r.getMinY())), color, 0, 1};
    q.br = {nodeToWorld.apply(Vec2(r.getMaxX(), r.getMinY())), color, 1, 1};
    q.tl = {nodeToWorld.apply(Vec2(r.getMinX(), r.getMaxY())), color, 0, 0};
    q.tr = {nodeToWorld.apply(Vec2(r.getMaxX(), r.getMaxY())), color, 1, 0};
    renderer.drawQuads(drawState(m_rendered.get(), m_blend), &q, 1);
}

} // namespace engine
