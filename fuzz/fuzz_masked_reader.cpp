// Arbitrary bytes as a possibly masked XML file: the container test, the
// unmasking and the parse must never read out of bounds or crash, and what
// parses must come back the same through the save format.
#include "engine/base/Log.h"
#include "progress/store/ProtectedFiles.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {
std::string compact(const pugi::xml_document& doc)
{
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        engine::setLogEcho(false);
        return true;
    }();
    (void)quiet;

    const CryptoData bytes(data, data + size);
    const bool encoded = isEncodedData(bytes);
    const CryptoData payload = decode(bytes);
    if (encoded && payload.size() != size - 5)
        std::abort();
    if (size < 5 && !payload.empty())
        std::abort();

    pugi::xml_document doc = loadDocFromData(bytes, "fuzz input");
    if (!doc.first_child())
        return 0;
    const std::string text = compact(doc);
    const int mask = data[0] % 255;
    pugi::xml_document reloaded = loadDocFromData(encode(CryptoData(text), mask), "fuzz round trip");
    if (compact(reloaded) != text)
        std::abort();
    return 0;
}
