/*
 * Checks how raw pad notes from the panel reach the engine without the slow path. fastPadRoute
 * puts a press or release in a ring that the audio pass empties, and fastPadHeld remembers which
 * presses went that way so that their releases follow. storePadPressure writes the pressure of a
 * pad straight to the engine.
 */
#include "app/PanelRoutes.h"

#include <gtest/gtest.h>

#include "AllocGuard.h"
#include "AppFixture.h"

namespace {

using orvl::McuEvent;

McuEvent note(int kind, int id, int value, int channel = 9) {
    McuEvent e;
    e.kind = kind;
    e.id = static_cast<std::uint8_t>(id);
    e.value = static_cast<std::uint8_t>(value);
    e.channel = static_cast<std::uint8_t>(channel);
    e.time = 1234;
    return e;
}

using PanelRoutes = orvl::test::AppTest;

TEST_F(PanelRoutes, ProbeAnswersForPadNotesOnly) {
    struct Case {
        McuEvent event;
        bool takes;
    } const cases[] = {
        {note(orvl::kMcuNoteOn, 37, 100), true},      // pad 0
        {note(orvl::kMcuNoteOff, 82, 0), true},       // pad 3
        {note(orvl::kMcuNoteOn, 39, 100), false},     // no pad
        {note(orvl::kMcuNoteOn, 35, 100), false},     // below the pads
        {note(orvl::kMcuNoteOn, 82, 100, 0), false},  // PLAY
        {note(orvl::kMcuControl, 36, 100), false},
    };
    // Asked with true, the route answers from the event alone: the pad 3 release is taken though
    // no press is held and fastPadsOn was not set.
    for (auto const& c : cases) {
        EXPECT_EQ(orvl::fastPadRoute(*app, c.event, true), c.takes) << int(c.event.id);
    }
}

TEST_F(PanelRoutes, ReleaseFollowsItsPressAndAFullRingFallsBack) {
    McuEvent const down = note(orvl::kMcuNoteOn, 36, 90);
    McuEvent const up = note(orvl::kMcuNoteOff, 36, 0);
    EXPECT_FALSE(orvl::fastPadRoute(*app, down, false)) << "pads not routed fast";
    EXPECT_FALSE(orvl::fastPadRoute(*app, up, false)) << "its press went the slow way";

    app->fastPadsOn.store(1);
    {
        orvl::test::AllocGuard guard;
        EXPECT_TRUE(orvl::fastPadRoute(*app, down, false));
        EXPECT_EQ(guard.count(), 0u);
    }
    EXPECT_EQ(app->fastPadHeld[1].load(), 1);
    app->fastPadsOn.store(0);
    // The held mark decides here, not the switch, so turning fast pads off in mid-press can't
    // split a press from its release.
    EXPECT_TRUE(orvl::fastPadRoute(*app, up, false)) << "a fast press's release goes fast";
    EXPECT_EQ(app->fastPadHeld[1].load(), 0);

    app->fastPadsOn.store(1);
    // The press and the release above already fill two slots, so counting from 2 makes the total
    // equal the ring's size when the first press is refused.
    int taken = 2;
    while (orvl::fastPadRoute(*app, down, false)) ASSERT_LT(++taken, 1000);
    EXPECT_EQ(taken, static_cast<int>(orvl::EngineLink::kPadHitSlots));
    app->engine().advance(128, 48000);  // the audio pass empties the ring
    EXPECT_TRUE(orvl::fastPadRoute(*app, down, false));
}

TEST_F(PanelRoutes, PressureLandsOnPadNotesOnly) {
    orvl::storePadPressure(*app, 82, 77);   // pad 3
    orvl::storePadPressure(*app, 37, 5);    // pad 0
    orvl::storePadPressure(*app, 39, 99);   // no pad
    orvl::storePadPressure(*app, 20, 99);   // wraps below 36
    orvl::storePadPressure(*app, 120, 99);  // above the pads
    EXPECT_EQ(app->engine().padPressure(3), 77);
    EXPECT_EQ(app->engine().padPressure(0), 5);
    for (int pad : {1, 2, 4, 15}) EXPECT_EQ(app->engine().padPressure(pad), 0) << pad;
}

}  // namespace
