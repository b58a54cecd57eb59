// The front panel's events through PanelInput and the App binding to the
// App's handlers and a screen.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "AppFixture.h"
#include "FakeScreens.h"
#include "app/PanelRoutes.h"
#include "platform/Power.h"

namespace orvl::test {
namespace {

McuEvent event(int kind, int id, int value) {
    McuEvent e;
    e.kind = kind;
    e.id = static_cast<std::uint8_t>(id);
    e.value = static_cast<std::uint8_t>(value);
    return e;
}
McuEvent down(int note) { return event(kMcuNoteOn, note, 100); }
McuEvent up(int note) { return event(kMcuNoteOff, note, 0); }

class AppPanelTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        auto s = std::make_unique<EditScreen>(5, &log);
        screen = s.get();
        screen->app = app.get();
        app->screenMap[5] = std::move(s);
        app->goTo(ScreenId::addProgram);
        windowsAsEditScreens(*app, &log);
        binding = std::make_unique<AppPanel>(*app);
        panel = std::make_unique<PanelInput>(*binding);
        log.clear();
    }
    void TearDown() override {
        panel.reset();
        app.reset();
    }
    std::vector<std::string> log;
    EditScreen* screen = nullptr;
    std::unique_ptr<AppPanel> binding;
    std::unique_ptr<PanelInput> panel;
};

TEST_F(AppPanelTest, ButtonsReachTheScreen) {
    struct Case {
        McuEvent event;
        char const* line;
    };
    Case const cases[] = {
        {down(13), "softKey 1"},       {up(13), "softKeyUp 1"},          {down(54), "step 1"},
        {down(55), "step -1"},         {event(kMcuControl, 100, 127), "cursor -1"},
        {event(kMcuControl, 16, 40), "knob 0 40"},
    };
    for (Case const& c : cases) {
        log.clear();
        panel->dispatch(c.event);
        ASSERT_FALSE(log.empty()) << c.line;
        EXPECT_EQ(log.back(), c.line);
    }
    panel->dispatch(down(49));
    EXPECT_TRUE(screen->shift && app->shiftHeld);
    panel->dispatch(up(49));
    EXPECT_FALSE(screen->shift || app->shiftHeld);
}

TEST_F(AppPanelTest, PushAndATurnWhileHeld) {
    panel->dispatch(down(111));
    EXPECT_TRUE(app->encoderHeld);
    panel->dispatch(up(111));
    EXPECT_FALSE(app->encoderHeld);
    EXPECT_EQ(log.back(), "push");
    EXPECT_TRUE(app->editing);

    log.clear();
    panel->dispatch(down(111));
    panel->dispatch(event(kMcuControl, 100, 1));
    panel->dispatch(up(111));
    EXPECT_EQ(log, (std::vector<std::string>{"heldTurn 1", "encoder 1"})) << "a turned push is no push";
}

TEST_F(AppPanelTest, HoldingTapTempoOpensTheTempoWindowUntilReleased) {
    std::uint32_t const t0 = app->millis();
    panel->dispatch(down(53));
    EXPECT_EQ(heldAction(binding->holds(), t0 + 400), HeldAction::none);
    HeldAction const due = heldAction(binding->holds(), t0 + 500);
    ASSERT_EQ(due, HeldAction::openTempoWindow);
    binding->run(due);
    EXPECT_EQ(app->topScreen()->id(), 15);
    EXPECT_EQ(heldAction(binding->holds(), t0 + 900), HeldAction::none) << "once per hold";
    panel->dispatch(up(53));
    EXPECT_EQ(app->topScreen()->id(), 5);
}

TEST_F(AppPanelTest, PowerKeyThenShutDown) {
    std::vector<std::string> journal;
    auto const savedHook = Power::hook();
    auto const savedPre = Power::preShutdown();
    Power::preShutdown() = [&journal] { journal.push_back("preShutdown"); };
    Power::hook() = [&journal] { journal.push_back("powerOff"); };

    int fds[2];
    ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
    unsigned char r[24] = {};
    std::uint16_t const type = 1, code = 116;
    std::int32_t const value = 1;
    std::memcpy(r + 16, &type, 2);
    std::memcpy(r + 18, &code, 2);
    std::memcpy(r + 20, &value, 4);
    ASSERT_EQ(::write(fds[1], r, 24), 24);
    panel->powerKeyReady(fds[0]);
    ::close(fds[0]);
    ::close(fds[1]);
    ASSERT_TRUE(app->overlay);
    EXPECT_EQ(app->overlay->model.title, "SHUTDOWN");
    panel->dispatch(down(14));

    Power::hook() = savedHook;
    Power::preShutdown() = savedPre;
    EXPECT_EQ(journal, (std::vector<std::string>{"preShutdown", "powerOff"}));
}

}  // namespace
}  // namespace orvl::test
