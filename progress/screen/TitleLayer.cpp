/*
 * Shows the title, loads the atlases its layout lists and then opens the world map. Reading the
 * layout only collects the list in m_atlases; the first onEnter waits for the appearance
 * animation, loadResources hands the list to a LayerLoader, and onLaoded_ replaces the scene. When
 * created without the appearance, the layer loads nothing and goes straight to its finished look.
 * The static loadAtlasesNow reads the same list without building a layer.
 */
#include "progress/screen/TitleLayer.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/scene/Director.h"
#include "framework/AudioEngine.h"
#include "framework/ImageManager.h"
#include "framework/Language.h"
#include "framework/base/ValueFormats.h"
#include "framework/xmlLoader.h"
#include "progress/store/ProtectedFiles.h"
#include "progress/screen/ExitDialog.h"
#include "progress/screen/WorldMapScene.h"

namespace {
float durationOf(const NodeExt& node, std::string_view name)
{
    // An action that is missing or has no duration counts as one second.
    const auto* action = dynamic_cast<engine::FiniteTimeAction*>(node.getAction(name).get());
    return action ? action->getDuration() : 1.f;
}
} // namespace

engine::IntrusivePtr<TitleLayer> TitleLayer::create(bool appearance) { return engine::create<TitleLayer>(appearance); }

std::string TitleLayer::filePath()
{
    // The localised file sits in a folder named after the language, below the common one; the
    // common path is returned without checking that it exists.
    const std::string localised = std::string(kDirectory) + Language::shared().getCurrentLanguage() + "/" + kFile;
    return isFileExist(localised) ? localised : std::string(kDirectory) + kFile;
}

bool TitleLayer::init(bool appearance)
{
    if (!LayerExt::init())
        return false;
    m_appearance = appearance;
    // The logo and the bar come from this atlas; it is on screen before anything loads.
    engine::SpriteFrameCache::shared().addSpriteFramesWithFile(kOwnAtlas);
    NodeExt::load(filePath());
    return true;
}

void TitleLayer::loadAtlasesNow()
{
    engine::SpriteFrameCache::shared().addSpriteFramesWithFile(kOwnAtlas);
    const std::string file = filePath();
    pugi::xml_document doc = loadDoc(file);
    pugi::xml_node atlases = doc.document_element().child("resources").child("atlases");
    if (!atlases) {
        engine::log("TitleLayer: [%s] lists no atlases to load", file.c_str());
        return;
    }
    for (pugi::xml_node atlas : atlases.children()) {
        const std::string path = atlas.attribute("path").as_string();
        const std::string name = atlas.attribute("name").as_string();
        // An atlas listed without a name is registered under its path.
        ImageManager::shared().load_plist(path, name.empty() ? path : name);
    }
}

bool TitleLayer::loadXmlEntity(std::string_view tag, const pugi::xml_node& element)
{
    if (tag != "resources")
        return LayerExt::loadXmlEntity(tag, element);
    // Nothing is loaded here, since the layout is still being read; the pairs wait in m_atlases
    // for loadResources.
    for (pugi::xml_node atlas : element.child("atlases").children())
        m_atlases.emplace_back(atlas.attribute("path").as_string(), atlas.attribute("name").as_string());
    return true;
}

void TitleLayer::onEnter()
{
    // Asked before the base call, which may change the answer. A later return to this screen then
    // starts neither the music nor the loading again.
    const bool first = isAppearancePending();
    LayerExt::onEnter();
    if (!first)
        return;
    AudioEngine::shared().playMusic("##music_title##");
    // This path never reaches loadResources, so the layer stays as it is until someone replaces or
    // closes it.
    if (!m_appearance) {
        runEvent("loadingfinished");
        return;
    }
    const float wait = durationOf(*this, "appearance");
    // The action runs on this layer, so the callback cannot fire after the layer that it captures
    // is gone.
    runAction(engine::Sequence::create(
        {engine::DelayTime::create(wait), engine::CallFunc::create([this] { loadResources(); })}));
}

void TitleLayer::loadResources()
{
    // Loading runs once in the layer's life: not a second time while it is under way, nor after it
    // has finished.
    if (m_loading || m_finished)
        return;
    m_loading = true;
    auto loader = LayerLoader::create([this] { onLoaded_(); });
    if (m_params.has("loadbar_pos"))
        loader->setPosition(strToPoint(m_params.get("loadbar_pos")));
    addChild(loader.get(), kLoaderTag, kLoaderTag);
    // The list must be handed over before start, and the callback given at creation leads on to
    // onLoaded_.
    loader->addPlists(m_atlases);
    loader->start();
}

void TitleLayer::onLoaded_()
{
    // The flags change first, so whatever the event sets off already sees the loading as finished.
    m_loading = false;
    m_finished = true;
    runEvent("loadingfinished");
    auto map = WorldMapScene::create();
    if (map)
        engine::Director::shared().replaceScene(map.get());
    // The store's product details, unconsumed purchases and the upgrade model
    // are asked for here once the shop and the upgrade screen exist.
}

// The base version is deliberately not called, since it would close the layer; the force flag
// makes no difference.
void TitleLayer::disappearance(bool) { ExitDialog::ask(getScene()); }

void TitleLayer::leave()
{
    const float wait = durationOf(*this, "disappearance");
    // The bar is found by the tag loadResources gave it, and goes in the same step as the event.
    runAction(engine::Sequence::create({engine::DelayTime::create(wait), engine::CallFunc::create([this] {
                                            runEvent("disappearance");
                                            removeChildByTag(kLoaderTag);
                                        })}));
}
