/*
 * Looks up the game's texts by key in the chosen language and decides which language that is.
 * Packs fill a table of rows, and the position of a code in the "id" row is the column read from
 * the other rows. Loading takes packs first, then settings with aliases, and only then picks a
 * language, because the choice is checked against both. A switch goes through set() and apply(),
 * which update the preference, the path macros and the column together; string() then expands
 * texts recursively up to a depth limit.
 */
#include "framework/Language.h"

#include "engine/base/Log.h"
#include "engine/platform/Device.h"
#include "engine/resources/FileUtils.h"
#include "framework/xmlLoader.h"
#include "progress/store/UserData.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The chosen language is one of the player's preferences; the caller of set()
// saves the user data when the choice is to be kept.
std::string storedLanguage() { return UserData::shared().lang_get(); }
void storeLanguage(std::string_view code) { UserData::shared().lang_set(code); }

constexpr std::string_view kIdRow = "id";
constexpr std::string_view kFallback = "en";

// A document from a plain file along the search paths; empty (logged) when
// the file is missing or is no XML.
pugi::xml_document readDocument(std::string_view path)
{
    pugi::xml_document doc;
    auto& files = engine::FileUtils::shared();
    std::string full = files.fullPathForFilename(path);
    if (full.empty())
        return doc;
    std::string text = files.getStringFromFile(full);
    pugi::xml_parse_result result = doc.load_buffer(text.data(), text.size());
    if (!result) {
        engine::log("Language: [%.*s] is no valid XML: %s at offset %td", static_cast<int>(path.size()), path.data(),
                    result.description(), result.offset);
        // A failed parse can leave a partial tree; dropping it lets callers test for a missing
        // root element alone.
        doc.reset();
    }
    return doc;
}

} // namespace

Language::Language() { s_life = true; }

Language::~Language() { s_life = false; }

void Language::onCreate()
{
    m_texts.clear();
    m_aliases.clear();
    m_current.clear();
    // -1 means no language is chosen yet; string() then hands keys back unchanged.
    m_column = -1;
    load();
}

void Language::load()
{
    // The order matters: a row of the second pack replaces the first pack's row of the same key.
    // That includes the "id" row, whose order then governs the columns of both packs.
    loadPacks(kPackPath);
    loadPacks(kExtraPackPath);

    std::string defaultCode(kFallback);
    std::string forceCode;
    loadSettings(defaultCode, forceCode);

    // A stored choice wins over "force", "force" over the device's language, and the default is
    // used only when the device's language has no code in the table.
    std::string stored = storedLanguage();
    if (!stored.empty()) {
        set(stored);
        return;
    }
    if (!forceCode.empty() && getLanguageIndex(forceCode) >= 0) {
        set(forceCode);
        return;
    }
    std::string device = codeForDeviceLanguage(engine::Device::getLanguageCode());
    set(device.empty() ? defaultCode : device);
}

void Language::loadPacks(std::string_view path)
{
    pugi::xml_document doc = readDocument(path);
    pugi::xml_node table = doc.document_element();
    if (!table) {
        engine::log("WARNING!!! Language wasnt loaded. Cannot open laguages path [%.*s]", static_cast<int>(path.size()),
                    path.data());
        return;
    }
    for (pugi::xml_node row = table.first_child(); row; row = row.next_sibling()) {
        if (row.type() == pugi::node_element)
            loadRow(row);
    }
}

void Language::loadRow(const pugi::xml_node& row)
{
    // The first child element holds the key and the elements after it the texts, one per column;
    // the tags' own names play no part.
    pugi::xml_node keyNode = row.find_child([](const pugi::xml_node& n) { return n.type() == pugi::node_element; });
    if (!keyNode)
        return;
    std::string key = keyNode.text().get();
    // An empty key would stand for every empty text the game looks up.
    if (key.empty()) {
        engine::log("Language: a row of <%s> without a key is ignored", row.parent().name());
        return;
    }
    auto& texts = m_texts[key];
    // Without this a repeated key would append its texts behind the old ones, and the columns past
    // the first set would never be reached.
    texts.clear();
    for (pugi::xml_node cell = keyNode.next_sibling(); cell; cell = cell.next_sibling()) {
        if (cell.type() == pugi::node_element)
            texts.emplace_back(cell.text().get());
    }
}

void Language::loadSettings(std::string& defaultCode, std::string& forceCode)
{
    pugi::xml_document doc = readDocument(kSettingsPath);
    pugi::xml_node settings = doc.document_element();
    if (!settings) {
        engine::log("Language: no settings in [%.*s]; the default language is %.*s",
                    static_cast<int>(kSettingsPath.size()), kSettingsPath.data(), static_cast<int>(defaultCode.size()),
                    defaultCode.data());
        return;
    }
    // A missing "default" keeps the caller's value, while a missing "force" gives an empty string,
    // which load() takes as not forced.
    defaultCode = settings.attribute("default").as_string(defaultCode.c_str());
    forceCode = settings.attribute("force").as_string();
    for (pugi::xml_node alias = settings.first_child(); alias; alias = alias.next_sibling()) {
        pugi::xml_attribute first = alias.first_attribute();
        if (alias.type() == pugi::node_element && first)
            m_aliases.emplace(first.name(), first.value());
    }
}

// Aliases are tried before the codes and followed one step only. With ids en, ru, de and an alias
// rus for ru, "rus" gives 1 and resolved becomes "ru"; on failure resolved is left untouched.
int Language::getLanguageIndex(std::string_view code, std::string* resolved) const
{
    std::string name(code);
    if (auto alias = m_aliases.find(name); alias != m_aliases.end())
        name = alias->second;
    auto ids = m_texts.find(kIdRow);
    if (ids == m_texts.end())
        return -1;
    for (size_t i = 0; i < ids->second.size(); ++i) {
        if (ids->second[i] == name) {
            if (resolved)
                *resolved = name;
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Language::set(std::string_view code)
{
    if (m_texts.empty())
        return;
    if (apply(code))
        return;
    // Falling back exactly once: "en" may itself be unknown (or an alias of an unknown code).
    engine::log("Language: [%.*s] is no known language, trying %.*s", static_cast<int>(code.size()), code.data(),
                static_cast<int>(kFallback.size()), kFallback.data());
    if (code == kFallback || !apply(kFallback))
        engine::log("Language: %.*s is no known language either; the language stays [%s]",
                    static_cast<int>(kFallback.size()), kFallback.data(), m_current.c_str());
}

bool Language::apply(std::string_view code)
{
    // Nothing is changed until the code is known, so a failed call leaves the present language
    // whole. The resolved code is stored, not the alias, and pushevent() comes last, when macros
    // and column already agree.
    std::string resolved;
    int column = getLanguageIndex(code, &resolved);
    if (column < 0)
        return false;
    storeLanguage(resolved);
    xmlLoader::macros::set("LOCALE", resolved);
    xmlLoader::macros::set("LOCALE_DIR", resolved + "/");
    m_current = resolved;
    m_column = column;
    pushevent();
    return true;
}

std::vector<std::string> Language::getLanguages() const
{
    auto row = m_texts.find("id");
    return row == m_texts.end() ? std::vector<std::string>{} : row->second;
}

// Only names the next code, without switching to it. After the last code, or when the current one
// is not in the row, it starts again from the first.
std::string Language::nextLanguage() const
{
    const std::vector<std::string> codes = getLanguages();
    if (codes.empty())
        return m_current;
    auto it = std::find(codes.begin(), codes.end(), m_current);
    return it == codes.end() || it + 1 == codes.end() ? codes.front() : *(it + 1);
}

// A found text is looked up again as a key, and parts between two # signs are looked up on their
// own. With a = "#b#!" and b = "Hi", string("a", 3) expands "#b#!" at depth 2 and "b" at depth 1,
// giving "Hi!". The falling depth also ends texts that refer to each other in a circle.
std::string Language::string(std::string_view key, int depth) const
{
    if (depth <= 0 || m_column < 0)
        return std::string(key);

    if (auto row = m_texts.find(key); row != m_texts.end()) {
        // Every row is meant to have a text per language; a short row reads as empty.
        const auto& texts = row->second;
        std::string text = static_cast<size_t>(m_column) < texts.size() ? texts[m_column] : std::string();
        return string(xmlLoader::macros::parse(text), depth - 1);
    }

    std::string out;
    std::string_view rest = key;
    for (;;) {
        size_t open = rest.find('#');
        if (open == std::string_view::npos)
            break;
        size_t close = rest.find('#', open + 1);
        // A # without a partner stays in the text as it is.
        if (close == std::string_view::npos)
            break;
        out.append(rest.substr(0, open));
        out += string(rest.substr(open + 1, close - open - 1), depth - 1);
        rest = rest.substr(close + 1);
    }
    out.append(rest);
    return out;
}

std::string Language::codeForDeviceLanguage(std::string_view deviceCode)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kCodes{{
        {"en", "en"},
        {"zh", "ch"},
        {"fr", "fr"},
        {"it", "it"},
        {"de", "de"},
        {"es", "es"},
        {"nl", "nl"},
        {"ru", "ru"},
        {"ko", "ko"},
        {"ja", "ja"},
        {"hu", "hu"},
        {"pt", "pt"},
        {"no", "no"},
        {"nb", "no"},
        {"pl", "pl"},
        {"tr", "tr"},
        {"uk", "uk"},
        {"nn", "no"},
    }};
    // Devices may report "pt-BR" or "zh_CN"; only the language part counts.
    std::string_view language = deviceCode.substr(0, deviceCode.find_first_of("-_"));
    for (const auto& [device, game] : kCodes) {
        if (language == device)
            return std::string(game);
    }
    return {};
}
