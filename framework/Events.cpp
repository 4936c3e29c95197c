/*
 * Implements the events that node files attach to nodes, from running actions and playing sounds
 * to changing scenes and creating nodes. load_event builds an event by its element name from the
 * factory, fills it from the attributes and then from the child elements; EventsList keeps events
 * and runs them in order. An event that acts on a node finds it with getTarget, starting from the
 * context given to execute. Sound timers sit in the director's scheduler under one shared owner
 * and keep copies of what they need, so they do not depend on the event.
 */
#include "framework/Events.h"

#include "framework/LayerBlur.h"

#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "framework/LayerBlur.h"
#include "framework/LayerExt.h"
#include "framework/MenuExt.h"
#include "framework/NodeExt.h"
#include "framework/NodeExt_.h"
#include "framework/ScrollMenu.h"
#include "framework/SoundPlayer.h"
#include "framework/SpriteExt.h"
#include "framework/base/ValueFormats.h"
#include "framework/kxObjectFactory.h"
#include "framework/xmlLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The one owner of every sound timer: they outlive the events that set them.
const char kSoundTimers = 0;
// Names sound timers apart; never reused while the game runs.
unsigned soundTimerCount = 0;

std::string contextName(NodeExt* context)
{
    engine::Node* node = context ? context->as_node_pointer() : nullptr;
    return node ? node->getName() : std::string();
}

std::string floatToStr(float value)
{
    char buffer[32];
    // %g keeps six significant digits and drops trailing zeros: 2 gives "2", 0.5 gives "0.5" and
    // 1234567 gives "1.23457e+06". The longest such text fits the buffer easily.
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// The z-order of a placed node comes from its height on screen; keep the
// conversion defined for any position a file can give.
int zOrderFor(float value)
{
    // Tested first because clamp lets a NaN through, and converting NaN to int is undefined.
    if (!std::isfinite(value))
        return 0;
    value = std::clamp(value, -2.0e9f, 2.0e9f);
    return static_cast<int>(value);
}

} // namespace

void registerFrameworkTypes(kxObjectFactory& factory)
{
    factory.book<NodeExt_>("nodeext");
    factory.book<LayerExt>("layerext");
    factory.book<SpriteExt>("spriteext");
    factory.book<MenuExt>("menuext");
    registerScrollMenuTypes(factory);
    factory.kind<LayerBlur>().property("useblur", [](LayerBlur& layer, std::string_view v) {
        layer.setIsUseBlur(strToBool(v));
    });

    factory.book<EventAction>("action");
    factory.book<EventRunAction>("runaction");
    factory.book<EventStopAction>("stopaction");
    factory.book<EventStopAllAction>("stopallaction");
    factory.book<EventSetProperty>("setproperty");
    factory.book<EventPlaySound>("playsound");
    factory.book<EventScene>("scenestack");
    factory.book<EventCreateNode>("createnode");
    factory.book<EventStatisticAccumulate>("statistic_accumulate");
}

engine::IntrusivePtr<EventBase> xmlLoader::load_event(const pugi::xml_node& element)
{
    auto event = EventBase::create(element.name());
    if (!event) {
        engine::log("xmlLoader::load_event: [%s] is not an event type; skipped", element.name());
        return nullptr;
    }
    // Macros are expanded here, once at load, so a later change of a macro does not reach an event
    // already built. Attributes go in before the child elements, so loadXmlEntity can count on the
    // parameters being set.
    for (pugi::xml_attribute attribute : element.attributes())
        event->setParam(attribute.name(), macros::parse(attribute.value()));
    for (pugi::xml_node child : element.children()) {
        if (child.type() == pugi::node_element)
            event->loadXmlEntity(child.name(), child);
    }
    return event;
}

// --- parameters ---

void readParam(std::string& to, std::string_view value) { to = value; }
void readParam(float& to, std::string_view value) { to = strToFloat(value); }
void readParam(int& to, std::string_view value) { to = strToInt(value); }
void readParam(bool& to, std::string_view value) { to = strToBool(value); }
void readParam(engine::Vec2& to, std::string_view value) { to = strToPoint(value); }
std::string writeParam(const std::string& value) { return value; }
std::string writeParam(float value) { return floatToStr(value); }
std::string writeParam(int value) { return std::to_string(value); }
std::string writeParam(bool value) { return boolToStr(value); }
std::string writeParam(const engine::Vec2& value) { return floatToStr(value.x) + "x" + floatToStr(value.y); }

// --- EventBase ---

engine::IntrusivePtr<EventBase> EventBase::create(std::string_view name)
{
    return kxObjectFactory::shared().build<EventBase>(name);
}

void EventBase::setParam(std::string_view name, std::string_view value)
{
    if (name == "target") {
        m_path = value;
    } else if (name == "targettags") {
        // Cuts the list at its commas and skips empty items: "3,,7" gives 3, then nothing, then 7.
        // Without a further comma the rest is the last item and value becomes empty, which ends
        // the loop.
        while (!value.empty()) {
            size_t comma = value.find(',');
            std::string_view item = value.substr(0, comma);
            if (!item.empty())
                m_tags.push_back(strToInt(item));
            value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
        }
    }
}

std::string EventBase::getParam(std::string_view name) const
{
    if (name == "target")
        return m_path;
    if (name == "targettags") {
        std::string text;
        for (int tag : m_tags) {
            if (!text.empty())
                text += ',';
            text += std::to_string(tag);
        }
        return text;
    }
    return {};
}

// Tags win over the path, and with neither the event acts on the context's own node. Null comes
// back for a null context, so callers check before use.
engine::Node* EventBase::getTarget(NodeExt* context) const
{
    if (!context)
        return nullptr;
    if (!m_tags.empty())
        return context->getChildByPath(m_tags);
    if (!m_path.empty())
        return context->getChildByPath(m_path);
    return context->as_node_pointer();
}

// --- EventsList ---

void EventsList::push_back(engine::IntrusivePtr<EventBase> event)
{
    // Null is what load_event returns for an unknown element; dropping it here lets execute call
    // each event without a check.
    if (event)
        m_events.push_back(std::move(event));
}

void EventsList::execute(NodeExt* context)
{
    // A copy holds every event while it runs, even if an event changes the list.
    std::vector<engine::IntrusivePtr<EventBase>> events = m_events;
    for (auto& event : events)
        event->execute(context);
}

// --- EventAction ---

int EventAction::tagForAction(std::string_view actionName)
{
    // FNV-1a: stable across runs, so the same name always pairs a run with its stop.
    uint32_t hash = 2166136261u;
    // The unsigned product wraps at 32 bits, which the hash relies on; the cast to uint8_t keeps
    // bytes above 127 the same whether char is signed or not.
    for (char c : actionName) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 16777619u;
    }
    // Thirty bits plus one put the tag between 1 and 1073741824, so it is never 0 or negative. The
    // empty name, whose hash stays 2166136261, gets 18652614.
    return static_cast<int>(hash & 0x3fffffffu) + 1;
}

std::span<const EventParam<EventAction>> EventAction::params()
{
    // Static because the returned span only points at the table; it is built on the first call and
    // shared by all events of this type.
    static const EventParam<EventAction> params[] = {
        eventParam<EventAction, &EventAction::m_action>("action"),
        eventParam<EventAction, &EventAction::m_state>("state"),
    };
    return params;
}

void EventAction::execute(NodeExt* context)
{
    engine::Node* target = getTarget(context);
    auto action = context ? context->getAction(m_action) : nullptr;
    if (!target)
        engine::log("EventAction::execute: cannot find target. context: [%s], path: [%s]", contextName(context).c_str(),
                    getPathToTarget().c_str());
    if (!action)
        engine::log("EventAction::execute: cannot find action. context: [%s], action name: [%s]",
                    contextName(context).c_str(), m_action.c_str());
    // Both failures are logged before leaving. Stopping needs the action to exist in the context
    // too, although only its name decides the tag.
    if (!target || !action)
        return;

    int tag = tagForAction(m_action);
    if (m_state == "run") {
        // The stored action stays untouched, so it can run on several targets at once.
        auto copy = action->clone();
        if (!copy)
            return;
        copy->setTag(tag);
        target->runAction(copy);
    } else if (m_state == "stop") {
        target->stopActionByTag(tag);
    }
}

// --- EventStopAllAction ---

void EventStopAllAction::execute(NodeExt* context)
{
    if (engine::Node* target = getTarget(context))
        target->stopAllActions();
}

// --- EventSetProperty ---

std::span<const EventParam<EventSetProperty>> EventSetProperty::params()
{
    static const EventParam<EventSetProperty> params[] = {
        {"property",
         [](EventSetProperty& e, std::string_view value) {
             e.m_property = value;
             // The id is looked up once, when the parameter is set; 0 means the name has none, and
             // execute then sets the property by its text.
             e.m_id = xmlLoader::strToPropertyType(value);
         },
         [](const EventSetProperty& e) { return e.m_property; }},
        eventParam<EventSetProperty, &EventSetProperty::m_value>("value"),
    };
    return params;
}

void EventSetProperty::execute(NodeExt* context)
{
    if (m_property.empty())
        return;
    engine::Node* target = getTarget(context);
    if (!target)
        return;
    if (m_id != 0)
        xmlLoader::setProperty(target, m_id, m_value);
    else
        xmlLoader::setProperty(target, m_property, m_value);
}

// --- EventPlaySound ---

EventPlaySound::EventPlaySound() : m_serial(++soundTimerCount) {}

std::span<const EventParam<EventPlaySound>> EventPlaySound::params()
{
    // Four of the five fields sit inside m_play, the part that timers copy, so their entries are
    // written out instead of made by eventParam.
    static const EventParam<EventPlaySound> params[] = {
        {"sound", [](EventPlaySound& e, std::string_view v) { readParam(e.m_play.sound, v); },
         [](const EventPlaySound& e) { return writeParam(e.m_play.sound); }},
        {"looped", [](EventPlaySound& e, std::string_view v) { readParam(e.m_play.looped, v); },
         [](const EventPlaySound& e) { return writeParam(e.m_play.looped); }},
        eventParam<EventPlaySound, &EventPlaySound::m_predelay>("predelay"),
        {"duration", [](EventPlaySound& e, std::string_view v) { readParam(e.m_play.duration, v); },
         [](const EventPlaySound& e) { return writeParam(e.m_play.duration); }},
        {"panoram", [](EventPlaySound& e, std::string_view v) { readParam(e.m_play.pan, v); },
         [](const EventPlaySound& e) { return writeParam(e.m_play.pan); }},
    };
    return params;
}

void EventPlaySound::execute(NodeExt* context)
{
    if (m_predelay <= 0) {
        play(m_play);
        return;
    }
    auto& scheduler = engine::Director::shared().getScheduler();
    // The serial gives each event its own key: run again while its start is pending, the event is
    // ignored, yet two different events do not block each other.
    const std::string key = "EventPlaySound::play#" + std::to_string(m_serial);
    if (scheduler.isScheduled(key, &kSoundTimers))
        return;
    // The lambda takes a copy of m_play, so the sound starts with the values of this moment even
    // if the event is changed or gone by then.
    scheduler.scheduleOnce([play = m_play](float) { EventPlaySound::play(play); }, &kSoundTimers, m_predelay, key);
}

void EventPlaySound::play(const Play& play)
{
    const int id = SoundPlayer::play(play.sound, play.looped, play.pan);
    // A sound that is not looped ends by itself, and -1 means nothing was started, so neither gets
    // a stop. A looped one plays for duration seconds, a negative duration counting as 0.
    if (!play.looped || id == -1)
        return;
    // One stop per play, under its own key: a second run while the first
    // stop is pending must not take over (and so leak) the first sound.
    engine::Director::shared().getScheduler().scheduleOnce([id](float) { SoundPlayer::stop(id); }, &kSoundTimers,
                                                           std::max(play.duration, 0.f),
                                                           "EventPlaySound::stop#" + std::to_string(++soundTimerCount));
}

// --- EventScene ---

std::span<const EventParam<EventScene>> EventScene::params()
{
    static const EventParam<EventScene> params[] = {
        eventParam<EventScene, &EventScene::m_action>("action"),
        eventParam<EventScene, &EventScene::m_scene>("scene"),
    };
    return params;
}

void EventScene::execute(NodeExt* context)
{
    auto& director = engine::Director::shared();
    if (m_action == "pop") {
        director.popScene();
        return;
    }
    if (m_action != "push" && m_action != "replace")
        return;
    // An empty GetScene hook, or one that returns no scene, leaves the scene stack as it is. The
    // pointer holds the scene until the director has taken it.
    engine::IntrusivePtr<engine::Scene> scene = GetScene ? GetScene(m_scene) : nullptr;
    if (!scene)
        return;
    if (m_action == "push")
        director.pushScene(scene.get());
    else
        director.replaceScene(scene.get());
}

// --- EventCreateNode ---

std::span<const EventParam<EventCreateNode>> EventCreateNode::params()
{
    static const EventParam<EventCreateNode> params[] = {
        eventParam<EventCreateNode, &EventCreateNode::m_additionalZ>("additionalzorder"),
        eventParam<EventCreateNode, &EventCreateNode::m_offset>("posinfo_offset"),
        eventParam<EventCreateNode, &EventCreateNode::m_method>("posinfo_method"),
    };
    return params;
}

void EventCreateNode::loadXmlEntity(std::string_view tag, const pugi::xml_node& element)
{
    // The position from the file is kept beside the node because place() overwrites the node's
    // own. With the context at (100, 50), no offset and an own position of (10, 0) the node lands
    // at (110, 50); placed again from its current position it would land at (210, 100).
    auto hold = [this](const pugi::xml_node& nodeElement) {
        if (auto node = xmlLoader::load_node(nodeElement, "", 0))
            m_nodes.push_back({node, node->getPosition()});
    };
    if (tag == "node") {
        hold(element);
    } else if (tag == "nodes") {
        for (pugi::xml_node child : element.children()) {
            if (child.type() == pugi::node_element)
                hold(child);
        }
    } else if (tag == "path") {
        m_files.emplace_back(element.attribute("file").value());
    }
}

void EventCreateNode::place(engine::Node* target, NodeExt* context, engine::Node* node,
                            engine::Vec2 ownPosition) const
{
    target->addChild(node);
    if (m_method == "offset") {
        node->setPosition(m_offset);
    } else {
        engine::Node* contextNode = context ? context->as_node_pointer() : nullptr;
        engine::Vec2 base = contextNode ? contextNode->getPosition() : engine::Vec2();
        node->setPosition(base + m_offset + ownPosition);
    }
    // Lower on screen means nearer to the viewer: with no additional z, y 300 gives -300 and y 100
    // gives -100, which is drawn over it.
    node->setLocalZOrder(zOrderFor(static_cast<float>(m_additionalZ) - node->getPositionY()));
}

void EventCreateNode::execute(NodeExt* context)
{
    engine::IntrusivePtr<engine::Node> target(getTarget(context));
    if (!target)
        return;
    for (auto& held : m_nodes) {
        // A held node that still has a parent is in use from an earlier run and stays put; once
        // removed from there it can be placed again.
        if (!held.node->getParent())
            place(target.get(), context, held.node.get(), held.position);
    }
    for (const auto& file : m_files) {
        // The context's directory is booked for this one load and taken off again whether or not a
        // node comes back, so bookings stay paired.
        if (context)
            xmlLoader::bookDirectory(context);
        auto node = xmlLoader::load_node(file, "", 0);
        if (context)
            xmlLoader::unbookDirectory(context);
        if (node)
            place(target.get(), context, node.get(), node->getPosition());
    }
}

// --- EventStatisticAccumulate ---

std::span<const EventParam<EventStatisticAccumulate>> EventStatisticAccumulate::params()
{
    static const EventParam<EventStatisticAccumulate> params[] = {
        eventParam<EventStatisticAccumulate, &EventStatisticAccumulate::m_event>("event"),
        eventParam<EventStatisticAccumulate, &EventStatisticAccumulate::m_params>("params"),
        eventParam<EventStatisticAccumulate, &EventStatisticAccumulate::m_push>("push"),
    };
    return params;
}

void EventStatisticAccumulate::execute(NodeExt* context)
{
    // Without the hook the event does nothing. The parameter text is parsed anew at each run.
    if (Accumulate)
        Accumulate(m_event, ParamCollection(m_params), m_push);
}
