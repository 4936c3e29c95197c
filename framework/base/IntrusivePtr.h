// Game code names the engine's intrusive pointer without the namespace.
#pragma once
#include "engine/base/IntrusivePtr.h"

using engine::IntrusivePtr;
using engine::make_intrusive;
