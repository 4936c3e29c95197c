// check_layers ROOT [TABLE]: prints every include against the floor order; exit 1 if any.

#include "tools/layers/LayerCheck.h"

#include <cstdio>
#include <fstream>
#include <sstream>

// Exit codes keep the outcomes apart: 0 for a tree in order, 1 for violations, 2 when the
// arguments or the table prevent a check.
int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: check_layers ROOT [TABLE]\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const std::filesystem::path tablePath = argc == 3 ? std::filesystem::path(argv[2]) : root / "tools/layers.txt";
    std::ifstream in(tablePath);
    if (!in) {
        std::fprintf(stderr, "check_layers: cannot read %s\n", tablePath.string().c_str());
        return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> errors;
    layers::Table table = layers::parseTable(text.str(), errors);
    // All table faults are shown at once, then the run stops: checking with a floor line dropped
    // could report files on that floor as misplaced. An empty table ends here too, since
    // parseTable reports it as having no floors.
    for (const auto& error : errors)
        std::fprintf(stderr, "%s: %s\n", tablePath.string().c_str(), error.c_str());
    if (!errors.empty())
        return 2;

    auto violations = layers::check(root, table);
    for (const auto& v : violations)
        std::printf("%s:%d: %s\n", v.file.c_str(), v.line, v.message.c_str());
    if (!violations.empty()) {
        std::printf("%zu include(s) against the order in %s\n", violations.size(), tablePath.string().c_str());
        return 1;
    }
    return 0;
}
