/*
 * Feeds a PanelInput press, turn and release events of the encoder's push and compares the app
 * calls it makes, in order. The hold is set to 100 ms, so each case either waits for the expiry or
 * shows that a turn or an early release cancelled it.
 */
#include "app/PanelInput.h"

#include <gtest/gtest.h>

#include <poll.h>

#include "RecordingPanelApp.h"

namespace {

// False covers both a timeout (0) and a poll error (-1). Only a readable timer is passed on to
// timerReady, the step that lets the long press be reported.
bool timerFires(orvl::PanelInput& panel, int withinMs) {
    pollfd p{panel.timerFd(), POLLIN, 0};
    if (::poll(&p, 1, withinMs) != 1) return false;
    panel.timerReady();
    return true;
}

orvl::McuEvent push(bool down) {
    orvl::McuEvent e;
    e.kind = down ? orvl::kMcuNoteOn : orvl::kMcuNoteOff;
    e.id = 111;
    e.value = down ? 127 : 0;
    return e;
}

// The long press runs on a real timer descriptor.
TEST(PanelLongPress, HeldPastTheHoldIsLongOnlyTurnedIsNeither) {
    orvl::test::RecordingPanelApp app;
    orvl::PanelInput panel(app, 100);
    ASSERT_GE(panel.timerFd(), 0);

    panel.dispatch(push(true));
    EXPECT_FALSE(timerFires(panel, 60)) << "not before the hold";
    EXPECT_TRUE(timerFires(panel, 500));
    panel.dispatch(push(false));
    EXPECT_EQ(app.take(), (std::vector<std::string>{"onPushLong(0)"}));

    panel.dispatch(push(true));
    orvl::McuEvent turn;
    turn.kind = orvl::kMcuControl;
    turn.id = 100;
    turn.value = 1;
    panel.dispatch(turn);
    EXPECT_FALSE(timerFires(panel, 250)) << "the turn disarmed it";
    panel.dispatch(push(false));
    EXPECT_EQ(app.take(), (std::vector<std::string>{"onEncoder(1)"}));

    panel.dispatch(push(true));
    panel.dispatch(push(false));
    EXPECT_FALSE(timerFires(panel, 250)) << "a short press disarms it";
    EXPECT_EQ(app.take(), (std::vector<std::string>{"onPush(0)"}));
}

}  // namespace
