#pragma once
// A node and its subtree as far as the loader sets them, one line a node,
// for comparing trees built two ways.
#include "engine/scene/Node.h"

#include <cstdio>
#include <string>
#include <typeinfo>

namespace sw_test {

inline std::string describeTree(const engine::Node* node, int indent = 0)
{
    if (!node)
        return "none\n";
    char line[384];
    std::snprintf(line, sizeof line,
                  "%*s%s name=%s pos=%gx%g tag=%d z=%d scale=%gx%g opacity=%d visible=%d center=%gx%g "
                  "color=%u,%u,%u\n",
                  indent, "", typeid(*node).name(), node->getName().c_str(), node->getPosition().x,
                  node->getPosition().y, node->getTag(), node->getLocalZOrder(), node->getScaleX(), node->getScaleY(),
                  node->getOpacity(), node->isVisible(), node->getAnchorPoint().x, node->getAnchorPoint().y,
                  node->getColor().r, node->getColor().g, node->getColor().b);
    std::string out = line;
    for (const auto& child : node->getChildren())
        out += describeTree(child.get(), indent + 2);
    return out;
}

} // namespace sw_test
