// The mixer and its compressor page through the App's input calls: the keys
// that open it, double pushes, the browser and back, the effect window and
// the compressor's knobs, on the test clock.

#include <gtest/gtest.h>

#include "PanelKeys.h"
#include "screens/mixer/Compressor.h"
#include "screens/mixer/FxSlotScreen.h"
#include "screens/mixer/MixerScreen.h"
#include "screens/sequence/MainScreen.h"

namespace orvl::test {
namespace {

using Row = MixerNav::Row;

class MixerKeys : public PanelKeys {
protected:
    void SetUp() override {
        PanelKeys::SetUp();
        app->goTo(ScreenId::main);
        frame();
    }
    MixerScreenA* mixer() const {
        return app->stack.baseAs<MixerScreenA>(ScreenId::mixer);
    }
    void mainKey(int focus, int key) {
        app->mainScreen()->nav.focus = focus;
        soft(key);
    }
    void toTracksFx(int slot) {
        mainKey(4, 1);  // TRACK MIX
        ASSERT_EQ(base(), 20);
        mixer()->nav.row = {Row::Fx, slot};
    }
};

TEST_F(MixerKeys, TheMixKeysAndShiftPadFiveOpenTheirPages) {
    struct Case {
        int focus, key;  // a Main screen key, or -1 for SHIFT + pad 5
        int page;
    } const cases[] = {{4, 1, 2}, {4, 2, 0}, {-1, 0, 4}};
    for (Case const& c : cases) {
        app->goTo(ScreenId::main);
        if (c.focus >= 0) {
            mainKey(c.focus, c.key);
        } else {
            shift(true);
            hit(4);
            shift(false);
        }
        EXPECT_EQ(base(), 20) << c.page;
        ASSERT_NE(mixer(), nullptr);
        EXPECT_EQ(mixer()->nav.page, c.page);
    }
    soft(0);  // BACK
    EXPECT_NE(base(), 20);
}

TEST_F(MixerKeys, PushesOnAnEffectRow) {
    struct Case {
        std::uint32_t apart;
        int top;
    } const cases[] = {{400, static_cast<int>(ScreenId::fxBrowse)}, {401, 20}};
    for (Case const& c : cases) {
        app->clearStack();
        app->goTo(ScreenId::main);
        toTracksFx(0);
        push();
        clock.advanceMillis(c.apart - 80);  // a push takes 80 ms
        push();
        EXPECT_EQ(top()->id(), c.top) << c.apart;
    }
}

TEST_F(MixerKeys, ATurnOpensTheBrowserAndEditingComesBackWithEditAndBypassKeys) {
    toTracksFx(1);
    push();
    ASSERT_TRUE(app->ui.editing);
    turn(1);
    ASSERT_EQ(top()->id(), ScreenId::fxBrowse);
    soft(0);  // the browser's CANCEL
    EXPECT_EQ(top()->id(), 20);
    EXPECT_TRUE(app->ui.editing) << "the FX row is edited again";
}

TEST_F(MixerKeys, ALongPushOpensTheTracksEffectWindow) {
    toTracksFx(0);
    app->onPushLong();
    frame();
    auto* window = dynamic_cast<FxSlotScreenA*>(top());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->nav.title, "Drums \xc2\xb7 FX 1");
}

TEST_F(MixerKeys, TheCompressorPageFromTheOutputsPage) {
    app->openMixer(MixPage::tracks, true);
    frame();
    push();
    ASSERT_EQ(top()->id(), ScreenId::compressor);
    MainComp const before = project->mainComp;
    shift(true);
    knob(2, 0);  // the knob takes over at the stored value
    knob(2, 127);
    shift(false);
    EXPECT_EQ(project->mainComp.amount, before.amount);
    EXPECT_GT(project->mainComp.inBoost, before.inBoost) << "knob 2 with SHIFT is IN BOOST";
    soft(2);
    EXPECT_EQ(project->mainComp.bypass, 0.0f);
    EXPECT_EQ(lastUndoName(), "Edit Effects") << app->undoHistory().size();
    soft(0);
    EXPECT_EQ(top()->id(), 20);
}

}  // namespace
}  // namespace orvl::test
