// A bonus item the panel asked for at a map point waits for the touch that
// asked to end: ending as a tap drops it there, a scroll drops nothing.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/base/Math.h"

#include <cstdint>
#include <string>

class BoxMenu;
class GameBoard;

class ItemDrop {
public:
    explicit ItemDrop(GameBoard& board) : m_board(board) {}

    void request(BoxMenu* panel, const std::string& name, const engine::Vec2& point);
    // The panel asks while its touch begins, before the map sees it: a request from an
    // earlier frame came with a touch a menu took, and must not be dropped where this one ends.
    void onTouchBegan();
    void cancel() { m_pending = {}; }
    // The touch ended as a tap: the board places the item; a refused place costs nothing.
    void drop();
    [[nodiscard]] bool pending() const { return m_pending.panel != nullptr; }

private:
    GameBoard& m_board;
    struct Pending {
        engine::IntrusivePtr<BoxMenu> panel;
        std::string name;
        engine::Vec2 point;
        // The frame of the touch that asked.
        uint64_t frame = 0;
    } m_pending;
};
