#include "engine/base/Log.h"
int main() { engine::log("stonewatch"); return 0; }
