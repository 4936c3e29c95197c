// The hook through which the game library hands the host its application
// object. The game registers one factory at load time, e.g.
//   static host::AppFactoryRegistration reg([](const host::HostSettings&) { return new GameApp(); });
// (the executable links the whole game library, so such registrations run).
// Without one the host runs an empty scene.
#pragma once
#include "engine/platform/Application.h"

#include <functional>
#include <string>
#include <utility>

namespace host {

// What the command line decided, for the application to read.
struct HostSettings {
    std::string contentDir;
    std::string dataDir;
    bool headless = false;
    bool editor = false;
};

// Returns a new application; its creator reference passes to the host.
using AppFactory = std::function<engine::Application*(const HostSettings&)>;

inline AppFactory& appFactorySlot()
{
    static AppFactory factory;
    return factory;
}

inline void setAppFactory(AppFactory factory) { appFactorySlot() = std::move(factory); }
[[nodiscard]] inline bool hasAppFactory() { return static_cast<bool>(appFactorySlot()); }

// The registered application, or null when none is registered.
[[nodiscard]] inline engine::Application* createApplication(const HostSettings& settings)
{
    return hasAppFactory() ? appFactorySlot()(settings) : nullptr;
}

struct AppFactoryRegistration {
    explicit AppFactoryRegistration(AppFactory factory) { setAppFactory(std::move(factory)); }
};

} // namespace host
