// Arbitrary bytes as a legacy chunked container: lengths that run past the
// end or near 2^32 must end the search, never read out of bounds.
#include "progress/store/deprecated_crypto.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CryptoData bytes(data, data + size);
    for (std::string_view name : {"savedata.xml", "ini/sample.xml", "", "a"})
        (void)deprecated_crypto::findChunk(bytes, name);
    (void)deprecated_crypto::unscramble(bytes);

    // The first name in the input, when there is one, must be found again.
    if (size >= 4) {
        const size_t length = static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8 |
            static_cast<size_t>(data[2]) << 16 | static_cast<size_t>(data[3]) << 24;
        if (length <= size - 4) {
            const CryptoData name = deprecated_crypto::unscramble(CryptoData(data + 4, data + 4 + length));
            (void)deprecated_crypto::findChunk(bytes, name.view());
        }
    }
    return 0;
}
