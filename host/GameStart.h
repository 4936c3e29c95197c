// The game's start-up without its title screen, for the runs that go straight
// to a battle or only check the content.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/platform/Application.h"

namespace host {

// Files, macros, type names, singletons; the application stays alive while held.
[[nodiscard]] engine::IntrusivePtr<engine::Application> prepareGame();

} // namespace host
