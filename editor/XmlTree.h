// A level file's sections as plain values: an element keeps its tag, its
// attributes as written (unknown ones included, in file order) and its child
// elements, so an edit can compare, copy and undo whole sections, and a
// section written back says everything the file said about it.
#pragma once
#include <pugixml.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct XmlElement {
    std::string tag;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<XmlElement> children;

    [[nodiscard]] const std::string* attribute(std::string_view name) const;
    [[nodiscard]] float number(std::string_view name, float fallback = 0) const;
    // Replaces the value in place, or appends the attribute.
    void set(std::string_view name, std::string value);
    void erase(std::string_view name);
    [[nodiscard]] XmlElement* child(std::string_view tag);
    [[nodiscard]] const XmlElement* child(std::string_view tag) const;

    bool operator==(const XmlElement&) const = default;
};

// Element children only: comments and text inside a section are not kept.
[[nodiscard]] XmlElement toXmlElement(const pugi::xml_node& node);

// The element as text, its first line unindented, every further line with
// indent repeated depth times and more for the children.
[[nodiscard]] std::string writeXmlElement(const XmlElement& element, std::string_view indent, int depth,
                                          std::string_view newline);

// Where the root's child elements sit in the file's text.
struct XmlTextLayout {
    struct Child {
        std::string tag;
        size_t begin = 0; // at its '<'
        size_t end = 0;   // past its last '>'
    };
    std::vector<Child> children;
    size_t rootClose = 0; // at the '<' of the root's end tag
    std::string indent;   // the file's indentation of the root's children
    std::string newline;
};

// Nothing when the text is not one well-formed root element.
[[nodiscard]] std::optional<XmlTextLayout> layoutOf(std::string_view text);

// Numbers as the level files write them: one decimal at most, no trailing ".0".
[[nodiscard]] std::string formatCoordinate(float value);
