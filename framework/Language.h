// The text tables of every language, the choice of the current one, and text
// lookup by key: Language::shared().string("WatchOfStone", 10). A text may
// name other keys between two '#' signs; they are replaced by their texts.
// Listeners (Observer operations, any integer id) hear of every language change.
#pragma once
#include "framework/base/Observer.h"
#include "framework/base/Singlton.h"

#include <pugixml.hpp>

#include <map>
#include <string>
#include <string_view>
#include <vector>

class Language : public Singlton<Language>, public Observer<void()> {
public:
    // The text of key in the current language with nested #keys# expanded down
    // to depth levels; the key itself at depth 0 or before a language is chosen.
    [[nodiscard]] std::string string(std::string_view key, int depth = 10) const;

    // Chooses a language (aliases resolved); an unknown code falls back to "en",
    // and when "en" is unknown too nothing changes. Listeners are told after
    // each successful choice.
    void set(std::string_view code);
    [[nodiscard]] const std::string& getCurrentLanguage() const { return m_current; }
    // Column of code after alias resolution, -1 if unknown; resolved (when
    // given and found) receives the resolved code.
    [[nodiscard]] int getLanguageIndex(std::string_view code, std::string* resolved = nullptr) const;
    // The codes of the "id" row, in column order: every language the packs have.
    [[nodiscard]] std::vector<std::string> getLanguages() const;
    // The language after the current one, round the list (the settings' language button).
    [[nodiscard]] std::string nextLanguage() const;

    // Whether the Language object exists (for listeners unregistering in destructors).
    [[nodiscard]] static bool isLife() { return s_life; }

    // Loads the text packs and the language settings, then chooses a language.
    void load();
    void loadPacks(std::string_view path);
    void loadRow(const pugi::xml_node& row);

    // Forgets everything and loads again.
    void onCreate() override;

    // The game's code for a device language code ("zh" -> "ch"); empty when the
    // game does not map that language.
    [[nodiscard]] static std::string codeForDeviceLanguage(std::string_view deviceCode);

    // Text packs and settings, relative to the resource search paths.
    static constexpr std::string_view kPackPath = "lang/languages.xml";
    static constexpr std::string_view kExtraPackPath = "lang/languages_ext.xml";
    static constexpr std::string_view kSettingsPath = "lang/lang.xml";

private:
    friend class Singlton<Language>;
    Language();
    ~Language() override;

    void loadSettings(std::string& defaultCode, std::string& forceCode);
    bool apply(std::string_view code);

    std::map<std::string, std::vector<std::string>, std::less<>> m_texts;
    std::map<std::string, std::string, std::less<>> m_aliases;
    std::string m_current;
    int m_column = -1;

    inline static bool s_life = false;
};
