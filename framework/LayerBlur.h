// Blur for layers: switched on, the layer is drawn once into an offscreen
// picture, which is then blurred further in each of the next frames (up to
// the pass limit) and shown in place of the layer. The picture is a snapshot:
// later changes of the layer's content do not show until blur is switched
// off and on again.
//   class MyLayer : public BlurredLayer<LayerExt> { ... };
//   layer->setIsUseBlur(true);
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/base/Math.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/ShaderProgram.h"

#include <array>

namespace engine {
class Renderer;
}

class LayerBlur {
public:
    static constexpr int kPassLimit = 10;
    static constexpr const char* kProgramName = "shaders/bloor";

    virtual ~LayerBlur() = default;

    virtual void setIsUseBlur(bool use);
    [[nodiscard]] virtual bool getIsUseBlur() const { return m_useBlur; }
    // The layer's drawing: normal while blur is off, the blurred picture while on.
    void visitWithBlur(engine::Renderer& renderer, const engine::AffineTransform& parentToWorld, bool parentDirty);

    [[nodiscard]] int getBlurPassCount() const { return m_passCount; }
    // The picture shown now; none while blur is off.
    [[nodiscard]] engine::RenderTexture* getBlurTexture() const { return m_textures[m_current].get(); }

protected:
    // Draws the layer as it is without blur.
    virtual void visitWithoutBlur(engine::Renderer& renderer, const engine::AffineTransform& parentToWorld,
                                  bool parentDirty) = 0;

private:
    bool makeTextures();

    // Two pictures that take turns: a blur pass reads one and writes the other,
    // since a texture cannot be sampled while it is being drawn into.
    std::array<engine::IntrusivePtr<engine::RenderTexture>, 2> m_textures;
    size_t m_current = 0;
    bool m_useBlur = false;
    int m_passCount = 0;
    int m_passLimit = kPassLimit;
};

// A layer class with blur: its drawing goes through visitWithBlur.
template <class L>
class BlurredLayer : public L, public LayerBlur {
public:
    void visit(engine::Renderer& renderer, const engine::AffineTransform& parentToWorld, bool parentDirty) override
    {
        if (this->isVisible())
            visitWithBlur(renderer, parentToWorld, parentDirty);
    }

protected:
    void visitWithoutBlur(engine::Renderer& renderer, const engine::AffineTransform& parentToWorld,
                          bool parentDirty) override
    {
        L::visit(renderer, parentToWorld, parentDirty);
    }
};
