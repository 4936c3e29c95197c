// The sanitizer builds test the code that ships: no source of the game, the
// engine or the host picks another implementation when a sanitizer is on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Looks for the names as plain text in each .cpp and .h file under the listed folders, so a
// mention inside a comment or a string counts too.
TEST(SameCodeSanitized, NoSourceAsksWhetherASanitizerIsOn)
{
    namespace fs = std::filesystem;
    // Macros GCC predefines and feature names Clang's __has_feature takes, the usual ways for code
    // to ask about a sanitizer.
    const char* const markers[] = {"__SANITIZE_ADDRESS__", "__SANITIZE_HWADDRESS__", "address_sanitizer",
                                   "memory_sanitizer", "thread_sanitizer", "__SANITIZE_THREAD__"};
    std::vector<std::string> asking;
    int read = 0;
    for (const char* folder : {"engine", "framework", "units", "battle", "progress", "economy", "editor", "services",
                               "app", "host"}) {
        const fs::path root = fs::path(SW_SOURCE_DIR) / folder;
        if (!fs::exists(root))
            continue;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
                continue;
            ++read;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            for (const char* marker : markers)
                if (text.str().find(marker) != std::string::npos)
                    asking.push_back(fs::relative(entry.path(), SW_SOURCE_DIR).string() + ": " + marker);
        }
    }
    // Reading nothing would also leave the list of findings empty, for instance with a wrong
    // SW_SOURCE_DIR whose folders are all skipped above; the count rules that out.
    EXPECT_GT(read, 100);
    EXPECT_EQ(asking, std::vector<std::string>{});
}

} // namespace
