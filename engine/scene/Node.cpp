/*
 * Holds a tree of drawable nodes: parents own their children, children point back without owning.
 * Entering and leaving the stage runs down the tree and resumes or pauses each node's timers,
 * actions and listeners. Changes to order or placement only set dirty flags; the sort and the
 * matrix are made when next needed. visit() draws in z order, and children that count as leaves
 * may replay their last draw while the parent's epoch number, which stands for what is handed down
 * to them, is unchanged. Callbacks may alter the tree during a walk, so walks use copies or
 * recheck parents.
 */
#include "engine/scene/Node.h"

#include "engine/actions/ActionManager.h"
#include "engine/base/Log.h"
#include "engine/input/Touch.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

namespace engine {
namespace {
// Breaks ties between siblings of equal z: the higher number draws later. A child gets a new one
// when it is added or reordered.
uint64_t g_arrival = 0;
// One counter for all parents, so a leaf moved to another parent can't meet its old number there.
// It is raised before use, which leaves 0 free to mean no epoch yet.
uint64_t g_childEpoch = 0;
}

IntrusivePtr<Node> Node::create() { return engine::create<Node>(); }

Node::Node() = default;

Node::~Node()
{
    // Someone else may still hold a child; it must not keep a pointer to this dead parent.
    for (auto& child : m_children)
        child->setParent(nullptr);
    // Nodes that were never scheduled or paused skip the three lookups. The scheduled update
    // lambda captures a bare this, so for the others the removal has to happen before the memory
    // goes.
    if (!m_inManagers)
        return;
    Director& director = Director::shared();
    director.getEventDispatcher().removeEventListenersForTarget(this);
    director.getActionManager().removeAllActionsFromTarget(this);
    director.getScheduler().unscheduleAllForTarget(this);
}

// ---------------------------------------------------------------- tree

void Node::addChild(Node* child) { addChild(child, child ? child->m_localZ : 0); }

void Node::addChild(Node* child, int localZOrder, int tag)
{
    if (!child)
        return;
    // Set before the add, so the child's enter callbacks already see the tag.
    child->m_tag = tag;
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, std::string_view name)
{
    if (!child)
        return;
    child->m_name = name;
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder)
{
    if (!child)
        return;
    for (const Node* n = this; n; n = n->m_parent) {
        if (n == child) {
            // A node inside its own subtree would make the tree a loop.
            log("Node: cannot add [%s] to [%s]: it is that node or one of its ancestors", child->m_name.c_str(),
                m_name.c_str());
            return;
        }
    }
    if (child->m_parent) {
        // A node has one parent; moving it is the caller's job.
        log("Node: cannot add [%s] to [%s]: it already has a parent [%s]", child->m_name.c_str(), m_name.c_str(),
            child->m_parent->m_name.c_str());
        return;
    }
    insertChild(child, localZOrder);
    if (m_running) {
        // The child's enter callbacks may remove it again.
        child->onEnter();
        if (child->m_parent == this)
            child->onEnterTransitionDidFinish();
    }
}

void Node::insertChild(Node* child, int z)
{
    // The child is appended and the sort put off: many adds in a row cost one sort at the next
    // ordered read.
    m_childrenDirty = true;
    // A node with children can't be drawn as a leaf, so its parent has to classify it again.
    m_leaf = Leaf::Unknown;
    m_children.emplace_back(child);
    child->m_localZ = z;
    child->m_arrival = ++g_arrival;
    child->setParent(this);
}

void Node::detachChild(Node* child, size_t index, bool cleanup)
{
    // An exit callback that removes the child again: the removal under way finishes the job.
    if (child->m_detaching)
        return;
    child->m_detaching = true;
    // Exit and cleanup run while the child is still in the list and has its parent, so callbacks
    // see an intact tree.
    if (m_running)
        child->onExit();
    if (cleanup)
        child->cleanup();
    child->m_detaching = false;
    // onExit callbacks may have changed the list.
    if (index >= m_children.size() || m_children[index].get() != child) {
        auto it = std::find_if(m_children.begin(), m_children.end(), [&](const auto& c) { return c.get() == child; });
        if (it == m_children.end())
            return;
        index = static_cast<size_t>(it - m_children.begin());
    }
    child->setParent(nullptr);
    // Handed over before the erase drops the list's own reference, since the child's code may
    // still be on the call stack.
    releaseAtFrameEnd(m_children[index]);
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(index));
    m_leaf = Leaf::Unknown;
}

void Node::removeChild(Node* child, bool cleanup)
{
    if (!child)
        return;
    auto it = std::find_if(m_children.begin(), m_children.end(), [&](const auto& c) { return c.get() == child; });
    if (it == m_children.end())
        return;
    detachChild(child, static_cast<size_t>(it - m_children.begin()), cleanup);
}

void Node::removeFromParentAndCleanup(bool cleanup)
{
    if (m_parent)
        m_parent->removeChild(this, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup)
{
    if (Node* child = getChildByTag(tag))
        removeChild(child, cleanup);
}

void Node::removeChildByName(std::string_view name, bool cleanup)
{
    if (Node* child = getChildByName(name))
        removeChild(child, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup)
{
    std::vector<IntrusivePtr<Node>> children;
    // Emptied first, so callbacks can't disturb this walk: removing one of these children again
    // finds nothing in m_children, and a child added meanwhile lands in the new list and stays.
    children.swap(m_children);
    m_leaf = Leaf::Unknown;
    for (auto& child : children) {
        if (m_running)
            child->onExit();
        if (cleanup)
            child->cleanup();
        child->setParent(nullptr);
    }
    for (auto& child : children)
        releaseAtFrameEnd(child);
}

void Node::reorderChild(Node* child, int localZOrder)
{
    if (!child || child->m_parent != this)
        return;
    child->m_localZ = localZOrder;
    // A fresh number even for an unchanged z moves the child after its equals: A, B, C at z 0
    // become B, C, A once A is reordered to 0.
    child->m_arrival = ++g_arrival;
    m_childrenDirty = true;
}

void Node::setLocalZOrder(int z)
{
    if (m_parent)
        m_parent->reorderChild(this, z);
    else
        m_localZ = z;
}

void Node::sortAllChildren() const
{
    if (!m_childrenDirty)
        return;
    auto& children = const_cast<std::vector<IntrusivePtr<Node>>&>(m_children);
    std::stable_sort(children.begin(), children.end(), [](const auto& a, const auto& b) {
        // Arrival numbers are unique, so no two children tie: the pairs of z and arrival (1,5),
        // (0,6), (0,7) sort to arrivals 6, 7, 5.
        return a->m_localZ != b->m_localZ ? a->m_localZ < b->m_localZ : a->m_arrival < b->m_arrival;
    });
    m_childrenDirty = false;
}

const std::vector<IntrusivePtr<Node>>& Node::getChildren() const
{
    sortAllChildren();
    return m_children;
}

// Looks at direct children only and takes the first match in the present list order, which may not
// be sorted yet.
Node* Node::getChildByTag(int tag) const
{
    for (const auto& c : m_children)
        if (c->m_tag == tag)
            return c.get();
    return nullptr;
}

Node* Node::getChildByName(std::string_view name) const
{
    if (name.empty())
        return nullptr;
    for (const auto& c : m_children)
        if (c->m_name == name)
            return c.get();
    return nullptr;
}

Scene* Node::getScene() const
{
    const Node* n = this;
    while (n->m_parent)
        n = n->m_parent;
    // Null when the topmost node is no Scene, as in a subtree not yet added to one.
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

// ---------------------------------------------------------------- transform

// Every setter of what the transform is made of marks it for rebuilding.
void Node::setPosition(const Vec2& pos)
{
    m_position = pos;
    m_transformDirty = true;
    // The parent's epoch doesn't change when a child moves, so the child has to drop its own kept
    // draw, or visitChild() would replay it at the old place. The setters below do the same.
    forgetKeptDraw();
}
void Node::setAnchorPoint(const Vec2& anchor)
{
    m_anchor = anchor;
    m_transformDirty = true;
    forgetKeptDraw();
}
void Node::setIgnoreAnchorPointForPosition(bool ignore)
{
    m_ignoreAnchor = ignore;
    m_transformDirty = true;
    forgetKeptDraw();
}
void Node::setContentSize(const Size& size)
{
    m_contentSize = size;
    m_transformDirty = true;
    forgetKeptDraw();
}
void Node::setScale(float sx, float sy)
{
    m_scaleX = sx;
    m_scaleY = sy;
    m_transformDirty = true;
    forgetKeptDraw();
}
void Node::setRotation(float degrees)
{
    m_rotation = degrees;
    m_transformDirty = true;
    forgetKeptDraw();
}
void Node::setSkewX(float degrees)
{
    m_skewX = degrees;
    m_transformDirty = true;
    forgetKeptDraw();
}
void Node::setSkewY(float degrees)
{
    m_skewY = degrees;
    m_transformDirty = true;
    forgetKeptDraw();
}

Vec2 Node::getAnchorPointInPoints() const
{
    return Vec2(m_anchor.x * m_contentSize.width, m_anchor.y * m_contentSize.height);
}

const AffineTransform& Node::getNodeToParentTransform() const
{
    if (!m_transformDirty)
        return m_transform;
    m_transformDirty = false;
    // parent = T(position) * R(clockwise) * K(skew) * S(scale) * T(-anchor)
    float m00 = m_scaleX, m01 = 0, m10 = 0, m11 = m_scaleY;
    // Most nodes are neither turned nor skewed: no trigonometry for them.
    if (m_rotation != 0 || m_skewX != 0 || m_skewY != 0) {
        // Positive angles turn clockwise with y up: at scale 1 without skew, 90 degrees gives cr 0
        // and sr 1, so the point (1,0) goes to (m00, m10) = (0,-1).
        float rad = degreesToRadians(m_rotation);
        float cr = std::cos(rad), sr = std::sin(rad);
        float kx = std::tan(degreesToRadians(m_skewX)), ky = std::tan(degreesToRadians(m_skewY));
        m00 = cr * m_scaleX + sr * ky * m_scaleX;
        m01 = cr * kx * m_scaleY + sr * m_scaleY;
        m10 = -sr * m_scaleX + cr * ky * m_scaleX;
        m11 = -sr * kx * m_scaleY + cr * m_scaleY;
    }
    Vec2 ap = getAnchorPointInPoints();
    // When the anchor is ignored, the position places the unscaled corner, while turning and
    // scaling still pivot on the anchor. Take size 100x40, anchor (0.5,0.5), scale 2 and position
    // (200,100): ap is (50,20), so tx = 200 - 100 = 100 and ty = 100 - 40 = 60. Ignored, origin is
    // (250,120) and the translation (150,80).
    Vec2 origin = m_ignoreAnchor ? m_position + ap : m_position;
    AffineTransform& t = m_transform;
    t.a = m00;
    t.c = m01;
    t.b = m10;
    t.d = m11;
    t.tx = origin.x - (m00 * ap.x + m01 * ap.y);
    t.ty = origin.y - (m10 * ap.x + m11 * ap.y);
    return t;
}

// Multiplied up through the parents on each call, from the node outward; only the single steps are
// cached.
AffineTransform Node::getNodeToWorldTransform() const
{
    AffineTransform t = getNodeToParentTransform();
    for (const Node* p = m_parent; p; p = p->m_parent)
        t = t.then(p->getNodeToParentTransform());
    return t;
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const { return getWorldToNodeTransform().apply(worldPoint); }
Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const { return getNodeToWorldTransform().apply(nodePoint); }
// Measured from the anchor instead of the corner: with size 100x40 and a centred anchor, node
// point (50,20) becomes (0,0).
Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const
{
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}
Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const
{
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}
Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const
{
    return touch ? convertToNodeSpace(touch->getLocation()) : Vec2();
}

// In the parent's coordinates and from the content size alone; children that stick out don't
// count.
Rect Node::getBoundingBox() const
{
    return getNodeToParentTransform().apply(Rect(Vec2(), m_contentSize));
}

bool Node::isVisibleInTree() const
{
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible())
            return false;
    return true;
}

// ---------------------------------------------------------------- appearance

uint8_t Node::cascadedOpacity() const
{
    // Needs a parent, as m_parent is used unchecked. The product is formed in int before the
    // division, so 128 under 128 gives 16384 / 255 = 64.
    return static_cast<uint8_t>(m_opacity * m_parent->getDisplayedOpacity() / 255);
}

Color3B Node::cascadedColor() const
{
    Color3B p = m_parent->getDisplayedColor();
    return Color3B(static_cast<uint8_t>(m_color.r * p.r / 255), static_cast<uint8_t>(m_color.g * p.g / 255),
                   static_cast<uint8_t>(m_color.b * p.b / 255));
}

void Node::setShaderProgram(ShaderProgram* program)
{
    m_program = program;
    forgetKeptDraw();
}

// ---------------------------------------------------------------- stage

std::vector<Node*> Node::childrenSnapshot() const
{
    // The copy holds bare pointers without references, so onEnter() and onExit() recheck m_parent
    // before they go into a child, and removed children have to outlive the walk.
    sortAllChildren();
    std::vector<Node*> children;
    children.reserve(m_children.size());
    for (const auto& child : m_children)
        children.push_back(child.get());
    return children;
}

void Node::onEnter()
{
    // Callbacks may remove this node (then it stops entering), replace themselves or add children.
    Node* parent = m_parent;
    if (m_onEnterCallback) {
        // Called through a copy: replacing m_onEnterCallback while it runs would destroy the
        // function being executed.
        auto callback = m_onEnterCallback;
        callback();
        if (m_parent != parent)
            return;
    }
    // Children enter first, while m_running is still false here. A child added in this phase
    // therefore gets no onEnter() from addChild(), and the last loop makes up for it.
    const std::vector<Node*> children = childrenSnapshot();
    for (Node* child : children) {
        if (child->m_parent == this)
            child->onEnter();
        if (m_parent != parent)
            return;
    }
    m_running = true;
    resume();
    // Children added while the others entered found this node not yet running.
    for (Node* child : childrenSnapshot())
        if (child->m_parent == this && !child->m_running &&
            std::find(children.begin(), children.end(), child) == children.end())
            child->onEnter();
}

void Node::onExit()
{
    if (m_onExitCallback) {
        // The callback may replace itself.
        auto callback = m_onExitCallback;
        callback();
    }
    // The reverse of onEnter(): this node stops before its children do, and the callback above
    // still saw it running.
    pause();
    m_running = false;
    for (Node* child : childrenSnapshot())
        if (child->m_parent == this)
            child->onExit();
}

void Node::cleanup()
{
    // Clears the actions and timers of the whole subtree; event listeners are not touched here.
    stopAllActions();
    unscheduleAllCallbacks();
    for (Node* child : childrenSnapshot())
        child->cleanup();
}

// ---------------------------------------------------------------- actions

Action* Node::runAction(Action* action)
{
    if (!action)
        return nullptr;
    // Off stage the action is added paused; the resume() in onEnter() starts it.
    Director::shared().getActionManager().addAction(action, this, !m_running);
    return action;
}

void Node::stopAllActions() { Director::shared().getActionManager().removeAllActionsFromTarget(this); }
void Node::stopAction(Action* action) { Director::shared().getActionManager().removeAction(action); }
void Node::stopActionByTag(int tag) { Director::shared().getActionManager().removeActionByTag(tag, this); }
void Node::stopAllActionsByTag(int tag) { Director::shared().getActionManager().removeAllActionsByTag(tag, this); }
Action* Node::getActionByTag(int tag) const { return Director::shared().getActionManager().getActionByTag(tag, this); }
size_t Node::getNumberOfRunningActions() const
{
    return Director::shared().getActionManager().getNumberOfRunningActionsInTarget(this);
}

// ---------------------------------------------------------------- scheduling

void Node::scheduleUpdate(int priority)
{
    m_inManagers = true;
    Director::shared().getScheduler().scheduleUpdate(this, priority, !m_running,
                                                     [this](float dt) { update(dt); });
}

void Node::unscheduleUpdate() { Director::shared().getScheduler().unscheduleUpdate(this); }

void Node::schedule(std::function<void(float)> callback, float interval, std::string_view key)
{
    m_inManagers = true;
    Director::shared().getScheduler().schedule(std::move(callback), this, interval, !m_running,
                                               key);
}

void Node::schedule(std::function<void(float)> callback, float interval, unsigned repeat, float delay,
                    std::string_view key)
{
    m_inManagers = true;
    Director::shared().getScheduler().schedule(std::move(callback), this, interval, repeat, delay,
                                               !m_running, key);
}

void Node::scheduleOnce(std::function<void(float)> callback, float delay, std::string_view key)
{
    m_inManagers = true;
    Director::shared().getScheduler().schedule(std::move(callback), this, 0, 0, delay,
                                               !m_running, key);
}

void Node::unschedule(std::string_view key) { Director::shared().getScheduler().unschedule(key, this); }
void Node::unscheduleAllCallbacks() { Director::shared().getScheduler().unscheduleAllForTarget(this); }
bool Node::isScheduled(std::string_view key) const { return Director::shared().getScheduler().isScheduled(key, this); }

void Node::pause()
{
    // The scheduler and the action manager keep a paused target's flag.
    m_inManagers = true;
    Director& d = Director::shared();
    d.getScheduler().pauseTarget(this);
    d.getActionManager().pauseTarget(this);
    d.getEventDispatcher().pauseEventListenersForTarget(this);
}

void Node::resume()
{
    Director& d = Director::shared();
    d.getScheduler().resumeTarget(this);
    d.getActionManager().resumeTarget(this);
    d.getEventDispatcher().resumeEventListenersForTarget(this);
}

// ---------------------------------------------------------------- drawing

// A wide layer's children lie far apart in memory: fetching the next ones
// while this one draws hides most of the wait for them. Far ahead only the
// first line, all a kept leaf needs; the rest nearer, once that line has come
// and says the child is visited in full. Inline: out of line the compiler
// finds the call has no effect and drops it.
[[gnu::always_inline]] inline void Node::prefetchChildren(size_t index) const
{
    const size_t count = m_children.size();
    if (index + kPrefetchFar < count) {
        const char* p = reinterpret_cast<const char*>(m_children[index + kPrefetchFar].get());
        __builtin_prefetch(p);
    }
    if (index + kPrefetchNear < count) {
        const Node* child = m_children[index + kPrefetchNear].get();
        if (child->m_leaf != Leaf::Kept) {
            const char* p = reinterpret_cast<const char*>(child);
            for (size_t offset = 64; offset < kPrefetchBytes; offset += 64)
                __builtin_prefetch(p + offset);
        }
    }
}

void Node::visit(Renderer& renderer, const AffineTransform& parentToWorld, bool parentDirty)
{
    if (!m_visible)
        return;
    const AffineTransform world = getNodeToParentTransform().then(parentToWorld);
    // By index: drawing may remove children (a render texture does).
    size_t i = 0;
    uint64_t epoch = 0;
    if (!m_children.empty()) {
        sortAllChildren();
        epoch = childEpoch(world);
        // Children with negative z go under this node's own drawing: z -1, 0, 2 draws -1, the
        // node, 0, 2. The size is read every round since the list can shrink.
        for (; i < m_children.size() && m_children[i]->m_localZ < 0; ++i) {
            prefetchChildren(i);
            visitChild(*m_children[i], renderer, world, epoch, parentDirty);
        }
    }
    draw(renderer, world);
    // Again: drawing may have recoloured this node.
    if (i < m_children.size())
        epoch = childEpoch(world);
    for (; i < m_children.size(); ++i) {
        prefetchChildren(i);
        visitChild(*m_children[i], renderer, world, epoch, parentDirty);
    }
}

// A leaf that draws itself is drawn here as its own visit would draw it and,
// while neither it nor what this node hands down changed, as it drew last time.
inline void Node::visitChild(Node& child, Renderer& renderer, const AffineTransform& world, uint64_t epoch,
                             bool parentDirty)
{
    // The answer is remembered; adding to or removing from the child's own list resets it.
    if (child.m_leaf == Leaf::Unknown)
        child.m_leaf = child.m_children.empty() && child.drawsAsLeaf() ? Leaf::Kept : Leaf::Visit;
    if (child.m_leaf != Leaf::Kept) {
        child.visit(renderer, world, parentDirty);
        return;
    }
    // The child's visit() would have checked this; the shortcut goes round it and has to check for
    // itself.
    if (!child.m_visible)
        return;
    // An equal number means that nothing handed down has changed. If the last draw put out
    // nothing, there is nothing to replay either.
    if (child.m_keptFor == epoch) {
        if (child.m_keptDraws)
            child.drawKept(renderer);
        return;
    }
    child.drawAsLeaf(renderer, world, epoch);
}

uint64_t Node::childEpoch(const AffineTransform& world)
{
    // Compared as well because the fillers below are also real values: opacity 0 could mean no
    // cascade or a fully transparent parent.
    const uint8_t cascade = static_cast<uint8_t>((m_cascadeColor ? 1 : 0) | (m_cascadeOpacity ? 2 : 0));
    // Only what is handed down counts: with opacity cascading, a fade from 255 to 254 draws the
    // leaves afresh; without it both frames compare 0 and the leaves can be replayed.
    const Color3B color = m_cascadeColor ? getDisplayedColor() : Color3B();
    const uint8_t opacity = m_cascadeOpacity ? getDisplayedOpacity() : 0;
    // A texture reloaded at another size or alpha kind moves texture
    // coordinates or colours; rare enough to start all children afresh.
    const uint64_t shapes = Texture2D::shapeChanges();
    // Bitwise, as the children compare what they were placed with.
    if (m_childEpoch == 0 || std::memcmp(&world, &m_childWorld, sizeof world) != 0 || cascade != m_childCascade ||
        !(color == m_childColor) || opacity != m_childOpacity || shapes != m_childShapes) {
        // One new number outdates the kept draws of all children without touching them. As the
        // matrix is compared by bytes, -0.0 against 0.0 costs a needless redraw, while an
        // unchanged NaN doesn't renew the epoch every frame.
        m_childEpoch = ++g_childEpoch;
        m_childShapes = shapes;
        m_childWorld = world;
        m_childCascade = cascade;
        m_childColor = color;
        m_childOpacity = opacity;
    }
    return m_childEpoch;
}

} // namespace engine
