/*
 * Gives out one shared texture per picture file, however its path is spelled, by storing it under
 * both the path asked for and the normalised full path. With decoding off the thread, addImage()
 * returns a pending texture at once and queues the file's bytes for the workers. The pixels reach
 * that texture only when takeDecoded() is called. The decoder's mutex guards just its queues and
 * stop flag; the cache's own maps have no lock, so calls to the cache must not overlap.
 */
#include "engine/resources/TextureCache.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace engine {

// Worker threads that turn file bytes into pixels; they see no texture.
struct TextureCache::Decoder {
    // Owns all a worker needs. premultiply is fixed when the job is queued, so a later change of
    // the setting does not affect it.
    struct Job {
        uint64_t id;
        std::string path;
        std::vector<uint8_t> bytes;
        bool premultiply;
    };
    struct Done {
        uint64_t id;
        Image image;
    };

    explicit Decoder(unsigned threads)
    {
        for (unsigned i = 0; i < threads; ++i)
            workers.emplace_back([this] { run(); });
    }

    // The flag is set under the lock so that a worker about to sleep cannot miss it. Jobs still
    // queued are dropped, but one being decoded is finished before join() returns.
    ~Decoder()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread& t : workers)
            t.join();
    }

    void add(Job job)
    {
        {
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
        }
        wake.notify_one();
    }

    // Results come in the order the workers finished, which may differ from the order of add().
    std::vector<Done> take()
    {
        std::lock_guard lock(mutex);
        std::vector<Done> out(std::make_move_iterator(done.begin()), std::make_move_iterator(done.end()));
        done.clear();
        return out;
    }

    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || !jobs.empty(); });
            if (stopping)
                return;
            Job job = std::move(jobs.front());
            jobs.pop_front();
            // Decoding runs without the lock, so other workers, add() and take() need not wait for
            // it.
            lock.unlock();
            Image image;
            if (image.initWithImageData(job.bytes.data(), job.bytes.size(), job.path) && job.premultiply)
                image.premultiplyAlpha();
            lock.lock();
            // A failed decode is reported too, with an empty image, so that its job does not stay
            // in flight for good.
            done.push_back({job.id, std::move(image)});
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    std::deque<Done> done;
    bool stopping = false;
    std::vector<std::thread> workers;
};

TextureCache::~TextureCache() = default;

void TextureCache::setDecodeOffThread(bool enabled)
{
    m_offThread = enabled;
    // hardware_concurrency() may return 0, which the clamp turns into 1 thread; 6 gives 3, and 16
    // gives 4. Switching off later keeps the decoder, so queued jobs still finish.
    if (enabled && !m_decoder)
        m_decoder = std::make_unique<Decoder>(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
}

IntrusivePtr<Texture2D> TextureCache::decodeLater(const std::string& full, std::vector<uint8_t> bytes)
{
    int width = 0, height = 0;
    bool alpha = false;
    // What the header does not vouch for is decoded here, to log its fault as before.
    if (!Image::readHeader(bytes.data(), bytes.size(), width, height, alpha))
        return nullptr;
    auto texture = make_intrusive<Texture2D>();
    texture->setPath(full);
    texture->initPending(width, height, alpha, m_premultiply);
    const uint64_t id = ++m_nextJob;
    m_inFlight.emplace(id, texture);
    m_decoder->add({id, full, std::move(bytes), m_premultiply});
    return texture;
}

std::vector<IntrusivePtr<Texture2D>> TextureCache::takeDecoded()
{
    std::vector<IntrusivePtr<Texture2D>> ready;
    if (!m_decoder)
        return ready;
    for (Decoder::Done& done : m_decoder->take()) {
        auto it = m_inFlight.find(done.id);
        if (it == m_inFlight.end())
            continue;
        // An empty or wrongly sized image is not taken, yet the texture is still returned, so
        // callers must check getImage() for null.
        it->second->supplyImage(std::move(done.image));
        ready.push_back(std::move(it->second));
        m_inFlight.erase(it);
    }
    return ready;
}

TextureCache& TextureCache::shared()
{
    static TextureCache instance;
    return instance;
}

Texture2D* TextureCache::find(const std::string& key) const
{
    auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : it->second.get();
}

IntrusivePtr<Texture2D> TextureCache::addImage(std::string_view path)
{
    std::string key(path);
    // "a/../b.png" and "b.png" are one file and must be one texture.
    std::string full = std::filesystem::path(FileUtils::shared().fullPathForFilename(path)).lexically_normal().string();
    // Normalising an empty path leaves it empty, so this test still detects a file that was not
    // found.
    if (full.empty()) {
        // Pictures made in memory have no file behind their key.
        if (Texture2D* cached = find(key))
            return cached;
        log("TextureCache: cannot find image file [%s]", key.c_str());
        return nullptr;
    }
    if (Texture2D* cached = find(full)) {
        if (!find(key))
            m_entries.emplace(key, cached);
        return cached;
    }
    // When decodeLater() gives null, control falls through to decoding the file on this thread.
    if (m_offThread) {
        if (auto texture = decodeLater(full, FileUtils::shared().getDataFromFile(full))) {
            m_entries[full] = texture;
            m_entries[key] = texture;
            return texture;
        }
    }
    Image image;
    if (!image.initWithImageFile(full))
        return nullptr;
    // The pixels and the flag given to initWithImage() must agree; the worker does the same step
    // for queued jobs.
    if (m_premultiply)
        image.premultiplyAlpha();
    auto texture = make_intrusive<Texture2D>();
    texture->setPath(full);
    if (!texture->initWithImage(std::move(image), m_premultiply))
        return nullptr;
    m_entries[full] = texture;
    m_entries[key] = texture;
    return texture;
}

IntrusivePtr<Texture2D> TextureCache::addImage(Image image, std::string_view key)
{
    std::string name(key);
    auto texture = make_intrusive<Texture2D>();
    texture->setPath(name);
    if (!texture->initWithImage(std::move(image)))
        return nullptr;
    m_entries[name] = texture;
    return texture;
}

// Tries the key as given before searching for a file, and never loads anything.
IntrusivePtr<Texture2D> TextureCache::getTextureForKey(std::string_view key) const
{
    std::string name(key);
    if (Texture2D* cached = find(name))
        return cached;
    std::string full = std::filesystem::path(FileUtils::shared().fullPathForFilename(key)).lexically_normal().string();
    return full.empty() ? nullptr : find(full);
}

void TextureCache::removeTexture(Texture2D* texture)
{
    if (!texture)
        return;
    std::erase_if(m_entries, [texture](const auto& entry) { return entry.second.get() == texture; });
}

void TextureCache::removeTextureForKey(std::string_view key)
{
    // The temporary pointer keeps the texture alive until all its entries are erased.
    removeTexture(getTextureForKey(key).get());
}

void TextureCache::removeUnusedTextures()
{
    // Only the cache holds a texture when its count equals its number of entries.
    std::unordered_map<Texture2D*, uint32_t> entriesPerTexture;
    for (const auto& [key, texture] : m_entries)
        ++entriesPerTexture[texture.get()];
    // Collected before erasing, because each erased entry lowers the count being compared. A
    // texture under two keys with count 2 is unused; count 3 means someone else holds it.
    std::unordered_set<Texture2D*> unused;
    for (const auto& [texture, entries] : entriesPerTexture) {
        if (texture->referenceCount() == entries)
            unused.insert(texture);
    }
    std::erase_if(m_entries, [&](const auto& entry) { return unused.count(entry.second.get()) != 0; });
}

void TextureCache::removeAll() { m_entries.clear(); }

// Counts textures, not keys: a file stored under its short and its full path counts once.
size_t TextureCache::textureCount() const
{
    std::unordered_set<Texture2D*> distinct;
    for (const auto& [key, texture] : m_entries)
        distinct.insert(texture.get());
    return distinct.size();
}

} // namespace engine
