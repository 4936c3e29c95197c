// Runs the game (or a demo, or an empty scene) from the parsed command line:
// sets up files and the random seed, opens the window with its OpenGL renderer
// or stays headless, drives the frame loop and reports the app's lifecycle.
#pragma once
#include "host/AppFactory.h"
#include "host/CommandLine.h"

namespace host {

// The process exit code: 0 when done, 1 on a failure (window, launch, screenshot), 2 on bad usage.
// Without makeApp (or with --demo) the host runs a demo or an empty scene.
int runHost(const HostOptions& options, const AppFactory& makeApp = {});

} // namespace host
