// Input scripts from anywhere: hostile text either parses or is refused with
// a "name:line:" message, and whatever parses writes back as lines that read
// as the same events (the recorder relies on that for exact replays).
#include "host/InputScript.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    host::InputScript script;
    std::string error;
    if (!host::parseInputScript(text, "f", "/base", script, error)) {
        if (error.rfind("f:", 0) != 0)
            std::abort();
        return 0;
    }
    std::string again;
    for (const host::ScriptEvent& e : script.events) {
        if (e.type != host::ScriptEvent::Type::Input)
            continue;
        if (e.file.is_absolute() && e.file.string().rfind("/base", 0) != 0)
            std::abort();
        again += host::formatAction(e.frame, e.action) + "\n";
    }
    host::InputScript reread;
    if (!host::parseInputScript(again, "g", "/base", reread, error))
        std::abort();
    size_t i = 0;
    for (const host::ScriptEvent& e : script.events) {
        if (e.type != host::ScriptEvent::Type::Input)
            continue;
        const host::ScriptEvent& r = reread.events.at(i++);
        if (r.frame != e.frame || r.action.kind != e.action.kind || r.action.key != e.action.key ||
            !(r.action.point == e.action.point) || !(r.action.scroll == e.action.scroll))
            std::abort();
    }
    return 0;
}
