// A menu item that refills over a set duration before it can be used again
// (the battle's skill and bonus buttons). While it refills a progress timer
// over the fill picture grows from the bottom; when full the item shows its
// filled picture and can be pressed; pressing selects it (selected picture),
// pressing again unselects it, and run() starts a new refill. Node files
// build it as "menuitemcooldown". Queued state changes take effect at the
// next update().
#pragma once
#include "engine/nodes/ProgressTimer.h"
#include "framework/FiniteState.h"
#include "framework/kxMenuItem.h"

#include <string>
#include <string_view>

class MenuItemCooldown : public kxMenuItem {
public:
    enum StateId { state_disabled = 0, state_filling = 1, state_idle = 2, state_selected = 3 };
    enum EventId { event_disable = 0, event_enable = 1, event_restart = 2, event_filled = 3, event_select = 4,
                   event_unselect = 5 };

    static engine::IntrusivePtr<MenuItemCooldown> create(std::string_view fill, std::string_view filled,
                                                         std::string_view normal, std::string_view selected,
                                                         std::string_view disabled, float duration,
                                                         const kxCallback& callback);

    bool init() override;
    bool init(std::string_view fill, std::string_view filled, std::string_view normal, std::string_view selected,
              std::string_view disabled, float duration, const kxCallback& callback);

    // The picture the fill indicator shows.
    void setImageNormalOnFill(std::string_view name);
    // The picture shown while ready.
    void setImageNormalFilled(std::string_view name);
    // The picture shown while refilling.
    void setImageNormal(std::string_view name) override;
    void setImageSelected(std::string_view name) override;
    void setImageDisabled(std::string_view name) override;

    void setDuration(float seconds);
    [[nodiscard]] float getDuration() const { return m_duration; }
    [[nodiscard]] float getRemaining() const { return m_remaining; }
    void setProgressType(engine::ProgressTimer::Type type);
    void setPercentage(float percent);
    [[nodiscard]] engine::ProgressTimer* getFillIndicator() const { return m_indicator.get(); }
    [[nodiscard]] int getStateId() const;

    void setEnabled(bool enabled) override;
    // A full refill from whatever state the item is in.
    void run();
    void stop() {}
    void select();
    void unselect();

    void update(float dt) override;
    void on_click(engine::Ref* sender) override;

    // imageN, imageS, imageD and duration as written; "imageFill" and "imageOnfill" expanded.
    bool setProperty(int id, std::string_view value) override;
    bool setProperty(std::string_view name, std::string_view value) override;

protected:
    void locateImages() override;

private:
    void initFSM();
    void fsm_update_filling(float dt);
    void showNormal(const std::string& name);

    FiniteState::Machine m_machine;
    float m_duration = 0;
    float m_remaining = 0;
    engine::IntrusivePtr<engine::ProgressTimer> m_indicator;
    std::string m_fillName, m_filledName, m_normalName, m_selectedName, m_disabledName;
};
