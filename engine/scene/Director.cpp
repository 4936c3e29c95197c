/*
 * Keeps one running scene and a stack of scenes, and moves the game forward one frame in step().
 * The scene calls edit the stack and set m_next; setNextScene() makes the swap, letting the old
 * scene exit before the new one enters. A step first uploads decoded textures, and a pending scene
 * waits while pictures are outstanding, up to a frame limit. Then the scheduler runs, which also
 * drives the actions, a second chance to swap follows, the scene is drawn and the autorelease pool
 * is drained.
 */
#include "engine/scene/Director.h"

#include "engine/base/Ref.h"
#include "engine/render/NullRenderer.h"
#include "engine/resources/Texture2D.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/Scene.h"

#include <chrono>

namespace engine {
namespace {

// Checked between textures, not within one, so a single slow upload can overrun it.
constexpr auto kUploadBudget = std::chrono::milliseconds(6);
// Counted in steps, not time: the 121st held step lets the scene in even with pictures
// outstanding.
constexpr int kMaxFramesHeld = 120;

} // namespace

Director& Director::shared()
{
    // Never destroyed: nodes released during static destruction still reach it.
    static Director* instance = new Director();
    return *instance;
}

Director::Director() : m_renderer(std::make_unique<NullRenderer>()), m_view(make_intrusive<View>())
{
    // Actions advance as one scheduler entry, keyed by the address of m_actions, so reset() has to
    // add it again after unscheduleAll().
    m_scheduler.scheduleUpdate(&m_actions, -0x7fffffff, false, [this](float dt) { m_actions.update(dt); });
}

Size Director::getWinSize() const
{
    if (!m_view)
        return Size(1366, 768);
    return m_view->hasDesignResolution() ? m_view->getDesignResolutionSize() : m_view->getFrameSize();
}

void Director::setRenderer(std::unique_ptr<Renderer> renderer)
{
    m_renderer = renderer ? std::move(renderer) : std::make_unique<NullRenderer>();
}

Renderer& Director::getRenderer() { return *m_renderer; }

void Director::runWithScene(Scene* scene)
{
    if (!scene || m_running)
        return;
    pushScene(scene);
    setNextScene();
}

void Director::replaceScene(Scene* scene)
{
    if (!scene)
        return;
    if (!m_running) {
        runWithScene(scene);
        return;
    }
    m_sendCleanupToScene = true;
    // The last scene may have been popped already this frame.
    if (m_stack.empty())
        m_stack.emplace_back(scene);
    else
        m_stack.back() = scene;
    m_next = scene;
}

void Director::pushScene(Scene* scene)
{
    if (!scene)
        return;
    // The covered scene stays on the stack and may come back, so it exits without losing its
    // actions and timers.
    m_sendCleanupToScene = false;
    m_stack.emplace_back(scene);
    m_next = scene;
}

void Director::popScene()
{
    if (m_stack.empty())
        return;
    m_stack.pop_back();
    if (m_stack.empty()) {
        end();
        return;
    }
    m_sendCleanupToScene = true;
    m_next = m_stack.back();
}

void Director::popToRootScene()
{
    while (m_stack.size() > 1)
        m_stack.pop_back();
    if (!m_stack.empty() && m_stack.back() != m_running) {
        m_sendCleanupToScene = true;
        m_next = m_stack.back();
    }
}

void Director::setNextScene()
{
    // Taken out first, so a scene asked for by an enter or exit callback lands in an empty m_next
    // and waits for a later swap.
    IntrusivePtr<Scene> next = std::move(m_next);
    m_next = nullptr;
    if (!next || next == m_running)
        return;
    if (m_running) {
        IntrusivePtr<Scene> old = m_running;
        old->onExit();
        if (m_sendCleanupToScene)
            old->cleanup();
    }
    m_running = next;
    m_running->onEnter();
    m_running->onEnterTransitionDidFinish();
}

Director::~Director() = default;

void Director::preparePictures()
{
    for (IntrusivePtr<Texture2D>& texture : TextureCache::shared().takeDecoded())
        m_toUpload.push_back(std::move(texture));
    const auto start = std::chrono::steady_clock::now();
    size_t uploaded = 0;
    for (; uploaded < m_toUpload.size(); ++uploaded) {
        // The first texture goes up whatever the time, so a waiting queue shrinks at every step.
        // At 4 ms each, two go up: the check before the third sees 8 ms.
        if (uploaded > 0 && std::chrono::steady_clock::now() - start > kUploadBudget)
            break;
        if (m_renderer)
            m_renderer->prepareTexture(m_toUpload[uploaded].get());
        m_toUpload[uploaded]->setReady();
    }
    m_toUpload.erase(m_toUpload.begin(), m_toUpload.begin() + static_cast<std::ptrdiff_t>(uploaded));
}

bool Director::picturesIn() const { return TextureCache::shared().decodesInFlight() == 0 && m_toUpload.empty(); }

void Director::step(float dt)
{
    preparePictures();
    if (m_next) {
        // A picture that never comes must not keep the player on the old screen.
        if (picturesIn() || ++m_framesHeld > kMaxFramesHeld) {
            m_framesHeld = 0;
            setNextScene();
        }
    }
    m_lastDelta = dt;
    m_scheduler.step(dt);
    // A scene requested by a timer or action in this step can still be drawn in this frame,
    // provided no picture is outstanding.
    if (m_next && picturesIn())
        setNextScene();
    drawScene();
    AutoreleasePool::shared().drain();
    ++m_frames;
}

void Director::drawScene()
{
    Size frame = m_view ? m_view->getFrameSize() : getWinSize();
    Rect viewport = m_view ? m_view->getViewport() : Rect(Vec2(), frame);
    m_renderer->beginFrame(frame, viewport, getWinSize());
    if (m_running)
        m_running->visit(*m_renderer, AffineTransform::identity(), false);
    m_renderer->endFrame();
}

void Director::end()
{
    m_endRequested = true;
}

void Director::reset()
{
    if (m_running) {
        IntrusivePtr<Scene> old = m_running;
        old->onExit();
        old->cleanup();
    }
    m_running = nullptr;
    m_next = nullptr;
    m_stack.clear();
    // Dropped without an upload, yet marked ready so that no other holder of the texture is left
    // waiting.
    for (IntrusivePtr<Texture2D>& texture : m_toUpload)
        texture->setReady();
    m_toUpload.clear();
    m_framesHeld = 0;
    m_actions.removeAllActions();
    m_scheduler.unscheduleAll();
    m_scheduler.scheduleUpdate(&m_actions, -0x7fffffff, false, [this](float dt) { m_actions.update(dt); });
    m_scheduler.setTimeScale(1);
    m_events.removeAllEventListeners();
    m_events.setEnabled(true);
    m_endRequested = false;
    m_animating = true;
    m_frames = 0;
    AutoreleasePool::shared().drain();
}

} // namespace engine
