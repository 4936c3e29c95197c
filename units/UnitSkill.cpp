/*
 * Keeps one process-wide table of creators by element name: book fills it, and create looks the
 * name up and runs what it finds.
 */
#include "units/UnitSkill.h"

#include <map>
#include <string>

namespace {
std::map<std::string, UnitSkill::Creator, std::less<>>& creators()
{
    // Built on first use, so booking from a static initialiser elsewhere works.
    static std::map<std::string, UnitSkill::Creator, std::less<>> table;
    return table;
}
} // namespace

void UnitSkill::book(std::string_view name, Creator creator)
{
    creators().insert_or_assign(std::string(name), std::move(creator));
}

engine::IntrusivePtr<UnitSkill> UnitSkill::create(std::string_view name, const pugi::xml_node& element, Unit* owner)
{
    auto it = creators().find(name);
    // Calling an empty std::function would throw, so it counts as not booked.
    if (it == creators().end() || !it->second)
        return nullptr;
    return it->second(element, owner);
}
