// XML property lists (the dict/array/string/integer/real/true/false documents
// that sprite-sheet atlases and particle files use) read into a small value tree.
// Lookups are lenient: a number stored as text still reads as a number.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class PlistValue {
public:
    enum class Type { None, Dict, Array, String, Integer, Real, Boolean };
    using Entry = std::pair<std::string, PlistValue>;

    PlistValue() = default;
    static PlistValue makeString(std::string text);
    static PlistValue makeInteger(int64_t value);
    static PlistValue makeReal(double value);
    static PlistValue makeBoolean(bool value);
    static PlistValue makeArray(std::vector<PlistValue> items);
    // Entries are sorted by key; of several entries with one key the last one stays.
    static PlistValue makeDict(std::vector<Entry> entries);

    [[nodiscard]] Type type() const { return m_type; }
    [[nodiscard]] bool isNone() const { return m_type == Type::None; }
    [[nodiscard]] bool isDict() const { return m_type == Type::Dict; }
    [[nodiscard]] bool isArray() const { return m_type == Type::Array; }
    [[nodiscard]] bool isString() const { return m_type == Type::String; }
    [[nodiscard]] bool isNumber() const { return m_type == Type::Integer || m_type == Type::Real; }

    // Conversions: numbers, booleans and numeric text convert into each other;
    // anything else gives the fallback.
    [[nodiscard]] std::string asString(std::string_view fallback = {}) const;
    [[nodiscard]] int64_t asInteger(int64_t fallback = 0) const;
    [[nodiscard]] double asReal(double fallback = 0) const;
    [[nodiscard]] float asFloat(float fallback = 0) const { return static_cast<float>(asReal(fallback)); }
    [[nodiscard]] int asInt(int fallback = 0) const;
    [[nodiscard]] bool asBool(bool fallback = false) const;

    // Dict access; a missing key (or a non-dict) gives the None value.
    [[nodiscard]] const PlistValue& operator[](std::string_view key) const;
    [[nodiscard]] bool has(std::string_view key) const { return !(*this)[key].isNone(); }
    [[nodiscard]] const std::vector<Entry>& entries() const { return m_entries; }

    // Array access.
    [[nodiscard]] const std::vector<PlistValue>& items() const { return m_items; }
    [[nodiscard]] size_t size() const { return m_type == Type::Dict ? m_entries.size() : m_items.size(); }

private:
    Type m_type = Type::None;
    std::string m_text;
    int64_t m_integer = 0;
    double m_real = 0;
    std::vector<PlistValue> m_items;
    std::vector<Entry> m_entries;
};

class PropertyList {
public:
    // Parses XML text; source names it in log lines. Null (logged) when the text
    // is no property list.
    static std::optional<PlistValue> parse(std::string_view text, std::string_view source = "<memory>");
    // Reads a file found along the search paths.
    static std::optional<PlistValue> load(std::string_view path);

    // Deeper nesting is refused rather than risking the stack.
    static constexpr int kMaxDepth = 128;
};

} // namespace engine
