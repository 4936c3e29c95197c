// A fresh battle for a test in one call: the user data empty and the battle's
// shared pieces back to their start (score counters, wave generator, unit
// infos, achievements, the shot effects' registries), with the upgrade data
// read from the file given (none given: the data stays as it is).
#pragma once
#include <string_view>

namespace sw_test {

void freshBattle(std::string_view upgradeData = {});

} // namespace sw_test
