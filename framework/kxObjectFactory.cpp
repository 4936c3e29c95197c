/*
 * Turns type names into objects and property ids into calls on nodes. Booking fills two tables,
 * creators by name and, for each property id, the kinds of node that take it; building and
 * applying only read them. The order of booking matters for properties, because the kinds booked
 * last are tried first.
 */
#include "framework/kxObjectFactory.h"

#include "engine/base/Log.h"
#include "engine/nodes/ProgressTimer.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Node.h"
#include "framework/Events.h"
#include "framework/kxMenuItem.h"
#include "framework/xmlLoader.h"

kxObjectFactory::kxObjectFactory()
{
    // Engine kinds are booked first so that the more derived kinds booked after them get the first
    // try at a property. The factory is passed along because it is still under construction here,
    // and shared() should not be needed.
    registerEngineTypes(*this);
    registerFrameworkTypes(*this);
    registerMenuItemTypes(*this);
}

void kxObjectFactory::bookCreator(std::string_view name, IntrusivePtr<IObject> creator)
{
    m_creators.insert_or_assign(std::string(name), std::move(creator));
}

void kxObjectFactory::bookProperty(std::string_view name, const std::type_info& kind, OtherKinds others,
                                   PropertyApply apply)
{
    // Ids come from the loader's own list, so a property name must be known there before it can be
    // booked.
    const int id = xmlLoader::strToPropertyType(name);
    if (id <= 0) {
        engine::log("kxObjectFactory: property [%.*s] has no id; not booked", static_cast<int>(name.size()),
                    name.data());
        return;
    }
    // The table is indexed by id and may have gaps: booking id 25 in a table of 10 makes it 26
    // long, and rows 10 to 24 stay without kinds, which hasProperty() reports as not booked.
    if (m_properties.size() <= static_cast<size_t>(id))
        m_properties.resize(static_cast<size_t>(id) + 1);
    PropertyRows& rows = m_properties[static_cast<size_t>(id)];
    // One booking with pass decides for the whole property; a later one with ignore does not take
    // it back.
    if (others == OtherKinds::pass)
        rows.others = OtherKinds::pass;
    // Booking the same kind again replaces its function but keeps its old place in the order, so
    // it does not move ahead of kinds booked in between.
    for (PropertyRow& row : rows.kinds) {
        if (*row.kind == kind) {
            row.apply = std::move(apply);
            return;
        }
    }
    // Keeping the address is fine, as type_info objects live until the program ends.
    rows.kinds.push_back({&kind, std::move(apply)});
}

bool kxObjectFactory::hasProperty(int id) const
{
    return id > 0 && static_cast<size_t>(id) < m_properties.size() && !m_properties[static_cast<size_t>(id)].kinds.empty();
}

kxObjectFactory::Taken kxObjectFactory::applyProperty(engine::Node* node, int id, std::string_view value) const
{
    if (!node || !hasProperty(id))
        return Taken::notHandled;
    const PropertyRows& rows = m_properties[static_cast<size_t>(id)];
    // From the last booked to the first. With a property booked for Node and then Sprite, a sprite
    // is taken by the Sprite row, while a plain node fails that row's cast and falls through to
    // the Node row.
    for (auto row = rows.kinds.rbegin(); row != rows.kinds.rend(); ++row)
        if (row->apply(node, value))
            return Taken::applied;
    return rows.others == OtherKinds::ignore ? Taken::ignored : Taken::notHandled;
}

IntrusivePtr<engine::Ref> kxObjectFactory::buildProgressTimer()
{
    // A progress timer needs its sprite from the start, which no creator can
    // give it: an empty one, whose picture the "image" property sets later.
    IntrusivePtr<engine::Sprite> sprite = engine::Sprite::create();
    if (!sprite)
        return nullptr;
    IntrusivePtr<engine::ProgressTimer> timer = engine::ProgressTimer::create(sprite);
    if (timer) {
        // The pair adds a reference that the autorelease pool drops later, as Object does for
        // booked types, so a raw pointer to the timer stays usable until then.
        timer->retain();
        timer->autorelease();
    }
    return timer;
}

IntrusivePtr<engine::Node> kxObjectFactory::buildNode(std::string_view name, bool& other)
{
    other = false;
    // Checked ahead of the creators, so a creator booked under this name would not be used.
    if (name == "progresstimer")
        return engine::dynamic_pointer_cast<engine::Node>(buildProgressTimer());
    auto it = m_creators.find(name);
    if (it == m_creators.end()) {
        // A view need not end in a zero, which %s requires; the copy is made only on this failure
        // path.
        std::string text(name);
        engine::log("kxObjectFactory say: type [%s] not registred", text.c_str());
        return nullptr;
    }
    // With no node returned, other tells the cases apart: true means an object was built that is
    // not a node, false that creation itself failed.
    return it->second->buildNode(other);
}

IntrusivePtr<engine::Ref> kxObjectFactory::build(std::string_view name)
{
    if (name == "progresstimer")
        return buildProgressTimer();
    auto it = m_creators.find(name);
    if (it == m_creators.end()) {
        std::string text(name);
        engine::log("kxObjectFactory say: type [%s] not registred", text.c_str());
        return nullptr;
    }
    return it->second->build();
}
