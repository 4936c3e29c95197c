/*
 * Keeps a pointer to the most recently constructed Application, cleared only when that same object
 * is destroyed.
 */
#include "engine/platform/Application.h"

namespace engine {
namespace {
Application* g_instance = nullptr;
}

Application::Application() { g_instance = this; }

Application::~Application()
{
    if (g_instance == this)
        g_instance = nullptr;
}

Application* Application::getInstance() { return g_instance; }

} // namespace engine
