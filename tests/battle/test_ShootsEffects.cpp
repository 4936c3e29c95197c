// Hit effects between a shooter and its target on a small field with the
// shipped effect atlases and tesla action files.
#include "battle/ShootsEffects.h"
#include "framework/ImageManager.h"
#include "tests/battle/BoardFixture.h"
#include "units/Bullet.h"
#include "units/Mover.h"

#include <cmath>
#include <string>
#include <typeinfo>
#include <vector>

using namespace board_test;

namespace {

using Nodes = std::vector<IntrusivePtr<engine::Node>>;

// Two roads crossing at the shooter's place, and a sky road that must never get ice.
constexpr const char* kCrossRoads = R"(<map><routes>
  <route name="0" type="earth"><main><point x="0" y="400"/><point x="1000" y="400"/></main></route>
  <route name="1" type="sea"><main><point x="500" y="0"/><point x="500" y="800"/></main></route>
  <route name="2" type="sky"><main><point x="0" y="600"/><point x="1000" y="600"/></main></route>
</routes></map>)";

// The sky road runs 200 away from here, beyond the largest radius the tests give the shooter
// (160).
const Vec2 kTowerAt{500, 400};

// Projects p on the line through a and b and clamps the fraction to 0..1, so past an end the
// distance is to that end. For a (0, 400), b (1000, 400) and p (300, 430), t is 0.3, the nearest
// point is (300, 400) and the result is 30. The ends must differ, or the division is by zero.
float distanceToSegment(const Vec2& a, const Vec2& b, const Vec2& p)
{
    const Vec2 ab = b - a;
    const float t = std::clamp((p - a).dot(ab) / ab.lengthSquared(), 0.f, 1.f);
    return (a + ab * t - p).length();
}

// Sets a shooter and a target on a plain node that stands in for the game layer. Tests make
// effects with shoot, run time with the step functions, and see that an effect has ended by its
// node having no parent.
class EffectsTest : public BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        engine::FileUtils::shared().setSearchPaths({dataPath("effects"), dataPath("board"), ""});
        // Into the lasting scope: the loader's animation cache keeps the frames it first met.
        for (const char* atlas : {"splash", "effects2", "tesla"})
            ImageManager::shared().load_plist(std::string("atlases/") + atlas + ".plist", atlas);
        field = engine::create<engine::Node>();
        scene->addChild(field.get());
        shooter = unit("b_tower.xml", kTowerAt);
        target = unit("fx_creep.xml", {700, 450});
        // Test bodies use both units without checking them. A fatal failure in SetUp keeps the
        // body from running.
        ASSERT_TRUE(shooter && target);
    }

    void TearDown() override
    {
        // Members would otherwise live until the fixture is destroyed, which is after TearDown.
        // Here the field and both units are let go before the base class tears down.
        field->removeFromParent();
        field.reset();
        shooter.reset();
        target.reset();
        BoardTest::TearDown();
    }

    // Returns null, with the field untouched, when the unit cannot be created, so callers assert
    // on the result. The field holds its own reference: dropping the returned pointer does not
    // take the unit off.
    IntrusivePtr<Unit> unit(const char* file, const Vec2& at)
    {
        IntrusivePtr<Unit> made = Unit::create("ini/units", file, nullptr, &board());
        if (made) {
            made->setPosition(at);
            field->addChild(made.get());
        }
        return made;
    }

    // Creates the effect and puts its nodes on the field, as the game layer does.
    Nodes shoot(std::string_view description, Unit* from = nullptr, Unit* to = nullptr)
    {
        // Null selects the fixture's own unit here, so a shot with a missing shooter or target
        // cannot be made through this helper; such cases call ShootsEffectsCreate directly.
        Nodes nodes = ShootsEffectsCreate(from ? from : shooter.get(), to ? to : target.get(), description);
        for (const auto& node : nodes)
            field->addChild(node.get(), node->getLocalZOrder());
        return nodes;
    }

    // Looks at the parent only, so a child of any node counts. The node must still be alive, which
    // is why tests keep the Nodes list after the effects have left the field.
    static bool onField(const engine::Node* node) { return node->getParent() != nullptr; }

    // The pointer is not owned and serves to compare identity. Names are the atlas name given to
    // load_plist in SetUp, then "::" and the picture.
    static engine::SpriteFrame* frame(const std::string& name)
    {
        return ImageManager::shared().spriteFrame(name).get();
    }

    // Charged by an electric hit, so it can carry a mark.
    void charge(Unit* unit, float amount = 1) { unit->getEffect().electroAmount = amount; }

    IntrusivePtr<engine::Node> field;
    IntrusivePtr<Unit> shooter;
    IntrusivePtr<Unit> target;
};

// A node of a class derived from T counts as well. The sum of the counts in the first test would
// come out too high if one effect class were derived from another.
template <class T>
size_t countOf(const Nodes& nodes)
{
    size_t n = 0;
    for (const auto& node : nodes)
        n += dynamic_cast<T*>(node.get()) != nullptr;
    return n;
}

} // namespace

TEST_F(EffectsTest, TheTypeParameterPicksTheKind)
{
    // Roads matter to the ice row alone, since ice is laid only along them.
    load(kCrossRoads);
    struct Case {
        const char* description;
        size_t splashes, lasers, arcs, marks;
        bool ice;
    };
    // Lighting is the one kind that gives two nodes, an arc and a mark, and the mark depends on
    // the charge put on the target before each shot. An unknown, empty or missing type gives
    // nothing.
    const Case cases[] = {
        {"type:bullet", 1, 0, 0, 0, false},
        {"type:laser,position0:0x10", 0, 1, 0, 0, false},
        {"type:lighting,offset:0x78", 0, 0, 1, 1, false},
        {"type:ice", 0, 0, 0, 0, true},
        {"type:fire", 0, 0, 0, 0, false},
        {"type:", 0, 0, 0, 0, false},
        {"offset:0x78", 0, 0, 0, 0, false},
        {"", 0, 0, 0, 0, false},
    };
    // Both values are for the ice: the radius bounds its rings, and a patch lives twice
    // velocityTime, here 2 s, well inside the 5 s stepped below.
    shooter->setRadius(160);
    shooter->getEffect().velocityTime = 1;
    for (const Case& c : cases) {
        charge(target.get());
        const Nodes nodes = shoot(c.description);
        // The charge wears off, and the mark with it.
        target->getEffect().electroAmount = 0;
        EXPECT_EQ(countOf<ShootsEffectsBullet>(nodes), c.splashes) << c.description;
        EXPECT_EQ(countOf<ShootsEffectLaser>(nodes), c.lasers) << c.description;
        EXPECT_EQ(countOf<ShootsEffectsLighting>(nodes), c.arcs) << c.description;
        EXPECT_EQ(countOf<ShootsEffectsElectro>(nodes), c.marks) << c.description;
        EXPECT_EQ(countOf<ShootsEffectsIce>(nodes) > 0, c.ice) << c.description;
        // The counts must add up to the whole list, so a node of some other type would be noticed.
        EXPECT_EQ(countOf<ShootsEffectsIce>(nodes) + c.splashes + c.lasers + c.arcs + c.marks, nodes.size())
            << c.description;
        // Every kind is gone from the field once it has run.
        stepSeconds(5);
        for (const auto& node : nodes)
            EXPECT_FALSE(onField(node.get())) << c.description << " " << typeid(*node).name();
        // Patches are also registered by shooter and marks by target, apart from the nodes on the
        // field. Both records must be gone too, or the next row would start from leftovers.
        EXPECT_TRUE(ShootsEffectsIce::patchesOf(shooter.get()).empty()) << c.description;
        EXPECT_FALSE(ShootsEffectsElectro::isMarked(target.get())) << c.description;
    }
    // A missing unit: what needs it is not shown, the rest is.
    // (the mark needs only its target, the ice only its shooter).
    struct Missing {
        const char* description;
        size_t noShooter, noTarget;
    };
    // With no shooter, the one node lighting still gives is the mark, and that needs this charge.
    // The lists below are temporaries, so their nodes are dropped at the end of each statement and
    // never reach the field.
    charge(target.get());
    for (const Missing& m : {Missing{"type:bullet", 1, 0}, Missing{"type:laser", 0, 0},
                             Missing{"type:lighting", 1, 0}}) {
        EXPECT_TRUE(ShootsEffectsCreate(nullptr, nullptr, m.description).empty()) << m.description;
        EXPECT_EQ(ShootsEffectsCreate(nullptr, target.get(), m.description).size(), m.noShooter) << m.description;
        EXPECT_EQ(ShootsEffectsCreate(shooter.get(), nullptr, m.description).size(), m.noTarget) << m.description;
    }
    EXPECT_TRUE(ShootsEffectsCreate(nullptr, target.get(), "type:ice").empty());
    // This holds only because the ice of the table above has run out: patches still lying would be
    // refreshed, and the list would come back empty.
    EXPECT_FALSE(ShootsEffectsCreate(shooter.get(), nullptr, "type:ice").empty());
}

TEST_F(EffectsTest, SplashPlaysItsElevenFramesNearTheTargetAndGoes)
{
    load("<map/>");
    std::vector<engine::SpriteFrame*> frames;
    // Pictures are numbered from 1 with four digits: i = 3 asks for splash::splash1_0003.png.
    for (int i = 1; i <= 11; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "splash::splash1_%04d.png", i);
        frames.push_back(frame(name));
        ASSERT_TRUE(frames.back()) << name;
    }
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    // One shot could land anywhere in the range, so the extremes of forty are collected. The
    // bounds alone would accept a fixed offset; the spread checks ask for more than half of the
    // range, 25 of 50 across and 8 of 16 up and down.
    for (int shot = 0; shot < 40; ++shot) {
        const Nodes nodes = shoot("type:bullet");
        ASSERT_EQ(nodes.size(), 1u);
        const Vec2 d = nodes[0]->getPosition() - target->getPosition();
        minX = std::min(minX, d.x), maxX = std::max(maxX, d.x);
        minY = std::min(minY, d.y), maxY = std::max(maxY, d.y);
        EXPECT_EQ(nodes[0]->getLocalZOrder(), 0);
    }
    // Scattered over 25 across and 12 / 1.5 up and down: the ground is seen at a slant.
    EXPECT_GE(minX, -25.f);
    EXPECT_LE(maxX, 25.f);
    EXPECT_GE(minY, -8.f);
    EXPECT_LE(maxY, 8.f);
    EXPECT_GT(maxX - minX, 25.f);
    EXPECT_GT(maxY - minY, 8.f);
    // Lets the forty splashes run out before a single one is followed.
    stepSeconds(1);

    const Nodes nodes = shoot("type:bullet");
    auto* splash = static_cast<engine::Sprite*>(nodes[0].get());
    EXPECT_EQ(splash->getSpriteFrame(), frames.front());
    // A picture is noted only when it differs from the last one, so a frame that lasts several
    // 0.01 s steps gives one entry. The cap of 60 steps makes a splash that never ends fail below
    // instead of looping forever.
    std::vector<engine::SpriteFrame*> shown;
    for (int step = 0; step < 60 && onField(splash); ++step) {
        if (shown.empty() || shown.back() != splash->getSpriteFrame())
            shown.push_back(splash->getSpriteFrame());
        stepFrames(1, 0.01f);
    }
    EXPECT_EQ(shown, frames);
    EXPECT_FALSE(onField(splash));
}

TEST_F(EffectsTest, LaserLeavesTheMuzzleOfTheFacingAndFades)
{
    load("<map/>");
    const std::string description = "type:laser,position0:10x20,position1:-10x20,position2:-10x30,position3:10x30";
    struct Case {
        unsigned facing;
        Vec2 muzzle;
    };
    // The facings 135, 225 and 315 use position1, position2 and position3. The others use
    // position0, even 270, which lies between two facings with points of their own.
    const Case cases[] = {
        {135, {-10, 20}}, {225, {-10, 30}}, {315, {10, 30}}, {90, {10, 20}}, {0, {10, 20}}, {45, {10, 20}}, {270, {10, 20}},
    };
    for (const Case& c : cases) {
        shooter->getMover().setCurrentAngle(c.facing);
        const Nodes nodes = shoot(description);
        ASSERT_EQ(nodes.size(), 1u);
        auto* laser = static_cast<ShootsEffectLaser*>(nodes[0].get());
        const Vec2 from = shooter->getPosition() + c.muzzle;
        // The beam ends 20 above the target's position. For facing 135 it runs from (490, 420) to
        // (700, 470), about 215.9 long.
        const Vec2 to = target->getPosition() + Vec2(0, 20);
        EXPECT_EQ(laser->getPosition(), from) << c.facing;
        engine::Sprite* beam = laser->getBeam();
        ASSERT_TRUE(beam);
        // The pivot is the middle of the left edge, so turning and stretching the beam leaves its
        // start at the muzzle.
        EXPECT_EQ(beam->getAnchorPoint(), Vec2(0, 0.5f));
        EXPECT_NEAR(beam->getRotation(), getDirectionByVector(to - from), 1e-3f) << c.facing;
        const engine::Size size = beam->getContentSize();
        // The picture's own size is not assumed: only size times scale must come to the beam's
        // length, and to a thickness of 2.
        EXPECT_NEAR(size.width * beam->getScaleX(), (to - from).length(), 1e-2f) << c.facing;
        EXPECT_NEAR(size.height * beam->getScaleY(), 2.f, 1e-3f) << c.facing;
        EXPECT_EQ(beam->getColor(), engine::Color3B(255, 0, 0));
        // The beam begins invisible, is about half opaque after 0.1 s, almost gone at 0.19 s and
        // off the field by 0.24 s. The tolerance of 6 allows for whole frames.
        EXPECT_EQ(beam->getOpacity(), 0);
        stepSeconds(0.1f);
        EXPECT_NEAR(beam->getOpacity(), 128, 6) << c.facing;
        stepSeconds(0.09f);
        EXPECT_LT(beam->getOpacity(), 30) << c.facing;
        EXPECT_TRUE(onField(laser));
        stepSeconds(0.05f);
        EXPECT_FALSE(onField(laser)) << c.facing;
    }
    // No point for the index: the beam leaves the shooter's foot.
    shooter->getMover().setCurrentAngle(225);
    // Facing 225 asks for position2. The position0 given here does not stand in for it.
    const Nodes nodes = shoot("type:laser,position0:10x20");
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0]->getPosition(), shooter->getPosition());
}

TEST_F(EffectsTest, LightningArcStretchesToItsTargetWithAFlashOnIt)
{
    load("<map/>");
    struct Case {
        const char* target;
        float flashScale;
    };
    // The size of the flash depends on the target's file: 3 for the first unit, 2 for the second.
    for (const Case& c : {Case{"fx_creep.xml", 3}, Case{"fx_plain.xml", 2}}) {
        IntrusivePtr<Unit> victim = unit(c.target, {700, 450});
        ASSERT_TRUE(victim);
        const Nodes nodes = shoot("type:lighting,offset:0x78", shooter.get(), victim.get());
        ASSERT_EQ(nodes.size(), 1u) << c.target; // not charged: no mark
        auto* arc = dynamic_cast<ShootsEffectsLighting*>(nodes[0].get());
        ASSERT_TRUE(arc);
        EXPECT_EQ(arc->getLocalZOrder(), 9999);
        EXPECT_EQ(arc->getAnchorPoint(), Vec2(0, 0.5f));
        // The offset 0x78 is a point with x 0 and y 78, not a hexadecimal number.
        EXPECT_EQ(arc->getPosition(), shooter->getPosition() + Vec2(0, 78));
        EXPECT_NEAR(arc->getTimeLeft(), 0.24f, 1e-4f);
        // Held by a counted pointer, so the flash can still be examined after the arc has let go
        // of it.
        const IntrusivePtr<engine::Sprite> flash(arc->getFlash());
        ASSERT_TRUE(flash);
        // The flash hangs on the victim and moves with it. It is not among the nodes shoot
        // returns, so the arc alone has to see to its removal.
        EXPECT_EQ(flash->getParent(), victim.get());
        EXPECT_EQ(flash->getLocalZOrder(), -1);
        EXPECT_EQ(flash->getAnchorPoint(), Vec2(0.5f, 0.41f));
        EXPECT_FLOAT_EQ(flash->getScaleX(), c.flashScale) << c.target;

        // It follows both ends while it lasts.
        stepFrames(1);
        // Both ends move between two frames, so values worked out once at creation would now be
        // wrong. The arc must run from (500, 448) to (640, 300), a span of (140, -148) and about
        // 203.7 long, stretched along its length only.
        shooter->setPosition(kTowerAt + Vec2(0, -30));
        victim->setPosition({640, 300});
        stepFrames(1);
        const Vec2 from = shooter->getPosition() + Vec2(0, 78);
        const Vec2 span = victim->getPosition() - from;
        EXPECT_EQ(arc->getPosition(), from);
        EXPECT_NEAR(arc->getRotation(), getDirectionByVector(span), 1e-3f);
        const float width = arc->getContentSize().width;
        ASSERT_GT(width, 0);
        EXPECT_NEAR(arc->getScaleX() * width, span.length(), 1e-2f);
        EXPECT_FLOAT_EQ(arc->getScaleY(), 1);
        // Which picture is up at this moment is left open; any one of the arc's four will do.
        const std::set<engine::SpriteFrame*> arcFrames = {frame("tesla::tesla_arc_1.png"), frame("tesla::tesla_arc_2.png"),
                                                          frame("tesla::tesla_arc_3.png"), frame("tesla::tesla_arc_4.png")};
        EXPECT_TRUE(arcFrames.contains(arc->getSpriteFrame()));
        EXPECT_TRUE(frame("tesla::tesla_flash_1.png") == flash->getSpriteFrame() ||
                    frame("tesla::tesla_flash_2.png") == flash->getSpriteFrame());

        // One run of its action, then both go.
        stepSeconds(0.24f);
        // The frames stepped above count as well, so by now the arc has had more than its 0.24 s.
        EXPECT_FALSE(onField(arc)) << c.target;
        EXPECT_EQ(flash->getParent(), nullptr) << c.target;
        // The shooter is shared by both rows and must go back to its place, while the victim
        // belongs to this row alone.
        shooter->setPosition(kTowerAt);
        victim->removeFromParent();
    }
}

TEST_F(EffectsTest, LightningEndsAtOnceWhenItsTargetIsGone)
{
    load("<map/>");
    struct Case {
        const char* what;
        // Lambdas without captures convert to this plain function pointer, so the units have to
        // come in as arguments.
        void (*end)(Unit* shooter, Unit* target);
        bool markStays;
    };
    const Case cases[] = {
        {"target dies", [](Unit*, Unit* t) { t->setCurrentHealth(0); }, false},
        {"target leaves the field", [](Unit*, Unit* t) { t->removeFromParent(); }, false},
        // The charge is on the target still.
        {"shooter leaves the field", [](Unit* s, Unit*) { s->removeFromParent(); }, true},
    };
    for (const Case& c : cases) {
        // Every row spoils its units, so each gets a fresh pair and the fixture's own stay whole.
        IntrusivePtr<Unit> tower = unit("b_tower.xml", kTowerAt);
        IntrusivePtr<Unit> victim = unit("fx_creep.xml", {700, 450});
        charge(victim.get());
        Nodes nodes = shoot("type:lighting,offset:0x78", tower.get(), victim.get());
        // The arc comes first and the mark second; the indexes below rely on that order.
        ASSERT_EQ(nodes.size(), 2u) << c.what;
        stepFrames(2);
        c.end(tower.get(), victim.get());
        // Dropped by everyone else but the field: the effects must not lean on them.
        tower.reset();
        victim.reset();
        stepFrames(1);
        // One frame is enough for the arc to go, whichever end was lost. The mark leans on its
        // target alone, so it outlasts the shooter's leaving.
        EXPECT_FALSE(onField(nodes[0].get())) << c.what;
        EXPECT_EQ(onField(nodes[1].get()), c.markStays) << c.what;
        nodes.clear();
        // This also takes the fixture's shooter and target off. Their member pointers keep them
        // alive, and they are put back for what follows.
        field->removeAllChildren();
        field->addChild(shooter.get());
        field->addChild(target.get());
        stepFrames(2);
    }
    // The arc taken off before its time (its layer going) takes the flash off the target.
    {
        Nodes nodes = shoot("type:lighting,offset:0x78");
        ASSERT_FALSE(nodes.empty());
        const IntrusivePtr<engine::Sprite> flash(static_cast<ShootsEffectsLighting*>(nodes[0].get())->getFlash());
        ASSERT_TRUE(flash && flash->getParent() == target.get());
        nodes[0]->removeFromParent();
        EXPECT_EQ(flash->getParent(), nullptr);
        stepFrames(1);
    }
    // A target dead before the hit shows gets no arc.
    target->setCurrentHealth(0);
    // The charge makes the check stricter: an empty list then shows that a dead target gets no
    // mark either.
    charge(target.get());
    EXPECT_TRUE(shoot("type:lighting,offset:0x78").empty());
}

TEST_F(EffectsTest, LightningKeepsItsFlashThroughAPause)
{
    load("<map/>");
    // A pause pushed over the battle takes the field off the stage and brings it back.
    const Nodes nodes = shoot("type:lighting,offset:0x78");
    ASSERT_FALSE(nodes.empty());
    auto* arc = static_cast<ShootsEffectsLighting*>(nodes[0].get());
    const IntrusivePtr<engine::Sprite> flash(arc->getFlash());
    ASSERT_TRUE(flash);
    stepFrames(2);
    // Calling onExit by hand takes the field off the stage while parents and children stay linked.
    // The arc must tell this from being removed, which would take the flash off. The second
    // stepped meanwhile is far longer than the arc's 0.24 s and must not count against it.
    field->onExit();
    stepSeconds(1);
    field->onEnter();
    EXPECT_EQ(arc->getFlash(), flash.get());
    EXPECT_EQ(flash->getParent(), target.get());
    EXPECT_TRUE(onField(arc));
    // The arc plays out its time after the pause, and takes the flash with it.
    stepSeconds(0.24f);
    EXPECT_FALSE(onField(arc));
    EXPECT_EQ(flash->getParent(), nullptr);
}

TEST_F(EffectsTest, ElectroMarkOnlyOnAChargedTargetAndOnlyOne)
{
    load("<map/>");
    struct Case {
        const char* what;
        float amount, resist, health;
        bool marked;
    };
    // The charge must be above 0.001, as exactly that much gives no mark. Resistance may exceed 1
    // by a little: 1.01 still passes, 1.5 does not.
    const Case cases[] = {
        {"charged", 1, 1, 10, true},
        {"just above the floor", 0.002f, 1, 10, true},
        {"resisting but within the margin", 1, 1.01f, 10, true},
        {"no charge", 0, 1, 10, false},
        {"charge at the floor", 0.001f, 1, 10, false},
        {"resists electricity", 1, 1.5f, 10, false},
        {"dead", 1, 1, 0, false},
    };
    for (const Case& c : cases) {
        target->getEffect().electroAmount = c.amount;
        target->getEffect().electroResist = c.resist;
        target->setCurrentHealth(c.health);
        // The mark lives only to the end of the loop body, and its destruction frees the target.
        // Kept longer, it would make the next charged row fail, since a target carries one mark at
        // most.
        IntrusivePtr<ShootsEffectsElectro> mark = ShootsEffectsElectro::create(target.get());
        EXPECT_EQ(bool(mark), c.marked) << c.what;
        EXPECT_EQ(ShootsEffectsElectro::isMarked(target.get()), c.marked) << c.what;
    }
    // The last row left the target dead, and a dead target gets neither arc nor mark.
    target->getEffect().electroResist = 1;
    target->setCurrentHealth(10);
    charge(target.get());

    // Placed by the target's anchor, and a second hit adds an arc but no mark.
    Nodes first = shoot("type:lighting,offset:0x78");
    ASSERT_EQ(countOf<ShootsEffectsElectro>(first), 1u);
    // A plain pointer into the first list, which must stay filled for as long as mark is used.
    auto* mark = dynamic_cast<ShootsEffectsElectro*>(first.back().get());
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->getPosition(), target->getPosition() + Vec2(4, 30));
    EXPECT_TRUE(mark->isBig());
    EXPECT_FLOAT_EQ(mark->getScaleX(), 1.5f);
    EXPECT_EQ(mark->getLocalZOrder(), 9999);
    // No frame has been stepped since the shot, so the mark has no picture yet.
    EXPECT_EQ(mark->getSpriteFrame(), nullptr);
    const Nodes second = shoot("type:lighting,offset:0x78");
    EXPECT_EQ(countOf<ShootsEffectsLighting>(second), 1u);
    EXPECT_EQ(countOf<ShootsEffectsElectro>(second), 0u);

    // It follows the target while the charge lasts, then goes and the target may be marked again.
    target->setPosition({650, 420});
    stepFrames(1);
    // The same (4, 30) from the target as at the start: 650 + 4 and 420 + 30.
    EXPECT_EQ(mark->getPosition(), Vec2(654, 450));
    target->getEffect().electroAmount = 0;
    stepFrames(1);
    EXPECT_FALSE(onField(mark));
    EXPECT_FALSE(ShootsEffectsElectro::isMarked(target.get()));
    charge(target.get());
    // The list is a temporary, so from here on the field alone keeps this new mark alive.
    EXPECT_EQ(countOf<ShootsEffectsElectro>(shoot("type:lighting,offset:0x78")), 1u);

    // A mark that is dropped unseen frees its target too (nodes taken off go at the frame's end).
    first.clear();
    field->removeAllChildren();
    field->addChild(target.get());
    stepFrames(1);
    EXPECT_FALSE(ShootsEffectsElectro::isMarked(target.get()));
}

TEST(EffectPoints, EvenlySpacedOnTheCircleFromTheStartAngle)
{
    struct Case {
        float radius;
        unsigned count;
        float start;
        std::vector<Vec2> points;
    };
    // Angles are in degrees, turning from x towards y, with points 360 / count apart. Three points
    // from 30 on radius 20 stand at 30, 150 and 270; the first is (20 cos 30, 20 sin 30) =
    // (17.3205, 10). A count of 0 adds nothing.
    const Case cases[] = {
        {40, 4, 0, {{40, 0}, {0, 40}, {-40, 0}, {0, -40}}},
        {10, 2, 90, {{0, 10}, {0, -10}}},
        {20, 3, 30, {{17.3205f, 10}, {-17.3205f, 10}, {0, -20}}},
        {5, 1, 180, {{-5, 0}}},
        {5, 0, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<Vec2> out{{1, 1}};
        computePointsByRadius(out, c.radius, c.count, c.start);
        // Appended to what the list held.
        ASSERT_EQ(out.size(), c.points.size() + 1) << c.count;
        EXPECT_EQ(out.front(), Vec2(1, 1));
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_NEAR(out[i + 1].x, c.points[i].x, 1e-3f) << c.count << " #" << i;
            EXPECT_NEAR(out[i + 1].y, c.points[i].y, 1e-3f) << c.count << " #" << i;
        }
    }
}

TEST_F(EffectsTest, IceLiesInRingsAroundTheShooterOnlyOnEarthAndSeaRoads)
{
    load(kCrossRoads);
    shooter->setRadius(160);
    shooter->getEffect().velocityTime = 1.5f;
    for (int shot = 0; shot < 10; ++shot) {
        const Nodes nodes = shoot("type:ice");
        ASSERT_FALSE(nodes.empty());
        EXPECT_EQ(ShootsEffectsIce::patchesOf(shooter.get()).size(), nodes.size());
        // Stays at -1 until the first patch sets it, which works because the phase of a radius is
        // never negative. The test does not know where the rings start, only that all patches of
        // one shot must agree on it.
        float ringPhase = -1;
        for (const auto& node : nodes) {
            auto* patch = dynamic_cast<ShootsEffectsIce*>(node.get());
            ASSERT_TRUE(patch);
            const Vec2 p = patch->getPosition();
            // Near the earth road across or the sea road down, never on the sky road.
            const float road = std::min(distanceToSegment({0, 400}, {1000, 400}, p),
                                        distanceToSegment({500, 0}, {500, 800}, p));
            EXPECT_LT(road, 35.f) << p.x << "," << p.y;
            // Rings 40 apart under the tower's radius, flattened by 1.5.
            const Vec2 d = p - shooter->getPosition();
            // Undoes the flattening, so that distances can be compared as on a true circle: a
            // patch 40 straight above the tower belongs to a ring of radius 60.
            const float r = std::hypot(d.x, d.y * 1.5f);
            EXPECT_LT(r, 160.f);
            const float phase = std::fmod(r, 40.f);
            if (ringPhase < 0)
                ringPhase = phase;
            // The remainder closes the gap at the wrap: phases 39.98 and 0.01 differ by 39.97, but
            // on rings 40 apart that is only 0.03.
            EXPECT_NEAR(std::remainder(phase - ringPhase, 40.f), 0, 0.05f) << r;
            // A ring of one point is skipped: a ring of two is 80 / (2 pi) out at least.
            EXPECT_GE(r, 80 / (2 * 3.14159265f) - 1e-3f);
            EXPECT_EQ(patch->getLocalZOrder(), -9999);
            EXPECT_EQ(patch->getOpacity(), 0);
            // Twice the velocityTime of 1.5.
            EXPECT_FLOAT_EQ(patch->getDuration(), 3.f);
            const auto* picture = patch->getSpriteFrame();
            EXPECT_TRUE(picture == frame("effects2::ice1.png") || picture == frame("effects2::ice2.png") ||
                        picture == frame("effects2::ice3.png"));
        }
        // While patches are registered for the tower, a shot refreshes them and returns an empty
        // list. Clearing makes each of the ten shots lay its own ice.
        ShootsEffectsClear();
        field->removeAllChildren();
        field->addChild(shooter.get());
        field->addChild(target.get());
    }

    // Off the roads, or beside a sky road alone, there is no ice.
    struct Case {
        const char* where;
        Vec2 at;
    };
    // The first spot is 200 from the sea road and 300 from the earth road. The second lies on the
    // sky road, 200 from the earth road. Both distances are beyond the radius of 160.
    for (const Case& c : {Case{"far from every road", {300, 100}}, Case{"over the sky road", {200, 600}}}) {
        shooter->setPosition(c.at);
        EXPECT_TRUE(shoot("type:ice").empty()) << c.where;
        EXPECT_TRUE(ShootsEffectsIce::patchesOf(shooter.get()).empty()) << c.where;
    }
    // No radius, no rings.
    shooter->setPosition(kTowerAt);
    shooter->setRadius(0);
    EXPECT_TRUE(shoot("type:ice").empty());
}

TEST_F(EffectsTest, IcePatchFadesInLaterAndOutInItsLastSecond)
{
    load(kCrossRoads);
    shooter->setRadius(100);
    shooter->getEffect().velocityTime = 1.5f; // lives 3 s
    const Nodes nodes = shoot("type:ice");
    ASSERT_FALSE(nodes.empty());
    auto* patch = static_cast<ShootsEffectsIce*>(nodes[0].get());
    // The opacity peaks at 200, not 255. It is still 0 at 0.95 s, half way at 1.25 s and full by
    // 1.6 s. In the last second it is 200 times the seconds left: 100 at 2.5 s and 20 at 2.9 s.
    struct Step {
        float at;
        int opacity;
    };
    // Seconds since the shot and the opacity then (within a frame's change).
    const Step steps[] = {{0.5f, 0}, {0.95f, 0}, {1.25f, 100}, {1.6f, 200}, {2.f, 200}, {2.5f, 100}, {2.9f, 20}};
    float now = 0;
    for (const Step& s : steps) {
        // Times are counted from the shot, so only the difference from the last check is stepped.
        stepSeconds(s.at - now);
        now = s.at;
        EXPECT_NEAR(patch->getOpacity(), s.opacity, 8) << s.at;
        EXPECT_TRUE(onField(patch)) << s.at;
    }
    // Brings the clock to 3.05 s, just past the patch's life of 3 s.
    stepSeconds(0.15f);
    for (const auto& node : nodes)
        EXPECT_FALSE(onField(node.get()));
    EXPECT_TRUE(ShootsEffectsIce::patchesOf(shooter.get()).empty());
}

TEST_F(EffectsTest, AnotherShotRefreshesTheIceInsteadOfAddingMore)
{
    load(kCrossRoads);
    shooter->setRadius(120);
    shooter->getEffect().velocityTime = 1; // lives 2 s
    const Nodes nodes = shoot("type:ice");
    ASSERT_FALSE(nodes.empty());
    // With 0.4 s of its 2 s left the patch is already fading, at about 200 * 0.4 = 80.
    stepSeconds(1.6f);
    const float opacity = static_cast<ShootsEffectsIce*>(nodes[0].get())->getOpacity();
    EXPECT_GT(opacity, 50);
    // The tower's time grew meanwhile: the patches take the new one.
    shooter->getEffect().velocityTime = 1.5f;
    // An empty list here does not mean that there is no ice: the shot found the tower's patches,
    // set their clocks back to 0 and gave them the new life of 2 * 1.5 = 3 s.
    EXPECT_TRUE(shoot("type:ice").empty());
    for (const auto& node : nodes) {
        auto* patch = static_cast<ShootsEffectsIce*>(node.get());
        EXPECT_FLOAT_EQ(patch->getElapsed(), 0);
        EXPECT_FLOAT_EQ(patch->getDuration(), 3);
    }
    // Past the first lifetime they still lie, and stay seen: they faded in once.
    stepSeconds(1);
    // It is now 2.6 s since the first shot, past the old life of 2 s. A patch that faded in afresh
    // would be about invisible 1 s after the refresh, so an opacity above 150 shows that it did
    // not.
    for (const auto& node : nodes) {
        EXPECT_TRUE(onField(node.get()));
        EXPECT_GT(static_cast<ShootsEffectsIce*>(node.get())->getOpacity(), 150);
    }
    // Makes 3.1 s since the refresh, past the new life of 3 s.
    stepSeconds(2.1f);
    for (const auto& node : nodes)
        EXPECT_FALSE(onField(node.get()));
    // Gone: the next shot lays fresh ice.
    EXPECT_FALSE(shoot("type:ice").empty());
}

TEST_F(EffectsTest, AShardLaysTheIceOfItsTower)
{
    load(kCrossRoads);
    shooter->setRadius(120);
    shooter->getEffect().velocityTime = 1;
    IntrusivePtr<Bullet> shard = Bullet::create("ini/units/b_bullet.xml", shooter.get(), target, 0, kTowerAt);
    ASSERT_TRUE(shard);
    ASSERT_EQ(shard->getShooter(), shooter.get());
    // The shard is moved to the target, about 206 from the tower, so the two places are easy to
    // tell apart.
    shard->setPosition(target->getPosition());
    const Nodes nodes = shoot("type:ice", shard.get());
    ASSERT_FALSE(nodes.empty());
    // The patches are filed under the tower that fired the shard, not under the shard itself.
    EXPECT_EQ(ShootsEffectsIce::patchesOf(shooter.get()).size(), nodes.size());
    EXPECT_TRUE(ShootsEffectsIce::patchesOf(shard.get()).empty());
}

TEST_F(EffectsTest, ClearForgetsTheIceAndLeftoverPatchesRunOutSafely)
{
    load(kCrossRoads);
    shooter->setRadius(120);
    shooter->getEffect().velocityTime = 1;
    const Nodes first = shoot("type:ice");
    ASSERT_FALSE(first.empty());
    ShootsEffectsClear();
    EXPECT_TRUE(ShootsEffectsIce::patchesOf(shooter.get()).empty());
    // The next game's tower at the same spot lays its own ice.
    const Nodes second = shoot("type:ice");
    // The first batch still lies on the field. Had the clear not dropped its records, this shot
    // would have refreshed it and returned nothing.
    EXPECT_FALSE(second.empty());
    EXPECT_EQ(ShootsEffectsIce::patchesOf(shooter.get()).size(), second.size());
    // The old patches end on their own and leave the new ones registered.
    shooter.reset();
    // Longer than the 2 s life, with the fixture's pointer to the tower already dropped.
    stepSeconds(2.1f);
    for (const auto& node : first)
        EXPECT_FALSE(onField(node.get()));
}

TEST_F(EffectsTest, EffectsOutliveTheUnitsThatMadeThem)
{
    load(kCrossRoads);
    // Each kind, with its tower sold and its target killed and dropped mid-effect.
    for (const char* description :
         {"type:bullet", "type:laser,position0:0x20", "type:lighting,offset:0x78", "type:ice"}) {
        IntrusivePtr<Unit> tower = unit("b_tower.xml", kTowerAt);
        IntrusivePtr<Unit> victim = unit("fx_creep.xml", {560, 410});
        tower->setRadius(120);
        // Ice then lives 1 s, so the 1.5 s stepped at the end outlast every kind tried here.
        tower->getEffect().velocityTime = 0.5f;
        charge(victim.get());
        const Nodes nodes = shoot(description, tower.get(), victim.get());
        EXPECT_FALSE(nodes.empty()) << description;
        // The effects get a few frames of normal running first, so the units vanish in mid-course
        // and not before the start.
        stepFrames(3);
        victim->setCurrentHealth(0);
        // Once off the field and with the local pointers reset, the units are held by neither the
        // test nor the field. An effect must keep its own reference or notice the loss, or its
        // next step would use a destroyed unit.
        victim->removeFromParent();
        tower->removeFromParent();
        victim.reset();
        tower.reset();
        stepSeconds(1.5f);
        for (const auto& node : nodes)
            EXPECT_FALSE(onField(node.get())) << description << " " << typeid(*node).name();
    }
}
