// XTEA block enciphering: keeps currency counters unreadable in memory and in
// the user data. Blocks are two 32-bit words, keys four; 32 cycles.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace xtea {

using Block = std::array<uint32_t, 2>;
using Key = std::array<uint32_t, 4>;

void crypt(Block& block, const Key& key);
void decrypt(Block& block, const Key& key);

// The first 16 bytes of the text, four little-endian words; missing bytes are 0.
void convertKeyToXtea(std::string_view text, Key& key);
// The four words back as 16 bytes, little-endian.
void convertKeyFromXtea(std::string& text, const Key& key);

} // namespace xtea
