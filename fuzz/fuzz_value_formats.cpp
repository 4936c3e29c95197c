// Every value parser on the same arbitrary text, plus the invariants that
// hold for any input: random ranges stay in range, parameter collections
// survive their own text form.
#include "engine/base/Log.h"
#include "engine/scene/Node.h"
#include "framework/base/IntrusivePtr.h"
#include "framework/base/ParamCollection.h"
#include "framework/base/ValueFormats.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {
struct Tree {
    IntrusivePtr<engine::Node> root = engine::Node::create(), a = engine::Node::create(), c = engine::Node::create();
    Tree()
    {
        a->setName("a");
        c->setName("c");
        root->addChild(a.get());
        a->addChild(c.get());
    }
};
// Whether after has the opposite sign of before; zero and NaN have no side.
bool flipped(float after, float before)
{
    return after != 0 && !std::isnan(after) && (after < 0) != (before < 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (engine::setLogEcho(false), setDesignResolutionOverride(engine::Size(1366, 768)), true);
    (void)ready;
    static Tree tree;

    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)strToInt(text);
    (void)strToBool(text);
    (void)strToPoint(text);
    (void)strToSize(text);
    (void)strToRect(text);
    (void)strToColor3B(text);
    (void)strToColor4B(text);
    (void)strToBlendFunc(text);

    float value = strToFloat(text);
    size_t dots = text.find("..");
    if (dots != std::string_view::npos) {
        float a = std::strtof(std::string(text.substr(0, dots)).c_str(), nullptr);
        float b = std::strtof(std::string(text.substr(dots + 2)).c_str(), nullptr);
        if (std::isfinite(a) && std::isfinite(b) && std::isfinite(b - a) && a < b && !(value >= a && value < b))
            std::abort();
    }

    Strech rule = strToStrech(text);
    // A negative target size is a deliberate mirror; any other stretch keeps the orientation.
    bool positiveTarget = rule.boundingSize.width >= 0 && rule.boundingSize.height >= 0;
    for (engine::Size content : {engine::Size(0, 10), engine::Size(40, 20), engine::Size(3, 1e-30f)}) {
        for (float scale : {1.f, -2.f}) {
            auto result = detail::strechScale(rule, content, scale, -scale);
            if (positiveTarget && result && (flipped(result->x, scale) || flipped(result->y, -scale)))
                std::abort(); // a stretch never turns a node around
        }
    }

    ParamCollection params(text);
    if (ParamCollection(params.string()) != params)
        std::abort();

    (void)getNodeByPath(tree.root.get(), text);
    (void)getNodeByPath(tree.c.get(), text);
    return 0;
}
