// The root of a screen's node tree; what the director runs. Scenes and layers
// fill the visible area and place their origin at their position.
#pragma once
#include "engine/scene/Node.h"

namespace engine {

class Scene : public Node {
public:
    static IntrusivePtr<Scene> create();
    bool init() override;
};

class Layer : public Node {
public:
    static IntrusivePtr<Layer> create();
    bool init() override;
};

// A layer filled with one colour.
class LayerColor : public Layer {
public:
    static IntrusivePtr<LayerColor> create(Color4B color);
    bool init() override { return initWithColor(Color4B(0, 0, 0, 0)); }
    bool initWithColor(Color4B color);
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
};

} // namespace engine
