/*
 * Reads a unit's root element, folds its chain of templates into it and keeps the three resulting
 * values by unit name. Later requests for that name are answered from the map without touching the
 * file.
 */
#include "units/kxUnitInfo.h"

#include "engine/base/Log.h"
#include "framework/base/ValueFormats.h"
#include "framework/xmlLoader.h"

#include <pugixml.hpp>

const kxUnitInfo::Info& kxUnitInfo::info(const std::string& name)
{
    // A missing file is remembered as well, so a file added later is seen only after clear(). Map
    // nodes do not move, so the returned reference holds until then.
    auto it = m_infos.find(name);
    if (it == m_infos.end())
        it = m_infos.emplace(name, fetch(name)).first;
    return it->second;
}

kxUnitInfo::Info kxUnitInfo::fetch(const std::string& name)
{
    const std::string path = "ini/units/" + name + ".xml";
    Info result;
    if (!isFileExist(path))
        return result;
    auto doc = xmlLoader::getDoc(path);
    pugi::xml_node element = doc->document_element();
    if (!element)
        return result;

    // Unlike the node loader, the template's values win here.
    int steps = 0;
    // Copying can bring in the template's own "template" attribute, which drives the next round.
    // Later templates overwrite earlier ones: radius 10 in the unit and 20 in its template gives
    // 20.
    for (pugi::xml_attribute templ = element.attribute("template"); templ; templ = element.attribute("template")) {
        if (++steps > kMaxTemplateSteps) {
            engine::log("kxUnitInfo: the templates of [%s] go on past %d files (a template leads back to itself?); "
                        "the rest is ignored",
                        path.c_str(), kMaxTemplateSteps);
            element.remove_attribute("template");
            break;
        }
        const std::string templatePath = templ.as_string();
        // Removed before copying, so the loop ends when the template names no further one.
        element.remove_attribute(templ);
        auto templateDoc = xmlLoader::getDoc(templatePath);
        pugi::xml_node source = templateDoc->document_element();
        for (pugi::xml_attribute a = source.first_attribute(); a; a = a.next_attribute()) {
            pugi::xml_attribute target = element.attribute(a.name());
            if (!target)
                target = element.append_attribute(a.name());
            target.set_value(a.value());
        }
    }
    // An absent attribute reads as an empty string, which falls back to earth here and other
    // below.
    result.layer = strToUnitLayer(element.attribute("unitlayer").as_string());
    result.type = strToUnitType(element.attribute("unittype").as_string());
    result.radius = element.attribute("radius").as_float(0);
    return result;
}
