/*
 * Loads shader programs from pairs of files and keeps a reference to each one so that reload can
 * give them fresh sources. program and reload both read through readSources; reload runs when the
 * event that onCreate subscribes to arrives, so onCreate must have run for that. No method removes
 * a program, so each one lives at least as long as the cache.
 */
#include "framework/CustomShadersCache.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Director.h"

#include <algorithm>
#include <optional>

namespace {

struct Sources {
    std::string vertex;
    std::string fragment;
};

std::optional<Sources> readSources(std::string_view name)
{
    auto& files = engine::FileUtils::shared();
    std::string vertexFile = std::string(name) + ".vsh";
    std::string fragmentFile = std::string(name) + ".fsh";
    // Both files must exist before either is read, so a program isn't built from half its sources.
    for (const std::string& file : {vertexFile, fragmentFile}) {
        if (!files.isFileExist(file)) {
            engine::log("CustomShadersCache: shader file [%s] not found", file.c_str());
            return std::nullopt;
        }
    }
    return Sources{files.getStringFromFile(vertexFile), files.getStringFromFile(fragmentFile)};
}

} // namespace

void CustomShadersCache::onCreate()
{
    auto& events = engine::Director::shared().getEventDispatcher();
    // A repeated call replaces the old listener; otherwise one event would run reload twice.
    if (m_listener)
        events.removeEventListener(m_listener.get());
    m_listener = events.addCustomEventListener(kRecreatedEvent, [this](engine::EventCustom*) { reload(); });
}

engine::IntrusivePtr<engine::ShaderProgram> CustomShadersCache::program(std::string_view name)
{
    auto sources = readSources(name);
    if (!sources)
        return nullptr;
    auto program = engine::make_intrusive<engine::ShaderProgram>(std::string(name), std::move(sources->vertex),
                                                                 std::move(sources->fragment));
    add(name, program);
    return program;
}

void CustomShadersCache::add(std::string_view name, engine::IntrusivePtr<engine::ShaderProgram> program)
{
    // With "a", "b", "c" recorded, a second "b" goes in before "c".
    auto after = std::upper_bound(m_programs.begin(), m_programs.end(), name,
                                  [](std::string_view n, const auto& entry) { return n < entry.first; });
    m_programs.emplace(after, std::string(name), std::move(program));
}

void CustomShadersCache::reload()
{
    // Sources are set on the same object, so pointers handed out earlier stay valid.
    for (auto& [name, program] : m_programs) {
        if (!program)
            continue;
        // A file that went missing keeps the sources the program had.
        if (auto sources = readSources(name))
            program->setSources(std::move(sources->vertex), std::move(sources->fragment));
    }
}
