// What the validator checks of the store's files: the catalogue names each
// product once with a price, the bank's amounts name only catalogue products;
// and that the bonus break's pictures are there.
#pragma once
#include "host/Validator.h"

#include <filesystem>
#include <vector>

namespace host {

void checkStoreFiles(const std::filesystem::path& contentDir, std::vector<ContentFault>& faults);

} // namespace host
