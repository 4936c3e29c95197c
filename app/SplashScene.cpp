/*
 * Works through a queue of picture layers whose front element is the one on screen. showSplash()
 * pushes that layer with an action ending in its removal, and onLayerPoped() answers the removal
 * by dropping it and showing the next, or by running the continuation once the queue is empty. No
 * timer here drives the sequence, so it depends on each removal being reported back.
 */
#include "app/SplashScene.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/nodes/Sprite.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Director.h"

#include <algorithm>
#include <string>

namespace {
// A folder is never meant to hold this many; stops a runaway scan.
constexpr int kMaxSplashes = 100;
} // namespace

engine::IntrusivePtr<SplashScene> SplashScene::create(std::string_view folder, std::function<void()> continuation)
{
    return engine::create<SplashScene>(folder, std::move(continuation));
}

bool SplashScene::init(std::string_view folder, std::function<void()> continuation)
{
    m_continuation = std::move(continuation);
    const engine::Size design = engine::Director::shared().getWinSize();
    for (int i = 1; i <= kMaxSplashes; ++i) {
        std::string path = std::string(folder) + "/splash" + std::to_string(i) + ".jpg";
        // Numbering starts at 1 and the first gap ends it: with splash1, splash2 and splash4
        // present, two are shown.
        if (!engine::FileUtils::shared().isFileExist(path))
            break;
        auto sprite = engine::Sprite::create(path);
        const engine::Size size = sprite->getContentSize();
        // The larger ratio makes the picture cover the design area. At 1366x768, a 1024x768
        // picture is scaled by about 1.33 and overlaps at top and bottom. The test avoids dividing
        // by zero.
        if (size.width > 0 && size.height > 0)
            sprite->setScale(std::max(design.width / size.width, design.height / size.height));
        sprite->setPosition(design.width / 2, design.height / 2);
        auto layer = engine::Layer::create();
        layer->addChild(sprite.get());
        m_splashes.push_back(layer);
    }
    if (!SmartScene::init(engine::Layer::create().get()))
        return false;
    if (!m_splashes.empty())
        showSplash(m_splashes.front().get());
    return true;
}

void SplashScene::showSplash(engine::Layer* layer)
{
    // The action fades the layer; cascading passes its opacity on to the sprite.
    layer->setCascadeOpacityEnabled(true);
    layer->setOpacity(0);
    layer->runAction(engine::Sequence::create({engine::FadeIn::create(kFadeIn), engine::DelayTime::create(kHold),
                                               engine::FadeOut::create(kFadeOut), engine::RemoveSelf::create()}));
    pushLayer(layer, true);
}

void SplashScene::onLayerPoped(engine::Layer* layer)
{
    if (!m_splashes.empty()) {
        if (m_splashes.front().get() != layer)
            return;
        m_splashes.erase(m_splashes.begin());
        if (!m_splashes.empty()) {
            showSplash(m_splashes.front().get());
            return;
        }
    }
    // Without pictures, whatever else was shown on the scene closing moves on.
    // Only once: the continuation usually replaces this scene.
    if (m_continued)
        return;
    m_continued = true;
    // Called through a copy, since replacing the scene may destroy this object and its stored
    // function during the call.
    if (auto continuation = m_continuation)
        continuation();
}
