// The scene-graph node: a transform (position, anchor, scale, rotation
// clockwise in degrees, skew), children sorted by local z-order then arrival,
// cascading opacity and colour, enter/exit while on stage, and access to the
// node's actions and scheduled callbacks. Every visible thing derives from it.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/base/Math.h"
#include "engine/base/Ref.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"

#include <cstddef>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Action;
class Renderer;
class Scene;
class ShaderProgram;
class Touch;

// Not aligned to a cache line: aligned allocation spread the nodes out and
// made every action step on them slower than the drawing gained.
class Node : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    static IntrusivePtr<Node> create();
    Node();
    ~Node() override;
    // Nodes come and go by the hundred (a screen loaded, its effects): the
    // memory of one dropped is kept for the next of that size, as aligned
    // allocation is dear (NodeMemory.cpp).
    static void* operator new(size_t size);
    static void* operator new(size_t size, std::align_val_t alignment);
    static void operator delete(void* memory, size_t size) noexcept;
    static void operator delete(void* memory, size_t size, std::align_val_t alignment) noexcept;
    virtual bool init() { return true; }

    // --- tree ---
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, std::string_view name);
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(std::string_view name, bool cleanup = true);
    virtual void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void reorderChild(Node* child, int localZOrder);
    // Children in draw order (local z-order, then arrival).
    [[nodiscard]] const std::vector<IntrusivePtr<Node>>& getChildren() const;
    [[nodiscard]] size_t getChildrenCount() const { return m_children.size(); }
    [[nodiscard]] Node* getChildByTag(int tag) const;
    [[nodiscard]] Node* getChildByName(std::string_view name) const;
    template <class T>
    [[nodiscard]] T* getChildByName(std::string_view name) const { return dynamic_cast<T*>(getChildByName(name)); }
    [[nodiscard]] Node* getParent() const { return m_parent; }
    [[nodiscard]] bool hasParent() const { return m_parent != nullptr; }
    // The scene this node is in, or none.
    [[nodiscard]] Scene* getScene() const;

    // --- identity ---
    void setName(std::string_view name) { m_name = name; }
    [[nodiscard]] const std::string& getName() const { return m_name; }
    void setTag(int tag) { m_tag = tag; }
    [[nodiscard]] int getTag() const { return m_tag; }

    // --- ordering ---
    virtual void setLocalZOrder(int z);
    [[nodiscard]] int getLocalZOrder() const { return m_localZ; }
    virtual void setGlobalZOrder(float z)
    {
        m_globalZ = z;
        forgetKeptDraw();
    }
    [[nodiscard]] float getGlobalZOrder() const { return m_globalZ; }
    [[nodiscard]] uint64_t getOrderOfArrival() const { return m_arrival; }

    // --- transform ---
    virtual void setPosition(const Vec2& pos);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    [[nodiscard]] const Vec2& getPosition() const { return m_position; }
    void setPositionX(float x) { setPosition(Vec2(x, m_position.y)); }
    void setPositionY(float y) { setPosition(Vec2(m_position.x, y)); }
    [[nodiscard]] float getPositionX() const { return m_position.x; }
    [[nodiscard]] float getPositionY() const { return m_position.y; }
    virtual void setAnchorPoint(const Vec2& anchor);
    [[nodiscard]] const Vec2& getAnchorPoint() const { return m_anchor; }
    [[nodiscard]] Vec2 getAnchorPointInPoints() const;
    // When set, the position places the node's origin rather than its anchor.
    void setIgnoreAnchorPointForPosition(bool ignore);
    [[nodiscard]] bool isIgnoreAnchorPointForPosition() const { return m_ignoreAnchor; }
    virtual void setContentSize(const Size& size);
    [[nodiscard]] const Size& getContentSize() const { return m_contentSize; }
    virtual void setScale(float scale) { setScale(scale, scale); }
    virtual void setScale(float sx, float sy);
    void setScaleX(float sx) { setScale(sx, m_scaleY); }
    void setScaleY(float sy) { setScale(m_scaleX, sy); }
    [[nodiscard]] float getScale() const { return m_scaleX; }
    [[nodiscard]] float getScaleX() const { return m_scaleX; }
    [[nodiscard]] float getScaleY() const { return m_scaleY; }
    virtual void setRotation(float degrees);
    [[nodiscard]] float getRotation() const { return m_rotation; }
    virtual void setSkewX(float degrees);
    virtual void setSkewY(float degrees);
    [[nodiscard]] float getSkewX() const { return m_skewX; }
    [[nodiscard]] float getSkewY() const { return m_skewY; }

    [[nodiscard]] const AffineTransform& getNodeToParentTransform() const;
    [[nodiscard]] AffineTransform getParentToNodeTransform() const { return getNodeToParentTransform().inverted(); }
    [[nodiscard]] AffineTransform getNodeToWorldTransform() const;
    [[nodiscard]] AffineTransform getWorldToNodeTransform() const { return getNodeToWorldTransform().inverted(); }
    [[nodiscard]] Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    [[nodiscard]] Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // The same, relative to the anchor point.
    [[nodiscard]] Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    [[nodiscard]] Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    [[nodiscard]] Vec2 convertTouchToNodeSpace(const Touch* touch) const;
    // The content rectangle in the parent's space.
    [[nodiscard]] virtual Rect getBoundingBox() const;

    // --- appearance ---
    virtual void setVisible(bool visible) { m_visible = visible; }
    [[nodiscard]] bool isVisible() const { return m_visible; }
    // Visible itself and through every ancestor: what touch handling asks before a hit test.
    [[nodiscard]] bool isVisibleInTree() const;
    virtual void setOpacity(uint8_t opacity)
    {
        m_opacity = opacity;
        forgetKeptDraw();
    }
    [[nodiscard]] uint8_t getOpacity() const { return m_opacity; }
    // Own opacity times the parent's displayed opacity when the parent cascades.
    [[nodiscard]] uint8_t getDisplayedOpacity() const
    {
        return m_parent && m_parent->m_cascadeOpacity ? cascadedOpacity() : m_opacity;
    }
    void setCascadeOpacityEnabled(bool enabled) { m_cascadeOpacity = enabled; }
    [[nodiscard]] bool isCascadeOpacityEnabled() const { return m_cascadeOpacity; }
    virtual void setColor(const Color3B& color)
    {
        m_color = color;
        forgetKeptDraw();
    }
    [[nodiscard]] const Color3B& getColor() const { return m_color; }
    [[nodiscard]] Color3B getDisplayedColor() const
    {
        return m_parent && m_parent->m_cascadeColor ? cascadedColor() : m_color;
    }
    void setCascadeColorEnabled(bool enabled) { m_cascadeColor = enabled; }
    [[nodiscard]] bool isCascadeColorEnabled() const { return m_cascadeColor; }
    void setShaderProgram(ShaderProgram* program);
    [[nodiscard]] ShaderProgram* getShaderProgram() const { return m_program.get(); }

    // --- stage ---
    [[nodiscard]] bool isRunning() const { return m_running; }
    // Called when the node (or an ancestor) enters a running scene; children follow.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish() {}
    // Called when it leaves: the on-exit callback first, then the children.
    virtual void onExit();
    // Stops actions and scheduled callbacks, recursively; used when removing with clean-up.
    virtual void cleanup();
    void setOnEnterCallback(std::function<void()> callback) { m_onEnterCallback = std::move(callback); }
    void setOnExitCallback(std::function<void()> callback) { m_onExitCallback = std::move(callback); }
    [[nodiscard]] const std::function<void()>& getOnExitCallback() const { return m_onExitCallback; }

    // --- actions ---
    Action* runAction(Action* action);
    // A template, so that IntrusivePtr<MoveBy> etc. are not ambiguous between the two overloads.
    template <class T>
    Action* runAction(const IntrusivePtr<T>& action) { return runAction(static_cast<Action*>(action.get())); }
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    [[nodiscard]] Action* getActionByTag(int tag) const;
    [[nodiscard]] size_t getNumberOfRunningActions() const;

    // --- scheduling (paused while the node is off stage) ---
    void scheduleUpdate(int priority = 0);
    void unscheduleUpdate();
    virtual void update(float dt) {}
    // interval 0 = every frame; repeat = extra runs after the first (kRepeatForever by default).
    void schedule(std::function<void(float)> callback, float interval, std::string_view key);
    void schedule(std::function<void(float)> callback, float interval, unsigned repeat, float delay,
                  std::string_view key);
    void scheduleOnce(std::function<void(float)> callback, float delay, std::string_view key);
    void unschedule(std::string_view key);
    void unscheduleAllCallbacks();
    [[nodiscard]] bool isScheduled(std::string_view key) const;
    // Pauses or resumes this node's actions, timers and event listeners.
    void pause();
    void resume();

    // --- drawing ---
    virtual void visit(Renderer& renderer, const AffineTransform& parentToWorld, bool parentDirty);
    // Draw this node only (children are drawn by visit). world maps node space to world space.
    virtual void draw(Renderer& renderer, const AffineTransform& nodeToWorld) {}
    // Whether the parent's walk may draw this node, while it has no children,
    // with drawAsLeaf rather than visit it, and again with drawKept while
    // neither the node nor what the parent hands down changed. A node that
    // says so calls forgetKeptDraw whenever what it draws changes.
    [[nodiscard]] virtual bool drawsAsLeaf() const { return false; }

    void sortAllChildren() const;
    // What this node draws with: its own shader program and global z-order.
    [[nodiscard]] DrawState drawState(Texture2D* texture, BlendFunc blend) const
    {
        return DrawState(texture, blend, m_program.get(), m_globalZ);
    }

protected:
    void setParent(Node* parent) { m_parent = parent; }
    virtual void insertChild(Node* child, int z);
    void detachChild(Node* child, size_t index, bool cleanup);
    // The children in draw order as plain pointers: a walk over it survives
    // the tree changing, as removed children live to the end of the frame.
    [[nodiscard]] std::vector<Node*> childrenSnapshot() const;
    static constexpr size_t kPrefetchFar = 32, kPrefetchNear = 8, kPrefetchBytes = 384;
    // Called before visiting the child at index.
    void prefetchChildren(size_t index) const;

    // Whatever changes what the node draws calls this: the parent no longer
    // hands over the node's kept draw.
    void forgetKeptDraw() { m_keptFor = 0; }
    // Draws as visit would, and keeps what it drew under the parent's epoch.
    virtual void drawAsLeaf(Renderer& renderer, const AffineTransform& parentToWorld, uint64_t epoch) {}
    // Draws what drawAsLeaf kept.
    virtual void drawKept(Renderer& renderer) {}

private:
    [[nodiscard]] uint8_t cascadedOpacity() const;
    [[nodiscard]] Color3B cascadedColor() const;
    // Names what this node hands its children (world transform, cascaded
    // colour and opacity, the textures' shapes): a new number whenever any of
    // it differs from last time.
    uint64_t childEpoch(const AffineTransform& world);
    void visitChild(Node& child, Renderer& renderer, const AffineTransform& world, uint64_t epoch, bool parentDirty);

    // What the parent's visit of a leaf child reads, near the object's start:
    // a wide layer of sprites costs about one line fetched per sprite.
    bool m_visible = true;
    // Whether the parent draws this node from its kept draw (a plain sprite
    // without children); decided on the first visit after the children change.
    enum class Leaf : uint8_t { Unknown, Kept, Visit };
    Leaf m_leaf = Leaf::Unknown;

protected:
    // The kept draw: the one quad a plain sprite placed last (the sprite holds
    // it) and the state it was drawn with. keptFor is the parent's epoch it
    // was placed under; 0: nothing kept.
    bool m_keptDraws = false; // false: it drew nothing
    uint64_t m_keptFor = 0;
    DrawState m_keptState;

    std::vector<IntrusivePtr<Node>> m_children;

private:
    // What every frame's visit and draw read comes first, to share few cache lines.
    Node* m_parent = nullptr;
    int m_localZ = 0;
    float m_globalZ = 0;
    mutable bool m_childrenDirty = false;
    // Built from the transform's parts below on first use after any of them changed.
    mutable bool m_transformDirty = true;
    uint8_t m_opacity = 255;
    bool m_cascadeOpacity = false;
    bool m_cascadeColor = false;
    Color3B m_color;
    mutable AffineTransform m_transform;
    IntrusivePtr<ShaderProgram> m_program;

    Vec2 m_position;
    Vec2 m_anchor;
    Size m_contentSize;
    float m_scaleX = 1, m_scaleY = 1;
    float m_rotation = 0;
    float m_skewX = 0, m_skewY = 0;
    bool m_ignoreAnchor = false;

    std::string m_name;
    int m_tag = kInvalidTag;
    uint64_t m_arrival = 0;
    bool m_running = false;
    bool m_detaching = false;
    // Set once the node is handed to the action manager, the scheduler or the
    // event dispatcher as a target: only then has it anything to take out of
    // them when it is destroyed.
    bool m_inManagers = false;
    friend class ActionManager;
    friend class EventDispatcher;
    std::function<void()> m_onEnterCallback;
    std::function<void()> m_onExitCallback;

    // What childEpoch() last named.
    uint64_t m_childEpoch = 0;
    uint64_t m_childShapes = 0;
    AffineTransform m_childWorld;
    Color3B m_childColor;
    uint8_t m_childOpacity = 0;
    uint8_t m_childCascade = 0;
};

} // namespace engine
