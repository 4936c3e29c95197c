// Builds engine node trees from node files under ini/ and holds the
// process-wide macro table that lets those files parameterise one another:
// an attribute value may refer to a macro as ##name##.
#pragma once
#include "engine/actions/Action.h"
#include "engine/base/IntrusivePtr.h"
#include "engine/base/Math.h"
#include "framework/base/ParamCollection.h"

#include <pugixml.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Node;
class Sprite;
class Ref;
} // namespace engine
class NodeExt;
class EventBase;
class ScrollMenu;

// A click callback; the argument is the sender (a menu item or button).
using kxCallback = std::function<void(engine::Ref* sender)>;

class xmlLoader {
public:
    // --- building and loading nodes (xmlLoader.cpp) ---
    static engine::IntrusivePtr<engine::Node> load_node(std::string_view path, std::string_view type = {}, int depth = 0);
    static engine::IntrusivePtr<engine::Node> load_node(const pugi::xml_node& element, std::string_view type = {},
                                                        int depth = 0);
    template <class T>
    static engine::IntrusivePtr<T> load_node(std::string_view path)
    {
        return engine::dynamic_pointer_cast<T>(load_node(path, std::string_view(), 0));
    }
    static void load(engine::Node* node, std::string_view path, int depth = 0);
    static void load(engine::Node* node, const pugi::xml_node& element, int depth = 0);
    static engine::IntrusivePtr<engine::Node> getorbuild_node(engine::Node* parent, const pugi::xml_node& element,
                                                              int depth = 0);
    static void load_children(engine::Node* parent, const pugi::xml_node& element, int depth = 0);
    static void load_nonscissor_children(ScrollMenu* menu, const pugi::xml_node& element, int depth = 0);
    static void load_scrollmenu_items(ScrollMenu* menu, const pugi::xml_node& element, int depth = 0);
    static void load_paramcollection(ParamCollection& collection, std::string_view path);
    static void load_paramcollection(ParamCollection& collection, const pugi::xml_node& element);

    // --- events and actions (xmlLoader_actions.cpp, Events.cpp) ---
    static engine::IntrusivePtr<EventBase> load_event(const pugi::xml_node& element);
    static engine::IntrusivePtr<engine::Action> load_action(std::string_view text);
    static engine::IntrusivePtr<engine::Action> load_action(const pugi::xml_node& element);
    static engine::IntrusivePtr<engine::Action> load_action_from_file(std::string_view path);

    // --- properties (xmlLoader.cpp) ---
    static void setProperty(engine::Node* node, std::string_view name, std::string_view value);
    // Whether the id was handled.
    static bool setProperty(engine::Node* node, int id, std::string_view value);
    [[nodiscard]] static int strToPropertyType(std::string_view name);
    // Adds a name; an existing name keeps its id.
    static void bookProperty(std::string_view name, int id);

    // --- nine-slice table from "ini/textures.xml" ---
    [[nodiscard]] static engine::Rect getRect9Scale(std::string_view path, bool normalised);
    static void check9Scale(engine::Node* spriteOrButton, std::string_view path);
    [[nodiscard]] static bool hasNineSlice(std::string_view path);
    // Reads the table again from the current search paths (it is otherwise read once, on first use).
    static void reloadNineSliceTable();

    // --- the directory stack: extensions being loaded, innermost last ---
    static void bookDirectory(NodeExt* extension);
    static void unbookDirectory(NodeExt* extension);
    // Walks the directory stack from the innermost extension outwards.
    [[nodiscard]] static kxCallback get_callback_by_description(std::string_view description);

    // A freshly parsed document for a resource path (masked files restored); empty when missing.
    [[nodiscard]] static std::shared_ptr<pugi::xml_document> getDoc(std::string_view path);

    class macros {
    public:
        static void set(std::string_view name, std::string_view value);
        // The value, or "" if the name is not defined.
        [[nodiscard]] static std::string get(std::string_view name);
        [[nodiscard]] static bool has(std::string_view name);
        static void erase(std::string_view name);
        static void clear();
        // Replaces every ##name## by the name's value, expanded the same way;
        // an undefined name stands for itself. A macro that refers back to
        // itself, or an expansion that runs away, is logged and leaves the
        // text as it was given.
        [[nodiscard]] static std::string parse(std::string_view text);
        // As parse, without a copy when the text refers to no macro: then the
        // text itself, else the expansion held in storage.
        [[nodiscard]] static std::string_view expand(std::string_view text, std::string& storage);
        // Backstops against runaway definitions.
        static constexpr int kMaxDepth = 32;
        static constexpr size_t kMaxGrowth = 64 * 1024;
        static constexpr int kMaxReferences = 10000;
    };
};

// Whether the file exists along the search paths; "ini/X.xml" also counts when "dat/X.dat" exists.
[[nodiscard]] bool isFileExist(std::string_view path);
