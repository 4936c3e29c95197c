/*
 * Drives the framework's audio wrapper against a player that records its calls, and checks what
 * reaches it. A sound name is expanded through the macros and looked up as a file before a start
 * is passed on, so the tests read the player's call list and state to see the outcome. The
 * wrapper, its hooks and observers, the macros and the installed player are shared by the tests;
 * the fixture therefore sets them up in a fixed order and undoes them afterwards. The last test
 * checks the sound parameter file itself.
 */
#include "framework/AudioEngine.h"

#include "engine/audio/AudioEngine.h"
#include "engine/audio/NullAudio.h"
#include "engine/resources/FileUtils.h"
#include "framework/Events.h"
#include "framework/SoundPlayer.h"
#include "framework/kxObjectFactory.h"
#include "framework/xmlLoader.h"
#include "tests/support/Headless.h"

#include <pugixml.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
using engine::AudioCall;
using engine::kInvalidAudioId;
using engine::NullAudio;
using macros = xmlLoader::macros;

// Effects reach the player under relative paths like these, whereas the music test compares full
// paths.
constexpr const char* kButton = "audio/sound/button.mp3";
constexpr const char* kClick = "audio/sound/click.mp3";
constexpr const char* kCoin = "audio/sound/coin.mp3";

// The name/value pairs of the sound parameter file, as written.
std::vector<std::pair<std::string, std::string>> readSoundsFile()
{
    std::vector<std::pair<std::string, std::string>> entries;
    pugi::xml_document doc;
    std::string path = std::string(SW_CONTENT_DIR) + "/ini/sounds.xml";
    pugi::xml_parse_result parsed = doc.load_file(path.c_str());
    // A function that returns a value cannot use ASSERT, so a failed load is reported here and
    // gives an empty list, which the caller has to check.
    EXPECT_TRUE(parsed) << path << ": " << parsed.description();
    for (pugi::xml_node child : doc.document_element().children()) {
        if (child.type() != pugi::node_element)
            continue;
        std::string name = child.attribute("name").as_string();
        std::string value = child.attribute("value").as_string();
        // An entry may be written in two ways: with name and value attributes, or as an element
        // whose tag is the name and whose text is the value. The attributes win when they are not
        // empty.
        entries.emplace_back(name.empty() ? child.name() : name, value.empty() ? child.text().as_string() : value);
    }
    return entries;
}

// The macros the launch defines before anything plays.
void defineLaunchMacros()
{
    // The folders and extensions are set before the sounds are loaded, so that a value built from
    // them can be expanded from the first moment: "##sound_dir##coin##sound_ext##" becomes
    // audio/sound/coin.mp3.
    macros::set("sound_dir", "audio/sound/");
    macros::set("sound_ext", ".mp3");
    macros::set("music_dir", "audio/music/");
    macros::set("music_ext", ".mp3");
    ParamCollection sounds;
    xmlLoader::load_paramcollection(sounds, "ini/sounds.xml");
    for (const auto& [name, value] : sounds)
        macros::set(name, value);
}

// A player that cannot start anything, as when every channel is taken.
class RefusingAudio : public NullAudio {
public:
    // Returns the invalid id without calling the base class, so the wrapper meets a sound whose
    // file exists but which does not start.
    int playEffect(std::string_view, bool = false, float = 1.f, float = 0.f, float = 1.f) override
    {
        return kInvalidAudioId;
    }
};

class AudioWrapperTest : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        // The macros are global, so leftovers from an earlier test must go before the launch ones
        // are defined.
        macros::clear();
        defineLaunchMacros();
        // Create the wrapper first: its start-up sets volumes on whatever player is installed.
        audio();
        installPlayer(std::make_unique<NullAudio>());
        // Makes the wrapper forget music named by an earlier test; otherwise a request for the
        // same name would be taken as already playing and start nothing.
        audio().stopMusic();
        // Ends the wrapper's current frame, so an effect started by an earlier test does not block
        // the same file here.
        audio().update(0);
        // Comes last, because the steps above may themselves leave calls in the list.
        player().clearCalls();
    }

    void TearDown() override
    {
        // The hooks may hold lambdas that refer to local variables of the finished test, so they
        // must be emptied before anything asks them again.
        AudioEngine::IsSoundEnabled = nullptr;
        AudioEngine::IsMusicEnabled = nullptr;
        // The observers also write into the test's own variables, which are gone by now. They are
        // removed before the volumes are reset below, because setting a volume notifies them.
        AudioEngine::SoundEnableChanged.remove(observerTag(this));
        AudioEngine::MusicEnableChanged.remove(observerTag(this));
        AudioEngine::SoundVolumeChanged.remove(observerTag(this));
        AudioEngine::MusicVolumeChanged.remove(observerTag(this));
        AudioEngine::SoundVolume = nullptr;
        AudioEngine::MusicVolume = nullptr;
        // The wrapper outlives the test: the next one starts from full volumes.
        audio().setSoundVolume(AudioEngine::kFullVolume);
        audio().setMusicVolume(AudioEngine::kFullVolume);
        // The engine lets go of the player here, so player() must not be used after this line.
        engine::AudioEngine::setBackend(nullptr);
        macros::clear();
        HeadlessTest::TearDown();
    }

    // The engine takes ownership, so the plain pointer is taken before the move. Installing
    // another player in the middle of a test makes player() refer to the new one, with its own
    // call list.
    void installPlayer(std::unique_ptr<NullAudio> backend)
    {
        m_player = backend.get();
        engine::AudioEngine::setBackend(std::move(backend));
    }

    static AudioEngine& audio() { return AudioEngine::shared(); }
    NullAudio& player() { return *m_player; }
    // Counts the starts recorded since the player was installed or its calls were last cleared.
    size_t effectStarts() { return player().callsOf(AudioCall::Op::PlayEffect).size(); }

private:
    NullAudio* m_player = nullptr;
};

TEST_F(AudioWrapperTest, NamesAreExpandedThroughTheMacros)
{
    struct Case {
        const char* name;
        const char* file; // nullptr: nothing may start
    };
    // No file stands in two rows: the loop steps no frame, and the same file would be refused the
    // second time. "##sound_undefined##" turns into its bare name, which is no file, so nothing
    // starts.
    const Case cases[] = {
        {"##sound_button##", kButton},
        {"##sound_dir##coin##sound_ext##", kCoin},
        {kClick, kClick},
        // An undefined macro stands for its own name.
        {"##audio/sound/star.mp3##", "audio/sound/star.mp3"},
        {"##sound_undefined##", nullptr},
        {"audio/sound/none.mp3", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player().clearCalls();
        int id = audio().playEffect(c.name, false, 0);
        auto starts = player().callsOf(AudioCall::Op::PlayEffect);
        // A failure must show in both places: the caller gets the invalid id, and the player is
        // not asked at all.
        if (!c.file) {
            EXPECT_EQ(id, kInvalidAudioId);
            EXPECT_TRUE(starts.empty());
            continue;
        }
        EXPECT_NE(id, kInvalidAudioId);
        ASSERT_EQ(starts.size(), 1u);
        // The player gets the expanded path, with neutral settings: no loop, pitch 1, pan 0 and
        // gain 1.
        EXPECT_EQ(starts[0].file, c.file);
        EXPECT_FALSE(starts[0].loop);
        EXPECT_EQ(starts[0].pitch, 1.f);
        EXPECT_EQ(starts[0].pan, 0.f);
        EXPECT_EQ(starts[0].gain, 1.f);
    }
}

TEST_F(AudioWrapperTest, MissingFileIsLoggedOnceWithItsName)
{
    logs.clear();
    EXPECT_EQ(audio().playEffect("audio/sound/absent_once.mp3"), kInvalidAudioId);
    // The new frame makes the second request a fresh one, so the single log line below shows that
    // the missing name is remembered across frames.
    stepFrames(1);
    EXPECT_EQ(audio().playEffect("audio/sound/absent_once.mp3"), kInvalidAudioId);
    int mentions = 0;
    // The comparison adds 1 for a line that mentions the file and 0 for any other.
    for (const auto& line : logs.lines())
        mentions += line.find("audio/sound/absent_once.mp3") != std::string::npos;
    EXPECT_EQ(mentions, 1);
}

TEST_F(AudioWrapperTest, AnEffectStartsOncePerFrame)
{
    int first = audio().playEffect("##sound_button##");
    EXPECT_NE(first, kInvalidAudioId);
    // Another name for the same file is the same sound.
    EXPECT_EQ(audio().playEffect(kButton), kInvalidAudioId);
    // Asking for a loop does not get round the rule: the file has already started in this frame.
    EXPECT_EQ(audio().playEffect("##sound_button##", true), kInvalidAudioId);
    EXPECT_NE(audio().playEffect("##sound_click##"), kInvalidAudioId);
    // Two starts, the button and the click. The rule holds for each file by itself, so a different
    // sound may start in the same frame.
    EXPECT_EQ(effectStarts(), 2u);

    stepFrames(1);
    int next = audio().playEffect("##sound_button##");
    EXPECT_NE(next, kInvalidAudioId);
    // The second start is a new sound with its own id, not the old one handed out again.
    EXPECT_NE(next, first);
    EXPECT_EQ(effectStarts(), 3u);
}

TEST_F(AudioWrapperTest, FrameRuleSurvivesADirectorReset)
{
    EXPECT_NE(audio().playEffect("##sound_coin##"), kInvalidAudioId);
    // A reset drops every scheduled update, the wrapper's as well.
    engine::Director::shared().reset();
    // The reset does not end the frame, so the file still counts as started.
    EXPECT_EQ(audio().playEffect("##sound_coin##"), kInvalidAudioId);
    // The next frame must lift the rule although the reset dropped the wrapper's update, so the
    // wrapper has to get itself scheduled again.
    stepFrames(1);
    EXPECT_NE(audio().playEffect("##sound_coin##"), kInvalidAudioId);
}

TEST_F(AudioWrapperTest, LoopedEffectsAreSharedUntilTheLastUserStops)
{
    int a = audio().playEffect("##sound_creep_hit##", true);
    // Without a new frame the second request would be refused by the rule of one start per frame
    // and would not join the loop.
    stepFrames(1);
    int b = audio().playEffect("##sound_creep_hit##", true);
    ASSERT_NE(a, kInvalidAudioId);
    // The second user gets the id of the loop already running. The player sees one start, while
    // the wrapper counts two users.
    EXPECT_EQ(a, b);
    EXPECT_EQ(effectStarts(), 1u);
    EXPECT_TRUE(player().isEffectLooped(a));
    EXPECT_EQ(audio().getLoopedUsers("##sound_creep_hit##"), 2);

    // Takes the count from 2 to 1, so the player hears nothing of it. The stop below takes it to 0
    // and is the one passed on.
    audio().stopEffect(a);
    EXPECT_TRUE(player().isEffectPlaying(a));
    EXPECT_TRUE(player().callsOf(AudioCall::Op::StopEffect).empty());
    audio().stopEffect(b);
    EXPECT_FALSE(player().isEffectPlaying(a));
    EXPECT_EQ(audio().getLoopedUsers("##sound_creep_hit##"), 0);

    // A stop too many goes to the player like any unknown id, and must not
    // keep the loop from starting afresh.
    audio().stopEffect(a);
    // One stop came from the last user and one from the extra call. The count must stay at 0:
    // below that, the next user would not bring it to 1.
    EXPECT_EQ(player().callsOf(AudioCall::Op::StopEffect).size(), 2u);
    EXPECT_EQ(audio().getLoopedUsers("##sound_creep_hit##"), 0);
    stepFrames(1);
    int c = audio().playEffect("##sound_creep_hit##", true);
    EXPECT_NE(c, kInvalidAudioId);
    // Once the last user has gone, the loop is started anew under another id.
    EXPECT_NE(c, a);
    EXPECT_TRUE(player().isEffectPlaying(c));
    EXPECT_EQ(audio().getLoopedUsers("##sound_creep_hit##"), 1);
    audio().stopEffect(c);
    EXPECT_FALSE(player().isEffectPlaying(c));
}

TEST_F(AudioWrapperTest, OneShotsAndUnknownIdsAreStoppedDirectly)
{
    int shot = audio().playEffect("##sound_arrow_shot##");
    ASSERT_NE(shot, kInvalidAudioId);
    audio().stopEffect(shot);
    EXPECT_FALSE(player().isEffectPlaying(shot));
    // An invalid id is swallowed by the wrapper, so the player still has just the one stop for the
    // shot.
    audio().stopEffect(kInvalidAudioId);
    EXPECT_EQ(player().callsOf(AudioCall::Op::StopEffect).size(), 1u);
}

TEST_F(AudioWrapperTest, ALoopThatCouldNotStartIsNotCounted)
{
    installPlayer(std::make_unique<RefusingAudio>());
    EXPECT_EQ(audio().playEffect("##sound_magic_shot##", true), kInvalidAudioId);
    // If the failed start were counted, the next request would join a loop that does not exist and
    // get a dead id.
    EXPECT_EQ(audio().getLoopedUsers("##sound_magic_shot##"), 0);

    installPlayer(std::make_unique<NullAudio>());
    // The new frame keeps the retry independent of whether the failed attempt used up the file's
    // turn.
    stepFrames(1);
    int id = audio().playEffect("##sound_magic_shot##", true);
    EXPECT_NE(id, kInvalidAudioId);
    EXPECT_TRUE(player().isEffectPlaying(id));
    audio().stopEffect(id);
    EXPECT_FALSE(player().isEffectPlaying(id));
}

TEST_F(AudioWrapperTest, SwitchesSetVolumesAndNotify)
{
    std::vector<bool> sound, music;
    AudioEngine::SoundEnableChanged.add(observerTag(this), [&](bool on) { sound.push_back(on); });
    AudioEngine::MusicEnableChanged.add(observerTag(this), [&](bool on) { music.push_back(on); });
    bool stored = true;
    // The hook reads a local variable, so the test can change the stored setting without going
    // through the wrapper.
    AudioEngine::IsSoundEnabled = [&] { return stored; };

    audio().soundEnabled(false);
    // Switching the sound off sets the effects volume to 0 and leaves the music volume alone.
    EXPECT_EQ(player().getEffectsVolume(), 0.f);
    EXPECT_EQ(player().getMusicVolume(), 1.f);
    // The switch is the application's to store; the query still asks the hook.
    EXPECT_TRUE(audio().isSoundEnabled());
    stored = false;
    EXPECT_FALSE(audio().isSoundEnabled());

    // Switched off is silent, not stopped.
    int id = audio().playEffect("##sound_button##");
    EXPECT_NE(id, kInvalidAudioId);
    EXPECT_EQ(player().getEffectsVolume(), 0.f);

    audio().soundEnabled(true);
    EXPECT_EQ(player().getEffectsVolume(), AudioEngine::kEffectsVolume);

    audio().playMusic("##music_map##");
    audio().musicEnabled(false);
    EXPECT_EQ(player().getMusicVolume(), 0.f);
    // The music runs on at volume 0, so switching it on again continues it and does not start it
    // over.
    EXPECT_TRUE(player().isMusicPlaying());
    audio().musicEnabled(true);
    EXPECT_EQ(player().getMusicVolume(), AudioEngine::kMusicVolume);

    // Each call to a switch is told once, in order. Changing the stored value or playing a sound
    // tells nothing.
    EXPECT_EQ(sound, (std::vector<bool>{false, true}));
    EXPECT_EQ(music, (std::vector<bool>{false, true}));
}

// A volume is a share of the full mix; 0 is the switch off, and the switch
// on again brings back the last volume that was not 0.
TEST_F(AudioWrapperTest, VolumesScaleTheMixAndDriveTheSwitches)
{
    std::vector<int> volumes;
    std::vector<bool> switches;
    AudioEngine::SoundVolumeChanged.add(observerTag(this), [&](int v) { volumes.push_back(v); });
    AudioEngine::SoundEnableChanged.add(observerTag(this), [&](bool on) { switches.push_back(on); });
    // The rows are steps on the same wrapper and depend on their order: 40 is set, switched off
    // and restored; then dragging to 0 must not replace the remembered 40, so switching on brings
    // it back once more. 150 is cut to 100 and -5 raised to 0. The steps are plain functions, so
    // their lambdas may capture nothing.
    struct Case {
        const char* step;
        void (*act)(AudioEngine&);
        float effects;
        int told;
    } cases[] = {
        {"40", [](AudioEngine& a) { a.setSoundVolume(40); }, AudioEngine::kEffectsVolume * 0.4f, 40},
        {"off", [](AudioEngine& a) { a.soundEnabled(false); }, 0.f, 0},
        {"on again", [](AudioEngine& a) { a.soundEnabled(true); }, AudioEngine::kEffectsVolume * 0.4f, 40},
        {"dragged to 0", [](AudioEngine& a) { a.setSoundVolume(0); }, 0.f, 0},
        {"on after 0", [](AudioEngine& a) { a.soundEnabled(true); }, AudioEngine::kEffectsVolume * 0.4f, 40},
        {"above full", [](AudioEngine& a) { a.setSoundVolume(150); }, AudioEngine::kEffectsVolume, 100},
        {"below 0", [](AudioEngine& a) { a.setSoundVolume(-5); }, 0.f, 0},
    };
    for (const Case& c : cases) {
        volumes.clear();
        switches.clear();
        c.act(audio());
        EXPECT_FLOAT_EQ(player().getEffectsVolume(), c.effects) << c.step;
        // A step tells the new volume exactly once, and the switch state once as well, even where
        // the sound was already on, as when going from 40 to 100.
        EXPECT_EQ(volumes, std::vector<int>{c.told}) << c.step;
        EXPECT_EQ(switches, std::vector<bool>{c.told > 0}) << c.step;
    }
    audio().setMusicVolume(25);
    // 25 out of 100 is a quarter of the music's full level. The effects stay at 0, where the last
    // row left them.
    EXPECT_FLOAT_EQ(player().getMusicVolume(), AudioEngine::kMusicVolume * 0.25f);
    EXPECT_FLOAT_EQ(player().getEffectsVolume(), 0.f) << "the channels are apart";

    // What is stored comes back through the hooks at creation.
    AudioEngine::SoundVolume = [] { return 70; };
    AudioEngine::MusicVolume = [] { return 0; };
    // The shared wrapper already exists, so its start-up is called by hand to make it read the
    // hooks again.
    audio().onCreate();
    EXPECT_EQ(audio().soundVolume(), 70);
    EXPECT_FLOAT_EQ(player().getEffectsVolume(), AudioEngine::kEffectsVolume * 0.7f);
    EXPECT_FLOAT_EQ(player().getMusicVolume(), 0.f);
}

TEST_F(AudioWrapperTest, EmptyHooksMeanOnAndCreationAppliesTheHooks)
{
    // Neither hook is set at this point, and an empty one counts as on.
    EXPECT_TRUE(audio().isSoundEnabled());
    EXPECT_TRUE(audio().isMusicEnabled());

    // One list for both channels also fixes their order: at creation the sound is told first, then
    // the music.
    std::vector<std::pair<char, bool>> told;
    AudioEngine::SoundEnableChanged.add(observerTag(this), [&](bool on) { told.emplace_back('s', on); });
    AudioEngine::MusicEnableChanged.add(observerTag(this), [&](bool on) { told.emplace_back('m', on); });
    AudioEngine::IsSoundEnabled = [] { return false; };
    AudioEngine::IsMusicEnabled = [] { return true; };
    audio().onCreate();
    EXPECT_EQ(player().getEffectsVolume(), 0.f);
    EXPECT_EQ(player().getMusicVolume(), AudioEngine::kMusicVolume);
    EXPECT_EQ(told, (std::vector<std::pair<char, bool>>{{'s', false}, {'m', true}}));
}

TEST_F(AudioWrapperTest, MusicStartsOnceAndSwitchesByName)
{
    // Music is handed to the player as a full path, so the expected files are resolved in the same
    // way.
    const std::string map = engine::FileUtils::shared().fullPathForFilename("audio/music/map_theme.mp3");
    const std::string battle = engine::FileUtils::shared().fullPathForFilename("audio/music/battle1.mp3");

    audio().playMusic("##music_map##", true);
    audio().playMusic("##music_map##", true);
    auto starts = player().callsOf(AudioCall::Op::PlayMusic);
    // The second request for the music already playing is ignored and does not restart it.
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].file, map);
    EXPECT_TRUE(starts[0].loop);
    // The wrapper keeps the name as it was given, macro marks included, not the file it stands
    // for.
    EXPECT_EQ(audio().getCurrentMusic(), "##music_map##");

    audio().playMusic("##music_battle1##", false);
    EXPECT_EQ(player().currentMusic(), battle);
    EXPECT_FALSE(player().isMusicLooped());
    // The old music is stopped before the new one starts.
    const auto& calls = player().calls();
    // Guards the index below, which reaches back two calls from the end.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2].op, AudioCall::Op::StopMusic);
    EXPECT_EQ(calls.back().op, AudioCall::Op::PlayMusic);

    // A missing file leaves the battle music on.
    player().clearCalls();
    audio().playMusic("##music_missing##");
    // The file is looked up before the old music is stopped, so a bad name causes neither a stop
    // nor a start. The current name changes all the same, so it does not prove what is being
    // heard.
    EXPECT_TRUE(player().calls().empty());
    EXPECT_EQ(player().currentMusic(), battle);
    EXPECT_EQ(audio().getCurrentMusic(), "##music_missing##");

    // After a stop the same name starts again.
    audio().playMusic("##music_map##");
    // Stopping also clears the remembered name; otherwise the next request for it would be taken
    // as already playing.
    audio().stopMusic();
    EXPECT_FALSE(player().isMusicPlaying());
    audio().playMusic("##music_map##");
    EXPECT_EQ(player().currentMusic(), map);
    EXPECT_TRUE(player().isMusicPlaying());
}

TEST_F(AudioWrapperTest, PauseAndResumeAllForBackground)
{
    // A loop and a one-shot are both started, so the pause is tried on either kind of effect.
    int loop = audio().playEffect("##sound_cannon_shot##", true);
    int shot = audio().playEffect("##sound_star##");
    audio().playMusic("##music_battle2##");
    ASSERT_TRUE(player().isMusicPlaying());

    audio().pauseAll();
    EXPECT_FALSE(player().isEffectPlaying(loop));
    EXPECT_FALSE(player().isEffectPlaying(shot));
    EXPECT_FALSE(player().isMusicPlaying());

    audio().resumeAll();
    EXPECT_TRUE(player().isEffectPlaying(loop));
    EXPECT_TRUE(player().isEffectPlaying(shot));
    EXPECT_TRUE(player().isMusicPlaying());

    // The list also holds the starts made above, so it is filtered down to pauses and resumes.
    // Effects come before music in both directions.
    auto ops = player().calls();
    std::vector<AudioCall::Op> order;
    for (const auto& call : ops)
        if (call.op == AudioCall::Op::PauseAllEffects || call.op == AudioCall::Op::PauseMusic ||
            call.op == AudioCall::Op::ResumeAllEffects || call.op == AudioCall::Op::ResumeMusic)
            order.push_back(call.op);
    EXPECT_EQ(order, (std::vector<AudioCall::Op>{AudioCall::Op::PauseAllEffects, AudioCall::Op::PauseMusic,
                                                 AudioCall::Op::ResumeAllEffects, AudioCall::Op::ResumeMusic}));

    // Pausing the effects alone must leave the music running.
    audio().pauseAllEffects();
    EXPECT_FALSE(player().isEffectPlaying(loop));
    EXPECT_TRUE(player().isMusicPlaying());
    audio().resumeAllEffects();
    EXPECT_TRUE(player().isEffectPlaying(loop));
    // The count of users lives in the wrapper, which outlasts this test, so the loop is given back
    // here.
    audio().stopEffect(loop);
}

TEST_F(AudioWrapperTest, NodeEventsPlayThroughTheWrapper)
{
    audio();
    // The wrapper's start-up puts itself behind this hook, through which node events reach it.
    // Calling an empty hook would fail, hence the check first.
    ASSERT_TRUE(SoundPlayer::playEffect);
    int id = SoundPlayer::play("##sound_reward##", false, 0);
    EXPECT_NE(id, kInvalidAudioId);
    // The frame rule holds for events too.
    EXPECT_EQ(SoundPlayer::play("##sound_reward##", false, 0), kInvalidAudioId);
    ASSERT_EQ(effectStarts(), 1u);
    EXPECT_EQ(player().callsOf(AudioCall::Op::PlayEffect)[0].file, "audio/sound/reward.mp3");

    // A looped playsound shares the loop and lets go of it after its duration.
    registerFrameworkTypes(kxObjectFactory::shared());
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(R"(<playsound sound="##sound_chest_open##" looped="yes" duration="0.5"/>)"));
    auto event = xmlLoader::load_event(doc.first_child());
    ASSERT_TRUE(event);
    // The test becomes the first user of the loop, so that it is still held when the event lets go
    // of its share.
    int held = audio().playEffect("##sound_chest_open##", true);
    ASSERT_NE(held, kInvalidAudioId);
    // The event asks for the same file, so it needs a frame of its own to be let in.
    stepFrames(1);
    event->execute(nullptr);
    EXPECT_EQ(audio().getLoopedUsers("##sound_chest_open##"), 2);
    // One second is well past the duration of 0.5, so the event has given up its share: the count
    // goes from 2 back to 1, and the sound plays on for the test.
    stepSeconds(1);
    EXPECT_EQ(audio().getLoopedUsers("##sound_chest_open##"), 1);
    EXPECT_TRUE(player().isEffectPlaying(held));
    audio().stopEffect(held);
    EXPECT_FALSE(player().isEffectPlaying(held));
}

TEST(SoundsFile, EveryValueNamesAFile)
{
    // This test has no fixture, so it starts the engine and clears the macros itself, before and
    // after.
    sw_test::bootHeadless();
    macros::clear();
    auto entries = readSoundsFile();
    // With an empty list the loop below would pass without checking anything.
    ASSERT_FALSE(entries.empty());
    defineLaunchMacros();
    for (const auto& [name, value] : entries) {
        std::string path = macros::parse(value);
        // An undefined macro expands to its bare name, so a wrong reference in a value shows up
        // here as a file that does not exist.
        EXPECT_TRUE(engine::FileUtils::shared().isFileExist(path)) << name << " = " << value << " -> " << path;
        // Marks left in the path mean that the expansion was not complete.
        EXPECT_EQ(path.find("##"), std::string::npos) << name;
    }
    // The names that code and node files use must all be defined.
    for (const char* used : {"music_map", "music_battle1", "music_battle2", "sound_button", "wave_start",
                             "select_place", "finish_level_win", "finish_level_fail"})
        EXPECT_TRUE(macros::has(used)) << used;
    macros::clear();
}

} // namespace
