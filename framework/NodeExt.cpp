/*
 * Gives an engine node the behaviour declared in its XML. The path forms of load() end in the
 * element form, which has xmlLoader build the tree and then passes onLoaded() down it. The readers
 * at the end fill maps of links, actions and events and the parameter collection, which
 * setProperty(), getAction() and runEvent() look up by name. The object must also be an engine
 * node; otherwise the element form returns at once.
 */
#include "framework/NodeExt.h"

#include "engine/base/Log.h"
#include "engine/scene/Node.h"
#include "framework/Events.h"
#include "framework/base/ValueFormats.h"
#include "services/JavaServices.h"

namespace {

constexpr std::string_view kRunEvent = "runevent:";
constexpr std::string_view kOpenUrl = "openurl:";

} // namespace

NodeExt::~NodeExt() = default;

engine::Node* NodeExt::as_node_pointer()
{
    // A cross-cast from one base class to its sibling, so it gives null when the object has no
    // engine node part.
    return dynamic_cast<engine::Node*>(this);
}

kxCallback NodeExt::get_callback_by_description(std::string_view description)
{
    if (description.starts_with(kRunEvent)) {
        // The callback lives on a descendant (a button), so the owner outlives it.
        std::string name(description.substr(kRunEvent.size()));
        // The name is looked up when the callback fires, not here, so an event list loaded later
        // is still found.
        return [this, name](engine::Ref*) { runEvent(name); };
    }
    if (description.starts_with(kOpenUrl)) {
        std::string url(description.substr(kOpenUrl.size()));
        return [url](engine::Ref*) { openUrl(url); };
    }
    return {};
}

void NodeExt::load(std::string_view directory, std::string_view file)
{
    // "ui" and "a.xml" give "ui/a.xml"; an empty directory adds no slash, which would make the
    // path absolute.
    std::string path(directory);
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += file;
    load(std::string_view(path));
}

void NodeExt::load(std::string_view path)
{
    // doc has to stay in scope until load(root) returns: pugixml nodes are handles into the
    // document and do not keep it alive.
    auto doc = xmlLoader::getDoc(path);
    pugi::xml_node root = doc ? doc->document_element() : pugi::xml_node();
    if (!root) {
        // Copied because %s needs a terminating zero, which a string_view does not promise.
        std::string text(path);
        engine::log("NodeExt::load: no root element in [%s]", text.c_str());
        return;
    }
    load(root);
}

void NodeExt::load(const pugi::xml_node& element)
{
    engine::IntrusivePtr<engine::Node> node(as_node_pointer());
    if (!node)
        return;
    // Cleared before the build. Clearing afterwards would wipe the marks of children notified
    // while being built, and onLoaded() would tell them twice.
    resetLoadedNotification();
    xmlLoader::bookDirectory(this);
    xmlLoader::load(node.get(), element, 0);
    xmlLoader::unbookDirectory(this);
    onLoaded();
}

// Visits direct children only; deeper ones are reached through each child's own onLoaded(), so an
// override has to call this one to keep the notification going.
void NodeExt::onLoaded()
{
    m_loadedNotified = true;
    engine::Node* node = as_node_pointer();
    if (!node)
        return;
    // A copy: a child's onLoaded may add or remove siblings.
    std::vector<engine::IntrusivePtr<engine::Node>> children = node->getChildren();
    for (auto& child : children) {
        auto* extension = dynamic_cast<NodeExt*>(child.get());
        if (extension && !extension->m_loadedNotified)
            extension->onLoaded();
    }
}

void NodeExt::resetLoadedNotification()
{
    m_loadedNotified = false;
    engine::Node* node = as_node_pointer();
    if (!node)
        return;
    // An explicit stack walks the whole subtree, passing through plain nodes to clear the
    // extensions beneath them.
    std::vector<engine::Node*> pending{node};
    while (!pending.empty()) {
        engine::Node* current = pending.back();
        pending.pop_back();
        for (auto& child : current->getChildren()) {
            if (auto* extension = dynamic_cast<NodeExt*>(child.get()))
                extension->m_loadedNotified = false;
            pending.push_back(child.get());
        }
    }
}

bool NodeExt::setProperty(int id, std::string_view value)
{
    return false;
}

// With a link named "title" whose property is "text", setting "title" sets "text" on the link's
// target. A missing link and a missing target both return false.
bool NodeExt::setProperty(std::string_view name, std::string_view value)
{
    auto it = m_links.find(name);
    if (it == m_links.end())
        return false;
    // Copied: applying the property may reload this node's links.
    PropertyLink link = it->second;
    engine::Node* target = getChildByPath(link.target);
    if (!target)
        return false;
    xmlLoader::setProperty(target, link.property, value);
    return true;
}

bool NodeExt::loadXmlEntity(std::string_view tag, const pugi::xml_node& element)
{
    if (tag == "paramcollection") {
        loadParams(element);
        return true;
    }
    if (tag == "propertylinks") {
        loadPropertyLinks(element);
        return true;
    }
    return false;
}

engine::IntrusivePtr<engine::Action> NodeExt::getAction(std::string_view name) const
{
    auto it = m_actions.find(name);
    // Hands out the stored action itself, not a clone, so callers asking for the same name share
    // one object.
    return it == m_actions.end() ? nullptr : it->second;
}

bool NodeExt::runEvent(std::string_view name)
{
    auto it = m_events.find(name);
    if (it == m_events.end())
        return false;
    // An event may replace this node's lists or release the node itself.
    engine::IntrusivePtr<EventsList> list = it->second;
    engine::IntrusivePtr<engine::Node> keep(as_node_pointer());
    if (list)
        list->execute(this);
    return true;
}

engine::Node* NodeExt::getChildByPath(std::string_view path)
{
    return getNodeByPath(as_node_pointer(), path);
}

engine::Node* NodeExt::getChildByPath(const std::vector<int>& tags)
{
    // Tags {2, 5} lead to the child tagged 5 of the child tagged 2; an empty list gives this node.
    engine::Node* node = as_node_pointer();
    for (int tag : tags) {
        if (!node)
            return nullptr;
        node = node->getChildByTag(tag);
    }
    return node;
}

void NodeExt::loadParams(const pugi::xml_node& element)
{
    for (pugi::xml_node child : element.children()) {
        // children() also yields comments and text, which are skipped here and in the readers
        // below.
        if (child.type() != pugi::node_element)
            continue;
        pugi::xml_attribute value = child.attribute("value");
        // A value attribute wins over the element's text, even when it is empty.
        m_params.set(child.name(), value ? value.value() : child.text().get());
    }
}

void NodeExt::loadPropertyLinks(const pugi::xml_node& element)
{
    for (pugi::xml_node child : element.children()) {
        if (child.type() != pugi::node_element)
            continue;
        PropertyLink link{child.attribute("name").value(), child.attribute("target").value(),
                          child.attribute("property").value()};
        m_links.insert_or_assign(link.name, std::move(link));
    }
}

void NodeExt::loadActions(const pugi::xml_node& element)
{
    for (pugi::xml_node child : element.children()) {
        if (child.type() != pugi::node_element)
            continue;
        m_actions.insert_or_assign(std::string(child.attribute("name").value()), xmlLoader::load_action(child));
    }
}

void NodeExt::loadEvents(const pugi::xml_node& element)
{
    for (pugi::xml_node child : element.children()) {
        if (child.type() != pugi::node_element)
            continue;
        std::string name = child.attribute("name").value();
        // Events under a repeated name are appended to the existing list, while a repeated link or
        // action replaces the earlier one. Reading the same element twice therefore doubles its
        // events.
        auto& list = m_events[name];
        if (!list)
            list = engine::make_intrusive<EventsList>();
        for (pugi::xml_node eventElement : child.children()) {
            if (eventElement.type() != pugi::node_element)
                continue;
            if (auto event = xmlLoader::load_event(eventElement))
                list->push_back(std::move(event));
        }
    }
}
