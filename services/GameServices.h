// Game-services calls (leaderboards). Nothing is sent until the services
// bridge exists; it installs itself here, and a null install puts the
// do-nothing default back.
#pragma once
#include <string>
#include <string_view>

class GameServices {
public:
    virtual ~GameServices() = default;
    virtual void leaderboardRecord(std::string_view leaderboardId, int value) {}

    [[nodiscard]] static GameServices& get();
    static void install(GameServices* services);

    // Deployment setting: the board reports the player's total record under it.
    inline static std::string totalRecordLeaderboard = "total_record";
};
