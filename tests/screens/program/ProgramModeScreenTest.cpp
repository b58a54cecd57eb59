#include "screens/program/ProgramModeScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../FakeScreenHost.h"
#include "screens/program/ProgramDraw.h"
#include "model/Project.h"
#include "model/Sample.h"
#include "ui/Theme.h"

namespace orvl {
namespace {

// Program mode on a fake host: a drum program with a sampled pad A01 and a
// keygroup program, on the armed track; the links the App fills record
// what they were asked.
struct ScreenRig {
    test::FakeScreenHost host;
    std::uint32_t drum = 0, keys = 0, loop = 0;
    std::vector<std::string> asked;
    storage::PadColorSettings colours;
    bool writeOk = true;
    ProgramModeScreenA* screen = nullptr;

    ScreenRig() {
        Project& p = host.projectValue;
        drum = p.addProgram("Drums", ProgramType::Drum).id;
        Program& k = p.addProgram("Keys", ProgramType::Keygroup);
        keys = k.id;
        k.keygroups.push_back(Keygroup{});
        Sample s;
        s.id = loop = p.newId();
        s.name = "Loop";
        s.frames = 88200;
        p.samples.push_back(s);
        Layer l;
        l.sample = loop;
        pad(0).layers.push_back(l);
        Sequence& seq = p.addSequence("Seq");
        seq.tracks.emplace_back().id = p.newId();
        host.sequenceId = seq.id;
        setCurrent(drum);
        colours.source = 2;

        ProgramModeLinks links;
        links.layerDoublePress = [this] { asked.push_back("double press"); };
        links.openSamplePick = [this](int layer, std::uint32_t ms) {
            asked.push_back("pick " + std::to_string(layer) + " " + std::to_string(ms));
        };
        links.openKeygroupAutoSet = [this] { asked.push_back("autoset"); };
        links.openProgramTools = [this] { asked.push_back("tools"); };
        links.openProgramPick = [this] { asked.push_back("pick program"); };
        links.showNote = [this](std::string const& text, std::uint32_t) { asked.push_back("note " + text); };
        links.padColors = [this]() -> storage::PadColorSettings& { return colours; };
        links.savePadColors = [this] { return writeOk; };
        host.registry.set(ScreenId::fxSlot, [this](ScreenHost&, OpenArgs const&) { asked.push_back("fx slot"); });
        auto made = std::make_unique<ProgramModeScreenA>(host, std::move(links));
        screen = made.get();
        host.bases[ScreenId::programEdit] = std::move(made);
        host.base = screen;
        screen->sync();
    }
    // The armed track plays the program (0: none).
    void setCurrent(std::uint32_t id) { host.projectValue.sequences.front().tracks[0].program = id; }
    Program& prog(std::uint32_t id) { return *host.projectValue.findProgram(id); }
    Pad& pad(int i) { return prog(drum).pads[static_cast<std::size_t>(i)]; }
    ProgramModeNav& nav() { return screen->nav; }
    // As the App does: a push toggles the edit flag first.
    void push(std::uint32_t afterMs = 0) {
        host.nowMs += afterMs;
        host.editingFlag = !host.editingFlag;
        screen->push();
    }
    void turn(int n) { host.onEncoder(n); }
    void soft(int key, bool shift = false) { screen->softKey(key, shift); }
    void hit(int pad) { screen->pad(pad); }
    std::string lastLog() const { return host.log.empty() ? "" : host.log.back(); }
};

TEST(ProgramModeScreen, LayerPushesOpenTheSampleOrItsPick) {
    struct Case {
        int row;              // the focused cell
        int pushes;
        std::uint32_t gapMs;  // between the pushes
        std::vector<std::string> asked;
        bool editing;  // after the last push
    } const cases[] = {
        {1, 2, 350, {"double press"}, false},  // the slice cell: the layer in the sample editor
        {1, 2, 450, {}, false},                // too slow: editing went on and off again
        {1, 1, 0, {}, true},                   // one push edits the slice
        {0, 1, 0, {"pick 0 1000"}, false},     // the sample cell: the pick gets the push time
        {2, 1, 0, {"pick 1 0"}, false},        // the empty slot: a pick for a new layer
    };
    for (Case const& c : cases) {
        ScreenRig r;
        r.host.nowMs = 1000;
        r.nav().row = c.row;
        for (int i = 0; i < c.pushes; ++i)
            r.push(i == 0 ? 0 : c.gapMs);
        EXPECT_EQ(r.asked, c.asked) << c.row << " " << c.gapMs;
        EXPECT_EQ(r.host.editingFlag, c.editing) << c.row << " " << c.gapMs;
    }
}

TEST(ProgramModeScreen, SoftKeysStepThroughTheTabGroups) {
    using T = PTab;
    struct Case {
        bool keygroup;
        T start;
        int key;
        std::vector<T> shown;  // after each press
    } const cases[] = {
        {false, T::Global, 1, {T::Samples, T::Warp, T::Amp, T::Filter, T::Fenv, T::Global}},
        {true, T::Global, 1, {T::Samples, T::Amp, T::Filter, T::Fenv, T::Global}},
        {false, T::Samples, 2, {T::Route, T::Fx, T::Route}},
        {false, T::Settings, 2, {T::Fx, T::Mix, T::Fx}},
        {true, T::Colors, 1, {T::Keys, T::Colors}},
        {false, T::Route, 5, {T::Fx}},  // higher keys count as the second group
    };
    for (Case const& c : cases) {
        ScreenRig r;
        r.setCurrent(c.keygroup ? r.keys : r.drum);
        r.screen->sync();
        r.nav().setTab(c.start);
        std::vector<T> seen;
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            r.soft(c.key);
            seen.push_back(r.nav().tab);
        }
        EXPECT_EQ(seen, c.shown) << static_cast<int>(c.start) << " key " << c.key;
    }
    // The first key switches sides, back to the last tab of each.
    ScreenRig r;
    r.nav().setTab(PTab::Amp);
    r.soft(0);
    EXPECT_EQ(r.nav().tab, PTab::Settings);
    r.soft(1);
    EXPECT_EQ(r.nav().tab, PTab::Colors);
    r.soft(0);
    EXPECT_EQ(r.nav().tab, PTab::Amp);
    r.soft(0);
    EXPECT_EQ(r.nav().tab, PTab::Colors);
    // SHIFT: tools, program pick.
    r.soft(0, true);
    r.soft(1, true);
    EXPECT_EQ(r.asked, (std::vector<std::string>{"tools", "pick program"}));
}

TEST(ProgramModeScreen, PadsPickSelectAndFillLists) {
    ScreenRig r;
    // SHIFT + the third key: ALL PADS with every pad selected; hits then deselect.
    r.nav().setTab(PTab::Global);
    r.soft(2, true);
    EXPECT_TRUE(r.nav().allPads);
    EXPECT_EQ(r.nav().targets().size(), 128u);
    r.hit(3);
    r.hit(4);
    EXPECT_EQ(r.nav().targets().size(), 126u);
    EXPECT_FALSE(r.nav().selection[3]);
    r.soft(2, true);
    EXPECT_FALSE(r.nav().allPads);
    // A hit in the second bank focuses B05, keeping the layer focus.
    r.host.bank = 1;
    r.hit(4);
    EXPECT_EQ(r.nav().focus, 20);
    r.host.bank = 0;
    r.hit(0);

    // MUTE TARGET being edited: four other pads fill the list, a fifth is refused,
    // a second hit removes its pad and closes the gap.
    r.nav().row = 2;
    ASSERT_EQ(r.nav().focusPrm(), Prm::MuteTarget);
    r.host.editingFlag = true;
    for (int p : {5, 6, 7, 8, 9, 0})
        r.hit(p);
    EXPECT_EQ(r.pad(0).cuts, (std::array<std::int16_t, 4>{5, 6, 7, 8}));
    r.hit(6);
    EXPECT_EQ(r.pad(0).cuts, (std::array<std::int16_t, 4>{5, 7, 8, -1}));
    EXPECT_EQ(r.nav().focus, 0);  // the hits did not move the focus

    // A keygroup program: the hit pad's note picks the keygroup.
    ScreenRig k;
    k.setCurrent(k.keys);
    Program& kp = k.prog(k.keys);
    kp.keygroups[0].hi = 59;
    Keygroup upper;
    upper.lo = 60;
    kp.keygroups.push_back(upper);
    k.screen->sync();
    k.hit(24);  // note 60
    EXPECT_EQ(k.nav().focus, 1);
    k.hit(0);
    EXPECT_EQ(k.nav().focus, 0);
}

TEST(ProgramModeScreen, TuneIsRefusedOnPitchWarpedPads) {
    ScreenRig r;
    r.pad(0).warp = true;  // algorithm 13: pitch
    r.screen->knob({0, 5, 100, false});
    EXPECT_EQ(r.pad(0).layers[0].semitone, 0);
    EXPECT_EQ(r.lastLog(), "notice Warp / Pitch. Tune Unavailable");
    EXPECT_FALSE(r.nav().warpTuneNotice);
    // In time-stretch mode the knob tunes: its travel maps to -36..36.
    r.pad(0).warpAlgo = Pad::kWarpAlgoOther;
    r.screen->knob({0, 5, 127, false});
    EXPECT_EQ(r.pad(0).layers[0].semitone, 36);
    int lo = -1, hi = -1;
    ASSERT_TRUE(r.screen->knobRange(0, false, lo, hi));
    EXPECT_EQ(lo, 127);
    EXPECT_EQ(hi, 127);
    r.pad(0).layers[0].semitone = 0;
    ASSERT_TRUE(r.screen->knobRange(0, false, lo, hi));
    EXPECT_LE(lo, 64);
    EXPECT_GE(hi, 63);
    EXPECT_TRUE(r.screen->usesSlider());
    r.nav().setTab(PTab::Filter);
    EXPECT_FALSE(r.screen->usesSlider());
}

TEST(ProgramModeScreen, ColoursLockedUnlessTheProgramOwnsThem) {
    ScreenRig r;
    r.colours.source = 0;
    Program& p = r.prog(r.drum);
    p.universal = false;
    r.nav().setTab(PTab::Colors);
    Program const before = p;
    r.screen->knob({0, 10, 30, false});
    EXPECT_EQ(r.asked.back(), "note Pad Colors: set to Program in SETTINGS");
    r.host.editingFlag = true;
    r.nav().row = 3;
    r.turn(1);
    EXPECT_EQ(r.lastLog(), "message PAD COLORS / Set Pad Colors to Program in SETTINGS > Customization.");
    EXPECT_EQ(p, before);

    // With the setting on Program, a program without colours of its own gets the defaults first.
    r.colours.source = 2;
    r.colours.stored = true;
    r.colours.universal = true;
    r.colours.color = 0x123456;
    p.padColorsOn = false;
    r.turn(1);
    EXPECT_TRUE(p.padColorsOn);
    EXPECT_EQ(p.color, 0x123456u);
    EXPECT_EQ(p.unused, 1);
}

TEST(ProgramModeScreen, SwatchDetentsAndRows) {
    ScreenRig r;
    Program& p = r.prog(r.drum);
    p.padColorsOn = true;
    p.universal = true;
    r.nav().setTab(PTab::Colors);
    r.nav().row = 1;
    r.host.editingFlag = true;
    auto rgb = [](int swatch) {
        juce::Colour const c = swatchColour(swatch);
        return static_cast<std::uint32_t>(c.getRed()) << 16 | static_cast<std::uint32_t>(c.getGreen()) << 8 |
               c.getBlue();
    };
    // Off the swatches, the first detent lands on the nearest one.
    std::uint32_t const exact = rgb(20);
    p.color = exact ^ 0x000001;
    int const near = nearestSwatch(juce::Colour(static_cast<std::uint8_t>(p.color >> 16),
                                                static_cast<std::uint8_t>(p.color >> 8),
                                                static_cast<std::uint8_t>(p.color)));
    r.turn(1);
    EXPECT_EQ(p.color, rgb(near));
    r.turn(2);
    EXPECT_EQ(p.color, rgb(near + 2));
    // The step keys move a row of 16; off the grid they do nothing.
    EXPECT_TRUE(r.screen->step(1));
    EXPECT_EQ(p.color, rgb(near + 18));
    p.color = rgb(90);
    EXPECT_TRUE(r.screen->step(1));
    EXPECT_EQ(p.color, rgb(90));
    EXPECT_TRUE(r.screen->step(-1));
    EXPECT_EQ(p.color, rgb(74));
    r.turn(100);
    EXPECT_EQ(p.color, rgb(95));

    // Per-pad mode: hits paint the colour being edited.
    r.nav().apply(Prm::Colors, 1);
    r.nav().colour = 0xABCDEF;
    EXPECT_TRUE(r.screen->padEdits());
    r.hit(7);
    EXPECT_EQ(p.padColor[7], 0xABCDEFu);
}

TEST(ProgramModeScreen, SetDefaultTellsStoredOnlyAfterAGoodWrite) {
    for (bool ok : {true, false}) {
        ScreenRig r;
        r.writeOk = ok;
        Program& p = r.prog(r.drum);
        p.padColorsOn = true;
        p.universal = false;
        p.color = 0x00FF00;
        p.padColor[3] = 0xFF0000;
        p.hit = 2;
        p.follow = true;
        r.nav().setTab(PTab::Colors);
        r.soft(2, true);
        ASSERT_TRUE(r.host.overlay.has_value());
        EXPECT_EQ(r.host.overlay->title, "PAD COLORS");
        EXPECT_EQ(r.host.overlay->fields.front().text, "Store as the default for new programs?");
        p.hit = 4;  // what is stored was taken when the question opened
        r.host.overlay->choice = 1;
        r.host.overlayDoIt();
        EXPECT_TRUE(r.colours.stored);
        EXPECT_FALSE(r.colours.universal);
        EXPECT_EQ(r.colours.pads[3], 0xFF0000u);
        EXPECT_EQ(r.colours.hit, 2);
        EXPECT_TRUE(r.colours.follow);
        EXPECT_EQ(r.colours.source, 2);
        EXPECT_EQ(r.lastLog(), ok ? "notice Pad colors / Stored as the default" : "message PAD COLORS / Save failed.");
    }
}

TEST(ProgramModeScreen, KeygroupRowsAddAndErase) {
    ScreenRig r;
    r.setCurrent(r.keys);
    r.screen->sync();
    r.nav().setTab(PTab::Keys);
    r.screen->erase(false);  // the only keygroup stays
    EXPECT_EQ(r.prog(r.keys).keygroups.size(), 1u);
    r.screen->shiftEncoder(1);  // "+ Add Keygroup"
    r.push();
    EXPECT_FALSE(r.host.editingFlag);
    ASSERT_EQ(r.prog(r.keys).keygroups.size(), 2u);
    EXPECT_EQ(r.nav().row, 1);
    EXPECT_EQ(r.nav().focus, 1);
    r.screen->shiftEncoder(2);
    EXPECT_EQ(r.nav().keysRow(), 2);
    r.push();
    EXPECT_EQ(r.asked, (std::vector<std::string>{"autoset"}));
    r.screen->shiftEncoder(9);
    EXPECT_EQ(r.nav().keysRow(), 3);
    r.push();
    EXPECT_TRUE(r.host.editingFlag);  // the pitch-bend range is being edited
    r.turn(2);
    EXPECT_FLOAT_EQ(r.prog(r.keys).bend, 4.0f / 12.0f);
    r.host.editingFlag = false;
    // ERASE on a keygroup row removes it; the selection moves down with the later ones.
    r.nav().selection.set(1);
    r.screen->shiftEncoder(-9);
    r.screen->shiftEncoder(1);
    ASSERT_EQ(r.nav().row, 1);
    r.nav().selection.reset(0);
    r.screen->erase(false);
    EXPECT_EQ(r.prog(r.keys).keygroups.size(), 1u);
    EXPECT_EQ(r.nav().focus, 0);
    EXPECT_FALSE(r.nav().selection[0]);
    EXPECT_FALSE(r.nav().selection[1]);
}

TEST(ProgramModeScreen, FollowsTheProgramAndTheEffectRows) {
    ScreenRig r;
    r.nav().setTab(PTab::Warp);
    r.setCurrent(r.keys);
    r.screen->tick();
    EXPECT_EQ(r.nav().programId, r.keys);
    EXPECT_EQ(r.nav().tab, PTab::Samples);  // no WARP on keygroup programs
    r.nav().setTab(PTab::Settings);
    EXPECT_EQ(r.nav().tab, PTab::Keys);
    r.setCurrent(r.drum);
    r.screen->tick();
    EXPECT_EQ(r.nav().tab, PTab::Settings);

    // FX: a long push, or the second key while the row is edited, opens the pad effect slot.
    r.nav().setTab(PTab::Route);
    r.nav().setTab(PTab::Fx);
    r.screen->shiftEncoder(2);
    EXPECT_TRUE(r.screen->pushLong());
    r.host.editingFlag = true;
    r.soft(1);
    EXPECT_EQ(r.asked, (std::vector<std::string>{"fx slot", "fx slot"}));
    EXPECT_FALSE(r.host.editingFlag);
    EXPECT_EQ(r.screen->fxPick.slot(), &r.pad(0).fx[2]);
    r.nav().setTab(PTab::Samples);
    EXPECT_FALSE(r.screen->pushLong());

    // No program: the screen says so and edits nothing.
    r.setCurrent(0);
    r.screen->tick();
    r.turn(3);
    r.hit(2);
    juce::Image image(juce::Image::RGB, 320, 240, true);
    juce::Graphics g(image);
    r.screen->draw(g, 320, 240, false, false);
    EXPECT_EQ(r.nav().program(), nullptr);
}

TEST(ProgramModeScreen, DrawTakesShiftThenEditingAsEveryScreenDoes) {
    // The App paints the top screen with (shift, editing): SHIFT must draw the SHIFT keys and
    // editing the editing state, not the other way round.
    ScreenRig r;
    r.screen->tick();
    auto paint = [&](auto&& draw) {
        juce::Image image(juce::Image::RGB, 320, 240, true);
        juce::Graphics g(image);
        draw(g);
        return image;
    };
    auto same = [](juce::Image const& a, juce::Image const& b) {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                    return false;
        return true;
    };
    for (bool const shift : {false, true})
        for (bool const editing : {false, true}) {
            SCOPED_TRACE(std::to_string(shift) + " " + std::to_string(editing));
            juce::Image const viaScreen = paint([&](juce::Graphics& g) { r.screen->draw(g, 320, 240, shift, editing); });
            juce::Image const direct = paint([&](juce::Graphics& g) { drawProgramMode(g, r.nav(), 320, 240, shift, editing); });
            EXPECT_TRUE(same(viaScreen, direct));
        }
    juce::Image const shiftOnly = paint([&](juce::Graphics& g) { drawProgramMode(g, r.nav(), 320, 240, true, false); });
    juce::Image const editOnly = paint([&](juce::Graphics& g) { drawProgramMode(g, r.nav(), 320, 240, false, true); });
    EXPECT_FALSE(same(shiftOnly, editOnly));  // else the table above proves nothing
}

TEST(ProgramModeScreen, EditingAnEffectRowAddsItsKnobsAndKeys) {
    ScreenRig r;
    r.screen->tick();
    r.nav().setTab(PTab::Fx);
    r.pad(0).fx[0].id = "orvelin.reverb";
    ASSERT_EQ(r.screen->fxPick.slot(), &r.pad(0).fx[0]);
    auto paint = [&](bool viaScreen, bool shift, bool editing) {
        juce::Image image(juce::Image::RGB, 320, 240, true);
        juce::Graphics g(image);
        if (viaScreen)
            r.screen->draw(g, 320, 240, shift, editing);
        else
            drawProgramMode(g, r.nav(), 320, 240, shift, editing);
        return image;
    };
    auto rowsDiffer = [](juce::Image const& a, juce::Image const& b, int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                    return true;
        return false;
    };
    // Not editing: the tab alone.
    EXPECT_FALSE(rowsDiffer(paint(true, false, false), paint(false, false, false), 0, 240));
    // Editing: the soft keys at the top change (EDIT, BYPASS OFF) and the knob band at the bottom.
    juce::Image const editing = paint(true, false, true), plain = paint(false, false, true);
    EXPECT_TRUE(rowsDiffer(editing, plain, 0, 30));
    EXPECT_TRUE(rowsDiffer(editing, plain, 190, 240));
    // With SHIFT the knobs follow, the keys stay the tab's own.
    juce::Image const shifted = paint(true, true, true), shiftPlain = paint(false, true, true);
    EXPECT_FALSE(rowsDiffer(shifted, shiftPlain, 0, 30));
    // On another tab nothing is added.
    r.nav().setTab(PTab::Samples);
    EXPECT_FALSE(rowsDiffer(paint(true, false, true), paint(false, false, true), 0, 240));
}

}  // namespace
}  // namespace orvl
