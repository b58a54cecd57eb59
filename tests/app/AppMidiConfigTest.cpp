// The MIDI configuration page through the App's input calls: SHIFT + pad 8
// opens it, turns move the focus or change the value, the start time is
// edited part by part, and every change reaches the engine and the file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "AppFixture.h"
#include "screens/browse/MidiConfigScreen.h"
#include "settings/Storage.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

std::string readAll(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class AppMidiConfig : public AppTest {
protected:
    MidiConfigScreenA* page() const { return dynamic_cast<MidiConfigScreenA*>(app->topScreen()); }
    void open() {
        app->setShift(true);
        app->shiftPad(7);  // SHIFT + pad 8
        app->setShift(false);
        ASSERT_NE(page(), nullptr);
    }
    // The focus on a row id, not editing.
    void focus(int row) {
        page()->nav.row = row;
        app->editing = false;
    }
    // One value change of the focused row: push into editing, turn, push out.
    void change(int delta) {
        app->onPush();
        app->onEncoder(delta);
        if (app->editing)
            app->onPush();
    }
};

TEST_F(AppMidiConfig, ShiftPadEightOpensThePageOnce) {
    open();
    EXPECT_EQ(page()->id(), ScreenId::midiConfig);
    EXPECT_TRUE(page()->keepsOnUndo());
    app->setShift(true);
    app->shiftPad(7);
    app->setShift(false);
    EXPECT_EQ(app->screenStack.size(), 1u) << "a second press keeps the one page";
    app->onSoftKey(0);  // BACK
    EXPECT_TRUE(app->screenStack.empty());
}

TEST_F(AppMidiConfig, TurnsMoveTheFocusWithinTheShownRows) {
    open();
    app->onEncoder(-3);
    EXPECT_EQ(page()->nav.row, 0);
    app->onEncoder(20);
    EXPECT_EQ(page()->nav.row, 8) << "the last of nine rows";
    EXPECT_EQ(page()->nav.first, 2) << "seven rows shown";
    app->onEncoder(-2);
    EXPECT_EQ(page()->nav.row, 6);
    change(2);  // one step whatever the turn: MIDI Clock
    EXPECT_EQ(app->midiConfig.syncOut, 1);
    change(1);  // MTC: the rate and start rows come in under it
    EXPECT_EQ(app->midiConfig.syncOut, 2);
    app->onEncoder(1);
    EXPECT_EQ(page()->nav.row, 9);
    app->onEncoder(1);
    EXPECT_EQ(page()->nav.row, MidiConfig::kStartRow);
}

TEST_F(AppMidiConfig, AHiddenStartRowActsOnSyncOut) {
    open();
    focus(MidiConfig::kStartRow);  // neither sync mode is time code
    EXPECT_EQ(page()->nav.effectiveRow(app->midiConfig), 6);
    change(1);
    EXPECT_EQ(app->midiConfig.syncOut, 1);
    EXPECT_EQ(page()->nav.row, 6);
    app->onEncoder(1);  // the next turn starts from MIDI Sync Out
    EXPECT_EQ(page()->nav.row, 7);
}

TEST_F(AppMidiConfig, ValueChanges) {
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
        app->setMidiConfig(m);
        open();
        focus(c.row);
        change(c.delta);
        c.check(app->midiConfig);
        app->popScreen();
    }
}

TEST_F(AppMidiConfig, TurningTheRateDownClampsTheFrames) {
    MidiConfig m;
    m.syncOut = 2;
    m.mtcRate = 3;
    m.mtcStartF = 29;
    app->setMidiConfig(m);
    open();
    focus(9);
    app->onPush();
    int const want[][2] = {{2, 29}, {1, 24}, {0, 23}, {0, 23}};
    for (auto const& w : want) {
        app->onEncoder(-1);
        EXPECT_EQ(app->midiConfig.mtcRate, w[0]);
        EXPECT_EQ(app->midiConfig.mtcStartF, w[1]);
    }
}

TEST_F(AppMidiConfig, FivePushesWalkTheStartTimeAndEndEditing) {
    MidiConfig m;
    m.syncIn = 2;
    app->setMidiConfig(m);
    open();
    focus(MidiConfig::kStartRow);
    struct Step {
        int part;
        bool editing;
    };
    Step const steps[] = {{0, true}, {1, true}, {2, true}, {3, true}, {3, false}};
    for (Step const& s : steps) {
        app->onPush();
        EXPECT_EQ(page()->nav.part, s.part);
        EXPECT_EQ(app->editing, s.editing);
        if (s.editing)
            app->onEncoder(s.part + 1);  // hours 1, minutes 2, seconds 3, frames 4
    }
    EXPECT_EQ(app->midiConfig.startText(), "01:02:03:04");

    focus(0);  // elsewhere a push only toggles editing
    app->onPush();
    EXPECT_TRUE(app->editing);
    app->onPush();
    EXPECT_FALSE(app->editing);
    EXPECT_EQ(page()->nav.part, 3);
}

TEST_F(AppMidiConfig, EveryTurnWritesTheWholeFile) {
    std::string const path = storage::midiConfigPath();
    open();
    focus(2);
    app->onPush();
    app->onEncoder(0);  // a turn of 0 changes nothing and still writes
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(readAll(path),
              "port=0\ninChannel=0\noutChannel=1\npadIn=0\npadOut=1\nsyncIn=0\nsyncOut=0\nthru=0\nprogramChange=0\n"
              "mtcRate=3\nmtcStartH=0\nmtcStartM=0\nmtcStartS=0\nmtcStartF=0\n");
    app->onEncoder(3);
    EXPECT_EQ(readAll(path),
              "port=0\ninChannel=0\noutChannel=4\npadIn=0\npadOut=1\nsyncIn=0\nsyncOut=0\nthru=0\nprogramChange=0\n"
              "mtcRate=3\nmtcStartH=0\nmtcStartM=0\nmtcStartS=0\nmtcStartF=0\n");
    EXPECT_FALSE(fs::exists(path + ".part"));
    EXPECT_EQ(storage::readMidiConfig(path), app->midiConfig);
    EXPECT_FALSE(app->notice());
}

TEST_F(AppMidiConfig, AFailedWriteSaysSoAndKeepsTheValues) {
    std::string const path = storage::midiConfigPath();
    fs::create_directories(path);  // a folder where the file should be
    MidiConfig m;
    m.thru = 1;
    app->setMidiConfig(m);
    ASSERT_TRUE(app->notice());
    EXPECT_EQ(app->notice()->title + " / " + app->notice()->text, "MIDI Config / Save failed.");
    EXPECT_EQ(app->midiConfig.thru, 1);
    EXPECT_EQ(app->engineParams().midi.thru, 1);
    EXPECT_TRUE(fs::is_directory(path));
}

TEST_F(AppMidiConfig, APortChangeStopsTheRunningClockOnTheOldPort) {
    MidiConfig m;
    m.syncOut = 1;
    app->setMidiConfig(m);
    app->startAsyncEngine();
    app->publish();
    app->transportPlay();
    tAudioThread = true;
    for (int i = 0; i < 4; ++i)
        app->advance(512, 48000);
    tAudioThread = false;
    ASSERT_TRUE(app->midiSync().clockOutStarted);
    midi.sent.clear();

    open();
    focus(0);
    change(1);  // MIDI Port to USB: the command waits for the audio side
    EXPECT_EQ(app->midiConfig.port, 1);
    tAudioThread = true;
    app->advance(64, 48000);
    tAudioThread = false;
    ASSERT_FALSE(midi.sent.empty());
    EXPECT_EQ(midi.sent.front().data(), std::vector<unsigned char>{0xFC});
    EXPECT_EQ(midi.sent.front().ports, 1) << "Stop goes out on the jacks, the port in use before";
    EXPECT_EQ(app->engineParams().midi.port, 1);
}

}  // namespace
}  // namespace orvl::test
