// The masked container: the byte format of the save file and of any XML data
// file that ships protected. loadDoc is the one loader of every XML document of
// the game and accepts masked and plain files alike.
//
// Container layout (little-endian): mask byte, 32-bit payload length L, then L
// payload bytes each XOR the mask. A buffer is a container exactly when it is
// at least 5 bytes long and its size is L + 5; anything else is plain content.
#pragma once
#include "progress/store/CryptoData.h"

#include <pugixml.hpp>

#include <cstdint>
#include <string_view>

// Passed as the mask to draw a fresh random mask byte.
inline constexpr int kRandomMask = 255;

// Mask bytes drawn for kRandomMask come from a private generator, so writing a
// file never moves the game's seeded lrand48 sequence.
[[nodiscard]] uint8_t randomMaskByte();

[[nodiscard]] CryptoData encode(const CryptoData& bytes, int mask = kRandomMask);
[[nodiscard]] bool isEncodedData(const CryptoData& data);
// The unmasked payload; empty for fewer than 5 bytes, never read past the buffer.
[[nodiscard]] CryptoData decode(const CryptoData& data);

// The file's bytes as stored (engine search paths first, then the path as
// given); empty for a missing file.
[[nodiscard]] CryptoData readFileBytes(std::string_view path);
// The file's bytes (engine search paths first, then the path as given),
// unmasked when they form a container; empty for a missing file.
[[nodiscard]] CryptoData readFromFile(std::string_view path);
// Masks the bytes with a random mask and replaces the file's contents.
bool appendToFile(std::string_view path, const CryptoData& bytes);

// An XML document from the file, masked or plain; empty (with a log line
// naming the file and the fault) when it is missing, empty or not XML.
[[nodiscard]] pugi::xml_document loadDoc(std::string_view path);
[[nodiscard]] pugi::xml_document loadDoc(std::string_view name, std::string_view path);
// Parses bytes already in memory, unmasking a container; source names them in log lines.
[[nodiscard]] pugi::xml_document loadDocFromData(const CryptoData& data, std::string_view source);

// Writes the document compact as a masked container with a fresh mask.
// An empty path does nothing; returns whether the file was written.
bool saveDoc(std::string_view path, const pugi::xml_document& document);
