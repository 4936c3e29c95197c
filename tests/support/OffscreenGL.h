// A hidden window with an OpenGL 3.3 core context on SDL's offscreen driver
// (Mesa's software rasteriser, no display), opened once per test suite.
#pragma once
#include "engine/backend/GLRenderer.h"
#include "engine/platform/View.h"
#include "engine/scene/Director.h"
#include "tests/support/Headless.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>

namespace sw_test {

struct OffscreenGL {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::string error;

    bool open(const char* title, int width, int height)
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            return fail();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        window = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window)
            return fail();
        context = SDL_GL_CreateContext(window);
        return context ? true : fail();
    }

    void close()
    {
        if (context)
            SDL_GL_DeleteContext(context);
        if (window)
            SDL_DestroyWindow(window);
        context = nullptr;
        window = nullptr;
        SDL_Quit();
    }

private:
    bool fail()
    {
        error = SDL_GetError();
        return false;
    }
};

// Gives the director a GL renderer on the current context and sizes its view:
// the frame in pixels, the design as given. Null when no renderer can be made.
inline engine::GLRenderer* installGLRenderer(engine::Size frame, engine::Size design)
{
    auto renderer = engine::GLRenderer::create(reinterpret_cast<engine::GLRenderer::ProcLoader>(SDL_GL_GetProcAddress));
    if (!renderer)
        return nullptr;
    engine::GLRenderer* raw = renderer.get();
    engine::Director::shared().setRenderer(std::move(renderer));
    engine::View* view = engine::Director::shared().getView();
    view->setFrameSize(frame);
    view->setDesignResolutionSize(design.width, design.height);
    return raw;
}

// A headless test whose frames are drawn with real GL: one hidden window of
// Width x Height for the suite, a fresh renderer for each test, drawing a
// design of DesignWidth x DesignHeight. A derived SetUp returns when this
// one failed (HasFatalFailure).
template <int Width, int Height, int DesignWidth = 1366, int DesignHeight = 768>
class OffscreenGLTest : public HeadlessTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(s_gl.open("offscreen GL test", Width, Height)) << s_gl.error; }
    static void TearDownTestSuite() { s_gl.close(); }

    void SetUp() override
    {
        HeadlessTest::SetUp();
        ASSERT_NE(s_gl.context, nullptr);
        gl = installGLRenderer(engine::Size(Width, Height), engine::Size(DesignWidth, DesignHeight));
        ASSERT_NE(gl, nullptr);
    }
    void TearDown() override
    {
        HeadlessTest::TearDown();
        engine::Director::shared().setRenderer(nullptr);
    }

    static inline OffscreenGL s_gl;
    engine::GLRenderer* gl = nullptr;
};

} // namespace sw_test
