// A layer whose ordinary children live in an inner container drawn through a
// scissor rectangle; children added with addChildNotScissor stay on the layer
// itself, outside the clipping, and are drawn beneath the container.
//   auto layer = engine::create<Scissor<engine::Layer>>();
//   layer->setScissorRect(Rect(0, 0, 300, 200));
//   layer->setScissorEnabled(true);
//   layer->addChild(item);             // clipped
//   layer->addChildNotScissor(frame);  // not clipped
#pragma once
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"
#include "framework/checkPointInNode.h"

#include <string_view>
#include <vector>

namespace scissor_detail {

// The world scissor boxes of the clipping layers being drawn, innermost last.
// A clipping layer inside another intersects its box with the enclosing one.
class ActiveBoxes {
public:
    static ActiveBoxes& shared();
    // The box to clip to inside the current ones; false when nothing remains visible.
    [[nodiscard]] bool enter(const engine::Rect& world, engine::Rect& clipped) const;
    void push(const engine::Rect& box) { m_boxes.push_back(box); }
    void pop()
    {
        if (!m_boxes.empty())
            m_boxes.pop_back();
    }
    [[nodiscard]] const std::vector<engine::Rect>& boxes() const { return m_boxes; }

    // Drawing into an offscreen target starts with no enclosing clip.
    class Suspend {
    public:
        Suspend() : m_saved(std::move(shared().m_boxes)) { shared().m_boxes.clear(); }
        ~Suspend() { shared().m_boxes = std::move(m_saved); }
        Suspend(const Suspend&) = delete;
        Suspend& operator=(const Suspend&) = delete;

    private:
        std::vector<engine::Rect> m_saved;
    };

private:
    std::vector<engine::Rect> m_boxes;
};

} // namespace scissor_detail

template <class Base>
class Scissor : public Base {
public:
    bool init() override
    {
        if (!Base::init())
            return false;
        this->setCascadeColorEnabled(true);
        this->setCascadeOpacityEnabled(true);
        if (!m_container) {
            auto container = engine::Node::create();
            container->setCascadeColorEnabled(true);
            container->setCascadeOpacityEnabled(true);
            // Before m_container is set: the engine's addChild forms call each other.
            Base::addChild(container.get());
            m_container = container;
        }
        return true;
    }

    // Children go into the clipped container (while the add-to-container flag is on).
    void addChild(engine::Node* child) override { addChild(child, child ? child->getLocalZOrder() : 0); }
    void addChild(engine::Node* child, int localZOrder) override
    {
        if (intoContainer())
            m_container->addChild(child, localZOrder);
        else
            Base::addChild(child, localZOrder);
    }
    void addChild(engine::Node* child, int localZOrder, int tag) override
    {
        if (intoContainer())
            m_container->addChild(child, localZOrder, tag);
        else
            Base::addChild(child, localZOrder, tag);
    }
    void addChild(engine::Node* child, int localZOrder, std::string_view name) override
    {
        if (intoContainer())
            m_container->addChild(child, localZOrder, name);
        else
            Base::addChild(child, localZOrder, name);
    }

    // Onto the layer itself, drawn without clipping. (The engine's tag and name
    // forms end in the virtual two-argument form, which would put the child
    // into the container; so only that one of the base is called.)
    void addChildNotScissor(engine::Node* child) { addChildNotScissor(child, child ? child->getLocalZOrder() : 0); }
    void addChildNotScissor(engine::Node* child, int localZOrder) { Base::addChild(child, localZOrder); }
    void addChildNotScissor(engine::Node* child, int localZOrder, int tag)
    {
        if (!child)
            return;
        child->setTag(tag);
        Base::addChild(child, localZOrder);
    }
    void addChildNotScissor(engine::Node* child, int localZOrder, std::string_view name)
    {
        if (!child)
            return;
        child->setName(name);
        Base::addChild(child, localZOrder);
    }

    void removeChild(engine::Node* child, bool cleanup = true) override
    {
        if (child && m_container && child->getParent() == m_container.get())
            m_container->removeChild(child, cleanup);
        else if (child != m_container.get())
            Base::removeChild(child, cleanup);
    }
    // Every child inside and outside the clipping; the container itself stays.
    void removeAllChildrenWithCleanup(bool cleanup) override
    {
        if (m_container)
            m_container->removeAllChildrenWithCleanup(cleanup);
        std::vector<engine::IntrusivePtr<engine::Node>> own = Base::getChildren();
        for (const auto& child : own)
            if (child != m_container)
                Base::removeChild(child.get(), cleanup);
    }
    void reorderChild(engine::Node* child, int localZOrder) override
    {
        if (child && m_container && child->getParent() == m_container.get())
            m_container->reorderChild(child, localZOrder);
        else
            Base::reorderChild(child, localZOrder);
    }

    // The clipped children (the container's).
    [[nodiscard]] const std::vector<engine::IntrusivePtr<engine::Node>>& getChildren() const
    {
        return m_container ? m_container->getChildren() : Base::getChildren();
    }
    [[nodiscard]] size_t getChildrenCount() const { return getChildren().size(); }

    [[nodiscard]] engine::Node* getScissorContainer() const { return m_container.get(); }
    void setScissorRect(const engine::Rect& rect) { m_scissorRect = rect; }
    [[nodiscard]] const engine::Rect& getScissorRect() const { return m_scissorRect; }
    void setScissorEnabled(bool enabled) { m_scissorEnabled = enabled; }
    [[nodiscard]] bool isScissorEnabled() const { return m_scissorEnabled; }
    void setAddToContainer(bool flag) { m_addToContainer = flag; }
    [[nodiscard]] bool getAddToContainer() const { return m_addToContainer; }

    // point: in the layer's space.
    [[nodiscard]] bool checkTouchInScissorArea(const engine::Vec2& point) const
    {
        return checkPointInNode(m_container.get(), point - m_scissorRect.origin);
    }

    void visit(engine::Renderer& renderer, const engine::AffineTransform& parentToWorld, bool parentDirty) override
    {
        if (!this->isVisible())
            return;
        // The layer and its own children first, then the clipped container over them.
        // (Hidden for the layer's own pass, so that it is drawn once, last.)
        const bool containerShown = m_container && m_container->isVisible();
        if (containerShown)
            m_container->setVisible(false);
        Base::visit(renderer, parentToWorld, parentDirty);
        if (!containerShown)
            return;
        m_container->setVisible(true);
        engine::AffineTransform world = this->getNodeToParentTransform().then(parentToWorld);
        if (!m_scissorEnabled) {
            m_container->visit(renderer, world, parentDirty);
            return;
        }
        auto& active = scissor_detail::ActiveBoxes::shared();
        engine::Rect box;
        if (!active.enter(world.apply(m_scissorRect), box))
            return;
        active.push(box);
        renderer.pushScissor(box, this->getGlobalZOrder());
        m_container->visit(renderer, world, parentDirty);
        renderer.popScissor(this->getGlobalZOrder());
        active.pop();
    }

protected:
    [[nodiscard]] bool intoContainer() const { return m_addToContainer && m_container; }

    engine::IntrusivePtr<engine::Node> m_container;
    engine::Rect m_scissorRect;
    bool m_scissorEnabled = false;
    bool m_addToContainer = true;
};
