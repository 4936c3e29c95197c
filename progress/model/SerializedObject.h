// The common base of the upgrade data and the player's upgrade model: a type
// name, XML serialisation both ways, equality and an intrusive reference count.
#pragma once
#include "framework/base/IntrusivePtr.h"

#include <pugixml.hpp>

#include <cstdint>
#include <map>
#include <string>

namespace tz {

class SerializedObject {
public:
    SerializedObject() = default;
    // A copy is a new object with its own single reference.
    SerializedObject(const SerializedObject&) {}
    SerializedObject& operator=(const SerializedObject&) { return *this; }
    virtual ~SerializedObject() = default;

    virtual void retain() { ++m_refs; }
    virtual void release()
    {
        if (--m_refs == 0)
            delete this;
    }
    [[nodiscard]] virtual std::string get_type() const { return "SerializedObject"; }
    virtual void serialize(pugi::xml_node node) const {}
    // Every field is read afresh: what the element lacks takes its default.
    virtual void deserialize(const pugi::xml_node& node) {}

    bool operator==(const SerializedObject& other) const { return get_type() == other.get_type(); }

    [[nodiscard]] uint32_t referenceCount() const { return m_refs; }

private:
    uint32_t m_refs = 1;
};

// Maps are lists of "pair" elements: attribute "key" and one child "value".
template <class T>
using Map = std::map<std::string, IntrusivePtr<T>>;

template <class T>
void serializeMap(pugi::xml_node node, const Map<T>& map)
{
    for (const auto& [key, object] : map) {
        pugi::xml_node pair = node.append_child("pair");
        pair.append_attribute("key").set_value(key.c_str());
        pugi::xml_node value = pair.append_child("value");
        if (object)
            object->serialize(value);
    }
}

// A later pair with the same key replaces an earlier one.
template <class T>
void deserializeMap(const pugi::xml_node& node, Map<T>& map)
{
    map.clear();
    for (pugi::xml_node pair : node.children("pair")) {
        auto object = make_intrusive<T>();
        object->deserialize(pair.child("value"));
        map.insert_or_assign(pair.attribute("key").as_string(), std::move(object));
    }
}

template <class T>
bool equalMaps(const Map<T>& a, const Map<T>& b)
{
    if (a.size() != b.size())
        return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        if (i->first != j->first || !i->second != !j->second)
            return false;
        if (i->second && !(*i->second == *j->second))
            return false;
    }
    return true;
}

} // namespace tz
