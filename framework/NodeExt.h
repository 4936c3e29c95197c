// The mix-in that makes an engine node part of the XML world: named actions
// and event lists declared in its file, a parameter collection, property
// links to descendants, callback descriptions, and the loader's hooks.
// Derive from an engine node class and from NodeExt.
#pragma once
#include "engine/actions/Action.h"
#include "engine/base/IntrusivePtr.h"
#include "framework/Events.h"
#include "framework/base/ParamCollection.h"
#include "framework/xmlLoader.h"

#include <pugixml.hpp>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Node;
}
class EventsList;

struct PropertyLink {
    std::string name;
    std::string target;   // node path from the owner
    std::string property; // property name applied to the target
};

class NodeExt {
public:
    // The engine node this object is, or none.
    virtual engine::Node* as_node_pointer();
    virtual kxCallback get_callback_by_description(std::string_view description);
    virtual ~NodeExt();
    virtual void load(std::string_view directory, std::string_view file);
    virtual void load(std::string_view path);
    virtual void load(const pugi::xml_node& element);
    // After a top-level load of the whole tree; reaches the children with the extension.
    virtual void onLoaded();
    // Return true to take a property that has an id.
    virtual bool setProperty(int id, std::string_view value);
    // Names the loader did not handle; the base resolves property links.
    virtual bool setProperty(std::string_view name, std::string_view value);
    // Child elements the loader does not know; the base reads paramcollection and propertylinks.
    virtual bool loadXmlEntity(std::string_view tag, const pugi::xml_node& element);

    [[nodiscard]] engine::IntrusivePtr<engine::Action> getAction(std::string_view name) const;
    // Runs the named event list with this object as context; false if there is none.
    bool runEvent(std::string_view name);
    ParamCollection& getParamCollection() { return m_params; }
    [[nodiscard]] const ParamCollection& getParamCollection() const { return m_params; }
    engine::Node* getChildByPath(std::string_view path);
    engine::Node* getChildByPath(const std::vector<int>& tags);

    void loadParams(const pugi::xml_node& element);
    void loadPropertyLinks(const pugi::xml_node& element);
    void loadActions(const pugi::xml_node& element);
    void loadEvents(const pugi::xml_node& element);

protected:
    std::map<std::string, engine::IntrusivePtr<EventsList>, std::less<>> m_events;
    std::map<std::string, engine::IntrusivePtr<engine::Action>, std::less<>> m_actions;
    std::map<std::string, PropertyLink, std::less<>> m_links;
    ParamCollection m_params;

private:
    // Set by the first onLoaded() after a load, so a child that the loader
    // already notified (one built from a template) is not notified again
    // when its ancestors pass the notification down.
    bool m_loadedNotified = false;
    void resetLoadedNotification();
};
