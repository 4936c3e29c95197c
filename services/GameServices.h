// Game-services calls (leaderboards), reaching the play services of the app's
// Java side. A test may install a recorder; a null install puts the bridge back.
#pragma once
#include <string>
#include <string_view>

class GameServices {
public:
    virtual ~GameServices() = default;
    virtual void leaderboardRecord(std::string_view leaderboardId, int value);

    [[nodiscard]] static GameServices& get();
    static void install(GameServices* services);

    // Deployment setting: the board reports the player's total record under it.
    inline static std::string totalRecordLeaderboard = "total_record";
};
