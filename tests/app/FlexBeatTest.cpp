// Flex Beat through the App's input calls: opening with and without the
// shipped skeleton's bank, the soft keys and knobs, the automation written
// while recording, and the settings file on the App's manual clock.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "AppFixture.h"
#include "ScopedEnv.h"
#include "screens/sample/FlexBeatScreen.h"
#include "screens/sequence/StepScreen.h"

namespace orvl::test {
namespace {

class FlexBeatApp : public AppTest {
protected:
    void SetUp() override {
        env.set("ORVL_XPJ_SKELETON", ORVL_SKELETON_FILE);  // the program's own, as the unit ships it
        AppTest::SetUp();
    }
    void open() {
        app->setShift(true);
        app->onPadFx();
        app->setShift(false);
    }
    FlexBeatScreenA* screen() { return dynamic_cast<FlexBeatScreenA*>(app->stack.top()); }
    void record(double tick) {
        MetroSettings m;
        m.countIn = 0;
        app->settings.setMetroSettings(m, false);
        app->play.onSeqRecordButton();
        app->play.transportPlay();
        for (int i = 0; i < 3; ++i)
            app->engine().advance(256, 48000);
        ASSERT_EQ(app->status().state, 2);
        app->sequencer().tick = tick;
    }
    void at(double tick) { app->sequencer().tick = tick; }
    std::vector<AutoEvent> flexEvents(std::uint32_t code) {
        std::vector<AutoEvent> out;
        for (AutoEvent const& e : seq().seqAuto)
            if (e.p == code)
                out.push_back(e);
        return out;
    }
    static std::string readFile(std::string const& path) {
        std::ifstream in(path);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    ScopedEnv env;
};

TEST_F(FlexBeatApp, ShiftPadFxOpensTheScreenOnceWithTheShippedBank) {
    auto& step = static_cast<StepScreenA&>(*app->stack.baseOf(ScreenId::stepEdit));
    ASSERT_TRUE(step.flexPresetName);
    EXPECT_EQ(step.flexPresetName(2), "3");  // no bank yet: numbers
    open();
    ASSERT_NE(screen(), nullptr);
    ASSERT_NE(app->flexBeat().bank(), nullptr);
    EXPECT_EQ(app->sampler().flex.patterns, app->flexBeat().bank()->data());
    std::size_t const depth = app->stack.stacked().size();
    open();
    EXPECT_EQ(app->stack.stacked().size(), depth);
    EXPECT_EQ(screen()->title(), "Flex 01");
    EXPECT_EQ(step.flexPresetName(2), "Flex 03");
    EXPECT_EQ(step.flexPresetName(40), "Flex 16");
    app->onSoftKey(0);  // BACK
    EXPECT_EQ(screen(), nullptr);
}

TEST_F(FlexBeatApp, WithoutTheSkeletonThereAreNoPatternsUntilALaterOpeningFindsIt) {
    env.set("ORVL_XPJ_SKELETON", (roots.internal() / "missing.xpj").string());
    open();
    ASSERT_NE(screen(), nullptr);
    EXPECT_EQ(app->flexBeat().bank(), nullptr);
    EXPECT_EQ(app->sampler().flex.patterns, nullptr);
    EXPECT_EQ(screen()->title(), "No Flex Beat patterns on this unit");
    int const before = app->sampler().flex.requested.load();
    app->padKeys.padDown(4, 100, false, 0);
    app->padKeys.padUp(4, false);
    EXPECT_EQ(app->sampler().flex.requested.load(), before);
    app->onSoftKey(0);
    env.set("ORVL_XPJ_SKELETON", ORVL_SKELETON_FILE);
    open();
    ASSERT_NE(app->flexBeat().bank(), nullptr);
    app->padKeys.padDown(4, 100, false, 0);
    app->padKeys.padUp(4, false);
    EXPECT_EQ(app->sampler().flex.requested.load(), 4);
}

// Soft key 1: a tap flips MASTER and TRACKS, a hold of 500 ms shows the track page and flips nothing.
TEST_F(FlexBeatApp, SoftKeyOneTapVersusHold) {
    open();
    ASSERT_EQ(project->flexTarget, 0);
    app->onSoftKey(1);
    clock.advanceMillis(499);
    app->onSoftKeyUp(1);
    EXPECT_EQ(project->flexTarget, 1);

    app->onSoftKey(1);
    clock.advanceMillis(499);
    EXPECT_FALSE(screen()->trackPageShown());
    clock.advanceMillis(1);
    EXPECT_TRUE(screen()->trackPageShown());
    app->padKeys.padDown(1, 100, false, 0);  // the armed sequence's track 2 joins Flex Beat
    app->padKeys.padUp(1, false);
    app->onSoftKeyUp(1);
    EXPECT_EQ(project->flexTarget, 1);
    EXPECT_TRUE(seq().tracks[1].flex);
    EXPECT_FALSE(seq().tracks[0].flex);
}

TEST_F(FlexBeatApp, KnobsSetModeAndMix) {
    open();
    app->prefs.takeoverModes.parameter = 2;  // Instant: every move applies
    app->onKnob(0, -1, 63);
    EXPECT_FALSE(app->sampler().flexSwitch[1].load());
    app->onKnob(0, 1, 64);
    EXPECT_TRUE(app->sampler().flexSwitch[1].load());
    app->onKnob(2, -1, 0);
    EXPECT_EQ(app->sampler().flexAmount.load(), 0.0f);
    app->onKnob(2, 1, 127);
    EXPECT_EQ(app->sampler().flexAmount.load(), 1.0f);
    app->onSoftKey(2);
    EXPECT_TRUE(app->sampler().flexSwitch[0].load());
}

TEST_F(FlexBeatApp, ChangesWhileRecordingBecomeSequenceAutomation) {
    open();
    app->flexBeat().setSettings(false, true, 0.25f);
    record(1925);
    app->flexBeat().setSettings(false, true, 0.75f);
    std::vector<AutoEvent> mix = flexEvents(autotarget::kFlexMix);
    ASSERT_EQ(mix.size(), 2u);
    EXPECT_EQ(mix[0].t, 0u);
    EXPECT_FLOAT_EQ(mix[0].v, 0.25f);
    EXPECT_TRUE(mix[0].inv);
    EXPECT_EQ(mix[1].t, 1920u);
    EXPECT_FLOAT_EQ(mix[1].v, 0.75f);
    EXPECT_FALSE(mix[1].inv);

    at(1928);  // the same ten ticks: the value is replaced
    app->flexBeat().setSettings(false, true, 0.5f);
    mix = flexEvents(autotarget::kFlexMix);
    ASSERT_EQ(mix.size(), 2u);
    EXPECT_FLOAT_EQ(mix[1].v, 0.5f);

    // TC is never recorded, nor a MIX change below a millionth.
    app->onSoftKey(2);
    app->flexBeat().setSettings(true, true, 0.5f + 5e-7f);
    EXPECT_EQ(seq().seqAuto.size(), 2u);

    // MODE and the pattern: a start value at the loop's start, then the change, sorted by tick.
    at(961);
    app->prefs.takeoverModes.parameter = 2;  // Instant
    app->onKnob(0, -1, 10);
    app->padKeys.padDown(6, 100, false, 0);
    app->padKeys.padUp(6, false);
    std::vector<AutoEvent> mode = flexEvents(autotarget::kFlexMode);
    ASSERT_EQ(mode.size(), 2u);
    EXPECT_FLOAT_EQ(mode[0].v, 1.0f);
    EXPECT_EQ(mode[1].t, 960u);
    EXPECT_FLOAT_EQ(mode[1].v, 0.0f);
    std::vector<AutoEvent> pattern = flexEvents(autotarget::kFlexPattern);
    ASSERT_EQ(pattern.size(), 2u);
    EXPECT_FLOAT_EQ(pattern[1].v, 6.0f / 15.0f);
    for (std::size_t i = 1; i < seq().seqAuto.size(); ++i)
        EXPECT_LE(seq().seqAuto[i - 1].t, seq().seqAuto[i].t);

    // Stopped: nothing is written.
    app->play.transportStop();
    app->engine().advance(256, 48000);
    app->flexBeat().setSettings(true, true, 0.1f);
    EXPECT_EQ(flexEvents(autotarget::kFlexMix).size(), 2u);
}

TEST_F(FlexBeatApp, TheSettingsFileIsWritten600msAfterTheLastChange) {
    std::string const path = storage::flexBeatPath();
    std::filesystem::remove(path);
    app->flexBeat().setSettings(true, false, 0.333f);
    clock.advanceMillis(300);
    app->flexBeat().setSettings(true, false, 0.42f);  // the deadline moves on
    clock.advanceMillis(599);
    app->settings.flushSettings(false);
    EXPECT_FALSE(std::filesystem::exists(path));
    clock.advanceMillis(1);
    app->settings.flushSettings(false);
    EXPECT_EQ(readFile(path), "1 0 42\n");
    EXPECT_EQ(app->prefs.flexSaveDueMs, 0u);

    // A new App takes the stored settings; a clamped MIX is stored as 100.
    app->flexBeat().setSettings(false, true, 7.0f);
    EXPECT_EQ(app->sampler().flexAmount.load(), 1.0f);
    app->settings.flushSettings(true);
    EXPECT_EQ(readFile(path), "0 1 100\n");
    app->flexBeat().setSettings(true, false, 0.42f);
    app->settings.flushSettings(true);
    make(smallProject());
    EXPECT_TRUE(app->sampler().flexSwitch[0].load());
    EXPECT_FALSE(app->sampler().flexSwitch[1].load());
    EXPECT_FLOAT_EQ(app->sampler().flexAmount.load(), 0.42f);
}

}  // namespace
}  // namespace orvl::test
