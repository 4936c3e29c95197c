// The world map's way into the garage: a notification button whose badge
// counts the upgrades that can be bought right now. It follows the crystals
// and every purchase. Node files build it as "garage_button"; its callback
// (say "pushlayer:ini/upgrade/layer.xml") opens the garage.
#pragma once
#include "framework/NotificationButton.h"

class GarageButton : public NotificationButton {
public:
    static engine::IntrusivePtr<GarageButton> create() { return engine::create<GarageButton>(); }
    ~GarageButton() override;

    bool init() override;
    void onEnter() override;
    void onChanges();
};
