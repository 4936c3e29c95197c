#include "framework/xmlLoader.h"

#include "engine/base/Log.h"
#include "engine/nodes/MenuItem.h"
#include "engine/nodes/ParticleSystem.h"
#include "engine/nodes/ProgressTimer.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/ShaderCache.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "framework/CustomShadersCache.h"
#include "framework/ImageManager.h"
#include "framework/LayerBlur.h"
#include "framework/NodeExt.h"
#include "framework/ScrollMenu.h"
#include "framework/ScrollMenuHooks.h"
#include "framework/TextPropertyRows.h"
#include "framework/base/ShortValues.h"
#include "framework/base/TextScan.h"
#include "framework/base/ValueFormats.h"
#include "framework/base/XmlOutline.h"
#include "framework/kxObjectFactory.h"
#include "progress/store/ProtectedFiles.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

using engine::IntrusivePtr;
using engine::Node;

namespace {

// ---------------------------------------------------------------------------
// Process-wide state

struct Insets {
    int left = 0, right = 0, bottom = 0, top = 0;
};

struct DirectoryEntry {
    NodeExt* extension;
    IntrusivePtr<Node> keepAlive; // the extension's node, held while it is on the stack
};

ScrollMenuHooks& hooks()
{
    static ScrollMenuHooks instance;
    return instance;
}

std::vector<DirectoryEntry>& directory()
{
    static std::vector<DirectoryEntry> stack;
    return stack;
}

// Files and elements being loaded, innermost last: a template that includes
// itself would otherwise recurse until the stack runs out.
constexpr int kMaxNesting = 128;
int g_nesting = 0;
std::vector<std::string>& filesInProgress()
{
    static std::vector<std::string> files;
    return files;
}

class NestingGuard {
public:
    NestingGuard() : m_ok(++g_nesting <= kMaxNesting)
    {
        if (!m_ok && g_nesting == kMaxNesting + 1)
            engine::log("xmlLoader: nodes nest deeper than %d levels; the deeper ones are skipped", kMaxNesting);
    }
    ~NestingGuard() { --g_nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    [[nodiscard]] bool ok() const { return m_ok; }

private:
    bool m_ok;
};

class FileGuard {
public:
    explicit FileGuard(std::string_view path)
    {
        auto& files = filesInProgress();
        if (std::find(files.begin(), files.end(), path) != files.end()) {
            engine::log("xmlLoader: file [%.*s] includes itself as a template; the inner copy is skipped",
                        static_cast<int>(path.size()), path.data());
            return;
        }
        files.emplace_back(path);
        m_ok = true;
    }
    ~FileGuard()
    {
        if (m_ok)
            filesInProgress().pop_back();
    }
    FileGuard(const FileGuard&) = delete;
    FileGuard& operator=(const FileGuard&) = delete;
    [[nodiscard]] bool ok() const { return m_ok; }

private:
    bool m_ok = false;
};

// The document the innermost file load opened for itself. It is dropped when
// that load returns, and nothing reads an element's attributes again once
// they are applied, so its elements keep them: removing them would be work
// for nobody. Elements of documents that callers hand over lose them.
pugi::xml_node g_ownDocument;

class OwnDocument {
public:
    explicit OwnDocument(const pugi::xml_document& doc) : m_previous(g_ownDocument) { g_ownDocument = doc; }
    ~OwnDocument() { g_ownDocument = m_previous; }
    OwnDocument(const OwnDocument&) = delete;
    OwnDocument& operator=(const OwnDocument&) = delete;

private:
    pugi::xml_node m_previous;
};

// Whether a node has the extension, and where, depends on its type alone: the
// answer for the type last asked about is kept, as a file builds many nodes
// of one type in a row and the cast across the hierarchy is dear.
NodeExt* extensionOf(Node* node)
{
    if (!node)
        return nullptr;
    static const std::type_info* lastType = nullptr;
    static bool lastHas = false;
    static std::ptrdiff_t lastOffset = 0;
    const std::type_info* type = &typeid(*node);
    if (type != lastType) {
        NodeExt* ext = dynamic_cast<NodeExt*>(node);
        lastHas = ext != nullptr;
        lastOffset = ext ? reinterpret_cast<char*>(ext) - reinterpret_cast<char*>(node) : 0;
        lastType = type;
        return ext;
    }
    return lastHas ? reinterpret_cast<NodeExt*>(reinterpret_cast<char*>(node) + lastOffset) : nullptr;
}

std::string_view attr(const pugi::xml_node& element, const char* name)
{
    return element.attribute(name).as_string();
}

void defineMacros(std::string_view list)
{
    if (list.empty())
        return;
    for (const auto& [name, value] : ParamCollection(list))
        xmlLoader::macros::set(name, value);
}

// ---------------------------------------------------------------------------
// The property table: one small handler per id. A handler gets the node and
// the macro-expanded value and returns whether the id counts as handled; a
// handled id that does not fit the node's kind has no effect.

using Handler = bool (*)(Node* node, std::string_view value);

bool noEffect(Node*, std::string_view) { return true; }

// The last short text one property was read from, and what it read:
// siblings in a file mostly give a property the same value ("0.5x0.5",
// "FFCC00"), and a short form means the same whatever else has changed.
// Texts up to eight bytes are kept, compared as one word.
// (Positions, depths and tags mostly differ between siblings: those are
// read every time.)
template <class T>
class LastShort {
public:
    // True with the value when the text is the one kept; else the text is
    // looked at for keep().
    bool find(std::string_view text, T& value)
    {
        m_asked = text.size() <= 8 ? textscan::prefix(text) : 0;
        if (text.size() != m_size || text.empty() || m_asked != m_prefix)
            return false;
        value = m_value;
        return true;
    }
    // Keeps the text find() last looked at.
    void keep(std::string_view text, const T& value)
    {
        if (text.size() > 8)
            return;
        m_prefix = m_asked;
        m_size = text.size();
        m_value = value;
    }

private:
    uint64_t m_prefix = 0, m_asked = 0;
    size_t m_size = 0; // none kept
    T m_value{};
};

// The general parsers, with their short forms read inline first.
engine::Vec2 pointOf(std::string_view v)
{
    engine::Vec2 point;
    return shortvalues::point(v, point) ? point : strToPoint(v);
}
int intOf(std::string_view v)
{
    int value = 0;
    return shortvalues::integer(v, value) ? value : strToInt(v);
}
// The same, a short text's value kept in last: only short forms mean the same
// whatever else has changed.
template <class T, bool (*Short)(std::string_view, T&), T (*General)(std::string_view)>
T readKept(std::string_view v, LastShort<T>& last)
{
    T value{};
    if (last.find(v, value))
        return value;
    if (!Short(v, value))
        return General(v);
    last.keep(v, value);
    return value;
}
float floatOf(std::string_view v)
{
    float value = 0;
    return shortvalues::decimal(v, value) ? value : strToFloat(v);
}

bool setPos(Node* node, std::string_view v)
{
    node->setPosition(pointOf(v));
    return true;
}
bool setX(Node* node, std::string_view v)
{
    node->setPositionX(floatOf(v));
    return true;
}
bool setY(Node* node, std::string_view v)
{
    node->setPositionY(floatOf(v));
    return true;
}
bool setScale(Node* node, std::string_view v)
{
    // Nearly every scale is one plain number, which holds no 'x'.
    thread_local LastShort<float> last;
    if (float scale = 0; last.find(v, scale) || shortvalues::decimal(v, scale)) {
        last.keep(v, scale);
        node->setScale(scale);
        return true;
    }
    if (v.find('x') != std::string_view::npos) {
        engine::Vec2 scale = strToPoint(v);
        node->setScale(scale.x, scale.y);
    } else {
        node->setScale(strToFloat(v));
    }
    return true;
}
bool setRotation(Node* node, std::string_view v)
{
    node->setRotation(floatOf(v));
    return true;
}
bool setSize(Node* node, std::string_view v)
{
    node->setContentSize(strToSize(v));
    return true;
}
bool setVisible(Node* node, std::string_view v)
{
    node->setVisible(strToBool(v));
    return true;
}
bool setZ(Node* node, std::string_view v)
{
    node->setLocalZOrder(intOf(v));
    return true;
}
bool setGlobalZ(Node* node, std::string_view v)
{
    node->setGlobalZOrder(static_cast<float>(strToInt(v)));
    return true;
}
bool setCenter(Node* node, std::string_view v)
{
    thread_local LastShort<engine::Vec2> last;
    node->setAnchorPoint(readKept<engine::Vec2, shortvalues::point, strToPoint>(v, last));
    return true;
}
bool setTag(Node* node, std::string_view v)
{
    node->setTag(intOf(v));
    return true;
}
bool setCascadeColor(Node* node, std::string_view v)
{
    node->setCascadeColorEnabled(strToBool(v));
    return true;
}
bool setCascadeOpacity(Node* node, std::string_view v)
{
    node->setCascadeOpacityEnabled(strToBool(v));
    return true;
}
// Counts renames of nodes already in a tree: a file may rename a sibling
// through a path while a children list is loaded (see ChildNames).
unsigned g_renamesInTree = 0;
bool setName(Node* node, std::string_view v)
{
    if (node->getParent() && node->getName() != v)
        ++g_renamesInTree;
    node->setName(v);
    return true;
}
bool setOpacity(Node* node, std::string_view v)
{
    // The engine's opacity is one byte; larger values keep their low 8 bits.
    thread_local LastShort<int> last;
    const int opacity = readKept<int, shortvalues::integer, strToInt>(v, last);
    node->setOpacity(static_cast<uint8_t>(static_cast<unsigned>(opacity) & 0xFFu));
    return true;
}
bool setColor(Node* node, std::string_view v)
{
    // Any colour text means the same whatever else has changed.
    thread_local LastShort<engine::Color3B> last;
    engine::Color3B color;
    if (!last.find(v, color)) {
        color = strToColor3B(v);
        last.keep(v, color);
    }
    node->setColor(color);
    return true;
}
bool runAnimation(Node* node, std::string_view v)
{
    if (IntrusivePtr<engine::Action> action = xmlLoader::load_action(v))
        node->runAction(action);
    return true;
}
// The image manager's frame of that name, else the engine cache's frame,
// else the texture file of that path.
void showImage(engine::Sprite& sprite, std::string_view image)
{
    IntrusivePtr<engine::SpriteFrame> frame = ImageManager::shared().spriteFrame(image);
    if (!frame)
        frame = engine::SpriteFrameCache::shared().getSpriteFrameByName(image);
    if (frame)
        sprite.setSpriteFrame(frame);
    else
        sprite.setTexture(image);
}
// The widgets look frames up by name in the engine's shared cache only. The
// image manager's frame of that name is lent to that cache for the one load,
// so that it does not outlive its scope there; without one the name is a file.
template <class Load>
void loadWidgetPicture(std::string_view picture, Load load)
{
    using engine::ui::TextureResType;
    const std::string name(picture);
    IntrusivePtr<engine::SpriteFrame> frame = ImageManager::shared().spriteFrame(name);
    if (!frame) {
        load(name, TextureResType::Local);
        return;
    }
    engine::SpriteFrameCache& cache = engine::SpriteFrameCache::shared();
    auto own = cache.frames().find(name);
    IntrusivePtr<engine::SpriteFrame> previous = own == cache.frames().end() ? nullptr : own->second;
    cache.addSpriteFrame(frame, name);
    load(name, TextureResType::Plist);
    if (previous)
        cache.addSpriteFrame(previous, name);
    else
        cache.removeSpriteFrameByName(name);
}
bool setImage(Node* node, std::string_view v)
{
    if (auto* sprite = dynamic_cast<engine::Sprite*>(node)) {
        showImage(*sprite, v);
        xmlLoader::check9Scale(sprite, v);
    } else if (auto* timer = dynamic_cast<engine::ProgressTimer*>(node)) {
        // Logged by the image manager when there is no such picture; the old sprite stays.
        if (IntrusivePtr<engine::Sprite> sprite = ImageManager::shared().sprite(v))
            timer->setSprite(sprite);
    } else if (auto* view = dynamic_cast<engine::ui::ImageView*>(node)) {
        loadWidgetPicture(v, [view](const std::string& name, engine::ui::TextureResType type) {
            view->loadTexture(name, type);
        });
    }
    return true;
}
bool setBlending(Node* node, std::string_view v)
{
    engine::Sprite* sprite = dynamic_cast<engine::Sprite*>(node);
    if (auto* timer = dynamic_cast<engine::ProgressTimer*>(node))
        sprite = timer->getSprite();
    if (sprite)
        sprite->setBlendFunc(strToBlendFunc(v));
    return true;
}
bool setProgressType(Node* node, std::string_view v)
{
    auto* timer = dynamic_cast<engine::ProgressTimer*>(node);
    if (timer)
        timer->setType(v == "radial" ? engine::ProgressTimer::Type::Radial : engine::ProgressTimer::Type::Bar);
    return timer != nullptr;
}
bool setPercent(Node* node, std::string_view v)
{
    auto* timer = dynamic_cast<engine::ProgressTimer*>(node);
    if (timer)
        timer->setPercentage(strToFloat(v));
    return timer != nullptr;
}
bool setMidpoint(Node* node, std::string_view v)
{
    auto* timer = dynamic_cast<engine::ProgressTimer*>(node);
    if (timer)
        timer->setMidpoint(strToPoint(v));
    return timer != nullptr;
}
bool setBarChangeRate(Node* node, std::string_view v)
{
    auto* timer = dynamic_cast<engine::ProgressTimer*>(node);
    if (timer)
        timer->setBarChangeRate(strToPoint(v));
    return timer != nullptr;
}
bool setParticleResource(Node* node, std::string_view v)
{
    if (auto* particles = dynamic_cast<engine::ParticleSystemQuad*>(node))
        particles->initWithFile(v);
    return true;
}
// Menu items of every kind take their click callback (UI buttons take it in their own row table).
bool setCallback(Node* node, std::string_view v)
{
    auto* item = dynamic_cast<engine::MenuItem*>(node);
    if (!item)
        return true;
    if (kxCallback callback = xmlLoader::get_callback_by_description(v))
        item->setCallback(std::move(callback));
    return true;
}
// Scroll-menu rows; no effect on other kinds.
template <void (*Apply)(ScrollMenu& menu, std::string_view value)>
bool onScrollMenu(Node* node, std::string_view v)
{
    if (auto* menu = dynamic_cast<ScrollMenu*>(node))
        Apply(*menu, v);
    return true;
}
void setCols(ScrollMenu& m, std::string_view v) { m.setAlignedColums(strToInt(v)); }
void setAlignStartPos(ScrollMenu& m, std::string_view v) { m.setAlignedStartPosition(strToPoint(v)); }
void setGridSize(ScrollMenu& m, std::string_view v) { m.setGrisSize(strToSize(v)); }
void setScissorRect(ScrollMenu& m, std::string_view v)
{
    engine::Rect rect = strToRect(v);
    m.setScissorRect(rect);
    m.getScissorContainer()->setContentSize(rect.size);
}
void setScissorEnabled(ScrollMenu& m, std::string_view v) { m.setScissorEnabled(strToBool(v)); }
void setScrollEnabled(ScrollMenu& m, std::string_view v) { m.setScrollEnabled(strToBool(v)); }
void setAllowScrollByX(ScrollMenu& m, std::string_view v) { m.setAllowScrollByX(strToBool(v)); }
void setAllowScrollByY(ScrollMenu& m, std::string_view v) { m.setAllowScrollByY(strToBool(v)); }
bool setUseBlur(Node* node, std::string_view v)
{
    if (auto* layer = dynamic_cast<LayerBlur*>(node))
        layer->setIsUseBlur(strToBool(v));
    return true;
}
bool setShaderProgram(Node* node, std::string_view v)
{
    IntrusivePtr<engine::ShaderProgram> program;
    if (v == engine::ShaderCache::kGrayscale || v == engine::ShaderCache::kDefault)
        program = engine::ShaderCache::shared().getProgram(v);
    else
        program = CustomShadersCache::shared().program(v);
    if (program)
        node->setShaderProgram(program);
    else
        engine::log("cannot create GL shader program by name or path: [%.*s]", static_cast<int>(v.size()), v.data());
    return true;
}

// --- UI widgets

bool setButtonImageN(Node* node, std::string_view v)
{
    auto* button = dynamic_cast<engine::ui::Button*>(node);
    if (button)
        loadWidgetPicture(v, [button](const std::string& name, engine::ui::TextureResType type) {
            button->loadTextureNormal(name, type);
        });
    return button != nullptr;
}
bool setButtonImageS(Node* node, std::string_view v)
{
    auto* button = dynamic_cast<engine::ui::Button*>(node);
    if (button)
        loadWidgetPicture(v, [button](const std::string& name, engine::ui::TextureResType type) {
            button->loadTexturePressed(name, type);
        });
    return button != nullptr;
}
bool setButtonImageD(Node* node, std::string_view v)
{
    auto* button = dynamic_cast<engine::ui::Button*>(node);
    if (button)
        loadWidgetPicture(v, [button](const std::string& name, engine::ui::TextureResType type) {
            button->loadTextureDisabled(name, type);
        });
    return button != nullptr;
}
bool setButtonCallback(Node* node, std::string_view v)
{
    auto* button = dynamic_cast<engine::ui::Button*>(node);
    if (!button)
        return false;
    if (kxCallback callback = xmlLoader::get_callback_by_description(v))
        button->addClickEventListener(std::move(callback));
    return true;
}
bool setButtonScaleEffect(Node* node, std::string_view v)
{
    auto* button = dynamic_cast<engine::ui::Button*>(node);
    if (!button)
        return false;
    bool on = strToBool(v);
    button->setZoomScale(on ? -0.1f : 0.f);
    button->setPressedActionEnabled(on);
    return true;
}
bool setImageViewScale9(Node* node, std::string_view v)
{
    if (auto* view = dynamic_cast<engine::ui::ImageView*>(node)) {
        view->setScale9Enabled(true);
        view->setCapInsets(strToRect(v));
    }
    return true;
}
bool setLayoutClipping(Node* node, std::string_view)
{
    if (auto* layout = dynamic_cast<engine::ui::Layout*>(node))
        layout->setClippingEnabled(true);
    return true;
}
engine::ui::ScrollView* asScrollView(Node* node) { return dynamic_cast<engine::ui::ScrollView*>(node); }
bool setScrollDirection(Node* node, std::string_view v)
{
    using Direction = engine::ui::ScrollView::Direction;
    if (auto* scroll = asScrollView(node)) {
        Direction direction = Direction::Horizontal;
        if (v == "vertical")
            direction = Direction::Vertical;
        else if (v == "both")
            direction = Direction::Both;
        scroll->setDirection(direction);
    }
    return true;
}
bool setScrollInnerPos(Node* node, std::string_view v)
{
    if (auto* scroll = asScrollView(node))
        scroll->setInnerContainerPosition(strToPoint(v));
    return true;
}
bool setScrollInnerSize(Node* node, std::string_view v)
{
    if (auto* scroll = asScrollView(node))
        scroll->setInnerContainerSize(strToSize(v));
    return true;
}
bool setScrollInertia(Node* node, std::string_view v)
{
    if (auto* scroll = asScrollView(node))
        scroll->setInertiaScrollEnabled(strToBool(v));
    return true;
}
bool setScrollBounce(Node* node, std::string_view v)
{
    if (auto* scroll = asScrollView(node))
        scroll->setBounceEnabled(strToBool(v));
    return true;
}
bool setScrollBarWidth(Node* node, std::string_view v)
{
    if (auto* scroll = asScrollView(node))
        scroll->setScrollBarWidth(strToFloat(v));
    return true;
}
bool setScrollBarColor(Node* node, std::string_view v)
{
    if (auto* scroll = asScrollView(node))
        scroll->setScrollBarColor(strToColor3B(v));
    return true;
}
bool setScrollBarColor4(Node* node, std::string_view v)
{
    if (auto* scroll = asScrollView(node)) {
        engine::Color4B color = strToColor4B(v);
        scroll->setScrollBarColor(engine::Color3B(color.r, color.g, color.b));
        scroll->setScrollBarOpacity(color.a);
    }
    return true;
}
bool setScrollBarAutoHide(Node* node, std::string_view v)
{
    if (auto* scroll = asScrollView(node))
        scroll->setScrollBarAutoHideEnabled(strToBool(v));
    return true;
}

struct PropertyRow {
    int id;
    const char* name;
    Handler apply; // null: has an id but is never handled here
};

// clang-format off
constexpr PropertyRow kProperties[] = {
    {25, "type", noEffect},
    {26, "pos", setPos},
    {27, "x", setX},
    {28, "y", setY},
    {29, "scale", setScale},
    {30, "rotation", setRotation},
    {31, "strech", textrows::row<31>},
    {32, "size", setSize},
    {33, "visible", setVisible},
    {34, "z", setZ},
    {35, "globalzorder", setGlobalZ},
    {36, "center", setCenter},
    {37, "tag", setTag},
    {38, "cascadecolor", setCascadeColor},
    {39, "cascadeopacity", setCascadeOpacity},
    {40, "name", setName},
    {41, "image", setImage},
    {42, "blending", setBlending},
    {43, "opacity", setOpacity},
    {44, "color", setColor},
    {45, "animation", runAnimation},
    {46, "action", runAnimation},
    {47, "imageN", textrows::row<47>},
    {48, "imageS", textrows::row<48>},
    {49, "imageD", textrows::row<49>},
    {50, "text", textrows::row<50>},
    {51, "font", textrows::row<51>},
    {53, "fontttf", textrows::row<53>},
    {54, "fontsize", textrows::row<54>},
    {55, "textwidth", textrows::row<55>},
    {56, "textalign", textrows::row<56>},
    {57, "enableshadow", textrows::row<57>},
    {58, "disableshadow", textrows::row<58>},
    {59, "enableoutline", textrows::row<59>},
    {60, "disableoutline", textrows::row<60>},
    {61, "enableglow", textrows::row<61>},
    {62, "disableglow", textrows::row<62>},
    {63, "callback", setCallback},
    {64, "enabled", textrows::row<64>},
    {65, "scale_effect", textrows::row<65>},
    {66, "sound", textrows::row<66>},
    {67, "path", nullptr},
    {68, "template", nullptr},
    {69, "cols", onScrollMenu<setCols>},
    {70, "alignstartpos", onScrollMenu<setAlignStartPos>},
    {71, "gridsize", onScrollMenu<setGridSize>},
    {72, "scissorrect", onScrollMenu<setScissorRect>},
    {73, "scissorenabled", onScrollMenu<setScissorEnabled>},
    {74, "scrollenabled", onScrollMenu<setScrollEnabled>},
    {75, "allowscrollbyx", onScrollMenu<setAllowScrollByX>},
    {76, "allowscrollbyy", onScrollMenu<setAllowScrollByY>},
    {77, "mousescrollenabled", noEffect},
    {78, "mousescrollspeed", noEffect},
    {80, "progresstype", setProgressType},
    {81, "resource", setParticleResource},
    {82, "percent", setPercent},
    {83, "midpoint", setMidpoint},
    {84, "barchangerate", setBarChangeRate},
    {85, "useblur", setUseBlur},
    {87, "progressimage", noEffect},
    {88, "shaderprogram", setShaderProgram},
    {89, "duration", nullptr},
    {90, "scale_9", setImageViewScale9},
    {91, "clipping", setLayoutClipping},
    {92, "direction", setScrollDirection},
    {93, "inner_pos", setScrollInnerPos},
    {94, "inner_size", setScrollInnerSize},
    {95, "inertiascroll", setScrollInertia},
    {96, "bounce", setScrollBounce},
    {97, "scrollbarwidth", setScrollBarWidth},
    {98, "scrollbarcolor", setScrollBarColor},
    {99, "scrollbarcolor4", setScrollBarColor4},
    {100, "scrollbarautohide", setScrollBarAutoHide},
    {101, "hotlocalisation", textrows::row<101>},
};
// clang-format on

constexpr int kMaxPropertyId = 101;

constexpr std::array<Handler, kMaxPropertyId + 1> makeHandlers()
{
    std::array<Handler, kMaxPropertyId + 1> handlers{};
    for (const PropertyRow& row : kProperties)
        handlers[static_cast<size_t>(row.id)] = row.apply;
    return handlers;
}
constexpr std::array<Handler, kMaxPropertyId + 1> kHandlers = makeHandlers();

// Rows that a UI button takes its own way while other kinds (menu items)
// share the id: tried first, a handler returns false for a node that is not
// its kind, which then goes on to the row above.
struct WidgetRow {
    int id;
    Handler apply;
};
constexpr WidgetRow kWidgetRows[] = {
    {47, setButtonImageN},
    {48, setButtonImageS},
    {49, setButtonImageD},
    {63, setButtonCallback},
    {65, setButtonScaleEffect},
};
constexpr std::array<Handler, kMaxPropertyId + 1> makeWidgetHandlers()
{
    std::array<Handler, kMaxPropertyId + 1> handlers{};
    for (const WidgetRow& row : kWidgetRows)
        handlers[static_cast<size_t>(row.id)] = row.apply;
    return handlers;
}
constexpr std::array<Handler, kMaxPropertyId + 1> kWidgetHandlers = makeWidgetHandlers();

// The names are short: a shift-and-xor step per byte is quicker on them
// than the library's hash.
constexpr uint64_t hashStep(uint64_t h, char c)
{
    return (h << 7 | h >> 57) ^ static_cast<unsigned char>(c);
}

// A child's name: its first eight bytes read at once where they can be, a
// step for each byte past them, and one multiply, which carries every byte
// into the high bits a table slot is picked by (siblings' names differ late:
// "item12").
uint64_t nameHash(std::string_view name) noexcept
{
    uint64_t tail = 0;
    for (size_t i = 8; i < name.size(); ++i)
        tail = hashStep(tail, name[i]);
    const uint64_t h =
        textscan::prefix(name) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ (static_cast<uint64_t>(name.size()) << 56);
    return h * 0x9E3779B97F4A7C15ull;
}

// Property names to ids, looked up once for every attribute of every file:
// open addressing over a power-of-two table, so a lookup is one hash, a mask
// and usually one comparison. An existing name keeps its id.
class PropertyIds {
public:
    void add(std::string_view name, int id)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            grow();
        const Key key = keyOf(name);
        Slot& slot = m_slots[probe(name, key)];
        if (slot.name)
            return;
        const std::string& kept = m_names.emplace_back(name);
        slot = {key.prefix, key.hash, kept.data(), static_cast<uint32_t>(kept.size()), id};
        ++m_count;
        // A name met before as unknown has an id now.
        m_recent.fill({});
    }
    [[nodiscard]] int find(std::string_view name) const { return find(name, keyOf(name)); }
    // For a measured name at that place in its element (see below), in a
    // buffer readable up to limit.
    [[nodiscard]] int find(std::string_view name, size_t position, const char* limit) const
    {
        Recent* recent = position < m_recent.size() && name.size() <= 8 ? &m_recent[position] : nullptr;
        const uint64_t prefix = textscan::prefix(name, limit);
        if (recent && recent->prefix == prefix && recent->size == name.size() && recent->used)
            return recent->id;
        const Key key = keyOf(name);
        const int id = find(name, key);
        if (recent)
            *recent = {key.prefix, static_cast<uint32_t>(name.size()), id, true};
        return id;
    }
    // For the attribute names the parser hands over: the name is measured
    // while its key is made, and returned as a view. position is the
    // attribute's place in its element: siblings mostly list the same names
    // in the same order, so the name last seen there is tried first.
    [[nodiscard]] int find(const char* terminated, std::string_view& name, size_t position) const
    {
        const textscan::Head head = textscan::head(terminated);
        name = std::string_view(terminated, head.size);
        Recent* recent = position < m_recent.size() ? &m_recent[position] : nullptr;
        // A name of up to eight bytes is its prefix and size; a known name's id never changes.
        if (head.size <= 8 && recent && recent->prefix == head.prefix && recent->size == head.size && recent->used)
            return recent->id;
        Key key;
        key.prefix = head.prefix;
        uint64_t tail = 0;
        for (size_t i = 8; i < head.size; ++i)
            tail = hashStep(tail, terminated[i]);
        key.hash = mix(key.prefix, tail, head.size);
        const int id = find(name, key);
        if (recent && head.size <= 8)
            *recent = {key.prefix, static_cast<uint32_t>(head.size), id, true};
        return id;
    }

private:
    // A name's first eight bytes, packed: for the short names nearly every
    // attribute has, comparing them and the size compares the whole name.
    struct Key {
        uint64_t prefix = 0;
        uint64_t hash = 0;
    };
    struct Slot {
        uint64_t prefix = 0;
        uint64_t hash = 0;
        const char* name = nullptr; // null: free
        uint32_t size = 0;
        int id = 0;
    };
    static uint64_t mix(uint64_t prefix, uint64_t tail, size_t size)
    {
        uint64_t h = (prefix ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ size) * 0x9E3779B97F4A7C15ull;
        return h ^ (h >> 29);
    }
    static Key keyOf(std::string_view name)
    {
        Key key;
        const size_t n = std::min<size_t>(name.size(), 8);
        for (size_t i = 0; i < n; ++i)
            key.prefix |= static_cast<uint64_t>(static_cast<unsigned char>(name[i])) << (8 * i);
        uint64_t tail = 0;
        for (size_t i = n; i < name.size(); ++i)
            tail = hashStep(tail, name[i]);
        key.hash = mix(key.prefix, tail, name.size());
        return key;
    }
    [[nodiscard]] int find(std::string_view name, const Key& key) const
    {
        if (m_slots.empty())
            return 0;
        const Slot& slot = m_slots[probe(name, key)];
        return slot.name ? slot.id : 0;
    }
    [[nodiscard]] size_t probe(std::string_view name, const Key& key) const
    {
        size_t i = static_cast<size_t>(key.hash) & m_mask;
        for (;; i = (i + 1) & m_mask) {
            const Slot& slot = m_slots[i];
            if (!slot.name)
                return i;
            if (slot.hash == key.hash && slot.prefix == key.prefix && slot.size == name.size() &&
                (name.size() <= 8 || textscan::equalShort(std::string_view(slot.name, slot.size).substr(8), name.substr(8))))
                return i;
        }
    }
    void grow()
    {
        std::vector<Slot> old(m_slots.empty() ? 256 : m_slots.size() * 2);
        old.swap(m_slots);
        m_mask = m_slots.size() - 1;
        for (const Slot& slot : old) {
            if (!slot.name)
                continue;
            size_t i = static_cast<size_t>(slot.hash) & m_mask;
            while (m_slots[i].name)
                i = (i + 1) & m_mask;
            m_slots[i] = slot;
        }
    }

    // The names last met at each attribute position, up to eight bytes long.
    struct Recent {
        uint64_t prefix = 0;
        uint32_t size = 0;
        int id = 0;
        bool used = false;
    };
    mutable std::array<Recent, 24> m_recent{};

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    std::deque<std::string> m_names; // what the slots point at; a deque does not move them
    size_t m_count = 0;
};

struct Tables {
    PropertyIds properties;
    std::map<std::string, Insets, std::less<>> nineSlice;
    bool filled = false;
};

Tables& rawTables()
{
    static Tables tables;
    return tables;
}

void loadNineSlice(Tables& tables)
{
    const char* file = "ini/textures.xml";
    // A game without nine-slice textures ships no table; that is not a fault.
    if (!isFileExist(file))
        return;
    std::shared_ptr<pugi::xml_document> doc = xmlLoader::getDoc(file);
    for (pugi::xml_node entry : doc->first_child().children()) {
        if (entry.type() != pugi::node_element)
            continue;
        std::string path = entry.attribute("path").as_string();
        if (path.empty())
            continue;
        Insets insets;
        insets.left = entry.attribute("left").as_int(0);
        insets.right = entry.attribute("right").as_int(0);
        insets.bottom = entry.attribute("bottom").as_int(0);
        insets.top = entry.attribute("top").as_int(0);
        tables.nineSlice.insert_or_assign(std::move(path), insets);
    }
}

// Filled on first use, both tables together.
Tables& tables()
{
    Tables& t = rawTables();
    if (!t.filled) {
        t.filled = true;
        for (const PropertyRow& row : kProperties)
            t.properties.add(row.name, row.id);
        loadNineSlice(t);
    }
    return t;
}

bool applyHandler(Node* node, int id, Handler apply, std::string_view value)
{
    if (Handler widget = kWidgetHandlers[static_cast<size_t>(id)]; widget && widget(node, value))
        return true;
    return apply(node, value);
}

// Apart, so that the values without a macro (most) need no storage for one.
[[gnu::noinline]] bool applyExpanded(Node* node, int id, Handler apply, std::string_view value)
{
    xmlLoader::macros::Scratch scratch;
    return applyHandler(node, id, apply, xmlLoader::macros::expand(value, scratch));
}

// macro: whether the value may refer to a macro; false skips the expansion.
bool applyPropertyId(Node* node, NodeExt* ext, int id, std::string_view value, bool macro = true)
{
    if (ext && ext->setProperty(id, value))
        return true;
    if (id < 0 || id > kMaxPropertyId)
        return false;
    Handler apply = kHandlers[static_cast<size_t>(id)];
    if (!apply)
        return false;
    return macro ? applyExpanded(node, id, apply, value) : applyHandler(node, id, apply, value);
}

} // namespace

// ---------------------------------------------------------------------------
// Scroll-menu hooks

void setScrollMenuHooks(const ScrollMenuHooks& h) { hooks() = h; }
const ScrollMenuHooks& scrollMenuHooks() { return hooks(); }

// ---------------------------------------------------------------------------
// Documents

std::shared_ptr<pugi::xml_document> xmlLoader::getDoc(std::string_view path)
{
    return std::make_shared<pugi::xml_document>(loadDoc(path));
}

bool isFileExist(std::string_view path)
{
    if (path.empty())
        return false;
    if (engine::FileUtils::shared().isFileExist(path))
        return true;
    constexpr std::string_view prefix = "ini/", suffix = ".xml";
    if (path.size() > prefix.size() + suffix.size() && path.starts_with(prefix) && path.ends_with(suffix)) {
        std::string container = "dat/";
        container += path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
        container += ".dat";
        return engine::FileUtils::shared().isFileExist(container);
    }
    return false;
}

namespace {

// Whether a terminated name is the word; the words are short constants, so
// this unrolls where strcmp would be a call.
template <size_t N>
bool isWord(const char* name, const char (&word)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (name[i] != word[i])
            return false;
    return true;
}

// An element's attributes, read once: each with its name and value measured,
// its property id, and whether the value refers to a macro; the ones the
// loader itself reads are picked out. An element is built or found and then
// loaded from the one scan; an attribute the loader removes meanwhile is
// struck from it. The element is either the parser's or one of an outline
// (a node file read by the loader itself), whose attributes are not removed.
class ElementScan {
public:
    struct Entry {
        bool alive; // false once removed from the element
        const char* name;
        const char* value;
        uint32_t nameSize, valueSize;
        int id;
        bool macro;
        pugi::xml_attribute_struct* handle; // the parser's attribute; none for an outline's

        [[nodiscard]] std::string_view nameView() const { return {name, nameSize}; }
        [[nodiscard]] std::string_view valueView() const { return {value, valueSize}; }
    };

    explicit ElementScan(const pugi::xml_node& element) : m_element(element)
    {
        const PropertyIds& ids = tables().properties;
        for (pugi::xml_attribute a = m_element.first_attribute();; a = a.next_attribute()) {
            // The end reads as an empty name; only then is the handle itself asked.
            const char* n = a.name();
            if (!*n && !a)
                break;
            Entry& entry = add();
            entry.name = n;
            std::string_view measured;
            entry.id = ids.find(n, measured, m_count - 1);
            entry.nameSize = static_cast<uint32_t>(measured.size());
            const char* v = a.value();
            const textscan::Measured text = textscan::measure(v);
            entry.value = v;
            entry.valueSize = static_cast<uint32_t>(text.size);
            entry.macro = text.mark;
            entry.handle = a.internal_object();
            pickOut(entry.nameView());
        }
    }

    // An outline's attributes are measured already and stay in its text:
    // only the loader's own are picked out, the ids are found as they are applied.
    ElementScan(const XmlOutline& outline, uint32_t index)
        : m_outline(&outline), m_index(index), m_attributes(outline.attributes(outline.element(index)))
    {
        for (const XmlOutline::Attribute& a : m_attributes) {
            ++m_count;
            pickOut(a.name);
        }
    }
    ElementScan(const ElementScan&) = delete;
    ElementScan& operator=(const ElementScan&) = delete;

    // The parser's element; none for an outline's.
    [[nodiscard]] pugi::xml_node element() const { return m_element; }
    [[nodiscard]] const XmlOutline* outline() const { return m_outline; }
    [[nodiscard]] uint32_t outlineIndex() const { return m_index; }

    // Calls apply(name, id, value, macro) for each attribute still on the
    // element, in document order; macro: whether the value may refer to one.
    template <class Apply>
    void forEachAlive(Apply apply) const
    {
        if (m_outline) {
            const PropertyIds& ids = tables().properties;
            const char* const limit = m_outline->source().data() + m_outline->source().size();
            for (size_t i = 0; i < m_attributes.size(); ++i) {
                if (removed(i))
                    continue;
                const XmlOutline::Attribute& a = m_attributes[i];
                apply(a.name, ids.find(a.name, i, limit), a.value,
                      a.hash && a.value.find("##") != std::string_view::npos);
            }
            return;
        }
        for (size_t i = 0; i < m_count; ++i) {
            const Entry& e = i < m_inline.size() ? m_inline[i] : m_more[i - m_inline.size()];
            if (e.alive)
                apply(e.nameView(), e.id, e.valueView(), e.macro);
        }
    }

    // An outline's attributes on a node with no extension, which only the
    // handlers take: what forEachAlive and applyProperty would do, with no
    // call per attribute between finding its id and its handler.
    void applyToPlainNode(Node* node) const
    {
        const PropertyIds& ids = tables().properties;
        const char* const limit = m_outline->source().data() + m_outline->source().size();
        const bool anyRemoved = m_gone[0] != kAbsent;
        for (size_t i = 0; i < m_attributes.size(); ++i) {
            if (anyRemoved && removed(i))
                continue;
            const XmlOutline::Attribute& a = m_attributes[i];
            const int id = ids.find(a.name, i, limit);
            if (id <= 0 || id > kMaxPropertyId)
                continue;
            const Handler apply = kHandlers[static_cast<size_t>(id)];
            if (!apply)
                continue;
            // A value with one '#' and no reference expands to itself.
            if (a.hash)
                applyExpanded(node, id, apply, a.value);
            else
                applyHandler(node, id, apply, a.value);
        }
    }

    // The picked-out values, measured already; "" when absent or removed.
    [[nodiscard]] std::string_view typeValue() const { return valueOf(m_typeAt); }
    [[nodiscard]] std::string_view nameValue() const { return valueOf(m_nameAt); }
    [[nodiscard]] std::string_view pathValue() const { return valueOf(m_pathAt); }
    [[nodiscard]] std::string_view templValue() const { return valueOf(m_templAt); }

    void removeTemplate() { remove(m_templAt); }

    // Removes the macroses attribute and defines its macros.
    void takeMacroses()
    {
        if (m_macrosesAt == kAbsent || removed(m_macrosesAt))
            return;
        // The parser's value goes with its attribute; an outline's stays.
        std::string copy;
        std::string_view list = valueAt(m_macrosesAt);
        if (!m_outline) {
            copy.assign(list);
            list = copy;
        }
        remove(m_macrosesAt);
        defineMacros(list);
    }

private:
    static constexpr size_t kAbsent = SIZE_MAX;

    Entry& at(size_t i) { return i < m_inline.size() ? m_inline[i] : m_more[i - m_inline.size()]; }

    Entry& add()
    {
        if (m_count >= m_inline.size())
            m_more.emplace_back();
        Entry& entry = m_count < m_inline.size() ? m_inline[m_count] : m_more.back();
        ++m_count;
        entry.alive = true;
        return entry;
    }

    // By size first: most attributes are none of these and cost a test or two.
    void pickOut(std::string_view n)
    {
        const size_t i = m_count - 1;
        if (n.size() == 4) {
            if (n == "type")
                m_typeAt = i;
            else if (n == "name")
                m_nameAt = i;
            else if (n == "path")
                m_pathAt = i;
        } else if (n.size() == 8) {
            if (n == "template")
                m_templAt = i;
            else if (n == "macroses")
                m_macrosesAt = i;
        }
    }

    [[nodiscard]] bool removed(size_t index) const
    {
        if (m_outline)
            return index == m_gone[0] || index == m_gone[1];
        return !(index < m_inline.size() ? m_inline[index] : m_more[index - m_inline.size()]).alive;
    }
    [[nodiscard]] std::string_view valueAt(size_t index) const
    {
        if (m_outline)
            return m_attributes[index].value;
        return (index < m_inline.size() ? m_inline[index] : m_more[index - m_inline.size()]).valueView();
    }

    [[nodiscard]] std::string_view valueOf(size_t index) const
    {
        if (index == kAbsent || removed(index))
            return {};
        return valueAt(index);
    }

    void remove(size_t index)
    {
        if (index == kAbsent || removed(index))
            return;
        if (m_outline) {
            // Only the template and the macroses are ever removed.
            m_gone[m_gone[0] == kAbsent ? 0 : 1] = index;
            return;
        }
        Entry& entry = at(index);
        entry.alive = false;
        if (entry.handle)
            m_element.remove_attribute(pugi::xml_attribute(entry.handle));
    }

    pugi::xml_node m_element;
    const XmlOutline* m_outline = nullptr;
    uint32_t m_index = 0;
    std::span<const XmlOutline::Attribute> m_attributes; // an outline's
    size_t m_gone[2] = {kAbsent, kAbsent};               // an outline's removed attributes
    // Most elements have a handful of attributes; left uninitialised, as
    // only the first m_count are ever read.
    std::array<Entry, 16> m_inline;
    std::vector<Entry> m_more;
    size_t m_count = 0;
    size_t m_typeAt = kAbsent, m_nameAt = kAbsent, m_pathAt = kAbsent, m_templAt = kAbsent, m_macrosesAt = kAbsent;
};

void loadScanned(Node* node, ElementScan& attrs, int depth);

// The names of a parent's children while its "children" element is loaded,
// so that a long list of new children is not a quadratic search by name.
// Only ever says "maybe": the final word is the parent's own lookup. Names are
// kept as hashes, so a name changed behind its back leaves nothing dangling.
class ChildNames {
public:
    // expected: how many children the list is likely to add, so the table is sized once.
    explicit ChildNames(Node* parent, size_t expected = 0) : m_parent(parent)
    {
        m_hashes.reserve(parent->getChildrenCount() + expected);
        addAll();
    }

    [[nodiscard]] bool mayHave(std::string_view name)
    {
        // Code run by a child's load may have added or removed siblings.
        if (m_parent->getChildrenCount() != m_count)
            return true;
        // ...or renamed one through a path.
        if (m_renames != g_renamesInTree)
            rebuild();
        return m_hashes.has(nameHash(name));
    }
    void added(Node* child)
    {
        if (m_parent->getChildrenCount() != m_count + 1) {
            rebuild();
            return;
        }
        m_count = m_parent->getChildrenCount();
        m_hashes.add(nameHash(child->getName()));
    }
    // A child that was found and re-configured, perhaps under a new name.
    void reconfigured(Node* child)
    {
        if (m_parent->getChildrenCount() != m_count)
            rebuild();
        else if (child->getParent() == m_parent)
            m_hashes.add(nameHash(child->getName()));
    }

private:
    // Open addressing over a power-of-two table of hashes, started at their
    // high bits; zero marks a free slot.
    class HashSet {
    public:
        void clear()
        {
            std::fill(m_slots.begin(), m_slots.end(), 0);
            m_count = 0;
        }
        void add(uint64_t hash)
        {
            hash |= 1;
            if ((m_count + 1) * 2 > m_slots.size())
                grow();
            size_t i = slot(hash);
            if (m_slots[i] == 0) {
                m_slots[i] = hash;
                ++m_count;
            }
        }
        // On an empty set: sized for count hashes, and cleared.
        void reserve(size_t count)
        {
            size_t slots = 64;
            while (slots < count * 2 + 2)
                slots *= 2;
            m_slots.assign(slots, 0);
            m_shift = 64 - std::countr_zero(slots);
            m_count = 0;
        }
        [[nodiscard]] bool has(uint64_t hash) const
        {
            return !m_slots.empty() && m_slots[slot(hash | 1)] != 0;
        }

    private:
        [[nodiscard]] size_t slot(uint64_t hash) const
        {
            const size_t mask = m_slots.size() - 1;
            size_t i = static_cast<size_t>(hash >> m_shift);
            while (m_slots[i] != 0 && m_slots[i] != hash)
                i = (i + 1) & mask;
            return i;
        }
        void grow()
        {
            std::vector<uint64_t> old(m_slots.empty() ? 64 : m_slots.size() * 2);
            old.swap(m_slots);
            m_shift = 64 - std::countr_zero(m_slots.size());
            m_count = 0;
            for (uint64_t hash : old)
                if (hash != 0)
                    add(hash);
        }

        std::vector<uint64_t> m_slots;
        int m_shift = 64; // leaves as many bits as the table has slots
        size_t m_count = 0;
    };

    void rebuild()
    {
        m_hashes.clear();
        addAll();
    }
    void addAll()
    {
        for (const auto& child : m_parent->getChildren())
            m_hashes.add(nameHash(child->getName()));
        m_count = m_parent->getChildrenCount();
        m_renames = g_renamesInTree;
    }

    Node* m_parent;
    HashSet m_hashes;
    size_t m_count = 0;
    unsigned m_renames = 0;
};

IntrusivePtr<Node> findOrBuild(Node* parent, ElementScan& attrs, int depth, ChildNames* names)
{
    // Views into the element: only the macroses attribute goes before they are used.
    std::string_view type = attrs.typeValue();
    std::string_view name = attrs.nameValue();
    std::string_view path = attrs.pathValue();
    std::string templStorage;
    std::string_view templ = attrs.templValue();
    if (!templ.empty())
        templ = xmlLoader::macros::expand(templ, templStorage);
    attrs.takeMacroses();

    IntrusivePtr<Node> node;
    if (!path.empty() && parent)
        node = getNodeByPath(parent, path);
    if (!node && !name.empty() && parent && (!names || names->mayHave(name)))
        node = parent->getChildByName(name);
    if (node && !templ.empty()) {
        xmlLoader::load(node, templ, depth);
        attrs.removeTemplate();
    }
    if (!node && !templ.empty()) {
        // One level deeper: the child is notified with the whole tree, after its own element is applied.
        node = xmlLoader::load_node(templ, type, depth + 1);
        attrs.removeTemplate();
    }
    if (!node && !type.empty()) {
        bool other = false;
        node = kxObjectFactory::shared().buildNode(type, other);
        if (other)
            engine::log("xmlLoader: type [%.*s] is not a node", static_cast<int>(type.size()), type.data());
    }
    return node;
}

// setProperty by name for a node whose extension is already known.
void applyProperty(Node* node, NodeExt* ext, std::string_view name, int id, std::string_view value,
                   bool macro = true)
{
    if (name == "template")
        return;
    if (applyPropertyId(node, ext, id, value, macro))
        return;
    if (ext)
        ext->setProperty(name, value);
}

void applyProperty(Node* node, NodeExt* ext, std::string_view name, std::string_view value)
{
    applyProperty(node, ext, name, xmlLoader::strToPropertyType(name), value);
}

} // namespace

// ---------------------------------------------------------------------------
// Building and loading

IntrusivePtr<Node> xmlLoader::getorbuild_node(Node* parent, const pugi::xml_node& element, int depth)
{
    if (!element)
        return nullptr;
    ElementScan attrs(element);
    return findOrBuild(parent, attrs, depth, nullptr);
}

namespace {

// A node file read for one load: its outline where the outline reader takes
// it (nearly always), else the parser's document, which also says what is
// wrong with a file that is missing or broken.
struct NodeFile {
    CryptoData text; // what the outline's views point into
    XmlOutline outline;
    std::shared_ptr<pugi::xml_document> doc;
    pugi::xml_node root; // the parser's document element

    explicit NodeFile(std::string_view path) : text(readFromFile(path))
    {
        if (!text.empty() && outline.read(text.view()))
            return;
        doc = xmlLoader::getDoc(path);
        root = doc->first_child();
        while (root && root.type() != pugi::node_element)
            root = root.next_sibling();
    }
    [[nodiscard]] bool outlined() const { return outline.root() != XmlOutline::kNone; }
};

IntrusivePtr<Node> buildScanned(ElementScan& attrs, std::string_view typeArg, int depth)
{
    NestingGuard nesting;
    if (!nesting.ok())
        return nullptr;
    attrs.takeMacroses();

    std::string type(typeArg.empty() ? attrs.typeValue() : typeArg);
    std::string templStorage;
    std::string_view templ = xmlLoader::macros::expand(attrs.templValue(), templStorage);

    IntrusivePtr<Node> node;
    if (!templ.empty()) {
        node = xmlLoader::load_node(templ, type, depth + 1);
        attrs.removeTemplate();
        if (node)
            loadScanned(node, attrs, depth + 1);
    }
    // A template that gave nothing (missing file, logged) still leaves the
    // element's own type to build from.
    if (!node && !type.empty()) {
        bool other = false;
        node = kxObjectFactory::shared().buildNode(type, other);
        if (other)
            engine::log("xmlLoader: type [%s] is not a node", type.c_str());
        if (node)
            loadScanned(node, attrs, depth);
    }
    if (depth == 0 && node) {
        if (NodeExt* ext = extensionOf(node))
            ext->onLoaded();
    }
    return node;
}

} // namespace

IntrusivePtr<Node> xmlLoader::load_node(std::string_view path, std::string_view type, int depth)
{
    NestingGuard nesting;
    FileGuard guard(path);
    if (!nesting.ok() || !guard.ok())
        return nullptr;
    NodeFile file(path);
    if (file.outlined()) {
        ElementScan attrs(file.outline, file.outline.root());
        return buildScanned(attrs, type, depth);
    }
    OwnDocument own(*file.doc);
    return load_node(file.root, type, depth);
}

IntrusivePtr<Node> xmlLoader::load_node(const pugi::xml_node& element, std::string_view typeArg, int depth)
{
    if (!element)
        return nullptr;
    ElementScan attrs(element);
    return buildScanned(attrs, typeArg, depth);
}

void xmlLoader::load(Node* node, std::string_view path, int depth)
{
    if (!node)
        return;
    NestingGuard nesting;
    FileGuard guard(path);
    if (!nesting.ok() || !guard.ok())
        return;
    NodeFile file(path);
    if (file.outlined()) {
        ElementScan attrs(file.outline, file.outline.root());
        loadScanned(node, attrs, depth);
        return;
    }
    OwnDocument own(*file.doc);
    if (file.root)
        load(node, file.root, depth);
}

void xmlLoader::load(Node* node, const pugi::xml_node& element, int depth)
{
    if (!node || !element)
        return;
    ElementScan attrs(element);
    loadScanned(node, attrs, depth);
}

namespace {

// A child element of a node's element other than an outline's children list,
// by its tag: the loader's own lists, or the node extension's.
void loadChildElement(Node* node, NodeExt* ext, std::string_view tag, const pugi::xml_node& child, int depth)
{
    if (tag == "children") {
        xmlLoader::load_children(node, child, depth);
    } else if (tag == "children_nonscissor") {
        ScrollMenu* menu = hooks().asScrollMenu ? hooks().asScrollMenu(node) : nullptr;
        if (menu)
            xmlLoader::load_nonscissor_children(menu, child, depth);
        else
            xmlLoader::load_children(node, child, depth);
    } else if (tag == "items") {
        ScrollMenu* menu = hooks().asScrollMenu ? hooks().asScrollMenu(node) : nullptr;
        if (menu)
            xmlLoader::load_scrollmenu_items(menu, child, depth);
    } else if (tag == "actions") {
        if (ext)
            ext->loadActions(child);
    } else if (tag == "events") {
        if (ext)
            ext->loadEvents(child);
    } else if (tag == "macroses") {
        for (pugi::xml_node m : child.children())
            if (m.type() == pugi::node_element)
                xmlLoader::macros::set(attr(m, "name"), attr(m, "value"));
    } else if (ext) {
        ext->loadXmlEntity(tag, child);
    }
}

// The code that reads the other child elements wants the parser's element:
// an outline's is parsed alone, its text being plain XML.
void loadParsedAlone(Node* node, NodeExt* ext, const XmlOutline& outline, uint32_t index, int depth)
{
    const std::string_view text = outline.text(outline.element(index));
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size())) {
        engine::log("xmlLoader: element <%.*s> cannot be parsed alone", static_cast<int>(outline.element(index).tag.size()),
                    outline.element(index).tag.data());
        return;
    }
    OwnDocument own(doc);
    const pugi::xml_node child = doc.document_element();
    loadChildElement(node, ext, child.name(), child, depth);
}

void loadOutlineChildren(Node* parent, const XmlOutline& outline, uint32_t index, int depth);

void loadScanned(Node* node, ElementScan& attrs, int depth)
{
    NestingGuard nesting;
    if (!nesting.ok() || !node)
        return;

    std::string_view templ = attrs.templValue();
    attrs.takeMacroses();
    if (!templ.empty())
        xmlLoader::load(node, templ, depth + 1);

    NodeExt* ext = extensionOf(node);
    if (ext)
        xmlLoader::bookDirectory(ext);

    if (attrs.outline() && !ext) {
        attrs.applyToPlainNode(node);
    } else {
        attrs.forEachAlive([node, ext](std::string_view name, int id, std::string_view value, bool macro) {
            applyProperty(node, ext, name, id, value, macro);
        });
    }

    if (const XmlOutline* outline = attrs.outline()) {
        for (uint32_t c = outline->element(attrs.outlineIndex()).firstChild; c != XmlOutline::kNone;
             c = outline->element(c).nextSibling) {
            if (outline->element(c).tag == "children")
                loadOutlineChildren(node, *outline, c, depth);
            else
                loadParsedAlone(node, ext, *outline, c, depth);
        }
    } else {
        pugi::xml_node el = attrs.element();
        if (!g_ownDocument || el.root() != g_ownDocument)
            el.remove_attributes();
        for (pugi::xml_node child = el.first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_element)
                loadChildElement(node, ext, child.name(), child, depth);
    }

    if (ext)
        xmlLoader::unbookDirectory(ext);
}

// One "node" element of a children list: found or built, loaded, and added
// if it has no parent yet.
void loadChild(Node* parent, ElementScan& attrs, int depth, ChildNames& names)
{
    IntrusivePtr<Node> node = findOrBuild(parent, attrs, depth, &names);
    if (!node)
        return;
    loadScanned(node, attrs, depth);
    if (!node->getParent()) {
        parent->addChild(node, node->getLocalZOrder());
        names.added(node);
    } else {
        names.reconfigured(node);
    }
}

void loadOutlineChildren(Node* parent, const XmlOutline& outline, uint32_t index, int depth)
{
    size_t listed = 0;
    for (uint32_t c = outline.element(index).firstChild; c != XmlOutline::kNone; c = outline.element(c).nextSibling)
        ++listed;
    ChildNames names(parent, listed);
    for (uint32_t c = outline.element(index).firstChild; c != XmlOutline::kNone; c = outline.element(c).nextSibling) {
        if (!textscan::equalShort(outline.element(c).tag, "node"))
            continue;
        ElementScan attrs(outline, c);
        loadChild(parent, attrs, depth, names);
    }
}

} // namespace

void xmlLoader::load_children(Node* parent, const pugi::xml_node& element, int depth)
{
    if (!parent)
        return;
    ChildNames names(parent);
    for (pugi::xml_node child : element.children("node")) {
        ElementScan attrs(child);
        loadChild(parent, attrs, depth, names);
    }
}

void xmlLoader::load_nonscissor_children(ScrollMenu* menu, const pugi::xml_node& element, int depth)
{
    const ScrollMenuHooks& h = hooks();
    if (!menu || !h.asNode || !h.addChildOutsideClipping)
        return;
    Node* menuNode = h.asNode(menu);
    if (!menuNode)
        return;
    for (pugi::xml_node child : element.children("node")) {
        IntrusivePtr<Node> node = getorbuild_node(menuNode, child, depth);
        if (!node)
            continue;
        load(node, child, depth);
        if (node->getParent() != menuNode)
            h.addChildOutsideClipping(menu, node, node->getLocalZOrder());
    }
}

void xmlLoader::load_scrollmenu_items(ScrollMenu* menu, const pugi::xml_node& element, int depth)
{
    const ScrollMenuHooks& h = hooks();
    if (!menu)
        return;
    if (!h.complete()) {
        engine::log("xmlLoader: scroll menu items cannot be loaded: no scroll menu is registered");
        return;
    }
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        std::string name = macros::parse(attr(child, "name"));
        if (h.hasItem(menu, name))
            continue;
        if (IntrusivePtr<Node> item = load_node(child, {}, 0))
            h.addItem(menu, item);
    }
    h.align(menu);
}

// ---------------------------------------------------------------------------
// Parameter files

void xmlLoader::load_paramcollection(ParamCollection& collection, std::string_view path)
{
    std::shared_ptr<pugi::xml_document> doc = getDoc(path);
    pugi::xml_node root = doc->first_child();
    while (root && root.type() != pugi::node_element)
        root = root.next_sibling();
    if (root)
        load_paramcollection(collection, root);
}

void xmlLoader::load_paramcollection(ParamCollection& collection, const pugi::xml_node& element)
{
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        std::string_view key = attr(child, "name");
        if (key.empty())
            key = child.name();
        std::string_view value = attr(child, "value");
        if (value.empty())
            value = child.child_value();
        collection.set(key, macros::parse(value));
    }
}

// ---------------------------------------------------------------------------
// Properties

void xmlLoader::setProperty(Node* node, std::string_view name, std::string_view value)
{
    if (node)
        applyProperty(node, extensionOf(node), name, value);
}

bool xmlLoader::setProperty(Node* node, int id, std::string_view value)
{
    if (!node)
        return false;
    return applyPropertyId(node, extensionOf(node), id, value);
}

int xmlLoader::strToPropertyType(std::string_view name)
{
    return tables().properties.find(name);
}

void xmlLoader::bookProperty(std::string_view name, int id) { tables().properties.add(name, id); }

void xmlLoader::reloadNineSliceTable()
{
    Tables& t = tables();
    t.nineSlice.clear();
    loadNineSlice(t);
}

// ---------------------------------------------------------------------------
// Nine-slice

namespace {

// The pixel size of the picture a name shows: a cached texture of that path,
// else a frame of that name (the image manager's, then the engine cache's),
// so that table entries may name atlas frames ("title::button.png") as node
// files do. Zero when neither is loaded.
engine::Size pictureSize(std::string_view path)
{
    if (IntrusivePtr<engine::Texture2D> texture = engine::TextureCache::shared().getTextureForKey(path))
        return texture->getContentSize();
    IntrusivePtr<engine::SpriteFrame> frame = ImageManager::shared().spriteFrame(path);
    if (!frame)
        frame = engine::SpriteFrameCache::shared().getSpriteFrameByName(path);
    return frame ? frame->getRect().size : engine::Size();
}

} // namespace

engine::Rect xmlLoader::getRect9Scale(std::string_view path, bool normalised)
{
    engine::Size size = pictureSize(path);
    if (size.width <= 0 || size.height <= 0)
        return {};
    const auto& table = tables().nineSlice;
    auto it = table.find(path);
    if (it == table.end())
        return {};
    const Insets& in = it->second;
    engine::Rect rect(static_cast<float>(in.left), static_cast<float>(in.top),
                      size.width - static_cast<float>(in.left + in.right),
                      size.height - static_cast<float>(in.bottom + in.top));
    if (normalised && size.width > 0 && size.height > 0) {
        rect.origin.x /= size.width;
        rect.size.width /= size.width;
        rect.origin.y /= size.height;
        rect.size.height /= size.height;
    }
    return rect;
}

void xmlLoader::check9Scale(Node* spriteOrButton, std::string_view path)
{
    if (!spriteOrButton)
        return;
    const auto& table = tables().nineSlice;
    if (table.find(path) == table.end())
        return;
    if (auto* sprite = dynamic_cast<engine::Sprite*>(spriteOrButton)) {
        engine::Rect centre = getRect9Scale(path, true);
        if (!centre.isEmpty())
            sprite->setCenterRectNormalized(centre);
    } else if (auto* button = dynamic_cast<engine::ui::Button*>(spriteOrButton)) {
        button->setScale9Enabled(true);
        button->setCapInsets(getRect9Scale(path, false));
    } else if (auto* slider = dynamic_cast<engine::ui::Slider*>(spriteOrButton)) {
        slider->setScale9Enabled(true);
        slider->setCapInsets(getRect9Scale(path, false));
    }
    // Other kinds have no nine-slice mode.
}

// ---------------------------------------------------------------------------
// Directory stack

void xmlLoader::bookDirectory(NodeExt* extension)
{
    if (!extension)
        return;
    directory().push_back({extension, IntrusivePtr<Node>(extension->as_node_pointer())});
}

void xmlLoader::unbookDirectory(NodeExt* extension)
{
    auto& stack = directory();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (it->extension == extension) {
            stack.erase(std::next(it).base());
            return;
        }
    }
}

kxCallback xmlLoader::get_callback_by_description(std::string_view description)
{
    // Copied: a callback lookup may itself load files and move the stack.
    std::vector<DirectoryEntry> stack = directory();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (kxCallback callback = it->extension->get_callback_by_description(description))
            return callback;
    }
    return {};
}
