// The audio side's copy of the project shares the UI project's lists. Playing
// it and applying every kind of automation and every Q-Link target to it
// must neither copy a shared list nor allocate, nor reach the UI project.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AllocGuard.h"
#include "DeepCompare.h"
#include "ListedTargets.h"
#include "RecordingSink.h"
#include "SeqTestKit.h"
#include "model/EngineCopy.h"
#include "sequencer/QLinkTargets.h"
#include "sequencer/ApplyAutomation.h"
#include "sequencer/AutomationSink.h"
#include "sequencer/FxSlotTargets.h"
#include "sequencer/RoutingSink.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerIndex.h"

namespace orvl {
namespace {

// Every slot below carries this one id, so a single list in listed() answers for all of them.
char const* const kFx = "test.engine-copy.fx";

// Gives the slot the listed effect and stored values under 11 and 12, the two parameter ids in
// listed(), so automation finds values to change in it.
void withValues(FxSlot& slot) {
    slot.id = kFx;
    slot.set(11, 0.5);
    slot.set(12, 0.5);
}

// What the plug-in host would list for the effect.
test::ListedTargets listed() {
    std::vector<FxParam> params(2);
    params[0].id = 11;
    params[1].id = 12;
    return test::ListedTargets(kFx, params);
}

// Must build equal content on every call: the first test compares the UI project with a second
// call's result to show that nothing wrote to it.
Project uiProject() {
    Project p;
    p.bpm = 120.0;
    for (char const* name : {"Kit", "Other"}) {
        Program& kit = p.addProgram(name, ProgramType::Drum);
        for (Pad& pad : kit.pads) {
            pad.layers.resize(2);
            for (FxSlot& slot : pad.fx)
                withValues(slot);
        }
        for (FxSlot& slot : kit.fx)
            withValues(slot);
    }
    Keygroup kg;
    withValues(kg.fx[0]);
    p.addProgram("Keys", ProgramType::Keygroup).keygroups.push_back(kg);
    for (auto& c : p.channels)
        withValues(c.fx[1]);
    for (auto& b : p.buses)
        withValues(b.fx[1]);
    for (auto& r : p.returns)
        withValues(r.fx[1]);
    for (auto& f : p.mainFx)
        withValues(f);

    Sequence& s = p.addSequence("Seq");
    s.bars = 1;
    s.loopEnd = 1;
    s.tempo = {TempoChange{0, 120.0, {}}};
    for (int t = 0; t < 2; ++t) {
        Track& track = s.tracks.emplace_back();
        track.id = p.newId();
        track.program = p.programs.front().id;
        // Sixteen notes 240 ticks apart fill 3840 ticks, the single bar that loops.
        for (std::uint16_t n = 0; n < 16; ++n)
            track.events.push_back(test::noteAt(n * 240u, n, 120));
    }
    return p;
}

// One event of each kind the sequencer hands to applyAutomation, the packed
// (Q-Link style) ones for every target.
std::vector<AutoEvent> everyKind(float v) {
    std::vector<AutoEvent> events;
    std::uint32_t t = 0;
    // Each call moves the time on by 10, so the events come out in rising time order: 10, 20, 30.
    auto add = [&](std::uint32_t p, std::int16_t tg = -1) { events.push_back(test::autoAt(t += 10, p, v, tg)); };
    add(74);
    add(autotarget::kPitchBend);
    add(autotarget::kChannelPressure);
    add(autotarget::kTrackMute);
    add(autotarget::kTrackSolo);
    add(autotarget::kPadMute, 3);
    add(autotarget::kPadSolo, 3);
    for (std::uint32_t slot = 0; slot < 4; ++slot) {
        // Each effect slot has a block of 4096 codes. Slot 2 starts 8192 above the first code, and
        // the 1 added is the offset inside the block.
        add(autotarget::kPadFxFirst + slot * 4096 + 1, 5);
        add(autotarget::kProgramFxFirst + slot * 4096 + 1);
    }
    // Starts at 1, so kind 0 gets no event. The kind sits from bit 18 up, with fixed fields below
    // it: kind 3 adds 786432 + 16384 + 4096 + 1 = 806913 to the first packed code.
    for (std::uint32_t kind = 1; kind < qlink::kTargetCount; ++kind)
        add(autotarget::kPackedFirst | (kind << 18) | (1u << 14) | (1u << 12) | 1u, 6);
    add(autotarget::kProgramChange);  // last: v * 127 names a program
    return events;
}

// Applies every kind twice, at two values, as the audio thread does.
using Passes = std::vector<std::vector<AutoEvent>>;

// Built ahead of the guarded part, because these vectors allocate. The second value makes its last
// event name program 1, as 1/127 * 127 = 1; the first comes to 31.75, above the three programs
// there are.
Passes twoPasses() { return {everyKind(0.25f), everyKind(1.0f / 127.0f)}; }

// Sends each list through applyAutomation on the first track, then writes every Q-Link target
// directly, and returns the sum of the changes reported. The events come in ready made so that
// building them is not counted against the code under test.
int automateEverything(Project& engine, Passes const& kinds, FxTargets const& targets) {
    int changes = 0;
    Sequence& seq = engine.sequences.front();
    for (std::vector<AutoEvent> const& events : kinds) {
        // All events of one list share a value, so the first speaks for the rest.
        double const v = events.front().v;
        for (AutoEvent const& e : events)
            changes +=
                applyAutomation(engine, seq.tracks.front(), e, false, &targets, nullptr, nullptr, nullptr, nullptr);
        for (unsigned target = 1; target < qlink::kTargetCount; ++target) {
            QLinkSlot slot;
            slot.t = static_cast<std::uint8_t>(target);
            slot.idx = 1;
            slot.set = 1;
            // 1 - v differs from what the events just wrote: 0.75 after 0.25, and about 0.992
            // after 1/127.
            changes += qlink::set(slot, qlink::Ctx{&engine, &seq, 1, 9, &targets}, 1.0 - v, false);
        }
    }
    return changes;
}

TEST(EngineCopy, AutomationWritesWithoutCopyingOrAllocating) {
    Project const ui = uiProject();
    Project engine = engineCopyOf(ui);
    EXPECT_TRUE(engine.sequences.front().tracks.front().events.sharesBufferWith(
        ui.sequences.front().tracks.front().events))
        << "lists the audio side only reads stay shared";
    test::ListedTargets const source = listed();
    FxSlotTargets table;
    table.build(engine, source);
    // Noted after build(), which may ask the source, so that only look-ups made while automating
    // can raise the count.
    int const asked = source.lookups;
    Passes const passes = twoPasses();
    int changes = 0;
    {
        // The guard has its own scope, which keeps the comparisons further down out of its count.
        test::AllocGuard guard;
        changes = automateEverything(engine, passes, table);
        EXPECT_EQ(guard.count(), 0u);
    }
    EXPECT_EQ(source.lookups, asked) << "an effect was looked up by name on the audio side";
    // Shows that the passes really wrote something; automation that did nothing would also
    // allocate nothing.
    EXPECT_GT(changes, 40);
    EXPECT_NE(engine.sequences.front().tracks.front().program, ui.sequences.front().tracks.front().program);
    EXPECT_FALSE(engine.programs.front().pads == ui.programs.front().pads);
    EXPECT_TRUE(test::sameProject(ui, uiProject())) << "a write reached the UI project";
}

TEST(EngineCopy, APlainCopyWouldCopyPadsOnTheAudioThread) {
    Project const ui = uiProject();
    Project unprepared = ui;
    Passes const passes = twoPasses();
    test::AllocGuard guard;
    automateEverything(unprepared, passes, listed());
    EXPECT_GT(guard.count(), 0u);
}

TEST(EngineCopy, PlaybackWithAutomationAllocatesNothing) {
    Project ui = uiProject();
    Track& first = ui.sequences.front().tracks.front();
    first.automation = everyKind(0.75f);
    ui.sequences.front().seqAuto = {test::autoAt(0, autotarget::kFlexMix, 0.5f)};
    // Copied only after both automation lists are filled, since the engine plays what the copy
    // holds.
    Project engine = engineCopyOf(ui);

    test::RecordingSink recording(1 << 16);
    test::ListedTargets const source = listed();
    AutomationSink automation;
    automation.project = &engine;
    int changes = 0;
    automation.changedHook = [&changes](Track const&, AutoEvent const&) { ++changes; };
    RoutingSink routing;
    // The recording sink supplies the note count checked at the end, and the automation sink
    // writes the values into the engine's project.
    routing.sinks = {&recording, &automation};
    Sequencer s(engine);
    s.defaultSink = &routing;
    // This assignment replaces the whole index, its effect table included, so the table is built
    // after it and before any block is processed.
    s.index = buildSequencerIndex(engine);
    s.index.fx.build(engine, source);
    automation.targets = &s.index.fx;
    s.indexProject = &engine;
    s.setSequence(engine.sequences.front().id);
    s.playing = true;
    {
        test::AllocGuard guard;
        // 1000 blocks of 256 samples at 48000 last 5.33 s. A bar at 120 BPM lasts 2 s, so the loop
        // wraps twice.
        for (int b = 0; b < 1000; ++b)  // past the loop's end more than once
            s.process(256, 48000, routing);
        EXPECT_EQ(guard.count(), 0u);
    }
    EXPECT_GT(changes, 20);
    // Two tracks of 16 notes give 32 in one pass, so more than 32 proves that playback went round
    // the loop.
    EXPECT_GT(recording.of(test::RecordingSink::Kind::NoteOn).size(), 32u);
    EXPECT_TRUE(engine.sequences.front().tracks.front().events.sharesBufferWith(first.events));
}

}  // namespace
}  // namespace orvl
