// A project put in place on the main thread (New Project, Load Project, a
// recovered auto-save) while the audio thread runs its periods: the replace
// stops the voices under the engine mutex, so what the period loop reads of
// them after a period must have been taken under it too.

#include <gtest/gtest.h>

#include "AppFixture.h"
#include "AudioRig.h"
#include "Emulation.h"
#include "WaitUntil.h"
#include "app/AppPeriodHost.h"

namespace orvl::test {
namespace {

constexpr std::uint32_t kSample = 900;

AudioPool soundingPool() {
    AudioPool pool;
    SampleAudio audio;
    audio.data.assign(4 * 48000, 0.5f);
    pool.set(kSample, std::move(audio));
    return pool;
}

class AppReplaceThreads : public AppTest {};

TEST_F(AppReplaceThreads, AProjectReplacedWhilePeriodsRunLeavesNoVoiceSounding) {
    ORVL_SKIP_UNDER_EMULATION();
    make(soundingProject(kSample));
    app->pool() = soundingPool();
    MetroSettings noCountIn;
    noCountIn.countIn = 0;
    app->settings.setMetroSettings(noCountIn, false);
    Rig rig;
    rig.codec();
    rig.sound.paceUs = 300;
    ASSERT_TRUE(openAudio(rig.audio, *app));
    app->startAsyncEngine();
    rig.audio.start();
    auto const voices = [&] {
        app->flushToEngine();
        return app->status().activeVoices;
    };
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        app->play.transportPlay();
        ASSERT_TRUE(waitUntil([&] { return voices() > 0; }));
        {
            App::Lock hold(app->locks());
            app->files.replaceProject(soundingProject(kSample), soundingPool());
        }
        std::uint64_t const passes = rig.audio.loop.passes.load();
        // Two whole periods after the replace: the loop's own count has caught up.
        ASSERT_TRUE(waitUntil([&] { return rig.audio.loop.passes.load() > passes + 2; }));
        EXPECT_EQ(voices(), 0);
        EXPECT_EQ(app->status().state, 0);
        EXPECT_EQ(app->engine().renderedVoices(), 0);
    }
    rig.audio.close();
    EXPECT_GT(rig.audio.loop.stats.voicesMax, 0);
}

}  // namespace
}  // namespace orvl::test
