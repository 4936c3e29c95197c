// What main() hands the host to make the application, and what the host tells it.
#pragma once
#include "engine/platform/Application.h"

#include <functional>
#include <string>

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

} // namespace host
