/*
 * Recounts the buyable upgrades whenever the crystals change, a purchase is made or the button
 * enters a scene.
 */
#include "progress/screen/GarageButton.h"

#include "battle/score/ScoreCounter.h"
#include "progress/screen/UpgradePurchase.h"

GarageButton::~GarageButton()
{
    // Both observers capture this, so they must be removed under the same tag before the button is
    // gone.
    ScoreCounter::shared().observer(kScoreCrystals).remove(observerTag(this));
    UpgradePurchase::purchased.remove(observerTag(this));
}

bool GarageButton::init()
{
    if (!NotificationButton::init())
        return false;
    ScoreCounter::shared().observer(kScoreCrystals).add(observerTag(this), [this](int) { onChanges(); });
    UpgradePurchase::purchased.add(observerTag(this), [this] { onChanges(); });
    return true;
}

void GarageButton::onEnter()
{
    NotificationButton::onEnter();
    onChanges();
}

void GarageButton::onChanges() { setCount(UpgradePurchase::countBuyable()); }
