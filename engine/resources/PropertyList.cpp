/*
 * Turns XML property list text into a tree of PlistValue nodes and answers lookups on that tree.
 * Loading finds the file and hands its text to the parser, which lets pugixml build a document and
 * passes the first element under the plist root to a Reader. The Reader descends by recursion; a
 * structural error gives up the whole result, while an unreadable number is kept as text. The
 * finished tree is read through conversions with a fallback and through key lookups that rely on
 * sorted entries.
 */
#include "engine/resources/PropertyList.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace engine {
namespace {

std::string_view trim(std::string_view s)
{
    const char* space = " \t\r\n";
    size_t b = s.find_first_not_of(space);
    if (b == std::string_view::npos)
        return {};
    size_t e = s.find_last_not_of(space);
    return s.substr(b, e - b + 1);
}

// Accepts the text only when from_chars consumes all of it, so "12" gives 12 while "12px" and
// "12.5" give nothing, as does a value beyond 64 bits.
std::optional<int64_t> parseInteger(std::string_view s)
{
    s = trim(s);
    // from_chars does not accept a leading plus sign, so it is dropped first.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty())
        return std::nullopt;
    return v;
}

std::optional<double> parseReal(std::string_view s)
{
    s = trim(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

class Reader {
public:
    explicit Reader(std::string_view source) : m_source(source) {}

    std::optional<PlistValue> read(const pugi::xml_node& node, int depth)
    {
        // The top element is read at depth 0 and a dict or array reads its children at depth + 1,
        // so an element at depth 128 is still read and one at 129 fails the document.
        if (depth > PropertyList::kMaxDepth) {
            fail(engine::format("nesting deeper than %d levels", PropertyList::kMaxDepth));
            return std::nullopt;
        }
        std::string_view name = node.name();
        if (name == "dict")
            return readDict(node, depth);
        if (name == "array")
            return readArray(node, depth);
        if (name == "string" || name == "date" || name == "data")
            return PlistValue::makeString(node.text().get());
        if (name == "integer") {
            // "7" becomes an Integer, "7.5" falls through to a Real, and "abc" ends up as a String
            // after a warning.
            if (auto v = parseInteger(node.text().get()))
                return PlistValue::makeInteger(*v);
            // Some writers put reals in <integer>; keep the number.
            if (auto r = parseReal(node.text().get()))
                return PlistValue::makeReal(*r);
            warn(engine::format("bad integer \"%s\" kept as text", node.text().get()));
            return PlistValue::makeString(node.text().get());
        }
        if (name == "real") {
            if (auto v = parseReal(node.text().get()))
                return PlistValue::makeReal(*v);
            warn(engine::format("bad real \"%s\" kept as text", node.text().get()));
            return PlistValue::makeString(node.text().get());
        }
        if (name == "true")
            return PlistValue::makeBoolean(true);
        if (name == "false")
            return PlistValue::makeBoolean(false);
        // Unlike a bad number, an unknown element is not kept as text: the null result travels up
        // through the callers and the whole document is refused.
        fail(engine::format("unknown element <%s>", node.name()));
        return std::nullopt;
    }

    void fail(const std::string& detail)
    {
        if (m_failed)
            return;
        m_failed = true;
        log("PropertyList: [%.*s] is not a valid property list: %s", static_cast<int>(m_source.size()),
            m_source.data(), detail.c_str());
    }

    // Logs the first warning of a document and drops the rest, so a file full of bad numbers does
    // not flood the log. Unlike fail, it does not go with a null result.
    void warn(const std::string& detail)
    {
        if (m_warned)
            return;
        m_warned = true;
        log("PropertyList: [%.*s]: %s", static_cast<int>(m_source.size()), m_source.data(), detail.c_str());
    }

private:
    // Takes the element children in pairs, a key and the next element after it, and reads the
    // value by recursion through read. Entries are gathered in document order, which makeDict
    // needs to tell which of equal keys came last.
    std::optional<PlistValue> readDict(const pugi::xml_node& node, int depth)
    {
        std::vector<PlistValue::Entry> entries;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element)
                continue;
            if (std::strcmp(child.name(), "key") != 0) {
                fail(engine::format("<%s> where a <key> was expected", child.name()));
                return std::nullopt;
            }
            pugi::xml_node valueNode = child.next_sibling();
            while (valueNode && valueNode.type() != pugi::node_element)
                valueNode = valueNode.next_sibling();
            if (!valueNode) {
                fail(engine::format("key \"%s\" has no value", child.text().get()));
                return std::nullopt;
            }
            auto value = read(valueNode, depth + 1);
            if (!value)
                return std::nullopt;
            entries.emplace_back(child.text().get(), std::move(*value));
            // Moves on to the value so that the loop's next_sibling lands on the following key;
            // without it the value would be taken for a key and refused.
            child = valueNode;
        }
        return PlistValue::makeDict(std::move(entries));
    }

    std::optional<PlistValue> readArray(const pugi::xml_node& node, int depth)
    {
        std::vector<PlistValue> items;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element)
                continue;
            auto value = read(child, depth + 1);
            if (!value)
                return std::nullopt;
            items.push_back(std::move(*value));
        }
        return PlistValue::makeArray(std::move(items));
    }

    std::string_view m_source;
    bool m_failed = false;
    bool m_warned = false;
};

// One shared empty value, so operator[] can return a reference even when there is nothing to refer
// to.
const PlistValue& noneValue()
{
    static const PlistValue none;
    return none;
}

} // namespace

PlistValue PlistValue::makeString(std::string text)
{
    PlistValue v;
    v.m_type = Type::String;
    v.m_text = std::move(text);
    return v;
}

// Fills m_real as well, so asReal needs no conversion for integers. Beyond 2^53 the double may be
// rounded, while m_integer stays exact.
PlistValue PlistValue::makeInteger(int64_t value)
{
    PlistValue v;
    v.m_type = Type::Integer;
    v.m_integer = value;
    v.m_real = static_cast<double>(value);
    return v;
}

PlistValue PlistValue::makeReal(double value)
{
    PlistValue v;
    v.m_type = Type::Real;
    v.m_real = value;
    return v;
}

PlistValue PlistValue::makeBoolean(bool value)
{
    PlistValue v;
    v.m_type = Type::Boolean;
    v.m_integer = value ? 1 : 0;
    v.m_real = v.m_integer;
    return v;
}

PlistValue PlistValue::makeArray(std::vector<PlistValue> items)
{
    PlistValue v;
    v.m_type = Type::Array;
    v.m_items = std::move(items);
    return v;
}

PlistValue PlistValue::makeDict(std::vector<Entry> entries)
{
    PlistValue v;
    v.m_type = Type::Dict;
    // The sort must be stable: equal keys then keep their document order and the last one wins
    // below. With a=1, b=2, a=3 the sorted run is a=1, a=3, b=2 and the result is a=3, b=2. The
    // binary search in operator[] depends on this order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.first < b.first; });
    // Keep the last of equal keys, as a reader that overwrites would.
    for (auto& entry : entries) {
        if (!v.m_entries.empty() && v.m_entries.back().first == entry.first)
            v.m_entries.back() = std::move(entry);
        else
            v.m_entries.push_back(std::move(entry));
    }
    return v;
}

std::string PlistValue::asString(std::string_view fallback) const
{
    switch (m_type) {
    case Type::String:
        return m_text;
    case Type::Integer:
        return std::to_string(m_integer);
    case Type::Real: {
        char buffer[64];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, m_real);
        return ec == std::errc() ? std::string(buffer, end) : std::string(fallback);
    }
    case Type::Boolean:
        return m_integer ? "true" : "false";
    default:
        return std::string(fallback);
    }
}

int64_t PlistValue::asInteger(int64_t fallback) const
{
    switch (m_type) {
    case Type::Integer:
    case Type::Boolean:
        return m_integer;
    // The limits lie just inside the int64_t range of about 9.223e18; the cast drops the fraction,
    // so 2.9 gives 2 and -2.9 gives -2.
    case Type::Real:
        // Out-of-range reals would be undefined as integers.
        if (m_real >= -9.2e18 && m_real <= 9.2e18)
            return static_cast<int64_t>(m_real);
        return fallback;
    case Type::String: {
        // Tried as an integer first, because a detour through double would lose digits of large
        // values; "12.7" fails here and comes out of the second attempt as 12.
        if (auto v = parseInteger(m_text))
            return *v;
        if (auto r = parseReal(m_text); r && *r >= -9.2e18 && *r <= 9.2e18)
            return static_cast<int64_t>(*r);
        return fallback;
    }
    default:
        return fallback;
    }
}

// Narrows the result of asInteger; a value that does not fit, such as 3000000000, gives the
// fallback rather than a wrapped number.
int PlistValue::asInt(int fallback) const
{
    int64_t v = asInteger(fallback);
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(v);
}

double PlistValue::asReal(double fallback) const
{
    switch (m_type) {
    case Type::Integer:
    case Type::Real:
    case Type::Boolean:
        return m_real;
    case Type::String:
        return parseReal(m_text).value_or(fallback);
    default:
        return fallback;
    }
}

bool PlistValue::asBool(bool fallback) const
{
    switch (m_type) {
    case Type::Boolean:
    case Type::Integer:
        return m_integer != 0;
    case Type::Real:
        return m_real != 0;
    // Matched by exact spelling after trimming, so "True" or "2" gives the fallback, although an
    // Integer 2 is true.
    case Type::String: {
        std::string_view t = trim(m_text);
        if (t == "true" || t == "YES" || t == "yes" || t == "1")
            return true;
        if (t == "false" || t == "NO" || t == "no" || t == "0")
            return false;
        return fallback;
    }
    default:
        return fallback;
    }
}

// The reference points into this value or at the shared None value, so chained lookups such as
// a["x"]["y"] work when x is missing. A found entry is valid only while this value lives
// unchanged.
const PlistValue& PlistValue::operator[](std::string_view key) const
{
    if (m_type != Type::Dict)
        return noneValue();
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                               [](const Entry& e, std::string_view k) { return e.first < k; });
    if (it == m_entries.end() || it->first != key)
        return noneValue();
    return it->second;
}

std::optional<PlistValue> PropertyList::parse(std::string_view text, std::string_view source)
{
    const int name = static_cast<int>(source.size());
    pugi::xml_document doc;
    pugi::xml_parse_result result = doc.load_buffer(text.data(), text.size());
    if (!result) {
        log("PropertyList: cannot parse [%.*s]: %s at offset %lld", name, source.data(), result.description(),
            static_cast<long long>(result.offset));
        return std::nullopt;
    }
    pugi::xml_node root = doc.child("plist");
    if (!root) {
        log("PropertyList: [%.*s] has no <plist> root element", name, source.data());
        return std::nullopt;
    }
    // Only the first element under plist is read; later siblings are ignored.
    pugi::xml_node top = root.first_child();
    while (top && top.type() != pugi::node_element)
        top = top.next_sibling();
    if (!top) {
        log("PropertyList: [%.*s] is an empty property list", name, source.data());
        return std::nullopt;
    }
    Reader reader(source);
    return reader.read(top, 0);
}

std::optional<PlistValue> PropertyList::load(std::string_view path)
{
    std::string full = FileUtils::shared().fullPathForFilename(path);
    if (full.empty()) {
        log("PropertyList: cannot find file [%.*s]", static_cast<int>(path.size()), path.data());
        return std::nullopt;
    }
    // An empty string is the one sign of failure looked at here, so an empty file and a failed
    // read are reported alike.
    std::string text = FileUtils::shared().getStringFromFile(full);
    if (text.empty()) {
        log("PropertyList: file [%s] is empty or unreadable", full.c_str());
        return std::nullopt;
    }
    return parse(text, full);
}

} // namespace engine
