/*
 * Checks how FileUtils turns a relative name into a file: the search paths are tried in order
 * below the resource root, and the first match wins. Real files are created in the fixture's
 * writable folder, then looked up under changing search paths and after being added or removed.
 */
#include "engine/resources/FileUtils.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <cstdio>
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
    // The empty entry stands for the root itself. The file a.xml exists under both ru and the
    // root, so the order decides, while b.xml and c.xml each have a single home.
    files.setSearchPaths({"ru", "", "generated"});

    EXPECT_EQ(files.getStringFromFile("ini/a.xml"), "localised");
    EXPECT_EQ(files.getStringFromFile("ini/b.xml"), "plain-b");
    EXPECT_EQ(files.getStringFromFile("c.xml"), "generated-c");
    EXPECT_EQ(files.fullPathForFilename("ini/missing.xml"), "");
    EXPECT_EQ(files.getStringFromFile("ini/missing.xml"), "");
    EXPECT_TRUE(files.isDirectoryExist("ini"));

    // The same name was just resolved to the other copy, so an earlier result must not survive a
    // change of search paths.
    files.setSearchPaths({"", "ru"});
    EXPECT_EQ(files.getStringFromFile("ini/a.xml"), "plain");
    // Absolute paths bypass the search.
    EXPECT_EQ(files.getStringFromFile(root + "ru/ini/a.xml"), "localised");
    EXPECT_TRUE(files.removeFile(root + "ru/ini/a.xml"));
    EXPECT_FALSE(files.isFileExist(root + "ru/ini/a.xml"));
}

TEST_F(Files, RepeatedLookupsStillSeeFilesComeAndGo)
{
    namespace fs = std::filesystem;
    std::string root = writableDir() + "root/", outside = writableDir() + "outside/";
    fs::create_directories(root + "ini");
    fs::create_directories(outside + "ini");
    auto& files = FileUtils::shared();
    files.writeStringToFile("content", root + "ini/a.xml");
    files.setResourceRoot(root);
    files.setSearchPaths({outside, ""});
    EXPECT_EQ(files.getStringFromFile("ini/a.xml"), "content");
    // The second read covers a lookup that may be answered from memory, before the files change
    // underneath it.
    EXPECT_EQ(files.getStringFromFile("ini/a.xml"), "content");

    // A folder outside the content gains the file: it comes first from now on.
    {
        // Written with plain stdio, so FileUtils gets no notice and has to discover the file by
        // itself.
        std::FILE* f = std::fopen((outside + "ini/a.xml").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("outside", f);
        std::fclose(f);
    }
    EXPECT_EQ(files.getStringFromFile("ini/a.xml"), "outside");

    // Leaves only the root's copy in reach, so once it is removed no other file can answer.
    files.setSearchPaths({""});
    EXPECT_TRUE(files.isFileExist("ini/a.xml"));
    EXPECT_TRUE(files.removeFile(root + "ini/a.xml"));
    EXPECT_FALSE(files.isFileExist("ini/a.xml"));
    EXPECT_EQ(files.getStringFromFile("ini/a.xml"), "");
}
