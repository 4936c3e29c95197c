// Achievement progress: each achievement of "ini/achievements.xml" counts the
// battle events named by its "event" until it reaches its "value". Progress
// is kept in the user data under the achievement's name.
#pragma once
#include "engine/base/Math.h"
#include "framework/base/Singlton.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

class Achievements : public Singlton<Achievements> {
public:
    struct Info {
        std::string name;
        std::string desc;
        std::string icon; // "images/achievements/" + the file's icon
        std::string event;
        int award = 0;
        int value = 0;
        engine::Vec2 pos;
        int progress = 0;
    };

    static constexpr std::string_view kFile = "ini/achievements.xml";

    // Told with (name, progress) when an achievement reaches its value.
    std::function<void(const std::string& name, int progress)> onObtained;

    void onCreate() override;
    // Reads the file and the stored progress again.
    void load();

    // Advances every achievement counting event by amount, in name order.
    void process(std::string_view event, int amount);

    [[nodiscard]] const std::map<std::string, Info, std::less<>>& all() const { return m_items; }
    [[nodiscard]] const Info* find(std::string_view name) const;

private:
    std::map<std::string, Info, std::less<>> m_items;
};
