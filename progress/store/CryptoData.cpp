/*
 * Converts between text and bytes one for one; view() borrows the buffer, while toString() copies
 * it.
 */
#include "progress/store/CryptoData.h"

CryptoData::CryptoData(std::string_view text) : std::vector<uint8_t>(text.begin(), text.end()) {}

std::string CryptoData::toString() const { return std::string(view()); }

std::string_view CryptoData::view() const
{
    return std::string_view(reinterpret_cast<const char*>(data()), size());
}
