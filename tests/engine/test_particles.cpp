/*
 * Runs particle systems in a headless scene with chosen frame times and checks how they emit, age,
 * move, draw and load. A system is loaded and added to the running scene, stepping frames advances
 * it, and the particles are then read directly or through the quads of a drawn frame. Drawing
 * tests put a recording renderer into the director before they draw. Expected numbers come from
 * the emission rate, life and speed in the data files, with a frame time of 0.125 s where counts
 * must be exact.
 */
#include "engine/base/Random.h"
#include "engine/nodes/ParticleSystem.h"
#include "engine/render/NullRenderer.h"
#include "engine/resources/PropertyList.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Keeps the quads of the last frame.
class QuadRecorder : public NullRenderer {
public:
    void beginFrame(Size, Rect, Size) override { quads.clear(); }
    // Quads are appended because a frame may draw in several calls, while the state is that of the
    // last call.
    void drawQuads(const DrawState& s, const Quad* q, size_t count) override
    {
        state = s;
        quads.insert(quads.end(), q, q + count);
        NullRenderer::drawQuads(s, q, count);
    }
    std::vector<Quad> quads;
    DrawState state;
};

class Particles : public sw_test::HeadlessTest {
protected:
    // The scene takes its own reference through addChild, so a caller may drop the returned one
    // and the system keeps running.
    IntrusivePtr<ParticleSystemQuad> load(const char* file, Vec2 at = Vec2(500, 300))
    {
        auto system = ParticleSystemQuad::create(dataPath(std::string("particles/") + file));
        system->setPosition(at);
        scene->addChild(system.get());
        return system;
    }
    // Installs the recorder on first use and hands back the same one afterwards. The director owns
    // it, so the stored pointer is valid only while the director keeps this renderer.
    QuadRecorder& recorder()
    {
        if (!m_recorder) {
            auto r = std::make_unique<QuadRecorder>();
            // Taken before the move below, which leaves r empty.
            m_recorder = r.get();
            Director::shared().setRenderer(std::move(r));
        }
        return *m_recorder;
    }
    void SetUp() override
    {
        HeadlessTest::SetUp();
        scene = runEmptyScene();
    }
    Scene* scene = nullptr;

private:
    QuadRecorder* m_recorder = nullptr;
};

} // namespace

// fountain.plist: 16 particles living 2 s (8 per second), emitting for 1 s, speed 100 upwards.
TEST_F(Particles, EmitsAtPoolOverLifeAndStopsAfterDuration)
{
    auto system = load("fountain.plist");
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 8.f);
    EXPECT_EQ(system->getBlendFunc(), BlendFunc::additive());
    ASSERT_NE(system->getTexture(), nullptr);
    EXPECT_EQ(system->getTexture()->getPixelsWide(), 8);

    const float dt = 0.125f; // exact in binary, so counts are exact
    // At 8 particles a second a frame of 0.125 s emits exactly one, so the counts below equal the
    // number of frames.
    stepFrames(1, dt);
    EXPECT_EQ(system->getParticleCount(), 1);
    stepFrames(3, dt);
    EXPECT_EQ(system->getParticleCount(), 4);
    stepFrames(4, dt);
    EXPECT_EQ(system->getParticleCount(), 8);
    EXPECT_TRUE(system->isActive());

    // Eight frames add up to exactly 1 s and the system is still active. The ninth goes past the
    // duration and stops it.
    stepFrames(1, dt); // past the 1 s duration
    EXPECT_FALSE(system->isActive());
    int atStop = system->getParticleCount();
    stepFrames(4, dt);
    EXPECT_LE(system->getParticleCount(), atStop); // no more emission, only deaths

    // Longer than the 2 s life, so even the particle emitted last has died by now.
    stepSeconds(2.5f, dt);
    EXPECT_EQ(system->getParticleCount(), 0);
    EXPECT_TRUE(system->hasParent()); // auto-remove is off

    // A reset must make the stopped system active again with an empty pool: two frames then give
    // two particles.
    system->resetSystem();
    stepFrames(2, dt);
    EXPECT_EQ(system->getParticleCount(), 2);
}

TEST_F(Particles, AutoRemoveTakesTheSystemOffOnceTheLastParticleDied)
{
    auto system = load("fountain.plist");
    system->setAutoRemoveOnFinish(true);
    system = nullptr; // the scene holds the only reference, as in the game
    // Emission ended at about 1 s and the particles live for 2 s, so at 2 s the later ones are
    // still alive.
    stepSeconds(2.f, 0.125f);
    ASSERT_EQ(scene->getChildrenCount(), 1u); // stopped, but particles are still alive
    // The child list is the way back to the system now that the test has given up its reference.
    auto* running = static_cast<ParticleSystem*>(scene->getChildren()[0].get());
    EXPECT_FALSE(running->isActive());
    EXPECT_GT(running->getParticleCount(), 0);
    // This brings the run to 3.5 s, past the death of the last particle at about 3 s.
    stepSeconds(1.5f, 0.125f);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    stepFrames(3); // nothing runs on a removed system
}

TEST_F(Particles, LoadingAnotherFileStartsAfresh)
{
    auto system = load("fountain.plist");
    stepSeconds(2.f, 0.125f);
    ASSERT_FALSE(system->isActive());
    // Loads into the same object while particles of the first run are still alive. They must
    // vanish and the ended duration must start over.
    system->initWithFile(dataPath("particles/spread.plist"));
    EXPECT_TRUE(system->isActive());
    EXPECT_EQ(system->getParticleCount(), 0);
    stepFrames(1, 0.125f);
    EXPECT_EQ(system->getParticleCount(), 1);
}

TEST_F(Particles, PoolIsNeverExceededAndForeverKeepsEmitting)
{
    auto system = load("spread.plist"); // duration -1
    stepSeconds(10.f);
    EXPECT_TRUE(system->isActive());
    EXPECT_LE(system->getParticleCount(), system->getTotalParticles());
    // One slot may be empty for a moment, between a death and the next emission, so a count of one
    // below the pool is accepted.
    EXPECT_GE(system->getParticleCount(), system->getTotalParticles() - 1);
    // A long frame cannot emit past the pool either (24 due, 16 slots).
    system->resetSystem();
    // A life longer than the 3 s frame keeps particles from dying within it, so the pool must come
    // out exactly full.
    system->setLife(10.f);
    stepFrames(1, 3.f);
    EXPECT_EQ(system->getParticleCount(), system->getTotalParticles());
}

TEST_F(Particles, SameSeedGivesTheSameRun)
{
    // The seed is set before the system is loaded and stepped, so whatever is drawn at random in
    // either follows from it. The system is removed afterwards so that the runs do not pile up in
    // the scene.
    auto run = [&](long seed) {
        setRandomSeed(seed);
        auto system = load("spread.plist");
        stepFrames(30);
        std::vector<float> xs;
        for (int i = 0; i < system->getParticleCount(); ++i)
            xs.push_back(system->getParticle(i).pos.x);
        system->removeFromParent();
        return xs;
    };
    auto a = run(7), b = run(7), c = run(8);
    // Two empty runs would also be equal, so the comparison means something only with particles in
    // it.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(Particles, GravityAndRadialMotion)
{
    auto fountain = load("fountain.plist");
    stepFrames(1, 0.125f); // one particle, then 0.875 s more
    stepFrames(7, 0.125f);
    // Index 0 is the first particle emitted: none has died after 1 s of a 2 s life. Its position
    // is measured from the emitter, which is why x is 0 although the system stands at 500.
    const auto& first = fountain->getParticle(0);
    EXPECT_NEAR(first.pos.x, 0, 1e-3);
    EXPECT_NEAR(first.pos.y, 100.f, 1e-2); // 1 s at speed 100, angle 90 (up)
    EXPECT_NEAR(first.size, 15.f, 1e-3);   // halfway from 20 to 10 over a 2 s life
    EXPECT_NEAR(first.color.a, 0.5f, 1e-3);

    // vortex.plist: radius 100 shrinking to 20 over 2 s while turning 90 degrees a second.
    auto vortex = load("vortex.plist");
    stepFrames(1, 0.125f);
    stepFrames(7, 0.125f);
    const auto& p = vortex->getParticle(0);
    // After 1 of 2 s the radius is halfway from 100 to 20, which is 60. The angle began at 90
    // degrees and has turned by another 90.
    EXPECT_NEAR(p.pos.length(), 60.f, 1e-2);
    EXPECT_NEAR(radiansToDegrees(p.angle), 90.f + 90.f, 1e-2);
}

TEST_F(Particles, PositionTypesDecideWhetherParticlesFollowTheEmitter)
{
    struct Case {
        ParticleSystem::PositionType type;
        Vec2 expectedWorld; // of the first particle after the emitter moved by (+200, 0)
    };
    // One frame of 0.125 s at speed 100 lifts the particle by 12.5, from 300 to 312.5. Grouped
    // particles also take the emitter's shift of 200, while the other two types stay at 500.
    const Case cases[] = {
        {ParticleSystem::PositionType::Free, Vec2(500, 312.5f)},
        {ParticleSystem::PositionType::Relative, Vec2(500, 312.5f)},
        {ParticleSystem::PositionType::Grouped, Vec2(700, 312.5f)},
    };
    for (const Case& c : cases) {
        auto system = load("fountain.plist");
        system->setPositionType(c.type);
        stepFrames(1, 0.125f);
        // The move comes after the particle was emitted and no time is stepped before drawing, so
        // a change in x can come from the position type alone.
        system->setPosition(700, 300);
        auto& rec = recorder();
        Director::shared().drawScene();
        ASSERT_FALSE(rec.quads.empty());
        const Quad& q = rec.quads[0];
        // The middle of two opposite corners is the centre of the quad, even if the quad is
        // turned.
        Vec2 centre = (q.bl.pos + q.tr.pos) * 0.5f;
        EXPECT_TRUE(centre.fuzzyEquals(c.expectedWorld, 1e-2f))
            << static_cast<int>(c.type) << ": " << centre.x << "," << centre.y;
        system->removeFromParent();
    }
}

TEST_F(Particles, DrawsOneQuadPerParticleWithItsSizeAndColour)
{
    auto& rec = recorder();
    auto system = load("fountain.plist");
    stepFrames(4, 0.125f);
    Director::shared().drawScene();
    ASSERT_EQ(rec.quads.size(), 4u);
    EXPECT_EQ(rec.state.texture, system->getTexture());
    const Quad& q = rec.quads[0];
    EXPECT_NEAR(q.tr.pos.x - q.bl.pos.x, system->getParticle(0).size, 1e-3);
    EXPECT_EQ(q.bl.color.r, 255);
    EXPECT_EQ(q.bl.color.g, 127);
    EXPECT_EQ(q.tl.v, 0.f);
    EXPECT_EQ(q.bl.v, 1.f);

    // The emitter's scale reaches the particles' quads.
    system->setScale(2.f);
    // Nothing is stepped between the two draws, so the particle has the same size in both and the
    // doubled width comes from the scale.
    Director::shared().drawScene();
    EXPECT_NEAR(rec.quads[0].tr.pos.x - rec.quads[0].bl.pos.x, 2 * system->getParticle(0).size, 1e-3);
}

TEST_F(Particles, EmbeddedGzipTextureIsUsedWhenTheFileIsAbsent)
{
    // The embedded picture counts as success, so the absent file must not be logged as not found.
    auto system = load("vortex.plist"); // names a texture file that does not exist
    ASSERT_NE(system->getTexture(), nullptr);
    EXPECT_EQ(system->getTexture()->getPixelsWide(), 4);
    EXPECT_EQ(system->getTexture()->getPixelsHigh(), 2);
    EXPECT_FALSE(logs.contains("not found"));
}

TEST_F(Particles, MissingKeysAreLoggedAndDefaultsKeepItWorking)
{
    auto system = load("sparse.plist");
    // The search text includes the end of the file name and the quoted key, so a message about
    // another file or a longer key does not match.
    for (const char* key : {"speed", "startParticleSize", "startColorRed", "gravityx", "textureFileName"})
        EXPECT_TRUE(logs.contains(std::string("sparse.plist\": missing key \"") + key + "\"")) << key;
    // Variances are optional in the format and not worth a line.
    EXPECT_FALSE(logs.contains("Variance"));
    EXPECT_FALSE(logs.contains("\"maxParticles\""));

    auto& rec = recorder();
    stepFrames(30);
    EXPECT_GT(system->getParticleCount(), 0);
    Director::shared().drawScene();
    EXPECT_EQ(rec.quads.size(), static_cast<size_t>(system->getParticleCount()));
    // Without a texture the particles are still drawn, one quad each, with a null texture in the
    // draw state.
    EXPECT_EQ(rec.state.texture, nullptr);
}

TEST_F(Particles, UnreadableFileGivesAnIdleSystem)
{
    // Creation must return an object even for a file it cannot read, because load() uses the
    // result at once.
    auto system = load("no-such-file.plist");
    EXPECT_TRUE(logs.contains("no-such-file.plist"));
    stepFrames(10);
    EXPECT_FALSE(system->isActive());
    EXPECT_EQ(system->getParticleCount(), 0);
}

TEST_F(Particles, BrokenEmbeddedTextureIsLoggedAndDrawnUntextured)
{
    // Base64 of: a gzip header cut short; a gzip member whose deflate data is garbage;
    // a zlib stream of the text "hello" (no picture).
    const char* cases[] = {
        "not base64 at all!",
        "H4sIAAAAAAAA",
        "H4sIAAAAAAAA/////////////wAAAAA=",
        "eJzLSM3JyQcABiwCFQ==",
    };
    for (const char* data : cases) {
        // Clears the message of the case before, which would otherwise satisfy the check below.
        logs.clear();
        auto system = ParticleSystemQuad::create();
        // The named texture is absent, so loading has to turn to the embedded data, which is
        // unusable in each of these cases.
        PlistValue dict = PlistValue::makeDict({
            {"maxParticles", PlistValue::makeInteger(4)},
            {"textureFileName", PlistValue::makeString("absent.png")},
            {"textureImageData", PlistValue::makeString(data)},
        });
        // The second argument is the name that the log message must carry, as a dictionary has no
        // file name of its own.
        system->initWithDictionary(dict, "broken.plist");
        EXPECT_EQ(system->getTexture(), nullptr) << data;
        EXPECT_TRUE(logs.contains("broken.plist\": textureImageData is not a readable picture")) << data;
        scene->addChild(system.get());
        stepFrames(30);
        EXPECT_GT(system->getParticleCount(), 0) << data;
        system->removeFromParent();
    }
}
