/*
 * Runs XTEA over one block at a time: crypt changes each half using the other and a running sum,
 * and decrypt undoes the same steps backwards, so both need the same key.
 */
#include "progress/store/xtea.h"

namespace xtea {
namespace {
constexpr uint32_t kDelta = 0x9E3779B9u;
constexpr int kCycles = 32;
} // namespace

void crypt(Block& block, const Key& key)
{
    uint32_t v0 = block[0];
    uint32_t v1 = block[1];
    uint32_t sum = 0;
    for (int i = 0; i < kCycles; ++i) {
        // The sum picks the key word: the first cycle uses key[0] here and, after the addition,
        // key[3] below.
        v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
        sum += kDelta;
        v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
    }
    block = {v0, v1};
}

void decrypt(Block& block, const Key& key)
{
    uint32_t v0 = block[0];
    uint32_t v1 = block[1];
    // Starts where crypt ended, at 0xC6EF3720 after wrapping to 32 bits.
    uint32_t sum = kDelta * static_cast<uint32_t>(kCycles);
    for (int i = 0; i < kCycles; ++i) {
        v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
        sum -= kDelta;
        v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
    }
    block = {v0, v1};
}

void convertKeyToXtea(std::string_view text, Key& key)
{
    for (size_t word = 0; word < key.size(); ++word) {
        uint32_t value = 0;
        for (size_t byte = 0; byte < 4; ++byte) {
            size_t index = word * 4 + byte;
            // The uint8_t cast stops a negative char from filling the upper bytes. "abcd" becomes
            // 0x64636261.
            uint32_t b = index < text.size() ? static_cast<uint8_t>(text[index]) : 0u;
            value |= b << (8 * byte);
        }
        key[word] = value;
    }
}

void convertKeyFromXtea(std::string& text, const Key& key)
{
    text.resize(key.size() * 4);
    for (size_t word = 0; word < key.size(); ++word) {
        for (size_t byte = 0; byte < 4; ++byte)
            text[word * 4 + byte] = static_cast<char>((key[word] >> (8 * byte)) & 0xFFu);
    }
}

} // namespace xtea
