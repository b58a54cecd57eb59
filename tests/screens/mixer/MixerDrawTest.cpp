// The mixer's picture and its control texts. Remake the goldens with
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/mixer/orvl_test_screens_mixer --gtest_filter='MixerDraw*Golden*'

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include "Golden.h"
#include "ListedPlugin.h"
#include "model/Project.h"
#include "screens/PadParams.h"
#include "screens/mixer/MixerDraw.h"
#include "ui/Theme.h"

namespace orvl {
namespace {

using Strip = MixerNav::Strip;
using Row = MixerNav::Row;

// The nav holds a pointer to the project beside it, so a Mixer has to stay where it was built: the
// nav of a copy would still point at the first one's project.
struct Mixer {
    Project project;
    MixerNav nav;
    Mixer() {
        nav.project = &project;
        // The flag is global, not part of the project, so each fixture sets it before a text or
        // picture is made.
        pm::usbHostConnected = true;
    }
    void tracks(int n) {
        Sequence& s = project.addSequence("Seq");
        s.tracks.resize(static_cast<std::size_t>(n));
        nav.sequence = &s;
    }
    // Each page keeps a column of its own, so this leaves the columns of the other pages alone.
    void show(int page, int column) {
        nav.page = static_cast<std::uint8_t>(page);
        nav.column[static_cast<std::size_t>(page)] = column;
    }
    // Draws one frame into a cleared image. Drawing also writes to the nav, for instance its first
    // shown strip, so one paint can affect the next.
    juce::Image paint(bool editing = false, bool shift = false, StripLevelsFn levels = {}, std::string note = {}) {
        juce::Image img(juce::Image::RGB, 320, 240, true);
        juce::Graphics g(img);
        drawMixer(g, nav, 320, 240, editing, shift, levels, note);
        return img;
    }
};

// Reads each control's text from plain project fields. A pan of -1 is the far left and reads L50;
// a send of 0.456 is 45.6 percent and reads 46.
TEST(MixerDraw, ControlTexts) {
    Mixer m;
    Program& drum = m.project.addProgram("Drums", ProgramType::Drum);
    m.nav.program = &drum;
    m.tracks(2);
    m.project.channels[0].pan = -1.0f;
    m.project.channels[0].sends[1] = 0.456f;
    m.project.channels[1].outDest = 1;
    m.project.channels[1].outSub = 2;
    m.project.buses[2].name = "Drums Bus";
    // This test lists no plug-in for the id, so the name shown has to come from the slot itself.
    m.project.channels[0].fx[0].id = "x.verb";
    m.project.channels[0].fx[0].name = "Verb";
    m.project.channels[0].fx[0].bypass = true;
    drum.pads[3].outDest = 0;
    // Output 2 is the second USB pair, USB 3/4, and bits 1 picks its first channel alone, hence
    // USB 3.
    m.project.returns[1].outSub = 2;
    m.project.returns[1].outBits = 1;
    struct Case {
        Strip strip;
        Row row;
        char const* label;
        char const* value;
    } const cases[] = {
        {{Strip::Track, 0}, {Row::Pan, 0}, "PAN", "L50"},
        {{Strip::Track, 1}, {Row::Pan, 0}, "PAN", "C"},
        {{Strip::Track, 0}, {Row::Send, 1}, "SEND 2", "46"},
        {{Strip::Track, 0}, {Row::Fx, 0}, "FX 1", "Verb (bypassed)"},
        {{Strip::Track, 0}, {Row::Fx, 1}, "FX 2", "Empty"},
        {{Strip::Track, 0}, {Row::Out, 0}, "OUT", "Out 1/2"},
        {{Strip::Track, 1}, {Row::Out, 0}, "OUT", "Drums Bus"},  // a bus route shows the bus's name
        {{Strip::Pad, 3}, {Row::Out, 0}, "OUT", "Program"},
        {{Strip::Return, 1}, {Row::Out, 0}, "OUT", "USB 3"},
        {{Strip::Return, 0}, {Row::Name, 0}, "NAME", "Return 1"},
        {{Strip::Main, 0}, {Row::Out, 0}, "OUT", "Out 1/2"},  // no route of its own
        {{Strip::Main, 0}, {Row::Comp, 0}, "COMP", ""},
        {{Strip::Bus, 0}, {Row::Send, 0}, "SEND 1", ""},
        {{Strip::Program, 9}, {Row::Pan, 0}, "PAN", ""},  // no such program
    };
    for (Case const& c : cases) {
        // Both start as x, so the cases that expect an empty value also prove that stopText clears
        // what it was given.
        std::string label = "x", value = "x";
        mixdraw::stopText(m.nav, c.strip, c.row, label, value);
        EXPECT_EQ(label, c.label) << c.strip.kind << " " << c.strip.index;
        EXPECT_EQ(value, c.value) << c.strip.kind << " " << c.strip.index << " " << c.label;
    }
}

// A pad index splits into banks of sixteen: 17 is the second pad of the second bank, hence B02,
// while B1 is a bus. An output pair starts at twice its index plus one, so pair 7 is U15/16.
TEST(MixerDraw, ShortNames) {
    Mixer m;
    Program& keys = m.project.addProgram("Keys", ProgramType::Keygroup);
    m.project.buses[3].name = "Synths";
    struct Case {
        Program* armed;
        int kind, index;
        char const* want;
    } const cases[] = {
        {nullptr, Strip::Pad, 17, "B02"},   {&keys, Strip::Pad, 2, "K3"},      {nullptr, Strip::Track, 11, "T12"},
        {nullptr, Strip::Return, 0, "R1"},  {nullptr, Strip::Bus, 0, "B1"},     {nullptr, Strip::Bus, 3, "Synths"},
        {nullptr, Strip::Main, 0, "1/2"},   {nullptr, Strip::OutPair, 0, "U1/2"}, {nullptr, Strip::OutPair, 7, "U15/16"},
        {nullptr, Strip::Program, 0, "Keys"},
    };
    for (Case const& c : cases) {
        m.nav.program = c.armed;
        EXPECT_EQ(mixdraw::shortName(m.nav, c.kind, c.index), c.want) << c.kind << " " << c.index;
    }
}

// The page holds 4 returns and 8 buses. Column 10 has to be the last of the eight shown, so the
// first is 10 - 8 + 1 = 3, and the thumb starts at 3 × 320 / 12 = 80.
TEST(MixerDraw, TheBusPageScrollsEightStripsAtATime) {
    Mixer m;
    m.show(3, 10);
    juce::Image const img = m.paint();
    EXPECT_EQ(m.nav.first[3], 3);
    // The thumb: 8 × 320 / 12 = 213 pixels wide at x 80.
    Theme const& t = theme();
    int const y = 240 - 50;
    // The thumb covers pixels 80 to 292, so 79 and 293 must show the bar behind it. An RGB image
    // has no alpha, hence the opaque theme colours.
    EXPECT_EQ(img.getPixelAt(79, y), t.line.withAlpha(1.0f));
    EXPECT_EQ(img.getPixelAt(80, y), t.textDim.withAlpha(1.0f));
    EXPECT_EQ(img.getPixelAt(292, y), t.textDim.withAlpha(1.0f));
    EXPECT_EQ(img.getPixelAt(293, y), t.line.withAlpha(1.0f));
    EXPECT_TRUE(test::matchesGolden(img, "mixer-buses"));
}

FxPlugin threeKnobs() {
    FxPlugin p;
    p.id = "test.mixer.draw";
    p.name = "Drawn";
    FxPage page;
    char const* names[] = {"Time", "Tone", "Mix"};
    for (std::uint32_t i = 1; i <= 3; ++i) {
        FxParam q;
        q.id = i;
        q.name = names[i - 1];
        q.min = 0;
        q.max = 10;
        // Defaults of 2.5, 5 and 7.5 on a range of 10 rest the knobs at a quarter, a half and
        // three quarters, so the picture tells them apart.
        q.def = 2.5 * i;
        p.params.push_back(q);
        page.params.push_back(i);
    }
    p.pages.push_back(page);
    return p;
}

// All the pictures share one Mixer. What a step does not set again, such as the focused row,
// carries over from the step before, so changing their order can change the goldens.
TEST(MixerDraw, PagesMatchTheirGoldens) {
    test::ListedPlugin listed(threeKnobs());
    Mixer m;
    Program& drum = m.project.addProgram("Drums", ProgramType::Drum);
    Program& keys = m.project.addProgram("Keys", ProgramType::Keygroup);
    keys.keygroups.resize(3);
    m.project.addProgram("Midi", ProgramType::Midi);
    m.tracks(10);
    m.nav.sequence->tracks[1].mute = true;
    m.nav.sequence->tracks[2].solo = true;
    for (int i = 0; i < 10; ++i) {
        MixChannel& c = m.project.channels[static_cast<std::size_t>(i)];
        c.level = 0.2f * static_cast<float>(i % 6);
        c.pan = -1.0f + 0.25f * static_cast<float>(i);
        c.sends[static_cast<std::size_t>(i % 4)] = 0.1f * static_cast<float>(i + 1);
    }
    m.project.channels[0].fx[0].id = "test.mixer.draw";
    m.project.channels[0].fx[0].name = "Drawn";
    m.project.channels[0].fx[2].id = "test.mixer.draw";
    m.project.channels[0].fx[2].bypass = true;
    m.project.channels[3].outDest = 1;
    m.project.channels[3].outSub = 1;
    m.project.channels[4].outSub = 3;
    m.project.channels[4].outBits = 2;
    // Levels depend on the strip's index alone, which keeps the picture repeatable. Index 2 gives
    // 0.3, 1.0, 0.15 and 0.21; index 0 ends in a plain zero.
    StripLevelsFn const levels = [](Strip const& s) {
        float const v = 0.1f * static_cast<float>(s.index + 1);
        return StripLevels{v, s.index == 2 ? 1.0f : v * 1.2f, v * 0.5f, s.index == 0 ? 0.0f : v * 0.7f};
    };

    // The tracks page with meters, the FX 1 row focused.
    m.show(2, 0);
    m.nav.row = {Row::Fx, 0};
    EXPECT_TRUE(test::matchesGolden(m.paint(false, false, levels), "mixer-tracks"));
    // Editing, with a note over the strips.
    EXPECT_TRUE(test::matchesGolden(m.paint(true, false, levels, "FX 1: Drawn"), "mixer-tracks-editing-note"));
    // SHIFT: MUTE and SOLO.
    m.nav.row = {Row::Out, 0};
    m.show(2, 4);
    EXPECT_TRUE(test::matchesGolden(m.paint(true, true, levels), "mixer-tracks-shift-out"));

    // A keygroup's pads: no M and S boxes.
    m.nav.program = &keys;
    m.show(0, 1);
    EXPECT_TRUE(test::matchesGolden(m.paint(), "mixer-pads-keygroup"));
    m.nav.program = &drum;
    m.show(0, 0);
    EXPECT_TRUE(test::matchesGolden(m.paint(), "mixer-pads-drum"));

    m.show(1, 0);
    EXPECT_TRUE(test::matchesGolden(m.paint(), "mixer-programs"));
    m.show(4, 0);
    m.nav.row = {Row::Comp, 0};
    EXPECT_TRUE(test::matchesGolden(m.paint(true), "mixer-outputs"));

    // Empty pages.
    m.nav.program = nullptr;
    m.show(0, 0);
    EXPECT_TRUE(test::matchesGolden(m.paint(), "mixer-no-pads"));
}

}  // namespace
}  // namespace orvl
