/*
 * Sends automation events through applyAutomation and AutomationSink and checks both the project
 * and the calls that come out. AutomationFixture supplies a project with two tracks and hooks that
 * only record into Calls, so a test applies an event, looks at the returned flag, then at the
 * model and the record. The flag reports a change; MIDI codes and program numbers handed to a hook
 * return false although the hook ran. An event's code selects the target, its value is a travel
 * from 0 to 1, and tg names the pad where one is needed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ListedTargets.h"
#include "SeqTestKit.h"
#include "sequencer/FxTravel.h"
#include "sequencer/ApplyAutomation.h"
#include "sequencer/AutomationSink.h"

using namespace orvl;
using test::autoAt;

namespace {

char const* const kTestFx = "test.automation.fx";

// Parameters by place: 0 linear 0..10 (id 100), 1 stepped 0..3 (id 200), 2 logarithmic 20..20000 (id 300).
std::vector<FxParam> testFx() {
    // An event's code carries the place in this list, while the slot's values and the hook use the
    // id. The two differ here, so mixing them up shows.
    FxParam linear;
    linear.id = 100;
    linear.max = 10;
    FxParam stepped;
    stepped.id = 200;
    stepped.max = 3;
    stepped.stepped = true;
    FxParam log;
    log.id = 300;
    log.min = 20;
    log.max = 20000;
    log.logScale = true;
    return {linear, stepped, log};
}

struct Calls {
    std::vector<std::pair<int, int>> midi;  // code, value
    std::vector<int> programs;
    struct Fx {
        unsigned program;
        int pad, slot;
        unsigned param;
        double value;
    };
    std::vector<Fx> fx;
    std::vector<int> qlinks;  // track indices
};

// The hooks capture this, so a fixture must stay where it was built and not be copied or moved.
// They are passed by pointer, which lets other tests hand over nullptr instead.
struct AutomationFixture : test::PlayFixture {
    test::ListedTargets targets{kTestFx, testFx()};
    Calls calls;
    ProgramHook programHook = [this](Track const&, int n) { calls.programs.push_back(n); };
    FxHook fxHook = [this](unsigned prog, int pad, int slot, unsigned param, double value) {
        calls.fx.push_back({prog, pad, slot, param, value});
    };
    MidiHook midiHook = [this](Track const&, int code, int value) { calls.midi.emplace_back(code, value); };
    QLinkHook qlinkHook = [this](int track, AutoEvent const&) { calls.qlinks.push_back(track); };

    AutomationFixture() {
        addTrack();
        addTrack();
    }
    // With index 1 as the default, a change that lands on track 0 or channel 0 cannot pass for the
    // right one.
    Track& track(int i = 1) { return seq->tracks[static_cast<std::size_t>(i)]; }
    bool apply(AutoEvent const& e, bool insert = false, int trackIndex = 1) {
        return applyAutomation(project, track(trackIndex), e, insert, &targets, &programHook, &fxHook, &midiHook,
                               &qlinkHook);
    }
};

TEST(ApplyAutomation, MidiCodesGoToTheMidiHookClampedAndRounded) {
    // Codes up to 127 and code 129 scale to 127, code 128 to 16383, with halves rounded up: 0.5 *
    // 127 = 63.5 gives 64 and 0.5 * 16383 = 8191.5 gives 8192. Travel outside 0..1 is clamped, and
    // NaN counts as 0.
    struct Case {
        std::uint32_t code;
        float v;
        int expected;
    } const cases[] = {
        {5, 1.4f, 127}, {5, -0.2f, 0}, {5, 0.5f, 64}, {127, 1.0f, 127}, {74, NAN, 0},
        {128, 0.5f, 8192}, {128, 1.0f, 16383}, {128, 0.0f, 0}, {129, 0.5f, 64}, {129, 2.0f, 127},
    };
    for (Case const& c : cases) {
        AutomationFixture f;
        EXPECT_FALSE(f.apply(autoAt(0, c.code, c.v))) << c.code;
        ASSERT_EQ(f.calls.midi.size(), 1u) << c.code;
        EXPECT_EQ(f.calls.midi[0], std::make_pair(static_cast<int>(c.code), c.expected)) << c.code << " " << c.v;
    }
}

TEST(ApplyAutomation, TrackAndPadFlagsReportOnlyRealChanges) {
    AutomationFixture f;
    Track& t = f.track();
    // The switch is on from 0.5 upward, so 0.9 after 0.5 changes nothing and 0.49 turns it off.
    EXPECT_TRUE(f.apply(autoAt(0, 0x100, 0.5f)));
    EXPECT_TRUE(t.mute);
    EXPECT_FALSE(f.apply(autoAt(0, 0x100, 0.9f)));  // the same state again
    EXPECT_TRUE(f.apply(autoAt(0, 0x100, 0.49f)));
    EXPECT_FALSE(t.mute);
    EXPECT_TRUE(f.apply(autoAt(0, 0x101, 1.0f)));
    EXPECT_TRUE(t.solo);

    EXPECT_TRUE(f.apply(autoAt(0, 0x20E, 1.0f, 3)));
    EXPECT_TRUE(f.kit->pads[3].mute);
    EXPECT_TRUE(f.apply(autoAt(0, 0x20F, 1.0f, 127)));
    EXPECT_TRUE(f.kit->pads[127].solo);
    // The pad index must lie in 0..127 and the program must be a drum program; otherwise the event
    // is dropped and the pad stays as it was.
    EXPECT_FALSE(f.apply(autoAt(0, 0x20E, 1.0f, -1)));
    EXPECT_FALSE(f.apply(autoAt(0, 0x20E, 1.0f, 128)));
    f.kit->type = ProgramType::Keygroup;
    EXPECT_FALSE(f.apply(autoAt(0, 0x20E, 1.0f, 4)));
    EXPECT_FALSE(f.kit->pads[4].mute);
    EXPECT_FALSE(f.apply(autoAt(0, 0x300, 1.0f)));  // no such target
}

TEST(ApplyAutomation, ProgramChangePicksByPositionOrCallsTheHookOnMidiTracks) {
    AutomationFixture f;
    // With the fixture's kit this makes 127 programs at positions 0 to 126. Travel 1.0 asks for
    // position 127, which exists only once Last is added.
    for (int i = 1; i < 127; ++i)
        f.project.addProgram("P", ProgramType::Drum);
    Track& t = f.track();
    EXPECT_FALSE(f.apply(autoAt(0, 0x82, 1.0f)));  // 127 programs: there is no 128th
    EXPECT_EQ(t.program, f.kit->id);
    Program& last = f.project.addProgram("Last", ProgramType::Drum);
    EXPECT_TRUE(f.apply(autoAt(0, 0x82, 1.0f)));
    EXPECT_EQ(t.program, last.id);
    EXPECT_FALSE(f.apply(autoAt(0, 0x82, 1.0f)));  // already that program
    EXPECT_TRUE(f.apply(autoAt(0, 0x82, 0.0f)));
    EXPECT_EQ(t.program, f.kit->id);
    // 1.5 * 127 is about 191, beyond the 128 programs, and is refused instead of being taken as
    // the last one.
    EXPECT_FALSE(f.apply(autoAt(0, 0x82, 1.5f)));  // not clamped: past the list
    EXPECT_TRUE(f.calls.programs.empty());

    // Either a track of type 2 or a program of type Midi is enough to send the number to the hook.
    // The track's program then stays as it is, hence the false result. Travel 0.5 arrives as 64.
    t.type = 2;
    EXPECT_FALSE(f.apply(autoAt(0, 0x82, 1.0f)));
    t.type = 0;
    f.kit->type = ProgramType::Midi;
    EXPECT_FALSE(f.apply(autoAt(0, 0x82, 0.5f)));
    EXPECT_EQ(f.calls.programs, (std::vector<int>{127, 64}));
    EXPECT_EQ(t.program, f.kit->id);
}

TEST(ApplyAutomation, EffectParametersOverwriteOrInsertAndCallTheHook) {
    AutomationFixture f;
    FxSlot& padSlot = f.kit->pads[9].fx[1];
    padSlot.id = kTestFx;
    std::uint32_t const padParam0 = 0x3000;  // pad slot 1, parameter 0

    // Not stored yet: the live engine stores nothing but reports the change.
    EXPECT_TRUE(f.apply(autoAt(0, padParam0, 0.5f, 9), false));
    EXPECT_TRUE(padSlot.values.empty());
    ASSERT_EQ(f.calls.fx.size(), 1u);
    EXPECT_EQ(f.calls.fx[0].program, f.kit->id);
    EXPECT_EQ(f.calls.fx[0].pad, 9);
    EXPECT_EQ(f.calls.fx[0].slot, 1);
    EXPECT_EQ(f.calls.fx[0].param, 100u);
    EXPECT_DOUBLE_EQ(f.calls.fx[0].value, 5.0);
    // The UI thread inserts it; the same value again is no change and no call.
    EXPECT_TRUE(f.apply(autoAt(0, padParam0, 0.5f, 9), true));
    ASSERT_EQ(padSlot.values.size(), 1u);
    EXPECT_EQ(padSlot.values[0], (std::pair<std::uint32_t, double>{100, 5.0}));
    EXPECT_FALSE(f.apply(autoAt(0, padParam0, 0.5f, 9), false));
    EXPECT_EQ(f.calls.fx.size(), 2u);
    // An id that is already stored is overwritten even without insert; only a new entry needs the
    // flag.
    EXPECT_TRUE(f.apply(autoAt(0, padParam0, 1.0f, 9), false));
    EXPECT_DOUBLE_EQ(padSlot.values[0].second, 10.0);

    // Program slot 2, the stepped and the logarithmic parameter.
    FxSlot& progSlot = f.kit->fx[2];
    progSlot.id = kTestFx;
    // Program slots lie 0x1000 apart starting at 0x6000, so 0x8001 is slot 2, place 1, and 0x8002
    // is place 2. The logarithmic one gives 20 * (20000 / 20)^0.5, about 632.46.
    EXPECT_TRUE(f.apply(autoAt(0, 0x8001, 0.5f), true));
    EXPECT_TRUE(f.apply(autoAt(0, 0x8002, 0.5f), true));
    ASSERT_EQ(progSlot.values.size(), 2u);
    EXPECT_DOUBLE_EQ(progSlot.values[0].second, 2.0);  // 1.5 rounds away from zero
    EXPECT_NEAR(progSlot.values[1].second, 20.0 * std::sqrt(1000.0), 1e-9);
    EXPECT_EQ(f.calls.fx.back().pad, -1);
    EXPECT_EQ(f.calls.fx.back().slot, 2);

    // Only the last event below may reach the hook; the refused ones must leave the count alone.
    std::size_t const calls = f.calls.fx.size();
    EXPECT_FALSE(f.apply(autoAt(0, 0x8003, 0.5f), true));      // parameter 3 does not exist
    EXPECT_FALSE(f.apply(autoAt(0, 0x6000, 0.5f), true));      // empty slot
    EXPECT_FALSE(f.apply(autoAt(0, padParam0, 0.5f, -1), true));  // no pad
    f.kit->pads[9].fx[1].id = "not.listed";
    EXPECT_FALSE(f.apply(autoAt(0, padParam0, 0.5f, 9), true));
    f.kit->type = ProgramType::Keygroup;  // pad effects need a drum program, program effects do not
    EXPECT_FALSE(f.apply(autoAt(0, 0x3001, 0.5f, 9), true));
    EXPECT_TRUE(f.apply(autoAt(0, 0x8000, 0.25f), true));
    EXPECT_EQ(f.calls.fx.size(), calls + 1);
}

// Builds a QLink address: bit 24 marks it, the kind starts at bit 18, idx at bit 14, fx at bit 12,
// and set fills the low twelve bits. Nothing is masked, so idx must stay below 16, fx below 4 and
// set below 4096, or they spill into the next field. packed(10, 2) is 0x1288000.
std::uint32_t packed(unsigned kind, unsigned idx = 0, unsigned fx = 0, unsigned set = 0) {
    return 0x1000000u | (kind << 18) | (idx << 14) | (fx << 12) | set;
}

TEST(ApplyAutomation, QLinkAddressesWriteTheTargetOfTheTrackItBelongsTo) {
    // Volumes follow a squared curve up to 1.99526 (+6 dB), so travel 0.5 gives a quarter of the
    // top. Pans run from -1 to 1, so 0.25 gives -0.5. tg is the pad for the pad kinds and -1 where
    // the track or the address alone decides. Cases without a target read a constant 0, so for
    // them only the flag and the QLink call count.
    struct Case {
        char const* name;
        std::uint32_t code;
        float v;
        std::int16_t tg;
        bool changed;
        double (*read)(AutomationFixture&);
        double expected;
    } const cases[] = {
        {"pad level", packed(1), 1.0f, 5, true, [](AutomationFixture& f) { return double(f.kit->pads[5].level); }, 1.99526},
        {"pad pan", packed(2), 0.25f, 5, true, [](AutomationFixture& f) { return double(f.kit->pads[5].pan); }, -0.5},
        {"pad tune", packed(3), 0.75f, 5, true,
         [](AutomationFixture& f) { return double(f.kit->pads[5].layers[1].semitone); }, 36},
        {"pad cutoff", packed(4), 0.5f, 5, true, [](AutomationFixture& f) { return double(f.kit->pads[5].fc); },
         20.0 * std::sqrt(1000.0)},
        {"pad resonance", packed(5), 0.3f, 0, true, [](AutomationFixture& f) { return double(f.kit->pads[0].fq); }, 0.3},
        {"pad attack", packed(7), 1.0f, 5, true, [](AutomationFixture& f) { return double(f.kit->pads[5].amp.attack); }, 30},
        {"pad release 0", packed(9), 0.0f, 5, true,
         [](AutomationFixture& f) { return double(f.kit->pads[5].amp.release); }, 0},
        {"pad send 2", packed(10, 2), 0.5f, 5, true, [](AutomationFixture& f) { return double(f.kit->pads[5].sends[2]); }, 0.5},
        {"pad send 4", packed(10, 4), 0.5f, 5, false, [](AutomationFixture&) { return 0.0; }, 0},
        {"warp stretch", packed(11), 0.5f, 5, true, [](AutomationFixture& f) { return double(f.kit->pads[5].stretch); }, 125},
        {"reverse", packed(12), 0.9f, 5, true, [](AutomationFixture& f) { return double(f.kit->pads[5].layers[0].rev); }, 1},
        {"pad fx", packed(13, 0, 3, 0), 0.2f, 6, true,
         [](AutomationFixture& f) { return f.kit->pads[6].fx[3].values.empty() ? -1.0 : f.kit->pads[6].fx[3].values[0].second; }, 2},
        {"track volume", packed(15), 1.0f, -1, true, [](AutomationFixture& f) { return double(f.project.channels[1].level); }, 1.99526},
        {"track pan", packed(16), 1.0f, -1, true, [](AutomationFixture& f) { return double(f.project.channels[1].pan); }, 1},
        {"track send", packed(17, 3), 0.4f, -1, true, [](AutomationFixture& f) { return double(f.project.channels[1].sends[3]); }, 0.4},
        {"track mute", packed(19), 0.6f, -1, true, [](AutomationFixture& f) { return double(f.track().mute); }, 1},
        {"bus volume", packed(20, 7), 0.0f, -1, true, [](AutomationFixture& f) { return double(f.project.buses[7].level); }, 0},
        {"bus 8 is none", packed(20, 8), 0.0f, -1, false, [](AutomationFixture&) { return 0.0; }, 0},
        {"return volume", packed(22, 3), 0.5f, -1, true,
         [](AutomationFixture& f) { return double(f.project.returns[3].level); }, 1.99526 * 0.25},
        {"main volume", packed(24), 0.5f, -1, true, [](AutomationFixture& f) { return double(f.project.mainLevel); }, 1.99526 * 0.25},
        {"tempo is the App's", packed(26), 0.5f, -1, false, [](AutomationFixture&) { return 0.0; }, 0},
        {"MIDI CC is the App's", packed(28, 7), 0.5f, -1, false, [](AutomationFixture&) { return 0.0; }, 0},
        {"program level", packed(29), 0.0f, -1, true, [](AutomationFixture& f) { return double(f.kit->level); }, 0},
        {"kind past 30 reads as program pan", packed(45), 0.0f, -1, true, [](AutomationFixture& f) { return double(f.kit->pan); }, -1},
    };
    for (Case const& c : cases) {
        AutomationFixture f;
        // The tune case reads layer 1, which starts at 24 semitones and must end at 36. The pad
        // effect starts from a stored 9.0, so reading 10 * 0.2 = 2 proves an overwrite.
        f.kit->pads[5].layers.resize(2);
        f.kit->pads[5].layers[1].semitone = 24;
        f.kit->pads[6].fx[3].id = kTestFx;
        f.kit->pads[6].fx[3].set(100, 9.0);
        EXPECT_EQ(f.apply(autoAt(0, c.code, c.v, c.tg)), c.changed) << c.name;
        EXPECT_NEAR(c.read(f), c.expected, 1e-4) << c.name;
        EXPECT_EQ(f.calls.qlinks, std::vector<int>{1}) << c.name;  // whatever the result
    }
}

TEST(ApplyAutomation, QLinkAddressOnATrackOutsideTheProjectDoesNothing) {
    AutomationFixture f;
    // The copy equals the track in its fields, id included, and is still refused: a track is
    // recognised by where it lives in the project, not by its contents.
    Track copy = f.track();
    EXPECT_FALSE(applyAutomation(f.project, copy, autoAt(0, packed(19), 1.0f), true, &f.targets, nullptr, nullptr,
                                 nullptr, &f.qlinkHook));
    EXPECT_FALSE(f.track().mute);
    EXPECT_FALSE(copy.mute);
    EXPECT_TRUE(f.calls.qlinks.empty());
}

TEST(ApplyAutomation, MissingOrEmptyHooksOnlySkipTheirCall) {
    AutomationFixture f;
    f.kit->fx[0].id = kTestFx;
    Track& t = f.track();
    // Its address is a non-null pointer to a hook with nothing to call, a second case to skip
    // besides nullptr.
    MidiHook empty;
    EXPECT_FALSE(
        applyAutomation(f.project, t, autoAt(0, 7, 1.0f), true, &f.targets, nullptr, nullptr, &empty, nullptr));
    EXPECT_TRUE(
        applyAutomation(f.project, t, autoAt(0, 0x6000, 1.0f), true, &f.targets, nullptr, nullptr, nullptr, nullptr));
    EXPECT_DOUBLE_EQ(f.kit->fx[0].values.at(0).second, 10.0);
    EXPECT_TRUE(applyAutomation(f.project, t, autoAt(0, packed(15), 0.0f), true, &f.targets, nullptr, nullptr, nullptr,
                                nullptr));
}

TEST(AutomationSink, InsertsOnlyWithoutAChangedHookAndReportsChanges) {
    AutomationFixture f;
    FxSlot& slot = f.kit->fx[0];
    slot.id = kTestFx;
    AutomationSink sink;
    sink.project = &f.project;
    sink.targets = &f.targets;
    sink.automation(f.track(), autoAt(0, 0x6000, 0.5f));
    ASSERT_EQ(slot.values.size(), 1u);  // offline or UI use: inserted

    slot.values.clear();
    std::vector<std::uint32_t> changed;
    // Setting changedHook does two things: it turns insertion off, and it receives the events that
    // counted as a change. 0x6000 is therefore handed on although the slot stays empty.
    sink.changedHook = [&](Track const&, AutoEvent const& e) { changed.push_back(e.p); };
    sink.automation(f.track(), autoAt(0, 0x6000, 0.5f));
    EXPECT_TRUE(slot.values.empty());  // live use: never inserted, but handed on
    sink.automation(f.track(), autoAt(0, 0x100, 1.0f));
    sink.automation(f.track(), autoAt(0, 0x100, 1.0f));  // no change, not handed on
    sink.automation(f.track(), autoAt(0, 9, 1.0f));       // MIDI codes change nothing
    EXPECT_EQ(changed, (std::vector<std::uint32_t>{0x6000, 0x100}));

    AutomationSink noProject;
    // This event would clear the mute set above; without a project the sink leaves it.
    noProject.automation(f.track(), autoAt(0, 0x100, 0.0f));
    EXPECT_TRUE(f.track().mute);
}

TEST(AutomationSink, OnlyFlexBeatCodesReachTheSequenceHook) {
    AutomationSink sink;
    std::vector<std::pair<std::uint32_t, bool>> seen;
    sink.seqAutomation(autoAt(0, 0xF100, 1.0f), false);  // no hook: ignored
    sink.sequenceHook = [&](AutoEvent const& e, bool chase) { seen.emplace_back(e.p, chase); };
    // The list includes codes just outside 0xF100..0xF102, and chase is on for 0xF101 alone, which
    // shows that the flag is passed through.
    for (std::uint32_t code : {0xF0FFu, 0xF100u, 0xF101u, 0xF102u, 0xF103u, 7u, 0x100u})
        sink.seqAutomation(autoAt(0, code, 1.0f), code == 0xF101u);
    EXPECT_EQ(seen, (std::vector<std::pair<std::uint32_t, bool>>{{0xF100, false}, {0xF101, true}, {0xF102, false}}));
}

TEST(FxFromTravel, ClampsScalesAndRounds) {
    FxParam linear;
    linear.min = 0;
    linear.max = 10;
    FxParam stepped = linear;
    stepped.max = 3;
    stepped.stepped = true;
    FxParam log;
    log.min = 20;
    log.max = 20000;
    log.logScale = true;
    // A logarithmic scale works with the ratio of max to min and so needs a minimum above zero.
    // With min 0 the parameter is treated as linear, and travel 0.5 gives 5.
    FxParam logFromZero = linear;
    logFromZero.logScale = true;
    struct Case {
        FxParam const* p;
        double travel;
        double expected;
    } const cases[] = {
        {&linear, -0.5, 0}, {&linear, 1.7, 10}, {&linear, 0.5, 5}, {&linear, NAN, 0},
        {&stepped, 0.5, 2}, {&stepped, 0.1, 0}, {&log, 0.0, 20}, {&log, 1.0, 20000},
        {&log, 0.5, 20.0 * std::sqrt(1000.0)}, {&logFromZero, 0.5, 5},
    };
    for (Case const& c : cases)
        EXPECT_NEAR(fxFromTravel(*c.p, c.travel), c.expected, 1e-9) << c.travel;
}

}  // namespace
