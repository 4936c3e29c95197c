// A node file loaded from disk, against its root element parsed and loaded:
// the loader keeps the documents it reads itself and consumes those it is
// handed, and either way the same tree must come of it.
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/base/Ref.h"
#include "engine/scene/Node.h"
#include "framework/xmlLoader.h"
#include "tests/support/NodeTree.h"

#include <pugixml.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

const std::string& scratchFile()
{
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("sw_fuzz_node_" + std::to_string(::getpid()) + ".xml")).string();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (engine::setLogEcho(false), true);
    (void)quiet;

    pugi::xml_document doc;
    if (!doc.load_buffer(data, size))
        return 0;
    std::ofstream(scratchFile(), std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                           static_cast<std::streamsize>(size));
    std::string fromFile, fromElement;
    // Values may name random ranges ("1..2"): both loads draw the same numbers.
    {
        xmlLoader::macros::clear();
        engine::setRandomSeed(1);
        engine::IntrusivePtr<engine::Node> node = xmlLoader::load_node(scratchFile());
        fromFile = sw_test::describeTree(node.get());
    }
    {
        xmlLoader::macros::clear();
        engine::setRandomSeed(1);
        pugi::xml_node root = doc.document_element();
        engine::IntrusivePtr<engine::Node> node = root ? xmlLoader::load_node(root) : nullptr;
        fromElement = sw_test::describeTree(node.get());
    }
    // The factory autoreleases what it builds; a frame would drain it.
    engine::AutoreleasePool::shared().drain();
    if (fromFile != fromElement) {
        std::fprintf(stderr, "file load:\n%s\nelement load:\n%s\n", fromFile.c_str(), fromElement.c_str());
        std::abort();
    }
    return 0;
}
