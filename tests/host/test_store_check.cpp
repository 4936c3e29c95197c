// The validator on the store's files: each fault at its file and line.
#include "host/StoreCheck.h"
#include "progress/store/ProtectedFiles.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace {
namespace fs = std::filesystem;

// Checks host::checkStoreFiles against small content trees written into a temporary directory. A
// test writes the catalogue and the bank file, runs the check and compares the fault texts, in
// order, with an expected list. One test uses plain files and looks at warnings too; the other
// masks the bank file first and looks at errors. Each test makes its own tree and removes it at
// the end, so they share nothing.
TEST(StoreCheck, CatalogueAndBankFaultsAreNamedAtTheirLines)
{
    // mkdtemp writes the real name over the six X's in place, so the string has to be writable and
    // root is built after the call.
    std::string dir = (fs::temp_directory_path() / "sw-store-XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    const fs::path root(dir);
    fs::create_directories(root / "ini/layers/bank");
    std::ofstream(root / "ini/store.xml") << "<store prefix=\"p.\">\n"
                                             "  <product name=\"gold1\" price=\"0.99\"/>\n"
                                             "  <product name=\"gold1\" price=\"1.99\"/>\n"
                                             "  <product name=\"gold2\" price=\"free\"/>\n"
                                             "  <product price=\"1\"/>\n"
                                             "</store>\n";
    std::ofstream(root / "ini/layers/bank/default_params.xml") << "<params>\n"
                                                                  "  <product name=\"p.gold1\" value=\"100\"/>\n"
                                                                  "  <product name=\"p.gold9\" value=\"100\"/>\n"
                                                                  "  <product name=\"p.gold2\" value=\"2.5\"/>\n"
                                                                  "</params>\n";
    std::vector<host::ContentFault> faults;
    host::checkStoreFiles(root, faults);
    std::vector<std::string> said;
    for (const host::ContentFault& f : faults)
        said.push_back(f.text());
    EXPECT_EQ(said, (std::vector<std::string>{
                        "images/bonusbreak/card.png:0: warning: missing: the bonus break that stands in for videos shows without it",
                        "images/bonusbreak/skip.png:0: warning: missing: the bonus break that stands in for videos shows without it",
                        "ini/store.xml:3: the product 'gold1' is listed twice",
                        "ini/store.xml:4: the product 'gold2' needs a price of 0 or more",
                        "ini/store.xml:5: a product without a name",
                        "ini/layers/bank/default_params.xml:3: 'p.gold9' is not a product of ini/store.xml",
                        "ini/layers/bank/default_params.xml:4: 'p.gold2' needs a whole amount of 0 or more",
                    }));
    std::error_code ec;
    fs::remove_all(root, ec);
}

// The game unmasks a protected file; so does the check, and its lines are the plain text's.
TEST(StoreCheck, AProtectedBankFileIsCheckedAsTheGameReadsIt)
{
    std::string dir = (fs::temp_directory_path() / "sw-store-XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    const fs::path root(dir);
    fs::create_directories(root / "ini/layers/bank");
    std::ofstream(root / "ini/store.xml") << "<store prefix=\"p.\">\n  <product name=\"gold1\" price=\"0.99\"/>\n</store>\n";
    const std::string params = "<params>\n"
                               "  <product name=\"p.gold1\" value=\"100\"/>\n"
                               "  <product name=\"p.gold1\" value=\"-5\"/>\n"
                               "</params>\n";
    const CryptoData masked = encode(CryptoData(params.begin(), params.end()), 77);
    // Masked bytes can include zeros and line ends, so they go out in binary mode with an explicit
    // length.
    std::ofstream(root / "ini/layers/bank/default_params.xml", std::ios::binary)
        .write(reinterpret_cast<const char*>(masked.data()), static_cast<std::streamsize>(masked.size()));
    std::vector<host::ContentFault> faults;
    host::checkStoreFiles(root, faults);
    std::vector<std::string> said;
    // This tree lacks the bonus break pictures too; their warnings are left out to keep the list
    // to the bank file's errors.
    for (const host::ContentFault& f : faults)
        if (!f.warning)
            said.push_back(f.text());
    EXPECT_EQ(said, (std::vector<std::string>{"ini/layers/bank/default_params.xml:3: 'p.gold1' needs a whole amount of 0 or more"}));
    std::error_code ec;
    fs::remove_all(root, ec);
}

} // namespace
