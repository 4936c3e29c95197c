/*
 * Turns parsed XML nodes into plain value trees, turns those trees back into text, and finds where
 * the root's children sit in a file's raw text. The value side goes from toXmlElement through
 * edits to writeXmlElement and needs no parser once the tree is built. layoutOf works on the text
 * alone in one forward scan with a depth counter. Its offsets index the exact text it was given,
 * so an edit to that text makes them stale.
 */
#include "editor/XmlTree.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

// Returns a pointer into the attribute list, so it must not be kept across a set() that appends or
// an erase().
const std::string* XmlElement::attribute(std::string_view name) const
{
    for (const auto& [key, value] : attributes)
        if (key == name)
            return &value;
    return nullptr;
}

// Reads the leading number and ignores what follows, so "12px" gives 12. A missing, empty or
// non-numeric value gives the fallback.
float XmlElement::number(std::string_view name, float fallback) const
{
    const std::string* text = attribute(name);
    if (!text || text->empty())
        return fallback;
    char* end = nullptr;
    const float value = std::strtof(text->c_str(), &end);
    // strtof leaves end at the start of the text when it converted nothing, which tells "abc"
    // apart from a real "0".
    return end == text->c_str() ? fallback : value;
}

void XmlElement::set(std::string_view name, std::string value)
{
    for (auto& [key, old] : attributes) {
        if (key == name) {
            old = std::move(value);
            return;
        }
    }
    // New names go last, so the attributes already there keep their order when written back.
    attributes.emplace_back(std::string(name), std::move(value));
}

void XmlElement::erase(std::string_view name)
{
    std::erase_if(attributes, [&](const auto& a) { return a.first == name; });
}

XmlElement* XmlElement::child(std::string_view name)
{
    for (XmlElement& c : children)
        if (c.tag == name)
            return &c;
    return nullptr;
}

const XmlElement* XmlElement::child(std::string_view name) const
{
    for (const XmlElement& c : children)
        if (c.tag == name)
            return &c;
    return nullptr;
}

// Copies every name and value out of the node, so the result does not depend on the pugixml
// document's lifetime.
XmlElement toXmlElement(const pugi::xml_node& node)
{
    XmlElement element;
    element.tag = node.name();
    for (const pugi::xml_attribute& a : node.attributes())
        element.attributes.emplace_back(a.name(), a.value());
    for (const pugi::xml_node& child : node.children())
        if (child.type() == pugi::node_element)
            element.children.push_back(toXmlElement(child));
    return element;
}

namespace {

// Line breaks and tabs are written as character references because an XML parser turns raw ones
// inside an attribute value into spaces.
void escapeInto(std::string& out, std::string_view value)
{
    for (char c : value) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        case '\t': out += "&#9;"; break;
        default: out += c;
        }
    }
}

// Writes the start tag without indentation, because the caller has already placed it. With depth
// 1, child lines get two indents and the end tag gets one.
void writeInto(std::string& out, const XmlElement& element, std::string_view indent, int depth,
               std::string_view newline)
{
    out += '<';
    out += element.tag;
    for (const auto& [name, value] : element.attributes) {
        out += ' ';
        out += name;
        out += "=\"";
        escapeInto(out, value);
        out += '"';
    }
    if (element.children.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    for (const XmlElement& child : element.children) {
        out += newline;
        for (int i = 0; i <= depth; ++i)
            out += indent;
        writeInto(out, child, indent, depth + 1, newline);
    }
    out += newline;
    for (int i = 0; i < depth; ++i)
        out += indent;
    out += "</";
    out += element.tag;
    out += '>';
}

bool isNameChar(char c) { return c != '>' && c != '/' && c != ' ' && c != '\t' && c != '\n' && c != '\r'; }

} // namespace

std::string writeXmlElement(const XmlElement& element, std::string_view indent, int depth, std::string_view newline)
{
    std::string out;
    writeInto(out, element, indent, depth, newline);
    return out;
}

// Walks from one '<' to the next. For "<a>\n\t<b/>\n</a>" it records child b from 5 to 9, indent
// "\t" and rootClose 10.
std::optional<XmlTextLayout> layoutOf(std::string_view text)
{
    XmlTextLayout layout;
    // A single CRLF anywhere selects CRLF for the whole file.
    layout.newline = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    int depth = 0;
    bool rootSeen = false;
    size_t childBegin = 0;
    std::string childTag;
    size_t pos = 0;
    auto skipTo = [&](std::string_view end) {
        const size_t found = text.find(end, pos);
        if (found == std::string_view::npos)
            return false;
        pos = found + end.size();
        return true;
    };
    while ((pos = text.find('<', pos)) != std::string_view::npos) {
        const std::string_view rest = text.substr(pos);
        // Comments and CDATA are tested before the general "<!" case, since they may contain a '>'
        // that does not end them.
        if (rest.starts_with("<?")) {
            if (!skipTo("?>"))
                return std::nullopt;
        } else if (rest.starts_with("<!--")) {
            if (!skipTo("-->"))
                return std::nullopt;
        } else if (rest.starts_with("<![CDATA[")) {
            if (!skipTo("]]>"))
                return std::nullopt;
        } else if (rest.starts_with("<!")) {
            if (!skipTo(">"))
                return std::nullopt;
        } else if (rest.starts_with("</")) {
            const size_t begin = pos;
            if (!skipTo(">") || depth == 0)
                return std::nullopt;
            --depth;
            // Depth 1 after the decrement means a direct child of the root has just closed. Deeper
            // elements never overwrite childBegin and childTag, so both still describe its start
            // tag.
            if (depth == 1)
                layout.children.push_back({childTag, childBegin, pos});
            if (depth == 0)
                layout.rootClose = begin;
        } else {
            const size_t begin = pos;
            size_t nameEnd = pos + 1;
            while (nameEnd < text.size() && isNameChar(text[nameEnd]))
                ++nameEnd;
            const std::string tag(text.substr(pos + 1, nameEnd - pos - 1));
            // The tag ends at the first '>' outside a quoted value.
            char quote = 0;
            size_t i = nameEnd;
            for (; i < text.size(); ++i) {
                if (quote) {
                    if (text[i] == quote)
                        quote = 0;
                } else if (text[i] == '"' || text[i] == '\'') {
                    quote = text[i];
                } else if (text[i] == '>') {
                    break;
                }
            }
            if (i >= text.size() || tag.empty())
                return std::nullopt;
            pos = i + 1;
            const bool empty = text[i - 1] == '/';
            // A second element at depth 0 would be a second root.
            if (depth == 0 && rootSeen)
                return std::nullopt;
            if (depth == 0)
                rootSeen = true;
            if (depth == 1) {
                childBegin = begin;
                childTag = tag;
                if (layout.indent.empty()) {
                    const size_t lineStart = text.rfind('\n', begin);
                    if (lineStart != std::string_view::npos)
                        layout.indent = std::string(text.substr(lineStart + 1, begin - lineStart - 1));
                }
            }
            if (empty) {
                if (depth == 1)
                    layout.children.push_back({tag, begin, pos});
                // An empty root has nowhere to put a section.
                if (depth == 0)
                    return std::nullopt;
            } else {
                ++depth;
            }
        }
    }
    if (!rootSeen || depth != 0)
        return std::nullopt;
    // A first child on the root's own line can pick up markup instead of blanks: in
    // "\n<a><b/></a>" the indent reads "<a>". Such text, or none at all, falls back to a tab.
    if (layout.indent.empty() || layout.indent.find_first_not_of(" \t") != std::string::npos)
        layout.indent = "\t";
    return layout;
}

// Rounds to tenths before printing, so halves go away from zero: 0.25 gives "0.3", where printf
// alone would usually give "0.2". 5 prints as "5.0" and is cut to "5".
std::string formatCoordinate(float value)
{
    const double rounded = std::round(static_cast<double>(value) * 10.0) / 10.0;
    char buffer[48];
    // A small negative such as -0.04 rounds to -0, which would print with its sign; it is replaced
    // by plain 0.
    std::snprintf(buffer, sizeof buffer, "%.1f", rounded == 0 ? 0.0 : rounded);
    std::string text = buffer;
    if (text.ends_with(".0"))
        text.resize(text.size() - 2);
    return text;
}
