// Named demo scenes the host can run instead of the game (--demo NAME), for
// trying out and testing engine parts. Register from any file that is linked
// into the executable:
//   static host::DemoRegistration demo("sprites", [] { return makeSpriteScene().detach(); });
// A factory returns a new scene whose creator reference passes to the host.
#pragma once
#include "engine/scene/Scene.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

using DemoFactory = std::function<engine::Scene*()>;

inline std::map<std::string, DemoFactory, std::less<>>& demoRegistry()
{
    static std::map<std::string, DemoFactory, std::less<>> demos;
    return demos;
}

inline void registerDemo(std::string name, DemoFactory factory) { demoRegistry()[std::move(name)] = std::move(factory); }

// The demo's factory, or null when no demo has that name.
[[nodiscard]] inline const DemoFactory* findDemo(std::string_view name)
{
    auto it = demoRegistry().find(name);
    return it == demoRegistry().end() ? nullptr : &it->second;
}

[[nodiscard]] inline std::vector<std::string> demoNames()
{
    std::vector<std::string> names;
    for (const auto& [name, factory] : demoRegistry())
        names.push_back(name);
    return names;
}

struct DemoRegistration {
    DemoRegistration(std::string name, DemoFactory factory) { registerDemo(std::move(name), std::move(factory)); }
};

} // namespace host
