#include "engine/base/Log.h"
#include "framework/base/ByteWindow.h"
#include "framework/base/TextScan.h"
#include "framework/xmlLoader.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

ParamCollection& table()
{
    static ParamCollection macros;
    return macros;
}

// Bumped by every change to the table: siblings in a file mostly refer to
// the same macro, so the last name looked up is kept with its value until then.
uint64_t g_tableVersion = 1;

struct LastLookup {
    uint64_t version = 0;
    std::string name;
    const std::string* value = nullptr; // none: not defined
    bool valueHasMark = false;          // whether the value holds a '#'
};

LastLookup g_last;

[[gnu::noinline]] const LastLookup& lookUpAgain(std::string_view name)
{
    LastLookup& last = g_last;
    auto it = table().find(name);
    last.version = g_tableVersion;
    last.name.assign(name);
    last.value = it == table().end() ? nullptr : &it->second;
    last.valueHasMark = last.value && last.value->find('#') != std::string::npos;
    return last;
}

[[gnu::always_inline]] inline const LastLookup& lookUp(std::string_view name)
{
    if (g_last.version == g_tableVersion && textscan::equalShort(g_last.name, name))
        return g_last;
    return lookUpAgain(name);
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
    ++g_tableVersion;
    table().set(name, value);
}

std::string xmlLoader::macros::get(std::string_view name) { return table().get(name); }

bool xmlLoader::macros::has(std::string_view name) { return table().has(name); }

void xmlLoader::macros::erase(std::string_view name)
{
    ++g_tableVersion;
    auto it = table().find(name);
    if (it != table().end())
        table().erase(it);
}

void xmlLoader::macros::clear()
{
    ++g_tableVersion;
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

namespace {

// Copies n bytes, from one to two words' worth, as a word from each end
// (they overlap when n is under two words).
template <class Word>
[[gnu::always_inline]] inline void copyEnds(char* to, const char* from, size_t n)
{
    Word first, last;
    std::memcpy(&first, from, sizeof first);
    std::memcpy(&last, from + n - sizeof last, sizeof last);
    std::memcpy(to, &first, sizeof first);
    std::memcpy(to + n - sizeof last, &last, sizeof last);
}

// Copies a short piece, up to 16 bytes, in at most two moves a side rather
// than a call.
[[gnu::always_inline]] inline void copyShort(char* to, const char* from, size_t n)
{
    if (n >= 8)
        copyEnds<uint64_t>(to, from, n);
    else if (n >= 4)
        copyEnds<uint32_t>(to, from, n);
    else if (n >= 2)
        copyEnds<uint16_t>(to, from, n);
    else if (n == 1)
        *to = *from;
}

// The common shape, "a##name##b" with no other '#' in the text or in the
// name's value, its marks at open and close: the expansion is one lookup and
// cannot go further, so it needs none of the checks the general path makes.
// false when the value holds a mark of its own. A short expansion goes into
// joined (48 bytes) where there is one, else into storage; result views it.
[[gnu::always_inline]] inline bool expandReference(std::string_view text, size_t open, size_t close,
                                                   std::string& storage, char* joined, std::string_view& result)
{
    const std::string_view name = text.substr(open + 2, close - open - 2);
    const std::string_view after = text.substr(close + 2);
    const LastLookup& found = lookUp(name);
    const std::string_view value = found.value ? std::string_view(*found.value) : name;
    // An undefined name has no '#', as the marks found were all of the text's.
    if (found.valueHasMark)
        return false;
    const size_t size = open + value.size() + after.size();
    if (open <= 16 && value.size() <= 16 && after.size() <= 16) {
        // Most are short: put together with no string to grow.
        char local[48];
        char* out = joined ? joined : local;
        copyShort(out, text.data(), open);
        copyShort(out + open, value.data(), value.size());
        copyShort(out + open + value.size(), after.data(), after.size());
        if (joined) {
            result = std::string_view(joined, size);
        } else {
            storage.assign(local, size);
            result = storage;
        }
        return true;
    }
    if (size > text.size() + xmlLoader::macros::kMaxGrowth)
        return false;
    storage.reserve(size);
    storage.assign(text.data(), open);
    storage.append(value);
    storage.append(after);
    result = storage;
    return true;
}

std::string_view expandText(std::string_view text, std::string& storage, char* joined);

} // namespace

std::string_view xmlLoader::macros::expand(std::string_view text, std::string& storage)
{
    return expandText(text, storage, nullptr);
}

std::string_view xmlLoader::macros::expand(std::string_view text, Scratch& scratch)
{
    return expandText(text, scratch.storage, scratch.bytes);
}

namespace {

std::string_view expandText(std::string_view text, std::string& storage, char* joined)
{
    std::string_view result;
    if (text.empty())
        return text;
    // A short text's marks at once, from a window that may reach past it.
    if (text.size() <= ByteWindow::kSize && textscan::windowFits(text.data(), ByteWindow::kSize)) {
        const uint32_t marks = ByteWindow(text.data()).equal('#') & ((uint32_t{1} << text.size()) - 1);
        if (marks == 0)
            return text;
        // Two pairs of adjacent marks and no other.
        const auto open = static_cast<size_t>(std::countr_zero(marks));
        const uint32_t rest = marks & ~(uint32_t{3} << open);
        const auto close = static_cast<size_t>(std::countr_zero(rest | (uint32_t{1} << 31)));
        if (((marks >> open) & 3) == 3 && rest && ((rest >> close) & 3) == 3 && (rest & ~(uint32_t{3} << close)) == 0 &&
            expandReference(text, open, close, storage, joined, result))
            return result;
    } else {
        // One pass finds the marks.
        size_t marks[4];
        size_t count = 0;
        for (size_t i = 0; i < text.size() && count <= 4; ++i)
            if (text[i] == '#') {
                if (count < 4)
                    marks[count] = i;
                ++count;
            }
        if (count == 0)
            return text;
        if (count == 4 && marks[1] == marks[0] + 1 && marks[3] == marks[2] + 1 &&
            expandReference(text, marks[0], marks[2], storage, joined, result))
            return result;
    }
    if (text.find("##") == std::string_view::npos)
        return text;
    expandInto(text, storage);
    return storage;
}

} // namespace

std::string xmlLoader::macros::parse(std::string_view text)
{
    std::string result;
    if (text.find("##") == std::string_view::npos)
        result.assign(text);
    else
        expandInto(text, result);
    return result;
}
