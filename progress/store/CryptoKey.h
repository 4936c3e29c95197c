// The built-in key texts of the enciphered counters. This is the one place
// their values live; every build uses the same texts so that counters saved
// by one build read back in another. Only the first 16 characters form a key.
#pragma once
#include <string_view>

// The game's currency counters.
inline constexpr std::string_view kCryptoKeyText = "sTnW4tch-c0unt3r+7Qm2vLx9RbYe5Kd";
static_assert(kCryptoKeyText.size() == 32);
// The framework's own counter class.
inline constexpr std::string_view kFrameworkCounterKeyText = "fRmW0rk-kxC0unt+Hs8pZt3NwQa6Jy1V";
static_assert(kFrameworkCounterKeyText.size() == 32);

[[nodiscard]] constexpr std::string_view cryptoKeyText() { return kCryptoKeyText; }
[[nodiscard]] constexpr std::string_view frameworkCounterKeyText() { return kFrameworkCounterKeyText; }
