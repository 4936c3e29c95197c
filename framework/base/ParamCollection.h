// An ordered text-to-text map with a one-line text form used all over the XML:
// "key:value,key2:value2". Entries split at their first colon; in values the
// byte 0x01 stands for a comma, so a value can hold commas.
#pragma once
#include <map>
#include <string>
#include <string_view>

class ParamCollection : public std::map<std::string, std::string, std::less<>> {
public:
    ParamCollection() = default;
    ParamCollection(std::string_view text) { parse(text); }
    ParamCollection(const char* text) : ParamCollection(std::string_view(text ? text : "")) {}

    // Adds the entries of text; a later entry replaces an earlier one with
    // the same key, entries with an empty key are skipped.
    void parse(std::string_view text);
    // The text form; commas inside values are written as 0x01.
    [[nodiscard]] std::string string() const;

    [[nodiscard]] std::string get(std::string_view key, std::string_view fallback = {}) const;
    [[nodiscard]] bool has(std::string_view key) const { return find(key) != end(); }
    void set(std::string_view key, std::string_view value) { insert_or_assign(std::string(key), std::string(value)); }
};
