// Shader programs by name. "default" (texture times vertex colour) and
// "grayscale" (the same, desaturated) are built in; others are loaded from
// .vsh/.fsh files along the search paths. Works headless too: a program is
// only its sources until the OpenGL renderer compiles it.
//
// Sources are GLSL 3.30 core. A source without a #version line is taken as
// older GLSL (attribute, varying, texture2D, gl_FragColor) and adapted. Inputs:
// a_position (vec2, design units), a_color (vec4), a_texCoord (vec2);
// uniforms u_mvp (mat4), u_texture (sampler2D), u_time (seconds), plus the
// program's own float uniforms.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/render/ShaderProgram.h"

#include <map>
#include <string>
#include <string_view>

namespace engine {

class ShaderCache {
public:
    static ShaderCache& shared();

    static constexpr std::string_view kDefault = "default";
    static constexpr std::string_view kGrayscale = "grayscale";

    // The program cached under the name, or null.
    [[nodiscard]] ShaderProgram* getProgram(std::string_view name) const;
    // Loads (or returns the cached) program from two files; logs and returns null when one is missing.
    ShaderProgram* loadProgram(std::string_view name, std::string_view vertexFile, std::string_view fragmentFile);
    void addProgram(ShaderProgram* program);
    // Drops the loaded programs; the built-in ones stay.
    void removeLoadedPrograms();

    [[nodiscard]] static const char* defaultVertexSource();
    [[nodiscard]] static const char* defaultFragmentSource();
    [[nodiscard]] static const char* grayscaleFragmentSource();

private:
    ShaderCache();
    std::map<std::string, IntrusivePtr<ShaderProgram>, std::less<>> m_programs;
};

} // namespace engine
