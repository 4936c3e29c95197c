// Small command objects that node files attach to node extensions in named
// lists: run or stop a named action, set a property, play a sound, change the
// scene, create nodes, record a statistic. Built by name through the object
// factory (xmlLoader::load_event) and run by NodeExt::runEvent.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/base/Math.h"
#include "engine/base/Ref.h"
#include "framework/base/ParamCollection.h"

#include <pugixml.hpp>

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Node;
class Scene;
} // namespace engine
class NodeExt;
class kxObjectFactory;

// Books the framework's event types and node-extension types with the factory.
void registerFrameworkTypes(kxObjectFactory& factory);

class EventBase : public engine::Ref {
public:
    // The event of that factory name; none if the name is unknown or not an event.
    static engine::IntrusivePtr<EventBase> create(std::string_view name);

    bool init() { return true; }
    ~EventBase() override = default;
    virtual void execute(NodeExt* context) = 0;
    // Handles "target" and "targettags"; derived classes add their own names.
    virtual void setParam(std::string_view name, std::string_view value);
    [[nodiscard]] virtual std::string getParam(std::string_view name) const;
    virtual void loadXmlEntity(std::string_view tag, const pugi::xml_node& element) {}
    // Tags if given, else the path if given, else the context node itself.
    [[nodiscard]] virtual engine::Node* getTarget(NodeExt* context) const;
    [[nodiscard]] virtual const std::vector<int>& getTagsToTarget() const { return m_tags; }
    virtual void setTagsToTarget(const std::vector<int>& tags) { m_tags = tags; }
    [[nodiscard]] virtual const std::string& getPathToTarget() const { return m_path; }
    virtual void setPathToTarget(std::string_view path) { m_path = path; }

private:
    std::vector<int> m_tags;
    std::string m_path;
};

// One of an event's own parameters: its name in the file, how its text is
// read into the event and how it is written back.
template <class E>
struct EventParam {
    std::string_view name;
    void (*read)(E& event, std::string_view value);
    std::string (*write)(const E& event);
};

// The kinds of value a parameter keeps, read from and written as text.
void readParam(std::string& to, std::string_view value);
void readParam(float& to, std::string_view value);
void readParam(int& to, std::string_view value);
void readParam(bool& to, std::string_view value);
void readParam(engine::Vec2& to, std::string_view value);
[[nodiscard]] std::string writeParam(const std::string& value);
[[nodiscard]] std::string writeParam(float value);
[[nodiscard]] std::string writeParam(int value);
[[nodiscard]] std::string writeParam(bool value);
[[nodiscard]] std::string writeParam(const engine::Vec2& value);

// A parameter kept in one member of the event.
template <class E, auto Member>
EventParam<E> eventParam(std::string_view name)
{
    return {name, [](E& event, std::string_view value) { readParam(event.*Member, value); },
            [](const E& event) { return writeParam(event.*Member); }};
}

// An event whose own parameters are the table E::params(), looked at before Base's.
template <class E, class Base = EventBase>
class EventWithParams : public Base {
public:
    void setParam(std::string_view name, std::string_view value) override
    {
        for (const EventParam<E>& param : E::params()) {
            if (param.name == name) {
                param.read(static_cast<E&>(*this), value);
                return;
            }
        }
        Base::setParam(name, value);
    }
    [[nodiscard]] std::string getParam(std::string_view name) const override
    {
        for (const EventParam<E>& param : E::params())
            if (param.name == name)
                return param.write(static_cast<const E&>(*this));
        return Base::getParam(name);
    }
};

class EventsList : public engine::Ref {
public:
    void push_back(engine::IntrusivePtr<EventBase> event);
    // Every event in order with the same context.
    void execute(NodeExt* context);
    [[nodiscard]] const std::vector<engine::IntrusivePtr<EventBase>>& events() const { return m_events; }
    [[nodiscard]] size_t size() const { return m_events.size(); }

private:
    std::vector<engine::IntrusivePtr<EventBase>> m_events;
};

// Runs a copy of a named action of the context on the target, or stops it.
class EventAction : public EventWithParams<EventAction> {
public:
    [[nodiscard]] static std::span<const EventParam<EventAction>> params();
    void execute(NodeExt* context) override;

    // The tag that pairs a started copy with a later stop.
    [[nodiscard]] static int tagForAction(std::string_view actionName);

protected:
    std::string m_action;
    std::string m_state;
};

class EventRunAction : public EventAction {
public:
    EventRunAction() { m_state = "run"; }
};

class EventStopAction : public EventAction {
public:
    EventStopAction() { m_state = "stop"; }
};

class EventStopAllAction : public EventBase {
public:
    void execute(NodeExt* context) override;
};

class EventSetProperty : public EventWithParams<EventSetProperty> {
public:
    [[nodiscard]] static std::span<const EventParam<EventSetProperty>> params();
    void execute(NodeExt* context) override;

private:
    std::string m_property;
    std::string m_value;
    int m_id = 0;
};

// Plays through SoundPlayer. A looped sound is stopped after its duration;
// every looped play gets its own stop, so running the event again while a
// stop is pending cannot leave a sound playing.
class EventPlaySound : public EventWithParams<EventPlaySound> {
public:
    EventPlaySound();
    [[nodiscard]] static std::span<const EventParam<EventPlaySound>> params();
    void execute(NodeExt* context) override;

    // What a play needs; its timers hold a copy, so the event may go before they run.
    struct Play {
        std::string sound;
        bool looped = false;
        float duration = 0;
        float pan = 0;
    };

private:
    static void play(const Play& play);

    Play m_play;
    float m_predelay = 0;
    // Names this event's waiting play among the timers, for as long as the game runs.
    unsigned m_serial = 0;
};

class EventScene : public EventWithParams<EventScene> {
public:
    [[nodiscard]] static std::span<const EventParam<EventScene>> params();
    // Scene name to scene; set at launch. Empty or none: nothing changes.
    static inline std::function<engine::IntrusivePtr<engine::Scene>(const std::string& name)> GetScene;

    void execute(NodeExt* context) override;

private:
    std::string m_action;
    std::string m_scene;
};

class EventCreateNode : public EventWithParams<EventCreateNode> {
public:
    [[nodiscard]] static std::span<const EventParam<EventCreateNode>> params();
    void execute(NodeExt* context) override;
    void loadXmlEntity(std::string_view tag, const pugi::xml_node& element) override;

private:
    struct Held {
        engine::IntrusivePtr<engine::Node> node;
        // As built from the file: a node placed again after removal starts from here.
        engine::Vec2 position;
    };
    void place(engine::Node* target, NodeExt* context, engine::Node* node, engine::Vec2 ownPosition) const;

    std::vector<Held> m_nodes;
    std::vector<std::string> m_files;
    int m_additionalZ = 0;
    engine::Vec2 m_offset;
    std::string m_method;
};

class EventStatisticAccumulate : public EventWithParams<EventStatisticAccumulate> {
public:
    [[nodiscard]] static std::span<const EventParam<EventStatisticAccumulate>> params();
    // Filled by the statistics service: event name, parameters, whether to send now.
    static inline std::function<void(const std::string& event, const ParamCollection& params, bool push)>
        Accumulate;

    void execute(NodeExt* context) override;

private:
    std::string m_event;
    std::string m_params;
    bool m_push = false;
};
