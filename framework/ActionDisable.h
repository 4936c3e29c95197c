// ActionDisable is declared next to its twin.
#pragma once
#include "framework/ActionEnable.h"
