/*
 * Draws a layer through two offscreen pictures that swap the roles of source and target.
 * visitWithBlur() runs on a counter: at 0 it captures the layer, below the limit it draws one
 * picture into the other through the shader program, and at the limit it only shows the last
 * result. setIsUseBlur() resets the counter and rebuilds or drops the pictures, so a new snapshot
 * starts there.
 */
#include "framework/LayerBlur.h"

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "framework/CustomShadersCache.h"
#include "framework/Scissor.h"

#include <cmath>

using engine::AffineTransform;
using engine::IntrusivePtr;
using engine::RenderTexture;

void LayerBlur::setIsUseBlur(bool use)
{
    m_useBlur = use;
    m_passCount = 0;
    if (!use) {
        m_textures = {};
        m_current = 0;
        return;
    }
    makeTextures();
}

bool LayerBlur::makeTextures()
{
    m_current = 0;
    m_textures = {};
    const engine::Size size = engine::Director::shared().getWinSize();
    const int width = static_cast<int>(std::ceil(size.width)), height = static_cast<int>(std::ceil(size.height));
    IntrusivePtr<engine::ShaderProgram> program = CustomShadersCache::shared().program(kProgramName);
    for (auto& texture : m_textures) {
        texture = RenderTexture::create(width, height);
        if (!texture) {
            engine::log("LayerBlur: cannot create a %dx%d render texture; the layer is drawn without blur", width,
                        height);
            // Both go, so that testing the first picture is enough to choose plain drawing.
            m_textures = {};
            return false;
        }
        texture->setPosition(engine::Vec2(size.width / 2, size.height / 2));
        texture->setShaderProgram(program.get());
    }
    return true;
}

void LayerBlur::visitWithBlur(engine::Renderer& renderer, const AffineTransform& parentToWorld, bool parentDirty)
{
    if (!getIsUseBlur() || !m_textures[0]) {
        m_passCount = 0;
        visitWithoutBlur(renderer, parentToWorld, parentDirty);
        return;
    }
    // The pictures cover the design area in world space.
    const AffineTransform world;
    if (m_passCount == 0) {
        m_current = 0;
        scissor_detail::ActiveBoxes::Suspend offscreen;
        m_textures[0]->beginWithClear(0, 0, 0, 0);
        visitWithoutBlur(renderer, parentToWorld, parentDirty);
        m_textures[0]->end();
    } else if (m_passCount < m_passLimit) {
        // With the limit of 10, frame 1 captures into picture 0 and frames 2 to 10 make nine
        // passes, 0 to 1, 1 to 0 and so on, ending in picture 1.
        RenderTexture* source = m_textures[m_current].get();
        const size_t next = 1 - m_current;
        RenderTexture* target = m_textures[next].get();
        target->beginWithClear(0, 0, 0, 0);
        source->visit(renderer, world, parentDirty);
        target->end();
        m_current = next;
    }
    m_textures[m_current]->visit(renderer, world, parentDirty);
    if (m_passCount < m_passLimit)
        ++m_passCount;
}
