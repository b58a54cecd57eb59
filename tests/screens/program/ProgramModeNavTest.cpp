#include "screens/program/ProgramModeNav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "files/ProjectJson.h"
#include "model/Project.h"
#include "model/Sample.h"

namespace orvl {
namespace {

// A drum program and a keygroup program over a two-second loop of five slices at 44.1 kHz.
struct NavRig {
    Project project;
    ProgramModeNav nav;
    std::uint32_t drum = 0;
    std::uint32_t keys = 0;
    std::uint32_t loop = 0;

    NavRig() {
        drum = project.addProgram("Drums", ProgramType::Drum).id;
        Program& k = project.addProgram("Keys", ProgramType::Keygroup);
        keys = k.id;
        k.keygroups.push_back(Keygroup{});
        Sample s;
        s.id = loop = project.newId();
        s.name = "Loop";
        s.rate = 44100;
        s.frames = 88200;
        for (std::uint64_t at : {0, 10000, 20000, 30000, 40000})
            s.slices.push_back(at);
        project.samples.push_back(s);
        nav.project = &project;
        nav.programId = drum;
    }
    Program& prog(std::uint32_t id) { return *project.findProgram(id); }
    Pad& pad(int i) { return prog(drum).pads[static_cast<std::size_t>(i)]; }
    // Gives a drum pad `n` layers of the loop.
    void layers(int i, int n) {
        for (int l = 0; l < n; ++l) {
            Layer layer;
            layer.sample = loop;
            pad(i).layers.push_back(layer);
        }
    }
    void selectAll(std::initializer_list<int> pads) {
        nav.allPads = true;
        nav.selection.reset();
        for (int p : pads)
            nav.selection.set(static_cast<std::size_t>(p));
    }
};

TEST(ProgramModeNav, TabsFollowTheProgramKind) {
    struct Case {
        bool keygroup;
        PTab asked;
        PTab shown;
        bool programSide;
        int row;  // the focus is keygroup 0 or pad 0
    } const cases[] = {
        {true, PTab::Settings, PTab::Keys, true, 0},  {true, PTab::Keys, PTab::Keys, true, 0},
        {false, PTab::Keys, PTab::Settings, true, 0}, {false, PTab::Warp, PTab::Warp, false, 0},
        {true, PTab::Warp, PTab::Samples, false, 0},  {false, PTab::Mix, PTab::Mix, true, 0},
        {false, PTab::Colors, PTab::Colors, true, 0}, {true, PTab::Route, PTab::Route, false, 0},
    };
    for (Case const& c : cases) {
        NavRig r;
        r.nav.programId = c.keygroup ? r.keys : r.drum;
        r.nav.row = 5;
        r.nav.setTab(c.asked);
        EXPECT_EQ(r.nav.tab, c.shown) << static_cast<int>(c.asked);
        EXPECT_EQ(r.nav.programSide, c.programSide) << static_cast<int>(c.asked);
        EXPECT_EQ(r.nav.row, c.row) << static_cast<int>(c.asked);
        EXPECT_EQ(c.programSide ? r.nav.lastProgramTab : r.nav.lastPadTab, c.shown);
    }
    // KEYS puts the row on the focused keygroup; FX keeps the side and is remembered on it.
    NavRig r;
    r.nav.programId = r.keys;
    r.prog(r.keys).keygroups.push_back(Keygroup{});
    r.nav.focus = 1;
    r.nav.setTab(PTab::Keys);
    EXPECT_EQ(r.nav.row, 1);
    r.nav.setTab(PTab::Fx);
    EXPECT_TRUE(r.nav.programSide);
    EXPECT_EQ(r.nav.lastProgramTab, PTab::Fx);
    EXPECT_EQ(r.nav.lastPadTab, PTab::Samples);

    // The soft keys' groups.
    using T = PTab;
    EXPECT_EQ(groupTabs(1, false, false), (std::vector<T>{T::Global, T::Samples, T::Warp, T::Amp, T::Filter, T::Fenv}));
    EXPECT_EQ(groupTabs(1, true, false), (std::vector<T>{T::Global, T::Samples, T::Amp, T::Filter, T::Fenv}));
    EXPECT_EQ(groupTabs(1, false, true), (std::vector<T>{T::Settings, T::Colors}));
    EXPECT_EQ(groupTabs(1, true, true), (std::vector<T>{T::Keys, T::Colors}));
    EXPECT_EQ(groupTabs(2, true, false), (std::vector<T>{T::Route, T::Fx}));
    EXPECT_EQ(groupTabs(2, false, true), (std::vector<T>{T::Fx, T::Mix}));
    EXPECT_TRUE(groupTabs(0, false, false).empty());
    EXPECT_TRUE(groupTabs(3, false, true).empty());
    EXPECT_EQ(fieldsFor(T::Warp), (std::vector<Prm>{Prm::WarpOn, Prm::Bpm, Prm::BpmSync, Prm::WarpMode}));
    EXPECT_TRUE(fieldsFor(T::Samples).empty());
    EXPECT_TRUE(fieldsFor(T::Mix).empty());
}

TEST(ProgramModeNav, LayerCellsAndTheFocusedParameter) {
    NavRig r;
    r.layers(0, 3);
    using C = std::vector<std::pair<int, int>>;
    EXPECT_EQ(r.nav.layerCells(), (C{{0, 0}, {0, 5}, {1, 0}, {1, 5}, {2, 0}, {2, 5}, {3, 0}}));
    r.nav.row = 99;
    EXPECT_EQ(r.nav.layerRow(), 3);
    EXPECT_EQ(r.nav.focusPrm(), Prm::Sample);
    r.nav.row = 3;
    EXPECT_EQ(r.nav.layerRow(), 1);
    EXPECT_EQ(r.nav.focusPrm(), Prm::Slice);
    r.nav.focus = 1;  // no layers: one cell to add the first
    EXPECT_EQ(r.nav.layerCells(), (C{{0, 0}}));
    r.nav.focus = 2;
    r.layers(2, 8);
    EXPECT_EQ(r.nav.layerCells().size(), 16u);

    // The envelope modes exist on One Shot pads only.
    r.nav.focus = 0;
    r.nav.setTab(PTab::Amp);
    EXPECT_EQ(r.nav.focusPrm(), Prm::AmpEnvMode);
    r.pad(0).trig = 1;
    EXPECT_EQ(r.nav.focusPrm(), Prm::None);
    r.nav.setTab(PTab::Mix);
    EXPECT_EQ(r.nav.focusPrm(), Prm::Level);

    // Knobs: "# BEATS" has no knob on keygroup programs.
    r.nav.setTab(PTab::Warp);
    EXPECT_EQ(r.nav.controlFor(1, false), Prm::Beats);
    EXPECT_EQ(r.nav.controlFor(3, false), Prm::None);
    r.nav.setTab(PTab::Samples);
    EXPECT_EQ(r.nav.controlFor(3, true), Prm::LayerLevel);
    EXPECT_EQ(r.nav.controlFor(1, true), Prm::Reverse);
    r.nav.programId = r.keys;
    r.nav.tab = PTab::Warp;
    EXPECT_EQ(r.nav.controlFor(1, false), Prm::None);
}

TEST(ProgramModeNav, EditsReachTheTargets) {
    // With ALL PADS and nothing selected, nothing is reached.
    {
        NavRig r;
        r.layers(0, 1);
        r.selectAll({});
        EXPECT_TRUE(r.nav.targets().empty());
        Project const before = r.project;
        r.nav.apply(Prm::Level, 0.5);
        r.nav.edit(3);
        EXPECT_EQ(r.pad(0).level, before.programs.front().pads[0].level);
        EXPECT_TRUE(r.nav.fxTargets(0).empty());
    }
    // Layer tunings that differ are mixed; a selected pad without the layer does not count.
    {
        NavRig r;
        r.layers(0, 1);
        r.layers(3, 1);
        r.selectAll({0, 3, 7});
        EXPECT_EQ(r.nav.targets(), (std::vector<int>{0, 3, 7}));
        EXPECT_FALSE(r.nav.mixed(Prm::Tune, 0));
        r.pad(3).layers[0].semitone = 2;
        EXPECT_TRUE(r.nav.mixed(Prm::Tune, 0));
        r.pad(3).layers[0].semitone = 0;
        r.pad(7).level = 0.3f;
        EXPECT_TRUE(r.nav.mixed(Prm::Level, 0));
        EXPECT_FALSE(r.nav.mixed(Prm::Beats, 0));
        r.nav.allPads = false;
        EXPECT_FALSE(r.nav.mixed(Prm::Level, 0));
        // An edit of all: every target pad that has the layer.
        r.nav.allPads = true;
        r.nav.apply(Prm::Tune, 5);
        EXPECT_EQ(r.pad(0).layers[0].semitone, 5);
        EXPECT_EQ(r.pad(3).layers[0].semitone, 5);
        EXPECT_TRUE(r.pad(7).layers.empty());
        r.nav.apply(Prm::Level, 1.5);
        EXPECT_FLOAT_EQ(r.pad(7).level, 1.5f);
        EXPECT_FLOAT_EQ(r.pad(1).level, 1.0f);
        // Effect slots: the focused pad first, left out while it is not selected.
        EXPECT_EQ(r.nav.fxTargets(2), (std::vector<FxSlot*>{&r.pad(0).fx[2], &r.pad(3).fx[2], &r.pad(7).fx[2]}));
        r.nav.selection.reset(0);
        EXPECT_EQ(r.nav.fxTargets(2), (std::vector<FxSlot*>{&r.pad(3).fx[2], &r.pad(7).fx[2]}));
        r.nav.setTab(PTab::Mix);
        EXPECT_EQ(r.nav.fxTargets(1), (std::vector<FxSlot*>{&r.prog(r.drum).fx[1]}));
    }
}

TEST(ProgramModeNav, FieldStepsOfTheirOwn) {
    struct Slice {
        int sliceN;
        int detents;
        int want;
    } const slices[] = {
        {1, 3, 2},  {4, 1, 4},   {-2, 1, -1}, {-1, 1, 0},  {0, -1, -1},
        {-1, -9, -2}, {-2, -1, -2}, {9, -1, -2}, {9, 1, 0},   {2, 0, 2},
    };
    for (Slice const& c : slices) {
        NavRig r;
        r.layers(0, 1);
        r.pad(0).layers[0].sliceN = static_cast<std::int16_t>(c.sliceN);
        r.nav.row = 1;  // the slice cell
        r.nav.edit(c.detents);
        EXPECT_EQ(r.pad(0).layers[0].sliceN, c.want) << c.sliceN << " " << c.detents;
    }
    // Without a sample: down is "Pad", up "All".
    {
        NavRig r;
        r.pad(0).layers.push_back(Layer{});
        r.nav.row = 1;
        r.nav.edit(-1);
        EXPECT_EQ(r.pad(0).layers[0].sliceN, -2);
        EXPECT_EQ(r.nav.text(Prm::Slice), "Pad");
        r.nav.edit(4);
        EXPECT_EQ(r.pad(0).layers[0].sliceN, -1);
        EXPECT_EQ(r.nav.text(Prm::Slice), "All");
    }
    // BPM starts from 120 when the pad has no tempo and stops at 999.
    {
        NavRig r;
        r.pad(0).sampleBpm = 0;
        r.nav.setTab(PTab::Warp);
        r.nav.row = 1;
        r.nav.edit(-1);
        EXPECT_EQ(r.pad(0).sampleBpm, 119);
        r.pad(0).sampleBpm = 999;
        r.nav.edit(1);
        EXPECT_EQ(r.pad(0).sampleBpm, 999);
        // With a sample on the first layer, the sample and every pad playing it follow.
        r.layers(0, 1);
        r.layers(5, 1);
        r.pad(0).sampleBpm = 90.4;
        r.nav.edit(2);
        EXPECT_EQ(r.project.findSample(r.loop)->bpm, 92);
        EXPECT_EQ(r.pad(5).sampleBpm, 92);
        r.nav.edit(-1);
        EXPECT_EQ(r.pad(0).sampleBpm, 91);
    }
    // Pitch bend moves in semitones within 0 to 12.
    {
        NavRig r;
        r.nav.programId = r.keys;
        r.nav.setTab(PTab::Keys);
        r.nav.row = 3;  // one keygroup: its row, "+ Add Keygroup", "AutoSet...", "PITCH BEND"
        EXPECT_EQ(r.nav.keysRow(), 3);
        r.nav.edit(1);
        EXPECT_FLOAT_EQ(r.prog(r.keys).bend, 3.0f / 12.0f);
        r.nav.edit(20);
        EXPECT_FLOAT_EQ(r.prog(r.keys).bend, 1.0f);
        r.nav.row = 1;
        EXPECT_EQ(r.nav.keysRow(), 1);
        r.nav.edit(-5);
        EXPECT_FLOAT_EQ(r.prog(r.keys).bend, 1.0f);
    }
}

TEST(ProgramModeNav, BeatsSetTheTempoOrAskForDetection) {
    NavRig r;
    r.layers(0, 1);
    r.layers(2, 1);
    r.nav.setTab(PTab::Warp);
    Sample& s = *r.project.findSample(r.loop);
    // No tempo yet: "Detect"; a request for it asks nothing more.
    EXPECT_EQ(r.nav.beatsValue(), 0);
    EXPECT_EQ(r.nav.text(Prm::Beats), "Detect");
    r.nav.apply(Prm::Beats, 0);
    EXPECT_EQ(r.nav.detectRequest.sample, 0u);
    // Four beats over two seconds are 120 BPM, for the sample and its pads.
    r.nav.apply(Prm::Beats, 4);
    EXPECT_DOUBLE_EQ(s.bpm, 120);
    EXPECT_DOUBLE_EQ(r.pad(2).sampleBpm, 120);
    EXPECT_EQ(r.nav.beatsValue(), 4);
    EXPECT_EQ(r.nav.text(Prm::Beats), "4");
    // Now "Detect" queues one detection over the layer's region.
    r.nav.apply(Prm::Beats, 0.3);
    EXPECT_EQ(r.nav.detectRequest.sample, r.loop);
    EXPECT_EQ(r.nav.detectRequest.start, 0u);
    EXPECT_EQ(r.nav.detectRequest.end, 88200u);
    // A detected tempo reads as "Detect" too.
    s.detectedBpm = 120;
    EXPECT_EQ(r.nav.beatsValue(), 0);
    s.bpm = 5000;
    s.detectedBpm = 0;
    EXPECT_EQ(r.nav.beatsValue(), 64);
    // The tempo is kept within 20 and 999.
    s.bpm = 100;
    EXPECT_EQ(r.nav.beatsValue(), 3);
    r.nav.apply(Prm::Beats, 64);
    EXPECT_DOUBLE_EQ(s.bpm, 999);
}

TEST(ProgramModeNav, PadListsSamplesAndKeygroups) {
    // A mute list given to the other targets drops each pad from its own list.
    {
        NavRig r;
        r.selectAll({2, 5});
        r.nav.focus = 2;
        r.nav.copyPadList(Prm::MuteTarget, {5, 3, -1, -1});
        EXPECT_EQ(r.pad(5).cuts, (std::array<std::int16_t, 4>{3, -1, -1, -1}));
        EXPECT_EQ(r.pad(2).cuts, (std::array<std::int16_t, 4>{-1, -1, -1, -1}));
        r.nav.copyPadList(Prm::SimultPlay, {3, 5, 4, -1});
        EXPECT_EQ(r.pad(5).plays, (std::array<std::int16_t, 4>{3, 4, -1, -1}));
        // Turning down clears the last entry and hands the list on.
        r.pad(2).cuts = {7, 8, 9, -1};
        r.nav.setTab(PTab::Global);
        r.nav.row = 2;
        ASSERT_EQ(r.nav.focusPrm(), Prm::MuteTarget);
        EXPECT_EQ(r.nav.text(Prm::MuteTarget), "A08 A09 A10");
        r.nav.edit(-1);
        EXPECT_EQ(r.pad(2).cuts, (std::array<std::int16_t, 4>{7, 8, -1, -1}));
        EXPECT_EQ(r.pad(5).cuts, (std::array<std::int16_t, 4>{7, 8, -1, -1}));
        r.nav.edit(1);
        EXPECT_EQ(r.pad(2).cuts, (std::array<std::int16_t, 4>{7, 8, -1, -1}));
        r.pad(2).cuts = {-1, -1, -1, -1};
        EXPECT_EQ(r.nav.text(Prm::MuteTarget), "None");
    }
    // A sample asked for beyond the layers is appended after them.
    {
        NavRig r;
        r.layers(0, 2);
        r.pad(0).layers[0].root = 48;
        Sample& s = *r.project.findSample(r.loop);
        s.start = 100;
        s.end = 8000;
        s.loopAt = 200;
        s.lm = 1;
        s.bpm = 100;
        r.nav.assignSample(r.loop, 5);
        ASSERT_EQ(r.pad(0).layers.size(), 3u);
        Layer const& added = r.pad(0).layers[2];
        EXPECT_EQ(added.sliceStart, 100u);
        EXPECT_EQ(added.sliceEnd, 8000u);
        EXPECT_EQ(added.sliceLoopStart, 200u);
        EXPECT_EQ(added.lm, 1);
        EXPECT_EQ(added.root, 48);
        EXPECT_EQ(added.sliceN, -1);
        EXPECT_EQ(r.nav.layerCells()[static_cast<std::size_t>(r.nav.row)], (std::pair<int, int>{2, 0}));
        // Layer 0 takes the sample's tempo; a layer's own region is kept as its slice choice.
        r.pad(0).layers[0].sliceN = -2;
        r.pad(0).layers[0].slicePts = {1, 2};
        r.nav.assignSample(r.loop, 0);
        EXPECT_EQ(r.pad(0).sampleBpm, 100);
        EXPECT_EQ(r.pad(0).layers[0].sliceN, -2);
        EXPECT_TRUE(r.pad(0).layers[0].slicePts.empty());
        // 0 removes the layer; the later ones move down.
        r.pad(0).layers[2].semitone = 7;
        r.nav.assignSample(0, 1);
        ASSERT_EQ(r.pad(0).layers.size(), 2u);
        EXPECT_EQ(r.pad(0).layers[1].semitone, 7);
        // A pad holds at most eight layers.
        r.layers(1, 8);
        r.nav.focus = 1;
        r.nav.assignSample(r.loop, 8);
        EXPECT_EQ(r.pad(1).layers.size(), 8u);
        EXPECT_EQ(r.nav.text(Prm::Sample, 0), "Loop");
        r.pad(1).layers[0].sample = 999;
        EXPECT_EQ(r.nav.text(Prm::Sample, 0), "?");
    }
    // A keygroup after one that ends at 127 spans 127 to 127; the selection moves with the keygroups.
    {
        NavRig r;
        r.nav.programId = r.keys;
        r.selectAll({0});
        r.nav.allPads = false;
        r.nav.addKeygroup();
        Program const& k = r.prog(r.keys);
        ASSERT_EQ(k.keygroups.size(), 2u);
        EXPECT_EQ(k.keygroups[1].lo, 127);
        EXPECT_EQ(k.keygroups[1].hi, 127);
        EXPECT_EQ(r.nav.focus, 1);
        EXPECT_EQ(r.nav.row, 1);
        r.prog(r.keys).keygroups[0].hi = 59;
        r.nav.focus = 0;
        r.nav.selection.set(1);
        r.nav.addKeygroup();
        EXPECT_EQ(k.keygroups[1].lo, 60);
        EXPECT_EQ(k.keygroups[1].hi, 127);
        EXPECT_TRUE(r.nav.selection[0]);
        EXPECT_TRUE(r.nav.selection[1]);
        EXPECT_TRUE(r.nav.selection[2]);
        // Notes: raising the low note carries the high note.
        r.nav.focus = 0;
        r.nav.apply(Prm::KeyLow, 70);
        EXPECT_EQ(k.keygroups[0].lo, 70);
        EXPECT_EQ(k.keygroups[0].hi, 70);
        EXPECT_EQ(r.nav.text(Prm::KeyLow), "A#3");
        EXPECT_EQ(r.nav.value(Prm::KeyRoot), 60);
        // Not on a drum program.
        r.nav.programId = r.drum;
        EXPECT_TRUE(std::isnan(r.nav.value(Prm::KeyLow)));
    }
}

TEST(ProgramModeNav, ColourFieldsKeepTheirHueThroughGrey) {
    NavRig r;
    Program& p = r.prog(r.drum);
    p.universal = true;
    p.color = 0xFF0000;
    r.nav.setTab(PTab::Colors);
    r.nav.apply(Prm::Hue, 120);
    EXPECT_EQ(p.color, 0x00FF00u);
    EXPECT_EQ(r.nav.text(Prm::Color), "#00FF00");
    r.nav.apply(Prm::Sat, 0);
    EXPECT_EQ(p.color, 0xFFFFFFu);
    EXPECT_EQ(r.nav.pcValue(Prm::Hue), 120);
    r.nav.apply(Prm::Bright, 0);
    EXPECT_EQ(p.color, 0u);
    r.nav.apply(Prm::Bright, 1);
    r.nav.apply(Prm::Sat, 1);
    EXPECT_EQ(p.color, 0x00FF00u);
    // Per-pad mode over pads without colours fills them with the program colour.
    r.nav.apply(Prm::Colors, 1);
    EXPECT_FALSE(p.universal);
    EXPECT_EQ(p.padColor[77], 0x00FF00u);
    EXPECT_EQ(r.nav.colour, 0x00FF00u);
    r.nav.apply(Prm::Hue, 240);
    EXPECT_EQ(r.nav.colour, 0x0000FFu);
    EXPECT_EQ(p.color, 0x00FF00u);
    r.nav.row = 2;
    r.nav.edit(1);
    EXPECT_EQ(p.hit, 5);
    r.nav.edit(-2);
    EXPECT_EQ(p.hit, 3);
}

// Each kind of edit, written as a project document and read back, lands under its key.
TEST(ProgramModeNav, EditsSurviveTheProjectDocument) {
    struct Case {
        char const* key;  // where the document holds it
        std::function<void(NavRig&)> edit;
        std::function<bool(Program const&)> landed;
    };
    Case const cases[] = {
        {"layers.semitone", [](NavRig& r) { r.nav.apply(Prm::Tune, -12); },
         [](Program const& p) { return p.pads[0].layers[0].semitone == -12; }},
        {"layers.sliceN", [](NavRig& r) {
             r.nav.row = 1;
             r.nav.edit(1);
         },
         [](Program const& p) { return p.pads[0].layers[0].sliceN == 0; }},
        {"warp", [](NavRig& r) { r.nav.apply(Prm::Warp, 80); },
         [](Program const& p) { return p.pads[0].warp && !p.pads[0].warpSync && p.pads[0].stretch == 80; }},
        {"amp", [](NavRig& r) {
             r.nav.apply(Prm::AmpEnvMode, 1);
             r.nav.apply(Prm::AmpDecayFrom, 1);
         },
         [](Program const& p) { return p.pads[0].amp.ad == 1 && p.pads[0].amp.decayFromEnd == 1; }},
        {"outDest", [](NavRig& r) { r.nav.apply(Prm::Output, 21); },
         [](Program const& p) { return p.pads[0].outDest == 2 && p.pads[0].outSub == 1 && p.pads[0].outBits == 2; }},
        {"cuts", [](NavRig& r) {
             r.selectAll({0, 9});
             r.nav.copyPadList(Prm::MuteTarget, {4, 9, -1, -1});
         },
         [](Program const& p) { return p.pads[9].cuts == std::array<std::int16_t, 4>{4, -1, -1, -1}; }},
        {"tune", [](NavRig& r) {
             r.nav.setTab(PTab::Settings);
             r.nav.edit(3);
         },
         [](Program const& p) { return p.tune == 3; }},
        {"padColors", [](NavRig& r) {
             r.nav.apply(Prm::Hit, 2);
             r.nav.apply(Prm::FollowTrack, 1);
         },
         [](Program const& p) { return p.hit == 2 && p.follow; }},
        {"sampleBpm", [](NavRig& r) { r.nav.apply(Prm::Beats, 8); },
         [](Program const& p) { return p.pads[0].sampleBpm == 240; }},
    };
    for (Case const& c : cases) {
        NavRig r;
        r.layers(0, 1);
        Program& p = r.prog(r.drum);
        p.padColorsOn = true;  // the colour record is written only for programs that have one
        c.edit(r);
        ASSERT_TRUE(c.landed(p)) << c.key;
        std::string const text = projectToJsonText(r.project);
        Project back;
        std::string error;
        ASSERT_TRUE(projectFromJsonText(text, back, &error)) << c.key << ": " << error;
        Program const* read = back.findProgram(r.drum);
        ASSERT_NE(read, nullptr);
        EXPECT_TRUE(c.landed(*read)) << c.key;
        std::string const key = c.key;
        std::string const leaf = key.substr(key.rfind('.') + 1);
        EXPECT_NE(text.find("\"" + leaf + "\""), std::string::npos) << c.key;
    }
}

}  // namespace
}  // namespace orvl
