// Loading a 300-node menu file with the node loader, against parsing the same
// bytes with pugixml alone (the floor every load pays, as files are not cached).
#include "engine/base/Ref.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Node.h"
#include "framework/xmlLoader.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <string>

namespace {

std::string menuText()
{
    std::string text = R"(<menu type="node" name="menu" pos="frame:0.5x0.5" macroses="col:120"><children>)";
    for (int i = 0; i < 300; ++i) {
        text += R"(<node type="node" name="item)" + std::to_string(i) + R"(" pos=")" + std::to_string(i % 10) +
                R"(x##col##" z=")" + std::to_string(i % 7) +
                R"(" scale="1.5" opacity="200" visible="yes" color="FFCC00" center="0.5x0.5" tag=")" +
                std::to_string(i) + R"("/>)";
    }
    text += "</children></menu>";
    return text;
}

const std::string& menuFile()
{
    static const std::string path = [] {
        std::string dir = engine::FileUtils::shared().getWritablePath();
        if (dir.empty() || dir == "/")
            dir = "/tmp/";
        std::string file = dir + "bench_loader_menu.xml";
        engine::FileUtils::shared().writeStringToFile(menuText(), file);
        return file;
    }();
    return path;
}

void BM_PugixmlParseOnly(benchmark::State& state)
{
    const std::string& path = menuFile();
    for (auto _ : state) {
        std::string bytes = engine::FileUtils::shared().getStringFromFile(path);
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(bytes.data(), bytes.size()));
    }
}
BENCHMARK(BM_PugixmlParseOnly);

void BM_LoadNodeMenu(benchmark::State& state)
{
    const std::string& path = menuFile();
    (void)xmlLoader::strToPropertyType("pos");
    for (auto _ : state) {
        engine::IntrusivePtr<engine::Node> menu = xmlLoader::load_node(path);
        if (!menu || menu->getChildrenCount() != 300) {
            state.SkipWithError("menu did not load");
            break;
        }
        benchmark::DoNotOptimize(menu.get());
        // The factory autoreleases what it builds; a frame would drain it.
        engine::AutoreleasePool::shared().drain();
    }
}
BENCHMARK(BM_LoadNodeMenu);

} // namespace
