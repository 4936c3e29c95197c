// "nodes": one of each engine node kind, for looking at and for screenshots.
#include "engine/nodes/NodeDemo.h"
#include "host/Demos.h"

namespace {
host::DemoRegistration g_nodes("nodes", [] { return engine::makeNodeDemoScene().detach(); });
}
