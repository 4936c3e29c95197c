/*
 * Turns node files into trees of engine nodes and also reads parameter files and the nine-slice
 * table. The public functions wrap the data in an Element, which hides whether it came from the
 * outline or from the parser, and hand it to buildElement, findOrBuild or loadElement; these call
 * one another through children and templates. An element's macros are defined first, then its
 * template is loaded, then its attributes are applied, then its child elements are read, so later
 * steps override earlier ones. Macros, nesting count, files in progress, file cache and directory
 * stack are process-wide and held without locks, so loads must not run in parallel.
 */
#include "framework/xmlLoader.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/Node.h"
#include "framework/ImageManager.h"
#include "framework/NodeExt.h"
#include "framework/ScrollMenuHooks.h"
#include "framework/base/ValueFormats.h"
#include "framework/base/XmlOutline.h"
#include "framework/kxObjectFactory.h"
#include "progress/store/ProtectedFiles.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <unordered_map>
#include <string>
#include <utility>
#include <vector>

using engine::IntrusivePtr;
using engine::Node;

namespace {

// ---------------------------------------------------------------------------
// Process-wide state

struct Insets {
    // Widths in pixels of the picture's edges, outside the middle part that getRect9Scale returns.
    // An edge missing from the table stays 0.
    int left = 0, right = 0, bottom = 0, top = 0;
};

// One extension on the directory stack. The stack is searched for callbacks while attributes and
// children are being loaded, so the node must not be freed before its entry is removed.
struct DirectoryEntry {
    NodeExt* extension;
    IntrusivePtr<Node> keepAlive; // the extension's node, held while it is on the stack
};

// The hooks start out as a default-constructed set until setScrollMenuHooks copies another over
// it. For that reason the functions below test the hooks they need before calling them.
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
// Counts live guards rather than XML levels: a root built from a file holds one in load_node, one
// in buildElement and one in loadElement at the same time, while a plain nested child adds one.
int g_nesting = 0;
std::vector<std::string>& filesInProgress()
{
    static std::vector<std::string> files;
    return files;
}

class NestingGuard {
public:
    // The count goes up even when the level is refused, because the destructor lowers it in either
    // case. Callers must test ok() and return at once when it is false.
    NestingGuard() : m_ok(++g_nesting <= kMaxNesting)
    {
        // The message is tied to the first level past the limit, 129, so a deeper guard adds no
        // further line.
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

// Keeps a path on the list of files in progress for as long as the guard lives. The whole list is
// searched, so a loop through several files is caught too: when a.xml uses b.xml and b.xml uses
// a.xml, the second a.xml is refused.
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
        // A refused guard added nothing, so popping here would remove the entry of the outer load
        // that is still running. Guards are locals and end in reverse order, which makes the last
        // entry this guard's own.
        if (m_ok)
            filesInProgress().pop_back();
    }
    FileGuard(const FileGuard&) = delete;
    FileGuard& operator=(const FileGuard&) = delete;
    [[nodiscard]] bool ok() const { return m_ok; }

private:
    bool m_ok = false;
};

// The documents the loader read itself. They are never changed, so a
// template used by many nodes of a screen is read once per load of it;
// elements of documents that callers hand over lose their attributes as
// they are applied.
std::vector<std::shared_ptr<pugi::xml_document>>& ownDocuments()
{
    static std::vector<std::shared_ptr<pugi::xml_document>> documents;
    return documents;
}

// Compares node handles, not contents: the element is the loader's own if its document node is the
// very one of a registered document. The answer holds only while that document is in the list.
bool isOwn(const pugi::xml_node& element)
{
    const pugi::xml_node document = element.root();
    for (const auto& doc : ownDocuments())
        if (document == *doc)
            return true;
    return false;
}

// The element is passed by value, but it is a handle, so the removal changes the caller's
// document. Views into the removed attribute must not be used afterwards.
void consume(pugi::xml_node element, const char* attribute)
{
    if (!isOwn(element))
        element.remove_attribute(attribute);
}

// Null for a node without an extension, which is a normal case: such a node gets its properties
// from the factory alone.
NodeExt* extensionOf(Node* node) { return dynamic_cast<NodeExt*>(node); }

// A missing attribute and an empty one both give an empty view, so callers cannot tell them apart.
// The view points into the document and lasts no longer than the attribute.
std::string_view attr(const pugi::xml_node& element, const char* name)
{
    return element.attribute(name).as_string();
}

void defineMacros(std::string_view list)
{
    if (list.empty())
        return;
    // The macro table is process-wide and nothing in the loading code erases from it, so names
    // defined here stay visible to elements loaded later, also outside this element.
    for (const auto& [name, value] : ParamCollection(list))
        xmlLoader::macros::set(name, value);
}

// ---------------------------------------------------------------------------
// Property names and their ids; what each does is booked by the kinds of
// node that take it (kxObjectFactory::Booking).

struct PropertyName {
    // Must be unique and not 0, since strToPropertyType returns 0 for an unknown name.
    int id;
    const char* name;
};

// clang-format off
constexpr PropertyName kPropertyNames[] = {
    {25, "type"}, {26, "pos"}, {27, "x"}, {28, "y"}, {29, "scale"}, {30, "rotation"}, {31, "strech"},
    {32, "size"}, {33, "visible"}, {34, "z"}, {35, "globalzorder"}, {36, "center"}, {37, "tag"},
    {38, "cascadecolor"}, {39, "cascadeopacity"}, {40, "name"}, {41, "image"}, {42, "blending"},
    {43, "opacity"}, {44, "color"}, {45, "animation"}, {46, "action"}, {47, "imageN"}, {48, "imageS"},
    {49, "imageD"}, {50, "text"}, {51, "font"}, {53, "fontttf"}, {54, "fontsize"}, {55, "textwidth"},
    {56, "textalign"}, {57, "enableshadow"}, {58, "disableshadow"}, {59, "enableoutline"},
    {60, "disableoutline"}, {61, "enableglow"}, {62, "disableglow"}, {63, "callback"}, {64, "enabled"},
    {65, "scale_effect"}, {66, "sound"}, {67, "path"}, {68, "template"}, {69, "cols"}, {70, "alignstartpos"},
    {71, "gridsize"}, {72, "scissorrect"}, {73, "scissorenabled"}, {74, "scrollenabled"},
    {75, "allowscrollbyx"}, {76, "allowscrollbyy"}, {77, "mousescrollenabled"}, {78, "mousescrollspeed"},
    {80, "progresstype"}, {81, "resource"}, {82, "percent"}, {83, "midpoint"}, {84, "barchangerate"},
    {85, "useblur"}, {87, "progressimage"}, {88, "shaderprogram"}, {89, "duration"}, {90, "scale_9"},
    {91, "clipping"}, {92, "direction"}, {93, "inner_pos"}, {94, "inner_size"}, {95, "inertiascroll"},
    {96, "bounce"}, {97, "scrollbarwidth"}, {98, "scrollbarcolor"}, {99, "scrollbarcolor4"},
    {100, "scrollbarautohide"}, {101, "hotlocalisation"},
};
// clang-format on


struct NameHash {
    using is_transparent = void;
    // Together with is_transparent and std::equal_to this lets find take a string_view without
    // building a string. It relies on the standard's promise that a string and a view of the same
    // text hash alike.
    size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>()(name); }
};

// The two tables are filled separately: properties counts as unfilled while it is empty, whereas
// nineSlice needs the flag, because a game may have no entries at all.
struct Tables {
    std::unordered_map<std::string, int, NameHash, std::equal_to<>> properties;
    std::map<std::string, Insets, std::less<>> nineSlice;
    bool filled = false;
};

// Gives the tables as they are, without filling them, so that reloadNineSliceTable can clear and
// read again without a first read in between.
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
    // The document must stay in this variable during the loop, as the entries are handles into it.
    // The strings and numbers are copied out before it goes.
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
        // When a path occurs twice in the file, the later entry replaces the earlier one.
        tables.nineSlice.insert_or_assign(std::move(path), insets);
    }
}

// Each filled on its first use.
Tables& tables()
{
    Tables& t = rawTables();
    // Filling happens before a caller sees the table, so the built-in names are in place before
    // bookProperty can add its own. With emplace the first id given to a name stays.
    if (t.properties.empty()) {
        for (const PropertyName& row : kPropertyNames)
            t.properties.emplace(row.name, row.id);
    }
    return t;
}

const std::map<std::string, Insets, std::less<>>& nineSliceTable()
{
    Tables& t = rawTables();
    if (!t.filled) {
        // Set before reading, so a missing or empty file is not looked for again on each lookup.
        // After that only reloadNineSliceTable reads the file.
        t.filled = true;
        loadNineSlice(t);
    }
    return t.nineSlice;
}

// Offers the value to the extension first and to the factory's bookings second, so an extension
// can override what the factory would do. The extension gets the text as written, with its macro
// references; the factory gets it expanded.
bool applyPropertyId(Node* node, NodeExt* ext, int id, std::string_view value)
{
    if (ext && ext->setProperty(id, value))
        return true;
    const kxObjectFactory& factory = kxObjectFactory::shared();
    // Asked before expanding, which spares the macro work for an id that nobody has booked,
    // including the 0 of an unknown name.
    if (!factory.hasProperty(id))
        return false;
    // The expanded view may point into this string, so it has to live until applyProperty returns.
    std::string storage;
    return factory.applyProperty(node, id, xmlLoader::macros::expand(value, storage)) !=
           kxObjectFactory::Taken::notHandled;
}

// setProperty by name for a node whose extension is already known.
void applyProperty(Node* node, NodeExt* ext, std::string_view name, std::string_view value)
{
    // A template is a file to load, not a value to set. The loading functions deal with it, and
    // setProperty by this name does nothing.
    if (name == "template")
        return;
    if (applyPropertyId(node, ext, xmlLoader::strToPropertyType(name), value))
        return;
    // Reached when neither the extension nor the factory took the id. The extension is then asked
    // by name, which covers names that have no id.
    if (ext)
        ext->setProperty(name, value);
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
    // Parses anew on each call. Nodes taken from the document are handles into it, so the caller
    // must hold the pointer for as long as it uses them.
    return std::make_shared<pugi::xml_document>(loadDoc(path));
}

bool isFileExist(std::string_view path)
{
    if (path.empty())
        return false;
    if (engine::FileUtils::shared().isFileExist(path))
        return true;
    constexpr std::string_view prefix = "ini/", suffix = ".xml";
    // The length test asks for at least one character between prefix and suffix, so "ini/.xml"
    // does not count. For "ini/hud.xml", 11 characters long, substr(4, 3) gives "hud" and the
    // container looked for is "dat/hud.dat".
    if (path.size() > prefix.size() + suffix.size() && path.starts_with(prefix) && path.ends_with(suffix)) {
        std::string container = "dat/";
        container += path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
        container += ".dat";
        return engine::FileUtils::shared().isFileExist(container);
    }
    return false;
}

namespace {

// One element of a node file: the outline's, for the files the outline
// reads, else the parser's. The loader reads either the same way; the
// extension's readers (actions, events, entities) want the parser's, so an
// outline's child element is parsed alone for them.
class Element {
public:
    Element() = default;
    Element(const pugi::xml_node& node) : m_node(node) {} // NOLINT: the public functions hand these over
    // Keeps a pointer to the outline, which must outlive the element and stay at the same address.
    Element(const XmlOutline& outline, uint32_t index) : m_outline(&outline), m_index(index) {}

    // Without an outline the parser's handle decides, so a default-made element and one from an
    // empty xml_node are both false.
    explicit operator bool() const { return m_outline ? m_index != XmlOutline::kNone : bool(m_node); }
    [[nodiscard]] std::string_view tag() const
    {
        return m_outline ? m_outline->element(m_index).tag : std::string_view(m_node.name());
    }

    // f(name, value) for each attribute, in document order.
    template <class F>
    void forEachAttribute(F f) const
    {
        if (m_outline) {
            for (const XmlOutline::Attribute& a : m_outline->attributes(m_outline->element(m_index)))
                f(a.name, a.value);
            return;
        }
        for (pugi::xml_attribute a : m_node.attributes())
            f(std::string_view(a.name()), std::string_view(a.value()));
    }
    // Takes the first attribute of that name. The result is empty both when the attribute is
    // missing and when its value is empty.
    [[nodiscard]] std::string_view attribute(std::string_view name) const
    {
        std::string_view found;
        bool seen = false;
        forEachAttribute([&](std::string_view n, std::string_view v) {
            if (!seen && n == name) {
                found = v;
                seen = true;
            }
        });
        return found;
    }

    // f(child) for each child element, in document order.
    template <class F>
    void forEachChild(F f) const
    {
        if (m_outline) {
            for (uint32_t c = m_outline->element(m_index).firstChild; c != XmlOutline::kNone;
                 c = m_outline->element(c).nextSibling)
                f(Element(*m_outline, c));
            return;
        }
        // The parser also lists text among the children; only elements are passed on, as the
        // loader treats each child as something with a tag.
        for (pugi::xml_node child : m_node.children())
            if (child.type() == pugi::node_element)
                f(Element(child));
    }

    // f(the parser's element).
    template <class F>
    void withParsed(F f) const
    {
        if (!m_outline) {
            f(m_node);
            return;
        }
        // The element's own stretch of the file text is parsed again as a small document. This
        // costs a parse per call, which is why the loader's own lists are read through
        // forEachChild instead.
        const std::string_view text = m_outline->text(m_outline->element(m_index));
        auto doc = std::make_shared<pugi::xml_document>();
        if (!doc->load_buffer(text.data(), text.size())) {
            engine::log("xmlLoader: element <%.*s> cannot be parsed alone", static_cast<int>(tag().size()),
                        tag().data());
            return;
        }
        // Registered while f runs, so that loader functions called from f with this element see it
        // as the loader's own and leave its attributes in place.
        ownDocuments().push_back(doc);
        // The document is freed when withParsed returns, so f must copy what it needs and not keep
        // the handle.
        f(doc->document_element());
        // Searched for rather than popped: f may load a template whose parser document is
        // registered after this one and stays until the outermost load ends, so this document need
        // not be the last entry.
        ownDocuments().erase(std::find(ownDocuments().begin(), ownDocuments().end(), doc));
    }

    // Elements of documents that callers hand over lose what the loader takes.
    void consume(const char* attribute) const
    {
        if (!m_outline)
            ::consume(m_node, attribute);
    }
    // Called once the attributes have been applied. For a caller's document, views into them, such
    // as those in Own, are dead from then on.
    void consumeAll() const
    {
        if (!m_outline && !isOwn(m_node))
            pugi::xml_node(m_node).remove_attributes();
    }

private:
    pugi::xml_node m_node;
    const XmlOutline* m_outline = nullptr;
    uint32_t m_index = XmlOutline::kNone;
};

// A node file as read for a load: its outline where the outline takes it,
// else the parser's document, which also says what is wrong with a file
// that is missing or broken.
class NodeFile {
public:
    // An empty text or one the outline refuses goes to the parser, which reads the file again
    // through getDoc.
    explicit NodeFile(std::string_view path) : m_text(readFromFile(path))
    {
        if (!m_text.empty() && m_outline.read(m_text.view())) {
            m_root = Element(m_outline, m_outline.root());
            return;
        }
        m_doc = xmlLoader::getDoc(path);
        ownDocuments().push_back(m_doc);
        pugi::xml_node root = m_doc->first_child();
        // Skips whatever stands before the first element. If there is none, the root becomes a
        // false Element, and buildElement and loadElement return without doing anything.
        while (root && root.type() != pugi::node_element)
            root = root.next_sibling();
        m_root = Element(root);
    }
    // The cache is cleared in the order of its map, not in the order of loading, so the document
    // is looked up in the list instead of being taken from its end.
    ~NodeFile()
    {
        if (m_doc)
            ownDocuments().erase(std::find(ownDocuments().begin(), ownDocuments().end(), m_doc));
    }
    // The root points at m_outline and the outline's views point into m_text, so a copy would
    // refer to the members of the original.
    NodeFile(const NodeFile&) = delete;
    NodeFile& operator=(const NodeFile&) = delete;

    [[nodiscard]] const Element& root() const { return m_root; }

private:
    CryptoData m_text; // what the outline's views point into
    XmlOutline m_outline;
    std::shared_ptr<pugi::xml_document> m_doc;
    Element m_root;
};

// The files read while a screen loads, so that a template its nodes share
// is read once; dropped when the outermost load returns.
int g_loads = 0;
std::map<std::string, std::unique_ptr<NodeFile>, std::less<>>& filesOfThisLoad()
{
    static std::map<std::string, std::unique_ptr<NodeFile>, std::less<>> files;
    return files;
}

// Counts the loads that are running, including those started from inside a property or child
// reader. The cache is emptied when the count returns to 0, so the next outermost load sees files
// as they are then.
class LoadScope {
public:
    LoadScope() { ++g_loads; }
    ~LoadScope()
    {
        if (--g_loads == 0)
            filesOfThisLoad().clear();
    }
    LoadScope(const LoadScope&) = delete;
    LoadScope& operator=(const LoadScope&) = delete;
};

// The reference stays valid until the outermost LoadScope ends, since the map holds pointers and
// adding files does not move a NodeFile. Callers must therefore have a LoadScope open. Ten
// children with the same template cause one read.
const NodeFile& nodeFile(std::string_view path)
{
    auto& files = filesOfThisLoad();
    auto it = files.find(path);
    if (it == files.end())
        it = files.emplace(std::string(path), std::make_unique<NodeFile>(path)).first;
    return *it->second;
}

// What the loader took from an element before it applies the element.
struct Taken {
    // Both flags travel with the element from buildElement or findOrBuild to loadElement, so that
    // neither step is done twice.
    bool macroses = false; // its macros are defined
    bool templ = false;    // its template is loaded into the node
};

// The attributes the loader reads itself, picked out in one pass.
struct Own {
    // Views into the element's attributes, valid until those are consumed. An attribute that is
    // absent is left empty; if one is repeated, the last wins.
    std::string_view type, name, path, templ, macroses;

    explicit Own(const Element& element)
    {
        element.forEachAttribute([this](std::string_view n, std::string_view v) {
            if (n == "type")
                type = v;
            else if (n == "name")
                name = v;
            else if (n == "path")
                path = v;
            else if (n == "template")
                templ = v;
            else if (n == "macroses")
                macroses = v;
        });
    }
};

// Defines an element's macros once. A second call must not read the list again: for a caller's
// document the attribute is already removed and the view is dead, and the template loaded in
// between may have set the same names anew.
void takeMacroses(const Element& element, std::string_view list, Taken& taken)
{
    if (taken.macroses)
        return;
    taken.macroses = true;
    if (!list.empty()) {
        const std::string copy(list); // the attribute may go with the element's
        element.consume("macroses");
        defineMacros(copy);
    }
}

IntrusivePtr<Node> buildNode(std::string_view type)
{
    bool other = false;
    IntrusivePtr<Node> node = kxObjectFactory::shared().buildNode(type, other);
    if (other)
        engine::log("xmlLoader: type [%.*s] is not a node", static_cast<int>(type.size()), type.data());
    return node;
}

// Declared ahead because the functions recurse: loadElement reads child lists, which find or build
// nodes and load each of them through loadElement again.
void loadElement(Node* node, const Element& element, const Own& own, int depth, Taken taken);

// A type given by the caller wins over the element's own. It is also passed down to the template,
// so an element of type "button" whose template root says "sprite" is built as a button and then
// gets the template's attributes, followed by its own.
IntrusivePtr<Node> buildElement(const Element& element, std::string_view typeArg, int depth)
{
    NestingGuard nesting;
    if (!nesting.ok() || !element)
        return nullptr;
    const Own own(element);
    Taken taken;
    takeMacroses(element, own.macroses, taken);
    const std::string type(typeArg.empty() ? own.type : typeArg);
    const std::string templ = xmlLoader::macros::parse(own.templ);

    IntrusivePtr<Node> node;
    if (!templ.empty()) {
        // The greater depth keeps the inner buildElement from calling onLoaded, because the
        // element's own attributes and children are still to come.
        node = xmlLoader::load_node(templ, type, depth + 1);
        element.consume("template");
        taken.templ = true;
        if (node)
            loadElement(node, element, own, depth + 1, taken);
    }
    // A template that gave nothing (missing file, logged) still leaves the
    // element's own type to build from.
    if (!node && !type.empty()) {
        node = buildNode(type);
        if (node)
            loadElement(node, element, own, depth, taken);
    }
    // Of a tree built from here, just the outermost node is notified, after everything in it is
    // loaded. Nodes at depth 1 or more do not get the call from this function.
    if (depth == 0 && node) {
        if (NodeExt* ext = extensionOf(node))
            ext->onLoaded();
    }
    return node;
}

// Looks for an existing node by path, then by name, before it builds one. This is how a file
// changes a child that came from its parent's template: a child element with the same name is
// applied to that node instead of adding a second one. The result may be null, and the element's
// own attributes are not applied yet.
IntrusivePtr<Node> findOrBuild(Node* parent, const Element& element, const Own& own, int depth, Taken& taken)
{
    // Views into the element: only the macroses go before they are used.
    const std::string templ = xmlLoader::macros::parse(own.templ);
    // The template's file name was expanded just before, so it sees macros defined earlier but not
    // this element's own. The content of the template sees both.
    takeMacroses(element, own.macroses, taken);

    IntrusivePtr<Node> node;
    if (!own.path.empty() && parent)
        node = getNodeByPath(parent, own.path);
    if (!node && !own.name.empty() && parent)
        node = parent->getChildByName(own.name);
    if (!templ.empty()) {
        // One level deeper when built: the child is notified with the whole
        // tree, after its own element is applied.
        if (node)
            xmlLoader::load(node, templ, depth);
        else
            node = xmlLoader::load_node(templ, own.type, depth + 1);
        element.consume("template");
        taken.templ = true;
    }
    // Also the way out when the template could not be loaded: the element's own type is then built
    // without it.
    if (!node && !own.type.empty())
        node = buildNode(own.type);
    return node;
}

// Each "node" element of a children list: found or built, loaded, and added
// with add when it has no parent yet (or another than parent).
template <class Add>
void loadChildren(Node* parent, const Element& list, int depth, Add add)
{
    list.forEachChild([&](const Element& child) {
        if (child.tag() != "node")
            return;
        const Own own(child);
        Taken taken;
        IntrusivePtr<Node> node = findOrBuild(parent, child, own, depth, taken);
        if (!node)
            return;
        // Loading comes before adding, so the node enters the tree with its attributes and
        // children in place, and add can read the z order that loading gave it.
        loadElement(node, child, own, depth, taken);
        add(node);
    });
}

void loadChildren(Node* parent, const Element& list, int depth)
{
    loadChildren(parent, list, depth, [parent](Node* node) {
        // A node found by path may sit further down the tree, and it already has a parent; it
        // keeps its place there and is only changed.
        if (!node->getParent())
            parent->addChild(node, node->getLocalZOrder());
    });
}

void loadNonscissorChildren(ScrollMenu* menu, const Element& list, int depth)
{
    const ScrollMenuHooks& h = hooks();
    if (!menu || !h.asNode || !h.addChildOutsideClipping)
        return;
    Node* menuNode = h.asNode(menu);
    if (!menuNode)
        return;
    loadChildren(menuNode, list, depth, [&](Node* node) {
        // A node that is already a direct child of the menu stays where it is. A new one has no
        // parent, so it differs from the menu's node and goes through the hook.
        if (node->getParent() != menuNode)
            h.addChildOutsideClipping(menu, node, node->getLocalZOrder());
    });
}

void loadScrollMenuItems(ScrollMenu* menu, const Element& list)
{
    const ScrollMenuHooks& h = hooks();
    if (!menu)
        return;
    if (!h.complete()) {
        engine::log("xmlLoader: scroll menu items cannot be loaded: no scroll menu is registered");
        return;
    }
    list.forEachChild([&](const Element& child) {
        // Expanded before the comparison, so that names put together from macros are matched by
        // their final text.
        std::string name = xmlLoader::macros::parse(child.attribute("name"));
        // An item the menu already has is skipped whole and its element is not applied, so loading
        // the same list again does not double the items.
        if (h.hasItem(menu, name))
            return;
        // Items are built at depth 0, each as a tree of its own, so onLoaded runs on an item
        // before it is added to the menu. The tag of the child element does not matter here.
        if (IntrusivePtr<Node> item = buildElement(child, {}, 0))
            h.addItem(menu, item);
    });
    // Done once after the whole list, and also when no item was added.
    h.align(menu);
}

// A child element of a node's element, by its tag: the loader's own lists,
// or the node extension's.
void loadChildElement(Node* node, NodeExt* ext, const Element& child, int depth)
{
    const std::string_view tag = child.tag();
    ScrollMenu* menu = nullptr;
    // The node is asked whether it is a scroll menu just for the two tags that depend on it. The
    // answer stays null for other nodes and when the hook is not set.
    if ((tag == "children_nonscissor" || tag == "items") && hooks().asScrollMenu)
        menu = hooks().asScrollMenu(node);
    // On a node that is not a scroll menu nothing separates the two lists, so the nonscissor one
    // is loaded as ordinary children.
    if (tag == "children" || (tag == "children_nonscissor" && !menu)) {
        loadChildren(node, child, depth);
    } else if (tag == "children_nonscissor") {
        loadNonscissorChildren(menu, child, depth);
    } else if (tag == "items") {
        loadScrollMenuItems(menu, child);
    } else if (tag == "macroses") {
        // Set at the moment the tag is reached, so these macros affect the elements after it and
        // not the siblings read before.
        child.forEachChild([](const Element& m) {
            xmlLoader::macros::set(m.attribute("name"), m.attribute("value"));
        });
    } else if (ext) {
        // The extension's readers take the parser's type, hence the detour through withParsed. For
        // a node without an extension such a tag is passed over.
        child.withParsed([&](const pugi::xml_node& parsed) {
            if (tag == "actions")
                ext->loadActions(parsed);
            else if (tag == "events")
                ext->loadEvents(parsed);
            else
                ext->loadXmlEntity(tag, parsed);
        });
    }
}

// Applies an element to an existing node, in an order that matters: macros, template, attributes,
// child elements. A template that sets a scale of 2 is overruled by a scale of 0.5 on the element,
// as the attributes come later.
void loadElement(Node* node, const Element& element, const Own& own, int depth, Taken taken)
{
    NestingGuard nesting;
    if (!nesting.ok() || !node || !element)
        return;

    takeMacroses(element, own.macroses, taken);
    // Nothing is taken yet when the call comes from load, so the template is loaded here. The name
    // is copied because the view belongs to the element.
    if (!taken.templ && !own.templ.empty())
        xmlLoader::load(node, std::string(own.templ), depth + 1);

    NodeExt* ext = extensionOf(node);
    // Booked before the attributes, since a property or child may ask for a callback by
    // description and this extension should be the first one asked. It must be removed again at
    // the end, or later lookups would still find it.
    if (ext)
        xmlLoader::bookDirectory(ext);

    element.forEachAttribute([node, ext](std::string_view name, std::string_view value) {
        // In documents the loader keeps unchanged the macros attribute is still there, and it must
        // not be passed on as a property.
        if (name != "macroses")
            applyProperty(node, ext, name, value);
    });
    // From here on the views in own are not to be used. Child elements are not touched by this.
    element.consumeAll();
    element.forEachChild([&](const Element& child) { loadChildElement(node, ext, child, depth); });

    if (ext)
        xmlLoader::unbookDirectory(ext);
}

} // namespace

// ---------------------------------------------------------------------------
// Building and loading

IntrusivePtr<Node> xmlLoader::load_node(std::string_view path, std::string_view type, int depth)
{
    NestingGuard nesting;
    // Covers the whole load of the file, including its children and their templates, so a
    // reference back to this path from inside is refused and gives no node.
    FileGuard guard(path);
    if (!nesting.ok() || !guard.ok())
        return nullptr;
    LoadScope scope;
    return buildElement(nodeFile(path).root(), type, depth);
}

// Uses up the element when it belongs to a caller's document: its attributes are gone afterwards,
// so a second load from the same element would not find them. A caller that needs it again must
// keep a copy.
IntrusivePtr<Node> xmlLoader::load_node(const pugi::xml_node& element, std::string_view type, int depth)
{
    LoadScope scope;
    return buildElement(element, type, depth);
}

void xmlLoader::load(Node* node, std::string_view path, int depth)
{
    if (!node)
        return;
    NestingGuard nesting;
    FileGuard guard(path);
    if (!nesting.ok() || !guard.ok())
        return;
    LoadScope scope;
    // The reference is held by the file cache, so the scope above has to be opened first and last
    // until the element is loaded.
    const Element& root = nodeFile(path).root();
    loadElement(node, root, Own(root), depth, {});
}

// Applies the element to the node without calling onLoaded, at whatever depth. As with load_node,
// a caller's element loses its attributes.
void xmlLoader::load(Node* node, const pugi::xml_node& element, int depth)
{
    LoadScope scope;
    loadElement(node, element, Own(element), depth, {});
}

// Does the first half of the work, leaving the element's remaining attributes and children to a
// later load. The macros and template are removed from a caller's document here, so that load does
// not repeat them.
IntrusivePtr<Node> xmlLoader::getorbuild_node(Node* parent, const pugi::xml_node& element, int depth)
{
    if (!element)
        return nullptr;
    LoadScope scope;
    Taken taken;
    return findOrBuild(parent, element, Own(element), depth, taken);
}

void xmlLoader::load_children(Node* parent, const pugi::xml_node& element, int depth)
{
    if (!parent)
        return;
    LoadScope scope;
    loadChildren(parent, element, depth);
}

void xmlLoader::load_nonscissor_children(ScrollMenu* menu, const pugi::xml_node& element, int depth)
{
    LoadScope scope;
    loadNonscissorChildren(menu, element, depth);
}

// The depth is ignored because items are built as roots, at depth 0.
void xmlLoader::load_scrollmenu_items(ScrollMenu* menu, const pugi::xml_node& element, int /*depth*/)
{
    LoadScope scope;
    loadScrollMenuItems(menu, element);
}

// ---------------------------------------------------------------------------
// Parameter files

void xmlLoader::load_paramcollection(ParamCollection& collection, std::string_view path)
{
    std::shared_ptr<pugi::xml_document> doc = getDoc(path);
    pugi::xml_node root = doc->first_child();
    while (root && root.type() != pugi::node_element)
        root = root.next_sibling();
    // With no root element, as for a missing file, the collection is left as it was.
    if (root)
        load_paramcollection(collection, root);
}

// A child gives its key by its name attribute or else by its tag, and its value by its value
// attribute or else by its text. A child tagged speed with value 5 and a child tagged param, named
// speed and containing the text 5, both set speed to 5.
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
        // Expanded at load time, so a macro that changes later does not change the stored value.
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
    // False here means the same as an id nobody took; callers cannot tell a null node from it.
    if (!node)
        return false;
    return applyPropertyId(node, extensionOf(node), id, value);
}

// Returns 0 for an unknown name, which no row of the built-in table uses. The comparison is exact,
// including upper and lower case.
int xmlLoader::strToPropertyType(std::string_view name)
{
    const auto& ids = tables().properties;
    auto it = ids.find(name);
    return it == ids.end() ? 0 : it->second;
}

void xmlLoader::bookProperty(std::string_view name, int id) { tables().properties.emplace(name, id); }

void xmlLoader::reloadNineSliceTable()
{
    Tables& t = rawTables();
    // Marked as filled so that the next lookup does not read the file a second time. If the file
    // is no longer there, the table ends up empty.
    t.filled = true;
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

// Gives the stretchable middle of a picture, measured from its left and top edges. A 100 by 40
// picture with left 10, right 20, top 5 and bottom 5 gives x 10, y 5, width 70, height 30;
// normalised that is 0.1, 0.125, 0.7 and 0.75.
engine::Rect xmlLoader::getRect9Scale(std::string_view path, bool normalised)
{
    engine::Size size = pictureSize(path);
    // The table holds margins but not sizes, so the picture has to be loaded already. Until then
    // the result is an empty rectangle, the same as for a path without an entry.
    if (size.width <= 0 || size.height <= 0)
        return {};
    const auto& table = nineSliceTable();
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

// Looks at the table alone, so unlike getRect9Scale it can be asked before the picture is loaded.
bool xmlLoader::hasNineSlice(std::string_view path)
{
    const auto& table = nineSliceTable();
    return table.find(path) != table.end();
}

// ---------------------------------------------------------------------------
// Directory stack

void xmlLoader::bookDirectory(NodeExt* extension)
{
    if (!extension)
        return;
    // The same extension may be on the stack more than once, when a load on its node starts
    // another on it; each booking needs its own unbookDirectory.
    directory().push_back({extension, IntrusivePtr<Node>(extension->as_node_pointer())});
}

void xmlLoader::unbookDirectory(NodeExt* extension)
{
    auto& stack = directory();
    // Searched from the innermost end, so of several entries for one extension the latest goes. An
    // extension that is not on the stack changes nothing.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (it->extension == extension) {
            // A reverse iterator's base() points one element past the one it stands for, so it is
            // advanced by one first to erase the entry that was found.
            stack.erase(std::next(it).base());
            return;
        }
    }
}

kxCallback xmlLoader::get_callback_by_description(std::string_view description)
{
    // Copied: a callback lookup may itself load files and move the stack.
    std::vector<DirectoryEntry> stack = directory();
    // The innermost extension that returns a callback wins, so a nested node can answer for a
    // description its ancestors know too. The copied entries hold their nodes, which keeps the
    // extensions alive even if a lookup removes them from the stack.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (kxCallback callback = it->extension->get_callback_by_description(description))
            return callback;
    }
    // An empty function, which the caller must test before calling, since invoking it would throw
    // std::bad_function_call.
    return {};
}
