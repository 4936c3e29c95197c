// The game's text label: an engine label with the node extension. It remembers
// the text it was first given (the source, usually a text key) and shows that
// source again in the new language when the language changes; an optional
// stretch rule is re-applied after every change of the text.
//   auto label = Text::create();
//   label->setStrech(strToStrech("200x40:min"));
//   label->setString(Language::shared().string("play"));
#pragma once
#include "engine/nodes/Label.h"
#include "framework/NodeExt.h"
#include "framework/base/ValueFormats.h"

#include <string>
#include <string_view>

class Text : public engine::Label, public NodeExt {
public:
    static engine::IntrusivePtr<Text> create();

    Text();
    ~Text() override;
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;

    using engine::Label::init;
    // A bitmap font (with the image offset) when font loads as one; else the
    // system font "Arial" at 27.
    bool init(std::string_view font, std::string_view text, float width, engine::TextHAlignment alignment,
              engine::Vec2 imageOffset = {});

    // Shows the text; the first text given becomes the source.
    void setString(std::string_view text) override;
    void setSourceString(std::string_view text) { m_source = text; }
    [[nodiscard]] const std::string& getSourceString() const { return m_source; }
    // Shows the source again in the current language.
    void onChangeLocalisation();
    // Whether a language change re-localises this label (on from construction).
    void useLocation(bool use);
    [[nodiscard]] bool isUsingLocation() const;

    // Keeps the rule and applies it now.
    void setStrech(const Strech& rule);
    [[nodiscard]] const Strech& getStrech() const { return m_strech; }

    void setTTFFontName(std::string_view file);
    [[nodiscard]] const std::string& getTTFFontName() const { return m_ttfFontName; }
    void setSystemFontName(std::string_view name);
    [[nodiscard]] const std::string& getSystemFontName() const { return m_systemFontName; }
    void setFontSize(int size);
    [[nodiscard]] int getFontSize() const { return m_fontSize; }

    // The text label's rows of the node loader's property table.
    bool setProperty(int id, std::string_view value) override;
    using NodeExt::setProperty;

private:
    void showAgain();

    std::string m_source;
    Strech m_strech;
    std::string m_ttfFontName;
    int m_fontSize = 50;
    std::string m_systemFontName = "Tahoma";
};
