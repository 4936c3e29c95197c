// Reads one line of JSON holding a flat object (string keys; string, number,
// true, false or null values) into a map, values as their text. Anything else
// is not a flat JSON object: none.
#pragma once
#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace sw_test {

namespace detail {

// Moves at to the next character that is not white space or to text.size(), so callers must check
// the range before they read text[at].
inline void skipSpace(std::string_view text, size_t& at)
{
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
}

// Expects at on the opening quote and leaves it just past the closing one, with the escapes
// decoded. After a failure at stays where reading stopped, so the caller has to give up rather
// than try again.
inline std::optional<std::string> readString(std::string_view text, size_t& at)
{
    if (at >= text.size() || text[at] != '"')
        return std::nullopt;
    std::string out;
    for (++at; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            ++at;
            return out;
        }
        if (static_cast<unsigned char>(c) < 0x20)
            return std::nullopt;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++at >= text.size())
            return std::nullopt;
        switch (text[at]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
            // Here at stands on the u and the last digit is at + 4, which must still be an index
            // inside the text. With the u at 2, the digits fill 3 to 6.
            if (at + 4 >= text.size())
                return std::nullopt;
            const std::string hex(text.substr(at + 1, 4));
            char* end = nullptr;
            const long code = std::strtol(hex.c_str(), &end, 16);
            if (*end != '\0' || code > 0x7f) // the game escapes only control bytes
                return std::nullopt;
            out += static_cast<char>(code);
            // Stops on the last digit, since the loop's own ++at then steps past it.
            at += 4;
            break;
        }
        default: return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace detail

// The kind of a value is lost: an unquoted 1 and a quoted "1" both come out as the text 1.
inline std::optional<std::map<std::string, std::string>> parseJsonObject(std::string_view text)
{
    std::map<std::string, std::string> object;
    size_t at = 0;
    detail::skipSpace(text, at);
    if (at >= text.size() || text[at++] != '{')
        return std::nullopt;
    detail::skipSpace(text, at);
    if (at < text.size() && text[at] == '}') {
        ++at;
    } else {
        for (;;) {
            detail::skipSpace(text, at);
            auto key = detail::readString(text, at);
            detail::skipSpace(text, at);
            if (!key || at >= text.size() || text[at++] != ':')
                return std::nullopt;
            detail::skipSpace(text, at);
            std::optional<std::string> value;
            if (at < text.size() && text[at] == '"') {
                value = detail::readString(text, at);
            } else {
                const size_t start = at;
                while (at < text.size() && text[at] != ',' && text[at] != '}' &&
                       !std::isspace(static_cast<unsigned char>(text[at])))
                    ++at;
                const std::string raw(text.substr(start, at - start));
                char* end = nullptr;
                // A number counts only if strtod stops at the terminator: 1.5 does, while 12x
                // stops at the x and is refused. A missing value leaves raw empty and is refused
                // too.
                if (raw == "true" || raw == "false" || raw == "null" ||
                    (!raw.empty() && (std::strtod(raw.c_str(), &end), *end == '\0')))
                    value = raw;
            }
            // emplace reports false for a key already present, so a repeated key refuses the whole
            // line instead of keeping either value.
            if (!value || !object.emplace(*key, *value).second)
                return std::nullopt;
            detail::skipSpace(text, at);
            if (at < text.size() && text[at] == ',') {
                // A key must follow a comma: in {"a":1,} the next round meets the brace,
                // readString fails and the line is refused.
                ++at;
                continue;
            }
            if (at < text.size() && text[at] == '}') {
                ++at;
                break;
            }
            return std::nullopt;
        }
    }
    detail::skipSpace(text, at);
    return at == text.size() ? std::optional(object) : std::nullopt;
}

} // namespace sw_test
