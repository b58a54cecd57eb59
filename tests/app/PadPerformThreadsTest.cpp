// A chord held on Pad Perform with the engine on its own thread: the UI sees
// it in the engine status and lights its pad; the audio passes that play and
// end it allocate nothing.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <juce_graphics/juce_graphics.h>

#include "AllocGuard.h"
#include "PadsFixture.h"
#include "RecordingContext.h"
#include "WaitUntil.h"

namespace orvl::test {
namespace {

class PadPerformThreads : public PadsTest {
protected:
    template <class Done>
    bool waitFor(Done done) {
        return waitUntil(done, [&] { app->flushToEngine(); });
    }
    // The fill of pad 0's cell as the screen draws it now.
    juce::uint32 padZeroFill() {
        RecordingContext rc;
        {
            juce::Graphics g(rc);
            app->stack.top()->draw(g, 320, 240, false, false);
        }
        juce::uint32 fill = 0;
        for (DrawOp const& op : rc.ofKind(DrawOp::Kind::rect))
            if (op.bounds.getX() == 153.0f && op.bounds.getY() == 154.0f && op.bounds.getHeight() == 31.0f)
                fill = op.colour.getARGB();
        return fill;
    }
};

TEST_F(PadPerformThreads, AHeldChordShowsAndTheAudioPassAllocatesNothing) {
    Program& keys = project->addProgram("Keys", ProgramType::Keygroup);
    drums().program = keys.id;
    PadPerformSettings& s = project->padPerform;
    s.type = PPType::ChromaticChords;
    s.scale = 0;
    s.octave = 5;  // pad 0 plays C E G from 60
    app->padKeys.onSixteenLevels();
    clock.advanceMillis(100);
    app->padKeys.onSixteenLevels();
    ASSERT_EQ(app->stack.top()->id(), ScreenId::padPerform);

    app->startAsyncEngine();
    app->publish();
    std::atomic<bool> stop{false}, guarded{false};
    std::atomic<std::size_t> allocations{0};
    std::thread audio([&] {
        tAudioThread = true;
        float left[256], right[256];
        for (int warm = 0; warm < 8; ++warm) {
            app->engine().advance(256, 48000);
            app->engine().renderPeriod(left, right, 256, nullptr);
        }
        AllocGuard guard;
        guarded = true;
        while (!stop.load()) {
            app->engine().advance(256, 48000);
            app->engine().renderPeriod(left, right, 256, nullptr);
            allocations = guard.count();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    ASSERT_TRUE(waitFor([&] { return guarded.load(); }));

    press(0);
    ASSERT_TRUE(waitFor([&] { return app->padKeys.padPerformSounding() == std::vector<int>{60, 64, 67}; }));
    EXPECT_EQ(padZeroFill(), 0xFF00FF00u);
    EXPECT_FALSE(app->stack.top()->animating());
    release(0);
    ASSERT_TRUE(waitFor([&] { return app->padKeys.padPerformSounding().empty(); }));
    EXPECT_NE(padZeroFill(), 0xFF00FF00u);
    std::uint32_t const sent = static_cast<std::uint32_t>(app->link().passCount());
    ASSERT_TRUE(waitFor([&] { return app->link().passCount() > sent + 2; }));
    stop = true;
    audio.join();
    EXPECT_EQ(allocations.load(), 0u);
}

}  // namespace
}  // namespace orvl::test
