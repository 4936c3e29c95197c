// The files the game opens by names of its own: each one taken from a copy of
// the shipped content is named by the validator, and the table it checks them
// from agrees with the names in the game's sources.
#include "host/ContentFiles.h"
#include "host/Validator.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

class ScratchContent : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string dir = (fs::temp_directory_path() / "sw-known-XXXXXX").string();
        ASSERT_NE(::mkdtemp(dir.data()), nullptr);
        m_root = fs::path(dir) / "content";
        fs::copy(SW_CONTENT_DIR, m_root, fs::copy_options::recursive);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_root.parent_path(), ec);
    }

    // The faults and warnings with the file taken away, then put back.
    std::vector<host::ContentFault> without(const std::string& rel)
    {
        const fs::path path = m_root / rel, aside = m_root.parent_path() / "aside";
        fs::rename(path, aside);
        auto faults = host::validateContent(m_root);
        fs::rename(aside, path);
        return faults;
    }

    // Every name of the table as the shipped content spells it out.
    [[nodiscard]] std::vector<std::pair<std::string, const host::KnownFile*>> shippedNames() const
    {
        int levels = 0;
        while (fs::exists(m_root / ("ini/maps/map" + std::to_string(levels) + ".xml")))
            ++levels;
        std::vector<std::string> grades;
        static const std::regex grade(R"([a-z]+[0-9]+\.xml)");
        for (const auto& entry : fs::directory_iterator(m_root / "ini/units/towers"))
            if (std::regex_match(entry.path().filename().string(), grade))
                grades.push_back(entry.path().filename().string());
        std::vector<std::pair<std::string, const host::KnownFile*>> names;
        for (const host::KnownFile& known : host::knownFiles()) {
            const std::string& n = known.name;
            if (auto at = n.find("{tower}{grade}"); at != std::string::npos)
                for (const std::string& g : grades)
                    names.emplace_back(n.substr(0, at) + g.substr(0, g.size() - 4) + n.substr(at + 14), &known);
            else if (auto level = n.find("{level}"); level != std::string::npos)
                for (int i = 0; i < levels; ++i)
                    names.emplace_back(n.substr(0, level) + std::to_string(i) + n.substr(level + 7), &known);
            else if (auto map = n.find("{map}"); map != std::string::npos)
                for (int i = 0; i < levels; ++i)
                    names.emplace_back(n.substr(0, map) + std::to_string(i + 1) + n.substr(map + 5), &known);
            else
                names.emplace_back(n, &known);
        }
        return names;
    }

    fs::path m_root;
};

[[nodiscard]] const host::ContentFault* naming(const std::vector<host::ContentFault>& faults, const std::string& rel)
{
    for (const host::ContentFault& f : faults)
        if (f.file == rel || f.message.find(rel) != std::string::npos)
            return &f;
    return nullptr;
}

TEST_F(ScratchContent, EachFileTheGameLoadsByNameIsNamedWhenItIsGone)
{
    const auto shipped = host::validateContent(m_root);
    ASSERT_TRUE(std::none_of(shipped.begin(), shipped.end(), [](const host::ContentFault& f) { return !f.warning; }));
    size_t tried = 0;
    for (const auto& [rel, known] : shippedNames()) {
        if (!fs::exists(m_root / rel))
            continue; // an optional file the shipped content does without
        ++tried;
        const auto faults = without(rel);
        const host::ContentFault* said = naming(faults, rel);
        ASSERT_TRUE(said) << rel << " taken away, and nothing names it";
        EXPECT_EQ(said->warning, known->need == host::KnownFile::Need::optional) << said->text();
        // A tower's grade is led to by its entry in the upgrade data, and said there.
        if (known->name.find("{tower}") != std::string::npos) {
            EXPECT_EQ(said->file, "ini/data.xml") << said->text();
            EXPECT_GT(said->line, 0) << said->text();
        }
    }
    EXPECT_GT(tried, 0u);
}

// Files that other files name are said at the naming line.
TEST_F(ScratchContent, AFileNamedByAnotherIsSaidAtTheLineThatNamesIt)
{
    struct Case {
        std::string gone;
        std::string namedIn;
    };
    const Case cases[] = {
        {"audio/sound/button.mp3", "ini/sounds.xml"},
        {"ini/maps/animations/bush.xml", "ini/maps/map1.xml"},
        {"ini/units/imp.xml", "ini/maps/map0.xml"},
        {"ini/data/scorp.xml", "ini/data.xml"},
        {"ini/units/icebomb.xml", "ini/gamescene/skillsmenu.xml"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(fs::exists(m_root / c.gone)) << c.gone;
        const auto faults = without(c.gone);
        const auto said = std::find_if(faults.begin(), faults.end(), [&](const host::ContentFault& f) {
            return f.file == c.namedIn && f.message.find(c.gone) != std::string::npos;
        });
        ASSERT_NE(said, faults.end()) << c.gone;
        EXPECT_GT(said->line, 0) << said->text();
        EXPECT_FALSE(said->warning) << said->text();
    }
}

TEST_F(ScratchContent, SoundsTheGamePlaysByNameAndSoundsNodesNameMustBeDefined)
{
    const fs::path sounds = m_root / "ini/sounds.xml";
    std::ifstream in(sounds);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // The map's music goes, and a unit plays a sound nobody defines.
    text = std::regex_replace(text, std::regex(R"(<param name="music_map"[^>]*/>)"), "");
    std::ofstream(sounds) << text;
    std::ofstream(m_root / "ini/layers/extra.xml") << "<node>\n<node type=\"node\" sound=\"##no_such_sound##\"/>\n</node>\n";

    const auto faults = host::validateContent(m_root);
    EXPECT_TRUE(naming(faults, "'music_map', which the game plays by that name"));
    const host::ContentFault* undefined = naming(faults, "##no_such_sound## is no sound");
    ASSERT_TRUE(undefined);
    EXPECT_EQ(undefined->file, "ini/layers/extra.xml");
    EXPECT_EQ(undefined->line, 2);
    EXPECT_FALSE(naming(faults, "##sound_button## is no sound")) << "a defined sound is no fault";
}

// Every content path written in the game's sources is in the table, or is
// named by content, and every fixed name of the table is written there.
TEST(KnownFiles, TheTableAndTheGamesSourcesAgree)
{
    std::string sources;
    static const std::regex literal(R"re("((?:ini|lang|atlases|images|shaders|audio|fonts)/[A-Za-z0-9_./-]*\.[a-z]+)")re");
    std::set<std::string> written;
    const fs::path top = fs::path(SW_CONTENT_DIR).parent_path();
    // The table itself, the checks that read it, and the demos (which show the
    // engine's nodes, not the game) name content without loading it.
    const std::set<fs::path> notTheGame = {top / "host/ContentFiles.cpp", top / "host/Validator.cpp",
                                           top / "host/StoreCheck.cpp", top / "host/demos"};
    for (const char* floor :
         {"app", "framework", "units", "battle", "progress", "economy", "editor", "services", "host"}) {
        const fs::path dir = top / floor;
        if (!fs::is_directory(dir))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h")
                continue;
            if (notTheGame.count(entry.path()) || notTheGame.count(entry.path().parent_path()))
                continue;
            std::ifstream in(entry.path());
            for (std::string line; std::getline(in, line);) {
                const std::string code = line.substr(0, line.find("//"));
                sources += code + "\n";
                for (auto it = std::sregex_iterator(code.begin(), code.end(), literal); it != std::sregex_iterator(); ++it)
                    written.insert((*it)[1].str());
            }
        }
    }
    std::set<std::string> listed;
    for (const host::KnownFile& known : host::knownFiles())
        listed.insert(known.name);
    // Compared with, not loaded: a wave names it as its template.
    const std::set<std::string> notLoaded = {"ini/maps/ostrel_part.xml"};
    for (const std::string& path : written)
        EXPECT_TRUE(listed.count(path) || notLoaded.count(path))
            << path << " is written in the game's sources but not in host/ContentFiles.cpp";
    for (const std::string& name : listed) {
        if (name.find('{') != std::string::npos)
            continue;
        const std::string file = fs::path(name).filename().string();
        EXPECT_TRUE(sources.find("\"" + name + "\"") != std::string::npos ||
                    sources.find("\"" + file + "\"") != std::string::npos ||
                    sources.find("\"" + fs::path(name).replace_extension().string() + "\"") != std::string::npos)
            << name << " is in the table, but the game's sources never name it";
    }
}

} // namespace
