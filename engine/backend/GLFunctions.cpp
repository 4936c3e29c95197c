/*
 * Fills the GLApi function table by asking the given loader for each listed name in turn and
 * stopping at the first one it cannot supply, so a true result means that every pointer is set.
 */
#include "engine/backend/GLFunctions.h"

#include "engine/base/Log.h"

namespace engine::detail {

bool GLApi::load(ProcLoader loader)
{
    if (!loader) {
        log("GLRenderer: no OpenGL loader");
        return false;
    }
// Stringizing puts the prefix back: Clear is looked up as "glClear".
#define SW_GL_LOAD(type, name)                                                                                         \
    name = reinterpret_cast<type>(loader("gl" #name));                                                                \
    if (!name) {                                                                                                       \
        log("GLRenderer: OpenGL function gl%s is missing", #name);                                                    \
        return false;                                                                                                  \
    }
    SW_GL_FUNCTIONS(SW_GL_LOAD)
#undef SW_GL_LOAD
    return true;
}

} // namespace engine::detail
