// The built-in key text of the enciphered currency counters. It is the one
// place the value lives; every build uses the same text so that counters saved
// by one build read back in another. Only the first 16 characters form the key.
#pragma once
#include <string_view>

inline constexpr std::string_view kCryptoKeyText = "sTnW4tch-c0unt3r+7Qm2vLx9RbYe5Kd";
static_assert(kCryptoKeyText.size() == 32);

[[nodiscard]] constexpr std::string_view cryptoKeyText() { return kCryptoKeyText; }
