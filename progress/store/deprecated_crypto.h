// Reader of the legacy chunked container, kept only so that save files of the
// earlier format can be migrated; the game never writes it.
//
// A container is a sequence of chunks (32-bit little-endian length, then that
// many bytes) in pairs: a name chunk, then the data chunk it names. Every chunk
// is a scrambled block: transform mode byte, 32-bit plain length n, n bytes.
#pragma once
#include "progress/store/CryptoData.h"

#include <pugixml.hpp>

#include <string_view>

namespace deprecated_crypto {

// The plain bytes of one scrambled block; empty for blocks of 4 bytes or fewer.
[[nodiscard]] CryptoData unscramble(const CryptoData& block);
// The unscrambled data chunk named name in the container bytes, or empty.
[[nodiscard]] CryptoData findChunk(const CryptoData& container, std::string_view name);

// The named data chunk of the container file, or empty.
[[nodiscard]] CryptoData readFromFile(std::string_view container, std::string_view name);
// An XML document from the named chunk, falling back to the plain file name.
// An empty container with a name "ini/P.xml" means the chunk of that name in "dat/P.dat".
[[nodiscard]] pugi::xml_document loadDoc(std::string_view container, std::string_view name);

} // namespace deprecated_crypto
