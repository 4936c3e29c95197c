// The outline reader against the full parser: whatever the outline accepts,
// the parser must read as the same elements and attributes.
#include "tests/support/OutlineMatch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string why =
        sw_test::outlineMismatch(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!why.empty()) {
        std::fprintf(stderr, "outline differs from the parser: %s\n", why.c_str());
        std::abort();
    }
    return 0;
}
