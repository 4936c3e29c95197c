/*
 * Keeps one program per name in a map that holds a reference to each. The constructor puts in the
 * two built-in programs, loadProgram adds others from files on first request, and getProgram only
 * looks. The pointers handed out are plain, so a caller that keeps one past removeLoadedPrograms
 * or a replacement under the same name needs a reference of its own.
 */
#include "engine/render/ShaderCache.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

namespace engine {
namespace {

constexpr const char* kDefaultVertex = R"(#version 330 core
in vec2 a_position;
in vec4 a_color;
in vec2 a_texCoord;
uniform mat4 u_mvp;
out vec4 v_color;
out vec2 v_texCoord;
void main()
{
    gl_Position = u_mvp * vec4(a_position, 0.0, 1.0);
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";

constexpr const char* kDefaultFragment = R"(#version 330 core
in vec4 v_color;
in vec2 v_texCoord;
uniform sampler2D u_texture;
out vec4 fragColor;
void main()
{
    fragColor = v_color * texture(u_texture, v_texCoord);
}
)";

// The three weights add up to 1, so white stays white and pure red becomes a grey of 0.299. Alpha
// passes through unchanged.
constexpr const char* kGrayscaleFragment = R"(#version 330 core
in vec4 v_color;
in vec2 v_texCoord;
uniform sampler2D u_texture;
out vec4 fragColor;
void main()
{
    vec4 c = v_color * texture(u_texture, v_texCoord);
    float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    fragColor = vec4(grey, grey, grey, c.a);
}
)";

} // namespace

ShaderCache& ShaderCache::shared()
{
    // Never deleted, so the cached programs are not torn down with the static objects at exit.
    static ShaderCache* instance = new ShaderCache();
    return *instance;
}

ShaderCache::ShaderCache()
{
    // The temporary pointer lives to the end of the statement, by which time the map holds its own
    // reference.
    addProgram(make_intrusive<ShaderProgram>(std::string(kDefault), kDefaultVertex, kDefaultFragment).get());
    addProgram(make_intrusive<ShaderProgram>(std::string(kGrayscale), kDefaultVertex, kGrayscaleFragment).get());
}

const char* ShaderCache::defaultVertexSource() { return kDefaultVertex; }
const char* ShaderCache::defaultFragmentSource() { return kDefaultFragment; }
const char* ShaderCache::grayscaleFragmentSource() { return kGrayscaleFragment; }

ShaderProgram* ShaderCache::getProgram(std::string_view name) const
{
    auto it = m_programs.find(name);
    return it == m_programs.end() ? nullptr : it->second.get();
}

ShaderProgram* ShaderCache::loadProgram(std::string_view name, std::string_view vertexFile, std::string_view fragmentFile)
{
    // The name alone decides: a second call with other files still gets the first program.
    if (ShaderProgram* cached = getProgram(name))
        return cached;
    auto& files = FileUtils::shared();
    std::string vertex = files.getStringFromFile(vertexFile);
    std::string fragment = files.getStringFromFile(fragmentFile);
    if (vertex.empty() || fragment.empty()) {
        // A string_view need not end in a zero byte, hence the explicit lengths. If both files
        // fail, the vertex file is the one named.
        log("ShaderCache: cannot load program '%.*s': %.*s is missing or empty", static_cast<int>(name.size()),
            name.data(), static_cast<int>((vertex.empty() ? vertexFile : fragmentFile).size()),
            (vertex.empty() ? vertexFile : fragmentFile).data());
        return nullptr;
    }
    auto program = make_intrusive<ShaderProgram>(std::string(name), std::move(vertex), std::move(fragment));
    program->setFiles(std::string(vertexFile), std::string(fragmentFile));
    addProgram(program.get());
    return program.get();
}

void ShaderCache::addProgram(ShaderProgram* program)
{
    if (program)
        m_programs[program->getName()] = program;
}

void ShaderCache::removeLoadedPrograms()
{
    // erase returns the following entry, so the iterator is advanced by hand only past the entries
    // that stay.
    for (auto it = m_programs.begin(); it != m_programs.end();) {
        if (it->first == kDefault || it->first == kGrayscale)
            ++it;
        else
            it = m_programs.erase(it);
    }
}

} // namespace engine
