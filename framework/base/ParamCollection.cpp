/*
 * Converts between the map and its one-line text form, and looks values up with a fallback.
 */
#include "framework/base/ParamCollection.h"

#include <algorithm>

void ParamCollection::parse(std::string_view text)
{
    size_t start = 0;
    // Each pass moves start past a comma or past the end: "a:1,b" gives starts 0, 4 and 6, and 6
    // ends the loop. Empty text makes one pass whose empty key is skipped.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string_view::npos)
            comma = text.size();
        std::string_view entry = text.substr(start, comma - start);
        start = comma + 1;

        size_t colon = entry.find(':');
        // Without a colon the whole entry becomes the key, with an empty value.
        std::string_view key = entry.substr(0, colon);
        if (key.empty())
            continue;
        std::string value(colon == std::string_view::npos ? std::string_view{} : entry.substr(colon + 1));
        // Commas come back only after the split, so they cannot separate entries.
        std::replace(value.begin(), value.end(), '\x01', ',');
        set(key, value);
    }
}

std::string ParamCollection::string() const
{
    std::string out;
    for (const auto& [key, value] : *this) {
        if (!out.empty())
            out += ',';
        out += key;
        out += ':';
        for (char c : value)
            out += c == ',' ? '\x01' : c;
    }
    return out;
}

std::string ParamCollection::get(std::string_view key, std::string_view fallback) const
{
    auto it = find(key);
    return it == end() ? std::string(fallback) : it->second;
}
