// The tempo window and the metronome page over a headless App.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "AppFixture.h"
#include "RecordingContext.h"
#include "screens/sequence/TempoScreen.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace orvl::test {
namespace {

class TempoScreenTest : public AppTest {
protected:
    double shownTempo() {
        app->engine().writeStatus();
        return app->play.tempo();
    }
};

TEST_F(TempoScreenTest, EncoderStepsAndPushSwitchesToHundredths) {
    app->play.setTempoBpm(120.0);
    auto screen = std::make_unique<TempoScreenA>(app->host(), app->host(), app->host(), false);
    TempoScreenA& t = *screen;
    app->stack.push(std::move(screen));
    ASSERT_DOUBLE_EQ(shownTempo(), 120.0);
    t.encoder(-1);
    EXPECT_DOUBLE_EQ(shownTempo(), 119.0);
    t.push();
    t.shiftEncoder(-1);
    EXPECT_DOUBLE_EQ(shownTempo(), 118.99);
    app->setShift(true);
    t.step(5);  // SHIFT + STEP: nothing
    EXPECT_DOUBLE_EQ(shownTempo(), 118.99);
    EXPECT_TRUE(t.undoStep(false));
    app->setShift(false);
    t.step(1);
    EXPECT_DOUBLE_EQ(shownTempo(), 119.0);
    t.softKeyUp(0);  // opened to stay: a release keeps it
    EXPECT_EQ(app->stack.top(), &t);
    t.softKey(0, false);
    EXPECT_NE(app->stack.top(), &t);
}

TEST_F(TempoScreenTest, HeldFromTheMainScreenClosesOnRelease) {
    app->stack.push(std::make_unique<TempoScreenA>(app->host(), app->host(), app->host(), true));
    IScreen* const t = app->stack.top();
    t->softKeyUp(1);
    EXPECT_EQ(app->stack.top(), t);
    t->softKeyUp(0);
    EXPECT_NE(app->stack.top(), t);
}

TEST_F(TempoScreenTest, DigitsSplitAtThePointWithTheChangingPartLit) {
    app->play.setTempoBpm(120.295);
    app->engine().writeStatus();
    TempoScreenA t(app->host(), app->host(), app->host(), false);
    for (bool fine : {false, true}) {
        t.fine = fine;
        RecordingContext rc;
        juce::Graphics g(rc);
        t.draw(g, 320, 240, false, false);
        DrawOp const* whole = rc.findText("120");
        DrawOp const* decimals = rc.findText("29");
        ASSERT_NE(whole, nullptr);
        ASSERT_NE(decimals, nullptr);
        EXPECT_EQ(whole->colour, fine ? theme().text : theme().accent);
        EXPECT_EQ(decimals->colour, fine ? theme().accent : theme().text);
        EXPECT_LT(whole->bounds.getX(), decimals->bounds.getX());
        EXPECT_NE(rc.findText("BPM"), nullptr);
    }
}

TEST_F(TempoScreenTest, MetronomeRowsApplyWithoutWritingTheFile) {
    MetroScreenA m(app->host(), app->host(), app->host());
    MetroSettings s;
    s.countIn = 2;
    s.level = 1.0f;
    s.accentLevel = 0.5f;
    app->settings.setMetroSettings(s, false);
    m.encoder(1);  // Count-In at Rec+Play stays
    EXPECT_EQ(app->prefs.metroSettings.countIn, 2);
    m.shiftEncoder(3);
    m.encoder(4);  // Level at 100 % stays
    EXPECT_FLOAT_EQ(app->prefs.metroSettings.level, 1.0f);
    m.encoder(-5);
    EXPECT_FLOAT_EQ(app->prefs.metroSettings.level, 0.95f);
    m.shiftEncoder(9);
    m.encoder(-5);
    EXPECT_FLOAT_EQ(app->prefs.metroSettings.accentLevel, 0.45f);
    m.shiftEncoder(-3);
    m.encoder(-1);
    EXPECT_EQ(app->prefs.metroSettings.playMode, 0);
    EXPECT_FALSE(std::filesystem::exists(storage::metronomePath()));
    EXPECT_EQ(metroRowText(app->prefs.metroSettings, 4), "45%");

    MetroSettings odd;
    odd.rate = 9;
    odd.countIn = -2;
    EXPECT_EQ(metroRowText(odd, 2), "1/8T");
    EXPECT_EQ(metroRowText(odd, 0), "Off");
}

}  // namespace
}  // namespace orvl::test
