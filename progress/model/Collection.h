// The best stars reached on each level, kept in the user data, and the
// difficulty factor the game board applies to a level's wave rate in normal
// mode: players who earn few stars get gentler waves, and so does a level
// replayed many times before it is won.
#pragma once
#include "framework/base/Singlton.h"

#include <map>
#include <string_view>

class Collection : public Singlton<Collection> {
public:
    static constexpr std::string_view kKey = "Collection_levelsresults";
    static constexpr float kLowestFactor = 0.9f;
    static constexpr float kLowestFactorForNextLevel = 0.85f;

    Collection() { read(); }

    // Keeps the better of the stored and the new stars, then writes the map back.
    void levelResult(int index, int stars);
    [[nodiscard]] float complexityLevel(int index) const;
    [[nodiscard]] int stars(int index) const;

    void read();
    // Writes the map to the user data (the caller saves).
    void flush() const;

private:
    std::map<int, int> m_results;
};
