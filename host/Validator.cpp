/*
 * Reads a content directory, cross-checks its files and returns the faults found as one sorted
 * list. A single checker object does the work: reading the tree fills indexes of XML documents and
 * atlases, the language step adds text keys and atlas names, and later steps look things up in
 * them. Each step leans on earlier ones, so their order is part of the logic. References are
 * matched by name or path, with values that still hold a macro mostly passed over. On request, a
 * last step builds the files with the game's own loaders and turns what they log into faults.
 */
#include "host/Validator.h"

#include "app/GameApp.h"
#include "host/ContentFiles.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/PropertyList.h"
#include "progress/model/DataStorage.h"
#include "framework/ImageManager.h"
#include "framework/base/ParamCollection.h"
#include "framework/xmlLoader.h"
#include "host/StoreCheck.h"
#include "progress/model/LevelsManager.h"
#include "progress/model/ModelStorage.h"
#include "units/IndicatorNode.h"
#include "units/Unit.h"
#include "units/UnitTypes.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

namespace host {
namespace fs = std::filesystem;

namespace {

// Bounds both the walk up a chain of templates and the expansion of macros, so a file or macro
// that leads back to itself ends after 16 steps instead of looping for ever.
constexpr int kMaxTemplateSteps = 16;
// Levels 0 to 49 are counted. The message in checkLevels spells out the 50 by hand, so the two
// have to change together.
constexpr int kMaxLevels = 50;

// Binary mode keeps the bytes as they are, so parser offsets match the text. A file that cannot be
// opened gives an empty string, which the callers then meet as a parse failure.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Blanks around an item are cut and empty items dropped: "a, b,,c" gives a, b and c. An item of
// blanks alone is erased whole by the first erase, since the search returns npos.
std::vector<std::string> splitList(const std::string& text, char sep = ',')
{
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, sep)) {
        item.erase(0, item.find_first_not_of(" \t"));
        item.erase(item.find_last_not_of(" \t") + 1);
        if (!item.empty())
            out.push_back(item);
    }
    return out;
}

// A value with "##" in it is not final yet, so the reference checks pass over it rather than look
// up a name that nobody will use.
bool hasMacro(const std::string& value) { return value.find("##") != std::string::npos; }

// What a hit effect's kind needs from the content: action files and frames.
struct EffectNeeds {
    const char* type;
    std::vector<std::string> files;
    std::vector<std::string> frames;
};

// Built once, on the first call, and shared after that. The frames are written the way content
// writes them, so checkEffect can hand them straight to checkPicture; the files are paths from the
// content root.
const std::vector<EffectNeeds>& effectNeeds()
{
    static const std::vector<EffectNeeds> needs = [] {
        std::vector<EffectNeeds> list;
        EffectNeeds bullet{"bullet", {}, {}};
        for (int i = 1; i <= 11; ++i) {
            char name[40];
            // Four digits with leading zeros: the loop asks for splash1_0001.png up to
            // splash1_0011.png in the atlas named "splash".
            std::snprintf(name, sizeof name, "splash::splash1_%04d.png", i);
            bullet.frames.emplace_back(name);
        }
        list.push_back(std::move(bullet));
        // The beam is the plain square, tinted and stretched.
        list.push_back({"laser", {}, {std::string(kPathSpriteSquare)}});
        list.push_back({"lighting",
                        {"ini/units/towers/tesla_shoot0.xml", "ini/units/towers/tesla_shoot1.xml",
                         "ini/units/towers/tesla_shoot2.xml"},
                        {}});
        list.push_back({"ice", {}, {"effects2::ice1.png", "effects2::ice2.png", "effects2::ice3.png"}});
        return list;
    }();
    return needs;
}

// The text stays beside the tree because node offsets count into it. A file that fails to parse
// keeps its entry with ok false, so the steps that walk the documents have to test ok before they
// use the root.
struct XmlFile {
    std::string rel;
    std::string text;
    pugi::xml_document doc;
    bool ok = false;

    [[nodiscard]] int lineAt(ptrdiff_t offset) const
    {
        if (offset < 0)
            return 1;
        const auto end = text.begin() + std::min<ptrdiff_t>(offset, static_cast<ptrdiff_t>(text.size()));
        return 1 + static_cast<int>(std::count(text.begin(), end, '\n'));
    }
    [[nodiscard]] int line(const pugi::xml_node& node) const { return lineAt(node.offset_debug()); }
    [[nodiscard]] pugi::xml_node root() const { return doc.document_element(); }
    // Effects read a few one-action files from beside the units they belong to.
    [[nodiscard]] bool isAction() const { return std::string_view(root().name()) == "action"; }
};

// A route as the wave checks need it. The lanes hold the number of points in each, and 0 means
// that the route has no such lane.
struct RouteInfo {
    int index = 0;
    UnitLayer layer = UnitLayer::earth;
    size_t lanes[3] = {0, 0, 0}; // main, left, right
};

// What a unit file amounts to once its templates are taken into account. The name may differ from
// the file's, so upgrade data is looked up by this name and not by the path.
struct UnitFileInfo {
    std::string name; // the unit's own name (its upgrade data entry)
    UnitType type = UnitType::other;
    UnitLayer layer = UnitLayer::earth;
};

class Checker {
public:
    Checker(fs::path root, bool build) : m_root(std::move(root)), m_build(build) {}

    // The order matters: references need the keys and atlas names of the whole tree, the data
    // check needs the unit types, and the known files need the level count and the towers. The
    // fault list is moved out at the end, so a checker is good for one run.
    std::vector<ContentFault> run()
    {
        readTree();
        readLanguage();
        for (const auto& [rel, file] : m_xml)
            if (file->ok)
                checkReferences(*file);
        readUnits();
        checkData();
        // Runs after checkData has filled the set of known names; before that each unit would look
        // as if it had no entry. The fault points at the root of the unit's own file.
        for (const auto& [rel, info] : m_units)
            if (!m_data.count(info.name))
                fault(rel, xml(rel)->line(xml(rel)->root()),
                      "the unit '" + info.name + "' has no entry in the upgrade data (ini/data.xml)");
        checkLevels();
        checkKnownFiles();
        checkBagItems();
        checkSounds();
        checkStoreFiles(m_root, m_faults);
        if (m_build)
            buildEverything();
        // Sorting by file and line brings equal faults together, and being stable it keeps those
        // of one line in the order they were found. The unique step below drops only neighbours,
        // so it depends on this sort.
        std::stable_sort(m_faults.begin(), m_faults.end(), [](const ContentFault& a, const ContentFault& b) {
            return a.file != b.file ? a.file < b.file : a.line < b.line;
        });
        // The upgrade data's loader may say one thing twice.
        m_faults.erase(std::unique(m_faults.begin(), m_faults.end(),
                                   [](const ContentFault& a, const ContentFault& b) { return a.text() == b.text(); }),
                       m_faults.end());
        return std::move(m_faults);
    }

private:
    void fault(const std::string& file, int line, std::string message)
    {
        m_faults.push_back({file, line, std::move(message)});
    }
    // The extra true marks the entry as a warning. runValidate counts such entries apart, and they
    // do not change its result.
    void warning(const std::string& file, int line, std::string message)
    {
        m_faults.push_back({file, line, std::move(message), true});
    }

    // The error code overload does not throw, so a path that cannot be looked at counts as absent.
    // An empty path is refused at once.
    [[nodiscard]] bool exists(const std::string& rel) const
    {
        std::error_code ec;
        return !rel.empty() && fs::is_regular_file(m_root / rel, ec);
    }

    // The path is normalised first, so "ini/units/../a.xml" finds "ini/a.xml". Null means either
    // absent or unparsable; callers that want to report only an absent file also ask exists, as
    // readXml has already reported a broken one.
    [[nodiscard]] const XmlFile* xml(const std::string& rel) const
    {
        auto it = m_xml.find(fs::path(rel).lexically_normal().generic_string());
        return it == m_xml.end() || !it->second->ok ? nullptr : it->second.get();
    }

    void readTree()
    {
        std::error_code ec;
        if (!fs::is_directory(m_root, ec)) {
            fault(m_root.string(), 0, "no content directory");
            return;
        }
        std::vector<fs::path> files;
        // increment is used because the plain ++ throws on an error. An unreadable place ends the
        // walk, and the files gathered up to then are still checked.
        for (auto it = fs::recursive_directory_iterator(m_root, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->is_regular_file(ec))
                files.push_back(it->path());
        // Directory order varies between systems. Sorting makes the run repeatable, and it also
        // settles which of two atlases with the same file name gets the short name in readAtlas.
        std::sort(files.begin(), files.end());
        for (const fs::path& path : files) {
            const std::string rel = path.lexically_relative(m_root).generic_string();
            const std::string ext = path.extension().string();
            if (ext == ".xml")
                readXml(path, rel);
            else if (ext == ".plist")
                readAtlas(path, rel);
        }
    }

    // Files the parser rejects are stored too, with ok false, so a later xml() returns null for
    // them while exists stays true. That difference keeps one broken file from also being reported
    // as absent.
    void readXml(const fs::path& path, const std::string& rel)
    {
        auto file = std::make_unique<XmlFile>();
        file->rel = rel;
        file->text = readFile(path);
        pugi::xml_parse_result parsed = file->doc.load_buffer(file->text.data(), file->text.size());
        // A document counts as usable only with a root element, which the later steps take for
        // granted.
        file->ok = bool(parsed) && file->root();
        if (!parsed)
            fault(rel, file->lineAt(parsed.offset), std::string("unparsable XML: ") + parsed.description());
        else if (!file->root())
            fault(rel, 1, "no root element");
        m_xml[rel] = std::move(file);
    }

    void readAtlas(const fs::path& path, const std::string& rel)
    {
        std::string text = readFile(path);
        // The parser's own output is silenced, as a failure is reported as a fault just below.
        // Echo has to be back on before the early returns that follow.
        engine::setLogEcho(false);
        auto atlas = engine::PropertyList::parse(text, rel);
        engine::setLogEcho(true);
        if (!atlas) {
            fault(rel, 1, "unparsable property list");
            return;
        }
        // Particle systems are property lists too.
        if (!(*atlas)["frames"].isDict())
            return;
        // Frames are kept twice: by atlas, for values that name one, and in one common set, for
        // values that give a bare frame name.
        std::set<std::string>& frames = m_atlases[rel];
        for (const auto& [name, frame] : (*atlas)["frames"].entries()) {
            frames.insert(name);
            m_looseFrames.insert(name);
        }
        // The picture's name is taken from textureFileName, then realTextureFileName, and is
        // relative to the atlas's folder: "a.png" in "images/a.plist" becomes "images/a.png". With
        // neither given, the atlas's own path with .png is used.
        std::string texture = (*atlas)["metadata"]["textureFileName"].asString();
        if (texture.empty())
            texture = (*atlas)["metadata"]["realTextureFileName"].asString();
        const fs::path folder = fs::path(rel).parent_path();
        std::string texturePath = texture.empty() ? (fs::path(rel).replace_extension(".png")).generic_string()
                                                  : (folder / texture).lexically_normal().generic_string();
        if (!exists(texturePath))
            fault(rel, 1, "the atlas picture '" + texturePath + "' does not exist");
        // Loaded without a name, an atlas is known by its path; the content names most by their file.
        m_atlasNames[rel] = rel;
        // emplace keeps an entry that is already there, so of two atlases with the same file name
        // the first in path order holds it. An atlas element in the content can still replace it
        // in readLanguage.
        m_atlasNames.emplace(fs::path(rel).stem().string(), rel);
    }

    // Gathers the text keys of both packs, then the atlas names that content files declare. It has
    // to follow readTree, which supplies the documents and atlases, and come before the reference
    // checks that use the results.
    void readLanguage()
    {
        for (const char* rel : {"lang/languages.xml", "lang/languages_ext.xml"}) {
            const XmlFile* file = xml(rel);
            if (!file) {
                // Only the first pack has to exist. One that is present but broken was reported
                // when it was read, so it is just skipped.
                if (!exists(rel) && std::string(rel) == "lang/languages.xml")
                    fault(rel, 0, "the language pack is missing");
                continue;
            }
            // The "id" row sets how many texts a row should have: if it has 5, a later row with 4
            // is reported as "4 of 5". Rows above it are not measured, because the count is still
            // 0, and extra texts pass.
            size_t columns = 0;
            std::set<std::string> seen;
            for (const pugi::xml_node& row : file->root().children()) {
                if (row.type() != pugi::node_element)
                    continue;
                // The first child of a row holds the key, and the element siblings after it are
                // the texts. Other kinds of node among them are not counted.
                const pugi::xml_node keyNode = row.first_child();
                const std::string key = keyNode.text().as_string();
                size_t texts = 0;
                for (pugi::xml_node t = keyNode.next_sibling(); t; t = t.next_sibling())
                    texts += t.type() == pugi::node_element;
                if (key.empty()) {
                    fault(rel, file->line(row), "a row without a key");
                    continue;
                }
                if (key == "id")
                    columns = texts;
                else if (columns && texts < columns)
                    fault(rel, file->line(row), "'" + key + "' has " + std::to_string(texts) + " of " +
                                                    std::to_string(columns) + " texts");
                // This set belongs to one pack, so a key found in both packs is not a repeat.
                if (!seen.insert(key).second)
                    fault(rel, file->line(row), "'" + key + "' is given twice");
                m_keys.insert(key);
            }
        }
        // The atlas names the content declares where it loads them.
        for (const auto& [rel, file] : m_xml) {
            if (!file->ok)
                continue;
            for (const pugi::xpath_node& found : file->doc.select_nodes("//atlas[@path]")) {
                const pugi::xml_node atlas = found.node();
                const std::string path = atlas.attribute("path").as_string();
                const std::string name = atlas.attribute("name").as_string();
                if (hasMacro(path))
                    continue;
                // The path has to be spelled exactly as the tree index has it. A known atlas gets
                // its declared name, or its path if no name is given, and this overwrites a short
                // name taken from the file. Only known paths are entered, so each name leads to an
                // atlas that was read.
                if (!m_atlases.count(path))
                    fault(rel, file->line(atlas), "no atlas '" + path + "'");
                else
                    m_atlasNames[name.empty() ? path : name] = path;
            }
        }
    }

    // Accepts two forms. "atlas::frame" must match a known atlas name and a frame of that atlas; a
    // plain value may be a file or a frame of any atlas. An empty value is taken as no picture.
    void checkPicture(const XmlFile& file, const pugi::xml_node& node, const std::string& value)
    {
        if (value.empty() || hasMacro(value))
            return;
        if (auto sep = value.find("::"); sep != std::string::npos) {
            const std::string atlas = value.substr(0, sep), frame = value.substr(sep + 2);
            // Names in m_atlasNames lead to existing entries of m_atlases, so the indexing below
            // finds one and does not add an empty atlas.
            auto named = m_atlasNames.find(atlas);
            if (named == m_atlasNames.end())
                fault(file.rel, file.line(node), "no atlas named '" + atlas + "' for the frame '" + value + "'");
            else if (!m_atlases[named->second].count(frame))
                fault(file.rel, file.line(node), "the atlas '" + named->second + "' has no frame '" + frame + "'");
            return;
        }
        if (!exists(value) && !m_looseFrames.count(value))
            fault(file.rel, file.line(node), "no picture or atlas frame '" + value + "'");
    }

    // Puts the folder in front of each listed frame: "[folder:splash::,frames:a.png,b.png]" is
    // checked as "splash::a.png" and "splash::b.png". One value may hold several such lists.
    void checkFrameList(const XmlFile& file, const pugi::xml_node& node, const std::string& value)
    {
        static const std::regex frames(R"(\[folder:([^,\]]*),frames:([^\]]*)\])");
        for (auto it = std::sregex_iterator(value.begin(), value.end(), frames); it != std::sregex_iterator(); ++it)
            for (const std::string& frame : splitList((*it)[2].str()))
                checkPicture(file, node, (*it)[1].str() + frame);
    }

    void checkText(const XmlFile& file, const pugi::xml_node& node, const std::string& value)
    {
        if (hasMacro(value))
            return;
        size_t at = 0;
        // Marks are taken in pairs: in "#ok# #no#" the first pair is at 0 and 3 and gives "ok",
        // and the search goes on at 4. A single mark left over ends the check without a fault.
        while (true) {
            const size_t open = value.find('#', at);
            if (open == std::string::npos)
                return;
            const size_t close = value.find('#', open + 1);
            if (close == std::string::npos)
                return;
            const std::string key = value.substr(open + 1, close - open - 1);
            if (!key.empty() && !m_keys.count(key))
                fault(file.rel, file.line(node), "#" + key + "# is in no language pack");
            at = close + 1;
        }
    }

    void checkReferences(const XmlFile& file)
    {
        // A lambda cannot call itself by name, so it receives itself as an argument. It goes
        // through the elements depth first and judges each attribute by its name.
        auto visit = [&](auto&& self, const pugi::xml_node& node) -> void {
            const std::string property = node.attribute("property").as_string();
            for (const pugi::xml_attribute& a : node.attributes()) {
                const std::string name = a.name(), value = a.as_string();
                // A "value" attribute has a meaning only through the "property" beside it:
                // property="image" makes value a picture, property="text" makes it a text. The
                // image test is on the start of the name, so "imageNormal" counts as well.
                if (name.rfind("image", 0) == 0 || (name == "value" && property.rfind("image", 0) == 0))
                    checkPicture(file, node, value);
                else if (name == "template" || name == "bullet")
                    checkFile(file, node, value);
                else if (name == "text" || (name == "value" && property == "text"))
                    checkText(file, node, value);
                // This stands outside the chain above because a frame list may be in an attribute
                // of any name.
                if (value.find("frames:") != std::string::npos)
                    checkFrameList(file, node, value);
            }
            for (const pugi::xml_node& child : node.children())
                if (child.type() == pugi::node_element)
                    self(self, child);
        };
        visit(visit, file.root());
    }

    void checkFile(const XmlFile& file, const pugi::xml_node& node, const std::string& value)
    {
        if (!value.empty() && !hasMacro(value) && !exists(value))
            fault(file.rel, file.line(node), "no file '" + value + "'");
    }

    // The unit file's root and the roots of its templates, outermost first.
    [[nodiscard]] std::vector<const XmlFile*> unitChain(const XmlFile* file) const
    {
        std::vector<const XmlFile*> chain;
        // The file itself comes first and its nearest template next, so a lookup that stops at the
        // first hit lets a file override its templates. A template that is absent, broken or still
        // a macro ends the chain.
        while (file && chain.size() < kMaxTemplateSteps) {
            chain.push_back(file);
            const std::string next = file->root().attribute("template").as_string();
            file = next.empty() || hasMacro(next) ? nullptr : xml(next);
        }
        return chain;
    }

    // The description is a parameter list whose type entry picks the effect. An unknown or absent
    // type is reported; for a known one, the action files and frames it draws on are checked
    // against the content.
    void checkEffect(const XmlFile& file, const std::string& description)
    {
        if (description.empty() || hasMacro(description))
            return;
        const std::string type = ParamCollection(description).get("type");
        const auto& needs = effectNeeds();
        auto it = std::find_if(needs.begin(), needs.end(), [&](const EffectNeeds& n) { return type == n.type; });
        const pugi::xml_node root = file.root();
        if (it == needs.end()) {
            fault(file.rel, file.line(root), "effect_on_shoot names no effect: '" + description + "'");
            return;
        }
        for (const std::string& path : it->files) {
            // A null here with the file present means that it did not parse, which was reported
            // already. So only an absent file and one with a different kind of root are faults at
            // this point.
            const XmlFile* action = xml(path);
            if (!exists(path))
                fault(file.rel, file.line(root), "the '" + type + "' effect needs the file '" + path + "'");
            else if (action && !action->isAction())
                fault(file.rel, file.line(root), "the '" + type + "' effect needs an action in '" + path + "'");
        }
        for (const std::string& frame : it->frames)
            checkPicture(file, root, frame);
    }

    // Fills m_units with the name, type and layer of each unit file, then checks the units that
    // shoot. The level and data checks look units up here, so this has to come before them.
    void readUnits()
    {
        for (const auto& [rel, file] : m_xml) {
            if (!file->ok || rel.rfind("ini/units/", 0) != 0 || file->isAction())
                continue;
            const auto chain = unitChain(file.get());
            // The first file in the chain that has the attribute decides, even if its value is
            // empty, so a unit can blank out what its template sets.
            auto attribute = [&](const char* name) -> std::string {
                for (const XmlFile* f : chain)
                    if (pugi::xml_attribute a = f->root().attribute(name))
                        return a.as_string();
                return {};
            };
            UnitFileInfo info;
            // Without a name2 in the chain the file's stem is used: "ini/units/towers/x.xml" is
            // the unit "x".
            info.name = attribute("name2");
            if (info.name.empty())
                info.name = fs::path(rel).stem().string();
            info.type = strToUnitType(attribute("unittype"));
            info.layer = strToUnitLayer(attribute("unitlayer"));
            // Stored before the tests below, which skip many files, so that units that do not
            // shoot are known to the other checks as well.
            m_units[rel] = info;
            // Said once, by the file that sets it.
            checkEffect(*file, file->root().attribute("effect_on_shoot").as_string());
            const int line = file->line(file->root());
            const bool shoots = info.type == UnitType::tower || info.type == UnitType::desant ||
                                info.type == UnitType::hero;
            if (!shoots)
                continue;
            // A file that others only use as their template is not built on its own.
            if (fs::path(rel).stem().string() == info.name && isTemplateOnly(rel))
                continue;
            // The machine starts asleep; without this transition it never wakes for a target.
            bool sees = false;
            // The transition may come from the unit's file or from any template in its chain; one
            // sleep element with a seetarget attribute is enough.
            for (const XmlFile* f : chain)
                for (const pugi::xml_node& t : f->root().child("machine_unit").child("transitions").children("sleep"))
                    sees = sees || t.attribute("seetarget");
            if (!sees)
                fault(rel, line, "the machine has no 'sleep' to 'seetarget' transition, so the unit never sees a target");
            if (attribute("allowtargets").empty())
                fault(rel, line, "no allowtargets: the unit may target no layer");
        }
    }

    // True as soon as the root of a parsed file names this path as its template. The attribute is
    // compared as written, without normalising it.
    [[nodiscard]] bool isTemplateOnly(const std::string& rel) const
    {
        for (const auto& [other, file] : m_xml)
            if (file->ok && file->root().attribute("template").as_string() == rel)
                return true;
        return false;
    }

    // Works in two parts: first the index file's own entries are checked against the tree, then
    // the game's storage loads the data and the resulting figures are tested level by level. Both
    // parts add names to m_data, and the second also collects the towers.
    void checkData()
    {
        const std::string rel = "ini/data.xml";
        const XmlFile* index = xml(rel);
        if (!index) {
            if (!exists(rel))
                fault(rel, 0, "the upgrade data is missing");
            return;
        }
        std::map<std::string, std::string> unitFiles;
        std::map<std::string, pugi::xml_node> unitEntries;
        for (const char* list : {"units", "upgrades"}) {
            // Upgrade entries only need an existing file. For units the path and the index entry
            // are kept by name, so that later faults can point at the right file and line. An
            // entry without a path fails the same test.
            for (const pugi::xml_node& entry : index->root().child(list).children()) {
                const std::string path = entry.attribute("path").as_string();
                if (!exists(path))
                    fault(rel, index->line(entry), "no file '" + path + "'");
                else if (std::string(list) == "units") {
                    unitFiles[entry.attribute("name").as_string()] = path;
                    unitEntries[entry.attribute("name").as_string()] = entry;
                }
            }
        }
        // The figures as the game reads them; the loader's own complaints name their file.
        auto& files = engine::FileUtils::shared();
        // These settings go to the shared file utilities and are not put back afterwards, so the
        // build step later in the run works with the same root.
        files.setResourceRoot(m_root.string());
        files.setSearchPaths({""});
        std::vector<std::string> complaints;
        // The sink writes into the local list by reference, so it has to be cleared before this
        // method ends. The echo is off meanwhile, as each complaint comes back as a fault.
        engine::setLogSink([&](std::string_view line) { complaints.emplace_back(line); });
        engine::setLogEcho(false);
        DataStorage& storage = DataStorage::shared();
        storage.load(rel);
        engine::setLogSink({});
        engine::setLogEcho(true);
        for (const std::string& line : complaints)
            fault(rel, 1, "upgrade data: " + line);
        // The getters take a model; giving each call the same default one puts all units on an
        // equal footing.
        const tz::Model none;
        std::map<std::string, UnitType> types;
        // Several files may share a unit name. emplace keeps the type of the first one in path
        // order.
        for (const auto& [unitRel, info] : m_units)
            types.emplace(info.name, info.type);
        for (const auto& [name, unit] : storage.units) {
            if (!unit)
                continue;
            // A unit that has no file of its own in the index is reported against the index
            // itself.
            const std::string file = unitFiles.count(name) ? unitFiles[name] : rel;
            const XmlFile* data = xml(file);
            std::vector<pugi::xml_node> levels;
            if (data)
                for (const pugi::xml_node& level : data->root().child("levels").children())
                    levels.push_back(level);
            // A name without a unit file counts as other, which leaves it the health test and, if
            // it is a user unit, the tests for damage, radius and price.
            const auto type = types.count(name) ? types[name] : UnitType::other;
            for (int level = 1; level <= static_cast<int>(unit->levels.size()); ++level) {
                const int line = data && level <= static_cast<int>(levels.size()) ? data->line(levels[level - 1]) : 1;
                const std::string at = "'" + name + "' level " + std::to_string(level);
                // What has to be above 0 depends on the unit: health for all but bullets, damage
                // and radius for towers and user units, velocity for creeps only.
                if (type != UnitType::bullet && unit->get_health(none, level) <= 0)
                    fault(file, line, at + " has a health of 0");
                if ((type == UnitType::tower || unit->user_unit) && unit->get_damage(none, level) <= 0)
                    fault(file, line, at + " has a damage of 0 and hurts nothing");
                if ((type == UnitType::tower || unit->user_unit) && unit->get_radius(none, level) <= 0)
                    fault(file, line, at + " has a radius of 0 and reaches nothing");
                if (type == UnitType::creep && unit->get_velocity(none, level) <= 0)
                    fault(file, line, at + " has a velocity of 0 and never moves");
            }
            // The number of levels serves as the number of grades when checkKnownFiles works out
            // the file names for each tower.
            if (unit->user_unit)
                m_towers.push_back({name, static_cast<int>(unit->levels.size()),
                                    unitFiles.count(name) ? index->line(unitEntries[name]) : 1});
            if (unit->user_unit)
                for (int level = 1; level <= static_cast<int>(unit->levels.size()); ++level)
                    if (unit->get_cost(none, level) <= 0)
                        fault(file, data ? data->line(data->root()) : 1,
                              "'" + name + "' level " + std::to_string(level) + " has no price");
            m_data.insert(name);
        }
        // Names from the index are added even if the storage has nothing usable for them.
        // Otherwise a unit whose data failed to load would be reported again as having no entry.
        for (const auto& [name, path] : unitFiles)
            m_data.insert(name);
    }

    // The battle builds each bag item from the unit file of its name; without it the item drops nothing.
    void checkBagItems()
    {
        const std::string rel = "ini/gamescene/skillsmenu.xml";
        const XmlFile* panel = xml(rel);
        if (!panel)
            return;
        // The name is used as it stands: an item "bomb" needs ini/units/bomb.xml.
        for (const pugi::xml_node& item : panel->root().child("boxitems").children("item")) {
            const std::string unit = std::string("ini/units/") + item.attribute("name").as_string() + ".xml";
            if (!exists(unit))
                fault(rel, panel->line(item), "no unit file " + unit + " for the bag item");
        }
    }

    void checkLevels()
    {
        // The levels manager counts levels from map0.xml up to the first missing file.
        static const std::regex mapName(R"(ini/maps/map(\d+)\.xml)");
        std::map<int, const XmlFile*> maps;
        for (const auto& [rel, file] : m_xml) {
            std::smatch m;
            // At most eight digits are accepted, so the number fits an int and atoi cannot
            // overflow.
            if (std::regex_match(rel, m, mapName) && m[1].str().size() < 9)
                maps[std::atoi(m[1].str().c_str())] = file.get();
        }
        int count = 0;
        // With maps 0, 1 and 3 the count stops at 2, so map 3 is reported as never offered. Its
        // content is checked all the same in the loop below.
        while (count < kMaxLevels && maps.count(count))
            ++count;
        // Kept for checkKnownFiles, which looks for the files that go with each counted level.
        m_levelCount = count;
        for (const auto& [index, file] : maps) {
            if (index >= count)
                fault(file->rel, 1,
                      "level " + std::to_string(index) + " is never offered: levels are counted from map0.xml up to the first "
                      "missing file, and " + (count == kMaxLevels ? std::string("at most 50 are read")
                                                                  : "ini/maps/map" + std::to_string(count) + ".xml is missing"));
            if (file->ok)
                checkLevel(*file);
        }

        auto mapFile = [](int index) { return "ini/maps/map" + std::to_string(index) + ".xml"; };
        const std::string rewardsRel(LevelsManager::kRewardsFile);
        // An entry without an index reads as level 0. The rewards file may be absent here without
        // a fault.
        if (const XmlFile* rewards = xml(rewardsRel))
            for (const pugi::xml_node& level : rewards->root().children("level"))
                if (const int index = level.attribute("index").as_int(0); index >= count)
                    fault(rewardsRel, rewards->line(level),
                          "level " + std::to_string(index) + " has no map file within the levels read (" +
                              mapFile(index) + "), so its rewards are never paid");

        const std::string depsRel(LevelsManager::kDependenciesFile);
        const XmlFile* deps = xml(depsRel);
        if (!deps)
            return;
        std::set<int> listed;
        for (const pugi::xml_node& level : deps->root().children()) {
            if (level.type() != pugi::node_element)
                continue;
            const int index = level.attribute("index").as_int(0);
            const int line = deps->line(level);
            const std::string name = "level " + std::to_string(index);
            if (index >= count)
                fault(depsRel, line, name + " has no map file within the levels read (" + mapFile(index) + ")");
            if (!listed.insert(index).second)
                fault(depsRel, line, name + " is listed twice");
            // A level may only wait for an earlier one. With 10 maps, level 5 with "3,7" is fine
            // for 3 and at fault for 7; a dependency on 12 is reported as having no map instead,
            // since that test comes first.
            for (const std::string& d : splitList(level.attribute("dependencies").as_string())) {
                const int on = std::atoi(d.c_str());
                if (on >= count)
                    fault(depsRel, line, name + " depends on level " + d + ", which has no map file (" + mapFile(on) + ")");
                else if (on >= index)
                    fault(depsRel, line, name + " depends on level " + d + ", which is not before it, so nothing waits");
            }
        }
    }

    // The name goes into the path unchanged, so one with a folder in it works too. It also serves
    // for the units placed on a level. Null means that no parsed unit file has this path, and
    // callers test for it before they use the layer or name.
    [[nodiscard]] const UnitFileInfo* creep(const std::string& name) const
    {
        auto it = m_units.find("ini/units/" + name + ".xml");
        return it == m_units.end() ? nullptr : &it->second;
    }

    // Routes are read first, as the placed units and the waves are checked against them. Faults
    // are collected and the check goes on, so one bad route does not hide the rest of the level.
    void checkLevel(const XmlFile& file)
    {
        const pugi::xml_node root = file.root();
        std::map<int, RouteInfo> byIndex;
        for (const pugi::xml_node& r : root.child("routes").children()) {
            if (r.type() != pugi::node_element)
                continue;
            RouteInfo info;
            info.index = r.attribute("name").as_int(0);
            info.layer = strToUnitLayer(r.attribute("type").as_string());
            const char* lanes[] = {"main", "left", "right"};
            // A lane that is absent gives an empty node without children, so its count stays 0.
            for (int i = 0; i < 3; ++i)
                for (const pugi::xml_node& p : r.child(lanes[i]).children())
                    info.lanes[i] += p.type() == pugi::node_element;
            // The first route with an index is kept and a second one only reported, which also
            // leaves the second one's lanes untested.
            if (!byIndex.emplace(info.index, info).second)
                fault(file.rel, file.line(r), "a second route with the index " + std::to_string(info.index));
            else if (info.lanes[0] == 0)
                fault(file.rel, file.line(r), "route " + std::to_string(info.index) + " has no main lane");
        }
        // Waves pick a route by its place in this list, which is ordered by index: with routes
        // named 1, 2 and 5, a wave's route index 2 means the route named 5. Placed units go by the
        // name itself, so the two numberings must not be mixed up.
        std::vector<RouteInfo> routes;
        for (const auto& [index, info] : byIndex)
            routes.push_back(info);
        for (const char* mode : {"normal", "hard"}) {
            // A mode without an element of its own takes its settings from the root, so a level
            // with neither element and no lives is reported once for each mode.
            const pugi::xml_node params = root.child(mode) ? root.child(mode) : root;
            if (params.attribute("healths").as_int(0) <= 0)
                fault(file.rel, file.line(params), std::string("in ") + mode +
                                                       " mode the level starts with no lives, so it is lost at once");
        }
        if (!root.child("routes"))
            fault(file.rel, file.line(root), "no routes");
        if (!root.child("towerplaces"))
            fault(file.rel, file.line(root), "no tower places");

        for (const pugi::xml_node& d : root.child("decorations").children()) {
            // The element's name is the file's name: a "tree" element needs
            // ini/maps/animations/tree.xml.
            const std::string decor = "ini/maps/animations/" + std::string(d.name()) + ".xml";
            if (d.type() == pugi::node_element && !exists(decor))
                fault(file.rel, file.line(d), "no decoration file " + decor);
        }

        for (const char* unitsName : {"units", "units_hard"}) {
            for (const pugi::xml_node& u : root.child(unitsName).children()) {
                if (u.type() != pugi::node_element)
                    continue;
                const std::string name = u.attribute("name").as_string();
                const UnitFileInfo* unit = creep(name);
                if (!unit)
                    fault(file.rel, file.line(u), "no unit file ini/units/" + name + ".xml");
                else if (!m_data.count(unit->name))
                    fault(file.rel, file.line(u), "the unit '" + name + "' has no entry in the upgrade data, so it is never built");
                // Checked only if the attribute is there, and against the route names rather than
                // their places in the list.
                if (pugi::xml_attribute route = u.attribute("routeindex"); route && !byIndex.count(route.as_int()))
                    fault(file.rel, file.line(u), "no route with the index " + std::string(route.as_string()));
            }
        }

        for (const char* wavesName : {"waves", "waves_hard"}) {
            const pugi::xml_node waves = root.child(wavesName);
            if (!waves) {
                // The normal waves are required; a level without waves_hard is accepted.
                if (std::string(wavesName) == "waves")
                    fault(file.rel, file.line(root), "no waves");
                continue;
            }
            bool started = false;
            for (const pugi::xml_node& wave : waves.children()) {
                if (wave.type() != pugi::node_element)
                    continue;
                // Elements ahead of the first "wave" are skipped, and from there on elements of
                // any name are taken as waves. A wave marked dev is not checked, but it still
                // counts as the first one.
                started = started || std::string(wave.name()) == "wave";
                if (!started || wave.attribute("dev").as_bool())
                    continue;
                checkWave(file, wave, routes);
            }
        }
    }

    // First turns the three ways of writing a wave, by template, by count or by child elements,
    // into one list of creeps, then runs the same tests on that list. The template goes before the
    // count, and the count before the children.
    void checkWave(const XmlFile& file, const pugi::xml_node& wave, const std::vector<RouteInfo>& routes)
    {
        // One creep after the wave's defaults are applied. The node is where a fault is reported;
        // for creeps from a template or a count it is the wave itself.
        struct Creep {
            std::string name;
            float healthRate;
            int routeIndex;
            std::string subType;
            pugi::xml_node node;
        };
        const std::string name = wave.attribute("name").as_string();
        const float rate = wave.attribute("healthrate").as_float(0);
        const int route = wave.attribute("routeindex").as_int(0);
        const std::string sub = wave.attribute("routesubtype").as_string("random");
        std::vector<Creep> creeps;
        const std::string templ = wave.attribute("template").as_string();
        if (!templ.empty()) {
            if (!hasMacro(templ) && !exists(templ))
                fault(file.rel, file.line(wave), "no wave template '" + templ + "', so the wave brings no creeps");
            // The wave's name and a health rate other than 0 replace those of each template entry.
            // The route is the wave's, while the lane comes from the entry. A template that is
            // absent, broken or a macro adds no creeps, so nothing more is tested.
            if (const XmlFile* t = xml(templ))
                for (const pugi::xml_node& e : t->root().children())
                    if (e.type() == pugi::node_element)
                        creeps.push_back({name.empty() ? e.attribute("name").as_string() : name,
                                          rate != 0 ? rate : e.attribute("healthrate").as_float(0), route,
                                          e.attribute("routesubtype").as_string("random"), wave});
        } else if (wave.attribute("count").as_int(0) > 0) {
            // The creeps of a counted wave are alike, so one entry stands for them all.
            creeps.push_back({name, rate, route, sub, wave});
        } else {
            for (const pugi::xml_node& c : wave.children()) {
                if (c.type() != pugi::node_element)
                    continue;
                std::string own = c.attribute("routesubtype").as_string("random");
                std::string cname = c.attribute("name").as_string();
                float crate = c.attribute("healthrate").as_float(0);
                int croute = c.attribute("routeindex").as_int(0);
                // The creep's own value goes first, and 0 means not given: in a wave with route 1,
                // a creep with routeindex 0 gets route 1. The lane is taken from the creep only if
                // it is main, left or right; otherwise the wave's applies.
                creeps.push_back({cname.empty() ? name : cname, crate != 0 ? crate : rate, croute != 0 ? croute : route,
                                  own == "main" || own == "left" || own == "right" ? own : sub, c});
            }
        }
        for (const Creep& c : creeps) {
            const int line = file.line(c.node);
            const UnitFileInfo* unit = creep(c.name);
            // Without a name the other tests would only repeat the same mistake in other words, so
            // the creep is left here.
            if (c.name.empty()) {
                fault(file.rel, line, "a wave creep without a name");
                continue;
            }
            if (!unit)
                fault(file.rel, line, "no unit file ini/units/" + c.name + ".xml for the creep '" + c.name + "'");
            else if (!m_data.count(unit->name))
                fault(file.rel, line, "the creep '" + c.name + "' has no entry in the upgrade data, so it is never built");
            if (c.healthRate <= 0)
                fault(file.rel, line, "the creep '" + c.name + "' has no health rate, so it comes with no health");
            // Guards the indexing below: a negative or too large index must not reach the list of
            // routes. With 2 routes, 0 and 1 are valid.
            if (c.routeIndex < 0 || c.routeIndex >= static_cast<int>(routes.size())) {
                fault(file.rel, line, "route index " + std::to_string(c.routeIndex) + " does not exist (the level has " +
                                          std::to_string(routes.size()) + " routes)");
                continue;
            }
            const RouteInfo& r = routes[static_cast<size_t>(c.routeIndex)];
            if (unit && r.layer != unit->layer)
                fault(file.rel, line, "route index " + std::to_string(c.routeIndex) + " is for " + unitLayerToStr(r.layer) +
                                          " units, so the " + unitLayerToStr(unit->layer) + " creep '" + c.name +
                                          "' goes to another route or none");
            // Any word other than the three lanes counts as random. Such a creep may be sent to
            // either side, so both side lanes need points; one bound for "left" needs only the
            // left lane.
            const bool random = c.subType != "main" && c.subType != "left" && c.subType != "right";
            // These numbers are the places of left and right in RouteInfo's lanes. The main lane
            // is 0 and was tested with the routes.
            for (int lane : {1, 2}) {
                const char* laneName = lane == 1 ? "left" : "right";
                if (r.lanes[lane] == 0 && (random || c.subType == laneName))
                    fault(file.rel, line, "the wave sends '" + c.name + "' to the " + laneName + " lane of route index " +
                                              std::to_string(c.routeIndex) + ", which has none");
            }
        }
    }

    // The files the game opens by names of its own; one a content file leads to
    // (a level, a tower in the upgrade data) is said at the line that does.
    void checkKnownFiles()
    {
        // A known name may be a plain path or a pattern to be filled in for each tower and grade
        // or for each level. m_towers and m_levelCount must be set by then; if they are empty, the
        // patterns expand to nothing.
        for (const KnownFile& known : knownFiles()) {
            const bool required = known.need == KnownFile::Need::required;
            // The entry's need decides how an absent file is reported: as a fault if it is
            // required, else as a warning that does not fail the run.
            auto missing = [&](const std::string& file, int line, const std::string& message) {
                if (required)
                    fault(file, line, message);
                else
                    warning(file, line, message);
            };
            const std::string& name = known.name;
            // An entry tied to an attribute is skipped if no parsed file uses that attribute, as
            // nothing would then ask for the file.
            if (!known.onlyWith.empty() && !anyFileSets(known.onlyWith))
                continue;
            if (const size_t at = name.find("{tower}{grade}"); at != std::string::npos) {
                for (const Tower& tower : m_towers)
                    for (int grade = 1; grade <= tower.grades; ++grade) {
                        // Both placeholders are replaced in one go, and grades count from 1:
                        // "a/{tower}{grade}.png" for a tower "bow" with 2 grades asks for
                        // a/bow1.png and a/bow2.png.
                        const std::string file = name.substr(0, at) + tower.name + std::to_string(grade) +
                                                 name.substr(at + std::string_view("{tower}{grade}").size());
                        if (!exists(file))
                            missing(DataStorage::kFile, tower.line,
                                    "the tower '" + tower.name + "' has " + std::to_string(tower.grades) +
                                        " grades, but " + file + " is missing, so " + known.without);
                    }
                continue;
            }
            const size_t level = name.find("{level}"), map = name.find("{map}");
            if (level == std::string::npos && map == std::string::npos) {
                if (!exists(name))
                    missing(name, 0, "missing, so " + known.without);
                continue;
            }
            // The map files themselves are counted, and said, by the level check.
            if (level != std::string::npos && name.rfind("ini/maps/map", 0) == 0)
                continue;
            for (int i = 0; i < m_levelCount; ++i) {
                // {level} counts from 0 and {map} from 1, so the first level looks for 0 in the
                // one and 1 in the other. The 7 and 5 are the lengths of the placeholders and have
                // to follow any change of their spelling.
                const std::string file = level != std::string::npos
                                             ? name.substr(0, level) + std::to_string(i) + name.substr(level + 7)
                                             : name.substr(0, map) + std::to_string(i + 1) + name.substr(map + 5);
                if (!exists(file))
                    missing(file, 0, "missing for level " + std::to_string(i) + ", so " + known.without);
            }
        }
    }

    // Asks each parsed document for any element with this attribute and stops at the first hit.
    // The name is put into the XPath query as it is, so it has to be a plain attribute name.
    [[nodiscard]] bool anyFileSets(const std::string& attribute) const
    {
        const std::string query = "//*[@" + attribute + "]";
        for (const auto& [rel, file] : m_xml)
            if (file->ok && file->doc.select_node(query.c_str()))
                return true;
        return false;
    }

    // Sounds are named by macros: ini/sounds.xml gives each its file, node files
    // and the game's code play them by name.
    void checkSounds()
    {
        const std::string rel = "ini/sounds.xml";
        // The folders and extensions come from the game's own constants, so that a sound's value
        // expands to a path that can be looked up in the content.
        std::map<std::string, std::string> macros = {{"sound_dir", std::string(kPathSound)},
                                                     {"sound_ext", std::string(kSoundsEXT)},
                                                     {"music_dir", std::string(kPathMusic)},
                                                     {"music_ext", std::string(kMusicEXT)}};
        const XmlFile* sounds = xml(rel);
        if (!sounds)
            return; // missing: said with the known files
        std::set<std::string> defined;
        for (const pugi::xml_node& param : sounds->root().children()) {
            if (param.type() != pugi::node_element)
                continue;
            const std::string name = param.attribute("name").as_string();
            const std::string value = expand(param.attribute("value").as_string(), macros);
            // Added as the list is read, so a sound can build on one above it but not on one
            // below.
            macros[name] = value;
            defined.insert(name);
            // A macro still in the value after expansion was not known, so there is no path to
            // look for.
            if (value.empty() || hasMacro(value))
                fault(rel, sounds->line(param), "the sound '" + name + "' names no file: '" + value + "'");
            else if (!exists(value))
                fault(rel, sounds->line(param), "the sound '" + name + "' is " + value + ", which does not exist");
        }
        // Compared with the sounds from the file only; the four built-in macros do not count as
        // sounds.
        for (const std::string& name : knownSounds())
            if (!defined.count(name))
                fault(rel, 0, "no sound '" + name + "', which the game plays by that name");
        // Matches a value that is one macro from end to end. A sound attribute written any other
        // way, as a path for instance, is not judged here.
        static const std::regex single(R"(^##([A-Za-z0-9_]+)##$)");
        for (const auto& [other, file] : m_xml) {
            if (!file->ok)
                continue;
            for (const pugi::xpath_node& found : file->doc.select_nodes("//*[@sound]")) {
                const std::string value = found.node().attribute("sound").as_string();
                std::smatch m;
                if (std::regex_match(value, m, single) && !macros.count(m[1].str()))
                    fault(other, file->line(found.node()), "##" + m[1].str() + "## is no sound of " + rel);
            }
        }
    }

    // Replaces the first pair of marks at each step and searches again from the start, so a macro
    // may lead to another: with a = "##b##" and b = "x", "##a##.e" becomes "##b##.e" and then
    // "x.e". An unknown name stops the work and leaves its marks in the text, by which checkSounds
    // notices it.
    [[nodiscard]] static std::string expand(std::string text, const std::map<std::string, std::string>& macros)
    {
        for (int step = 0; step < kMaxTemplateSteps; ++step) {
            const size_t open = text.find("##");
            const size_t close = open == std::string::npos ? open : text.find("##", open + 2);
            if (close == std::string::npos)
                break;
            auto it = macros.find(text.substr(open + 2, close - open - 2));
            if (it == macros.end())
                break;
            text.replace(open, close + 2 - open, it->second);
        }
        return text;
    }

    // Files read by code rather than built as nodes.
    [[nodiscard]] static bool isDataFile(const std::string& rel)
    {
        static const char* const prefixes[] = {"ini/units/", "ini/maps/", "ini/data", "ini/level_", "ini/sounds.xml",
                                               "ini/textures.xml", "ini/achievements.xml", "ini/gameparams.xml",
                                               "ini/tutorial/", "ini/quests/", "ini/chest.xml"};
        // What lies outside ini/ counts as data too, so the build step leaves it alone.
        if (rel.rfind("ini/", 0) != 0)
            return true;
        // Only the start of the path is compared, so "ini/data" covers ini/data.xml as well as
        // files in a folder ini/data/.
        return std::any_of(std::begin(prefixes), std::end(prefixes),
                           [&](const char* p) { return rel.rfind(p, 0) == 0; });
    }

    // Runs one build with the engine's log diverted into a list, then reports each line at the
    // root of the file being built. The build must return whether it succeeded, as a failure may
    // come without a log line.
    template <class Build>
    void complaintsOf(const XmlFile& file, Build&& build)
    {
        std::vector<std::string> lines;
        engine::setLogSink([&](std::string_view line) { lines.emplace_back(line); });
        engine::setLogEcho(false);
        const bool built = build();
        // The sink refers to the local list, so it is taken away before the list goes out of use,
        // and the echo is turned back on for the messages that follow.
        engine::setLogSink({});
        engine::setLogEcho(true);
        const int line = file.line(file.root());
        for (const std::string& text : lines) {
            // Pictures are checked above against every atlas; built alone, a file lacks the atlases its screen loads first.
            if (text.rfind("TextureCache:", 0) == 0 || text.rfind("Sprite", 0) == 0)
                continue;
            fault(file.rel, line, "when built: " + text);
        }
        if (!built)
            fault(file.rel, line, "cannot be built");
    }

    // The atlases its frames come from are loaded first, as the screen that plays it does.
    void buildAction(const XmlFile& file)
    {
        // Takes the atlas name out of "[folder:splash::,": the match needs the double colon, so a
        // plain folder is passed over.
        static const std::regex folder(R"(\[folder:([^,\]:]*)::)");
        const std::string value = file.root().attribute("value").as_string();
        for (auto it = std::sregex_iterator(value.begin(), value.end(), folder); it != std::sregex_iterator(); ++it)
            if (auto named = m_atlasNames.find((*it)[1].str()); named != m_atlasNames.end())
                ImageManager::shared().load_plist(named->second, named->first);
        // Built after the atlases are loaded; the result is tested for null and then dropped.
        complaintsOf(file, [&] { return bool(xmlLoader::load_action_from_file(file.rel)); });
    }

    // Each file is built in the way that suits its kind: actions, then unit files, then nodes. The
    // order of the tests matters, because an action may lie in the units' folder and must not be
    // built as a unit.
    void buildEverything()
    {
        for (const auto& [rel, file] : m_xml) {
            if (!file->ok)
                continue;
            if (file->isAction()) {
                buildAction(*file);
                continue;
            }
            if (rel.rfind("ini/units/", 0) == 0) {
                // Files that only serve as templates of others are built through them.
                if (isTemplateOnly(rel))
                    continue;
                const fs::path path(rel);
                complaintsOf(*file, [&] {
                    // The unit loader takes the folder and the file name apart:
                    // "ini/units/a/b.xml" is passed as "ini/units/a" and "b.xml".
                    return bool(Unit::create(path.parent_path().generic_string(), path.filename().string()));
                });
                continue;
            }
            // A root without a type is loaded by code into a node of its own class.
            bool typed = false;
            // The type may come from a template, so the whole chain is searched.
            for (const XmlFile* f : unitChain(file.get()))
                typed = typed || !std::string(f->root().attribute("type").as_string()).empty();
            if (isDataFile(rel) || !typed)
                continue;
            // A named copy: a structured binding cannot be captured by every compiler we build with.
            const std::string& node = rel;
            complaintsOf(*file, [&] { return bool(xmlLoader::load_node(node)); });
        }
    }

    fs::path m_root;
    bool m_build = false;
    // Held by pointer, because an XML document cannot be copied and the checks pass around
    // addresses of these files. The keys are generic paths relative to the content root.
    std::map<std::string, std::unique_ptr<XmlFile>> m_xml;
    std::map<std::string, std::set<std::string>> m_atlases; // file -> frames
    std::map<std::string, std::string> m_atlasNames;        // name -> file
    // Frame names of all atlases together, for values that give no atlas.
    std::set<std::string> m_looseFrames;
    std::set<std::string> m_keys;
    // Names of units that have upgrade data, by the unit's own name and not its file.
    std::set<std::string> m_data;
    std::map<std::string, UnitFileInfo> m_units; // by file
    struct Tower {
        std::string name;
        int grades = 0;
        int line = 1; // of its entry in the upgrade data
    };
    std::vector<Tower> m_towers;
    int m_levelCount = 0;
    std::vector<ContentFault> m_faults;
};

} // namespace

// Each call makes a new checker, so no indexes carry over. The engine's shared file settings and
// data storage do, as checkData changes them.
std::vector<ContentFault> validateContent(const fs::path& contentDir, bool build)
{
    return Checker(contentDir, build).run();
}

// Faults go to standard output and the summary to the error stream, so the list can be piped on
// its own. The result suits an exit code: 0 if there are at most warnings, 1 otherwise.
int runValidate(const fs::path& contentDir, bool build)
{
    const auto faults = validateContent(contentDir, build);
    size_t warnings = 0;
    for (const ContentFault& f : faults) {
        std::printf("%s\n", f.text().c_str());
        warnings += f.warning;
    }
    // Flushed before the summary, so that the list comes out ahead of it when both streams end up
    // in the same place.
    std::fflush(stdout);
    // Warnings are part of the list, so they are taken off: 5 entries with 2 warnings make 3
    // faults.
    const size_t count = faults.size() - warnings;
    std::fprintf(stderr, "validate: %zu fault%s, %zu warning%s in %s\n", count, count == 1 ? "" : "s", warnings,
                 warnings == 1 ? "" : "s", contentDir.string().c_str());
    return count == 0 ? 0 : 1;
}

} // namespace host
