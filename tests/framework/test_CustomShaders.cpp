/*
 * Checks how the shared shader cache loads programs from pairs of .vsh and .fsh files, keeps them
 * sorted by name and reloads their sources when the renderer is recreated. A request never reuses
 * an entry: each call for a name adds another program, and all of them must be refreshed later.
 * The cache is a singleton that outlives a single test, so the tests compare counts with an
 * earlier value or filter by name.
 */
#include "engine/resources/FileUtils.h"
#include "engine/scene/Director.h"
#include "framework/CustomShadersCache.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CustomShadersTest : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        // The harness starts every test with a fresh dispatcher; subscribe again.
        CustomShadersCache::shared().onCreate();
    }
    // The name is a path without extension. The marker ends up in both sources, so a test can tell
    // which writing of the files a program was loaded from.
    void writeShader(const std::string& name, const std::string& marker)
    {
        auto& files = engine::FileUtils::shared();
        files.writeStringToFile("// vertex " + marker + "\n", name + ".vsh");
        files.writeStringToFile("// fragment " + marker + "\n", name + ".fsh");
    }
    // The list may hold several entries under one name, so this counts them all instead of looking
    // for the first.
    static size_t countNamed(std::string_view name)
    {
        size_t n = 0;
        for (const auto& entry : CustomShadersCache::shared().programs())
            n += entry.first == name;
        return n;
    }
};

} // namespace

TEST_F(CustomShadersTest, ShippedBlurProgramLoads)
{
    auto program = CustomShadersCache::shared().program("shaders/bloor");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->getName(), "shaders/bloor");
    EXPECT_NE(program->vertexSource().find("a_position"), std::string::npos);
    EXPECT_NE(program->fragmentSource().find("u_texture"), std::string::npos);
}

TEST_F(CustomShadersTest, EveryCallRecordsANewProgramAndAllAreRebuilt)
{
    auto& files = engine::FileUtils::shared();
    files.createDirectory(writableDir() + "shaders");
    // Makes the relative name "shaders/glow" resolve to the files written below.
    files.addSearchPath(writableDir(), true);
    writeShader(writableDir() + "shaders/glow", "one");

    CustomShadersCache& cache = CustomShadersCache::shared();
    size_t before = countNamed("shaders/glow");
    auto first = cache.program("shaders/glow");
    auto second = cache.program("shaders/glow");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(countNamed("shaders/glow"), before + 2);

    first->setUniformFloat("u_strength", 0.5f);
    // Non-zero handles stand for programs already built; the reload has to put them back to 0, so
    // a stale handle would show up.
    first->glProgram = 7;
    second->glProgram = 8;
    writeShader(writableDir() + "shaders/glow", "two");
    // The files now say "two", and this event makes the cache read them again into the existing
    // program objects.
    engine::Director::shared().getEventDispatcher().dispatchCustomEvent("event_renderer_recreated");

    for (const auto& program : {first, second}) {
        EXPECT_EQ(program->vertexSource(), "// vertex two\n");
        EXPECT_EQ(program->fragmentSource(), "// fragment two\n");
        EXPECT_EQ(program->glProgram, 0u);
    }
    // Uniform values belong to the program object and must survive the reload, as callers do not
    // set them again.
    EXPECT_EQ(first->floatUniforms().at("u_strength"), 0.5f);
}

TEST_F(CustomShadersTest, ProgramsStayOrderedByNameInArrivalOrder)
{
    CustomShadersCache& cache = CustomShadersCache::shared();
    auto b1 = engine::make_intrusive<engine::ShaderProgram>("order/b", "", "");
    auto a = engine::make_intrusive<engine::ShaderProgram>("order/a", "", "");
    auto b2 = engine::make_intrusive<engine::ShaderProgram>("order/b", "", "");
    // Added as b, a, b: sorting by name moves a to the front, while the two b entries keep the
    // order in which they came.
    cache.add("order/b", b1);
    cache.add("order/a", a);
    cache.add("order/b", b2);

    std::vector<engine::ShaderProgram*> seen;
    // Other tests may have left programs in the cache, so only names that start with "order/" are
    // collected.
    for (const auto& [name, program] : cache.programs())
        if (name.rfind("order/", 0) == 0)
            seen.push_back(program.get());
    EXPECT_EQ(seen, (std::vector<engine::ShaderProgram*>{a.get(), b1.get(), b2.get()}));
    for (size_t i = 1; i < cache.programs().size(); ++i)
        EXPECT_LE(cache.programs()[i - 1].first, cache.programs()[i].first);
}

TEST_F(CustomShadersTest, MissingShaderFileGivesNoProgram)
{
    CustomShadersCache& cache = CustomShadersCache::shared();
    size_t before = cache.programs().size();
    EXPECT_EQ(cache.program("shaders/nothing"), nullptr);
    EXPECT_TRUE(logs.contains("shader file [shaders/nothing.vsh] not found"));
    // A failed load must not leave an empty entry behind for later reloads to trip over.
    EXPECT_EQ(cache.programs().size(), before);
}
