// Loading menus with the node loader, against pugixml parsing the same bytes
// from memory: the floor every load pays, as node files are not cached.
// The files are written and read before timing; the loader reads them itself.
#include "Ratio.h"

#include "engine/base/Ref.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/scene/Node.h"
#include "framework/Language.h"
#include "framework/xmlLoader.h"

#include <pugixml.hpp>

#include <string>
#include <vector>

namespace {

// 300 plain nodes with the common properties.
std::string plainMenuText()
{
    // Every item's position holds the ##col## macro defined on the root, so the loader has a macro
    // to resolve for each node. Item 13, for example, gets name item13, pos 3x##col##, z 6 (13 %
    // 7) and tag 13.
    std::string text = R"(<menu type="node" name="menu" pos="frame:0.5x0.5" macroses="col:120"><children>)";
    for (int i = 0; i < 300; ++i) {
        text += R"(<node type="node" name="item)" + std::to_string(i) + R"(" pos=")" + std::to_string(i % 10) +
                R"(x##col##" z=")" + std::to_string(i % 7) +
                R"(" scale="1.5" opacity="200" visible="yes" color="FFCC00" center="0.5x0.5" tag=")" +
                std::to_string(i) + R"("/>)";
    }
    // The 300 items are direct children of the root, which is what lets load() check the count on
    // the root itself.
    text += "</children></menu>";
    return text;
}

// A button every item of the realistic menu is made from.
const char* const kItemTemplate = R"(<?xml version="1.0" encoding="utf-8"?>
<node type="menuitem" imageN="button.png" imageS="button_round.png" center="0.5x0.5" scale="0.9">
  <children>
    <node path="normal/text" font="Arial" fontsize="30"/>
    <node path="selected/text" font="Arial" fontsize="30"/>
  </children>
</node>
)";

// realisticMenuText() indexes this with i % 8, so the list and that modulus must change together;
// a shorter list would be read past its end.
const char* const kTexts[] = {"play", "settings", "sound", "music", "language", "fullscreen", "close", "ok"};
// Shared by the text builder, the child count that load() expects and the number of template
// parses in the floor, so the three stay in step.
constexpr int kRealisticItems = 24;

// A screen the way the game writes them: a layer with parameters, atlas
// pictures, localised labels, buttons from a template, actions and events.
std::string realisticMenuText(const std::string& templatePath)
{
    // The text goes into the XML without escaping, so the template path must hold no quotes,
    // ampersands or angle brackets.
    std::string text = R"(<?xml version="1.0" encoding="utf-8"?>
<screen type="layerext" name="screen" macroses="row:70,left:frame:0.3x0.5">
  <paramcollection>
    <columns value="2"/>
    <sound value="##sound_dir##click.ogg"/>
  </paramcollection>
  <children>
    <node type="sprite" name="background" image="panel.png" pos="frame:0.5x0.5" strech="frame:1x1:max"/>
    <node type="sprite" name="logo" image="logo.png" pos="frame:0.5x0.85" opacity="0" scale="0.6"/>
    <node type="text" name="title" text="WatchOfStone" font="Arial" fontsize="48" pos="frame:0.5x0.75" center="0.5x0.5"/>
    <node type="menuext" name="menu" pos="0x0">
      <children>
)";
    // The items carry no type of their own: "menuitem" stands in the template file each one names.
    // They are laid out in two columns, so item 5 gets x = 300 + 1 * 400 = 700 and y = 100 + 2 *
    // 50 = 200.
    for (int i = 0; i < kRealisticItems; ++i) {
        std::string n = std::to_string(i);
        text += R"(        <node name="item)" + n + R"(" template=")" + templatePath + R"(" text=")" +
                kTexts[i % 8] + R"(" callback="pushlayer:item)" + n + R"(" pos=")" + std::to_string(300 + (i % 2) * 400) +
                "x" + std::to_string(100 + (i / 2) * 50) + R"("/>
)";
    }
    text += R"(      </children>
    </node>
    <node type="sprite" name="ring" image="button_close.png" pos="frame:0.9x0.9" visible="no"/>
  </children>
  <actions>
    <action name="appearance" value="Spawn[FadeIn[0.8],BackOut[ScaleTo[0.8,1,1]]]"/>
    <action name="pulse" value="RepeatForever[Sequence[ScaleTo[0.5,1.1],ScaleTo[0.5,1]]]"/>
  </actions>
  <events>
    <event name="appearance">
      <runaction target="logo" action="appearance"/>
      <runaction target="ring" action="pulse"/>
      <setproperty target="ring" property="visible" value="yes"/>
    </event>
    <event name="close">
      <stopallaction target="ring"/>
    </event>
  </events>
</screen>
)";
    return text;
}

// Holds each menu twice: as a path for the loader and as the same bytes for the pugixml floor.
// Both sides must come from one string, or the comparison means nothing.
struct Files {
    std::string plain, realistic, itemTemplate;
    std::string plainBytes, realisticBytes, templateBytes;
};

// Builds everything on the first call and returns the same object afterwards. Each benchmark calls
// it before its loop, so the writing falls outside the timing whichever benchmark runs first.
const Files& files()
{
    static const Files f = [] {
        auto& fu = engine::FileUtils::shared();
        fu.setResourceRoot(SW_CONTENT_DIR);
        fu.setSearchPaths({""});
        std::string dir = fu.getWritablePath();
        // File names are appended to dir directly, so it has to end in a slash, as the fallback
        // does.
        if (dir.empty() || dir == "/")
            dir = "/tmp/";
        // A fresh machine has no writable folder until the game makes one.
        fu.createDirectory(dir);
        Files out;
        out.plain = dir + "bench_loader_menu.xml";
        // This path must be set before realisticMenuText() runs below, because the path is written
        // into every item of the screen.
        out.itemTemplate = dir + "bench_loader_item.xml";
        out.realistic = dir + "bench_loader_screen.xml";
        out.plainBytes = plainMenuText();
        out.templateBytes = kItemTemplate;
        out.realisticBytes = realisticMenuText(out.itemTemplate);
        fu.writeStringToFile(out.plainBytes, out.plain);
        fu.writeStringToFile(out.templateBytes, out.itemTemplate);
        fu.writeStringToFile(out.realisticBytes, out.realistic);
        // The atlas, the language and the loader's property lookup are touched once here, so that
        // what they set up on first use is not charged to the first timed load.
        engine::SpriteFrameCache::shared().addSpriteFramesWithFile("atlases/title.plist");
        Language::shared();
        (void)xmlLoader::strToPropertyType("pos");
        return out;
    }();
    return f;
}

// The floor: builds a full document from memory and throws it away. load_buffer() works on its own
// copy of the bytes, so the same string can be parsed again on the next iteration.
void parse(benchmark::State& state, const std::string& bytes)
{
    // Local on purpose: allocating and freeing the tree belongs to the cost of each parse.
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.data(), bytes.size()))
        state.SkipWithError("the benchmark's own file did not parse");
    benchmark::DoNotOptimize(doc.first_child().name());
}

// One complete load and teardown. The number of children is checked so that a load that fails or
// stops halfway is reported as an error instead of showing up as a fast result.
void load(benchmark::State& state, const std::string& path, size_t children, const char* child = nullptr)
{
    engine::IntrusivePtr<engine::Node> node = xmlLoader::load_node(path);
    // With a child name the count is taken on that child: the screen's items sit under "menu",
    // while its root holds the sprites, the title and the menu. A null node falls to the second
    // branch and is caught by the test below.
    engine::Node* holder = node && child ? node->getChildByName(child) : node.get();
    if (!holder || holder->getChildrenCount() != children)
        state.SkipWithError("the menu did not load");
    benchmark::DoNotOptimize(node.get());
    // Our reference goes first, so that the drain can drop the last one and the tree is destroyed
    // within this iteration. Otherwise the trees would pile up over the run.
    node = nullptr;
    // The factory autoreleases what it builds; a frame would drain it.
    engine::AutoreleasePool::shared().drain();
}

void BM_PlainParseInMemory(benchmark::State& state)
{
    const Files& f = files();
    for (auto _ : state)
        parse(state, f.plainBytes);
}
BENCHMARK(BM_PlainParseInMemory)->Unit(benchmark::kMicrosecond);

void BM_PlainLoadNode(benchmark::State& state)
{
    const Files& f = files();
    // 300 is the loop count in plainMenuText(); change both together.
    for (auto _ : state)
        load(state, f.plain, 300);
}
BENCHMARK(BM_PlainLoadNode)->Unit(benchmark::kMicrosecond);

// Each item reads its template file again, so the floor parses it as often.
void BM_ScreenParseInMemory(benchmark::State& state)
{
    const Files& f = files();
    for (auto _ : state) {
        parse(state, f.realisticBytes);
        // One iteration parses 25 documents: the screen once and the template 24 times.
        for (int i = 0; i < kRealisticItems; ++i)
            parse(state, f.templateBytes);
    }
}
BENCHMARK(BM_ScreenParseInMemory)->Unit(benchmark::kMicrosecond);

void BM_ScreenLoadNode(benchmark::State& state)
{
    const Files& f = files();
    for (auto _ : state)
        load(state, f.realistic, kRealisticItems, "menu");
}
BENCHMARK(BM_ScreenLoadNode)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Each entry pairs a load with its in-memory floor. The benchmarks are named by strings, so
    // renaming a function means renaming it here as well.
    return bench::runWithRatios(argc, argv,
                                {{"BM_PlainLoadNode", "BM_PlainParseInMemory", 3},
                                 {"BM_ScreenLoadNode", "BM_ScreenParseInMemory", 0}});
}
