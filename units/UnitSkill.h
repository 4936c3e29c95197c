// Something a unit does on its own every frame besides its state machine
// (healing the units around it, running events on a timer). Skill kinds are
// booked by the element name the unit file's "skills" entity uses.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/base/Ref.h"

#include <pugixml.hpp>

#include <functional>
#include <string_view>

class Unit;

class UnitSkill : public engine::Ref {
public:
    using Creator = std::function<engine::IntrusivePtr<UnitSkill>(const pugi::xml_node& element, Unit* owner)>;

    virtual void update(float dt, Unit* owner) = 0;
    // The owner dies or leaves the field: nothing of the skill may run after this.
    virtual void stop() {}

    // Replaces an earlier creator of that name.
    static void book(std::string_view name, Creator creator);
    // None when no kind of that name is booked.
    [[nodiscard]] static engine::IntrusivePtr<UnitSkill> create(std::string_view name, const pugi::xml_node& element,
                                                                Unit* owner);
};
