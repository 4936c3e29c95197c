/*
 * Loads queued atlases one per update() and moves a progress bar along with them. addPlists()
 * queues the ".plist" files by name, start() fixes the total that the percentage is measured
 * against, and update() drains the queue until it is empty and the callback runs. Atlases belong
 * in the queue before start(), because the total is not counted again.
 */
#include "framework/LayerLoader.h"

#include "framework/ImageManager.h"
#include "framework/base/ValueFormats.h"

#include <algorithm>
#include <string_view>

namespace {
constexpr std::string_view kPlist = ".plist";
}

engine::IntrusivePtr<LayerLoader> LayerLoader::create(Callback callback)
{
    auto loader = engine::make_intrusive<LayerLoader>();
    if (!loader->init(std::move(callback)))
        return nullptr;
    return loader;
}

bool LayerLoader::init(Callback callback)
{
    if (!engine::Layer::init())
        return false;
    m_callback = std::move(callback);
    engine::Size design = designResolution();
    setPosition(design.width / 2, design.height / 2);

    auto bar = engine::Node::create();
    // Missing pictures are logged by the image manager; the loader works without a visible bar.
    m_background = ImageManager::shared().sprite(kBackground);
    if (m_background)
        bar->addChild(m_background.get());
    m_timer = engine::ProgressTimer::create(ImageManager::shared().sprite(kBar).get());
    m_timer->setType(engine::ProgressTimer::Type::Bar);
    m_timer->setMidpoint(engine::Vec2(0, 0.5f));
    m_timer->setBarChangeRate(engine::Vec2(1, 0));
    m_timer->setPercentage(0);
    bar->addChild(m_timer.get(), 1);
    bar->setPosition(strToPoint("frame:0x-0.25"));
    addChild(bar.get());
    return true;
}

void LayerLoader::addPlists(const std::vector<std::pair<std::string, std::string>>& list)
{
    for (const auto& [path, givenName] : list) {
        const std::string& name = givenName.empty() ? path : givenName;
        m_atlases.emplace(name, path);
        std::string_view p = path;
        // The length test guards the subtraction: for a path shorter than the suffix it would wrap
        // round and substr would throw.
        if (p.size() >= kPlist.size() && p.substr(p.size() - kPlist.size()) == kPlist)
            m_work.emplace(name, atlasTextureFile(path));
    }
}

void LayerLoader::start()
{
    m_total = m_work.size();
    scheduleUpdate();
}

void LayerLoader::update(float)
{
    // Checked before loading, so the callback comes one update after the last atlas, and an empty
    // queue finishes on the first update.
    if (m_work.empty()) {
        on_finished_loading();
        return;
    }
    auto item = m_work.begin();
    loadTextureFromCryptoFile(item->second);
    ImageManager::shared().load_plist(m_atlases[item->first], item->first);
    m_work.erase(item);
    // With a total of 4, the first load leaves 3 and gives (1 - 3/4) * 100 = 25.
    m_percentage = (1.f - static_cast<float>(m_work.size()) / static_cast<float>(std::max<size_t>(m_total, 1))) * 100.f;
    m_timer->setPercentage(m_percentage);
}

void LayerLoader::on_finished_loading()
{
    // Unscheduled before the callback, so a start() made inside it stays in force.
    unscheduleUpdate();
    // A copy: the owner may drop the loader from its callback, and the callback with it.
    if (auto callback = m_callback)
        callback();
}
