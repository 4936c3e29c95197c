// A named shader program. Nodes hold one in their program slot; the OpenGL
// renderer compiles the sources and binds it, the null renderer ignores it.
#pragma once
#include "engine/base/Ref.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace engine {

class ShaderProgram : public Ref {
public:
    ShaderProgram(std::string name, std::string vertexSource, std::string fragmentSource)
        : m_name(std::move(name)), m_vertex(std::move(vertexSource)), m_fragment(std::move(fragmentSource))
    {
    }
    [[nodiscard]] const std::string& getName() const { return m_name; }
    [[nodiscard]] const std::string& vertexSource() const { return m_vertex; }
    [[nodiscard]] const std::string& fragmentSource() const { return m_fragment; }

    // New sources for a program nodes already hold; the renderer compiles them on next use.
    void setSources(std::string vertexSource, std::string fragmentSource)
    {
        m_vertex = std::move(vertexSource);
        m_fragment = std::move(fragmentSource);
        glProgram = 0;
        ++m_revision;
    }
    // Bumped by setSources, so a renderer knows its build is stale.
    [[nodiscard]] uint32_t sourceRevision() const { return m_revision; }

    // Where the sources came from, for error messages; empty when built in code.
    void setFiles(std::string vertexFile, std::string fragmentFile)
    {
        m_vertexFile = std::move(vertexFile);
        m_fragmentFile = std::move(fragmentFile);
    }
    [[nodiscard]] const std::string& vertexFile() const { return m_vertexFile; }
    [[nodiscard]] const std::string& fragmentFile() const { return m_fragmentFile; }

    void setUniformFloat(const std::string& name, float value) { m_floats[name] = value; }
    [[nodiscard]] const std::unordered_map<std::string, float>& floatUniforms() const { return m_floats; }

    // Renderer-owned handle (0 until compiled); set to 0 when the context is lost.
    uint32_t glProgram = 0;

private:
    std::string m_name;
    std::string m_vertex;
    std::string m_fragment;
    std::string m_vertexFile;
    std::string m_fragmentFile;
    uint32_t m_revision = 0;
    std::unordered_map<std::string, float> m_floats;
};

} // namespace engine
