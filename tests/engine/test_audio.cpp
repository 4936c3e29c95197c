/*
 * Checks that the recording null backend and the SDL_mixer backend behave alike, and that
 * AudioEngine swaps backends cleanly. Both hand out a positive id for each effect that starts, and
 * later calls refer to the effect by that id, so a finished or stopped id must never reach another
 * sound. The null backend also keeps a list of calls with their arguments, which its tests read
 * back. The mixer tests run on SDL's dummy driver, chosen through an environment variable that
 * must be set before the device opens and put back afterwards, since it is shared by the whole
 * process.
 */
#include "engine/audio/AudioEngine.h"
#include "engine/audio/NullAudio.h"
#include "engine/backend/SdlMixerAudio.h"
#include "engine/resources/FileUtils.h"
#include "tests/support/Headless.h"

#include <chrono>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {
using engine::AudioCall;
using engine::kInvalidAudioId;
using engine::NullAudio;

constexpr const char* kClick = "audio/sound/click.mp3";
constexpr const char* kCoin = "audio/sound/coin.mp3";
constexpr const char* kCannon = "audio/sound/cannon_shot.mp3";
constexpr const char* kBattle = "audio/music/battle1.mp3";
constexpr const char* kMap = "audio/music/map_theme.mp3";

class NullAudioTest : public sw_test::HeadlessTest {
protected:
    // Gtest builds a new fixture for each test, so every test starts with an empty call list and
    // its first id is 1.
    NullAudio audio;
};

TEST_F(NullAudioTest, IdsIncreaseAndCallsAreRecordedWithArguments)
{
    int a = audio.playEffect(kClick);
    int b = audio.playEffect(kCoin, true, 1.5f, -0.5f, 0.25f);
    EXPECT_GT(a, 0);
    EXPECT_GT(b, a);
    EXPECT_FALSE(audio.isEffectLooped(a));
    EXPECT_TRUE(audio.isEffectLooped(b));

    auto plays = audio.callsOf(AudioCall::Op::PlayEffect);
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[1].file, kCoin);
    EXPECT_EQ(plays[1].id, b);
    EXPECT_TRUE(plays[1].loop);
    EXPECT_FLOAT_EQ(plays[1].pitch, 1.5f);
    EXPECT_FLOAT_EQ(plays[1].pan, -0.5f);
    EXPECT_FLOAT_EQ(plays[1].gain, 0.25f);
}

TEST_F(NullAudioTest, StopByIdStopsOnlyThatEffect)
{
    // Both effects use the same file, so stopping by file instead of by id would silence both and
    // show up here.
    int a = audio.playEffect(kClick, true);
    int b = audio.playEffect(kClick, true);
    audio.stopEffect(a);
    EXPECT_FALSE(audio.isEffectPlaying(a));
    EXPECT_TRUE(audio.isEffectPlaying(b));
    // Stopping again, or an id never given, changes nothing.
    audio.stopEffect(a);
    audio.stopEffect(kInvalidAudioId);
    audio.stopEffect(9999);
    EXPECT_TRUE(audio.isEffectPlaying(b));
    // Comparing the whole list also shows that the three stops without a target left no stray
    // entry behind.
    EXPECT_EQ(audio.activeEffects(), std::vector<int>{b});
}

TEST_F(NullAudioTest, PauseAndResumeAllEffects)
{
    int a = audio.playEffect(kClick, true);
    int b = audio.playEffect(kCoin);
    audio.pauseAllEffects();
    EXPECT_FALSE(audio.isEffectPlaying(a));
    EXPECT_FALSE(audio.isEffectPlaying(b));
    // A paused effect still exists: it can be stopped, and the rest resume.
    audio.stopEffect(b);
    // Effect b was stopped while paused, so resuming must bring back a alone.
    audio.resumeAllEffects();
    EXPECT_TRUE(audio.isEffectPlaying(a));
    EXPECT_FALSE(audio.isEffectPlaying(b));

    audio.stopAllEffects();
    EXPECT_FALSE(audio.isEffectPlaying(a));
    EXPECT_TRUE(audio.activeEffects().empty());
}

TEST_F(NullAudioTest, OneShotsFinishLoopsKeepPlaying)
{
    int once = audio.playEffect(kClick);
    int loop = audio.playEffect(kCoin, true);
    // Ends the one-shots on request, so the test does not depend on how long a sound lasts. The
    // looped effect is exempt.
    audio.finishOneShots();
    EXPECT_FALSE(audio.isEffectPlaying(once));
    EXPECT_TRUE(audio.isEffectPlaying(loop));
}

TEST_F(NullAudioTest, TooManyEffectsDropTheOldestOneShotNotALoop)
{
    int loop = audio.playEffect(kCoin, true);
    int first = audio.playEffect(kClick);
    // Starts at 2 because the loop and the first click already hold two places. The list is then
    // exactly full, and the next effect has to push one out.
    for (size_t i = 2; i < NullAudio::kMaxEffects; ++i)
        audio.playEffect(kClick);
    int last = audio.playEffect(kClick);
    EXPECT_EQ(audio.activeEffects().size(), NullAudio::kMaxEffects);
    EXPECT_TRUE(audio.isEffectPlaying(loop));
    // The loop is older than this click, but loops are passed over while a one-shot can be
    // dropped.
    EXPECT_FALSE(audio.isEffectPlaying(first));
    EXPECT_TRUE(audio.isEffectPlaying(last));
}

TEST_F(NullAudioTest, VolumesAreClampedAndRecorded)
{
    struct Case {
        float given;
        float kept;
    };
    for (Case c : {Case{0.5f, 0.5f}, Case{0.f, 0.f}, Case{1.7f, 1.f}, Case{-0.3f, 0.f}}) {
        audio.setEffectsVolume(c.given);
        audio.setMusicVolume(c.given);
        EXPECT_FLOAT_EQ(audio.getEffectsVolume(), c.kept) << c.given;
        EXPECT_FLOAT_EQ(audio.getMusicVolume(), c.kept) << c.given;
        // The music volume was set last, so the newest record is that call. It must hold the
        // clamped value, for example 1 for a given 1.7, not the argument.
        EXPECT_FLOAT_EQ(audio.calls().back().volume, c.kept) << c.given;
    }
    EXPECT_EQ(audio.callsOf(AudioCall::Op::SetEffectsVolume).size(), 4u);
}

TEST_F(NullAudioTest, MusicPlayPauseResumeStop)
{
    EXPECT_FALSE(audio.isMusicPlaying());
    ASSERT_TRUE(audio.playMusic(kBattle, true));
    EXPECT_TRUE(audio.isMusicPlaying());
    EXPECT_TRUE(audio.isMusicLooped());
    audio.pauseMusic();
    EXPECT_FALSE(audio.isMusicPlaying());
    audio.resumeMusic();
    EXPECT_TRUE(audio.isMusicPlaying());

    // A missing file leaves the current music playing.
    EXPECT_FALSE(audio.playMusic("audio/music/none.mp3"));
    EXPECT_EQ(audio.currentMusic(), kBattle);
    EXPECT_TRUE(audio.isMusicPlaying());

    ASSERT_TRUE(audio.playMusic(kMap, false));
    EXPECT_EQ(audio.currentMusic(), kMap);
    EXPECT_FALSE(audio.isMusicLooped());
    audio.stopMusic();
    EXPECT_FALSE(audio.isMusicPlaying());
    // Resuming after a stop does not bring it back.
    audio.resumeMusic();
    EXPECT_FALSE(audio.isMusicPlaying());
}

TEST_F(NullAudioTest, PreloadAndUnload)
{
    EXPECT_TRUE(audio.preloadEffect(kCannon));
    EXPECT_TRUE(audio.isPreloaded(kCannon));
    int a = audio.playEffect(kCannon, true);
    int b = audio.playEffect(kClick, true);
    // Drops the cached file and also stops what is playing from it, even a loop. The click comes
    // from another file and goes on.
    audio.unloadEffect(kCannon);
    EXPECT_FALSE(audio.isPreloaded(kCannon));
    EXPECT_FALSE(audio.isEffectPlaying(a));
    EXPECT_TRUE(audio.isEffectPlaying(b));
}

TEST_F(NullAudioTest, MissingFilesLogTheirNameAndGiveNoId)
{
    EXPECT_EQ(audio.playEffect("audio/sound/nothing_here.mp3"), kInvalidAudioId);
    EXPECT_TRUE(logs.contains("nothing_here.mp3"));
    EXPECT_EQ(audio.playEffect(""), kInvalidAudioId);
    EXPECT_FALSE(audio.preloadEffect("audio/sound/also_missing.mp3"));
    EXPECT_TRUE(logs.contains("also_missing.mp3"));
    EXPECT_TRUE(audio.activeEffects().empty());
    auto plays = audio.callsOf(AudioCall::Op::PlayEffect);
    // Failed starts are recorded too, with ok set to false, so a test can see that the game asked
    // for a sound it did not get.
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_FALSE(plays[0].ok);
    // Failed starts use no id.
    int id = audio.playEffect(kClick);
    // Two starts failed before this one, and the first id is still 1.
    EXPECT_EQ(id, 1);
}

TEST_F(NullAudioTest, CallListKeepsTheMostRecent)
{
    // Ids 0 to kMaxCalls + 4 are stopped, five more calls than the list holds, so the five oldest
    // fall out. None of these effects exists, yet each call is recorded.
    for (size_t i = 0; i < NullAudio::kMaxCalls + 5; ++i)
        audio.stopEffect(static_cast<int>(i));
    EXPECT_EQ(audio.calls().size(), NullAudio::kMaxCalls);
    EXPECT_EQ(audio.calls().back().id, static_cast<int>(NullAudio::kMaxCalls + 4));
}

TEST(AudioEngine, BackendSwitching)
{
    using engine::AudioEngine;
    // Removes any backend an earlier test may have left. After a shutdown, shared() still gives a
    // usable null backend.
    AudioEngine::shutdown();
    EXPECT_EQ(AudioEngine::shared().name(), "null");

    auto custom = std::make_unique<NullAudio>();
    // Taken before the move, because the engine owns the backend afterwards. It may be used only
    // until the next setBackend replaces that object.
    NullAudio* raw = custom.get();
    AudioEngine::setBackend(std::move(custom));
    EXPECT_EQ(&AudioEngine::shared(), raw);
    AudioEngine::shared().stopAllEffects();
    EXPECT_EQ(raw->calls().size(), 1u);

    // Null installs a fresh null backend, not a dangling one.
    AudioEngine::setBackend(nullptr);
    auto* fresh = dynamic_cast<NullAudio*>(&AudioEngine::shared());
    ASSERT_NE(fresh, nullptr);
    // An empty list proves this is a new object, since the custom backend had one call recorded.
    EXPECT_TRUE(fresh->calls().empty());

    const char* driver = std::getenv("SDL_AUDIODRIVER");
    // Copied into a string because the pointer from getenv may stop being valid once setenv
    // changes the variable.
    std::string old = driver ? driver : "";
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The host's device: the old backend goes before the new one opens its own.
    AudioEngine::setBackend(engine::SdlMixerAudio::openOrNull());
    EXPECT_EQ(AudioEngine::shared().name(), "sdl_mixer");
    AudioEngine::shutdown();
    EXPECT_EQ(AudioEngine::shared().name(), "null");
    // Puts the variable back so that later tests in the process see the driver they were started
    // with.
    if (old.empty())
        ::unsetenv("SDL_AUDIODRIVER");
    else
        ::setenv("SDL_AUDIODRIVER", old.c_str(), 1);
}

// The real mixer on SDL's dummy driver: no sound card needed, the mixer thread runs.
class SdlMixerAudioTest : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        const char* driver = std::getenv("SDL_AUDIODRIVER");
        m_oldDriver = driver ? driver : "";
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // SDL reads the driver name when audio is opened, so this must come after setenv.
        audio = engine::SdlMixerAudio::open();
        ASSERT_NE(audio, nullptr) << "dummy audio driver did not open";
    }
    void TearDown() override
    {
        // The device is closed here, before the next test's SetUp, because only one can be open at
        // a time.
        audio.reset();
        if (m_oldDriver.empty())
            ::unsetenv("SDL_AUDIODRIVER");
        else
            ::setenv("SDL_AUDIODRIVER", m_oldDriver.c_str(), 1);
        HeadlessTest::TearDown();
    }

    std::unique_ptr<engine::SdlMixerAudio> audio;

private:
    // Holds the driver name from before SetUp so that TearDown can restore it.
    std::string m_oldDriver;
};

TEST_F(SdlMixerAudioTest, EffectPlaysAndStopsById)
{
    int loop = audio->playEffect(kCoin, true, 1.f, 0.7f, 0.5f);
    int once = audio->playEffect(kCannon, false, 1.f, -1.f);
    ASSERT_GT(loop, 0);
    ASSERT_GT(once, loop);
    EXPECT_TRUE(audio->isEffectPlaying(loop));
    EXPECT_TRUE(audio->isEffectPlaying(once));
    // Gtest evaluates the streamed text only when the check fails, and then at least one line was
    // logged, so front() is not called on an empty list.
    EXPECT_FALSE(logs.contains("AudioEngine")) << logs.lines().front();

    audio->stopEffect(once);
    EXPECT_FALSE(audio->isEffectPlaying(once));
    EXPECT_TRUE(audio->isEffectPlaying(loop));

    audio->pauseAllEffects();
    // A paused effect counts as not playing but keeps its id, so resuming makes the same id play
    // again.
    EXPECT_FALSE(audio->isEffectPlaying(loop));
    audio->resumeAllEffects();
    EXPECT_TRUE(audio->isEffectPlaying(loop));

    audio->setEffectsVolume(0.f);
    EXPECT_TRUE(audio->isEffectPlaying(loop));  // silent, not stopped
    audio->stopAllEffects();
    EXPECT_FALSE(audio->isEffectPlaying(loop));
}

TEST_F(SdlMixerAudioTest, OneShotEndsAndItsIdDoesNotFollowTheChannel)
{
    int click = audio->playEffect(kClick);  // 30 ms
    ASSERT_GT(click, 0);
    // Polls every 10 ms for at most about a second, so a short sound ends the wait early and a
    // stuck one fails the check below instead of hanging.
    for (int i = 0; i < 100 && audio->isEffectPlaying(click); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(audio->isEffectPlaying(click));
    // The next effect likely takes the same channel; the old id must stay finished.
    int next = audio->playEffect(kCoin, true);
    EXPECT_TRUE(audio->isEffectPlaying(next));
    EXPECT_FALSE(audio->isEffectPlaying(click));
    // If ids were tied to channels, stopping the old click would cut off the new loop.
    audio->stopEffect(click);
    EXPECT_TRUE(audio->isEffectPlaying(next));
}

TEST_F(SdlMixerAudioTest, MusicPlaysPausesAndStops)
{
    ASSERT_TRUE(audio->playMusic(kBattle, true));
    EXPECT_TRUE(audio->isMusicPlaying());
    audio->pauseMusic();
    EXPECT_FALSE(audio->isMusicPlaying());
    audio->resumeMusic();
    EXPECT_TRUE(audio->isMusicPlaying());
    audio->setMusicVolume(0.8f);
    // SDL_mixer keeps volume as a whole number up to 128, and 0.8 would come back as 102 / 128,
    // about 0.797. The getter must therefore return the value that was set.
    EXPECT_FLOAT_EQ(audio->getMusicVolume(), 0.8f);

    // The missing file must be noticed before the current music is given up.
    EXPECT_FALSE(audio->playMusic("audio/music/none.mp3"));
    EXPECT_TRUE(audio->isMusicPlaying());
    EXPECT_TRUE(logs.contains("none.mp3"));

    ASSERT_TRUE(audio->playMusic(kMap, false));
    EXPECT_TRUE(audio->isMusicPlaying());
    audio->stopMusic();
    EXPECT_FALSE(audio->isMusicPlaying());
}

TEST_F(SdlMixerAudioTest, MissingAndBrokenFilesLogAndGiveNoId)
{
    std::string broken = writableDir() + "broken.mp3";
    // This file exists but cannot be decoded, which tests a different failure from a missing file.
    // Its path comes from the writable folder, not the game's content.
    ASSERT_TRUE(engine::FileUtils::shared().writeStringToFile("OggS not really", broken));
    struct Case {
        std::string file;
        const char* logged;
    };
    for (const Case& c : {Case{"audio/sound/nothing_here.mp3", "nothing_here.mp3"}, Case{broken, "broken.mp3"}}) {
        // Cleared before each call, so each of the three has to log the file name itself and
        // cannot pass on an earlier line.
        logs.clear();
        EXPECT_EQ(audio->playEffect(c.file), kInvalidAudioId) << c.file;
        EXPECT_TRUE(logs.contains(c.logged)) << c.file;
        logs.clear();
        EXPECT_FALSE(audio->preloadEffect(c.file)) << c.file;
        EXPECT_TRUE(logs.contains(c.logged)) << c.file;
        logs.clear();
        EXPECT_FALSE(audio->playMusic(c.file)) << c.file;
        EXPECT_TRUE(logs.contains(c.logged)) << c.file;
    }
    EXPECT_FALSE(audio->isMusicPlaying());
    // The failures used no id and left the mixer working.
    EXPECT_GT(audio->playEffect(kClick), 0);
}

TEST_F(SdlMixerAudioTest, UnloadStopsTheEffectsOfThatFile)
{
    ASSERT_TRUE(audio->preloadEffect(kCoin));
    int coin = audio->playEffect(kCoin, true);
    int cannon = audio->playEffect(kCannon, true);
    audio->unloadEffect(kCoin);
    EXPECT_FALSE(audio->isEffectPlaying(coin));
    EXPECT_TRUE(audio->isEffectPlaying(cannon));
    // Loaded again on demand.
    EXPECT_TRUE(audio->isEffectPlaying(audio->playEffect(kCoin)));
}

TEST_F(SdlMixerAudioTest, WithEveryChannelBusyTheOldestOneShotGivesWayThenTheOldestLoop)
{
    int firstLoop = audio->playEffect(kCoin, true);
    int oneShot = audio->playEffect(kCannon);
    std::vector<int> loops;
    // Starts at 2 for the loop and the one-shot above, which brings the total to exactly
    // kChannels.
    for (int i = 2; i < engine::SdlMixerAudio::kChannels; ++i)
        loops.push_back(audio->playEffect(kCoin, true));
    // Had the cannon already finished, its channel would be free and the next effect would not
    // have to replace anything.
    ASSERT_TRUE(audio->isEffectPlaying(oneShot)) << "the cannon must outlast the set-up";

    int next = audio->playEffect(kClick);
    EXPECT_GT(next, 0);
    EXPECT_FALSE(audio->isEffectPlaying(oneShot));
    // This loop is older than the one-shot, so age decides only among effects of the same kind.
    EXPECT_TRUE(audio->isEffectPlaying(firstLoop));

    audio->stopEffect(next);
    audio->playEffect(kCoin, true); // fills the channel again: now every channel loops
    int last = audio->playEffect(kClick);
    EXPECT_GT(last, 0);
    EXPECT_FALSE(audio->isEffectPlaying(firstLoop));
    // Just one effect gives way for each new one, so all the younger loops must still be playing.
    for (int id : loops)
        EXPECT_TRUE(audio->isEffectPlaying(id)) << id;
}

TEST(AudioIds, StayPositiveInsteadOfOverflowing)
{
    EXPECT_EQ(engine::nextAudioId(1), 2);
    // Adding 1 to the largest int is undefined behaviour in C++, so the count wraps to 1, which
    // also keeps ids above zero.
    EXPECT_EQ(engine::nextAudioId(std::numeric_limits<int>::max()), 1);
}

TEST_F(SdlMixerAudioTest, OnlyOneDeviceAtATime)
{
    EXPECT_EQ(engine::SdlMixerAudio::open(), nullptr);
    EXPECT_TRUE(logs.contains("already open"));
    // The refused second open must not disturb the device that the fixture already holds.
    EXPECT_TRUE(audio->isEffectPlaying(audio->playEffect(kCoin, true)));
}

TEST(SdlMixerAudioFallback, NoDeviceFallsBackToNullWithALogLine)
{
    // This test has no fixture to capture logs, so it makes its own capture, and does so before
    // the open that is expected to log.
    sw_test::LogCapture logs;
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    std::string old = driver ? driver : "";
    ::setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    auto backend = engine::SdlMixerAudio::openOrNull();
    // The variable is restored before the first ASSERT, because a failing ASSERT returns at once
    // and would leave the bad driver name to the tests that follow.
    if (old.empty())
        ::unsetenv("SDL_AUDIODRIVER");
    else
        ::setenv("SDL_AUDIODRIVER", old.c_str(), 1);
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(backend->name(), "null");
    EXPECT_TRUE(logs.contains("sound is off"));
}

} // namespace
