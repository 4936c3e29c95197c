#include "framework/kxObjectFactory.h"

#include "engine/base/Log.h"
#include "engine/nodes/Menu.h"
#include "engine/nodes/ParticleSystem.h"
#include "engine/nodes/ParallaxNode.h"
#include "engine/nodes/ProgressTimer.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ScrollView.h"
#include "framework/Events.h"
#include "framework/kxMenuItem.h"

kxObjectFactory::kxObjectFactory()
{
    book<engine::Node>("node");
    book<engine::Layer>("layer");
    book<engine::Sprite>("sprite");
    book<engine::Menu>("menu");
    book<engine::ParticleSystemQuad>("particle");
    book<engine::ParallaxNode>("paralax");
    book<engine::ui::ImageView>("ui_image");
    book<engine::ui::ScrollView>("ui_scroll");
    book<engine::ui::Button>("ui_button");
    registerFrameworkTypes(*this);
    registerMenuItemTypes(*this);
}

void kxObjectFactory::bookCreator(std::string_view name, IntrusivePtr<IObject> creator)
{
    m_creators.insert_or_assign(std::string(name), std::move(creator));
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
        timer->retain();
        timer->autorelease();
    }
    return timer;
}

IntrusivePtr<engine::Node> kxObjectFactory::buildNode(std::string_view name, bool& other)
{
    other = false;
    if (name == "progresstimer")
        return engine::dynamic_pointer_cast<engine::Node>(buildProgressTimer());
    auto it = m_creators.find(name);
    if (it == m_creators.end()) {
        std::string text(name);
        engine::log("kxObjectFactory say: type [%s] not registred", text.c_str());
        return nullptr;
    }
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
