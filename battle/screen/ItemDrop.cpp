/*
 * Keeps a single pending request, which a newer one replaces and a touch from a later frame
 * discards.
 */
#include "battle/screen/ItemDrop.h"

#include "battle/GameBoard.h"
#include "battle/screen/BoxMenu.h"
#include "engine/scene/Director.h"

void ItemDrop::request(BoxMenu* panel, const std::string& name, const engine::Vec2& point)
{
    m_pending = {engine::IntrusivePtr<BoxMenu>(panel), name, point, engine::Director::shared().getTotalFrames()};
}

void ItemDrop::onTouchBegan()
{
    if (m_pending.panel && m_pending.frame != engine::Director::shared().getTotalFrames())
        m_pending = {};
}

void ItemDrop::drop()
{
    // The request is taken out before the board is asked, so it is spent even when the place is
    // refused.
    const Pending pending = std::move(m_pending);
    m_pending = {};
    if (!pending.panel)
        return;
    if (m_board.createBonusItem(pending.point, pending.name))
        pending.panel->itemWasCreated(pending.name);
}
