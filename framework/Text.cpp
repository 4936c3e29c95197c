#include "framework/Text.h"

#include "framework/Language.h"
#include "framework/base/Observer.h"
#include "framework/xmlLoader.h"

engine::IntrusivePtr<Text> Text::create()
{
    return engine::create<Text>();
}

Text::Text()
{
    setAlignment(engine::TextHAlignment::Left, engine::TextVAlignment::Top);
    useLocation(true);
}

Text::~Text()
{
    if (Language::isLife())
        Language::shared().remove(observerTag(this));
}

bool Text::init(std::string_view font, std::string_view text, float width, engine::TextHAlignment alignment,
                engine::Vec2 imageOffset)
{
    if (!engine::Label::init())
        return false;
    if (!font.empty() && setBMFontFilePath(font, imageOffset)) {
        setMaxLineWidth(width);
        setString(text);
        setAlignment(alignment);
        return true;
    }
    setString(text);
    setAlignment(alignment);
    engine::Label::setSystemFontName("Arial");
    engine::Label::setSystemFontSize(27);
    return true;
}

void Text::setString(std::string_view text)
{
    if (m_source.empty())
        m_source = text;
    engine::Label::setString(text);
    applyStrech(*this, m_strech);
}

void Text::onChangeLocalisation()
{
    // The search paths now start with the new language's folder, which may
    // hold a bitmap font of the same name with that language's glyphs.
    if (getFontKind() == FontKind::Bitmap) {
        std::string file = getBMFontFilePath();
        setBMFontFilePath(file);
    }
    // Expanded after the lookup too, as when the text was first loaded: a
    // translation may refer to macros ("##cost##").
    setString(xmlLoader::macros::parse(Language::shared().string(xmlLoader::macros::parse(m_source), 10)));
}

void Text::useLocation(bool use)
{
    if (use)
        Language::shared().add(observerTag(this), [this] { onChangeLocalisation(); });
    else if (Language::isLife())
        Language::shared().remove(observerTag(this));
}

bool Text::isUsingLocation() const
{
    return Language::isLife() && Language::shared().contains(observerTag(this));
}

void Text::setStrech(const Strech& rule)
{
    m_strech = rule;
    applyStrech(*this, m_strech);
}

void Text::showAgain()
{
    std::string text = getString();
    setString(text);
}

void Text::setTTFFontName(std::string_view file)
{
    m_ttfFontName = file;
    setTTFFont(m_ttfFontName, static_cast<float>(m_fontSize));
    showAgain();
}

void Text::setSystemFontName(std::string_view name)
{
    m_systemFontName = name;
    engine::Label::setSystemFontName(m_systemFontName);
    showAgain();
}

void Text::setFontSize(int size)
{
    m_fontSize = size;
    if (!m_ttfFontName.empty()) {
        setTTFFont(m_ttfFontName, static_cast<float>(m_fontSize));
        showAgain();
        return;
    }
    if (!m_systemFontName.empty() && getFontKind() != FontKind::Bitmap) {
        engine::Label::setSystemFontSize(static_cast<float>(m_fontSize));
        engine::Label::setSystemFontName(m_systemFontName);
        showAgain();
    }
}

bool Text::setProperty(int id, std::string_view value)
{
    // The loader's row shows the localised text; the source kept for a later
    // language change is the value with the macros of its load expanded, as
    // those (a flag's number) are often gone by the time the language changes.
    static const int kText = xmlLoader::strToPropertyType("text");
    if (id == kText)
        setSourceString(xmlLoader::macros::parse(value));
    return NodeExt::setProperty(id, value);
}
