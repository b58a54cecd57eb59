// The process screen's encoder, focus and pads over a screen host of its own:
// which field a turn changes and by how much, and what it leaves alone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../FakeScreenHost.h"
#include "SampleFixture.h"
#include "screens/sample/ProcessScreen.h"
#include "screens/sample/SampleScreen.h"

namespace orvl::test {
namespace {

struct ProcessScreenRig {
    FakeScreenHost host;
    std::uint32_t id = registerSample(host.project(), host.pool(), quietAudio(4410), "Drum-Loop");
    SampleScreenA editor{host};
    std::unique_ptr<ProcessScreenA> screen;

    ProcessScreenRig() {
        editor.nav.setSample(id);
        screen = std::make_unique<ProcessScreenA>(host, editor, false);
    }
    void choose(std::string const& name) {
        ProcessNav& nav = screen->nav;
        for (std::size_t i = 0; i < nav.entries.size(); ++i)
            if (nav.entries[i].name == name)
                nav.row = int(i);
        ASSERT_EQ(nav.entry().name, name);
        nav.focusIndex = 0;
    }
    // Puts the focus on the first field of the kind.
    void focusKind(int kind) {
        std::vector<PField> const f = screen->nav.fields();
        for (std::size_t i = 0; i < f.size(); ++i)
            if (f[i].kind == kind) {
                screen->nav.focusIndex = int(i);
                return;
            }
        FAIL() << "no field of kind " << kind;
    }
};

TEST(ProcessScreen, FocusStepsOverThePitch) {
    ProcessScreenRig rig;
    rig.choose("Bass Tone Extractor");  // PROCESS, LOWPASS, OSCILLATIONS, START, PITCH, ASSIGN TO PAD, NAME
    struct Case {
        int from, delta, to;
    };
    for (Case const c : {Case{3, 1, 5}, Case{5, -1, 3}, Case{0, 2, 2}, Case{6, 5, 6}, Case{1, -9, 0}, Case{2, 2, 5}}) {
        rig.screen->nav.focusIndex = c.from;
        rig.screen->shiftEncoder(c.delta);
        EXPECT_EQ(rig.screen->nav.focusIndex, c.to) << c.from << " " << c.delta;
    }
}

TEST(ProcessScreen, EncoderChangesTheFocusedField) {
    ProcessScreenRig rig;
    ProcessNav& nav = rig.screen->nav;
    rig.choose("Bass Tone Extractor");
    rig.focusKind(3);
    struct Cutoff {
        float from;
        int delta;
        float to;
    };
    for (Cutoff const c : {Cutoff{150, 24, 300}, Cutoff{150, -24, 75}, Cutoff{30, -200, 20}, Cutoff{900, 100, 1000}}) {
        nav.cutoffHz = c.from;
        rig.screen->encoder(c.delta);
        EXPECT_FLOAT_EQ(nav.cutoffHz, c.to) << c.from << " " << c.delta;
    }
    rig.focusKind(7);
    struct Pad {
        int from, delta, to;
    };
    for (Pad const c : {Pad{-1, -1, -1}, Pad{-1, 1, 0}, Pad{1, -3, -1}, Pad{125, 5, 127}}) {
        nav.bassPad = c.from;
        rig.screen->encoder(c.delta);
        EXPECT_EQ(nav.bassPad, c.to) << c.from << " " << c.delta;
    }
    rig.focusKind(4);
    rig.screen->encoder(-5);
    EXPECT_EQ(nav.oscillations, 1);
    rig.screen->encoder(100);
    EXPECT_EQ(nav.oscillations, 64);

    // RESULT: a turn up replaces, down adds; a replaced sample keeps its name, so NAME goes.
    rig.choose("Normalize");
    rig.focusKind(2);
    rig.screen->encoder(1);
    EXPECT_TRUE(nav.replace);
    for (PField const& f : nav.fields())
        EXPECT_NE(f.kind, 8);
    rig.screen->encoder(-1);
    EXPECT_FALSE(nav.replace);

    // A parameter steps through its values and the suggested name follows the entry.
    rig.choose("Gain");
    rig.focusKind(1);
    double const before = nav.value(nav.focus().param);
    rig.screen->encoder(3);
    EXPECT_NE(nav.value(nav.focus().param), before);
    EXPECT_EQ(nav.name.trimmedName(), "Drum-Loop Gain");

    // Stems: MODEL flips, a stem flips under its own entry.
    rig.choose("Remove Stems");
    rig.focusKind(9);
    rig.screen->encoder(1);
    EXPECT_EQ(nav.model, 0);
    rig.focusKind(12);  // VOCALS
    rig.screen->encoder(-1);
    EXPECT_FALSE(nav.removeStems[0]);
    EXPECT_TRUE(nav.separateStems[0]);
}

TEST(ProcessScreen, NameTurnsAreEditsAndSurviveLaterTurns) {
    ProcessScreenRig rig;
    ProcessNav& nav = rig.screen->nav;
    rig.choose("Normalize");
    rig.screen->refreshName();
    rig.focusKind(8);
    nav.name.cursor = 0;
    rig.screen->encoder(1);  // the first letter steps on
    EXPECT_TRUE(nav.nameEdited);
    std::string const typed = nav.name.trimmedName();
    EXPECT_NE(typed, "Drum-Loop Normalize");
    rig.focusKind(2);
    rig.screen->encoder(-1);
    EXPECT_EQ(nav.name.trimmedName(), typed);
}

TEST(ProcessScreen, BusyIgnoresAllButCancel) {
    ProcessScreenRig rig;
    ProcessNav& nav = rig.screen->nav;
    rig.choose("Bass Tone Extractor");
    rig.focusKind(7);
    rig.screen->busy = true;
    rig.screen->encoder(5);
    rig.screen->shiftEncoder(1);
    rig.screen->pad(3);
    EXPECT_EQ(nav.bassPad, -1);
    EXPECT_EQ(nav.focus().kind, 7);
    EXPECT_TRUE(rig.screen->nameField().onDone == nullptr);
    rig.screen->softKey(2, false);
    EXPECT_FALSE(rig.screen->cancel.load());
    rig.screen->softKey(0, false);
    EXPECT_TRUE(rig.screen->cancel.load());
    rig.screen->busy = false;

    // Idle, a pad picks the pad of the current bank for the focused ASSIGN TO PAD.
    rig.host.bank = 2;
    rig.screen->pad(3);
    EXPECT_EQ(nav.bassPad, 35);
    rig.focusKind(4);
    rig.screen->pad(5);
    EXPECT_EQ(nav.bassPad, 35);
}

}  // namespace
}  // namespace orvl::test
