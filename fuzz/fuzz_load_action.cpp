// Action descriptions from node files: any text must parse to an action or to
// none, without crashing, hanging or recursing without bound.
#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "framework/xmlLoader.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (engine::setLogEcho(false), xmlLoader::macros::clear(), true);
    (void)quiet;

    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto action = xmlLoader::load_action(text);
    if (action && !action->clone())
        std::abort(); // every parsed action can be copied to run

    // Blanks never matter where no macro can be spelled differently by them.
    if (size < 4096 && text.find('#') == std::string_view::npos) {
        std::string spaced;
        for (char c : text) {
            spaced += c;
            spaced += ' ';
        }
        if ((xmlLoader::load_action(spaced) != nullptr) != (action != nullptr))
            std::abort();
    }
    return 0;
}
