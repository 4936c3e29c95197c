/*
 * Turns bytes into masked containers and back, and reads and writes files in that form. File
 * readers go through readRaw, which looks on the engine's search paths and in the working
 * directory; except in readFileBytes, isEncodedData then decides whether decode runs, so plain
 * content passes unchanged. Writers go through encode and hand the engine the whole container in
 * one call. XML faults are logged and give an empty document, so callers test the document itself.
 */
#include "progress/store/ProtectedFiles.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

#include <filesystem>
#include <limits>
#include <random>
#include <string>

namespace {

constexpr size_t kHeaderSize = 5;

// Does no bounds check, so callers first make sure the buffer holds kHeaderSize bytes. Bytes 2C 01
// 00 00 give 0x2C + 0x01 * 256 = 300.
uint32_t readLength(const CryptoData& data, size_t offset)
{
    return static_cast<uint32_t>(data[offset]) | static_cast<uint32_t>(data[offset + 1]) << 8 |
        static_cast<uint32_t>(data[offset + 2]) << 16 | static_cast<uint32_t>(data[offset + 3]) << 24;
}

// The path as given (relative to the working directory), resolved without the
// engine's search paths; "" when no such file exists.
std::string directPath(std::string_view path)
{
    if (path.empty())
        return {};
    if (path.front() == '/')
        return engine::FileUtils::shared().fullPathForFilename(path);
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(std::string(path), ec);
    if (ec)
        return {};
    return engine::FileUtils::shared().fullPathForFilename(absolute.string());
}

struct RawFile {
    // Stays true for a file that exists but is empty, so loadDoc can log that apart from a missing
    // one.
    bool found = false;
    CryptoData bytes;
};

RawFile readRaw(std::string_view path)
{
    const engine::FileUtils& files = engine::FileUtils::shared();
    RawFile raw;
    // An absolute path is read as it is: the read says whether it is there,
    // and only an empty result needs the file looked up.
    if (!path.empty() && path.front() == '/') {
        raw.bytes = files.getDataFromFile(path);
        if (!raw.bytes.empty()) {
            raw.found = true;
            return raw;
        }
    }
    std::string resolved = files.fullPathForFilename(path);
    if (!resolved.empty()) {
        raw.found = true;
        raw.bytes = files.getDataFromFile(resolved);
        if (!raw.bytes.empty())
            return raw;
    }
    std::string direct = directPath(path);
    // Skips a second read when both lookups lead to the same file; otherwise the working
    // directory's file stands in for one that was empty or not found.
    if (!direct.empty() && direct != resolved) {
        raw.found = true;
        raw.bytes = files.getDataFromFile(direct);
    }
    return raw;
}

pugi::xml_parse_result parseInto(pugi::xml_document& doc, const CryptoData& text)
{
    pugi::xml_parse_result result = doc.load_buffer(text.data(), text.size());
    // pugixml keeps what it parsed before the fault; callers want all or nothing.
    if (!result)
        doc.reset();
    return result;
}

void logParseFault(std::string_view source, const pugi::xml_parse_result& result)
{
    engine::log("cannot parse XML document [%.*s]: %s at offset %lld", static_cast<int>(source.size()),
        source.data(), result.description(), static_cast<long long>(result.offset));
}

} // namespace

uint8_t randomMaskByte()
{
    // One generator per thread, seeded on its first call, so threads share no state and need no
    // lock.
    thread_local std::minstd_rand generator{std::random_device{}()};
    std::uniform_int_distribution<int> byte(0, 255);
    return static_cast<uint8_t>(byte(generator));
}

// Masking 300 bytes with 0x5A gives 305 bytes: 5A, 2C 01 00 00, then the payload, in which 0x41
// becomes 0x1B. Empty input still gives a 5-byte header.
CryptoData encode(const CryptoData& bytes, int mask)
{
    if (bytes.size() > std::numeric_limits<uint32_t>::max())
        return {};
    // 255 asks for a random mask, so it cannot be requested as a fixed one, though the draw can
    // produce it.
    const uint8_t key = mask == kRandomMask ? randomMaskByte() : static_cast<uint8_t>(mask);
    const auto length = static_cast<uint32_t>(bytes.size());
    CryptoData out;
    out.reserve(bytes.size() + kHeaderSize);
    out.push_back(key);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(length >> shift));
    for (uint8_t b : bytes)
        out.push_back(b ^ key);
    return out;
}

bool isEncodedData(const CryptoData& data)
{
    if (data.size() < kHeaderSize)
        return false;
    // Summed in 64 bits so it cannot wrap: a length of 0xFFFFFFFF gives 4294967300, not 4. A
    // 12-byte buffer passes only with a stored length of 7.
    return static_cast<uint64_t>(readLength(data, 1)) + kHeaderSize == data.size();
}

CryptoData decode(const CryptoData& data)
{
    if (data.size() < kHeaderSize)
        return {};
    const uint8_t key = data[0];
    // Clamped to what follows the header: 8 bytes that state a length of 10 give 3. With a smaller
    // length, the bytes after the payload are dropped.
    const size_t length = std::min<size_t>(readLength(data, 1), data.size() - kHeaderSize);
    CryptoData out(data.begin() + kHeaderSize, data.begin() + static_cast<std::ptrdiff_t>(kHeaderSize + length));
    for (uint8_t& b : out)
        b ^= key;
    return out;
}

CryptoData readFileBytes(std::string_view path) { return readRaw(path).bytes; }

CryptoData readFromFile(std::string_view path)
{
    CryptoData bytes = readRaw(path).bytes;
    if (isEncodedData(bytes))
        return decode(bytes);
    return bytes;
}

bool appendToFile(std::string_view path, const CryptoData& bytes)
{
    CryptoData masked = encode(bytes);
    // encode returns at least a header unless the size exceeds 32 bits, so empty can only mean
    // that; the file is then left untouched.
    if (masked.empty()) {
        engine::log("cannot write [%.*s]: %zu bytes are too many for one container", static_cast<int>(path.size()),
            path.data(), bytes.size());
        return false;
    }
    return engine::FileUtils::shared().writeStringToFile(masked.view(), path);
}

pugi::xml_document loadDocFromData(const CryptoData& data, std::string_view source)
{
    pugi::xml_document doc;
    const CryptoData text = isEncodedData(data) ? decode(data) : data;
    if (text.empty()) {
        engine::log("XML document is empty [%.*s]", static_cast<int>(source.size()), source.data());
        return doc;
    }
    pugi::xml_parse_result result = parseInto(doc, text);
    if (!result)
        logParseFault(source, result);
    return doc;
}

pugi::xml_document loadDoc(std::string_view path)
{
    pugi::xml_document doc;
    RawFile raw = readRaw(path);
    if (!raw.found) {
        engine::log("cannot load XML document [%.*s]: file not found", static_cast<int>(path.size()), path.data());
        return doc;
    }
    // Plain bytes are parsed where they are; only a container is copied, to unmask it.
    CryptoData decoded;
    if (isEncodedData(raw.bytes))
        decoded = decode(raw.bytes);
    const CryptoData& text = isEncodedData(raw.bytes) ? decoded : raw.bytes;
    // Keeps the fault of the first parse for the final log line; the last resort's own result is
    // dropped.
    pugi::xml_parse_result result;
    if (!text.empty()) {
        result = parseInto(doc, text);
        if (result)
            return doc;
    }
    // The file at the path itself, unmasked bytes as they are, is the last resort.
    std::string direct = directPath(path);
    if (!direct.empty()) {
        // Helps a plain file that happens to fit the container rule and was garbled by decode, or
        // a working-directory file hidden by a bad one on the search paths.
        CryptoData plain = engine::FileUtils::shared().getDataFromFile(direct);
        if (!plain.empty() && parseInto(doc, plain))
            return doc;
    }
    if (text.empty())
        engine::log("XML document is empty [%.*s]", static_cast<int>(path.size()), path.data());
    else
        logParseFault(path, result);
    return doc;
}

pugi::xml_document loadDoc(std::string_view /*name*/, std::string_view path) { return loadDoc(path); }

bool saveDoc(std::string_view path, const pugi::xml_document& document)
{
    if (path.empty())
        return false;
    struct StringWriter : pugi::xml_writer {
        std::string text;
        // pugixml may hand over the output in several pieces, so each is appended.
        void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    };
    StringWriter writer;
    document.save(writer, "", pugi::format_raw | pugi::format_no_declaration);
    return appendToFile(path, CryptoData(writer.text));
}
