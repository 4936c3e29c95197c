#include "framework/kxObjectFactory.h"

#include "engine/base/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

kxObjectFactory::kxObjectFactory()
{
    book<engine::Node>("node");
    book<engine::Layer>("layer");
}

void kxObjectFactory::bookCreator(std::string_view name, IntrusivePtr<IObject> creator)
{
    m_creators.insert_or_assign(std::string(name), std::move(creator));
}

IntrusivePtr<engine::Ref> kxObjectFactory::buildProgressTimer()
{
    // A progress timer needs its sprite from the start, which no creator can
    // give it. The engine has no progress timer yet: report it like any
    // unknown type.
    engine::log("kxObjectFactory say: type [%s] not registred", "progresstimer");
    return nullptr;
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
