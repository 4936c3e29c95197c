// A scene with one of each visual node, for looking at the renderer's work:
// sprites (plain, a rotated atlas frame, nine-slice), bitmap and TrueType
// labels, a menu, bar and radial progress, shapes and a clipped region.
// Pictures come from images/demo/ (made by tools/make-demo-art).
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/scene/Scene.h"

namespace host {

engine::IntrusivePtr<engine::Scene> makeNodeDemoScene();

} // namespace host
