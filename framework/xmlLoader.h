// Builds engine node trees from node files under ini/ and holds the
// process-wide macro table that lets those files parameterise one another:
// an attribute value may refer to a macro as ##name##.
#pragma once
#include "framework/ParamCollection.h"

#include <string>
#include <string_view>

class xmlLoader {
public:
    class macros {
    public:
        static void set(std::string_view name, std::string_view value);
        // The value, or "" if the name is not defined.
        [[nodiscard]] static std::string get(std::string_view name);
        [[nodiscard]] static bool has(std::string_view name);
        static void erase(std::string_view name);
        static void clear();
        // Replaces every ##name## by the name's value, expanded the same way;
        // an undefined name stands for itself. A macro that refers back to
        // itself, or an expansion that runs away, is logged and leaves the
        // text as it was given.
        [[nodiscard]] static std::string parse(std::string_view text);

        // Backstops against runaway definitions.
        static constexpr int kMaxDepth = 32;
        static constexpr size_t kMaxGrowth = 64 * 1024;
        static constexpr int kMaxReferences = 10000;
    };
};
