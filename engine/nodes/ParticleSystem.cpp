/*
 * Simulates a pool of particles and draws them as quads. Initialisation, from a count or a
 * property list, sizes the pool and fills the emitter's settings; update() then emits, ages and
 * moves particles, and draw() turns the live ones into quads. Live particles fill the first
 * m_count slots of m_particles, a packing that emission, removal and drawing rely on. Random
 * variation is applied at birth, as start values and per-second rates, so later steps need only
 * the elapsed time.
 */
#include "engine/nodes/ParticleSystem.h"

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/render/Renderer.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/Image.h"
#include "engine/resources/PropertyList.h"
#include "engine/resources/TextureCache.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace engine {
namespace {

// Stretches 0 to 1 into -1 to 1 (0.25 becomes -0.5), so base + variance * value can fall on either
// side of the base.
float randomMinus1To1() { return static_cast<float>(random01() * 2.0 - 1.0); }

// Drawing multiplies channels by 255 and casts them to bytes, which needs values from 0 to 1.
Color4F clampColor(Color4F c)
{
    return {clampf(c.r, 0, 1), clampf(c.g, 0, 1), clampf(c.b, 0, 1), clampf(c.a, 0, 1)};
}

// Reads the values of one particle dictionary, logging each expected key that
// is absent (once) so a hand-edited file shows what it lacks.
class KeyReader {
public:
    KeyReader(const PlistValue& dict, std::string_view source) : m_dict(dict), m_source(source) {}

    float required(const char* key, float fallback) const
    {
        const PlistValue& v = m_dict[key];
        if (v.isNone()) {
            // A string_view need not end in a null character, so its length is passed along with
            // the pointer.
            log("particle file \"%.*s\": missing key \"%s\", using %g", static_cast<int>(m_source.size()),
                m_source.data(), key, static_cast<double>(fallback));
            return fallback;
        }
        return v.asFloat(fallback);
    }
    // Variances and later additions to the format: silently zero when absent.
    float optional(const char* key, float fallback = 0) const { return m_dict[key].asFloat(fallback); }
    float optional(const char* key, const char* alternative, float fallback) const
    {
        // The alternative spelling is read only when the first key is absent, even if both are
        // present.
        return m_dict.has(key) ? m_dict[key].asFloat(fallback) : m_dict[alternative].asFloat(fallback);
    }
    Color4F requiredColor(const char* prefix, Color4F fallback) const
    {
        // The four channels are separate keys: the prefix "startColor" reads "startColorRed",
        // "startColorGreen" and so on.
        std::string p(prefix);
        return {required((p + "Red").c_str(), fallback.r), required((p + "Green").c_str(), fallback.g),
                required((p + "Blue").c_str(), fallback.b), required((p + "Alpha").c_str(), fallback.a)};
    }
    Color4F optionalColor(const char* prefix) const
    {
        std::string p(prefix);
        return {optional((p + "Red").c_str()), optional((p + "Green").c_str()), optional((p + "Blue").c_str()),
                optional((p + "Alpha").c_str())};
    }

private:
    // A reference and a view, not copies: the dictionary and the source name must outlive the
    // reader.
    const PlistValue& m_dict;
    std::string_view m_source;
};

// Each character adds six bits, and four of them make three bytes: "TWFu" becomes "Man". White
// space is skipped, '=' ends the data, and any other character outside the alphabet fails the
// whole text.
std::optional<std::vector<uint8_t>> decodeBase64(std::string_view text)
{
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::vector<uint8_t> out;
    out.reserve(text.size() * 3 / 4);
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=' )
            break;
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
            continue;
        int v = value(c);
        if (v < 0)
            return std::nullopt;
        bits = (bits << 6) | static_cast<uint32_t>(v);
        if (++count == 4) {
            out.push_back(static_cast<uint8_t>(bits >> 16));
            out.push_back(static_cast<uint8_t>(bits >> 8));
            out.push_back(static_cast<uint8_t>(bits));
            bits = 0;
            count = 0;
        }
    }
    // One leftover character carries six bits, too few for a byte, so the text is incomplete.
    if (count == 1)
        return std::nullopt;
    // Two leftover characters hold 12 bits, one byte and four spare bits; three hold 18, two bytes
    // and two spare. "TQ==" collects 1232, and shifting right by 4 gives 77, the letter M.
    if (count == 2)
        out.push_back(static_cast<uint8_t>(bits >> 4));
    if (count == 3) {
        out.push_back(static_cast<uint8_t>(bits >> 10));
        out.push_back(static_cast<uint8_t>(bits >> 2));
    }
    return out;
}

// Embedded pictures never need more; a forged size must not allocate gigabytes.
constexpr size_t kMaxInflated = 64u << 20;

// Inflates into a buffer bounded by kMaxInflated, growing it from guess unless
// the size is known exactly; rawDeflate says the stream has no zlib header.
std::optional<std::vector<uint8_t>> inflateBounded(const uint8_t* data, size_t size, size_t guess, bool rawDeflate,
                                                   bool exactSize = false)
{
    // The decoder takes int lengths, so larger input is turned away before the casts. An exact
    // size of zero or above the bound is refused before anything is allocated.
    if (size > static_cast<size_t>(INT32_MAX) || (exactSize && (guess == 0 || guess > kMaxInflated)))
        return std::nullopt;
    // An inexact guess is pulled into range: 100 bytes become 4096, and a huge guess becomes the
    // bound.
    size_t capacity = exactSize ? guess : std::clamp<size_t>(guess, 4096, kMaxInflated);
    for (;;) {
        std::vector<uint8_t> out(capacity);
        auto* obuf = reinterpret_cast<char*>(out.data());
        const auto* ibuf = reinterpret_cast<const char*>(data);
        int n = rawDeflate ? stbi_zlib_decode_noheader_buffer(obuf, static_cast<int>(capacity), ibuf, static_cast<int>(size))
                           : stbi_zlib_decode_buffer(obuf, static_cast<int>(capacity), ibuf, static_cast<int>(size));
        // On success n is the number of bytes written, so the unused tail is cut off; a negative
        // value means failure.
        if (n >= 0) {
            out.resize(static_cast<size_t>(n));
            return out;
        }
        // A failure is either a corrupt stream or a full buffer; only growing tells which.
        if (exactSize || capacity >= kMaxInflated)
            return std::nullopt;
        // Each retry decodes from the beginning. Growing fourfold from 4096 bytes reaches the 64
        // MiB bound in seven steps, so the loop ends.
        capacity = std::min(capacity * 4, kMaxInflated);
    }
}

// gzip, zlib or plain image bytes, as particle editors embed them.
std::optional<std::vector<uint8_t>> unpackImageData(std::vector<uint8_t> bytes)
{
    // A gzip stream has at least ten header bytes and eight trailer bytes; shorter data cannot be
    // one.
    if (bytes.size() >= 18 && bytes[0] == 0x1f && bytes[1] == 0x8b) {
        if (bytes[2] != 8)
            return std::nullopt;
        uint8_t flags = bytes[3];
        // Optional header fields follow the ten fixed bytes, and their order matters: extra data,
        // name, comment, checksum. Each flag that is set moves pos past its field, towards the
        // deflate data.
        size_t pos = 10;
        if (flags & 4) {
            // The 18-byte minimum above guarantees that these two length bytes exist.
            size_t extra = bytes[pos] | (bytes[pos + 1] << 8);
            pos += 2 + extra;
        }
        for (uint8_t flag : {uint8_t(8), uint8_t(16)}) {
            if (!(flags & flag))
                continue;
            // Names and comments end in a zero byte, which the increment below steps over.
            // Reaching the end of the data stops the search and fails the size check further down.
            while (pos < bytes.size() && bytes[pos] != 0)
                ++pos;
            ++pos;
        }
        if (flags & 2)
            pos += 2;
        // Besides leaving room for the trailer, this keeps n - 8 - pos below from wrapping around.
        if (pos + 8 > bytes.size())
            return std::nullopt;
        size_t n = bytes.size();
        // The last four bytes hold the unpacked size, lowest byte first: 00 10 00 00 means 4096.
        size_t isize = bytes[n - 4] | (bytes[n - 3] << 8) | (bytes[n - 2] << 16) | (size_t(bytes[n - 1]) << 24);
        // The trailer gives the size, so a forged stream cannot make us grow a buffer.
        return inflateBounded(bytes.data() + pos, n - 8 - pos, isize, true, true);
    }
    // A zlib header names deflate in its low four bits and is a multiple of 31 when read as one
    // number: 0x789C is 30876, or 31 * 996. It gives no unpacked size, so four times the input is
    // the first guess.
    if (bytes.size() >= 2 && (bytes[0] & 0x0f) == 8 && ((bytes[0] << 8) | bytes[1]) % 31 == 0)
        return inflateBounded(bytes.data(), bytes.size(), bytes.size() * 4, false);
    // With neither header the bytes are taken to be the picture itself; the image loader decides
    // whether they are readable.
    return bytes;
}

// The slash is kept so that a file name can be appended: "fx/fire.plist" gives "fx/", and a bare
// name gives an empty string.
std::string directoryOf(std::string_view path)
{
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

} // namespace

// ---------------------------------------------------------------- set-up

bool ParticleSystem::initWithTotalParticles(int count)
{
    // Loading again (a node file naming a new resource) starts from scratch.
    m_count = 0;
    m_active = true;
    m_elapsed = 0;
    m_emitCounter = 0;
    setTotalParticles(count);
    // The rate that keeps the pool full: 100 particles living 2 seconds need 50 a second. Loading
    // a file works it out again once the file's life is known.
    m_emissionRate = m_life > 0 ? static_cast<float>(m_total) / m_life : 0;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    scheduleUpdate(1);
    return true;
}

void ParticleSystem::setTotalParticles(int count)
{
    if (count < 0 || count > kMaxParticles) {
        log("ParticleSystem: %d particles asked for, using %d", count, std::clamp(count, 0, kMaxParticles));
        count = std::clamp(count, 0, kMaxParticles);
    }
    m_total = count;
    m_particles.resize(static_cast<size_t>(count));
    // Shrinking the pool drops live particles past its new end; the count must follow, because the
    // loops index up to it.
    m_count = std::min(m_count, m_total);
}

// Returns true even if the file cannot be loaded: the caller then gets an inactive system with an
// empty pool.
bool ParticleSystem::initWithFile(std::string_view path)
{
    m_resourceFile = std::string(path);
    std::string full = FileUtils::shared().fullPathForFilename(path);
    std::optional<PlistValue> dict = full.empty() ? std::nullopt : PropertyList::load(full);
    if (!dict || !dict->isDict()) {
        log("ParticleSystem: cannot load particle file \"%.*s\"", static_cast<int>(path.size()), path.data());
        initWithTotalParticles(0);
        // Must follow the call above, which switches the system on.
        m_active = false;
        return true;
    }
    return initWithDictionary(*dict, full, directoryOf(full));
}

bool ParticleSystem::initWithDictionary(const PlistValue& dict, std::string_view source, std::string_view directory)
{
    KeyReader keys(dict, source);
    int total = static_cast<int>(keys.required("maxParticles", 100));
    if (total <= 0) {
        log("particle file \"%.*s\": maxParticles %d is not positive, emitting nothing",
            static_cast<int>(source.size()), source.data(), total);
        total = 0;
    }
    // Comes before the settings because it resets the run state and sizes the pool; the emission
    // rate set here is replaced below.
    initWithTotalParticles(total);

    m_angle = keys.required("angle", 90);
    m_angleVar = keys.optional("angleVariance");
    m_duration = keys.required("duration", kDurationInfinity);
    m_blend.src = static_cast<uint32_t>(keys.required("blendFuncSource", BlendFunc::kSrcAlpha));
    m_blend.dst = static_cast<uint32_t>(keys.required("blendFuncDestination", BlendFunc::kOneMinusSrcAlpha));

    m_startColor = keys.requiredColor("startColor", Color4F(1, 1, 1, 1));
    m_startColorVar = keys.optionalColor("startColorVariance");
    m_endColor = keys.requiredColor("finishColor", Color4F(1, 1, 1, 0));
    m_endColorVar = keys.optionalColor("finishColorVariance");

    m_startSize = keys.required("startParticleSize", 16);
    m_startSizeVar = keys.optional("startParticleSizeVariance");
    // The fallback is a marker that makes initParticle() leave the size unchanged over a
    // particle's life.
    m_endSize = keys.required("finishParticleSize", kStartSizeEqualToEndSize);
    m_endSizeVar = keys.optional("finishParticleSizeVariance");

    // Exporters store the emitter's position here; it places the node.
    setPosition(Vec2(keys.optional("sourcePositionx"), keys.optional("sourcePositiony")));
    m_posVar = Vec2(keys.optional("sourcePositionVariancex"), keys.optional("sourcePositionVariancey"));

    m_startSpin = keys.optional("rotationStart");
    m_startSpinVar = keys.optional("rotationStartVariance");
    m_endSpin = keys.optional("rotationEnd");
    m_endSpinVar = keys.optional("rotationEndVariance");

    int type = static_cast<int>(keys.optional("positionType", 0));
    // Any value other than 1 or 2 means Free.
    m_positionType = type == 1 ? PositionType::Relative : type == 2 ? PositionType::Grouped : PositionType::Free;

    int mode = static_cast<int>(keys.required("emitterType", 0));
    if (mode != 0 && mode != 1) {
        log("particle file \"%.*s\": unknown emitterType %d, using gravity", static_cast<int>(source.size()),
            source.data(), mode);
        mode = 0;
    }
    m_mode = mode == 1 ? Mode::Radius : Mode::Gravity;
    // Only the chosen mode's settings are read. The other mode's fields keep their values, and
    // neither initParticle() nor update() uses them.
    if (m_mode == Mode::Gravity) {
        m_gravity = Vec2(keys.required("gravityx", 0), keys.required("gravityy", 0));
        m_speed = keys.required("speed", 0);
        m_speedVar = keys.optional("speedVariance");
        m_radialAccel = keys.required("radialAcceleration", 0);
        m_radialAccelVar = keys.optional("radialAccelVariance", "radialAccelerationVariance", 0);
        m_tangentialAccel = keys.required("tangentialAcceleration", 0);
        m_tangentialAccelVar = keys.optional("tangentialAccelVariance", "tangentialAccelerationVariance", 0);
    } else {
        // In radius mode a particle starts at the maximum radius and moves towards the minimum.
        m_startRadius = keys.required("maxRadius", 0);
        m_startRadiusVar = keys.optional("maxRadiusVariance");
        m_endRadius = keys.required("minRadius", 0);
        m_endRadiusVar = keys.optional("minRadiusVariance");
        m_rotatePerSecond = keys.required("rotatePerSecond", 0);
        m_rotatePerSecondVar = keys.optional("rotatePerSecondVariance");
    }

    m_life = keys.required("particleLifespan", 1);
    m_lifeVar = keys.optional("particleLifespanVariance");
    if (m_life > 0) {
        m_emissionRate = static_cast<float>(m_total) / m_life;
    } else {
        // A zero life would make the rate infinite; emit the pool once a second instead.
        log("particle file \"%.*s\": particleLifespan %g is not positive", static_cast<int>(source.size()),
            source.data(), static_cast<double>(m_life));
        m_emissionRate = static_cast<float>(m_total);
    }

    // Comes after the blend factors are read, because setTexture() may replace them to suit the
    // picture.
    loadTexture(dict, source, directory);
    return true;
}

// Tries the sources in turn: a file beside the particle file, the bare name through the file
// lookup, a texture already cached under the key, then the embedded data. The first that works
// wins; if none does, the reason is logged and no texture is set.
void ParticleSystem::loadTexture(const PlistValue& dict, std::string_view source, std::string_view directory)
{
    auto& files = FileUtils::shared();
    std::string name = dict["textureFileName"].asString();
    std::string data = dict["textureImageData"].asString();
    auto logSource = [&] { return static_cast<int>(source.size()); };
    if (name.empty() && data.empty()) {
        log("particle file \"%.*s\": missing key \"textureFileName\", drawing untextured", logSource(), source.data());
        return;
    }
    if (!name.empty()) {
        std::string beside = std::string(directory) + name;
        std::string path = !directory.empty() && files.isFileExist(beside) ? beside
                           : files.isFileExist(name)                       ? name
                                                                           : std::string();
        if (!path.empty()) {
            setTexture(TextureCache::shared().addImage(path));
            // A file that exists but yields no texture falls through to the cache and the embedded
            // data.
            if (m_texture)
                return;
        }
    }
    // A nameless picture is cached under the particle file's name plus a suffix, so the pictures
    // of two files do not collide. Loading the same file again finds the entry and skips the
    // decoding.
    std::string key = name.empty() ? std::string(source) + "#textureImageData" : name;
    if (auto cached = TextureCache::shared().getTextureForKey(key)) {
        setTexture(cached);
        return;
    }
    if (data.empty()) {
        log("particle file \"%.*s\": texture \"%s\" not found, drawing untextured", logSource(), source.data(),
            name.c_str());
        return;
    }
    std::optional<std::vector<uint8_t>> bytes = decodeBase64(data);
    // If either decoding step fails, bytes is empty, and the check below reports it like an
    // unreadable picture.
    if (bytes)
        bytes = unpackImageData(std::move(*bytes));
    Image image;
    if (!bytes || !image.initWithImageData(bytes->data(), bytes->size(), key)) {
        log("particle file \"%.*s\": textureImageData is not a readable picture, drawing untextured", logSource(),
            source.data());
        return;
    }
    setTexture(TextureCache::shared().addImage(std::move(image), key));
}

// Swaps only the plain alpha blend; any other pair of factors is kept, even with a premultiplied
// picture.
void ParticleSystem::setTexture(IntrusivePtr<Texture2D> texture)
{
    m_texture = std::move(texture);
    // Premultiplied pictures must not be multiplied by alpha a second time.
    if (m_texture && m_texture->hasPremultipliedAlpha() && m_blend == BlendFunc::alphaNonPremultiplied())
        m_blend = BlendFunc::alphaPremultiplied();
}

void ParticleSystem::onEnter()
{
    Node::onEnter();
    // A clean-up on removal drops the update; a system added again must run again.
    scheduleUpdate(1);
}

// ---------------------------------------------------------------- simulation

void ParticleSystem::resetSystem()
{
    m_active = true;
    m_elapsed = 0;
    m_emitCounter = 0;
    // Drops the live particles at once; their slots are overwritten as new ones are emitted.
    m_count = 0;
}

// Ends emission only. Particles already alive keep moving and ageing in update() until their time
// is up, unlike with resetSystem().
void ParticleSystem::stopSystem()
{
    m_active = false;
    m_elapsed = m_duration;
    m_emitCounter = 0;
}

// The spot stored with a particle at birth, in the space particleWorldPosition() expects: world
// space for Free, the parent's space for Relative. Grouped particles do not use it and get zero.
Vec2 ParticleSystem::emitterReference() const
{
    switch (m_positionType) {
    case PositionType::Free: return convertToWorldSpace(Vec2());
    case PositionType::Relative: return getPosition();
    case PositionType::Grouped: break;
    }
    return {};
}

int ParticleSystem::addParticles(int count)
{
    int added = 0;
    Vec2 reference = emitterReference();
    while (added < count && m_count < m_total) {
        // The first slot after the live ones: with 3 alive, index 3 is filled and the count
        // becomes 4.
        Particle& p = m_particles[static_cast<size_t>(m_count++)];
        initParticle(p);
        // Set after initParticle(), which overwrites the whole particle.
        p.startPos = reference;
        ++added;
    }
    return added;
}

void ParticleSystem::initParticle(Particle& p)
{
    p = Particle{};
    // A large variance can push the life below zero, so it stops at zero; such a particle goes in
    // the next ageing pass.
    p.timeToLive = std::max(0.f, m_life + m_lifeVar * randomMinus1To1());
    p.pos = Vec2(m_sourcePosition.x + m_posVar.x * randomMinus1To1(),
                 m_sourcePosition.y + m_posVar.y * randomMinus1To1());

    auto vary = [](Color4F base, Color4F var) {
        return clampColor({base.r + var.r * randomMinus1To1(), base.g + var.g * randomMinus1To1(),
                           base.b + var.b * randomMinus1To1(), base.a + var.a * randomMinus1To1()});
    };
    Color4F start = vary(m_startColor, m_startColorVar);
    Color4F end = vary(m_endColor, m_endColorVar);
    p.color = start;
    // Stands in for a zero life so that the divisions below stay finite.
    float ttl = p.timeToLive > 0 ? p.timeToLive : 1;
    // Change per second: alpha going from 1 to 0 over 2 seconds gives -0.5.
    p.deltaColor = {(end.r - start.r) / ttl, (end.g - start.g) / ttl, (end.b - start.b) / ttl,
                    (end.a - start.a) / ttl};

    float startSize = std::max(0.f, m_startSize + m_startSizeVar * randomMinus1To1());
    p.size = startSize;
    if (m_endSize != kStartSizeEqualToEndSize) {
        float endSize = std::max(0.f, m_endSize + m_endSizeVar * randomMinus1To1());
        p.deltaSize = (endSize - startSize) / ttl;
    }

    float startSpin = m_startSpin + m_startSpinVar * randomMinus1To1();
    float endSpin = m_endSpin + m_endSpinVar * randomMinus1To1();
    p.rotation = startSpin;
    p.deltaRotation = (endSpin - startSpin) / ttl;

    if (m_mode == Mode::Gravity) {
        float a = degreesToRadians(m_angle + m_angleVar * randomMinus1To1());
        float speed = m_speed + m_speedVar * randomMinus1To1();
        // Splits the speed along the angle: 90 degrees at speed 60 gives (0, 60), straight up.
        p.dir = Vec2(std::cos(a), std::sin(a)) * speed;
        p.radialAccel = m_radialAccel + m_radialAccelVar * randomMinus1To1();
        p.tangentialAccel = m_tangentialAccel + m_tangentialAccelVar * randomMinus1To1();
    } else {
        float startRadius = m_startRadius + m_startRadiusVar * randomMinus1To1();
        float endRadius = m_endRadius + m_endRadiusVar * randomMinus1To1();
        p.radius = startRadius;
        // The marker is compared with the setting itself, not with endRadius, which the variance
        // may already have shifted.
        p.deltaRadius = m_endRadius == kStartRadiusEqualToEndRadius ? 0 : (endRadius - startRadius) / ttl;
        p.angle = degreesToRadians(m_angle + m_angleVar * randomMinus1To1());
        // Converted to radians per second, because update() adds it straight to p.angle.
        p.degreesPerSecond = degreesToRadians(m_rotatePerSecond + m_rotatePerSecondVar * randomMinus1To1());
    }
}

void ParticleSystem::update(float dt)
{
    if (m_active && m_emissionRate > 0) {
        // Time is saved up only while the pool has room.
        if (m_count < m_total)
            m_emitCounter = std::max(0.f, m_emitCounter + dt);
        int due = static_cast<int>(m_emitCounter * m_emissionRate);
        int emitted = addParticles(std::min(m_total - m_count, due));
        // Only the time spent on whole particles is taken off. At 50 a second, 0.05 seconds is
        // worth 2.5 particles: 2 are emitted for 0.04 seconds, and 0.01 stays for the next step.
        m_emitCounter -= static_cast<float>(emitted) / m_emissionRate;
        // Leftover time is dropped when the pool is full, or the next deaths would be followed by
        // a burst.
        if (m_count >= m_total)
            m_emitCounter = 0;
        m_elapsed += dt;
        if (m_duration != kDurationInfinity && m_duration < m_elapsed)
            stopSystem();
    }

    // The index moves on only past a survivor. A dead particle is overwritten by the last live
    // one, which must then be checked in the same slot: if slot 1 of 5 dies, slot 4 is copied
    // there and 4 remain. The order of particles is therefore not kept.
    for (int i = 0; i < m_count;) {
        Particle& p = m_particles[static_cast<size_t>(i)];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            p = m_particles[static_cast<size_t>(--m_count)];
            continue;
        }
        if (m_mode == Mode::Gravity) {
            // Positions are measured from the node's origin, so radial points away from it, and
            // tangential is radial turned a quarter anticlockwise: (1, 0) gives (0, 1) times the
            // acceleration.
            Vec2 radial = p.pos.normalized();
            Vec2 tangential(-radial.y * p.tangentialAccel, radial.x * p.tangentialAccel);
            Vec2 accel = radial * p.radialAccel + tangential + m_gravity;
            // Velocity changes first, so the move below already uses the new one.
            p.dir += accel * dt;
            p.pos += p.dir * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            // The position is rebuilt from angle and radius at each step, replacing the one chosen
            // at birth. Angle 0 and radius 50 give (-50, 0).
            p.pos = Vec2(-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius);
        }
        p.color = clampColor({p.color.r + p.deltaColor.r * dt, p.color.g + p.deltaColor.g * dt,
                              p.color.b + p.deltaColor.b * dt, p.color.a + p.deltaColor.a * dt});
        p.size = std::max(0.f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }

    // Waits for the last particle to die, so a stopped effect can play out before the node goes.
    if (m_count == 0 && !m_active && m_autoRemoveOnFinish) {
        unscheduleUpdate();
        // Nothing may follow this: the parent may hold the last reference to this node.
        removeFromParent();
    }
}

// ---------------------------------------------------------------- drawing

Vec2 ParticleSystem::particleWorldPosition(const Particle& p, const AffineTransform& nodeToWorld) const
{
    switch (m_positionType) {
    case PositionType::Free: {
        // Anchored where it was emitted; only the emitter's rotation and scale apply.
        AffineTransform linear = nodeToWorld;
        // startPos is already in world space, so keeping the translation would count the node's
        // place twice.
        linear.tx = linear.ty = 0;
        return p.startPos + linear.apply(p.pos);
    }
    // startPos - getPosition() undoes the node's own movement since birth: born at x 100 with the
    // node now at 130, the shift is -30. The particle stays behind the node but still follows its
    // parent.
    case PositionType::Relative: return nodeToWorld.apply(p.pos + p.startPos - getPosition());
    case PositionType::Grouped: break;
    }
    // Grouped particles take the node's full transform and so move along with it.
    return nodeToWorld.apply(p.pos);
}

IntrusivePtr<ParticleSystemQuad> ParticleSystemQuad::create() { return engine::create<ParticleSystemQuad>(); }

IntrusivePtr<ParticleSystemQuad> ParticleSystemQuad::create(std::string_view file)
{
    auto system = make_intrusive<ParticleSystemQuad>();
    system->initWithFile(file);
    return system;
}

IntrusivePtr<ParticleSystemQuad> ParticleSystemQuad::createWithTotalParticles(int count)
{
    auto system = make_intrusive<ParticleSystemQuad>();
    system->initWithTotalParticles(count);
    return system;
}

void ParticleSystemQuad::draw(Renderer& renderer, const AffineTransform& nodeToWorld)
{
    if (m_count == 0)
        return;
    m_quads.resize(static_cast<size_t>(m_count));
    bool premultiply = m_texture && m_texture->hasPremultipliedAlpha();
    float opacity = getDisplayedOpacity() / 255.f;
    for (int i = 0; i < m_count; ++i) {
        const Particle& p = m_particles[static_cast<size_t>(i)];
        Vec2 centre = particleWorldPosition(p, nodeToWorld);
        float alpha = p.color.a * opacity;
        // Premultiplied pictures need the vertex colour multiplied by alpha as well: full red at
        // alpha 0.5 becomes 127 instead of 255.
        float tint = premultiply ? alpha : 1.f;
        Color4B color(static_cast<uint8_t>(p.color.r * tint * 255.f), static_cast<uint8_t>(p.color.g * tint * 255.f),
                      static_cast<uint8_t>(p.color.b * tint * 255.f), static_cast<uint8_t>(alpha * 255.f));
        // Clockwise spin, then the node's rotation and scale.
        float r = degreesToRadians(p.rotation);
        // h is half the size, so the corners lie evenly around the particle's centre.
        float cr = std::cos(r), sr = std::sin(r), h = p.size / 2;
        auto corner = [&](float x, float y) {
            // At 90 degrees the point (h, 0) turns to (0, -h), which is clockwise.
            Vec2 local(x * cr + y * sr, -x * sr + y * cr);
            // Only rotation and scale are applied to the corner, since centre already contains the
            // translation.
            Vec2 world(nodeToWorld.a * local.x + nodeToWorld.c * local.y, nodeToWorld.b * local.x + nodeToWorld.d * local.y);
            return centre + world;
        };
        Quad& q = m_quads[static_cast<size_t>(i)];
        // Texture v runs downwards, so the bottom corners take 1 and the picture stands upright.
        q.bl = {corner(-h, -h), color, 0, 1};
        q.br = {corner(h, -h), color, 1, 1};
        q.tl = {corner(-h, h), color, 0, 0};
        q.tr = {corner(h, h), color, 1, 0};
    }
    // All particles share one texture and blend, so a single call draws the whole system.
    renderer.drawQuads(drawState(m_texture.get(), m_blend), m_quads.data(), m_quads.size());
}

} // namespace engine
