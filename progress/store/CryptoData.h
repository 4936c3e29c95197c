// A byte buffer for the protected-file code: plain bytes that convert to and
// from text one to one (no terminator, no encoding).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CryptoData : public std::vector<uint8_t> {
public:
    using std::vector<uint8_t>::vector;
    CryptoData() = default;
    CryptoData(std::vector<uint8_t> bytes) : std::vector<uint8_t>(std::move(bytes)) {}
    explicit CryptoData(std::string_view text);

    [[nodiscard]] std::string toString() const;
    [[nodiscard]] std::string_view view() const;
};
