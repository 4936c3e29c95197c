/*
 * Queues 2D quads and triangles as commands and turns them into OpenGL calls only when a pass is
 * flushed. Submissions go to the last entry of a stack of passes: the bottom entry is the frame,
 * and those above it are render textures between begin and end. A render texture is drawn as soon
 * as it ends, the frame at endFrame, so the frame can sample what was rendered into textures.
 * Flushing sorts by depth, joins neighbouring commands of equal state, and creates textures and
 * programs on first use. The GL names are tracked so they can be deleted, or just forgotten after
 * a context loss.
 */
#include "engine/backend/GLRenderer.h"

#include "engine/backend/GLFunctions.h"
#include "engine/base/Log.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/ShaderCache.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/Texture2D.h"
#include "engine/scene/Director.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {
namespace {

// These slots tie three places together: the attribute pointers set in createObjects, the names
// bound in ensureProgram, and the a_ inputs of the shaders.
constexpr GLuint kAttribPosition = 0, kAttribColor = 1, kAttribTexCoord = 2;

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PixelRect&) const = default;
};

// A run of triangles drawn with one state. The pointers own nothing; the keepAlive list of the
// pass holds the objects until the commands have been drawn.
struct Command {
    Texture2D* texture;
    ShaderProgram* program;
    BlendFunc blend;
    int scissor; // index into the pass's scissor rectangles, -1 for none
    float z;
    uint32_t firstVertex, vertexCount;
    uint32_t firstIndex, indexCount;

    // Depth is left out on purpose: once the pass is sorted, two neighbours of different z can
    // still share a draw call. appendCommand, which runs before sorting, compares z separately.
    [[nodiscard]] bool sameState(const Command& o) const
    {
        return texture == o.texture && program == o.program && blend == o.blend && scissor == o.scissor;
    }
};

// One target's worth of drawing: the frame, or a render texture between begin and end.
struct Pass {
    // Null for the frame, and also for a render texture that could not be used. It is a plain
    // pointer, so the target has to live until endRenderTexture has flushed the pass.
    RenderTexture* target = nullptr;
    Size frameSize;
    Rect viewport;
    Size designSize;
    // Read only for render textures; flush clears the frame to black whatever these two fields
    // hold.
    Color4F clear{0, 0, 0, 1};
    bool doClear = true;

    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<Command> commands;
    std::vector<IntrusivePtr<Ref>> keepAlive;
    std::vector<Rect> scissors; // in target pixels, already intersected with the enclosing ones
    // Indices into scissors. Popping shortens this stack but leaves the rectangle in scissors,
    // because commands already queued still refer to it by index.
    std::vector<int> scissorStack;

    // The vectors keep their capacity when cleared, so the frame pass, which is reused, soon stops
    // allocating. Clearing keepAlive may release the last reference to a texture or program, so it
    // must not happen before the commands are drawn.
    void reset()
    {
        vertices.clear();
        indices.clear();
        commands.clear();
        keepAlive.clear();
        scissors.clear();
        scissorStack.clear();
    }
    [[nodiscard]] int currentScissor() const { return scissorStack.empty() ? -1 : scissorStack.back(); }

    // World (design) rectangle to target pixels.
    [[nodiscard]] Rect toPixels(const Rect& world) const
    {
        // Inside a render texture one world unit is one pixel, matching the projection flush
        // builds from the target's pixel size.
        if (target)
            return world;
        // With a 960x640 design size and a 1920x1280 viewport at (0, 100), both factors are 2 and
        // the world point (10, 10) lands on pixel (20, 120). A design size of zero falls back to a
        // factor of 1 rather than dividing by zero.
        float sx = designSize.width > 0 ? viewport.size.width / designSize.width : 1;
        float sy = designSize.height > 0 ? viewport.size.height / designSize.height : 1;
        return Rect(viewport.origin.x + world.origin.x * sx, viewport.origin.y + world.origin.y * sy,
                    world.size.width * sx, world.size.height * sy);
    }
};

// Rounds the edges, not the size, so rectangles that share an edge still meet without a gap or
// overlap. From x 10.4 and width 5.2 the edges 10.4 and 15.6 become 10 and 16, a width of 6, where
// rounding the width alone would give 5.
PixelRect roundRect(const Rect& r)
{
    int x0 = static_cast<int>(std::lround(r.getMinX())), y0 = static_cast<int>(std::lround(r.getMinY()));
    int x1 = static_cast<int>(std::lround(r.getMaxX())), y1 = static_cast<int>(std::lround(r.getMaxY()));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Column-major orthographic projection of [0,w]x[0,h] onto clip space.
void ortho(float w, float h, float out[16])
{
    std::fill(out, out + 16, 0.f);
    out[0] = w > 0 ? 2.f / w : 1.f;
    out[5] = h > 0 ? 2.f / h : 1.f;
    out[10] = -1.f;
    out[12] = -1.f;
    out[13] = -1.f;
    out[15] = 1.f;
}

// Sources without a #version line are older GLSL; map its words onto 3.30.
std::string adaptSource(const std::string& source, bool fragment)
{
    // The test looks for the word anywhere in the text, so even a mention inside a comment makes
    // the source pass through unchanged.
    if (source.find("#version") != std::string::npos)
        return source;
    std::string prelude = "#version 330 core\n";
    if (fragment)
        prelude += "#define varying in\n#define texture2D texture\nout vec4 sw_FragColor;\n#define gl_FragColor sw_FragColor\n";
    else
        prelude += "#define attribute in\n#define varying out\n";
    // The directive restarts the line count after the prelude, so compiler messages give line
    // numbers of the source as it was written.
    return prelude + "#line 1\n" + source;
}

// SDL_Quit unloads the OpenGL driver, whose own allocations then look leaked to
// the leak checker. Keeping every library that is loaded now (the driver among
// them) mapped until exit costs nothing and keeps those reports out.
void keepGraphicsLibrariesLoaded()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            // The main program is listed with an empty name and is skipped. RTLD_NOLOAD loads
            // nothing new and only raises the reference count of a library already present;
            // dropping the handle means that count is not lowered again.
            if (info->dlpi_name && *info->dlpi_name)
                (void)dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD);
            return 0;
        },
        nullptr);
}

// What was built from one ShaderProgram. Holding a reference keeps the address used as the map key
// from being freed and reused by another program while the entry exists.
struct ProgramInfo {
    IntrusivePtr<ShaderProgram> program;
    GLuint name = 0;
    // Remembered so that a broken program is not compiled and logged again on each draw; only a
    // new source revision leads to another attempt.
    bool failed = false;
    GLint mvp = -1, texture = -1, time = -1;
    // Locations looked up so far by uniform name, including -1 for names the program does not
    // have, so each is queried once per build.
    std::unordered_map<std::string, GLint> uniforms;
    uint32_t revision = 0; // the sources this was built from
};

// Nearest-pixel reduction of RGBA pixels to at most maxSize on each side.
std::vector<uint8_t> shrinkToFit(const uint8_t* pixels, int w, int h, int maxSize, int& outW, int& outH)
{
    // Each side is clamped on its own, so the proportions may change; texture coordinates from 0
    // to 1 still reach the same parts of the picture.
    outW = std::min(w, maxSize);
    outH = std::min(h, maxSize);
    std::vector<uint8_t> out(static_cast<size_t>(outW) * outH * 4);
    for (int y = 0; y < outH; ++y) {
        // Multiplying before dividing, in 64 bits, avoids overflow and picks evenly spaced rows:
        // with h = 4 and outH = 2, rows 0 and 1 come from source rows 0 and 2.
        int sy = static_cast<int>(static_cast<int64_t>(y) * h / outH);
        for (int x = 0; x < outW; ++x) {
            int sx = static_cast<int>(static_cast<int64_t>(x) * w / outW);
            std::copy_n(pixels + (static_cast<size_t>(sy) * w + sx) * 4, 4, out.data() + (static_cast<size_t>(y) * outW + x) * 4);
        }
    }
    return out;
}

} // namespace

struct GLRenderer::Impl {
    detail::GLApi gl;
    GLuint vao = 0, vbo = 0, ibo = 0;
    IntrusivePtr<Texture2D> white;

    // Holds at least one entry from the constructor on, which is what lets current() use back()
    // without a check.
    std::vector<std::unique_ptr<Pass>> passes; // passes[0] is the frame
    // Each GL texture made here, by name. The pointers own nothing; the release hook set in
    // initContext removes an entry when its texture goes away.
    std::unordered_map<GLuint, Texture2D*> textures;
    std::unordered_map<ShaderProgram*, ProgramInfo> programs;
    std::unordered_set<RenderTexture*> renderTextures;
    bool warnedIndices = false;
    bool warnedScissor = false;
    // The driver's limit, or textureSizeLimit where that is lower. The size checks are skipped
    // while it is zero or less.
    GLint maxTextureSize = 0;
    GLint textureSizeLimit = 0; // set by limitTextureSize, 0 for none
    std::deque<GLsync> framesAhead; // fences of frames the GPU may still be drawing
    bool contextCanBeLost = false;

    Pass& current() { return *passes.back(); }

    GLuint ensureTexture(Texture2D* texture);
    ProgramInfo* ensureProgram(ShaderProgram* program);
    GLuint compile(GLenum type, const std::string& source, const ShaderProgram& program);
    bool ensureFramebuffer(RenderTexture* target);
    void forgetHandles();
    void deleteHandles();
    bool createObjects();
    // A driver limit of 8192 with a requested limit of 2048 gives 2048, while a request of 16384
    // leaves 8192. If the driver reports nothing useful, the requested limit stands alone.
    void readTextureLimit()
    {
        gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
        if (textureSizeLimit > 0 && (maxTextureSize <= 0 || textureSizeLimit < maxTextureSize))
            maxTextureSize = textureSizeLimit;
    }
    void appendCommand(Pass& pass, const DrawState& state, uint32_t firstVertex, uint32_t vertexCount,
                       uint32_t firstIndex, uint32_t indexCount);
    void sortPass(Pass& pass);
    void flush(Pass& pass, float time, uint32_t& drawCalls);
};

// Returns the GL name, uploading the texture the first time. Creating one leaves it bound to
// GL_TEXTURE_2D, so a caller that tracks the binding must compare against the returned name, as
// flush does.
GLuint GLRenderer::Impl::ensureTexture(Texture2D* texture)
{
    if (texture->getGLName() != 0)
        return texture->getGLName();
    GLuint name = 0;
    gl.GenTextures(1, &name);
    gl.BindTexture(GL_TEXTURE_2D, name);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows are tightly packed; this is set before the upload so that no row padding is assumed.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const Image* image = texture->getImage();
    int w = texture->getPixelsWide(), h = texture->getPixelsHigh();
    // Pixels dropped after an earlier upload: a file texture reads its file again.
    Image reloaded;
    if (!image && !texture->getPath().empty() && FileUtils::shared().isFileExist(texture->getPath()) &&
        reloaded.initWithImageFile(texture->getPath())) {
        // The file holds the colours as stored, so the conversion has to be repeated or the
        // reloaded texture would blend differently from the first upload.
        if (texture->hasPremultipliedAlpha())
            reloaded.premultiplyAlpha();
        image = &reloaded;
    }
    const void* pixels = nullptr;
    // The upload reads w * h * 4 bytes from this pointer, so an image of another size or with too
    // little data is not used. A texture with neither image nor path, such as one meant to be
    // drawn into, passes null without a message.
    if (image && image->getWidth() == w && image->getHeight() == h &&
        image->getData().size() >= static_cast<size_t>(w) * h * 4)
        pixels = image->getData().data();
    else if (image || texture->getPath().size())
        log("GLRenderer: texture [%s] has no pixels to upload; it stays transparent", texture->getPath().c_str());
    // The driver refuses bigger textures outright, which would sample as black.
    std::vector<uint8_t> shrunk;
    if (maxTextureSize > 0 && (w > maxTextureSize || h > maxTextureSize)) {
        if (pixels) {
            log("GLRenderer: texture [%s] is %dx%d, more than the %d pixels this GPU allows; it is scaled down",
                texture->getPath().c_str(), w, h, maxTextureSize);
            // w and h go in by value as the source size and by reference as the result, so the
            // TexImage2D call below gets the reduced size. shrunk has to live until that call.
            shrunk = shrinkToFit(static_cast<const uint8_t*>(pixels), w, h, maxTextureSize, w, h);
            pixels = shrunk.data();
        } else {
            log("GLRenderer: texture [%s] is %dx%d, more than the %d pixels this GPU allows; it stays transparent",
                texture->getPath().c_str(), w, h, maxTextureSize);
            w = h = 1;
        }
    }
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, std::max(1, w), std::max(1, h), 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // Where the context can be lost, a rebuilt one uploads the pixels again;
    // elsewhere the GPU's copy is the only one needed.
    if (!contextCanBeLost)
        texture->discardPixels();
    texture->setGLName(name);
    textures[name] = texture;
    return name;
}

// Returns 0 after logging the compiler's message, with the file name in brackets when the program
// has one. The caller owns the returned shader.
GLuint GLRenderer::Impl::compile(GLenum type, const std::string& source, const ShaderProgram& program)
{
    GLuint shader = gl.CreateShader(type);
    std::string text = adaptSource(source, type == GL_FRAGMENT_SHADER);
    const char* src = text.c_str();
    gl.ShaderSource(shader, 1, &src, nullptr);
    gl.CompileShader(shader);
    GLint ok = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[1024] = {};
        gl.GetShaderInfoLog(shader, sizeof info, nullptr, info);
        const std::string& file = type == GL_VERTEX_SHADER ? program.vertexFile() : program.fragmentFile();
        log("GLRenderer: the %s shader of program '%s' does not compile%s%s%s: %s",
            type == GL_VERTEX_SHADER ? "vertex" : "fragment", program.getName().c_str(), file.empty() ? "" : " [",
            file.c_str(), file.empty() ? "" : "]", info);
        gl.DeleteShader(shader);
        return 0;
    }
    return shader;
}

// Returns the linked program, or null if its current sources do not build. Entries stay at the
// same address while others are added to the map, so flush can keep the pointer for comparison.
ProgramInfo* GLRenderer::Impl::ensureProgram(ShaderProgram* program)
{
    auto it = programs.find(program);
    if (it != programs.end()) {
        if (it->second.revision == program->sourceRevision())
            return it->second.failed ? nullptr : &it->second;
        // New sources since the last build: start again from them.
        if (it->second.name)
            gl.DeleteProgram(it->second.name);
        programs.erase(it);
    }
    // The entry and its revision are stored before compiling, so a failure on any path below is
    // remembered too.
    ProgramInfo& info = programs[program];
    info.program = program;
    info.revision = program->sourceRevision();
    GLuint vs = compile(GL_VERTEX_SHADER, program->vertexSource(), *program);
    GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, program->fragmentSource(), *program) : 0;
    if (!vs || !fs) {
        if (vs)
            gl.DeleteShader(vs);
        info.failed = true;
        return nullptr;
    }
    GLuint name = gl.CreateProgram();
    gl.AttachShader(name, vs);
    gl.AttachShader(name, fs);
    // Attribute locations take effect only at link time, so they must be bound before LinkProgram.
    // This lets one vertex array serve all programs.
    gl.BindAttribLocation(name, kAttribPosition, "a_position");
    gl.BindAttribLocation(name, kAttribColor, "a_color");
    gl.BindAttribLocation(name, kAttribTexCoord, "a_texCoord");
    gl.LinkProgram(name);
    // Attached shaders are only marked for deletion here; GL frees them together with the program.
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint ok = 0;
    gl.GetProgramiv(name, GL_LINK_STATUS, &ok);
    if (!ok) {
        char text[1024] = {};
        gl.GetProgramInfoLog(name, sizeof text, nullptr, text);
        log("GLRenderer: program '%s' does not link: %s", program->getName().c_str(), text);
        gl.DeleteProgram(name);
        info.failed = true;
        return nullptr;
    }
    info.name = name;
    info.mvp = gl.GetUniformLocation(name, "u_mvp");
    info.texture = gl.GetUniformLocation(name, "u_texture");
    info.time = gl.GetUniformLocation(name, "u_time");
    program->glProgram = name;
    return &info;
}

// Makes sure the target has a framebuffer around its texture. Failure is not remembered, so the
// next call tries again and logs again.
bool GLRenderer::Impl::ensureFramebuffer(RenderTexture* target)
{
    if (target->glFramebuffer != 0)
        return true;
    Texture2D* texture = target->getTexture();
    if (!texture)
        return false;
    // Checked before ensureTexture, which would otherwise create a smaller texture than the
    // viewport and projection assume.
    if (maxTextureSize > 0 && (texture->getPixelsWide() > maxTextureSize || texture->getPixelsHigh() > maxTextureSize)) {
        log("GLRenderer: render texture %dx%d is larger than the %d pixels this GPU allows; nothing is drawn into it",
            texture->getPixelsWide(), texture->getPixelsHigh(), maxTextureSize);
        return false;
    }
    GLuint tex = ensureTexture(texture);
    GLuint fbo = 0;
    gl.GenFramebuffers(1, &fbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("GLRenderer: render texture %dx%d is unusable (framebuffer status 0x%x)", texture->getPixelsWide(),
            texture->getPixelsHigh(), status);
        gl.DeleteFramebuffers(1, &fbo);
        return false;
    }
    target->glFramebuffer = fbo;
    renderTextures.insert(target);
    return true;
}

// Drops the names without any GL call, as needed when the context that owned them is gone. Zeroed
// names make the ensure functions create the objects again on next use.
void GLRenderer::Impl::forgetHandles()
{
    for (auto& [name, texture] : textures)
        texture->setGLName(0);
    textures.clear();
    for (auto& [program, info] : programs)
        program->glProgram = 0;
    programs.clear();
    for (RenderTexture* rt : renderTextures)
        rt->glFramebuffer = 0;
    renderTextures.clear();
    framesAhead.clear();
    vao = vbo = ibo = 0;
}

// Needs the context to be current. Since it ends by forgetting the handles, a second call finds
// nothing to delete, as happens when initContext fails and the destructor then runs.
void GLRenderer::Impl::deleteHandles()
{
    for (GLsync fence : framesAhead)
        gl.DeleteSync(fence);
    framesAhead.clear();
    for (auto& [name, texture] : textures)
        gl.DeleteTextures(1, &name);
    for (auto& [program, info] : programs)
        if (info.name)
            gl.DeleteProgram(info.name);
    for (RenderTexture* rt : renderTextures)
        gl.DeleteFramebuffers(1, &rt->glFramebuffer);
    if (vbo)
        gl.DeleteBuffers(1, &vbo);
    if (ibo)
        gl.DeleteBuffers(1, &ibo);
    if (vao)
        gl.DeleteVertexArrays(1, &vao);
    forgetHandles();
}

bool GLRenderer::Impl::createObjects()
{
    readTextureLimit();
    gl.GenVertexArrays(1, &vao);
    // The vertex array records the attribute layout and the index buffer binding, so it must be
    // bound before the calls below. flush then binds only the vertex array, plus the vertex buffer
    // for its upload.
    gl.BindVertexArray(vao);
    gl.GenBuffers(1, &vbo);
    gl.GenBuffers(1, &ibo);
    gl.BindBuffer(GL_ARRAY_BUFFER, vbo);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    gl.EnableVertexAttribArray(kAttribPosition);
    gl.EnableVertexAttribArray(kAttribColor);
    gl.EnableVertexAttribArray(kAttribTexCoord);
    gl.VertexAttribPointer(kAttribPosition, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                           reinterpret_cast<const void*>(offsetof(Vertex, pos)));
    // GL_TRUE normalises the bytes, so a stored 255 reaches the shader as 1.0.
    gl.VertexAttribPointer(kAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                           reinterpret_cast<const void*>(offsetof(Vertex, color)));
    gl.VertexAttribPointer(kAttribTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                           reinterpret_cast<const void*>(offsetof(Vertex, u)));
    // Commands without a texture sample this pixel, which leaves their vertex colours unchanged
    // under a shader that multiplies the two. It is created once and uploaded again for a rebuilt
    // context, which is why it is told to keep its pixels.
    if (!white) {
        Image pixel;
        pixel.initWithRawData({255, 255, 255, 255}, 1, 1);
        white = make_intrusive<Texture2D>();
        white->initWithImage(std::move(pixel));
        white->setPath("<white>");
        white->setKeepPixels(true);
    }
    ensureTexture(white.get());
    // The built-in programs must work, or nothing would be drawn at all.
    if (!ensureProgram(defaultProgram()) || !ensureProgram(grayscaleProgram()))
        return false;
    return gl.GetError() == GL_NO_ERROR;
}

// Expects the caller to have just appended the geometry to the end of the pass. That is why a
// match with the last command only needs larger counts: two single quads of equal state and z
// become one command of 8 vertices and 12 indices.
void GLRenderer::Impl::appendCommand(Pass& pass, const DrawState& state, uint32_t firstVertex, uint32_t vertexCount,
                                     uint32_t firstIndex, uint32_t indexCount)
{
    // The scissor is the one in force now. Each push creates a new index, so draws under two
    // pushes of the same rectangle are not merged.
    Command cmd{state.texture, state.program ? state.program : defaultProgram(), state.blend, pass.currentScissor(),
                state.globalZ, firstVertex, vertexCount, firstIndex, indexCount};
    if (!pass.commands.empty()) {
        Command& last = pass.commands.back();
        if (last.sameState(cmd) && last.z == cmd.z) {
            last.vertexCount += vertexCount;
            last.indexCount += indexCount;
            return;
        }
        // Nodes may be released before the pass is drawn; hold what the commands point at.
        if (last.texture != cmd.texture && cmd.texture)
            pass.keepAlive.emplace_back(cmd.texture);
        if (last.program != cmd.program)
            pass.keepAlive.emplace_back(cmd.program);
    } else {
        if (cmd.texture)
            pass.keepAlive.emplace_back(cmd.texture);
        pass.keepAlive.emplace_back(cmd.program);
    }
    pass.commands.push_back(cmd);
}

// Orders commands by z, lowest first. The sort is stable, so equal z keeps the order of
// submission, which decides what covers what.
void GLRenderer::Impl::sortPass(Pass& pass)
{
    auto byZ = [](const Command& a, const Command& b) { return a.z < b.z; };
    if (std::is_sorted(pass.commands.begin(), pass.commands.end(), byZ))
        return;
    std::stable_sort(pass.commands.begin(), pass.commands.end(), byZ);
    // Lay the geometry out in draw order so neighbouring commands can share a call.
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    vertices.reserve(pass.vertices.size());
    indices.reserve(pass.indices.size());
    for (Command& cmd : pass.commands) {
        uint32_t base = static_cast<uint32_t>(vertices.size());
        uint32_t first = static_cast<uint32_t>(indices.size());
        vertices.insert(vertices.end(), pass.vertices.begin() + cmd.firstVertex,
                        pass.vertices.begin() + cmd.firstVertex + cmd.vertexCount);
        // Indices count from the start of the whole pass, so they move with their vertices: index
        // 10 of a command starting at vertex 8 becomes 2 if that command is now laid out first.
        // This needs each index to lie within its own command's vertices.
        for (uint32_t i = 0; i < cmd.indexCount; ++i)
            indices.push_back(pass.indices[cmd.firstIndex + i] - cmd.firstVertex + base);
        cmd.firstVertex = base;
        cmd.firstIndex = first;
    }
    pass.vertices.swap(vertices);
    pass.indices.swap(indices);
}

// Draws one pass and empties it, adding the number of draw calls made to drawCalls. Framebuffer 0
// is bound again afterwards.
void GLRenderer::Impl::flush(Pass& pass, float time, uint32_t& drawCalls)
{
    float projection[16];
    if (pass.target) {
        float w = static_cast<float>(pass.target->getPixelsWide()), h = static_cast<float>(pass.target->getPixelsHigh());
        gl.BindFramebuffer(GL_FRAMEBUFFER, pass.target->glFramebuffer);
        gl.Viewport(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
        // Clearing obeys the scissor test, so it has to be off for the clear to reach the whole
        // target.
        gl.Disable(GL_SCISSOR_TEST);
        if (pass.doClear) {
            gl.ClearColor(pass.clear.r, pass.clear.g, pass.clear.b, pass.clear.a);
            gl.Clear(GL_COLOR_BUFFER_BIT);
        }
        ortho(w, h, projection);
    } else {
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Viewport(0, 0, static_cast<GLsizei>(pass.frameSize.width), static_cast<GLsizei>(pass.frameSize.height));
        gl.Disable(GL_SCISSOR_TEST);
        // Black everywhere first: what the viewport leaves uncovered are the letter-box bars.
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        PixelRect vp = roundRect(pass.viewport);
        gl.Viewport(vp.x, vp.y, vp.w, vp.h);
        ortho(pass.designSize.width, pass.designSize.height, projection);
    }

    if (!pass.commands.empty()) {
        sortPass(pass);
        gl.BindVertexArray(vao);
        gl.BindBuffer(GL_ARRAY_BUFFER, vbo);
        gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(pass.vertices.size() * sizeof(Vertex)),
                      pass.vertices.data(), GL_STREAM_DRAW);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(pass.indices.size() * sizeof(uint32_t)),
                      pass.indices.data(), GL_STREAM_DRAW);
        gl.Enable(GL_BLEND);
        gl.ActiveTexture(GL_TEXTURE0);

        GLuint boundTexture = 0;
        ProgramInfo* boundProgram = nullptr;
        // Starting values that no real state uses, so the first command sets everything. The
        // scissor starts at -2 because -1 already means none.
        BlendFunc boundBlend{0xffffffff, 0xffffffff};
        int boundScissor = -2;
        const auto& cmds = pass.commands;
        for (size_t i = 0; i < cmds.size();) {
            const Command& first = cmds[i];
            uint32_t count = first.indexCount;
            size_t j = i + 1;
            // Joins following commands of equal state whose indices continue without a gap.
            // Commands of 6 indices at 0 and 6 at 6 are drawn as one call of 12.
            while (j < cmds.size() && cmds[j].sameState(first) && cmds[j].firstIndex == first.firstIndex + count) {
                count += cmds[j].indexCount;
                ++j;
            }
            ProgramInfo* program = ensureProgram(first.program);
            // A program that does not build is replaced by the default one, so the shape still
            // shows up.
            if (!program)
                program = ensureProgram(defaultProgram());
            if (program != boundProgram) {
                gl.UseProgram(program->name);
                gl.UniformMatrix4fv(program->mvp, 1, GL_FALSE, projection);
                gl.Uniform1i(program->texture, 0);
                if (program->time >= 0)
                    gl.Uniform1f(program->time, time);
                // Values are read when the pass is drawn, not when the shape was submitted, and
                // only on a program switch. Changing a uniform between two draws of one pass
                // therefore cannot give them different values.
                for (const auto& [uniform, value] : program->program->floatUniforms()) {
                    auto loc = program->uniforms.find(uniform);
                    if (loc == program->uniforms.end())
                        loc = program->uniforms.emplace(uniform, gl.GetUniformLocation(program->name, uniform.c_str()))
                                  .first;
                    if (loc->second >= 0)
                        gl.Uniform1f(loc->second, value);
                }
                boundProgram = program;
            }
            GLuint texture = ensureTexture(first.texture ? first.texture : white.get());
            if (texture != boundTexture) {
                gl.BindTexture(GL_TEXTURE_2D, texture);
                boundTexture = texture;
            }
            if (!(first.blend == boundBlend)) {
                gl.BlendFunc(first.blend.src, first.blend.dst);
                boundBlend = first.blend;
            }
            if (first.scissor != boundScissor) {
                if (first.scissor < 0) {
                    gl.Disable(GL_SCISSOR_TEST);
                } else {
                    PixelRect r = roundRect(pass.scissors[static_cast<size_t>(first.scissor)]);
                    gl.Enable(GL_SCISSOR_TEST);
                    gl.Scissor(r.x, r.y, r.w, r.h);
                }
                boundScissor = first.scissor;
            }
            // With an index buffer bound, the last argument is a byte offset into it: firstIndex 6
            // means 24 bytes.
            gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                            reinterpret_cast<const void*>(static_cast<uintptr_t>(first.firstIndex) * sizeof(uint32_t)));
            ++drawCalls;
            i = j;
        }
        gl.Disable(GL_SCISSOR_TEST);
    }
    if (pass.target)
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    pass.reset();
}

// ---------------------------------------------------------------- GLRenderer

GLRenderer::GLRenderer() : m_impl(std::make_unique<Impl>()), m_start(std::chrono::steady_clock::now())
{
    m_impl->passes.push_back(std::make_unique<Pass>());
}

// Returns null if the GL functions cannot be loaded or the setup fails. The libraries are pinned
// only after that, when the driver is certain to be loaded.
std::unique_ptr<GLRenderer> GLRenderer::create(ProcLoader loader)
{
    std::unique_ptr<GLRenderer> renderer(new GLRenderer());
    if (!renderer->initContext(loader))
        return nullptr;
    keepGraphicsLibrariesLoaded();
    return renderer;
}

bool GLRenderer::initContext(ProcLoader loader)
{
    Impl& d = *m_impl;
    if (!d.gl.load(loader))
        return false;
    const char* version = reinterpret_cast<const char*>(d.gl.GetString(GL_VERSION));
    const char* device = reinterpret_cast<const char*>(d.gl.GetString(GL_RENDERER));
    logDebug("GLRenderer: OpenGL %s on %s", version ? version : "?", device ? device : "?");
    // The hooks belong to the classes, not to single objects, and hold a bare pointer to Impl, so
    // the destructor must clear them. A name that is no longer in the map is not deleted, since it
    // may come from a lost context and mean something else in the current one.
    Texture2D::setReleaseHook([impl = m_impl.get()](uint32_t name) {
        if (impl->textures.erase(name))
            impl->gl.DeleteTextures(1, &name);
    });
    RenderTexture::setReleaseHook([impl = m_impl.get()](RenderTexture* rt) {
        if (impl->renderTextures.erase(rt))
            impl->gl.DeleteFramebuffers(1, &rt->glFramebuffer);
        rt->glFramebuffer = 0;
    });
    if (!d.createObjects()) {
        log("GLRenderer: cannot set up the OpenGL objects");
        d.deleteHandles();
        return false;
    }
    return true;
}

GLRenderer::~GLRenderer()
{
    // The hooks go first, so that textures released from here on, white among them, do not reach
    // into an Impl that is being destroyed. The context must still be current for deleteHandles.
    Texture2D::setReleaseHook({});
    RenderTexture::setReleaseHook({});
    m_impl->deleteHandles();
}

bool GLRenderer::contextRecreated(ProcLoader loader)
{
    // The old context took its objects with it; only the handles are left to forget.
    m_impl->forgetHandles();
    m_impl->passes.resize(1);
    m_impl->passes[0]->reset();
    if (!initContext(loader))
        return false;
    // Sent last, so listeners can already use the renderer. It is not sent if the setup fails.
    Director::shared().getEventDispatcher().dispatchCustomEvent(kRecreatedEvent);
    return true;
}

// Affects only uploads made afterwards; textures uploaded earlier have already been asked to
// discard their pixels.
void GLRenderer::setContextCanBeLost(bool canBeLost) { m_impl->contextCanBeLost = canBeLost; }

// Zero or a negative number removes the limit. The driver is asked again so that raising the limit
// works too; textures already uploaded keep their size.
void GLRenderer::limitTextureSize(int pixels)
{
    m_impl->textureSizeLimit = std::max(0, pixels);
    m_impl->readTextureLimit();
}

ShaderProgram* GLRenderer::defaultProgram() { return ShaderCache::shared().getProgram(ShaderCache::kDefault); }
ShaderProgram* GLRenderer::grayscaleProgram() { return ShaderCache::shared().getProgram(ShaderCache::kGrayscale); }

void GLRenderer::beginFrame(Size frameSize, Rect viewport, Size designSize)
{
    // Drops any render texture pass left open, so the frame always starts as the only pass.
    m_impl->passes.resize(1);
    Pass& frame = *m_impl->passes[0];
    frame.reset();
    frame.frameSize = frameSize;
    frame.viewport = viewport;
    frame.designSize = designSize;
    m_drawCalls = 0;
}

void GLRenderer::endFrame()
{
    Impl& d = *m_impl;
    // Open passes are discarded without being drawn, and what was submitted to them is lost with
    // them.
    if (d.passes.size() > 1) {
        log("GLRenderer: %zu render texture(s) still open at the end of the frame", d.passes.size() - 1);
        d.passes.resize(1);
    }
    // Seconds since the renderer was constructed, unless a time source has been set. Shaders get
    // it as u_time.
    float time = m_timeSource ? m_timeSource()
                              : std::chrono::duration<float>(std::chrono::steady_clock::now() - m_start).count();
    d.flush(*d.passes[0], time, m_drawCalls);
    m_lastDrawCalls = m_drawCalls;
    m_drawCalls = 0;
}

// Uploads ahead of the first draw, so the cost does not fall into a frame being drawn.
void GLRenderer::prepareTexture(Texture2D* texture)
{
    if (texture)
        m_impl->ensureTexture(texture);
}

void GLRenderer::drawQuads(const DrawState& state, const Quad* quads, size_t count)
{
    // Counts what was asked for, even if it is skipped below. The unit is quads here and triangles
    // in drawTriangles.
    m_submitted += count;
    // Not decoded yet: nothing rather than a blank.
    if (count == 0 || (state.texture && state.texture->isPending()))
        return;
    Pass& pass = m_impl->current();
    auto base = static_cast<uint32_t>(pass.vertices.size());
    auto firstIndex = static_cast<uint32_t>(pass.indices.size());
    for (size_t i = 0; i < count; ++i) {
        const Quad& q = quads[i];
        uint32_t v = base + static_cast<uint32_t>(i * 4);
        pass.vertices.push_back(q.bl);
        pass.vertices.push_back(q.br);
        pass.vertices.push_back(q.tl);
        pass.vertices.push_back(q.tr);
        // Two triangles, bl-br-tl and tl-br-tr, both wound counter-clockwise. The second quad of a
        // call adds 4 to each index, giving 4, 5, 6, 6, 5, 7.
        for (uint32_t k : {0u, 1u, 2u, 2u, 1u, 3u})
            pass.indices.push_back(v + k);
    }
    m_impl->appendCommand(pass, state, base, static_cast<uint32_t>(count * 4), firstIndex,
                          static_cast<uint32_t>(count * 6));
}

void GLRenderer::drawTriangles(const DrawState& state, const Vertex* vertices, size_t vertexCount,
                               const uint16_t* indices, size_t indexCount)
{
    m_submitted += indexCount / 3;
    // Leftover indices that do not fill a triangle are cut off: 8 indices draw 2 triangles from
    // the first 6.
    indexCount -= indexCount % 3;
    if (vertexCount == 0 || indexCount == 0 || (state.texture && state.texture->isPending()))
        return;
    // All indices are checked before anything is appended, so a rejected shape leaves the pass
    // untouched. An index past the end would point at another shape's vertices and break the
    // renumbering in sortPass.
    for (size_t i = 0; i < indexCount; ++i) {
        if (indices[i] >= vertexCount) {
            if (!m_impl->warnedIndices)
                log("GLRenderer: triangle index %u is beyond the %zu vertices given; the shape is skipped",
                    static_cast<unsigned>(indices[i]), vertexCount);
            m_impl->warnedIndices = true;
            return;
        }
    }
    Pass& pass = m_impl->current();
    auto base = static_cast<uint32_t>(pass.vertices.size());
    auto firstIndex = static_cast<uint32_t>(pass.indices.size());
    pass.vertices.insert(pass.vertices.end(), vertices, vertices + vertexCount);
    for (size_t i = 0; i < indexCount; ++i)
        pass.indices.push_back(base + indices[i]);
    m_impl->appendCommand(pass, state, base, static_cast<uint32_t>(vertexCount), firstIndex,
                          static_cast<uint32_t>(indexCount));
}

// Limits later draws of the current pass to the rectangle, cut down to the enclosing one: an outer
// span of 0 to 100 and an inner one of 50 to 150 leave 50 to 100. Each push needs a popScissor.
void GLRenderer::pushScissor(const Rect& worldRect, float globalZ)
{
    Pass& pass = m_impl->current();
    Rect pixels = pass.toPixels(worldRect);
    int enclosing = pass.currentScissor();
    if (enclosing >= 0) {
        const Rect& outer = pass.scissors[static_cast<size_t>(enclosing)];
        // Without an overlap the result is an empty rectangle, which hides everything until the
        // pop; using no scissor instead would show it all.
        pixels = outer.intersectsRect(pixels) ? outer.intersection(pixels) : Rect(outer.origin, Size());
    }
    pass.scissors.push_back(pixels);
    pass.scissorStack.push_back(static_cast<int>(pass.scissors.size() - 1));
}

void GLRenderer::popScissor(float globalZ)
{
    Pass& pass = m_impl->current();
    if (pass.scissorStack.empty()) {
        if (!m_impl->warnedScissor)
            log("GLRenderer: popScissor without a matching pushScissor");
        m_impl->warnedScissor = true;
        return;
    }
    pass.scissorStack.pop_back();
}

// Draws and scissors go to the new pass until endRenderTexture, and the enclosing scissor does not
// apply inside it. Calls may be nested.
void GLRenderer::beginRenderTexture(RenderTexture* target, Color4F clear, bool doClear)
{
    Impl& d = *m_impl;
    auto pass = std::make_unique<Pass>();
    pass->target = target;
    pass->clear = clear;
    pass->doClear = doClear;
    // An unusable target still gets a pass, so that begin and end stay paired; its drawing is dropped.
    if (!target || !d.ensureFramebuffer(target))
        pass->target = nullptr;
    d.passes.push_back(std::move(pass));
}

void GLRenderer::endRenderTexture()
{
    Impl& d = *m_impl;
    if (d.passes.size() < 2) {
        log("GLRenderer: endRenderTexture without beginRenderTexture");
        return;
    }
    // Taken off the stack before drawing, so the enclosing pass is current again. Drawing now,
    // ahead of that pass, means its commands can sample the finished texture.
    std::unique_ptr<Pass> pass = std::move(d.passes.back());
    d.passes.pop_back();
    if (!pass->target)
        return;
    float time = m_timeSource ? m_timeSource()
                              : std::chrono::duration<float>(std::chrono::steady_clock::now() - m_start).count();
    d.flush(*pass, time, m_drawCalls);
}

// Expects one call per frame, after its drawing. With ahead = 1 it waits until the previous frame
// is done, with 0 until this one is too. A fence is dropped after the wait even if the time ran
// out.
void GLRenderer::limitFramesAhead(size_t ahead)
{
    Impl& d = *m_impl;
    if (GLsync fence = d.gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0))
        d.framesAhead.push_back(fence);
    while (d.framesAhead.size() > ahead) {
        GLsync oldest = d.framesAhead.front();
        d.framesAhead.pop_front();
        // A second at most: a lost context must not hang the loop.
        d.gl.ClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000);
        d.gl.DeleteSync(oldest);
    }
}

// Draws are only queued until endFrame, so call this after it and before the buffers are swapped.
// The size is the one given to beginFrame; an empty one returns an empty image.
Image GLRenderer::readPixels()
{
    Impl& d = *m_impl;
    const Pass& frame = *d.passes[0];
    int w = static_cast<int>(frame.frameSize.width), h = static_cast<int>(frame.frameSize.height);
    Image image;
    if (w <= 0 || h <= 0)
        return image;
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    d.gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    d.gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    d.gl.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<uint8_t> flipped(pixels.size());
    size_t row = static_cast<size_t>(w) * 4;
    // GL returns the bottom row first and the image wants the top row first, so with h = 3 output
    // row 0 is copied from row 2.
    for (int y = 0; y < h; ++y)
        std::copy_n(pixels.data() + static_cast<size_t>(h - 1 - y) * row, row, flipped.data() + static_cast<size_t>(y) * row);
    image.initWithRawData(std::move(flipped), w, h, false);
    return image;
}

// Shows what has been drawn by finished passes; drawing still queued between begin and end is not
// included. A null or unusable target gives an empty image.
Image GLRenderer::readPixels(RenderTexture* target)
{
    Impl& d = *m_impl;
    Image image;
    if (!target || !d.ensureFramebuffer(target))
        return image;
    int w = target->getPixelsWide(), h = target->getPixelsHigh();
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    d.gl.BindFramebuffer(GL_FRAMEBUFFER, target->glFramebuffer);
    d.gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    d.gl.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    d.gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    std::vector<uint8_t> flipped(pixels.size());
    size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y)
        std::copy_n(pixels.data() + static_cast<size_t>(h - 1 - y) * row, row, flipped.data() + static_cast<size_t>(y) * row);
    image.initWithRawData(std::move(flipped), w, h, true);
    return image;
}

} // namespace engine
