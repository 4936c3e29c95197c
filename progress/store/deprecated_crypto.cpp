/*
 * Finds one named chunk in an old container file and turns it back into plain bytes or an XML
 * document. loadDoc picks the container path, readFromFile loads its bytes, findChunk walks the
 * name and data pairs, and unscramble restores a matching block. A missing chunk or a pair that is
 * cut off gives an empty result, which loadDoc takes as the sign to read the plain file.
 */
#include "progress/store/deprecated_crypto.h"

#include "progress/store/ProtectedFiles.h"

#include "engine/base/Log.h"

#include <optional>
#include <string>

namespace deprecated_crypto {
namespace {

constexpr size_t kBlockHeader = 5;

// Needs four bytes from offset on; both callers check that first. Bytes 05 01 00 00 read as 261.
uint32_t readLength(const CryptoData& data, size_t offset)
{
    return static_cast<uint32_t>(data[offset]) | static_cast<uint32_t>(data[offset + 1]) << 8 |
        static_cast<uint32_t>(data[offset + 2]) << 16 | static_cast<uint32_t>(data[offset + 3]) << 24;
}

// Undoes a doubling with a small offset: 'A' (65) comes from 131 in mode 1, 132 in mode 2, 129 in
// mode 3 and 128 in mode 4.
uint8_t plainFromStored(int mode, uint8_t stored)
{
    const int c = stored;
    switch (mode) {
    case 1: return static_cast<uint8_t>((c - 1) / 2);
    case 2: return static_cast<uint8_t>((c - 2) / 2);
    case 3: return static_cast<uint8_t>((c + 1) / 2);
    case 4: return static_cast<uint8_t>((c + 2) / 2);
    default: return stored;
    }
}

// Reads one chunk at pos and moves pos past it. Lengths are compared against
// what is left rather than added to pos, so a length near 2^32 cannot wrap.
std::optional<CryptoData> nextChunk(const CryptoData& bytes, size_t& pos)
{
    // pos must not exceed the size, or this unsigned subtraction wraps. That holds because pos
    // only moves to the end of a chunk that fits.
    if (bytes.size() - pos < 4)
        return std::nullopt;
    const size_t length = readLength(bytes, pos);
    const size_t start = pos + 4;
    if (length > bytes.size() - start)
        return std::nullopt;
    pos = start + length;
    return CryptoData(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.begin() + static_cast<std::ptrdiff_t>(pos));
}

} // namespace

CryptoData unscramble(const CryptoData& block)
{
    if (block.size() < kBlockHeader)
        return {};
    const int mode = block[0];
    // A declared length beyond the block is cut to what is there: 100 declared in a 9-byte block
    // yields 4 bytes.
    const size_t length = std::min<size_t>(readLength(block, 1), block.size() - kBlockHeader);
    CryptoData plain;
    plain.reserve(length);
    for (size_t i = 0; i < length; ++i)
        plain.push_back(plainFromStored(mode, block[kBlockHeader + i]));
    return plain;
}

CryptoData findChunk(const CryptoData& container, std::string_view name)
{
    size_t pos = 0;
    while (pos < container.size()) {
        std::optional<CryptoData> chunkName = nextChunk(container, pos);
        if (!chunkName)
            return {};
        std::optional<CryptoData> data = nextChunk(container, pos);
        if (!data)
            return {};
        if (unscramble(*chunkName).view() == name)
            return unscramble(*data);
    }
    return {};
}

CryptoData readFromFile(std::string_view container, std::string_view name)
{
    return findChunk(readFileBytes(container), name);
}

pugi::xml_document loadDoc(std::string_view container, std::string_view name)
{
    constexpr std::string_view kIniPrefix = "ini/";
    constexpr size_t kSuffixLength = 4; // ".xml"
    std::string containerPath(container);
    // A name too short to hold both affixes has no container of its own.
    if (containerPath.empty() && name.starts_with(kIniPrefix) && name.size() >= kIniPrefix.size() + kSuffixLength) {
        // For "ini/map.xml" this keeps 11 - 4 - 4 = 3 characters, giving "dat/map.dat".
        std::string_view stem = name.substr(kIniPrefix.size(), name.size() - kIniPrefix.size() - kSuffixLength);
        containerPath = "dat/" + std::string(stem) + ".dat";
    }
    if (!containerPath.empty()) {
        CryptoData chunk = readFromFile(containerPath, name);
        if (!chunk.empty()) {
            pugi::xml_document doc;
            // load_buffer parses its own copy, so the document may outlive chunk.
            if (doc.load_buffer(chunk.data(), chunk.size()))
                return doc;
            engine::log("legacy chunk [%.*s] in [%s] is not XML; reading the plain file", static_cast<int>(name.size()),
                name.data(), containerPath.c_str());
        }
    }
    // The leading :: is needed, since the two-argument loadDoc here hides the global one.
    return ::loadDoc(name);
}

} // namespace deprecated_crypto
