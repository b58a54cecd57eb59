// A port change on the MIDI configuration page while the engine plays on its
// own thread with MIDI clock going out: the audio side sends Stop on the port
// in use before and moves its output to the new one. The test thread lets the
// audio thread run a counted number of passes and reads what was sent only
// once they are done.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "ManualClock.h"
#include "RecordingMidiOut.h"
#include "TempRoots.h"
#include "app/App.h"
#include "plugins/NewProject.h"
#include "screens/browse/MidiConfigScreen.h"

namespace orvl::test {
namespace {

constexpr std::uint64_t kPeriodUs = 10667;  // 512 frames at 48 kHz

TEST(AppMidiConfigThreads, APortChangeStopsTheClockOnTheOldPortWhileTheEnginePlays) {
    TempRoots roots;
    Project project = newProject();
    Sequence& s = project.addSequence("Long");
    s.bars = 64;
    s.tracks.emplace_back().id = project.newId();
    ManualClock clock;
    RecordingMidiOut midi;
    App app(project, clock);
    app.midiOut().setDevice(&midi);
    MidiConfig clockOut;
    clockOut.syncOut = 1;
    app.settings.setMidiConfig(clockOut);
    app.startAsyncEngine();
    app.publish();

    std::atomic<int> allowed{0}, ran{0};
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        tAudioThread = true;
        int passes = 0;
        while (!stop.load(std::memory_order_acquire)) {
            if (passes >= allowed.load(std::memory_order_acquire)) {
                std::this_thread::yield();
                continue;
            }
            app.engine().advance(512, 48000);
            app.engine().writeStatus();
            clock.advanceMicros(kPeriodUs);
            ran.store(++passes, std::memory_order_release);
        }
    });
    auto passes = [&](int n) {
        int const target = allowed.load() + n;
        allowed.store(target, std::memory_order_release);
        while (ran.load(std::memory_order_acquire) < target)
            std::this_thread::yield();
    };

    app.play.transportPlay();
    passes(8);
    bool clockSeen = false;
    for (RecordingMidiOut::Sent const& m : midi.sent)
        clockSeen = clockSeen || (m.length == 1 && m.bytes[0] == 0xF8 && m.ports == 1);
    EXPECT_TRUE(clockSeen) << "MIDI clock goes out on the jacks";
    midi.sent.clear();

    {
        App::Lock edit(app.locks());
        app.setShift(true);
        app.padKeys.shiftPad(7);
        app.setShift(false);
    }
    auto* page = dynamic_cast<MidiConfigScreenA*>(app.stack.top());
    ASSERT_NE(page, nullptr);
    app.onPush();  // MIDI Port
    app.onEncoder(1);  // USB
    app.onPush();
    EXPECT_EQ(app.prefs.midiConfig.port, 1);
    passes(2);
    stop.store(true, std::memory_order_release);
    audio.join();

    ASSERT_FALSE(midi.sent.empty());
    EXPECT_EQ(midi.sent.front().data(), std::vector<unsigned char>{0xFC});
    EXPECT_EQ(midi.sent.front().ports, 1) << "Stop on the port in use before";
    for (std::size_t i = 1; i < midi.sent.size(); ++i)
        EXPECT_NE(midi.sent[i].ports, 1) << "nothing more on the jacks";
}

}  // namespace
}  // namespace orvl::test
