// The game's own shader programs, built by name from name + ".vsh" and
// name + ".fsh" ("shaders/bloor" for blurred layers). Every program is rebuilt
// from its files when the rendering context has been recreated.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/input/EventListener.h"
#include "engine/render/ShaderProgram.h"
#include "framework/base/Singlton.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CustomShadersCache : public Singlton<CustomShadersCache> {
public:
    // Subscribes to "event_renderer_recreated".
    void onCreate() override;

    // Builds and records a new program on every call (callers keep theirs);
    // null, logged, when a shader file is missing.
    engine::IntrusivePtr<engine::ShaderProgram> program(std::string_view name);
    // Records a program after any others of the same name.
    void add(std::string_view name, engine::IntrusivePtr<engine::ShaderProgram> program);
    // Reads every program's files again.
    void reload();

    [[nodiscard]] const std::vector<std::pair<std::string, engine::IntrusivePtr<engine::ShaderProgram>>>& programs() const
    {
        return m_programs;
    }

    static constexpr const char* kRecreatedEvent = "event_renderer_recreated";

private:
    friend class Singlton<CustomShadersCache>;
    CustomShadersCache() = default;

    // Ordered by name; equal names in the order they came.
    std::vector<std::pair<std::string, engine::IntrusivePtr<engine::ShaderProgram>>> m_programs;
    engine::IntrusivePtr<engine::EventListenerCustom> m_listener;
};
