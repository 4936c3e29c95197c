/*
 * Stores typed values as text in the shared XML document and builds level progress on top of them.
 * A write turns its value into text, finds or creates the key's element under the current node and
 * sets its attribute; a read takes the same path and parses the text, or the caller's default. The
 * current node depends on the document and the selected profile, so it is resolved again when
 * either changes. Changes stay in memory until a save, which auto-save runs after each write.
 */
#include "progress/store/kxUserData.h"

#include "progress/store/UserDataFile.h"

#include "framework/base/ValueFormats.h"

#include <algorithm>
#include <charconv>
#include <limits>

Observer<void()> kxUserData::onChangeProfile;

namespace {

constexpr std::string_view kEscapedPrefix = "key:";

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNameStart(char c) { return isAsciiLetter(c) || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || isDigit(c) || c == '-' || c == '.'; }
// Kept as they are inside an escaped name; "." introduces an escape.
bool isEscapedChar(char c) { return isAsciiLetter(c) || isDigit(c) || c == '_' || c == '-'; }

bool isPlainName(std::string_view key)
{
    return !key.empty() && isNameStart(key.front()) && std::all_of(key.begin() + 1, key.end(), isNameChar);
}

// Index 2, mode 1 and "scores_" give "level_2mode_1scores_". Saved files hold these names, so a
// changed format would leave old progress unread.
std::string levelKey(int index, int mode, std::string_view suffix)
{
    return "level_" + std::to_string(index) + "mode_" + std::to_string(mode) + std::string(suffix);
}

template <class T>
T parseInteger(std::string_view text)
{
    // Decimal with optional sign and leading blanks; anything after the digits
    // is ignored; out-of-range values are held at the type's limits.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned long long magnitude = 0;
    bool overflow = false;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(first, last, magnitude);
    // Text without digits, such as "", "-" or "abc", reads as 0. On overflow from_chars still
    // moves end past the digits, so a too large number gets beyond this check.
    if (end == first)
        return T{0};
    overflow = ec == std::errc::result_out_of_range;
    constexpr auto maxValue = static_cast<unsigned long long>(std::numeric_limits<T>::max());
    if (negative) {
        if constexpr (std::is_unsigned_v<T>) {
            return T{0};
        } else {
            // The negative range reaches one further than the positive: for int, maxValue is
            // 2147483647 and minMagnitude 2147483648. Magnitudes from there on return the minimum
            // directly, so the negation below never meets a value that long long cannot hold.
            constexpr unsigned long long minMagnitude = maxValue + 1;
            if (overflow || magnitude >= minMagnitude)
                return std::numeric_limits<T>::min();
            return static_cast<T>(-static_cast<long long>(magnitude));
        }
    }
    if (overflow || magnitude > maxValue)
        return std::numeric_limits<T>::max();
    return static_cast<T>(magnitude);
}

} // namespace

kxUserData::kxUserData()
{
    s_instance = this;
    // Without a stored number this writes 0 + 1 = 1. No profile is set yet, so it goes on "root",
    // and m_autoSave is still false, so no save follows.
    write("session_number", get<int>("session_number", 0) + 1);
}

kxUserData::~kxUserData()
{
    // A newer store may have taken the pointer, and destroying an older one must not clear it.
    if (s_instance == this)
        s_instance = nullptr;
}

void kxUserData::clear()
{
    __userdata::clearDoc();
    refreshXmlNode();
}

bool kxUserData::save() { return __userdata::saveDoc(); }

bool kxUserData::saveLater() { return __userdata::saveDocLater(); }

pugi::xml_node kxUserData::getCurrentXmlNode()
{
    // m_nodeDoc shares ownership, so the document behind m_node lives on until the refresh even
    // after openDoc starts returning another one; comparing the pointers shows the switch.
    if (!m_node || m_nodeDoc != __userdata::openDoc())
        refreshXmlNode();
    return m_node;
}

void kxUserData::setCurrentXmlNode(pugi::xml_node /*node*/) {}

void kxUserData::refreshXmlNode()
{
    m_nodeDoc = __userdata::openDoc();
    pugi::xml_node root = m_nodeDoc->child("root");
    if (!root)
        root = m_nodeDoc->append_child("root");
    // The profile name is escaped like a key, and its element is created on selection, before any
    // value is written to it.
    m_node = m_profile.empty() ? root : keyNode(root, m_profile, true);
}

// "1.5" starts with a digit, so it becomes "key:1.2E5"; the "." is escaped too, which keeps it
// apart from the dots that introduce hex digits. An empty key gives just "key:".
std::string kxUserData::elementName(std::string_view key)
{
    if (isPlainName(key))
        return std::string(key);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string name(kEscapedPrefix);
    for (char c : key) {
        if (isEscapedChar(c)) {
            name.push_back(c);
        } else {
            const auto byte = static_cast<unsigned char>(c);
            name.push_back('.');
            name.push_back(kHex[byte >> 4]);
            name.push_back(kHex[byte & 15]);
        }
    }
    return name;
}

pugi::xml_node kxUserData::keyNode(pugi::xml_node node, std::string_view key, bool create)
{
    const std::string name = elementName(key);
    pugi::xml_node element = node.child(name.c_str());
    if (!element && name != key && !key.empty()) {
        // Files written before keys were escaped may hold such a key under its
        // own name (pugixml reads some of them back, ":" and non-ASCII names).
        element = node.child(std::string(key).c_str());
        // Renaming on the first write keeps the value and avoids a second element for the same
        // key: "a:b" becomes "key:a.3Ab". A read leaves the old name in place.
        if (element && create)
            element.set_name(name.c_str());
    }
    if (!element && create)
        element = node.append_child(name.c_str());
    return element;
}

void kxUserData::write(std::string_view key, std::string_view text)
{
    pugi::xml_node element = keyNode(getCurrentXmlNode(), key, true);
    pugi::xml_attribute value = element.attribute("value");
    if (!value)
        value = element.append_attribute("value");
    value.set_value(std::string(text).c_str());
    if (m_autoSave)
        save();
}

void kxUserData::write(std::string_view key, bool value) { write(key, toText(value)); }
void kxUserData::write(std::string_view key, int value) { write(key, toText(value)); }
void kxUserData::write(std::string_view key, unsigned value) { write(key, toText(value)); }
void kxUserData::write(std::string_view key, long long value) { write(key, toText(value)); }
void kxUserData::write(std::string_view key, unsigned long long value) { write(key, toText(value)); }
void kxUserData::write(std::string_view key, float value) { write(key, toText(value)); }

std::string kxUserData::get_str(std::string_view key, std::string_view defaultValue)
{
    pugi::xml_node element = keyNode(getCurrentXmlNode(), key, false);
    pugi::xml_attribute value = element.attribute("value");
    // Tests whether the attribute exists, not its content: a stored empty text is returned as it
    // is. A missing element yields a null attribute in pugixml, so it needs no check of its own.
    return value ? std::string(value.value()) : std::string(defaultValue);
}

void kxUserData::commondata_write(std::string_view key, std::string_view text)
{
    onRoot([&] { write(key, text); });
}

std::string kxUserData::commondata_get_str(std::string_view key, std::string_view defaultValue)
{
    return onRoot([&] { return get_str(key, defaultValue); });
}

void kxUserData::setProfile(std::string_view name)
{
    // m_profile goes first because refreshXmlNode reads it, and the event last so that listeners
    // already read the new profile's values.
    m_profile = name;
    refreshXmlNode();
    onChangeProfile.pushevent();
}

void kxUserData::lang_set(std::string_view code) { write("userlanguage", code); }
std::string kxUserData::lang_get() { return get_str("userlanguage", ""); }
int kxUserData::getSessionNumber() { return get<int>("session_number", 0); }

int kxUserData::level_getCountPassed() { return get<int>("level_passed", 0); }
void kxUserData::level_setCountPassed(int count) { write("level_passed", count); }

int kxUserData::level_incrementPassed()
{
    const int count = level_getCountPassed() + 1;
    level_setCountPassed(count);
    return count;
}

void kxUserData::level_complite(int index)
{
    write("level_" + std::to_string(index) + "complite_", "complite_yes");
    // The count moves only when the next level in order is finished: with 3 passed, index 3 makes
    // it 4, while replaying 1 or finishing 5 sets just the flag.
    if (index == level_getCountPassed())
        level_incrementPassed();
}

bool kxUserData::level_isComplite(int index)
{
    return get_str("level_" + std::to_string(index) + "complite_", "") == "complite_yes";
}

void kxUserData::level_setLastLaunchMode(int mode) { write("level_launchmode", mode); }
int kxUserData::level_getLastLaunchMode() { return get<int>("level_launchmode", 0); }

int kxUserData::level_getScoresByIndex(int index, int mode) { return get<int>(levelKey(index, mode, "scores_"), 0); }

void kxUserData::level_setScoresByIndex(int index, int mode, int stars)
{
    // Read before the write, since the first-win test below needs the old score. With 2 stored, 1
    // star changes nothing; with 0 stored, 2 stars are written and the replay count is saved.
    const int stored = level_getScoresByIndex(index, mode);
    if (stars >= stored)
        write(levelKey(index, mode, "scores_"), stars);
    if (stored == 0 && stars > 0)
        level_saveReplayCountBeforeWin(index, mode);
}

int kxUserData::level_getReplayCount(int index, int mode) { return get<int>(levelKey(index, mode, "replay_"), 0); }

int kxUserData::level_incReplayCount(int index, int mode)
{
    const int count = level_getReplayCount(index, mode) + 1;
    write(levelKey(index, mode, "replay_"), count);
    return count;
}

int kxUserData::level_getReplayCountSmart(int index, int mode)
{
    return get<int>(levelKey(index, mode, "replay_smart"), 0);
}

int kxUserData::level_incReplayCountSmart(int index, int mode)
{
    const int count = level_getReplayCountSmart(index, mode) + 1;
    write(levelKey(index, mode, "replay_smart"), count);
    return count;
}

int kxUserData::level_getReplayCountBeforeWin(int index, int mode)
{
    return get<int>(levelKey(index, mode, "replaybw_"), 0);
}

void kxUserData::level_saveReplayCountBeforeWin(int index, int mode)
{
    // Fixed once it is non-zero: a first win after 4 replays stores 4, and later calls leave it. A
    // stored 0 can still be replaced by a later call.
    if (level_getReplayCountBeforeWin(index, mode) == 0)
        write(levelKey(index, mode, "replaybw_"), level_getReplayCount(index, mode));
}

std::string kxUserData::toText(bool value) { return boolToStr(value); }
std::string kxUserData::toText(int value) { return std::to_string(value); }
std::string kxUserData::toText(unsigned value) { return std::to_string(value); }
std::string kxUserData::toText(long long value) { return std::to_string(value); }
std::string kxUserData::toText(unsigned long long value) { return std::to_string(value); }

std::string kxUserData::toText(float value)
{
    // The shortest fixed-point text that reads back as the same float.
    char buffer[64];
    // Fixed notation can be long: the largest float takes 39 digits and the smallest 45 decimals,
    // and 64 bytes hold either with its sign.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc())
        return "0";
    return std::string(buffer, end);
}

// The general template has no body, so get<T> links only for the types specialised from here on.
template <>
bool kxUserData::fromText<bool>(std::string_view text)
{
    return strToBool(text);
}

template <>
int kxUserData::fromText<int>(std::string_view text)
{
    return parseInteger<int>(text);
}

template <>
unsigned kxUserData::fromText<unsigned>(std::string_view text)
{
    return parseInteger<unsigned>(text);
}

template <>
long long kxUserData::fromText<long long>(std::string_view text)
{
    return parseInteger<long long>(text);
}

template <>
unsigned long long kxUserData::fromText<unsigned long long>(std::string_view text)
{
    return parseInteger<unsigned long long>(text);
}

template <>
float kxUserData::fromText<float>(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    // from_chars accepts "-" but not "+", so a plus is skipped by hand.
    if (i < text.size() && text[i] == '+')
        ++i;
    float value = 0.f;
    // from_chars ignores the locale, so "0.5" reads the same everywhere.
    auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range)
        return 0.f;
    if (ec != std::errc() || end == text.data() + i)
        return 0.f;
    return value;
}
