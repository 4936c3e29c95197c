// Runs the game: the running scene and the scene stack, the frame step that
// advances the scheduler, actions and drawing, the view with its design
// resolution, and the end of the application. Tests and the host call step().
#pragma once
#include "engine/actions/ActionManager.h"
#include "engine/base/IntrusivePtr.h"
#include "engine/input/EventDispatcher.h"
#include "engine/platform/View.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scheduler.h"

#include <memory>
#include <vector>

namespace engine {

class Renderer;
class Scene;
class Texture2D;

class Director {
public:
    static Director& shared();

    // Scenes. The first scene starts at once; later changes take effect at the next step.
    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    void pushScene(Scene* scene);
    void popScene();
    void popToRootScene();
    [[nodiscard]] Scene* getRunningScene() const { return m_running.get(); }
    [[nodiscard]] size_t getSceneCount() const { return m_stack.size(); }

    // One frame: apply a pending scene change, advance timers and actions by dt
    // (times the time scale), draw, release autoreleased objects.
    void step(float dt);
    void drawScene();
    // The frame loop runs while animating; the host stops stepping otherwise.
    void startAnimation() { m_animating = true; }
    void stopAnimation() { m_animating = false; }
    [[nodiscard]] bool isAnimating() const { return m_animating; }
    void setTimeScale(float scale) { m_scheduler.setTimeScale(scale); }
    [[nodiscard]] float getTimeScale() const { return m_scheduler.getTimeScale(); }
    [[nodiscard]] float getDeltaTime() const { return m_lastDelta; }
    [[nodiscard]] uint64_t getTotalFrames() const { return m_frames; }
    void setDisplayStats(bool display) { m_displayStats = display; }
    [[nodiscard]] bool isDisplayStats() const { return m_displayStats; }

    // Asks the host to quit after this frame; scenes are released.
    void end();
    [[nodiscard]] bool isEndRequested() const { return m_endRequested; }

    void setView(View* view) { m_view = view; }
    [[nodiscard]] View* getView() const { return m_view.get(); }
    // The design size (what the game lays out in); the frame size when no design resolution is set.
    [[nodiscard]] Size getWinSize() const;
    [[nodiscard]] Size getVisibleSize() const { return getWinSize(); }
    [[nodiscard]] Vec2 getVisibleOrigin() const { return Vec2(); }

    void setRenderer(std::unique_ptr<Renderer> renderer);
    [[nodiscard]] Renderer& getRenderer();
    [[nodiscard]] Scheduler& getScheduler() { return m_scheduler; }
    [[nodiscard]] ActionManager& getActionManager() { return m_actions; }
    [[nodiscard]] EventDispatcher& getEventDispatcher() { return m_events; }

    // Drops every scene, timer, action and listener: a clean slate for tests.
    void reset();

    ~Director();

private:
    Director();
    void setNextScene();
    // Pictures decoded off the frame are uploaded within a budget a frame;
    // the next scene waits until its pictures are in.
    void preparePictures();
    [[nodiscard]] bool picturesIn() const;

    Scheduler m_scheduler;
    ActionManager m_actions;
    EventDispatcher m_events;
    std::unique_ptr<Renderer> m_renderer;
    IntrusivePtr<View> m_view;

    std::vector<IntrusivePtr<Scene>> m_stack;
    IntrusivePtr<Scene> m_running;
    IntrusivePtr<Scene> m_next;
    bool m_sendCleanupToScene = false;

    bool m_animating = true;
    bool m_endRequested = false;
    bool m_displayStats = false;
    float m_lastDelta = 0;
    uint64_t m_frames = 0;
    std::vector<IntrusivePtr<Texture2D>> m_toUpload;
    int m_framesHeld = 0;
};

} // namespace engine
