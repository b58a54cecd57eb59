/*
 * Checks that an engine pass neither allocates memory nor waits for the UI lock while it plays and
 * records a full project. One thread holds the UI lock for the whole measurement while another
 * runs the passes, so a pass that wanted the lock would not finish in time. The checks at the end
 * show that the engine really had work to do.
 */
#include <gtest/gtest.h>

#include "Emulation.h"

#include <future>
#include <thread>

#include "AllocGuard.h"
#include "AppFixture.h"
#include "WaitUntil.h"

namespace orvl::test {
namespace {

// A sequence that keeps the pass busy: notes on every track, automation that
// changes the engine's copy (mutes, solos) and MIDI controllers.
Project busyProject() {
    Project p = smallProject();
    Sequence& s = p.sequences.front();
    for (int i = 0; i < 6; ++i)
        s.tracks.emplace_back().id = p.newId();
    for (std::size_t ti = 0; ti < s.tracks.size(); ++ti) {
        Track& t = s.tracks[ti];
        t.midiPort = 1;
        for (std::uint32_t k = 0; k < 400; ++k) {
            NoteEvent n;
            // The modulo never takes effect with 400 notes (399 * 37 = 14763), so the times rise
            // and the notes are added in order.
            n.t = k * 37 % 15360;
            n.n = static_cast<std::uint16_t>(k % 16);
            n.d = 60;
            t.events.push_back(n);
        }
        for (std::uint32_t k = 0; k < 64; ++k) {
            AutoEvent a;
            // The 64 points cover the same 15360 units as the notes. Solo is the target at every
            // third point and the value alternates, so it switches each time: 0 at time 0, 1 at
            // 720, 0 at 1440.
            a.t = k * 240;
            a.p = k % 3 == 0 ? autotarget::kTrackSolo : (k % 3 == 1 ? 74u : autotarget::kPitchBend);
            a.v = static_cast<float>(k % 2);
            t.automation.push_back(a);
        }
    }
    return p;
}

class AppAudioPass : public AppTest {};

TEST_F(AppAudioPass, AfterTheEngineStartsThePassAllocatesNothingAndTakesNoUiLock) {
    ORVL_SKIP_UNDER_EMULATION();
    make(busyProject());
    {
        App::Lock edit(app->locks());
        app->prefs.midiConfig.thru = 1;
    }
    app->startAsyncEngine();
    app->publish();
    app->play.onSeqRecordButton();
    app->play.transportPlay();  // records
    std::vector<float> input(256, 0.1f);
    std::uint8_t const bytes[] = {0x90, 60, 100, 0xF8, 0x80, 60, 0};

    std::promise<void> locked;
    std::promise<void> release;
    std::thread holder([&] {
        std::lock_guard<std::recursive_mutex> ui(app->locks().uiMutex);
        locked.set_value();
        release.get_future().wait();
    });
    // Waits until the lock is really held; otherwise early passes could run while it was still
    // free.
    locked.get_future().wait();

    auto pass = std::async(std::launch::async, [&] {
        tAudioThread = true;
        auto block = [&](int i) {
            app->engine().pushMidiIn(1, bytes, 7, 5);
            app->engine().advance(256, 48000);
            app->engine().feedInput(0, input.data(), input.data(), 256);
            app->engine().writeStatus();
            (void)i;
        };
        // First-time allocations belong to these eight blocks, before the guard starts counting.
        for (int i = 0; i < 8; ++i)
            block(i);  // warm up
        AllocGuard guard;
        for (int i = 0; i < 600; ++i)
            block(i);
        return guard.count();
    });
    bool const finished = pass.wait_for(kLastGuard) == std::future_status::ready;
    // The lock is released and the thread joined before the assertion, which may leave the test
    // early: a joinable thread would end the program, and the future from std::async would wait
    // for a pass that is still blocked.
    release.set_value();
    holder.join();
    ASSERT_TRUE(finished) << "the pass waited for the UI lock";
    EXPECT_EQ(pass.get(), 0u);
    EXPECT_GT(app->link().journalCount(), 0u);  // the engine applied automation to its copy
    app->applyEngineEvents();
    EXPECT_GT(app->link().passCount(), 600u);
}

}  // namespace
}  // namespace orvl::test
