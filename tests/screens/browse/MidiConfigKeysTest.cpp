// The MIDI configuration page on a fake host whose calls keep the record:
// turns move the focus within the shown rows or change the value, a hidden
// start row acts on its fallback, and the start time is edited part by part.

#include "screens/browse/MidiConfigScreen.h"

#include <gtest/gtest.h>

#include "../FakeScreenHost.h"

namespace orvl::test {
namespace {

// The App's record, kept here.
struct KeptConfig final : MidiConfigCalls {
    MidiConfig config;
    MidiConfig midiConfig() override { return config; }
    void setMidiConfig(MidiConfig const& c) override { config = c; }
};

class MidiConfigKeys : public ::testing::Test {
protected:
    void SetUp() override { addMidiConfigScreen(host.registry, &calls); }
    MidiConfigScreenA* page() const {
        return host.stack.empty() ? nullptr : dynamic_cast<MidiConfigScreenA*>(host.stack.back().get());
    }
    void open() {
        ASSERT_TRUE(host.open(ScreenId::midiConfig));
        ASSERT_NE(page(), nullptr);
    }
    // The focus on a row id, not editing.
    void focus(int row) {
        page()->nav.row = row;
        host.editingFlag = false;
    }
    // A push as the App routes it: editing flips, then the page's own push.
    void push() {
        host.editingFlag = !host.editingFlag;
        page()->push();
    }
    // One value change of the focused row: push into editing, turn, push out.
    void change(int delta) {
        push();
        host.onEncoder(delta);
        if (host.editingFlag)
            push();
    }

    FakeScreenHost host;
    KeptConfig calls;
};

TEST_F(MidiConfigKeys, TurnsMoveTheFocusWithinTheShownRows) {
    open();
    host.onEncoder(-3);
    EXPECT_EQ(page()->nav.row, 0);
    host.onEncoder(20);
    EXPECT_EQ(page()->nav.row, 8) << "the last of nine rows";
    EXPECT_EQ(page()->nav.first, 2) << "seven rows shown";
    host.onEncoder(-2);
    EXPECT_EQ(page()->nav.row, 6);
    change(2);  // one step whatever the turn: MIDI Clock
    EXPECT_EQ(calls.config.syncOut, 1);
    change(1);  // MTC: the rate and start rows come in under it
    EXPECT_EQ(calls.config.syncOut, 2);
    host.onEncoder(1);
    EXPECT_EQ(page()->nav.row, 9);
    host.onEncoder(1);
    EXPECT_EQ(page()->nav.row, MidiConfig::kStartRow);
}


TEST_F(MidiConfigKeys, AHiddenStartRowActsOnSyncOut) {
    open();
    focus(MidiConfig::kStartRow);  // neither sync mode is time code
    EXPECT_EQ(page()->nav.effectiveRow(calls.config), 6);
    change(1);
    EXPECT_EQ(calls.config.syncOut, 1);
    EXPECT_EQ(page()->nav.row, 6);
    host.onEncoder(1);  // the next turn starts from MIDI Sync Out
    EXPECT_EQ(page()->nav.row, 7);
}


TEST_F(MidiConfigKeys, ValueChanges) {
    struct Case {
        char const* what;
        int row;
        void (*before)(MidiConfig&);
        int delta;
        void (*check)(MidiConfig const&);
    };
    Case const cases[] = {
        {"out channel -20 from 5", 2, [](MidiConfig& m) { m.outChannel = 5; }, -20,
         [](MidiConfig const& m) { EXPECT_EQ(m.outChannel, 1); }},
        {"in channel -20 from 5", 1, [](MidiConfig& m) { m.inChannel = 5; }, -20,
         [](MidiConfig const& m) { EXPECT_EQ(m.text(1), "All"); }},
        {"port by a big turn moves one step", 0, [](MidiConfig&) {}, 5,
         [](MidiConfig const& m) { EXPECT_EQ(m.port, 1); }},
        {"pad in down from on", 3, [](MidiConfig& m) { m.padIn = 1; }, -4,
         [](MidiConfig const& m) { EXPECT_EQ(m.padIn, 0); }},
        {"pad out past the end", 4, [](MidiConfig& m) { m.padOut = 2; }, 1,
         [](MidiConfig const& m) { EXPECT_EQ(m.padOut, 2); }},
        {"program change", 8, [](MidiConfig&) {}, 3, [](MidiConfig const& m) { EXPECT_EQ(m.programChange, 1); }},
        {"30 Drop at 00:01:00 frame 0", 9,
         [](MidiConfig& m) { m.syncOut = 2, m.mtcRate = 3, m.mtcStartM = 1, m.mtcStartF = 0; }, -1,
         [](MidiConfig const& m) { EXPECT_EQ(m.startText(), "00:01:00;02"); }},
        {"30 Drop at minute 10 keeps frame 0", 9,
         [](MidiConfig& m) { m.syncOut = 2, m.mtcRate = 3, m.mtcStartM = 10, m.mtcStartF = 0; }, -1,
         [](MidiConfig const& m) { EXPECT_EQ(m.startText(), "00:10:00;00"); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        MidiConfig m;
        c.before(m);
        calls.config = m;
        open();
        focus(c.row);
        change(c.delta);
        c.check(calls.config);
        host.popScreen();
    }
}


TEST_F(MidiConfigKeys, TurningTheRateDownClampsTheFrames) {
    MidiConfig m;
    m.syncOut = 2;
    m.mtcRate = 3;
    m.mtcStartF = 29;
    calls.config = m;
    open();
    focus(9);
    push();
    int const want[][2] = {{2, 29}, {1, 24}, {0, 23}, {0, 23}};
    for (auto const& w : want) {
        host.onEncoder(-1);
        EXPECT_EQ(calls.config.mtcRate, w[0]);
        EXPECT_EQ(calls.config.mtcStartF, w[1]);
    }
}


TEST_F(MidiConfigKeys, FivePushesWalkTheStartTimeAndEndEditing) {
    MidiConfig m;
    m.syncIn = 2;
    calls.config = m;
    open();
    focus(MidiConfig::kStartRow);
    struct Step {
        int part;
        bool editing;
    };
    Step const steps[] = {{0, true}, {1, true}, {2, true}, {3, true}, {3, false}};
    for (Step const& s : steps) {
        push();
        EXPECT_EQ(page()->nav.part, s.part);
        EXPECT_EQ(host.editingFlag, s.editing);
        if (s.editing)
            host.onEncoder(s.part + 1);  // hours 1, minutes 2, seconds 3, frames 4
    }
    EXPECT_EQ(calls.config.startText(), "01:02:03:04");

    focus(0);  // elsewhere a push only toggles editing
    push();
    EXPECT_TRUE(host.editingFlag);
    push();
    EXPECT_FALSE(host.editingFlag);
    EXPECT_EQ(page()->nav.part, 3);
}

}  // namespace
}  // namespace orvl::test
