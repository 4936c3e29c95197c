/*
 * Keeps one open batch and counts a draw call only for a submission that does not match it. Frame
 * boundaries close the batch, and endFrame publishes the count before the next beginFrame zeroes
 * it.
 */
#include "engine/render/NullRenderer.h"

namespace engine {

void NullRenderer::beginFrame(Size, Rect, Size)
{
    m_drawCalls = 0;
    breakBatch();
}

void NullRenderer::endFrame()
{
    m_lastDrawCalls = m_drawCalls;
    breakBatch();
}

void NullRenderer::submit(const DrawState& state)
{
    // globalZ is not compared, so a change of depth alone keeps the batch open.
    if (m_batchOpen && state.texture == m_batch.texture && state.blend == m_batch.blend &&
        state.program == m_batch.program)
        return;
    m_batch = state;
    m_batchOpen = true;
    ++m_drawCalls;
}

void NullRenderer::drawQuads(const DrawState& state, const Quad*, size_t count)
{
    m_submitted += count;
    if (count)
        submit(state);
}

void NullRenderer::drawTriangles(const DrawState& state, const Vertex*, size_t, const uint16_t*, size_t indexCount)
{
    // Three indices make a triangle: 7 indices count as 2, and the odd one is ignored.
    m_submitted += indexCount / 3;
    if (indexCount >= 3)
        submit(state);
}

} // namespace engine
