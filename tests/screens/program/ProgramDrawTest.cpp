// The program edit screen's picture: every tab of a drum and a keygroup
// program against PNG goldens, and the filter response it draws. Remake the
// goldens with
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/program/orvl_test_screens_program --gtest_filter='ProgramDraw*'

#include "screens/program/ProgramDraw.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <string>

#include "Golden.h"
#include "model/Project.h"
#include "model/Sample.h"
#include "plugins/FxSlots.h"
#include "screens/PadParams.h"
#include "screens/program/ProgramModeNav.h"

namespace orvl {
namespace {

// A project with one drum and one keygroup program, filled so that the tabs have something to
// show. nav holds a pointer to project inside the same object, so a copied rig would still draw
// the first one's project; the tests build each rig in place.
struct DrawRig {
    Project project;
    ProgramModeNav nav;
    std::uint32_t drum = 0, keys = 0, kick = 0, loop = 0;

    DrawRig() {
        // Half a second of sound, against the two seconds of the loop below.
        kick = sample("Kick 808", 44100, 22050);
        loop = sample("Break Loop 95", 44100, 88200);
        Program& d = project.addProgram("Boom Kit", ProgramType::Drum);
        drum = d.id;
        // Pad 0 carries the most: a plain, a reversed and a sliced layer, filter settings and an
        // effect. Pads 1 and 2 show the mute and solo states.
        Pad& a1 = d.pads[0];
        a1.trig = 1;  // Note Off: the whole envelope
        a1.layers.push_back(layer(kick));
        a1.layers.push_back(layer(loop));
        a1.layers.back().rev = true;
        a1.layers.push_back(layer(loop));
        a1.layers.back().sliceN = 2;
        a1.ft = 2;
        pm::set(a1, -1, Prm::Cutoff, 800.0);
        pm::set(a1, -1, Prm::Resonance, 0.6);
        a1.fx[0] = fxp::make("stock", false);
        a1.fx[0].name = "MPC Reverb";
        Pad& a2 = d.pads[1];
        a2.layers.push_back(layer(loop));
        a2.mute = true;
        a2.solo = true;  // muted wins
        a2.level = 0.5f;
        Pad& a3 = d.pads[2];
        a3.layers.push_back(layer(kick));
        a3.solo = true;
        d.padColorsOn = true;
        d.color = 0xFF0000;

        Program& k = project.addProgram("Grand Keys", ProgramType::Keygroup);
        keys = k.id;
        Keygroup low;
        low.lo = 0;
        low.hi = 59;
        low.layers.push_back(layer(kick));
        // Left without layers, so the keygroup program also has an empty keygroup.
        Keygroup high;
        high.lo = 60;
        high.hi = 127;
        k.keygroups.push_back(low);
        k.keygroups.push_back(high);
        k.bend = 0.55f;
        nav.project = &project;
        nav.programId = drum;
    }
    std::uint32_t sample(char const* name, std::uint32_t rate, std::uint64_t frames) {
        Sample s;
        s.id = project.newId();
        s.name = name;
        s.rate = rate;
        s.frames = frames;
        // Slice starts at 0, a quarter and half of the length; for the loop these are 0, 22050 and
        // 44100.
        s.slices.push_back(0);
        s.slices.push_back(frames / 4);
        s.slices.push_back(frames / 2);
        project.samples.push_back(s);
        return s.id;
    }
    static Layer layer(std::uint32_t id) {
        Layer l;
        l.sample = id;
        return l;
    }
    Program& prog(std::uint32_t id) { return *project.findProgram(id); }
    // Draws the nav's current state on a cleared image. Tests change nav or project first and then
    // call this.
    juce::Image paint(bool shift = false, bool editing = false) {
        juce::Image img(juce::Image::RGB, 320, 240, true);
        juce::Graphics g(img);
        drawProgramMode(g, nav, 320, 240, shift, editing);
        return img;
    }
};

// Makes a golden's name from a tab's name: small letters, with "-" for a dot.
std::string lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char may hold.
    for (char& c : s)
        c = c == '.' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

TEST(ProgramDrawGolden, EveryTabOfADrumAndAKeygroupProgram) {
    for (bool keygroup : {false, true}) {
        // One rig serves the tabs of one kind of program, as the loop changes nothing in the
        // project.
        DrawRig rig;
        rig.nav.programId = keygroup ? rig.keys : rig.drum;
        for (bool side : {false, true})
            for (int group : {1, 2})
                for (PTab tab : groupTabs(group, keygroup, side)) {
                    rig.nav.setTab(tab);
                    std::string const name = std::string(keygroup ? "pm-kg-" : "pm-drum-") + lower(tabName(tab)) +
                                             (tab == PTab::Fx && side ? "-program" : "");
                    EXPECT_TRUE(test::matchesGolden(rig.paint(), name)) << name;
                }
    }
}

// Covers states that the plain walk through the tabs does not reach: SHIFT, editing, scrolled
// lists, mixed values and a missing program.
TEST(ProgramDrawGolden, TheStatesTheTabsShow) {
    // setUp changes a fresh rig before it is drawn. The two flags default to false, so a case that
    // needs only editing has to spell out shift as well.
    struct Case {
        char const* golden;
        std::function<void(DrawRig&)> setUp;
        bool shift = false, editing = false;
    };
    Case const cases[] = {
        {"pm-shift", [](DrawRig& r) { r.nav.setTab(PTab::Samples); }, true},
        {"pm-samples-slice-editing",
         [](DrawRig& r) {
             r.nav.setTab(PTab::Samples);
             r.nav.row = 1;  // the first layer's slice cell
         },
         false, true},
        {"pm-samples-layer8",
         [](DrawRig& r) {
             // Pad 0 starts with three layers, so indices 3 to 7 add five and make eight.
             for (int i = 3; i < 8; ++i)
                 r.prog(r.drum).pads[0].layers.push_back(DrawRig::layer(r.kick));
             r.nav.setTab(PTab::Samples);
             // Counted after the layers are added, because the last row depends on how many cells
             // there are then.
             r.nav.row = static_cast<int>(r.nav.layerCells().size()) - 1;  // layer 8's slice cell
         }},
        {"pm-filter-mixed-all-pads",
         [](DrawRig& r) {
             // Pad 0 has type 2, so with both pads selected the tab has two different types to
             // show.
             r.prog(r.drum).pads[1].ft = 7;
             r.nav.setTab(PTab::Filter);
             r.nav.allPads = true;
             r.nav.selection.set(0);
             r.nav.selection.set(1);
         }},
        {"pm-filter-off",
         [](DrawRig& r) {
             // Pad 2, whose filter type the rig leaves at its default.
             r.nav.focus = 2;
             r.nav.setTab(PTab::Filter);
         }},
        {"pm-amp-ad-from-end",
         [](DrawRig& r) {
             Pad& p = r.prog(r.drum).pads[1];
             // Pad 0 has trig 1; this case needs the other trigger mode to show the decay counted
             // from the end.
             p.trig = 0;
             p.amp.ad = 1;
             p.amp.decayFromEnd = 1;
             p.amp.attack = 0.2f;
             p.amp.decay = 0.8f;
             r.nav.focus = 1;
             r.nav.setTab(PTab::Amp);
         }},
        {"pm-mix-editing",
         [](DrawRig& r) { r.nav.setTab(PTab::Mix); },
         false, true},
        {"pm-colors-swatches",
         [](DrawRig& r) {
             r.nav.setTab(PTab::Colors);
             r.nav.row = 1;  // COLOR
         },
         false, true},
        {"pm-kg-keys-scrolled",
         [](DrawRig& r) {
             // Drawn with the focus on 0, the lower keygroup, as the rig sets no other.
             r.nav.programId = r.keys;
             r.nav.setTab(PTab::Keys);
             r.nav.row = 4;  // PITCH BEND, 0.55 of 12 semitones
         },
         false, true},
        {"pm-no-program", [](DrawRig& r) { r.nav.programId = 999; }},
    };
    // A new rig for each case, since setUp alters both project and nav.
    for (auto const& c : cases) {
        DrawRig rig;
        c.setUp(rig);
        EXPECT_TRUE(test::matchesGolden(rig.paint(c.shift, c.editing), c.golden)) << c.golden;
    }
}

TEST(ProgramDraw, FilterResponses) {
    struct Case { char const* what; int type; float f, fc, q; float db; };
    // About -3.01 dB, the level at the cutoff of a filter without a peak.
    double const half = -10.0 * std::log10(2.0);
    // The 16 types are 1 + 2^16 = 65537 in power one octave past the cutoff, about -48.2 dB, and
    // the high pass mirrors the low pass. The one-pole and S950 cases use a high resonance on
    // purpose: the level must still be plain -3.01 dB. For type 2 full resonance adds 14 dB, about
    // 10.99 in all.
    Case const cases[] = {
        {"off", 0, 1000, 1000, 0.5f, 0.0f},
        {"unknown type", 99, 500, 1000, 0.5f, 0.0f},
        {"one-pole low pass at the cutoff", 1, 1000, 1000, 0.9f, static_cast<float>(half)},
        {"one-pole high pass at the cutoff", 6, 1000, 1000, 0.9f, static_cast<float>(half)},
        {"24 dB low pass, resonance peak", 2, 1000, 1000, 1.0f, static_cast<float>(14.0 + half)},
        {"low pass 16, an octave up", 5, 2000, 1000, 0.0f, static_cast<float>(-10.0 * std::log10(65537.0))},
        {"high pass 16, an octave down", 10, 500, 1000, 0.0f, static_cast<float>(-10.0 * std::log10(65537.0))},
        {"band pass at the centre", 11, 1000, 1000, 0.3f, 0.0f},
        {"band stop at the centre", 15, 1000, 1000, 0.3f, static_cast<float>(20.0 * std::log10(0.03))},
        {"band boost at the centre", 19, 1000, 1000, 0.5f, static_cast<float>(20.0 * std::log10(4.5))},
        {"S950 low pass has no peak", 30, 1000, 1000, 1.0f, static_cast<float>(half)},
    };
    for (auto const& c : cases)
        EXPECT_NEAR(pmdraw::filterDb(c.type, c.f, c.fc, c.q), c.db, 1e-3) << c.what;
    // The vocal filter peaks at its first formant (300 Hz at the lowest cutoff).
    EXPECT_GT(pmdraw::filterDb(26, 300, 16, 0), pmdraw::filterDb(26, 600, 16, 0));
    // 20 * log10(1.02) is about 0.17 dB, so the peak sits just above 0. The tolerance is wider
    // here than in the table.
    EXPECT_NEAR(pmdraw::filterDb(26, 300, 16, 0), 20.0 * std::log10(1.02), 0.05);
    // The band pass narrows as the resonance rises.
    EXPECT_LT(pmdraw::filterDb(11, 2000, 1000, 0.9f), pmdraw::filterDb(11, 2000, 1000, 0.1f));
}

}  // namespace
}  // namespace orvl
