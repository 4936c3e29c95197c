// Loading the shipped screens with the node loader, against reading and
// parsing the same files once each with the engine's file access and pugixml:
// the floor every load pays, as node files are not kept between loads.
// A synthetic 300-node menu is reported beside them, as a figure only.
#include "Ratio.h"

#include "app/GameApp.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "framework/ImageManager.h"
#include "framework/Language.h"
#include "framework/LayerExt.h"
#include "framework/xmlLoader.h"

#include <pugixml.hpp>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// The node files a screen is built from, as the game loads them. A file whose
// root names no type is loaded into a layer, as its screen class does.
struct Screen {
    // Set between "BM_" and "Load" or "Parse" to make the benchmark names, so "Map" gives
    // BM_MapLoad and BM_MapParse. Two screens with one name would share a single time in the ratio
    // report.
    const char* name;
    std::vector<std::string> files;
};

std::vector<Screen> screens()
{
    std::vector<std::string> map = {"ini/layers/worldmap/layer.xml", "ini/layers/top_panel.xml",
                                    "ini/layers/worldmap/flags/template.xml"};
    // Adds the location files 0.xml to 7.xml, which brings the map to eleven files.
    for (int i = 0; i < 8; ++i)
        map.push_back("ini/layers/worldmap/locations/" + std::to_string(i) + ".xml");
    return {
        {"Title", {"ini/titlescene/layer_short.xml"}},
        {"Map", map},
        {"Loading", {"ini/levelloadingscene.xml"}},
        {"Battle",
         {"ini/gamescene/scene.xml", "ini/gamescene/top_panel.xml", "ini/gamescene/menucreatetower.xml",
          "ini/gamescene/menutower.xml", "ini/gamescene/skillsmenu.xml", "ini/gamescene/towerplace.xml",
          "ini/gamescene/pause.xml"}},
        {"Garage", {"ini/upgrade/layer.xml"}},
    };
}

void boot()
{
    // The static's initialiser runs on the first call and later calls fall through. Each benchmark
    // reaches it before its timed loop, by way of prepare or plainMenuFile, so no setup is counted
    // in a figure.
    static const bool booted = [] {
        // The log is echoed only when BENCH_LOG is set, and an empty value counts as set. Echoing
        // would add its own output cost to the timed loads.
        engine::setLogEcho(std::getenv("BENCH_LOG") != nullptr);
        engine::Director::shared().setRenderer(nullptr);
        auto& fu = engine::FileUtils::shared();
        fu.setResourceRoot(SW_CONTENT_DIR);
        fu.setWritablePath("/tmp/bench_loader/");
        fu.createDirectory("/tmp/bench_loader/");
        engine::Director::shared().getView();
        // Static, so the app outlives this lambda and stays for all the benchmarks that follow.
        static GameApp app(false);
        app.configurePath();
        app.loadXmlValues();
        app.registration();
        Language::shared();
        // The screens load their atlases before their nodes; every atlas is
        // loaded once here, so that the nodes find their pictures as they do in the game.
        for (const auto& entry : std::filesystem::directory_iterator(std::string(SW_CONTENT_DIR) + "/atlases"))
            if (entry.path().extension() == ".plist")
                ImageManager::shared().load_plist("atlases/" + entry.path().filename().string(),
                                                  entry.path().stem().string());
        engine::SpriteFrameCache::shared().addSpriteFramesWithFile("atlases/title.plist");
        (void)xmlLoader::strToPropertyType("pos");
        return true;
    }();
    (void)booted;
}

bool namesType(const std::string& path)
{
    std::shared_ptr<pugi::xml_document> doc = xmlLoader::getDoc(path);
    // pugixml answers a missing attribute with an empty handle, so this tests for presence, not
    // content: a root with type="" still counts as typed.
    return !doc->document_element().attribute("type").empty();
}

// Every template a file names, and theirs, each once.
void templatesOf(const std::string& path, std::set<std::string>& out)
{
    std::shared_ptr<pugi::xml_document> doc = xmlLoader::getDoc(path);
    // The elements of one file are walked with an explicit stack, so deep nesting costs no
    // recursion. The function calls itself only to enter another file.
    std::vector<pugi::xml_node> todo{doc->document_element()};
    while (!todo.empty()) {
        pugi::xml_node element = todo.back();
        todo.pop_back();
        // The name is put in the set before its file is opened, and only a new name is followed.
        // That ends the walk when templates refer to each other: if A names B and B names A, the
        // second meeting with either goes no further.
        if (std::string t = xmlLoader::macros::parse(element.attribute("template").as_string());
            !t.empty() && out.insert(t).second)
            templatesOf(t, out);
        // Only elements are pushed, as text and comments cannot carry a template attribute.
        for (pugi::xml_node child : element.children())
            if (child.type() == pugi::node_element)
                todo.push_back(child);
    }
}

// files and typed run in parallel: typed[i] tells how files[i] is to be loaded, so the two must
// grow together.
struct Prepared {
    std::vector<std::string> files;
    std::vector<bool> typed;
    std::vector<std::string> parsed; // the files and their templates, each once
};

Prepared prepare(const Screen& screen)
{
    // Has to come first, since namesType and templatesOf below already read through the resource
    // root set there.
    boot();
    Prepared p;
    std::set<std::string> all;
    for (const std::string& file : screen.files) {
        p.files.push_back(file);
        p.typed.push_back(namesType(file));
        all.insert(file);
        // One set serves the whole screen, so a template shared by two of its files is parsed once
        // in the baseline. The walk runs even if the file is already in the set, so its own
        // templates are still found.
        templatesOf(file, all);
    }
    // The set hands the paths over sorted by name, not in loading order. The baseline only sums
    // their costs.
    p.parsed.assign(all.begin(), all.end());
    return p;
}

void BM_Load(benchmark::State& state, const Screen& screen)
{
    const Prepared p = prepare(screen);
    for (auto _ : state) {
        // Holds every node of the screen until all its files are loaded, as the screen itself
        // would, and starts empty in each iteration.
        std::vector<engine::IntrusivePtr<engine::Node>> built;
        for (size_t i = 0; i < p.files.size(); ++i) {
            if (p.typed[i]) {
                built.push_back(xmlLoader::load_node(p.files[i]));
            } else {
                // A root without a type gives load_node nothing to create, so the layer is made
                // here and the file is applied to it.
                engine::IntrusivePtr<engine::Node> layer = LayerExt::create();
                xmlLoader::load(layer.get(), p.files[i]);
                built.push_back(layer);
            }
            if (!built.back())
                state.SkipWithError(("nothing loaded from " + p.files[i]).c_str());
        }
        benchmark::DoNotOptimize(built.data());
        // Our references go first, then the pool's, so that the nodes are freed before the next
        // iteration. Both steps are inside the timed loop: the figure includes taking the screen
        // down.
        built.clear();
        // The factory autoreleases what it builds; a frame would drain it.
        engine::AutoreleasePool::shared().drain();
    }
}

void BM_Parse(benchmark::State& state, const Screen& screen)
{
    const Prepared p = prepare(screen);
    for (auto _ : state) {
        for (const std::string& file : p.parsed) {
            // The text is read again in every iteration, so file access is part of the baseline
            // just as it is part of a load.
            const std::string bytes = engine::FileUtils::shared().getStringFromFile(file);
            pugi::xml_document doc;
            // The parse result converts to false on any error. An empty buffer is one too, since
            // pugixml then finds no document element.
            if (!doc.load_buffer(bytes.data(), bytes.size()))
                state.SkipWithError(("cannot parse " + file).c_str());
            benchmark::DoNotOptimize(doc.first_child().name());
        }
    }
}

// 300 plain nodes with the common properties: reported, not aimed at.
std::string plainMenuText()
{
    std::string text = R"(<menu type="node" name="menu" pos="frame:0.5x0.5" macroses="col:120"><children>)";
    for (int i = 0; i < 300; ++i) {
        // For i = 13 this gives name="item13", pos="3x##col##", z="6" and tag="13". The ##col##
        // refers to the macro declared on the menu, so each node also costs a substitution.
        text += R"(<node type="node" name="item)" + std::to_string(i) + R"(" pos=")" + std::to_string(i % 10) +
                R"(x##col##" z=")" + std::to_string(i % 7) +
                R"(" scale="1.5" opacity="200" visible="yes" color="FFCC00" center="0.5x0.5" tag=")" +
                std::to_string(i) + R"("/>)";
    }
    text += "</children></menu>";
    return text;
}

const std::string& plainMenuFile()
{
    static const std::string path = [] {
        // Must precede the write, as it creates the directory the file goes into.
        boot();
        std::string file = "/tmp/bench_loader/menu300.xml";
        engine::FileUtils::shared().writeStringToFile(plainMenuText(), file);
        return file;
    }();
    return path;
}

void BM_PlainMenuLoad(benchmark::State& state)
{
    const std::string& path = plainMenuFile();
    for (auto _ : state) {
        engine::IntrusivePtr<engine::Node> node = xmlLoader::load_node(path);
        // The text holds exactly 300 nodes under one children element, so any other count means
        // that part of the work was not done and the time would mislead.
        if (!node || node->getChildrenCount() != 300)
            state.SkipWithError("the menu did not load");
        benchmark::DoNotOptimize(node.get());
        // Dropped before the drain, so that the menu is torn down within its own iteration.
        node = nullptr;
        engine::AutoreleasePool::shared().drain();
    }
}
BENCHMARK(BM_PlainMenuLoad)->Unit(benchmark::kMicrosecond);

void BM_PlainMenuParse(benchmark::State& state)
{
    const std::string& path = plainMenuFile();
    for (auto _ : state) {
        const std::string bytes = engine::FileUtils::shared().getStringFromFile(path);
        pugi::xml_document doc;
        if (!doc.load_buffer(bytes.data(), bytes.size()))
            state.SkipWithError("cannot parse the menu");
        benchmark::DoNotOptimize(doc.first_child().name());
    }
}
BENCHMARK(BM_PlainMenuParse)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    static const std::vector<Screen> all = screens();
    std::vector<bench::Ratio> ratios;
    for (const Screen& screen : all) {
        const std::string name = screen.name;
        benchmark::RegisterBenchmark(("BM_" + name + "Load").c_str(), BM_Load, screen)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_" + name + "Parse").c_str(), BM_Parse, screen)
            ->Unit(benchmark::kMicrosecond);
        // The reporter finds times by exact name, so these strings must match the ones registered
        // above. A pair it cannot find is left out without a message. Target 0 prints the ratio
        // with no limit.
        ratios.push_back({"BM_" + name + "Load", "BM_" + name + "Parse", 0});
    }
    ratios.push_back({"BM_PlainMenuLoad", "BM_PlainMenuParse", 0});
    // Comes last because it runs whatever has been registered by then.
    return bench::runWithRatios(argc, argv, ratios);
}
