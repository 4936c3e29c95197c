// The game as a packager ships it: installed under a prefix it finds its
// content beside itself, says where it looked when there is none, and the
// package holds the files a desktop needs, in forms their validators accept.
#include "host/ContentLookup.h"
#include "tests/support/Headless.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

// The code stays -1 when the command could not be started or did not end by itself, which no test
// here accepts as a result.
struct Shell {
    int code = -1;
    std::string output;
};

// Runs a command line and gathers its standard output and error in one string, so that a failed
// check can print everything the tool said.
Shell shell(const std::string& command)
{
    Shell result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    size_t n;
    // Read to the end before pclose, which waits for the command: a command blocked on a full pipe
    // would never finish.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    // A command killed by a signal has no exit status of its own and is reported as -1, so a crash
    // differs from a plain exit code of 1.
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// True in a build with address sanitizing. The tests that install or package the built game skip
// themselves then.
bool sanitized()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

class Install : public sw_test::HeadlessTest {};

// The variable's directory comes first, then share/stonewatch beside the executable's bin folder:
// prefix/bin/stonewatch gives prefix/share/stonewatch. The source tree is added last, and only for
// an executable inside the build directory. Without an executable or a variable the list is empty.
TEST_F(Install, ContentIsLookedForInOrderAndTheSourceTreeOnlyFromTheBuild)
{
    const fs::path root = writableDir();
    // Just these folders are made. The content folders are expected in the list although they do
    // not exist, so it names candidates and does not test them.
    fs::create_directories(root / "build");
    fs::create_directories(root / "prefix/bin");
    const fs::path source = root / "src/content";
    struct Case {
        const char* what;
        std::string environment;
        fs::path executable;
        std::vector<fs::path> expected;
    } cases[] = {
        {"installed", "", root / "prefix/bin/stonewatch", {root / "prefix/share/stonewatch"}},
        {"installed, with the variable first", "/data/sw", root / "prefix/bin/stonewatch",
         {"/data/sw", root / "prefix/share/stonewatch"}},
        {"in its build tree", "", root / "build/stonewatch", {root / "share/stonewatch", source}},
        {"no executable known", "", "", {}},
    };
    for (const Case& c : cases) {
        const host::ContentPlaces places{c.environment, c.executable, root / "build", source};
        EXPECT_EQ(host::contentCandidates(places), c.expected) << c.what;
    }
}

// One installed binary is run three times: with its own content, with the variable pointing
// elsewhere, and with no content to be found.
TEST_F(Install, InstalledBinaryPlaysWithItsOwnContentOrSaysWhereItLooked)
{
    if (sanitized())
        GTEST_SKIP() << "the normal build checks the installed tree";
    const fs::path prefix = writableDir() + "prefix";
    Shell install = shell("cmake --install " SW_BINARY_DIR " --prefix " + prefix.string());
    ASSERT_EQ(install.code, 0) << install.output;
    const std::string game = "SDL_AUDIODRIVER=dummy " + (prefix / "bin/stonewatch").string() +
                             " --headless --frames 60 --verbose --data-dir " + writableDir() + "data";

    // The variable is removed from the environment, or one set in the developer's shell would
    // decide where the content comes from.
    Shell own = shell("env -u STONEWATCH_DATA_DIR " + game);
    EXPECT_EQ(own.code, 0) << own.output;
    EXPECT_NE(own.output.find("content from '" + (prefix / "share/stonewatch").string() + "'"), std::string::npos)
        << own.output;
    // Finding the content is not enough; the game must also have run through to its last frame.
    EXPECT_NE(own.output.find("frame 60"), std::string::npos) << own.output;

    // The installed content is still in place, so this shows that the variable wins over it.
    Shell pointed = shell("STONEWATCH_DATA_DIR=" SW_CONTENT_DIR " " + game);
    EXPECT_EQ(pointed.code, 0) << pointed.output;
    EXPECT_NE(pointed.output.find("content from '" SW_CONTENT_DIR "'"), std::string::npos) << pointed.output;

    // Renaming takes the installed content out of reach. With the variable naming a missing folder
    // too, both candidates fail, and the message must name both.
    fs::rename(prefix / "share/stonewatch", prefix / "share/elsewhere");
    Shell none = shell("STONEWATCH_DATA_DIR=/nonexistent/sw " + game);
    EXPECT_EQ(none.code, 1) << none.output;
    for (const std::string& said :
         {std::string("no game content found"), std::string("/nonexistent/sw"), (prefix / "share/stonewatch").string()})
        EXPECT_NE(none.output.find(said), std::string::npos) << said << "\n" << none.output;
    EXPECT_EQ(none.output.find(SW_CONTENT_DIR), std::string::npos) << "an installed copy ignores the source tree";
}

TEST_F(Install, DebianPackageHoldsTheGameAndValidDesktopFiles)
{
    if (sanitized())
        GTEST_SKIP() << "the normal build makes the package";
    const fs::path out = writableDir() + "deb";
    Shell pack = shell("cpack -G DEB --config " SW_BINARY_DIR "/CPackConfig.cmake -B " + out.string());
    ASSERT_EQ(pack.code, 0) << pack.output;
    std::vector<fs::path> debs;
    // Chosen by extension, since cpack may leave working files beside the package and the
    // package's file name is not fixed here.
    for (const auto& entry : fs::directory_iterator(out))
        if (entry.path().extension() == ".deb")
            debs.push_back(entry.path());
    ASSERT_EQ(debs.size(), 1u) << pack.output;

    Shell list = shell("dpkg-deb -c " + debs[0].string());
    ASSERT_EQ(list.code, 0) << list.output;
    std::vector<std::string> wanted = {
        "./usr/bin/stonewatch",
        "./usr/share/stonewatch/ini/",
        "./usr/share/stonewatch/lang/languages.xml",
        "./usr/share/applications/org.stonewatch.Stonewatch.desktop",
        "./usr/share/metainfo/org.stonewatch.Stonewatch.metainfo.xml",
        "./usr/share/man/man6/stonewatch.6",
        "./usr/share/doc/stonewatch/LICENSE",
        "./usr/share/icons/hicolor/scalable/apps/org.stonewatch.Stonewatch.svg",
    };
    // One path for each bitmap size, such as 16x16/apps, beside the scalable icon above.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512})
        wanted.push_back("./usr/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                         "/apps/org.stonewatch.Stonewatch.png");
    // The space before and the newline after make the whole path match. A compressed
    // stonewatch.6.gz, for one, would not pass for stonewatch.6.
    for (const std::string& path : wanted)
        EXPECT_NE(list.output.find(" " + path + "\n"), std::string::npos) << path;

    Shell depends = shell("dpkg-deb -f " + debs[0].string() + " Depends");
    EXPECT_NE(depends.output.find("libsdl2-2.0-0"), std::string::npos) << depends.output;

    const fs::path tree = writableDir() + "tree";
    // Unpacked into a folder of the test and not installed, so it needs no root rights and leaves
    // the system's packages alone.
    ASSERT_EQ(shell("dpkg-deb -x " + debs[0].string() + " " + tree.string()).code, 0);
    Shell desktop = shell("desktop-file-validate " + (tree / "usr/share/applications/org.stonewatch.Stonewatch.desktop").string());
    EXPECT_EQ(desktop.code, 0) << desktop.output;
    // The validator can print warnings and still exit with 0, so the exit code alone would let
    // them through.
    EXPECT_EQ(desktop.output, "") << "no warnings either";
    // Without --no-net the result would depend on the network and on the sites the file links to.
    Shell meta = shell("appstreamcli validate --no-net " +
                     (tree / "usr/share/metainfo/org.stonewatch.Stonewatch.metainfo.xml").string());
    EXPECT_EQ(meta.code, 0) << meta.output;
}

} // namespace
