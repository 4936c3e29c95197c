#include "engine/base/Log.h"
#include "framework/xmlLoader.h"

#include <array>

namespace {

ParamCollection& table()
{
    static ParamCollection macros;
    return macros;
}

// Why an expansion was abandoned; the caller then keeps the text as given.
enum class Abort { none, cycle, depth, size };

struct Expansion {
    // Macros whose values are being expanded, outermost first (their keys in
    // the table); bounded by the depth limit, so kept inline rather than on
    // the heap, and left uninitialised past activeCount.
    std::array<const std::string*, xmlLoader::macros::kMaxDepth> active;
    size_t activeCount = 0;
    size_t maxLength = 0;
    int references = 0;
    Abort abort = Abort::none;
    std::string culprit;

    bool fail(Abort why, std::string_view name)
    {
        abort = why;
        culprit = name;
        return false;
    }

    bool isActive(const std::string& key) const
    {
        for (size_t i = 0; i < activeCount; ++i)
            if (active[i] == &key)
                return true;
        return false;
    }

    // Expands text in place; false when the expansion had to be abandoned.
    bool expand(std::string& text)
    {
        size_t from = 0;
        for (;;) {
            size_t open = text.find("##", from);
            if (open == std::string::npos)
                return true;
            size_t close = text.find("##", open + 2);
            if (close == std::string::npos)
                return true;
            // A view: the text does not change until the reference is replaced.
            const std::string_view name = std::string_view(text).substr(open + 2, close - open - 2);
            if (++references > xmlLoader::macros::kMaxReferences)
                return fail(Abort::size, name);

            auto it = table().find(name);
            if (it == table().end()) {
                // An undefined name stands for itself: only the marks go.
                if (text.size() - 4 > maxLength)
                    return fail(Abort::size, name);
                text.erase(close, 2);
                text.erase(open, 2);
            } else {
                // Expanding a macro's value is deterministic, so meeting the
                // macro again inside its own value would never end.
                if (isActive(it->first))
                    return fail(Abort::cycle, name);
                if (activeCount >= active.size())
                    return fail(Abort::depth, name);
                const std::string& defined = it->second;
                if (defined.find("##") == std::string::npos) {
                    // Nothing in it to expand, so no copy to expand it in.
                    if (text.size() - (close + 2 - open) + defined.size() > maxLength)
                        return fail(Abort::size, name);
                    text.replace(open, close + 2 - open, defined);
                } else {
                    std::string value = defined;
                    active[activeCount++] = &it->first;
                    bool ok = expand(value);
                    --activeCount;
                    if (!ok)
                        return false;
                    if (text.size() - (close + 2 - open) + value.size() > maxLength)
                        return fail(Abort::size, name);
                    text.replace(open, close + 2 - open, value);
                }
            }
            // Start again where the reference began, not past the value: an
            // unpaired "##" or a last '#' the value leaves may pair with the
            // text after it. The text before is unchanged and holds no "##",
            // nor a '#' just before the reference (the search would have
            // stopped there), so this is starting from the beginning.
            from = open > 0 ? open - 1 : 0;
        }
    }
};

} // namespace

void xmlLoader::macros::set(std::string_view name, std::string_view value)
{
    table().set(name, value);
}

std::string xmlLoader::macros::get(std::string_view name) { return table().get(name); }

bool xmlLoader::macros::has(std::string_view name) { return table().has(name); }

void xmlLoader::macros::erase(std::string_view name)
{
    auto it = table().find(name);
    if (it != table().end())
        table().erase(it);
}

void xmlLoader::macros::clear()
{
    table().clear();
}

namespace {

// Expands text into result; on a fault, logs it and leaves the text as given.
void expandInto(std::string_view text, std::string& result)
{
    result.assign(text);
    Expansion expansion;
    expansion.maxLength = text.size() + xmlLoader::macros::kMaxGrowth;
    if (expansion.expand(result))
        return;

    switch (expansion.abort) {
    case Abort::cycle:
        engine::log("macro [%s] refers back to itself; text left unexpanded", expansion.culprit.c_str());
        break;
    case Abort::depth:
        engine::log("macro [%s] nests deeper than %d levels; text left unexpanded", expansion.culprit.c_str(),
                    xmlLoader::macros::kMaxDepth);
        break;
    default:
        engine::log("macro [%s] expands too far; text left unexpanded", expansion.culprit.c_str());
        break;
    }
    result.assign(text);
}

} // namespace

std::string_view xmlLoader::macros::expand(std::string_view text, std::string& storage)
{
    if (text.find("##") == std::string_view::npos)
        return text;
    expandInto(text, storage);
    return storage;
}

std::string xmlLoader::macros::parse(std::string_view text)
{
    std::string result;
    if (text.find("##") == std::string_view::npos)
        result.assign(text);
    else
        expandInto(text, result);
    return result;
}
