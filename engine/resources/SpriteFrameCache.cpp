/*
 * Fills a name-to-frame map from sprite-sheet atlases and looks frames up by name or alias. An
 * atlas given as file, text or parsed tree ends in addFrames, which reads the dictionaries under
 * frames, builds a SpriteFrame for each usable one on the common texture and stores it with its
 * aliases. Atlases loaded from a file also leave a record under their full path, which prevents a
 * second load and tells which frames to take out again. Aliases refer to frames by name, not by
 * pointer, so replacing a frame also changes what its aliases give.
 */
#include "engine/resources/SpriteFrameCache.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/TextureCache.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

namespace engine {
namespace {

// Reads the numbers of "{x,y}" or "{{x,y},{w,h}}"; nullopt unless exactly count.
std::optional<std::vector<float>> parseNumbers(std::string_view text, size_t count)
{
    // Braces, commas and blanks count as mere separators, so the nesting is not checked:
    // "{{2,3},{30,50}}" with count 4 gives 2, 3, 30, 50.
    std::vector<float> numbers;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '{' || c == '}' || c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c == '+')
            ++i;
        float value = 0;
        auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
        if (ec != std::errc() || !std::isfinite(value) || numbers.size() == count)
            return std::nullopt;
        numbers.push_back(value);
        i = static_cast<size_t>(end - text.data());
    }
    if (numbers.size() != count)
        return std::nullopt;
    return numbers;
}

std::optional<Vec2> parsePoint(const PlistValue& value)
{
    auto n = parseNumbers(value.asString(), 2);
    if (!n)
        return std::nullopt;
    return Vec2((*n)[0], (*n)[1]);
}

std::optional<Rect> parseRect(const PlistValue& value)
{
    auto n = parseNumbers(value.asString(), 4);
    if (!n)
        return std::nullopt;
    return Rect((*n)[0], (*n)[1], (*n)[2], (*n)[3]);
}

struct FrameData {
    Rect rect;
    Vec2 offset;
    Size originalSize;
    bool rotated = false;
    std::vector<std::string> aliases;
};

// The optional point/size entries default to zero; a present but malformed one is an error.
bool readPoint(const PlistValue& dict, std::string_view key, Vec2& out)
{
    // A missing key leaves out as the caller set it, which is how spriteSize can default to the
    // size of textureRect.
    const PlistValue& v = dict[key];
    if (v.isNone())
        return true;
    auto p = parsePoint(v);
    if (p)
        out = *p;
    return p.has_value();
}

// Recognises three layouts by their keys, tried in the order textureRect, frame, then plain x or
// width. On failure it returns nothing and puts the reason in fault for the caller's log line.
std::optional<FrameData> readFrame(const PlistValue& dict, std::string& fault)
{
    FrameData data;
    Vec2 original;
    if (dict.has("textureRect")) {
        auto rect = parseRect(dict["textureRect"]);
        if (!rect) {
            fault = "bad textureRect";
            return std::nullopt;
        }
        data.rect = *rect;
        Vec2 spriteSize(rect->size.width, rect->size.height);
        if (!readPoint(dict, "spriteSize", spriteSize) || !readPoint(dict, "spriteOffset", data.offset) ||
            !readPoint(dict, "spriteSourceSize", original)) {
            fault = "bad spriteSize, spriteOffset or spriteSourceSize";
            return std::nullopt;
        }
        data.rect.size = Size(spriteSize);
        data.rotated = dict["textureRotated"].asBool();
        for (const PlistValue& alias : dict["aliases"].items()) {
            if (alias.isString() && !alias.asString().empty())
                data.aliases.push_back(alias.asString());
        }
    } else if (dict.has("frame")) {
        auto rect = parseRect(dict["frame"]);
        if (!rect) {
            fault = "bad frame rectangle";
            return std::nullopt;
        }
        data.rect = *rect;
        if (!readPoint(dict, "offset", data.offset) || !readPoint(dict, "sourceSize", original)) {
            fault = "bad offset or sourceSize";
            return std::nullopt;
        }
        data.rotated = dict["rotated"].asBool();
    } else if (dict.has("x") || dict.has("width")) {
        // This layout is read leniently: asFloat turns a missing or unreadable number into 0 where
        // the others would refuse a malformed rectangle.
        data.rect = Rect(dict["x"].asFloat(), dict["y"].asFloat(), dict["width"].asFloat(), dict["height"].asFloat());
        data.offset = Vec2(dict["offsetX"].asFloat(), dict["offsetY"].asFloat());
        original = Vec2(std::fabs(dict["originalWidth"].asFloat()), std::fabs(dict["originalHeight"].asFloat()));
    } else {
        fault = "no frame rectangle";
        return std::nullopt;
    }
    if (data.rect.size.width < 0 || data.rect.size.height < 0 || original.x < 0 || original.y < 0) {
        fault = "negative size";
        return std::nullopt;
    }
    // Both sides must be positive to count: a 30x50 frame with original 64x0, or with none given,
    // takes 30x50 as its original size.
    data.originalSize = original.x > 0 && original.y > 0 ? Size(original) : data.rect.size;
    return data;
}

std::string folderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string withoutExtension(const std::string& path)
{
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder, so "v1.2/menu" is returned whole.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path;
    return path.substr(0, dot);
}

} // namespace

SpriteFrameCache& SpriteFrameCache::shared()
{
    static SpriteFrameCache instance;
    return instance;
}

bool SpriteFrameCache::addSpriteFramesWithFile(std::string_view plist) { return loadFile(plist, nullptr); }

bool SpriteFrameCache::addSpriteFramesWithFile(std::string_view plist, IntrusivePtr<Texture2D> texture)
{
    // To loadFile a null texture means that the atlas names its own, so a null from the caller has
    // to be stopped here.
    if (!texture) {
        log("SpriteFrameCache: no texture given for atlas [%.*s]", static_cast<int>(plist.size()), plist.data());
        return false;
    }
    return loadFile(plist, std::move(texture));
}

bool SpriteFrameCache::loadFile(std::string_view plist, IntrusivePtr<Texture2D> texture)
{
    std::string full = FileUtils::shared().fullPathForFilename(plist);
    if (full.empty()) {
        log("SpriteFrameCache: cannot find atlas file [%.*s]", static_cast<int>(plist.size()), plist.data());
        return false;
    }
    // The full path is the key, so different spellings that resolve to one path count as the same
    // atlas. A repeated load succeeds without reading the file or using the texture passed in.
    if (m_loadedFiles.count(full))
        return true;
    auto atlas = PropertyList::load(full);
    if (!atlas)
        return false;
    if (!(*atlas)["frames"].isDict()) {
        log("SpriteFrameCache: [%s] is not a sprite-sheet atlas (no frames dictionary)", full.c_str());
        return false;
    }
    // The texture is loaded before a frame is stored, so a failure here leaves the cache's maps as
    // they were and the call can be repeated.
    if (!texture) {
        const PlistValue& metadata = (*atlas)["metadata"];
        std::string file = metadata["textureFileName"].asString();
        if (file.empty())
            file = metadata["realTextureFileName"].asString();
        std::string texturePath;
        // For the atlas /res/ui/menu.plist, the name a.png gives /res/ui/a.png, a name starting
        // with a slash is taken as it is, and no name at all gives /res/ui/menu.png.
        if (file.empty())
            texturePath = withoutExtension(full) + ".png";
        else
            texturePath = file.front() == '/' ? file : folderOf(full) + file;
        texture = TextureCache::shared().addImage(texturePath);
        if (!texture) {
            log("SpriteFrameCache: texture [%s] of atlas [%s] not loaded", texturePath.c_str(), full.c_str());
            return false;
        }
    }
    return addFrames(*atlas, texture, full, full);
}

bool SpriteFrameCache::addSpriteFramesWithFileContent(std::string_view text, IntrusivePtr<Texture2D> texture,
                                                      std::string_view source)
{
    auto atlas = PropertyList::parse(text, source);
    if (!atlas)
        return false;
    return addSpriteFramesWithDictionary(*atlas, std::move(texture), source);
}

bool SpriteFrameCache::addSpriteFramesWithDictionary(const PlistValue& atlas, IntrusivePtr<Texture2D> texture,
                                                     std::string_view source)
{
    const int name = static_cast<int>(source.size());
    if (!atlas["frames"].isDict()) {
        log("SpriteFrameCache: [%.*s] is not a sprite-sheet atlas (no frames dictionary)", name, source.data());
        return false;
    }
    if (!texture) {
        log("SpriteFrameCache: no texture given for atlas [%.*s]", name, source.data());
        return false;
    }
    // The empty key means that no file record is made, so removeSpriteFramesFromFile cannot take
    // these frames out.
    return addFrames(atlas, texture, source, {});
}

bool SpriteFrameCache::addFrames(const PlistValue& atlas, const IntrusivePtr<Texture2D>& texture,
                                 std::string_view source, const std::string& fileKey)
{
    const int sourceLength = static_cast<int>(source.size());
    const Size textureSize = texture->getContentSize();
    std::map<std::string, SpriteFrame*, std::less<>> added;
    for (const auto& [frameName, dict] : atlas["frames"].entries()) {
        std::string fault;
        std::optional<FrameData> data = dict.isDict() ? readFrame(dict, fault) : std::nullopt;
        if (!data) {
            log("SpriteFrameCache: [%.*s] frame [%s] skipped: %s", sourceLength, source.data(), frameName.c_str(),
                fault.empty() ? "not a dictionary" : fault.c_str());
            continue;
        }
        auto frame = make_intrusive<SpriteFrame>();
        frame->init(texture, data->rect, data->rotated, data->offset, data->originalSize);
        Rect region = frame->getTextureRegion();
        // Checked with the region, not the rect: a rotated 30x50 frame at x 90 reaches 140 and
        // leaves a 128 wide texture, though 90 + 30 would fit. The frame is logged but still
        // stored.
        if (region.origin.x < 0 || region.origin.y < 0 || region.getMaxX() > textureSize.width ||
            region.getMaxY() > textureSize.height) {
            log("SpriteFrameCache: [%.*s] frame [%s] lies outside its %gx%g texture", sourceLength, source.data(),
                frameName.c_str(), static_cast<double>(textureSize.width), static_cast<double>(textureSize.height));
        }
        for (const std::string& alias : data->aliases)
            m_aliases[alias] = frameName;
        // The raw pointer has to be taken before the move on the next line empties frame.
        added[frameName] = frame.get();
        m_frames[frameName] = std::move(frame);
    }
    if (!fileKey.empty()) {
        // Makes the record even when added is empty, so the file counts as loaded either way.
        auto& record = m_loadedFiles[fileKey];
        for (const auto& [frameName, frame] : added)
            record[frameName] = frame;
    }
    return true;
}

void SpriteFrameCache::addSpriteFrame(IntrusivePtr<SpriteFrame> frame, std::string_view name)
{
    // Keeps null out of m_frames, which removeUnusedSpriteFrames relies on when it asks every
    // entry for its count.
    if (!frame)
        return;
    m_frames[std::string(name)] = std::move(frame);
}

IntrusivePtr<SpriteFrame> SpriteFrameCache::getSpriteFrameByName(std::string_view name) const
{
    auto it = m_frames.find(name);
    if (it != m_frames.end())
        return it->second;
    auto alias = m_aliases.find(name);
    if (alias == m_aliases.end())
        return nullptr;
    // The frame may have been removed while its alias stayed, so the second search can fail.
    it = m_frames.find(alias->second);
    return it == m_frames.end() ? nullptr : it->second;
}

bool SpriteFrameCache::isLoaded(std::string_view plist) const
{
    // Tried as given first, which spares the path search when the caller already has the full
    // path.
    if (m_loadedFiles.count(plist))
        return true;
    std::string full = FileUtils::shared().fullPathForFilename(plist);
    return !full.empty() && m_loadedFiles.count(full) != 0;
}

void SpriteFrameCache::removeSpriteFrames()
{
    m_frames.clear();
    m_aliases.clear();
    m_loadedFiles.clear();
}

void SpriteFrameCache::removeSpriteFrameByName(std::string_view name)
{
    auto it = m_frames.find(name);
    if (it != m_frames.end()) {
        m_frames.erase(it);
        return;
    }
    auto alias = m_aliases.find(name);
    if (alias != m_aliases.end()) {
        // Erased before the alias, whose entry holds the name being used.
        m_frames.erase(alias->second);
        m_aliases.erase(alias);
    }
}

void SpriteFrameCache::removeSpriteFramesFromFile(std::string_view plist)
{
    auto record = m_loadedFiles.find(plist);
    if (record == m_loadedFiles.end())
        record = m_loadedFiles.find(FileUtils::shared().fullPathForFilename(plist));
    if (record == m_loadedFiles.end())
        return;
    for (const auto& [frameName, frame] : record->second) {
        // A later atlas may have replaced the frame under this name; that one stays.
        auto it = m_frames.find(frameName);
        if (it != m_frames.end() && it->second.get() == frame)
            m_frames.erase(it);
    }
    std::erase_if(m_aliases, [this](const auto& alias) { return m_frames.find(alias.second) == m_frames.end(); });
    // Goes last because the loop above reads it; without the record the same file can be loaded
    // again.
    m_loadedFiles.erase(record);
}

void SpriteFrameCache::removeUnusedSpriteFrames()
{
    // A count of 1 is the map's own reference. Frames go first, since the alias pass below looks
    // for names that no longer lead to a frame.
    std::erase_if(m_frames, [](const auto& entry) { return entry.second->referenceCount() == 1; });
    std::erase_if(m_aliases, [this](const auto& alias) { return m_frames.find(alias.second) == m_frames.end(); });
}

} // namespace engine
