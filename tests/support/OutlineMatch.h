#pragma once
// Whether an outline reads a text as the full parser does: the same
// elements, nested the same way, with the same attributes in the same order.
#include "framework/base/XmlOutline.h"

#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace sw_test {

// "" when the element itself agrees: tag and attributes.
inline std::string elementMismatch(const XmlOutline& outline, uint32_t index, const pugi::xml_node& element)
{
    const XmlOutline::Element& e = outline.element(index);
    if (e.tag != element.name())
        return "tag " + std::string(e.tag) + " against " + element.name();
    pugi::xml_attribute a = element.first_attribute();
    for (const XmlOutline::Attribute& mine : outline.attributes(e)) {
        if (!a)
            return "extra attribute " + std::string(mine.name) + " on " + element.name();
        if (mine.name != a.name() || mine.value != a.value())
            return "attribute " + std::string(mine.name) + "=" + std::string(mine.value) + " against " + a.name() +
                "=" + a.value();
        if (mine.hash != (mine.value.find('#') != std::string_view::npos))
            return "attribute " + std::string(mine.name) + " says wrongly whether its value holds a '#'";
        a = a.next_attribute();
    }
    if (a)
        return "missing attribute " + std::string(a.name()) + " on " + element.name();
    return {};
}

// "" when the whole subtree agrees, else what differs first. Each element's
// own text must also parse alone to the same element (compared without its
// subtree, which the walk compares anyway).
inline std::string outlineMismatch(const XmlOutline& outline, uint32_t index, const pugi::xml_node& element)
{
    if (std::string why = elementMismatch(outline, index, element); !why.empty())
        return why;
    uint32_t child = outline.element(index).firstChild;
    for (pugi::xml_node c = element.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        if (child == XmlOutline::kNone)
            return std::string("missing child ") + c.name() + " of " + element.name();
        if (std::string why = outlineMismatch(outline, child, c); !why.empty())
            return why;
        pugi::xml_document alone;
        std::string_view text = outline.text(outline.element(child));
        if (!alone.load_buffer(text.data(), text.size()))
            return "the text of " + std::string(c.name()) + " does not parse alone";
        if (std::string why = elementMismatch(outline, child, alone.first_child()); !why.empty())
            return "alone: " + why;
        child = outline.element(child).nextSibling;
    }
    if (child != XmlOutline::kNone)
        return "extra child " + std::string(outline.element(child).tag) + " of " + element.name();
    return {};
}

// "" when the outline refused the text or reads it as the parser does.
inline std::string outlineMismatch(std::string_view text)
{
    XmlOutline outline;
    if (!outline.read(text))
        return {};
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size()))
        return "the outline read a text the parser refuses";
    pugi::xml_node root = doc.document_element();
    if (!root)
        return "the parser found no element";
    return outlineMismatch(outline, outline.root(), root);
}

} // namespace sw_test
