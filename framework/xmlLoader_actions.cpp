// One-line action descriptions, e.g. Sequence[FadeIn[0.3],DelayTime[1],FadeOut[0.3]],
// parsed into engine actions. Numbers go through the float format, so a
// random range ("10..20") is drawn once, when the text is parsed.
#include "engine/actions/ActionAnimate.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/resources/Animation.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"
#include "framework/ActionEnable.h"
#include "framework/ImageManager.h"
#include "framework/base/ValueFormats.h"
#include "framework/xmlLoader.h"

#include <algorithm>
#include <functional>
#include <map>

using engine::IntrusivePtr;

namespace {

// Deeper descriptions are certainly broken and would only exhaust the stack.
constexpr int kMaxNesting = 64;
// A frame range that long is a typo, and checking each name costs a file lookup.
constexpr size_t kMaxFrames = 1000;

using ActionPtr = IntrusivePtr<engine::Action>;

// The name and arguments are views into the text given to describe(), so that text must outlive
// the Description. load_action() keeps one string alive while the whole tree of actions is built
// from it.
struct Description {
    std::string_view name;
    std::vector<std::string_view> args;

    // An argument that was not written reads as empty text, and number() and integer() pass that
    // on to the parsers, so a builder may ask for any index without checking the count.
    [[nodiscard]] std::string_view arg(size_t i) const { return i < args.size() ? args[i] : std::string_view(); }
    [[nodiscard]] float number(size_t i) const { return strToFloat(arg(i)); }
    [[nodiscard]] int integer(size_t i) const { return strToInt(arg(i)); }
    // Clamped before the cast, which would otherwise wrap: 300 gives 255 here and not 44, and -5
    // gives 0.
    [[nodiscard]] uint8_t byte(size_t i) const { return static_cast<uint8_t>(std::clamp(integer(i), 0, 255)); }
};

// The log format's %s needs a terminated string, which a view into a longer text is not, hence the
// copy.
std::string str(std::string_view text)
{
    return std::string(text);
}

// Splits at commas outside brackets.
std::vector<std::string_view> splitTopLevel(std::string_view text)
{
    std::vector<std::string_view> parts;
    // No text means no arguments, where the code below would give one empty argument.
    if (text.empty())
        return parts;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '[')
            ++depth;
        else if (c == ']')
            depth = std::max(depth - 1, 0);
        else if (c == ',' && depth == 0) {
            // Empty parts are kept, so later arguments stay at their positions: "1,,5" gives "1",
            // "" and "5". In "MoveBy[1,20,30],Hide" only the last comma is met at depth 0, which
            // gives two parts.
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(text.substr(start));
    return parts;
}

// Unlike splitTopLevel(), ignores brackets and drops empty pieces: ",a,,b" gives "a" and "b". It
// serves lists of frames, where an empty name or index would have no meaning.
std::vector<std::string_view> splitCommas(std::string_view text)
{
    std::vector<std::string_view> parts;
    while (!text.empty()) {
        size_t comma = text.find(',');
        if (comma != 0)
            parts.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return parts;
}

// Splits "MoveBy[1,20,30]" into the name MoveBy and three arguments, which stay unparsed text
// until a builder reads them. Text with no bracket, such as "Hide", is all name and has no
// arguments. Only an opening bracket that is never closed makes this fail.
bool describe(std::string_view text, Description& out)
{
    size_t open = text.find('[');
    if (open == std::string_view::npos) {
        out.name = text;
        return true;
    }
    out.name = text.substr(0, open);
    // The scan starts on the opening bracket, so depth becomes 1 at once and returns to 0 only at
    // its partner. In "Sequence[FadeIn[0.3],Hide]" the bracket after 0.3 takes depth from 2 to 1,
    // and the last one ends the scan.
    int depth = 0;
    size_t close = std::string_view::npos;
    for (size_t i = open; i < text.size(); ++i) {
        if (text[i] == '[') {
            ++depth;
        } else if (text[i] == ']' && --depth == 0) {
            close = i;
            break;
        }
    }
    if (close == std::string_view::npos) {
        engine::log("xmlLoader::load_action: unbalanced brackets in [%s]", str(text).c_str());
        return false;
    }
    // Trailing text is only reported; the action before it is still built.
    if (close + 1 != text.size())
        engine::log("xmlLoader::load_action: text after the arguments ignored in [%s]", str(text).c_str());
    out.args = splitTopLevel(text.substr(open + 1, close - open - 1));
    return true;
}

// Declared ahead because the grammar is recursive: build() calls a builder from the table, and
// builders of groups and wrappers call build() again for their inner actions.
ActionPtr build(std::string_view text, int depth);

// An action of another kind comes back null, just like text that could not be built, so callers
// have a single failure to test for. buildInterval() works the same way with a narrower type.
IntrusivePtr<engine::FiniteTimeAction> buildFinite(std::string_view text, int depth)
{
    return engine::dynamic_pointer_cast<engine::FiniteTimeAction>(build(text, depth));
}

IntrusivePtr<engine::ActionInterval> buildInterval(std::string_view text, int depth)
{
    return engine::dynamic_pointer_cast<engine::ActionInterval>(build(text, depth));
}

// --- frame animations ---

std::map<std::string, IntrusivePtr<engine::Animation>, std::less<>>& animationCache()
{
    // Lives from first use to the end of the process, and entries are never removed, so each
    // cached animation keeps its frames alive. The transparent comparator lets a view be looked up
    // without making a string.
    static std::map<std::string, IntrusivePtr<engine::Animation>, std::less<>> cache;
    return cache;
}

// The image manager's scoped atlases first, then the engine's shared cache.
IntrusivePtr<engine::SpriteFrame> knownFrame(const std::string& name)
{
    if (auto frame = ImageManager::shared().spriteFrame(name))
        return frame;
    return IntrusivePtr<engine::SpriteFrame>(engine::SpriteFrameCache::shared().getSpriteFrameByName(name));
}

bool isFrameKnown(const std::string& name)
{
    // An image file counts as well as a registered frame, because createAnimation() can make a
    // frame from the file. The two must accept the same sources, or indexed names would pass here
    // and fail there.
    return knownFrame(name) || engine::FileUtils::shared().isFileExist(name);
}

// The width is of the text as written, a minus sign included.
std::string padded(int index, size_t width)
{
    // Widened first: the smallest int has no positive counterpart.
    const long long value = index;
    std::string digits = std::to_string(value < 0 ? -value : value);
    const size_t sign = value < 0 ? 1 : 0;
    if (digits.size() + sign < width)
        digits.insert(0, width - digits.size() - sign, '0');
    return sign ? "-" + digits : digits;
}

// "stem.png,1:3,7" -> stem1.png, stem2.png, stem3.png, stem7.png; indexes
// padded to the longest number as written, so "08:10" keeps two digits.
std::vector<std::string> indexedFrames(std::string_view folder, std::vector<std::string_view> tokens)
{
    std::vector<std::string> names;
    if (tokens.empty())
        return names;
    std::string_view pattern = tokens.front();
    // Only the last dot starts the extension, so "run.a.png" splits into "run.a" and ".png", and
    // the number goes between them.
    size_t dot = pattern.rfind('.');
    std::string_view stem = dot == std::string_view::npos ? pattern : pattern.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? std::string_view() : pattern.substr(dot);

    struct Range {
        int from, to;
    };
    std::vector<Range> ranges;
    // One width serves all the ranges, so it has to be known before the first name is made; that
    // is why parsing and naming are separate loops. "8:10" has width 2 and gives 08, 09, 10, and
    // in "1:3,10" the first three become 01, 02, 03.
    size_t width = 0;
    for (size_t i = 1; i < tokens.size(); ++i) {
        std::string_view item = tokens[i];
        size_t colon = item.find(':');
        std::string_view first = item.substr(0, colon);
        // A single number is a range that starts and ends on itself.
        std::string_view last = colon == std::string_view::npos ? first : item.substr(colon + 1);
        width = std::max({width, first.size(), last.size()});
        ranges.push_back({strToInt(first), strToInt(last)});
    }

    std::string base = str(folder) + str(stem);
    size_t candidates = 0;
    for (const Range& range : ranges) {
        // A range may run backwards: "3:1" gives frames 3, 2, 1, which plays them in reverse.
        long long step = range.from <= range.to ? 1 : -1;
        // The end is tested after the name is made, so both ends are included and equal ends still
        // give one frame.
        for (long long index = range.from;; index += step) {
            // Counts names tried over all ranges, found or not, since it is the lookup that costs.
            // Names found before the limit are still used.
            if (++candidates > kMaxFrames) {
                engine::log("xmlLoader::load_action: more than %zu frames in [%s]; the rest ignored", kMaxFrames,
                            str(pattern).c_str());
                return names;
            }
            // An index without a frame or file is skipped with no message, so a range may have
            // gaps.
            std::string name = base + padded(static_cast<int>(index), width) + str(extension);
            if (isFrameKnown(name))
                names.push_back(std::move(name));
            if (index == range.to)
                break;
        }
    }
    return names;
}

std::vector<std::string> frameNames(std::string_view spec)
{
    if (spec.size() >= 2 && spec.front() == '[' && spec.back() == ']')
        spec = spec.substr(1, spec.size() - 2);
    std::string_view folder;
    if (spec.starts_with("folder:")) {
        size_t comma = spec.find(',');
        folder = spec.substr(7, comma == std::string_view::npos ? std::string_view::npos : comma - 7);
        spec = comma == std::string_view::npos ? std::string_view() : spec.substr(comma + 1);
    }
    std::vector<std::string> names;
    if (spec.starts_with("frames:")) {
        for (std::string_view name : splitCommas(spec.substr(7)))
            names.push_back(str(folder) + str(name));
    } else if (spec.starts_with("indexes:")) {
        names = indexedFrames(folder, splitCommas(spec.substr(8)));
    }
    return names;
}

// The duration covers the whole animation and is shared among the frames actually found: 0.6 over
// three frames is 0.2 each, but 0.3 each if one is missing.
IntrusivePtr<engine::Animation> createAnimation(const std::vector<std::string>& names, float duration)
{
    std::vector<IntrusivePtr<engine::SpriteFrame>> frames;
    for (const std::string& name : names) {
        IntrusivePtr<engine::SpriteFrame> frame = knownFrame(name);
        if (!frame && engine::FileUtils::shared().isFileExist(name)) {
            if (auto texture = engine::TextureCache::shared().addImage(name)) {
                frame = engine::make_intrusive<engine::SpriteFrame>();
                frame->init(texture);
            }
        }
        if (!frame) {
            engine::log("cannot create animation. Path [%s].", name.c_str());
            continue;
        }
        frames.push_back(std::move(frame));
    }
    // Also keeps the division below from having a zero divisor.
    if (frames.empty())
        return nullptr;
    auto animation = engine::make_intrusive<engine::Animation>();
    animation->init(frames, duration / static_cast<float>(frames.size()), 1);
    return animation;
}

ActionPtr buildAnimate(const Description& d)
{
    std::string_view spec = d.arg(1);
    auto& cache = animationCache();
    auto cached = cache.find(spec);
    IntrusivePtr<engine::Animation> animation;
    if (cached != cache.end()) {
        animation = cached->second;
    } else {
        // A failure is not cached, so the same description can succeed later, once its atlas has
        // been loaded.
        animation = createAnimation(frameNames(spec), d.number(0));
        if (!animation) {
            engine::log("xmlLoader::load_action: no frames for Animate [%s]", str(spec).c_str());
            return nullptr;
        }
        // The key is the frame list alone: the first duration stays for every later use.
        cache.emplace(str(spec), animation);
    }
    // Each action gets its own Animation object, so changing the delay or loop count on one leaves
    // the cached entry as it was.
    auto copy = engine::make_intrusive<engine::Animation>();
    copy->init(animation->getFrames(), animation->getDelayPerUnit(), animation->getLoops());
    return engine::Animate::create(copy);
}

// --- the grammar ---

template <class Container>
ActionPtr buildGroup(const Description& d, int depth)
{
    // A member that cannot be built is left out and the rest still run:
    // Sequence[FadeIn[1],Typo[2],FadeOut[1]] keeps its two fades. Only a group left with no
    // members gives null.
    typename Container::Actions actions;
    for (std::string_view arg : d.args) {
        if (auto action = buildFinite(arg, depth + 1))
            actions.push_back(std::move(action));
    }
    if (actions.empty())
        return nullptr;
    return Container::create(std::move(actions));
}

// The inner action must be an ActionInterval; anything else makes the whole ease null.
template <class Ease>
ActionPtr buildEase(const Description& d, int depth)
{
    auto inner = buildInterval(d.arg(0), depth + 1);
    return inner ? Ease::create(std::move(inner)) : nullptr;
}

// As buildEase(), with the rate after the inner action: EaseIn[MoveBy[1,20,0],2] has rate 2.
template <class Ease>
ActionPtr buildRateEase(const Description& d, int depth)
{
    auto inner = buildInterval(d.arg(0), depth + 1);
    return inner ? Ease::create(std::move(inner), d.number(1)) : nullptr;
}

using Builder = std::function<ActionPtr(const Description&, int depth)>;

// Maps each action name to its builder. Timed actions take their duration first, while wrappers
// take the inner action first and their own numbers after it. A builder that recurses must pass
// depth + 1, or the nesting limit in build() stops working.
const std::map<std::string, Builder, std::less<>>& grammar()
{
    using namespace engine;
    static const std::map<std::string, Builder, std::less<>> table = {
        {"Sequence", buildGroup<Sequence>},
        {"Spawn", buildGroup<Spawn>},
        {"DelayTime", [](const Description& d, int) -> ActionPtr { return DelayTime::create(d.number(0)); }},
        {"ScaleTo",
         [](const Description& d, int) -> ActionPtr { return ScaleTo::create(d.number(0), d.number(1), d.number(2)); }},
        {"ScaleBy",
         [](const Description& d, int) -> ActionPtr { return ScaleBy::create(d.number(0), d.number(1), d.number(2)); }},
        {"SkewTo",
         [](const Description& d, int) -> ActionPtr { return SkewTo::create(d.number(0), d.number(1), d.number(2)); }},
        {"SkewBy",
         [](const Description& d, int) -> ActionPtr { return SkewBy::create(d.number(0), d.number(1), d.number(2)); }},
        {"MoveTo",
         [](const Description& d, int) -> ActionPtr {
             return MoveTo::create(d.number(0), Vec2(d.number(1), d.number(2)));
         }},
        {"MoveBy",
         [](const Description& d, int) -> ActionPtr {
             return MoveBy::create(d.number(0), Vec2(d.number(1), d.number(2)));
         }},
        {"RotateTo", [](const Description& d, int) -> ActionPtr { return RotateTo::create(d.number(0), d.number(1)); }},
        {"RotateBy", [](const Description& d, int) -> ActionPtr { return RotateBy::create(d.number(0), d.number(1)); }},
        {"JumpTo",
         [](const Description& d, int) -> ActionPtr {
             return JumpTo::create(d.number(0), Vec2(d.number(1), d.number(2)), d.number(3), d.integer(4));
         }},
        {"JumpBy",
         [](const Description& d, int) -> ActionPtr {
             return JumpBy::create(d.number(0), Vec2(d.number(1), d.number(2)), d.number(3), d.integer(4));
         }},
        {"Blink", [](const Description& d, int) -> ActionPtr { return Blink::create(d.number(0), d.integer(1)); }},
        {"FadeTo", [](const Description& d, int) -> ActionPtr { return FadeTo::create(d.number(0), d.byte(1)); }},
        {"FadeIn", [](const Description& d, int) -> ActionPtr { return FadeIn::create(d.number(0)); }},
        {"FadeOut", [](const Description& d, int) -> ActionPtr { return FadeOut::create(d.number(0)); }},
        {"TintTo",
         [](const Description& d, int) -> ActionPtr {
             return TintTo::create(d.number(0), d.byte(1), d.byte(2), d.byte(3));
         }},
        {"TintBy",
         [](const Description& d, int) -> ActionPtr {
             // Plain integers, not bytes as for TintTo: a change of colour may be negative, and
             // clamping would turn -50 into 0.
             return TintBy::create(d.number(0), d.integer(1), d.integer(2), d.integer(3));
         }},
        {"RepeatForever",
         [](const Description& d, int depth) -> ActionPtr {
             auto inner = buildFinite(d.arg(0), depth + 1);
             return inner ? RepeatForever::create(std::move(inner)) : nullptr;
         }},
        {"Repeat",
         [](const Description& d, int depth) -> ActionPtr {
             auto inner = buildFinite(d.arg(0), depth + 1);
             // A negative count becomes 0 before the cast, which would turn -1 into more than four
             // billion repeats.
             return inner ? Repeat::create(std::move(inner), static_cast<unsigned>(std::max(d.integer(1), 0)))
                          : nullptr;
         }},
        {"EaseIn", buildRateEase<EaseIn>},
        {"EaseOut", buildRateEase<EaseOut>},
        {"EaseInOut", buildRateEase<EaseInOut>},
        {"BounceIn", buildEase<EaseBounceIn>},
        {"BounceOut", buildEase<EaseBounceOut>},
        {"BounceInOut", buildEase<EaseBounceInOut>},
        {"BackIn", buildEase<EaseBackIn>},
        {"BackOut", buildEase<EaseBackOut>},
        {"BackInOut", buildEase<EaseBackInOut>},
        {"SineIn", buildEase<EaseSineIn>},
        {"SineOut", buildEase<EaseSineOut>},
        {"SineInOut", buildEase<EaseSineInOut>},
        {"Bezier",
         [](const Description& d, int depth) -> ActionPtr {
             auto inner = buildInterval(d.arg(0), depth + 1);
             return inner ? EaseBezier::create(std::move(inner), d.number(1), d.number(2), d.number(3), d.number(4))
                          : nullptr;
         }},
        {"Animate", [](const Description& d, int) -> ActionPtr { return buildAnimate(d); }},
        {"RemoveSelf", [](const Description&, int) -> ActionPtr { return RemoveSelf::create(); }},
        {"Show", [](const Description&, int) -> ActionPtr { return Show::create(); }},
        {"Hide", [](const Description&, int) -> ActionPtr { return Hide::create(); }},
        {"Enable", [](const Description&, int) -> ActionPtr { return ActionEnable::create(); }},
        {"Disable", [](const Description&, int) -> ActionPtr { return ActionDisable::create(); }},
    };
    return table;
}

ActionPtr build(std::string_view text, int depth)
{
    // Quietly ignored, so a trailing comma in a group does no harm.
    if (text.empty())
        return nullptr;
    // The outermost action has depth 0, so 64 levels may lie inside it. Going deeper gives null
    // for that inner action alone, which its parent then handles like any other failure.
    if (depth > kMaxNesting) {
        engine::log("xmlLoader::load_action: nested deeper than %d levels", kMaxNesting);
        return nullptr;
    }
    Description d;
    if (!describe(text, d))
        return nullptr;
    // Names must match exactly, including case.
    auto it = grammar().find(d.name);
    if (it == grammar().end()) {
        engine::log("xmlLoader::load_action: unknown action [%s] in [%s]", str(d.name).c_str(), str(text).c_str());
        return nullptr;
    }
    return it->second(d, depth);
}

} // namespace

IntrusivePtr<engine::Action> xmlLoader::load_action(std::string_view text)
{
    std::string compact;
    compact.reserve(text.size());
    // Whitespace goes before macros are expanded, so descriptions can be spread over lines, but a
    // macro's value is used as it stands. If the value is "FadeIn[1], Hide", the second name keeps
    // its space and is reported as unknown.
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            compact += c;
    }
    // The expanded string is a temporary that lasts until build() returns, which is as long as the
    // views into it are used. Whatever must live longer, such as the animation cache's keys, is
    // copied.
    return build(macros::parse(compact), 0);
}

IntrusivePtr<engine::Action> xmlLoader::load_action(const pugi::xml_node& element)
{
    // pugixml gives "" for a missing attribute, so an element without a value yields null and no
    // message.
    return load_action(std::string_view(element.attribute("value").value()));
}

IntrusivePtr<engine::Action> xmlLoader::load_action_from_file(std::string_view path)
{
    auto doc = getDoc(path);
    // A missing document and one without a root both end as a null node, so one test covers them.
    pugi::xml_node root = doc ? doc->document_element() : pugi::xml_node();
    if (!root) {
        engine::log("xmlLoader::load_action_from_file: no root element in [%s]", str(path).c_str());
        return nullptr;
    }
    return load_action(root);
}
