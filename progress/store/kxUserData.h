// The generic key/value store over the user-data document: typed reads and
// writes of text values, profiles, and the level-progress keys.
//
// Every key is one element under the current node ("root", or the element of
// the selected profile) holding its value in the attribute "value". Numbers
// are decimal, booleans "yes"/"no"; "yes", "Yes", "true" and "True" read as
// true. Keys that are not plain XML names are stored under an escaped name
// (see elementName), so no key can make the save file unreadable.
#pragma once
#include "framework/base/Observer.h"

#include <pugixml.hpp>

#include <memory>
#include <string>
#include <string_view>

class kxUserData {
public:
    kxUserData();
    virtual ~kxUserData();
    kxUserData(const kxUserData&) = delete;
    kxUserData& operator=(const kxUserData&) = delete;

    virtual void clear();
    // Writes the document to the save file; false when it could not be written
    // (logged; the data stays in memory and the next save tries again).
    virtual bool save();
    // Hands a snapshot to the save writer instead, which writes it off the
    // frame; false only when this run cannot save (logged).
    bool saveLater();
    virtual pugi::xml_node getCurrentXmlNode();
    virtual void setCurrentXmlNode(pugi::xml_node node);

    // The most recently constructed store.
    [[nodiscard]] static kxUserData* getInstance() { return s_instance; }
    // Called after the profile changed.
    static Observer<void()> onChangeProfile;

    void setAutoSave(bool autoSave) { m_autoSave = autoSave; }
    [[nodiscard]] bool isAutoSave() const { return m_autoSave; }

    void write(std::string_view key, std::string_view text);
    void write(std::string_view key, const std::string& text) { write(key, std::string_view(text)); }
    void write(std::string_view key, const char* text) { write(key, std::string_view(text)); }
    void write(std::string_view key, bool value);
    void write(std::string_view key, int value);
    void write(std::string_view key, unsigned value);
    void write(std::string_view key, long long value);
    void write(std::string_view key, unsigned long long value);
    void write(std::string_view key, float value);

    [[nodiscard]] std::string get_str(std::string_view key, std::string_view defaultValue = {});
    // T is bool, int, unsigned, long long, unsigned long long or float.
    template <class T>
    [[nodiscard]] T get(std::string_view key, T defaultValue);

    // The same on "root" whatever the profile.
    void commondata_write(std::string_view key, std::string_view text);
    [[nodiscard]] std::string commondata_get_str(std::string_view key, std::string_view defaultValue = {});
    template <class T>
    void commondata_write(std::string_view key, T value);
    template <class T>
    [[nodiscard]] T commondata_get(std::string_view key, T defaultValue);

    void setProfile(std::string_view name);
    [[nodiscard]] const std::string& getProfile() const { return m_profile; }

    void lang_set(std::string_view code);
    [[nodiscard]] std::string lang_get();
    [[nodiscard]] int getSessionNumber();

    [[nodiscard]] int level_getCountPassed();
    void level_setCountPassed(int count);
    int level_incrementPassed();
    void level_complite(int index);
    [[nodiscard]] bool level_isComplite(int index);
    void level_setLastLaunchMode(int mode);
    [[nodiscard]] int level_getLastLaunchMode();
    [[nodiscard]] int level_getScoresByIndex(int index, int mode);
    void level_setScoresByIndex(int index, int mode, int stars);
    [[nodiscard]] int level_getReplayCount(int index, int mode);
    int level_incReplayCount(int index, int mode);
    [[nodiscard]] int level_getReplayCountSmart(int index, int mode);
    int level_incReplayCountSmart(int index, int mode);
    [[nodiscard]] int level_getReplayCountBeforeWin(int index, int mode);
    void level_saveReplayCountBeforeWin(int index, int mode);

    // The element name a key is stored under: the key itself when it is a
    // plain XML name (ASCII letter or "_", then letters, digits, "_", "-",
    // "."), otherwise "key:" followed by the key with every other byte
    // written as "." and two hex digits. Plain names never hold ":", so the
    // two forms cannot meet.
    [[nodiscard]] static std::string elementName(std::string_view key);

    // The text forms of typed values.
    [[nodiscard]] static std::string toText(bool value);
    [[nodiscard]] static std::string toText(int value);
    [[nodiscard]] static std::string toText(unsigned value);
    [[nodiscard]] static std::string toText(long long value);
    [[nodiscard]] static std::string toText(unsigned long long value);
    [[nodiscard]] static std::string toText(float value);
    template <class T>
    [[nodiscard]] static T fromText(std::string_view text);

protected:
    void refreshXmlNode();

private:
    // The element of key under node; with create, made when missing.
    [[nodiscard]] static pugi::xml_node keyNode(pugi::xml_node node, std::string_view key, bool create);
    // Runs op with the current node on "root", then puts the profile back.
    template <class Op>
    auto onRoot(Op&& op);

    bool m_autoSave = false;
    std::string m_profile;
    pugi::xml_node m_node;
    // The document m_node belongs to; a cleared or reopened document makes it stale.
    std::shared_ptr<pugi::xml_document> m_nodeDoc;

    static inline kxUserData* s_instance = nullptr;
};

template <>
bool kxUserData::fromText<bool>(std::string_view text);
template <>
int kxUserData::fromText<int>(std::string_view text);
template <>
unsigned kxUserData::fromText<unsigned>(std::string_view text);
template <>
long long kxUserData::fromText<long long>(std::string_view text);
template <>
unsigned long long kxUserData::fromText<unsigned long long>(std::string_view text);
template <>
float kxUserData::fromText<float>(std::string_view text);

template <class T>
T kxUserData::get(std::string_view key, T defaultValue)
{
    return fromText<T>(get_str(key, toText(defaultValue)));
}

template <class Op>
auto kxUserData::onRoot(Op&& op)
{
    std::string profile = std::move(m_profile);
    m_profile.clear();
    refreshXmlNode();
    struct Restore {
        kxUserData* self;
        std::string profile;
        ~Restore()
        {
            self->m_profile = std::move(profile);
            self->refreshXmlNode();
        }
    } restore{this, std::move(profile)};
    return op();
}

template <class T>
void kxUserData::commondata_write(std::string_view key, T value)
{
    onRoot([&] { write(key, value); });
}

template <class T>
T kxUserData::commondata_get(std::string_view key, T defaultValue)
{
    return onRoot([&] { return get<T>(key, defaultValue); });
}
