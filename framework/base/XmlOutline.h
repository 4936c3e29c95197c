#pragma once
// The outline of an XML text: its elements, their attributes, and where each
// element lies in the text, read in one pass without building a document.
// Node files are read this way because a file is loaded once and dropped,
// and its attributes are all the loader wants of most of its elements.
//
// Only a plain subset of XML is read: elements and attributes, white space,
// comments, text, and a leading UTF-8 declaration. Whatever the full parser
// would rewrite or might read differently (entity references, CDATA, a
// doctype, processing instructions, tabs or line breaks inside a value,
// another encoding, anything malformed) makes read() refuse the text, and the
// caller parses it fully instead. What read() accepts, the full parser reads
// as the same elements with the same attributes in the same order.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class XmlOutline {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    struct Attribute {
        std::string_view name, value;
        bool hash = false; // whether the value holds a '#' (macro references start with two)
    };

    struct Element {
        std::string_view tag;
        uint32_t firstAttribute = 0, attributeCount = 0;
        uint32_t firstChild = kNone, nextSibling = kNone;
        uint32_t begin = 0, end = 0; // the element's bytes, from '<' to past its last '>'
    };

    // false when the text is outside the subset; the outline is then empty.
    bool read(std::string_view text);

    // The document's element; kNone before a successful read.
    [[nodiscard]] uint32_t root() const { return m_elements.empty() ? kNone : 0; }
    [[nodiscard]] const Element& element(uint32_t index) const { return m_elements[index]; }
    [[nodiscard]] std::span<const Attribute> attributes(const Element& e) const
    {
        return {m_attributes.data() + e.firstAttribute, e.attributeCount};
    }
    // The text read, which every view of the outline points into.
    [[nodiscard]] std::string_view source() const { return m_text; }
    // The element as written, to be parsed on its own.
    [[nodiscard]] std::string_view text(const Element& e) const { return m_text.substr(e.begin, e.end - e.begin); }

private:
    std::string_view m_text;
    std::vector<Element> m_elements;
    std::vector<Attribute> m_attributes;
};
