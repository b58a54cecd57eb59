#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "PadsFixture.h"
#include "WaitUntil.h"
#include "app/PanelRoutes.h"

namespace orvl::test {
namespace {

class PadsThreads : public PadsTest {
protected:
    template <class Done>
    bool waitFor(Done done) {
        return waitUntil(done, [&] { app->flushToEngine(); });
    }
    std::uint32_t position() { return static_cast<std::uint32_t>(app->status().position); }
};

// While recording with the engine on its own thread, a pad played by
// command, one played through the panel's fast path and one played as MIDI
// bytes all sound on the armed track's program and land on the armed track
// at the tick they were played.
TEST_F(PadsThreads, PressesByCommandFastPathAndMidiLandOnTheArmedTrack) {
    app->ui.padUi.recQuantize = false;  // no timing correction: the notes keep the tick they were played at
    app->startAsyncEngine();
    app->publish();
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        tAudioThread = true;
        float left[256], right[256];
        while (!stop.load()) {
            app->engine().advance(256, 48000);
            app->engine().renderPeriod(left, right, 256, nullptr);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    app->play.transportRecord(0, 1);
    ASSERT_TRUE(waitFor([&] { return app->status().state == 2 && position() > 960; }));

    std::uint32_t const first = position();
    press(0);  // by command
    release(0);
    app->padKeys.refreshFastPads();
    McuEvent down;
    down.kind = kMcuNoteOn;
    down.channel = kMcuPadChannel;
    down.id = 36;  // panel pad 1
    down.value = 90;
    down.time = clock.nowMicros();
    ASSERT_TRUE(fastPadRoute(*app, down, false));
    McuEvent up = down;
    up.kind = kMcuNoteOff;
    ASSERT_TRUE(fastPadRoute(*app, up, false));
    std::uint8_t const on[3] = {0x90, 38, 100}, off[3] = {0x80, 38, 0};  // pad 2 by its note
    app->engine().pushMidiIn(1, on, 3, clock.nowMicros());
    app->engine().pushMidiIn(1, off, 3, clock.nowMicros());
    std::uint32_t const sent = static_cast<std::uint32_t>(app->link().passCount());
    ASSERT_TRUE(waitFor([&] { return app->link().passCount() > sent + 4; }));
    std::uint32_t const last = position();
    app->play.transportStop();
    ASSERT_TRUE(waitFor([&] { return app->status().state == 0; }));
    stop = true;
    audio.join();
    app->flushToEngine();

    std::vector<int> played;
    for (PadSink::Call const& c : sink.calls)
        if (c.on) {
            EXPECT_EQ(c.trackId, drums().id);
            EXPECT_EQ(c.programId, kit().id);
            played.push_back(c.note);
        }
    EXPECT_EQ(played, (std::vector<int>{0, 1, 2}));
    std::vector<int> recorded;
    for (NoteEvent const& e : drums().events) {
        recorded.push_back(e.n);
        EXPECT_GE(e.t + 10, first) << e.n;
        EXPECT_LE(e.t, last) << e.n;
    }
    std::sort(recorded.begin(), recorded.end());
    EXPECT_EQ(recorded, (std::vector<int>{0, 1, 2}));
}

}  // namespace
}  // namespace orvl::test
