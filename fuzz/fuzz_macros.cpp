// Macro expansion on hostile definitions: the first line of the input is a
// parameter collection of macros ("name:value,..."), the rest is expanded.
#include "engine/base/Log.h"
#include "framework/base/ParamCollection.h"
#include "framework/xmlLoader.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (engine::setLogEcho(false), true);
    (void)quiet;

    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t newline = input.find('\n');
    std::string_view definitions = input.substr(0, newline);
    std::string_view text = newline == std::string_view::npos ? std::string_view{} : input.substr(newline + 1);

    xmlLoader::macros::clear();
    for (const auto& [name, value] : ParamCollection(definitions))
        xmlLoader::macros::set(name, value);

    std::string expanded = xmlLoader::macros::parse(text);
    if (text.find("##") == std::string_view::npos && expanded != text)
        std::abort(); // text without references must come back untouched
    if (expanded.size() > text.size() + xmlLoader::macros::kMaxGrowth)
        std::abort();
    if (xmlLoader::macros::parse(text) != expanded)
        std::abort(); // expansion depends only on the table and the text
    return 0;
}
