/*
 * Checks get, which turns the project value behind a Q-Link slot into a knob position from 0 to 1,
 * or -1 when the slot leads nowhere. A Ctx carries the project, sequence, selected track and pad,
 * and the effect parameter lists; a slot either follows that selection or names its own pad or
 * track. Some tests write through set and read the position back, others store a value in the
 * project directly and compare the position worked out by hand.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ListedTargets.h"
#include "sequencer/QLinkTargets.h"

namespace orvl::qlink {
namespace {

char const* const kLinFx = "test.qlink-get.lin";
char const* const kLogFx = "test.qlink-get.log";
char const* const kLockedFx = "test.qlink-get.locked";

// The ranges are chosen so that positions are easy to work out: -10 to 10 on a straight scale and
// 20 to 20000 on a logarithmic one. The ids differ from the list positions, so mixing up the two
// would show.
test::ListedTargets listEffects() {
    test::ListedTargets listed;
    std::vector<FxParam>& lin = listed.lists[kLinFx];
    lin.resize(1);
    lin[0].id = 7;
    lin[0].min = -10;
    lin[0].max = 10;
    std::vector<FxParam>& log = listed.lists[kLogFx];
    log.resize(1);
    log[0].id = 3;
    log[0].min = 20;
    log[0].max = 20000;
    log[0].logScale = true;
    std::vector<FxParam>& locked = listed.lists[kLockedFx];
    locked.resize(2);
    locked[0].id = 4;
    locked[1].id = 5;
    locked[1].automatable = false;  // its plug-in does not allow it
    return listed;
}

class QLinkGetTest : public ::testing::Test {
protected:
    // Track 0 plays a drum program and track 1 a keygroup program, so ctx(1) is the case where pad
    // targets do not resolve. Pad 9, the one ctx selects, is given layers because tune reads -1
    // without them.
    void SetUp() override {
        Program& kit = project.addProgram("Kit", ProgramType::Drum);
        kit.pads[9].layers.resize(2);
        Program& keys = project.addProgram("Keys", ProgramType::Keygroup);
        Sequence& s = project.addSequence("Seq");
        s.tracks.emplace_back().program = kit.id;
        s.tracks.emplace_back().program = keys.id;
        seq = &s;
    }
    Ctx ctx(int track = 0) { return Ctx{&project, seq, track, 9, &targets}; }
    test::ListedTargets targets = listEffects();
    // pad and trk keep their defaults, which makes the slot follow the pad and track of the Ctx.
    static QLinkSlot slot(QLinkTarget t, int idx = 0) {
        QLinkSlot s;
        s.t = code(t);
        s.idx = static_cast<std::uint8_t>(idx);
        return s;
    }
    Project project;
    Sequence* seq = nullptr;
};

// What set writes, get reads back as the same position.
TEST_F(QLinkGetTest, ReadsBackWhatSetWrote) {
    using T = QLinkTarget;
    struct Case {
        T target;
        int idx;
        double p;
    };
    Case const cases[] = {
        {T::PadLevel, 0, 0.5},     {T::PadPan, 0, 0.25},       {T::PadTune, 0, 0.75},
        {T::PadCutoff, 0, 0.4},    {T::PadResonance, 0, 0.3},  {T::PadFilterEnv, 0, 0.9},
        {T::PadAttack, 0, 0.6},    {T::PadDecay, 0, 0.2},      {T::PadRelease, 0, 0.8},
        {T::PadSend, 2, 0.35},     {T::PadStretch, 0, 0.5},    {T::PadReverse, 0, 1.0},
        {T::TrackVolume, 0, 0.45}, {T::TrackPan, 0, 0.7},      {T::TrackSend, 3, 0.15},
        {T::TrackMute, 0, 1.0},    {T::BusVolume, 7, 0.6},     {T::ReturnVolume, 3, 0.55},
        {T::MainVolume, 0, 0.65},  {T::ProgramLevel, 0, 0.3},  {T::ProgramPan, 0, 0.85},
    };
    // Reverse and mute can only read back as 0 or 1, so their cases use 1.0. Tune is stored in
    // whole semitones, and 0.75 lands exactly on +12. The tolerance leaves room for values stored
    // as float.
    for (Case const& c : cases) {
        QLinkSlot const s = slot(c.target, c.idx);
        ASSERT_TRUE(set(s, ctx(), c.p, true)) << int(c.target);
        EXPECT_NEAR(get(s, ctx()), c.p, 1e-4) << int(c.target);
    }
}

TEST_F(QLinkGetTest, LevelLawPutsUnityNearSevenTenths) {
    project.mainLevel = 1.0f;
    // The figure fits a level that grows with the square of the position: with a top of +6 dB,
    // about 2.0, unity sits near sqrt(1 / 2), about 0.71.
    EXPECT_NEAR(get(slot(QLinkTarget::MainVolume), ctx()), 0.708, 1e-3);
    project.mainLevel = 9.0f;  // above +6 dB reads as the top
    EXPECT_DOUBLE_EQ(get(slot(QLinkTarget::MainVolume), ctx()), 1.0);
}

TEST_F(QLinkGetTest, UnresolvableTargetsReadMinusOne) {
    using T = QLinkTarget;
    struct Case {
        char const* what;
        QLinkSlot s;
        Ctx c;
    };
    QLinkSlot fixedPad = slot(T::PadTune);
    fixedPad.pad = 3;  // a pad without layers
    // The sequence has two tracks, so track 5 has no mute to read.
    QLinkSlot farTrack = slot(T::TrackMute);
    farTrack.trk = 5;
    QLinkSlot farChannel = slot(T::TrackVolume);
    farChannel.trk = 127;
    Case const cases[] = {
        {"off", slot(T::Off), ctx()},
        {"tempo is the App's", slot(T::Tempo), ctx()},
        {"flex mix is the App's", slot(T::FlexMix), ctx()},
        {"MIDI CC is the App's", slot(T::MidiCc, 74), ctx()},
        {"pad target on a keygroup program", slot(T::PadLevel), ctx(1)},
        {"pad target without a sequence", slot(T::PadLevel), Ctx{&project, nullptr, 0, 9}},
        {"tune of a pad without layers", fixedPad, ctx()},
        {"pad send past 3", slot(T::PadSend, 4), ctx()},
        {"track send past 3", slot(T::TrackSend, 4), ctx()},
        {"bus past 7", slot(T::BusVolume, 8), ctx()},
        {"return past 3", slot(T::ReturnVolume, 4), ctx()},
        {"mute of a track not in the sequence", farTrack, ctx()},
        {"main volume without a project", slot(T::MainVolume), Ctx{}},
        {"program level without a program", slot(T::ProgramLevel), ctx(7)},
        {"empty effect slot", slot(T::MainEffect), ctx()},
    };
    for (Case const& c : cases) EXPECT_DOUBLE_EQ(get(c.s, c.c), -1.0) << c.what;
    // A volume belongs to a mixer channel, which exists whether or not the sequence has a track
    // there. That is why 127 resolves here while the mute of track 5 does not.
    EXPECT_GE(get(farChannel, ctx()), 0.0);  // channel 127 is the last one there is
}

TEST_F(QLinkGetTest, EffectParameterIsItsTravel) {
    project.mainFx[1].id = kLinFx;
    project.mainFx[2].id = kLogFx;
    QLinkSlot lin = slot(QLinkTarget::MainEffect);
    lin.fx = 1;
    QLinkSlot log = slot(QLinkTarget::MainEffect);
    log.fx = 2;
    // Travel on a straight scale is (5 - -10) / 20 = 0.75. The slot's set field picks the
    // parameter by its place in the list, here 0, while the value is stored under the parameter's
    // id, 7.
    project.mainFx[1].set(7, 5.0);
    EXPECT_DOUBLE_EQ(get(lin, ctx()), 0.75);
    project.mainFx[1].set(7, 50.0);  // clamped to the top
    EXPECT_DOUBLE_EQ(get(lin, ctx()), 1.0);
    // On the logarithmic scale the middle is sqrt(20 * 20000), about 632.46, not the average of
    // the two ends.
    project.mainFx[2].set(3, 632.455532);  // the geometric middle of 20..20000
    EXPECT_NEAR(get(log, ctx()), 0.5, 1e-6);
    lin.set = 1;  // past the plug-in's parameters
    EXPECT_DOUBLE_EQ(get(lin, ctx()), -1.0);
}

TEST_F(QLinkGetTest, AParameterItsPluginDoesNotLetBeAutomatedIsNoTarget) {
    project.mainFx[0].id = kLockedFx;
    QLinkSlot free = slot(QLinkTarget::MainEffect);
    QLinkSlot locked = free;
    locked.set = 1;
    EXPECT_TRUE(set(free, ctx(), 0.5, true));
    EXPECT_DOUBLE_EQ(get(free, ctx()), 0.5);
    // A locked parameter must fail in set, get and fxParam alike; if only one refused it, a knob
    // could show a value it cannot move, or move one it cannot show.
    EXPECT_FALSE(set(locked, ctx(), 0.5, true));
    EXPECT_DOUBLE_EQ(get(locked, ctx()), -1.0);
    EXPECT_EQ(project.mainFx[0].values.size(), 1u);  // only the free one was written
    EXPECT_EQ(fxParam(locked, ctx()), nullptr);
}

}  // namespace
}  // namespace orvl::qlink
