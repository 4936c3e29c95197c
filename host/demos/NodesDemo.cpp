// "nodes": one of each engine node kind, for looking at and for screenshots.
#include "host/Demos.h"
#include "host/demos/NodeDemo.h"

namespace {
host::DemoRegistration g_nodes("nodes", [] { return host::makeNodeDemoScene().detach(); });
}
