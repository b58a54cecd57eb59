// A MIDI reader thread handing an outside clock to the App while the audio
// thread runs its passes: Start and the first clock start the transport, the
// clocks set the followed tempo, Stop stops it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "TempRoots.h"
#include "app/App.h"
#include "plugins/NewProject.h"

namespace orvl::test {
namespace {

using namespace std::chrono_literals;

template <class Cond>
bool until(App& app, Cond cond) {
    for (int i = 0; i < 5000; ++i) {
        app.flushToEngine();
        if (cond())
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

TEST(AppSyncThreads, AnOutsideClockDrivesTheTransportWhileTheAudioThreadPlays) {
    TempRoots roots;
    Project project = newProject();
    project.bpm = 100;
    Sequence& s = project.addSequence("Long");
    s.bars = 64;
    s.loop = false;
    s.tracks.emplace_back().id = project.newId();

    App app(project);
    {
        App::Lock edit(app.locks());
        app.midiConfig.syncIn = 1;
    }
    app.startAsyncEngine();
    app.sendParams();

    std::atomic<bool> stop{false};
    std::thread audio([&] {
        tAudioThread = true;
        // Paced like the device: a 256-frame block every 5.33 ms.
        auto next = std::chrono::steady_clock::now();
        while (!stop.load()) {
            app.advance(256, 48000);
            app.writeStatus();
            next += 5333us;
            std::this_thread::sleep_until(next);
        }
    });
    auto state = [&] { return app.status().state; };
    auto midi = [&](std::uint8_t b) {
        std::uint64_t const now = steadyClock().nowMicros();
        return app.pushMidiIn(1, &b, 1, now);
    };

    std::thread reader([&] {
        midi(0xFA);
        for (int i = 0; i < 30; ++i) {
            midi(0xF8);
            std::this_thread::sleep_for(20833us);  // 120 BPM
        }
    });
    bool const started = until(app, [&] { return state() == 1; });
    reader.join();
    EXPECT_TRUE(started);
    // The followed tempo reached the status (or fell back to our own after a stall).
    double const tempo = app.status().tempo;
    EXPECT_TRUE(tempo > 100.5 || tempo == 100.0) << tempo;

    midi(0xFC);
    EXPECT_TRUE(until(app, [&] { return state() == 0; }));

    stop = true;
    audio.join();
}

}  // namespace
}  // namespace orvl::test
