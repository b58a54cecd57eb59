/*
 * Runs audio periods on one thread while a second holds the UI mutex and the stream mutex, and
 * counts what the audio thread allocates meanwhile. The test thread builds a project full of
 * notes, starts play and gives the loop a stub device. Two promises bracket the time the mutexes
 * are held, and two flags order the warm-up, the command pushes and the counted passes. A time
 * limit on the result turns a blocked period into a failed test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "AllocGuard.h"
#include "AppFixture.h"
#include "WaitUntil.h"
#include "app/AppPeriodHost.h"
#include "engine/AudioLoop.h"
#include "engine/FileStream.h"
#include "engine/Pcm.h"

namespace orvl::test {
namespace {

// Takes every written frame at once and reports no delay, so a pass that stalls is not waiting on
// the device.
class NullPcm final : public Pcm {
public:
    long readFrames(std::int16_t*, unsigned long) override { return -11; }
    long writeFrames(std::int16_t const*, unsigned long count) override { return static_cast<long>(count); }
    long avail() override { return 0; }
    int delay(long& frames) override {
        frames = 0;
        return 0;
    }
    long forward(unsigned long) override { return 0; }
    long rewind(unsigned long) override { return 0; }
    int recover(int) override { return 0; }
    int start() override { return 0; }
};

class AppSamplerThreads : public AppTest {};

// Periods with notes, auditions and audition commands go on while the UI
// holds its lock and the card stream holds its mutex: the audio side waits
// for neither and allocates nothing.
TEST_F(AppSamplerThreads, PeriodsNeverWaitForTheUiOrTheStream) {
    constexpr std::uint32_t kSample = 5;
    Project p = smallProject();
    Program& kit = p.programs.front();
    for (int pad = 0; pad < 16; ++pad)
        kit.pads[static_cast<std::size_t>(pad)].layers.emplace_back().sample = kSample;
    // Notes start 240 apart and last 120, so each ends before the next begins. With k % 16 the 64
    // notes go round the pads four times.
    for (std::uint32_t k = 0; k < 64; ++k) {
        NoteEvent n;
        n.t = k * 240;
        n.n = static_cast<std::uint16_t>(k % 16);
        n.d = 120;
        p.sequences.front().tracks.front().events.push_back(n);
    }
    make(std::move(p));
    SampleAudio audio;
    audio.rate = 44100;
    audio.channels = 2;
    audio.data.assign(2 * 44100, 0.25f);
    app->pool().set(kSample, std::move(audio));
    app->startAsyncEngine();
    app->publish();
    app->play.transportPlay();
    FileStream stream;
    app->sampler().fileStream.store(&stream);

    NullPcm out;
    AppPeriodHost host(app->engine(), app->locks());
    AudioLoop loop;
    AudioLoad load;
    loop.host = &host;
    loop.out = &out;
    loop.periodFrames = 128;
    loop.rate = 44100;
    loop.load = &load;

    std::promise<void> locked, release;
    std::thread holder([&] {
        std::lock_guard<std::recursive_mutex> ui(app->locks().uiMutex);
        std::lock_guard<std::mutex> streamHold(stream.mutex);
        locked.set_value();
        release.get_future().wait();
    });
    locked.get_future().wait();
    std::atomic<bool> warm{false}, pushed{false};
    auto audioSide = std::async(std::launch::async, [&] {
        tAudioThread = true;
        loop.begin();
        // These passes run before the guard exists, so what the first periods set up is not
        // counted.
        for (int i = 0; i < 8; ++i)
            loop.pass();
        warm = true;
        while (!pushed)
            std::this_thread::yield();
        AllocGuard guard;
        // 400 passes of 128 frames are 51200 frames, about 1.16 s at 44100.
        for (int i = 0; i < 400; ++i)
            loop.pass();
        // Read before end(), whose own allocations are not part of the claim.
        std::size_t const allocations = guard.count();
        loop.end();
        return allocations;
    });
    while (!warm)
        std::this_thread::yield();
    PlayRegion region;
    region.end = 2000;
    for (int i = 0; i < 4; ++i) {  // taken by the next period
        app->pushCmd(App::Cmd([region](Engine& engine) { engine.sampler().auditionRegion(kSample, region, true, false, 1.0f); }));
        app->pushCmd(App::Cmd([](Engine& engine) { engine.sampler().setAuditionLevel(0.5f); }));
        app->pushCmd(App::Cmd([](Engine& engine) { engine.sampler().stopAudition(); }));
    }
    pushed = true;
    // The mutexes must be let go before the assertion can leave the test: the future of std::async
    // waits for its thread when destroyed, and a std::thread still joinable ends the process.
    bool const finished = audioSide.wait_for(kLastGuard) == std::future_status::ready;
    release.set_value();
    holder.join();
    ASSERT_TRUE(finished) << "a period waited for a lock";
    EXPECT_EQ(audioSide.get(), 0u);
    // Shows that notes really sounded; idle periods would pass the other checks too.
    EXPECT_GT(app->sampler().voiceStarts.load(), 10u);
    app->sampler().fileStream.store(nullptr);
}

}  // namespace
}  // namespace orvl::test
