/*
 * Checks the words shown for a Q-Link slot: text formats a position as a value, knobName gives the
 * short label, and summary the longer description. Most tests run on a fixture project with a drum
 * track, a keygroup track and one effect placed in several slots. Where a target is stored in the
 * project, the position is first written with set and read with get, so the text is checked
 * against what was really kept. The tests also cover the edges of set, such as layers, missing
 * targets and writing without allocating.
 */
#include <gtest/gtest.h>

#include <memory>

#include "AllocGuard.h"
#include "ListedTargets.h"
#include "sequencer/FxTravel.h"
#include "sequencer/QLinkText.h"

namespace orvl::qlink {
namespace {

using T = QLinkTarget;

char const* const kFx = "test.qlink-text.cutoff";

// Cutoff is second in the list and has id 12, so a slot needs set = 1 to reach it, and the default
// of 0 reaches Gain.
test::ListedTargets listEffect() {
    std::vector<FxParam> params(2);
    params[0].id = 11;
    params[0].name = "Gain";
    params[1].id = 12;
    params[1].name = "Cutoff";
    params[1].min = 20;
    params[1].max = 20000;
    params[1].logScale = true;
    return test::ListedTargets(kFx, params);
}

QLinkSlot slot(T t, int idx = 0) {
    QLinkSlot s;
    s.t = code(t);
    s.idx = static_cast<std::uint8_t>(idx);
    return s;
}

class QLinkTextTest : public ::testing::Test {
protected:
    // The same effect sits in the first slot of both programs and in the second slot of return 3;
    // the other slots stay empty for the tests that expect a dash. Pad 9 gets three layers so that
    // changes to one layer and to all of them can be told apart.
    void SetUp() override {
        Program& kit = project.addProgram("Kit", ProgramType::Drum);
        kit.pads[9].layers.resize(3);
        kit.fx[0].id = kFx;
        Program& keys = project.addProgram("Keys", ProgramType::Keygroup);
        keys.fx[0].id = kFx;
        Sequence& s = project.addSequence("Seq");
        s.tracks.emplace_back().program = kit.id;
        s.tracks.emplace_back().program = keys.id;
        seq = &s;
        project.returns[2].fx[1].id = kFx;
    }
    Ctx ctx(int track = 0) { return Ctx{&project, seq, track, 9, &targets}; }
    test::ListedTargets targets = listEffect();
    Project project;
    Sequence* seq = nullptr;
};

TEST(QLinkCategories, ListTargetsInTableOrder) {
    struct Case {
        Cat cat;
        char const* name;
        std::vector<std::uint8_t> targets;
    };
    // The numbers are target codes, and 1 to 30 appear exactly once across the categories. Program
    // holds 14, 29 and 30, so a category need not be an unbroken run of codes.
    Case const cases[] = {
        {kCatPad, "Pad", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {kCatPadFx, "Pad FX", {13}},
        {kCatProgram, "Program", {14, 29, 30}},
        {kCatTrack, "Track", {15, 16, 17, 18, 19}},
        {kCatMixer, "Mixer", {20, 21, 22, 23, 24, 25}},
        {kCatGlobal, "Global", {26, 27}},
        {kCatMidi, "MIDI", {28}},
    };
    for (auto const& c : cases) {
        EXPECT_STREQ(catName(c.cat), c.name);
        EXPECT_EQ(targetsIn(c.cat), c.targets) << c.name;
    }
}

// Each position goes into the project and comes back through get before it is shown.
TEST_F(QLinkTextTest, EveryTargetShowsWhatItStoredAtBottomMiddleAndTop) {
    struct Case {
        T target;
        int idx;
        char const* texts[3];  // at 0, 0.5 and 1
    };
    // The middle column shows the scale. Cutoff is logarithmic: sqrt(20 * 20000) is 632 Hz. The
    // envelope times fit one from 1 ms to 30 s, with sqrt(1 * 30000) = 173 ms, but the very bottom
    // reads 0 ms. Stretch is straight, (50 + 200) / 2 = 125%. A level at half travel is about a
    // quarter of the top, which is -6 dB. On/off targets are already on at 0.5.
    Case const cases[] = {
        {T::PadLevel, 0, {"-inf", "-6.0 dB", "+6.0 dB"}},
        {T::PadPan, 0, {"L50", "C", "R50"}},
        {T::PadTune, 0, {"-24", "+0", "+24"}},
        {T::PadCutoff, 0, {"20 Hz", "632 Hz", "20.0k"}},
        {T::PadResonance, 0, {"0%", "50%", "100%"}},
        {T::PadFilterEnv, 0, {"0%", "50%", "100%"}},
        {T::PadAttack, 0, {"0 ms", "173 ms", "30.00 s"}},
        {T::PadDecay, 0, {"0 ms", "173 ms", "30.00 s"}},
        {T::PadRelease, 0, {"0 ms", "173 ms", "30.00 s"}},
        {T::PadSend, 1, {"0%", "50%", "100%"}},
        {T::PadStretch, 0, {"50%", "125%", "200%"}},
        {T::PadReverse, 0, {"Off", "On", "On"}},
        {T::TrackVolume, 0, {"-inf", "-6.0 dB", "+6.0 dB"}},
        {T::TrackPan, 0, {"L50", "C", "R50"}},
        {T::TrackSend, 3, {"0%", "50%", "100%"}},
        {T::TrackMute, 0, {"Off", "On", "On"}},
        {T::BusVolume, 7, {"-inf", "-6.0 dB", "+6.0 dB"}},
        {T::ReturnVolume, 3, {"-inf", "-6.0 dB", "+6.0 dB"}},
        {T::MainVolume, 0, {"-inf", "-6.0 dB", "+6.0 dB"}},
        {T::ProgramLevel, 0, {"-inf", "-6.0 dB", "+6.0 dB"}},
        {T::ProgramPan, 0, {"L50", "C", "R50"}},
    };
    double const positions[3] = {0.0, 0.5, 1.0};
    for (auto const& c : cases) {
        QLinkSlot const s = slot(c.target, c.idx);
        // The result of set is not checked, since it can be false when the value is already there.
        // The position read back decides instead, and the assertion stops a -1 from being
        // formatted as if it were a position.
        for (int i = 0; i < 3; ++i) {
            set(s, ctx(), positions[i], true);
            double const back = get(s, ctx());
            ASSERT_GE(back, 0.0) << int(c.target);
            EXPECT_EQ(text(s, ctx(), back), c.texts[i]) << int(c.target) << " at " << positions[i];
        }
    }
}

TEST_F(QLinkTextTest, TargetsTheAppDrivesAreShownFromTheirPosition) {
    struct Case {
        T target;
        bool noteOn;
        double p;
        char const* text;
    };
    // Nothing is written here; the text comes from the position alone. A CC at 0.5 is 63.5,
    // rounded up to 64, and a position of 2.0 is held at 127. Note On mode changes the scale: tune
    // at 0.75 reads +6.0, where the normal mode would give +12, and cutoff runs from -50. Targets
    // without such a mode ignore the flag.
    Case const cases[] = {
        {T::Tempo, false, 0.0, "30.0"},        {T::Tempo, false, 1.0, "300.0"},
        {T::MidiCc, false, 0.5, "64"},         {T::MidiCc, false, 2.0, "127"},
        {T::FlexMix, false, 0.25, "25%"},      {T::Off, false, 0.5, "50%"},
        {T::PadTune, true, 0.75, "+6.0"},      {T::PadCutoff, true, 0.0, "-50"},
        {T::PadAttack, true, 0.5, "50"},       {T::PadDecay, true, 1.0, "100"},
        {T::PadRelease, true, 0.5, "173 ms"},  // no Note On mode: its own text
        {T::PadLevel, true, 1.0, "+6.0 dB"},
        {T::PadCutoff, false, 0.4, "317 Hz"},  {T::PadAttack, false, 0.7, "1.36 s"},
    };
    for (auto const& c : cases) {
        QLinkSlot s = slot(c.target);
        s.on = c.noteOn;
        EXPECT_EQ(text(s, ctx(), c.p), c.text) << int(c.target) << " at " << c.p;
    }
}

TEST_F(QLinkTextTest, TuneMovesEveryLayerAndReverseOnlyTheFirst) {
    Pad& pad = project.programs.front().pads[9];
    pad.layers[1].semitone = 12;
    pad.layers[2].semitone = 36;
    pad.layers[2].rev = true;
    // Position 0.75 stands for +12 semitones on the first layer, and the other layers move by the
    // same 12 to keep their distance. The third would reach 48 but stops at 36, so it is now only
    // 24 above the first. get reads the first layer alone.
    EXPECT_TRUE(set(slot(T::PadTune), ctx(), 0.75, false));
    EXPECT_EQ(pad.layers[0].semitone, 12);
    EXPECT_EQ(pad.layers[1].semitone, 24);
    EXPECT_EQ(pad.layers[2].semitone, 36);  // held at the top
    EXPECT_DOUBLE_EQ(get(slot(T::PadTune), ctx()), 0.75);
    EXPECT_TRUE(set(slot(T::PadReverse), ctx(), 1.0, false));
    EXPECT_TRUE(pad.layers[0].rev);
    EXPECT_FALSE(pad.layers[1].rev);
    // This layer was reversed before the call and must stay so, since set touches only the first
    // layer's flag.
    EXPECT_TRUE(pad.layers[2].rev);
}

TEST_F(QLinkTextTest, EffectTargetsNameAndShowTheirParameter) {
    QLinkSlot program = slot(T::ProgramEffect);
    program.set = 1;
    QLinkSlot ret = slot(T::ReturnEffect, 2);
    ret.fx = 2;  // a return has two slots: anything past 0 is its second
    ret.set = 1;
    FxParam const& cutoff = targets.lists.at(kFx)[1];
    for (QLinkSlot const& s : {program, ret}) {
        EXPECT_TRUE(set(s, ctx(), 0.5, true));
        EXPECT_NEAR(get(s, ctx()), 0.5, 1e-9);
        // The position is turned into the parameter's own value by fxFromTravel and printed in the
        // plain six-decimal form of std::to_string.
        EXPECT_EQ(text(s, ctx(), 0.5), "Cutoff=" + std::to_string(fxFromTravel(cutoff, 0.5))) << int(s.t);
        EXPECT_EQ(knobName(s, ctx()), "CUTOFF");
    }
    // The value is in the second slot, though fx was 2: the slot number is held at the last one a
    // return has. The summary still names the number as it was set, FX 3.
    EXPECT_EQ(project.returns[2].fx[1].values.size(), 1u);
    EXPECT_EQ(summary(program, ctx()), "Program FX 1: Cutoff");
    EXPECT_EQ(summary(ret, ctx()), "Return 3 FX 3: Cutoff");
    // A program effect works on every program type.
    EXPECT_TRUE(set(program, ctx(1), 1.0, true));
    EXPECT_EQ(knobName(program, ctx(1)), "CUTOFF");
}

TEST_F(QLinkTextTest, UnresolvableTargetsReadNothingWriteNothingAndShowADash) {
    struct Case {
        char const* what;
        QLinkSlot s;
        int track;
        char const* knob;
    };
    QLinkSlot mainFx = slot(T::MainEffect);
    // With no parameter to name, the knob label falls back to the slot number counted from 1, so
    // fx 2 reads FX 3.
    mainFx.fx = 2;  // an empty slot
    QLinkSlot pastParams = slot(T::ProgramEffect);
    pastParams.set = 2;
    QLinkSlot padFxOnKeys = slot(T::PadEffect);
    Case const cases[] = {
        {"empty main slot", mainFx, 0, "FX 3"},
        {"parameter past the plug-in's list", pastParams, 0, "FX 1"},
        {"pad effect on a keygroup program", padFxOnKeys, 1, "FX 1"},
        {"pad level on a keygroup program", slot(T::PadLevel), 1, "LEVEL"},
        {"program level without a program", slot(T::ProgramLevel), 5, "PRG VOL"},
        {"bus past 7", slot(T::BusVolume, 8), 0, "BUS VOL"},
    };
    for (auto const& c : cases) {
        // A full copy of the programs is compared after each failed set, so a partial write to a
        // pad, layer or program effect would be noticed.
        auto const before = project.programs;
        EXPECT_DOUBLE_EQ(get(c.s, ctx(c.track)), -1.0) << c.what;
        EXPECT_FALSE(set(c.s, ctx(c.track), 0.5, true)) << c.what;
        EXPECT_TRUE(project.programs == before) << c.what;
        EXPECT_EQ(knobName(c.s, ctx(c.track)), c.knob) << c.what;
        // The dash stands for a missing parameter, so it is checked only for targets flagged as
        // effect parameters.
        if (def(c.s.t).flags & kEffectParam) {
            EXPECT_EQ(text(c.s, ctx(c.track), 0.5), "-") << c.what;
            EXPECT_NE(summary(c.s, ctx(c.track)).find(": -"), std::string::npos) << c.what;
        }
    }
}

TEST_F(QLinkTextTest, SetWithoutAddingNeverGrowsAnEffectSlot) {
    QLinkSlot s = slot(T::ProgramEffect);
    FxSlot& fx = project.programs.front().fx[0];
    fx.values.clear();
    // With room for four pairs, adding one would not allocate, so the allocation count alone could
    // not reveal it. The check that values is still empty does.
    fx.values.reserve(4);
    {
        test::AllocGuard guard;
        // A true result does not prove that anything was stored. A caller that needs the pair to
        // exist has to pass true as the last argument once, which may allocate.
        EXPECT_TRUE(set(s, ctx(), 0.5, false));  // no pair yet: reported as a change, nothing stored
        EXPECT_EQ(guard.count(), 0u);
    }
    EXPECT_TRUE(fx.values.empty());
    ASSERT_TRUE(set(s, ctx(), 0.5, true));
    ASSERT_EQ(fx.values.size(), 1u);
    // The pair exists now, so set changes it in place: true for the move from 0.5 to 0.25, then
    // false because the second call changes nothing.
    test::AllocGuard guard;
    EXPECT_TRUE(set(s, ctx(), 0.25, false));
    EXPECT_FALSE(set(s, ctx(), 0.25, false));
    EXPECT_EQ(guard.count(), 0u);
    EXPECT_EQ(fx.values.size(), 1u);
}

TEST_F(QLinkTextTest, KnobNamesAndSummaries) {
    struct Case {
        QLinkSlot s;
        char const* knob;
        char const* summary;
    };
    // For pad and trk, -1 means that the slot follows the selection. The summary then says just
    // Pad or Track, while a fixed one is named, such as B03 or Track 3.
    auto with = [](T t, int idx, int pad, int trk, bool on = false) {
        QLinkSlot s = slot(t, idx);
        s.pad = static_cast<std::int16_t>(pad);
        s.trk = static_cast<std::int16_t>(trk);
        s.on = on;
        return s;
    };
    QLinkSlot padFx = with(T::PadEffect, 0, 0, -1);
    // Stored numbers count from 0 and are shown from 1, so send 1 reads SEND 2 and track 2 reads
    // Track 3. A CC number is shown as it is. Pad 18 is 16 + 2, the third pad of bank B. The note
    // (Note On) appears only for targets that have that mode.
    Case const cases[] = {
        {slot(T::Off), "", "Off"},
        {with(T::PadTune, 0, -1, -1), "TUNE", "Pad Tune"},
        {with(T::PadLevel, 0, 18, -1), "LEVEL", "B03 Level"},
        {with(T::PadLevel, 0, 18, -1, true), "LEVEL", "B03 Level"},  // Level has no Note On mode
        {with(T::PadTune, 0, -1, -1, true), "TUNE", "Pad Tune (Note On)"},
        {with(T::PadSend, 1, -1, -1), "SEND 2", "Pad FX Send 2"},
        {padFx, "FX 1", "A01 FX 1: -"},
        {with(T::TrackVolume, 0, -1, -1), "TRK VOL", "Track Volume"},
        {with(T::TrackMute, 0, -1, 2), "TRK MUTE", "Track 3 Mute"},
        {with(T::TrackSend, 0, -1, -1), "TRK SEND 1", "Track FX Send 1"},
        {with(T::TrackEffect, 0, -1, 0), "FX 1", "Track 1 FX 1: -"},
        {with(T::BusVolume, 1, -1, -1), "BUS VOL", "Bus 2 Volume"},
        {with(T::BusEffect, 1, -1, -1), "FX 1", "Bus 2 FX 1: -"},
        {with(T::ReturnVolume, 0, -1, -1), "RET VOL", "Return 1 Volume"},
        {with(T::MainVolume, 0, -1, -1), "MAIN VOL", "Main Volume"},
        {with(T::MainEffect, 0, -1, -1), "FX 1", "Main FX 1: -"},
        {with(T::ProgramLevel, 0, -1, -1), "PRG VOL", "Program Level"},
        {with(T::ProgramPan, 0, -1, -1), "PRG PAN", "Program Pan"},
        {with(T::Tempo, 0, -1, -1), "TEMPO", "Tempo"},
        {with(T::FlexMix, 0, -1, -1), "FLEX MIX", "Flex Beat Mix"},
        {with(T::MidiCc, 74, -1, -1), "CC 74", "MIDI CC 74"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(knobName(c.s, ctx()), c.knob) << c.summary;
        EXPECT_EQ(summary(c.s, ctx()), c.summary);
    }
}

TEST(QLinkNames, PadsSlotsAndFormats) {
    struct Pads {
        int pad;
        char const* name;
    };
    // A letter covers 16 pads. Numbers outside 0 to 127 are held at the nearest end, so -5 gives
    // A01 and 300 gives H16.
    for (auto const& c : {Pads{0, "A01"}, Pads{15, "A16"}, Pads{18, "B03"}, Pads{127, "H16"}, Pads{-5, "A01"},
                          Pads{300, "H16"}})
        EXPECT_EQ(padName(c.pad), c.name) << c.pad;
    struct Rows {
        int slot;
        char const* name;
    };
    // A bank has eight rows: slider and three knobs, then the same four with SHIFT. Slot 13 is 8 +
    // 4 + 1, so bank 2, SHIFT, knob 1. The first bank is left out of the name, and slots outside 0
    // to 79 give an empty name instead of the nearest one.
    for (auto const& c : {Rows{0, "Slider"}, Rows{3, "Knob 3"}, Rows{4, "SHIFT Slider"}, Rows{13, "Bank 2 SHIFT Knob 1"},
                          Rows{79, "Bank 10 SHIFT Knob 3"}, Rows{80, ""}, Rows{-1, ""}})
        EXPECT_EQ(qlinkRowName(c.slot), c.name) << c.slot;
    // The full text would be 32 characters, "1." and 30 zeros, so exactly one is dropped. Longer
    // labels are shortened without any error.
    EXPECT_EQ(fmt("%.30f", 1.0).size(), 31u);  // cut at 31 characters
}

}  // namespace
}  // namespace orvl::qlink
