/*
 * Checks the shop's content and adds what it finds to the caller's fault list. The catalogue is
 * read first and its full product names are gathered in a set; the bank's entries are then looked
 * up in that set, so the two steps cannot be swapped. Both files go through one reader that keeps
 * the plain text beside the parsed tree, which lets a fault give a line number. Pictures are only
 * tested for being there.
 */
#include "host/StoreCheck.h"

#include "progress/store/ProtectedFiles.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace host {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCatalogue = "ini/store.xml";
constexpr const char* kBankParams = "ini/layers/bank/default_params.xml";
constexpr const char* kPictures[] = {"images/bonusbreak/card.png", "images/bonusbreak/skip.png"};

// A document with its text, so a fault can name its line.
struct File {
    std::string text;
    pugi::xml_document doc;
    [[nodiscard]] int line(const pugi::xml_node& node) const
    {
        const auto end = text.begin() + std::clamp<ptrdiff_t>(node.offset_debug(), 0, static_cast<ptrdiff_t>(text.size()));
        return 1 + static_cast<int>(std::count(text.begin(), end, '\n'));
    }
    [[nodiscard]] pugi::xml_node root() const { return doc.document_element(); }
};

// Unparsable files are the general check's to report. Read as the game reads
// them: a file that ships protected is unmasked first.
bool read(const fs::path& path, File& file)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string raw = bytes.str();
    const CryptoData data(raw.begin(), raw.end());
    const CryptoData plain = isEncodedData(data) ? decode(data) : data;
    file.text.assign(plain.begin(), plain.end());
    return file.doc.load_buffer(file.text.data(), file.text.size()) && file.root();
}

// The whole text must be a number: "12x" fails as strtod stops at the x. With whole set, 2.5 fails
// because cutting it to 2 changes it.
bool isAmount(const char* text, bool whole)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return *end == '\0' && value >= 0 && (!whole || value == static_cast<double>(static_cast<long long>(value)));
}

} // namespace

void checkStoreFiles(const fs::path& contentDir, std::vector<ContentFault>& faults)
{
    std::error_code ec;
    for (const char* picture : kPictures)
        if (!fs::is_regular_file(contentDir / picture, ec))
            faults.push_back({picture, 0, "missing: the bonus break that stands in for videos shows without it", true});

    // A missing catalogue is the known files' to report.
    std::set<std::string> ids;
    File catalogue;
    if (read(contentDir / kCatalogue, catalogue)) {
        // The prefix is part of the product's full name: "a." and "gems" are kept as "a.gems", and
        // that is what the bank has to write.
        const std::string prefix = catalogue.root().attribute("prefix").as_string();
        for (pugi::xml_node product : catalogue.root().children("product")) {
            const std::string name = product.attribute("name").as_string();
            const int line = catalogue.line(product);
            if (name.empty())
                faults.push_back({kCatalogue, line, "a product without a name"});
            else if (!ids.insert(prefix + name).second)
                faults.push_back({kCatalogue, line, "the product '" + name + "' is listed twice"});
            if (!isAmount(product.attribute("price").as_string(nullptr), false))
                faults.push_back({kCatalogue, line, "the product '" + name + "' needs a price of 0 or more"});
        }
    }

    File bank;
    if (!read(contentDir / kBankParams, bank))
        return;
    for (pugi::xml_node product : bank.root().children()) {
        const std::string name = product.attribute("name").as_string();
        const int line = bank.line(product);
        // With no catalogue names to compare against, this test is skipped, or each bank entry
        // would be a fault.
        if (!ids.empty() && !ids.count(name))
            faults.push_back({kBankParams, line, "'" + name + "' is not a product of " + std::string(kCatalogue)});
        // An entry without a value reads as "0" and passes.
        if (!isAmount(product.attribute("value").as_string("0"), true))
            faults.push_back({kBankParams, line, "'" + name + "' needs a whole amount of 0 or more"});
    }
}

} // namespace host
