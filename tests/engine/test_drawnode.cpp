/*
 * Checks the geometry that DrawNode builds and what it hands to a renderer. Shapes are judged by
 * the summed area of their triangles, so the tests do not depend on how a shape is split up.
 * TriangleRecorder takes the renderer's place and keeps what visit() submits, which lets the same
 * area measure be applied to the node's own buffers and to the submitted ones. The last test fills
 * a node far beyond what 16-bit indices can address.
 */
#include "engine/nodes/DrawNode.h"
#include "engine/render/NullRenderer.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

// Copies the arrays instead of keeping the pointers, so a test can inspect them after visit() has
// returned. The state and arrays are those of the latest call, while calls keeps counting until a
// test resets it.
struct TriangleRecorder : NullRenderer {
    int calls = 0;
    DrawState state;
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    void drawTriangles(const DrawState& s, const Vertex* v, size_t vertexCount, const uint16_t* i,
                       size_t indexCount) override
    {
        ++calls;
        state = s;
        vertices.assign(v, v + vertexCount);
        indices.assign(i, i + indexCount);
    }
};

// Adds half the absolute cross product of each index triple, so winding does not matter and
// overlapping triangles count twice. For (0,0), (10,0), (0,10) the cross product is 100 and the
// area 50. Writing the bound as i + 2 < size avoids unsigned wraparound on an empty list.
float area(const std::vector<Vertex>& vertices, const std::vector<uint16_t>& indices)
{
    float total = 0;
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        Vec2 a = vertices[indices[i]].pos, b = vertices[indices[i + 1]].pos, c = vertices[indices[i + 2]].pos;
        total += std::fabs((b - a).cross(c - a)) / 2;
    }
    return total;
}

float area(const DrawNode& node) { return area(node.getVertices(), node.getIndices()); }

using DrawNodeTest = sw_test::HeadlessTest;

} // namespace

TEST_F(DrawNodeTest, ShapesCoverTheAreaTheyDescribe)
{
    const Color4F red(1, 0, 0, 1);
    struct Case {
        const char* what;
        std::function<void(DrawNode&)> draw;
        float area;
        float tolerance;
    };
    // The expected areas are plain geometry: the line from (0,0) to (30,40) is 50 long, so width 4
    // gives 200. Curves are made of straight pieces and get a wider tolerance.
    const Case cases[] = {
        {"solid rect", [&](DrawNode& n) { n.drawSolidRect(Vec2(10, 10), Vec2(50, 30), red); }, 800, 1e-3f},
        {"line of width 4", [&](DrawNode& n) {
             n.setLineWidth(4);
             n.drawLine(Vec2(0, 0), Vec2(30, 40), red);
         }, 50 * 4, 1e-2f},
        {"rect outline of width 2", [&](DrawNode& n) {
             n.setLineWidth(2);
             n.drawRect(Vec2(0, 0), Vec2(10, 10), red);
         }, 4 * 10 * 2, 1e-3f},
        {"triangle", [&](DrawNode& n) { n.drawTriangle(Vec2(0, 0), Vec2(10, 0), Vec2(0, 10), red); }, 50, 1e-3f},
        {"polygon without border", [&](DrawNode& n) {
             n.drawPolygon({Vec2(0, 0), Vec2(20, 0), Vec2(20, 20), Vec2(0, 20)}, red, 0, red);
         }, 400, 1e-3f},
        {"polygon with border 2", [&](DrawNode& n) {
             // The fill's 400 and the border's 160 are added in full, even where the two overlap.
             n.drawPolygon({Vec2(0, 0), Vec2(20, 0), Vec2(20, 20), Vec2(0, 20)}, red, 2, red);
         }, 400 + 4 * 20 * 2, 1e-3f},
        {"solid circle", [&](DrawNode& n) { n.drawSolidCircle(Vec2(50, 50), 10, 256, red); }, kPi * 100, 0.5f},
        {"dot", [&](DrawNode& n) { n.drawDot(Vec2(0, 0), 20, red); }, kPi * 400, 0.02f * kPi * 400},
        {"circle outline", [&](DrawNode& n) {
             n.setLineWidth(1);
             n.drawCircle(Vec2(0, 0), 10, 0, 256, false, red);
         }, 2 * kPi * 10, 0.5f},
        {"zero-length line", [&](DrawNode& n) { n.drawLine(Vec2(5, 5), Vec2(5, 5), red); }, 0, 0},
        {"two-point polygon", [&](DrawNode& n) { n.drawPolygon({Vec2(), Vec2(1, 1)}, red, 1, red); }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto node = DrawNode::create();
        c.draw(*node);
        EXPECT_NEAR(area(*node), c.area, c.tolerance);
        // Only the two degenerate rows expect area 0, and for them the node must hold no geometry
        // at all, not just flat triangles.
        EXPECT_EQ(node->isEmpty(), c.area == 0);
    }
}

TEST_F(DrawNodeTest, SubmitsOneWorldSpaceCallUntilCleared)
{
    auto node = DrawNode::create();
    node->setPosition(100, 200);
    node->setOpacity(128);
    node->drawSolidRect(Vec2(0, 0), Vec2(10, 10), Color4F(0, 1, 0, 1));
    node->drawDot(Vec2(50, 50), 5, Color4F(1, 1, 1, 0.5f));

    TriangleRecorder recorder;
    node->visit(recorder, AffineTransform::identity(), false);
    EXPECT_EQ(recorder.calls, 1);
    EXPECT_EQ(recorder.state.texture, nullptr);
    // The rectangle was drawn first, so vertex 0 is its (0,0) corner moved by the node's position.
    // The node's opacity of 128 scales the vertex alpha from 255 to 128 and leaves the green at
    // 255.
    EXPECT_EQ(recorder.vertices[0].pos, Vec2(100, 200));
    EXPECT_EQ(recorder.vertices[0].color, Color4B(0, 255, 0, 128));
    EXPECT_NEAR(area(recorder.vertices, recorder.indices), area(*node), 1e-2f);

    node->clear();
    EXPECT_TRUE(node->isEmpty());
    recorder.calls = 0;
    node->visit(recorder, AffineTransform::identity(), false);
    EXPECT_EQ(recorder.calls, 0);
}

TEST_F(DrawNodeTest, RefusesMoreVerticesThanIndicesReach)
{
    auto node = DrawNode::create();
    // At four corners each, 20000 rectangles would need 80000 vertices, but a uint16_t index
    // reaches only 65536.
    for (int i = 0; i < 20000; ++i)
        node->drawSolidRect(Vec2(0, 0), Vec2(1, 1), Color4F());
    EXPECT_LE(node->getVertices().size(), DrawNode::kMaxVertices);
    EXPECT_TRUE(logs.contains("DrawNode"));
    for (uint16_t index : node->getIndices())
        ASSERT_LT(index, node->getVertices().size());
}
