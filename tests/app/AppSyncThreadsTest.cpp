// A MIDI reader thread handing an outside clock to the App while the audio
// thread runs its passes: Start and the first clock start the transport, the
// clocks set the followed tempo, Stop stops it. Time is a manual clock that
// the audio thread moves by one period per pass; it waits for the reader to
// have handed over every byte due by then, so a busy machine changes nothing.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <thread>

#include "ManualClock.h"
#include "TempRoots.h"
#include "WaitUntil.h"
#include "app/App.h"
#include "plugins/NewProject.h"

namespace orvl::test {
namespace {

constexpr std::uint64_t kPeriodUs = 5333;  // 256 frames at 48 kHz
constexpr std::uint64_t kClockUs = 20833;  // 24 clocks a beat at 120 BPM
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

TEST(AppSyncThreads, AnOutsideClockDrivesTheTransportWhileTheAudioThreadPlays) {
    TempRoots roots;
    Project project = newProject();
    project.bpm = 100;
    Sequence& s = project.addSequence("Long");
    s.bars = 64;
    s.loop = false;
    s.tracks.emplace_back().id = project.newId();

    ManualClock clock;
    App app(project, clock);
    {
        App::Lock edit(app.locks());
        app.prefs.midiConfig.syncIn = 1;
    }
    app.startAsyncEngine();
    app.sendParams();

    std::uint64_t const t0 = clock.nowMicros();
    std::atomic<std::uint64_t> nextDue{t0};  // the reader's next byte; no pass starts at or past it
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        tAudioThread = true;
        while (!stop.load()) {
            if (clock.nowMicros() >= nextDue.load()) {
                std::this_thread::yield();
                continue;
            }
            app.engine().advance(256, 48000);
            app.engine().writeStatus();
            clock.advanceMicros(kPeriodUs);
        }
    });
    auto state = [&] { return app.status().state; };
    auto midi = [&](std::uint8_t b, std::uint64_t at) { return app.engine().pushMidiIn(1, &b, 1, at); };
    auto flush = [&] { app.flushToEngine(); };

    std::thread reader([&] {
        midi(0xFA, t0);
        for (int i = 0; i < 30; ++i) {
            std::uint64_t const at = t0 + static_cast<std::uint64_t>(i) * kClockUs;
            while (clock.nowMicros() < at)
                std::this_thread::yield();
            midi(0xF8, at);
            nextDue.store(at + kClockUs);
        }
    });
    EXPECT_TRUE(waitUntil([&] { return state() == 1; }, flush));
    reader.join();
    // The last clock's period has passed: the status follows the faster clock.
    EXPECT_TRUE(waitUntil([&] { return clock.nowMicros() >= nextDue.load(); }, flush));
    EXPECT_GT(app.status().tempo, 100.5);

    midi(0xFC, clock.nowMicros());
    nextDue.store(kNever);
    EXPECT_TRUE(waitUntil([&] { return state() == 0; }, flush));

    stop = true;
    audio.join();
}

}  // namespace
}  // namespace orvl::test
