#include "engine/resources/FileUtils.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <filesystem>

using engine::FileUtils;

class Files : public sw_test::HeadlessTest {};

TEST_F(Files, SearchPathsAreTriedInOrder)
{
    namespace fs = std::filesystem;
    std::string root = writableDir() + "root/";
    fs::create_directories(root + "ru/ini");
    fs::create_directories(root + "ini");
    fs::create_directories(root + "generated");
    auto& files = FileUtils::shared();
    files.writeStringToFile("localised", root + "ru/ini/a.xml");
    files.writeStringToFile("plain", root + "ini/a.xml");
    files.writeStringToFile("plain-b", root + "ini/b.xml");
    files.writeStringToFile("generated-c", root + "generated/c.xml");
    files.setResourceRoot(root);
    files.setSearchPaths({"ru", "", "generated"});

    EXPECT_EQ(files.getStringFromFile("ini/a.xml"), "localised");
    EXPECT_EQ(files.getStringFromFile("ini/b.xml"), "plain-b");
    EXPECT_EQ(files.getStringFromFile("c.xml"), "generated-c");
    EXPECT_EQ(files.fullPathForFilename("ini/missing.xml"), "");
    EXPECT_EQ(files.getStringFromFile("ini/missing.xml"), "");
    EXPECT_TRUE(files.isDirectoryExist("ini"));

    files.setSearchPaths({"", "ru"});
    EXPECT_EQ(files.getStringFromFile("ini/a.xml"), "plain");
    // Absolute paths bypass the search.
    EXPECT_EQ(files.getStringFromFile(root + "ru/ini/a.xml"), "localised");
    EXPECT_TRUE(files.removeFile(root + "ru/ini/a.xml"));
    EXPECT_FALSE(files.isFileExist(root + "ru/ini/a.xml"));
}
