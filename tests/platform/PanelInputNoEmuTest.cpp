#include "platform/PanelInput.h"

#include <gtest/gtest.h>

#include <chrono>

#include <poll.h>
#include <sys/timerfd.h>

#include "RecordingPanelApp.h"
#include "WaitUntil.h"

namespace {

using namespace std::chrono_literals;

// Waits for the timer to fire (the last guard only ends a hang) and takes it.
bool timerFires(orvl::PanelInput& panel) {
    pollfd p{panel.timerFd(), POLLIN, 0};
    auto const guardMs = std::chrono::duration_cast<std::chrono::milliseconds>(orvl::test::kLastGuard).count();
    if (::poll(&p, 1, static_cast<int>(guardMs)) != 1) return false;
    panel.timerReady();
    return true;
}

// Whether the timer runs or has fired unread: a disarmed one has no time left and nothing to read.
bool timerArmed(orvl::PanelInput& panel) {
    itimerspec left{};
    ::timerfd_gettime(panel.timerFd(), &left);
    pollfd p{panel.timerFd(), POLLIN, 0};
    return left.it_value.tv_sec != 0 || left.it_value.tv_nsec != 0 || ::poll(&p, 1, 0) == 1;
}

orvl::McuEvent push(bool down) {
    orvl::McuEvent e;
    e.kind = down ? orvl::kMcuNoteOn : orvl::kMcuNoteOff;
    e.id = 111;
    e.value = down ? 127 : 0;
    return e;
}

// The long press runs on a real timer descriptor: it fires no sooner than the hold,
// and a turn or a release disarms it.
TEST(PanelLongPress, HeldPastTheHoldIsLongOnlyTurnedIsNeither) {
    orvl::test::RecordingPanelApp app;
    orvl::PanelInput panel(app, 100);
    ASSERT_GE(panel.timerFd(), 0);

    auto const pressed = std::chrono::steady_clock::now();
    panel.dispatch(push(true));
    ASSERT_TRUE(timerFires(panel));
    EXPECT_GE(std::chrono::steady_clock::now() - pressed, 100ms) << "not before the hold";
    panel.dispatch(push(false));
    EXPECT_EQ(app.take(), (std::vector<std::string>{"onPushLong(0)"}));

    panel.dispatch(push(true));
    orvl::McuEvent turn;
    turn.kind = orvl::kMcuControl;
    turn.id = 100;
    turn.value = 1;
    panel.dispatch(turn);
    EXPECT_FALSE(timerArmed(panel)) << "the turn disarmed it";
    panel.dispatch(push(false));
    EXPECT_EQ(app.take(), (std::vector<std::string>{"onEncoder(1)"}));

    panel.dispatch(push(true));
    panel.dispatch(push(false));
    EXPECT_FALSE(timerArmed(panel)) << "a short press disarms it";
    EXPECT_EQ(app.take(), (std::vector<std::string>{"onPush(0)"}));
}

}  // namespace
