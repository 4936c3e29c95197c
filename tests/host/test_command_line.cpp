// The flag table: what a good command line sets, and that --help documents
// every flag the parser accepts.
#include "host/CommandLine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Feeds typed-looking command lines to host::parseCommandLine and checks the options that come
// back, then holds the usage text against the parser's own option list. The helper here splits a
// line at white space and puts a program name in front, so a test line cannot quote a value that
// has blanks in it. The first test judges each result with a small predicate; the second walks
// host::commandLineOptions(), so a flag added to that list is checked without a change here.
host::ParseResult parse(const std::string& line)
{
    std::vector<std::string> words{"stonewatch"};
    std::istringstream in(line);
    for (std::string word; in >> word;)
        words.push_back(word);
    std::vector<char*> argv;
    // The pointers are taken only once words is complete, because a later push_back could move the
    // strings and leave earlier pointers dangling.
    for (std::string& word : words)
        argv.push_back(word.data());
    return host::parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLine, GoodLinesSetTheirOptions)
{
    struct Case {
        const char* line;
        // A plain function pointer: the lambdas in the table may capture nothing and judge the
        // options alone.
        bool (*holds)(const host::HostOptions&);
    } cases[] = {
        {"--frames 5", [](const host::HostOptions& o) { return o.frames == 5; }},
        {"--frames=5", [](const host::HostOptions& o) { return o.frames == 5; }},
        {"--seed -7", [](const host::HostOptions& o) { return o.seed == -7; }},
        {"--seed=-7", [](const host::HostOptions& o) { return o.seed == -7; }},
        {"--headless --fixed-step", [](const host::HostOptions& o) { return o.headless && o.fixedStep; }},
        {"-h", [](const host::HostOptions& o) { return o.help; }},
        {"--window 800x600", [](const host::HostOptions& o) { return o.windowWidth == 800 && o.windowHeight == 600; }},
        // The bot's name may be left out, also when another flag follows.
        {"--autoplay --level 2", [](const host::HostOptions& o) { return o.autoplay == "reference" && o.level == 2; }},
        {"--level 2 --autoplay", [](const host::HostOptions& o) { return o.autoplay == "reference"; }},
        {"--autoplay idle --level 2", [](const host::HostOptions& o) { return o.autoplay == "idle"; }},
        {"--autoplay=idle --level 2", [](const host::HostOptions& o) { return o.autoplay == "idle"; }},
        {"--autoplay --level 2 --mode hard --upgrades all",
         [](const host::HostOptions& o) { return o.mode == "hard" && o.allUpgrades; }},
        {"", [](const host::HostOptions& o) { return !o.headless && !o.frames && o.mode == "normal"; }},
    };
    for (const Case& c : cases) {
        host::ParseResult r = parse(c.line);
        EXPECT_EQ(r.error, "") << c.line;
        EXPECT_TRUE(c.holds(r.options)) << c.line;
    }
    // A relative folder becomes absolute.
    const std::string relative = std::filesystem::relative(SW_CONTENT_DIR).string();
    // The folder passes through the same splitting at white space, so its path must hold no
    // blanks.
    host::ParseResult r = parse("--content " + relative);
    EXPECT_EQ(r.error, "") << relative;
    EXPECT_EQ(r.options.contentDir, std::filesystem::path(SW_CONTENT_DIR).lexically_normal().string());
}

TEST(CommandLine, UsageTextDocumentsEveryFlagOnItsOwnLine)
{
    const std::string usage = host::usageText("stonewatch");
    for (const host::CommandLineOption& option : host::commandLineOptions()) {
        // The line break and two blanks before the name, and the blank after it, tie the match to
        // the start of a usage line. A mention in running text or a longer flag with the same
        // beginning does not count.
        EXPECT_NE(usage.find("\n  " + option.name + " "), std::string::npos) << option.name;
        EXPECT_FALSE(option.help.empty()) << option.name;
        // A flag that takes a value names it in the text.
        EXPECT_EQ(option.takes == host::CommandLineOption::Takes::Nothing, option.value.empty()) << option.name;
    }
    std::istringstream lines(usage);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 100u) << line;
}

} // namespace
