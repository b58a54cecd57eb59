// The MIDI configuration page through the App's input calls: SHIFT + pad 8
// opens it, and every change reaches the engine and the file (the page's own
// turns and pushes are tested over the fake host with the browse family).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "PadsFixture.h"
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
    MidiConfigScreenA* page() const { return dynamic_cast<MidiConfigScreenA*>(app->stack.top()); }
    void open() {
        app->setShift(true);
        app->padKeys.shiftPad(7);  // SHIFT + pad 8
        app->setShift(false);
        ASSERT_NE(page(), nullptr);
    }
    // The focus on a row id, not editing.
    void focus(int row) {
        page()->nav.row = row;
        app->ui.editing = false;
    }
    // One value change of the focused row: push into editing, turn, push out.
    void change(int delta) {
        app->onPush();
        app->onEncoder(delta);
        if (app->ui.editing)
            app->onPush();
    }
};

TEST_F(AppMidiConfig, ShiftPadEightOpensThePageOnce) {
    open();
    EXPECT_EQ(page()->id(), ScreenId::midiConfig);
    EXPECT_TRUE(page()->keepsOnUndo());
    app->setShift(true);
    app->padKeys.shiftPad(7);
    app->setShift(false);
    EXPECT_EQ(app->stack.stacked().size(), 1u) << "a second press keeps the one page";
    app->onSoftKey(0);  // BACK
    EXPECT_FALSE(app->stack.pushed());
}

// Pad MIDI In starts Off: a keyboard's notes play no pad until the page turns it On.
TEST_F(AppMidiConfig, KeyboardNotesPlayThePadsOncePadMidiInIsOn) {
    app->startAsyncEngine();  // the audio side takes the setting by its own copy, as when the program runs
    app->publish();
    PadSink sink;
    app->routing().sinks.push_back(&sink);
    auto key = [&](std::uint8_t status, std::uint8_t velocity) {
        std::uint8_t const bytes[] = {status, 37, velocity};  // pad 2 by the default pad notes
        app->engine().pushMidiIn(1, bytes, 3, 0);
        tAudioThread = true;
        app->engine().advance(64, 48000);
        tAudioThread = false;
    };
    EXPECT_EQ(app->prefs.midiConfig.text(3), "Off");
    key(0x90, 100);
    key(0x80, 0);
    EXPECT_EQ(sink.count(true), 0u);
    open();
    focus(3);  // Pad MIDI In
    change(1);
    EXPECT_EQ(app->prefs.midiConfig.text(3), "On");
    key(0x90, 100);
    ASSERT_EQ(sink.count(true), 1u);
    EXPECT_EQ(sink.ons().front().note, 1);
    key(0x80, 0);
    EXPECT_EQ(sink.count(false), 1u);
    std::erase(app->routing().sinks, &sink);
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
    EXPECT_EQ(storage::readMidiConfig(path), app->prefs.midiConfig);
    EXPECT_FALSE(app->notice());
}

TEST_F(AppMidiConfig, AFailedWriteSaysSoAndKeepsTheValues) {
    std::string const path = storage::midiConfigPath();
    fs::create_directories(path);  // a folder where the file should be
    MidiConfig m;
    m.thru = 1;
    app->settings.setMidiConfig(m);
    ASSERT_TRUE(app->notice());
    EXPECT_EQ(app->notice()->title + " / " + app->notice()->text, "MIDI Config / Save failed.");
    EXPECT_EQ(app->prefs.midiConfig.thru, 1);
    EXPECT_EQ(app->engineParams().midi.thru, 1);
    EXPECT_TRUE(fs::is_directory(path));
}

TEST_F(AppMidiConfig, APortChangeStopsTheRunningClockOnTheOldPort) {
    MidiConfig m;
    m.syncOut = 1;
    app->settings.setMidiConfig(m);
    app->startAsyncEngine();
    app->publish();
    app->play.transportPlay();
    tAudioThread = true;
    for (int i = 0; i < 4; ++i)
        app->engine().advance(512, 48000);
    tAudioThread = false;
    ASSERT_TRUE(app->midiSync().clockOutStarted);
    midi.sent.clear();

    open();
    focus(0);
    change(1);  // MIDI Port to USB: the command waits for the audio side
    EXPECT_EQ(app->prefs.midiConfig.port, 1);
    tAudioThread = true;
    app->engine().advance(64, 48000);
    tAudioThread = false;
    ASSERT_FALSE(midi.sent.empty());
    EXPECT_EQ(midi.sent.front().data(), std::vector<unsigned char>{0xFC});
    EXPECT_EQ(midi.sent.front().ports, 1) << "Stop goes out on the jacks, the port in use before";
    EXPECT_EQ(app->engineParams().midi.port, 1);
}

}  // namespace
}  // namespace orvl::test
