/*
 * Drives a Sequencer through blocks of audio frames and checks which calls reach the sink, in what
 * order and at which frame. A Player bundles a fixture project, a sequencer and a recording sink;
 * a test fills tracks with events, plays a tick range and usually compares the recording as text,
 * where +1@2500 is note 1 starting at frame 2500 and -1 is its end. The numbers rest on 960 ticks
 * per quarter and 25 frames per tick at 48000 frames per second, so 100 ticks are 2500 frames. The
 * text keeps the order of the calls, which is not always the order of the frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingMidiOut.h"
#include "RecordingSink.h"
#include "SeqTestKit.h"
#include "sequencer/MidiSink.h"
#include "sequencer/Sequencer.h"

using namespace orvl;
using test::autoAt;
using test::noteAt;
using test::PlayFixture;
using test::Player;
using test::RecordingSink;
using test::trace;
using Kind = RecordingSink::Kind;

namespace {

TEST(NoteEmission, NoteOffsComeBeforeNoteOnsAtTheSameTick) {
    Player p;
    // Note 1 ends at tick 100, where it also starts again, so its off must go out first or it
    // would end the new instance. Note 4 has length 0 and gets no note-off at all.
    p.f.addTrack().events = {noteAt(0, 1, 100), noteAt(0, 3, 100), noteAt(100, 1, 50), noteAt(100, 4, 0)};
    p.play(0, 200);
    EXPECT_EQ(trace(p.sink, true), "+1@0 +3@0 -1@2500 -3@2500 +1@2500 +4@2500 -1@3750");
}

TEST(NoteEmission, NoteOffsComeBeforeRatchetHitsAtTheSameTick) {
    Player p;
    NoteEvent ratchet = noteAt(0, 2, 96);
    ratchet.ra = 4;
    // Four hits in 96 ticks give a step of 24 ticks, 600 frames. Note 1 is 24 ticks long, so its
    // off falls on the same frame as the second hit and has to come before it.
    p.f.addTrack().events = {noteAt(0, 1, 24), ratchet};
    p.play(0, 200);
    EXPECT_EQ(trace(p.sink, true), "+1@0 +2@0 -2@575 -1@600 +2@600 -2@1175 +2@1200 -2@1775 +2@1800 -2@2375");
    for (auto const& e : p.sink.of(Kind::NoteOn)) {
        if (e.note == 2) {
            EXPECT_EQ(e.length, 23u);  // step 24, one tick shorter
        }
    }
}

TEST(NoteEmission, RatchetsAndProbability) {
    // With pr 0 the hit at the note's own tick drops out, but the repeats still sound. Nine hits
    // are held at eight: 96 / 8 = 12 ticks, 300 frames, with each off after 11 ticks. For length 7
    // the step rounds up to 1 tick and the hit length stays at 1 instead of dropping to 0, so the
    // last hit ends at tick 8, one past the note's own end.
    struct Case {
        char const* name;
        std::uint32_t d;
        std::int8_t ra, pr;
        char const* expected;
    } const cases[] = {
        {"failed draw silences only hit 0", 96, 4, 0, "+2@600 -2@1175 +2@1200 -2@1775 +2@1800 -2@2375"},
        {"no length plays once", 0, 4, 100, "+2@0"},
        {"nine hits are eight", 96, 9, 100,
         "+2@0 -2@275 +2@300 -2@575 +2@600 -2@875 +2@900 -2@1175 +2@1200 -2@1475 +2@1500 -2@1775 +2@1800 -2@2075 "
         "+2@2100 -2@2375"},
        {"odd lengths round up", 7, 8, 100,
         "+2@0 -2@25 +2@25 -2@50 +2@50 -2@75 +2@75 -2@100 +2@100 -2@125 +2@125 -2@150 +2@150 -2@175 +2@175 -2@200"},
        {"probability 0 without ratchet", 96, 1, 0, ""},
    };
    for (Case const& c : cases) {
        Player p;
        NoteEvent n = noteAt(0, 2, c.d);
        n.ra = c.ra;
        n.pr = c.pr;
        p.f.addTrack().events = {n};
        p.play(0, 200);
        EXPECT_EQ(trace(p.sink, true), c.expected) << c.name;
    }
}

TEST(NoteEmission, ProbabilityDrawsFollowTheSeedAndSkipCertainNotes) {
    Player p;
    Track& t = p.f.addTrack();
    // Only the twenty even notes use up a random number. If a certain note drew one too, the later
    // even notes would get other draws and the expected list would shift.
    for (std::uint32_t i = 0; i < 40; ++i) {
        NoteEvent n = noteAt(i * 10, static_cast<std::uint16_t>(i), 0);
        n.pr = i % 2 ? 100 : 50;  // the certain notes draw nothing
        t.events.push_back(n);
    }
    p.play(0, 400);
    // Every odd note plays; the even ones as the first 20 draws from the start seed fall.
    EXPECT_EQ(trace(p.sink), "+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +11 +12 +13 +14 +15 +17 +18 +19 +21 +22 +23 +24 +25 "
                             "+26 +27 +29 +31 +33 +35 +36 +37 +39");
}

TEST(NoteEmission, ARetriggeredNoteCutsItsPreviousInstanceUnlessThePadPlaysInNoteOffMode) {
    // With trig 0 the second note 1 ends the first at tick 100, frame 2500. With trig 1 both keep
    // their own ends, tick 500 (frame 12500) and tick 600 (frame 15000).
    for (std::uint8_t trig : {0, 1}) {
        Player p;
        p.f.kit->pads[1].trig = trig;
        p.f.addTrack().events = {noteAt(0, 1, 500), noteAt(100, 1, 500)};
        p.play(0, 700);
        EXPECT_EQ(trace(p.sink, true), trig == 0 ? "+1@0 -1@2500 +1@2500 -1@15000" : "+1@0 +1@2500 -1@12500 -1@15000");
    }
    // Keygroups: a keygroup holding the note in Note Off mode lets the instances overlap.
    Player k;
    k.f.kit->type = ProgramType::Keygroup;
    k.f.kit->keygroups.resize(2);
    // The keygroups split the keys at 60, so note 50 falls in the first, whose trig is left alone,
    // and note 60 in the second. Only 50 is cut at tick 100, directly before its own restart and
    // therefore after the +60 of the same tick.
    k.f.kit->keygroups[0].hi = 59;
    k.f.kit->keygroups[1].lo = 60;
    k.f.kit->keygroups[1].trig = 1;
    k.f.addTrack(1).events = {noteAt(0, 60, 500), noteAt(0, 50, 500), noteAt(100, 60, 500), noteAt(100, 50, 500)};
    k.play(0, 700);
    EXPECT_EQ(trace(k.sink), "+60 +50 +60 -50 +50 -60 -50 -60");
}

TEST(NoteEmission, MuteAndSoloHoldBackNotesOnlyForMidiOrTheEventsMuteType) {
    // Notes are held back when the track is muted, or another one is soloed, and one more thing
    // holds: muteType is 1, the track has type 2, or its program is a MIDI program. Without that
    // they still go out, and silencing them is left to the sampler.
    struct Case {
        char const* name;
        std::int8_t type;
        ProgramType program;
        TrackMuteType muteType;
        bool mute, otherSolo;
        bool plays;
    } const cases[] = {
        {"audio mute: the sampler silences", 0, ProgramType::Drum, 0, true, false, true},
        {"events mute", 0, ProgramType::Drum, 1, true, false, false},
        {"muted MIDI track", 2, ProgramType::Drum, 0, true, false, false},
        {"muted track of a MIDI program", 0, ProgramType::Midi, 0, true, false, false},
        {"solo elsewhere, audio", 0, ProgramType::Drum, 0, false, true, true},
        {"solo elsewhere, events", 1, ProgramType::Keygroup, 1, false, true, false},
        {"solo elsewhere, MIDI", 2, ProgramType::Drum, 0, false, true, false},
        {"unmuted MIDI track", 2, ProgramType::Drum, 1, false, false, true},
    };
    for (Case const& c : cases) {
        Player p;
        p.f.kit->type = c.program;
        p.s.muteType = c.muteType;
        Track& t = p.f.addTrack(c.type);
        t.mute = c.mute;
        t.events = {noteAt(0, 1, 10)};
        t.automation = {autoAt(5, 7, 0.5f)};
        Track& other = p.f.addTrack(2);
        other.solo = c.otherSolo;
        other.events = {noteAt(0, 9, 0)};
        p.play(0, 20);
        // The off of note 1 at tick 10 stands before +9 at tick 0 because the sink gets the first
        // track's share of a block before the second track's.
        EXPECT_EQ(trace(p.sink), c.plays ? "+1 -1 +9" : "+9") << c.name;
        EXPECT_EQ(p.sink.of(Kind::Automation).size(), 1u) << c.name;  // automation of a muted track still goes out
    }
}

TEST(NoteEmission, AtALoopWrapOrdinaryNotesEndAndOwnLengthNotesRingOn) {
    Player p;
    p.f.addTrack().events = {noteAt(3800, 1, 1000)};
    Track& own = p.f.addTrack();
    own.lenFollows = false;
    own.len = 1920;
    own.events = {noteAt(1860, 2, 1000)};
    // The second argument is the run position, from which own-length tracks take their phase: 3780
    // % 1920 = 1860. Note 2 therefore starts at frame 0, and note 1, ten ticks ahead at 3800, at
    // frame 250.
    p.s.locate(3790, 3780);  // the own-length track's phase is 1860
    std::uint64_t base = 0;
    test::runBlocks(p.s, p.sink, 256, 120, 48000, &base);
    // The loop ends at 3840, 50 ticks after the start, so note 1 is ended at frame 1250 instead of
    // lasting 1000 ticks. Note 2 keeps its whole length, up to frame 25000.
    EXPECT_EQ(trace(p.sink, true), "+1@250 +2@0 -1@1250 -2@25000");
}

TEST(NoteEmission, OwnLengthTracksRepeatByTheRunPosition) {
    Player p(2);
    Track& own = p.f.addTrack();
    own.lenFollows = false;
    own.len = kTicksPerQuarter;
    own.events = {noteAt(0, 1, 0), noteAt(1000, 2, 0)};  // past its own length: never plays
    own.automation = {autoAt(480, 7, 0.5f)};
    // 384 blocks of 1000 frames are 15360 ticks, which is 16 repeats of a 960-tick track, with one
    // note and one automation event in each.
    test::runBlocks(p.s, p.sink, 1000, 4 * 96);  // two passes of the 2-bar loop
    auto const ons = p.sink.of(Kind::NoteOn);
    ASSERT_EQ(ons.size(), 16u);
    for (std::size_t i = 0; i < ons.size(); ++i)
        EXPECT_NEAR(ons[i].frame, i * 960 * 25, 1) << i;
    EXPECT_EQ(p.sink.of(Kind::Automation).size(), 16u);
}

TEST(NoteEmission, ChaseSendsTheNewestEventOfEveryTarget) {
    Player p;
    Track& t = p.f.addTrack();
    // The event at 250 also has target 7, but its fourth argument sets it apart, so it counts as a
    // target of its own and does not replace the one at 200. The event at 100 is outdated and must
    // not be sent.
    t.automation = {autoAt(100, 7, 0.1f), autoAt(200, 7, 0.2f), autoAt(250, 7, 0.3f, 3), autoAt(300, 8, 0.5f),
                    autoAt(1000, 8, 0.9f)};
    p.f.seq->seqAuto = {autoAt(100, 0xF100, 0.1f), autoAt(150, 0xF101, 0.7f), autoAt(200, 0xF100, 0.2f)};
    p.s.locate(1000, -1);
    p.s.process(10, 48000, p.sink);  // less than a tick: the event at 1000 is played, not chased
    struct Seen {
        Kind kind;
        std::uint32_t tick, target;
        bool chase;
        bool operator==(Seen const&) const = default;
    };
    std::vector<Seen> seen;
    for (auto const& e : p.sink.events)
        seen.push_back({e.kind, e.tick, e.target, e.chase});
    // Chasing goes from the newest event back: 300, 250, 200 for the track, then 200 and 150 for
    // the sequence. Chased track automation is recorded with chase false; only the sequence's own
    // carries true. The last row is ordinary playback of tick 1000.
    std::vector<Seen> const expected{
        {Kind::Automation, 300, 8, false},   {Kind::Automation, 250, 7, false},
        {Kind::Automation, 200, 7, false},   {Kind::SeqAutomation, 200, 0xF100, true},
        {Kind::SeqAutomation, 150, 0xF101, true}, {Kind::Automation, 1000, 8, false},
    };
    EXPECT_EQ(seen, expected);
}

TEST(NoteEmission, ChaseBeyondSixtyFourTargetsStillSendsOnlyTheNewest) {
    Player p;
    Track& t = p.f.addTrack();
    t.automation = {autoAt(0, 1, 0.0f), autoAt(1, 1, 1.0f)};
    // Targets 2 to 65 have later events than target 1, so a search from the newest back meets 64
    // other targets first. If it then lost track of what it had sent, the older event of target 1
    // at tick 0 would go out as well.
    for (std::uint32_t k = 2; k < 66; ++k)
        t.automation.push_back(autoAt(k, k, 0.5f));
    p.s.chase(100, p.sink, true);
    auto const sent = p.sink.of(Kind::Automation);
    ASSERT_EQ(sent.size(), 65u);
    EXPECT_EQ(sent.back().target, 1u);
    EXPECT_EQ(sent.back().tick, 1u);
}

TEST(NoteEmission, AFullPendingListEndsTheEarliestNoteOrTheNewOne) {
    // The 1024 notes last 1000 to 2023 ticks and fill the list before the note at tick 10 arrives.
    // With length 5000 that note would end at 5010, so note 0, due at 1000, is ended early for it.
    // With length 5 it is itself the first to end, at tick 15, frame 375.
    for (std::uint32_t newLength : {5000u, 5u}) {
        Player p;
        Track& t = p.f.addTrack();
        t.program = 0;
        for (std::uint16_t n = 0; n < 1024; ++n)
            t.events.push_back(noteAt(0, n, 1000u + n));
        t.events.push_back(noteAt(10, 1024, newLength));
        p.play(0, 20);
        auto const offs = p.sink.of(Kind::NoteOff);
        ASSERT_EQ(offs.size(), 1u);
        if (newLength == 5000) {
            EXPECT_EQ(offs[0].note, 0);      // the one that ends first makes room
            EXPECT_EQ(offs[0].frame, 250u);  // now, at the new note's frame
        } else {
            EXPECT_EQ(offs[0].note, 1024);   // ends inside the block: at its own frame
            EXPECT_EQ(offs[0].frame, 375u);
        }
        // 1024 notes plus the new one minus the one that ended leave the list exactly full in both
        // cases.
        EXPECT_EQ(p.s.pending.size(), Sequencer::kPendingCapacity);
    }
}

TEST(NoteEmission, AFullRepeatListLosesOnlyLaterHits) {
    Player p;
    Track& t = p.f.addTrack();
    // After its first hit each note has seven more waiting, 37 * 7 = 259 in all, three more than
    // the list can hold.
    for (std::uint16_t n = 0; n < 37; ++n) {
        NoteEvent e = noteAt(0, n, 800);
        e.ra = 8;  // seven hits each, 100 ticks apart
        t.events.push_back(e);
    }
    NoteEvent quick = noteAt(0, 99, 16);
    quick.ra = 8;  // hits every 2 ticks, all inside the first block
    // This note is stored last, when the list is already full. Its hits at ticks 0, 2 and so on up
    // to 14 must still play, because a hit due inside the current block needs no lasting place in
    // the list.
    t.events.push_back(quick);
    p.play(0, 20);
    EXPECT_EQ(p.s.repeats.size(), Sequencer::kRepeatCapacity);
    std::size_t quickHits = 0;
    for (auto const& e : p.sink.of(Kind::NoteOn))
        quickHits += e.note == 99;
    EXPECT_EQ(quickHits, 8u);
    // play(0, 20) used up 500 frames. The 40 blocks that follow reach tick 820, past the last
    // repeat at tick 700 and its end at 799.
    std::uint64_t base = 500;
    test::runBlocks(p.s, p.sink, 500, 40, 48000, &base);
    // 296 hits less the three that found no place, plus the eight quick ones, make 301. The equal
    // number of note-offs shows that a lost hit leaves neither a hanging note nor a stray off.
    EXPECT_EQ(p.sink.of(Kind::NoteOn).size(), 37u * 8 - 3 + 8);
    EXPECT_EQ(p.sink.of(Kind::NoteOn).size(), p.sink.of(Kind::NoteOff).size());
}

TEST(NoteEmission, TheIndexGivesTickOrderAndIsIgnoredWhenItDoesNotFit) {
    for (int variant = 0; variant < 3; ++variant) {
        Player p;
        Track& t = p.f.addTrack();
        // The notes are stored out of tick order, and both fall in the same block, so the trace
        // tells whether the index was used (+1 +2) or the stored order (+2 +1).
        t.events = {noteAt(200, 2, 0), noteAt(100, 1, 0)};
        p.s.index = buildSequencerIndex(p.f.project);
        // An index counts only together with the address of the project it was built from; variant
        // 2 clears that address and the index is ignored.
        p.s.indexProject = &p.f.project;
        if (variant == 1)
            t.events.push_back(noteAt(300, 3, 0));  // the index was built for other notes
        if (variant == 2)
            p.s.indexProject = nullptr;  // built for another copy of the project
        p.play(0, 400);
        EXPECT_EQ(trace(p.sink), variant == 0 ? "+1 +2" : variant == 1 ? "+2 +1 +3" : "+2 +1") << variant;
    }
}

TEST(SequencerIndex, SortsEachTracksNotesByTickKeepingTheStoredOrderOfEqualTicks) {
    Project p;
    Sequence& a = p.addSequence("A");
    a.tracks.resize(2);
    a.tracks[0].events = {noteAt(50, 1, 0), noteAt(10, 2, 0), noteAt(50, 3, 0), noteAt(0, 4, 0)};
    Sequence& b = p.addSequence("B");
    Sequencer::Index const index = buildSequencerIndex(p);
    ASSERT_EQ(index.sequences, (std::vector<Sequence const*>{&a, &b}));
    ASSERT_EQ(index.slots.size(), 2u);
    ASSERT_EQ(index.slots[0].size(), 2u);
    EXPECT_TRUE(index.slots[0][1].empty());
    // Sequence B has no tracks, but it still has its entry, so positions in slots match those in
    // sequences.
    EXPECT_TRUE(index.slots[1].empty());
    std::vector<std::uint32_t> order;
    for (Sequencer::Slot const& slot : index.slots[0][0])
        order.push_back(slot.note);
    // A slot's note is a position in the track's events, not a note number. The ticks 50, 10, 50,
    // 0 sort to positions 3, 1, 0, 2; position 0 stays ahead of 2 because both are at tick 50.
    EXPECT_EQ(order, (std::vector<std::uint32_t>{3, 1, 0, 2}));
}

TEST(NoteEmission, TheReplacedTrackCallsTheHookInsteadOfPlayingForOnePass) {
    Player p;
    Track& replaced = p.f.addTrack();
    replaced.events = {noteAt(0, 1, 0), noteAt(3830, 2, 0)};
    replaced.automation = {autoAt(3835, 7, 1.0f)};
    std::uint32_t const replacedId = replaced.id;
    p.f.addTrack().events = {noteAt(3830, 3, 0)};
    std::vector<std::pair<double, double>> ranges;
    p.s.replaceHook = [&](Track const& t, double from, double to) {
        EXPECT_EQ(t.id, replacedId);
        ranges.emplace_back(from, to);
    };
    p.s.replaceTrackId = replacedId;
    p.play(3820, 30);  // wraps at 3840
    // Note 2 and the automation at 3835 fall in the replaced pass and are not sent, while note 3
    // on the other track sounds. The wrap resets the id to 0, so note 1 at the start of the next
    // pass plays normally.
    EXPECT_EQ(trace(p.sink), "+3 +1");
    EXPECT_TRUE(p.sink.of(Kind::Automation).empty());
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_DOUBLE_EQ(ranges[0].first, 3820);
    EXPECT_DOUBLE_EQ(ranges[0].second, 3840);
    EXPECT_EQ(p.s.replaceTrackId, 0u);

    // An own-length track being replaced reports its own ticks, both sides of its wrap.
    Player q;
    Track& own = q.f.addTrack();
    own.lenFollows = false;
    own.len = kTicksPerQuarter;
    own.automation = {autoAt(950, 7, 1.0f)};  // an own-length track keeps its automation
    std::vector<std::pair<double, double>> ownRanges;
    q.s.replaceHook = [&](Track const&, double from, double to) { ownRanges.emplace_back(from, to); };
    q.s.replaceTrackId = own.id;
    q.s.locate(940, -1);
    q.s.process(600, 48000, q.sink);  // 24 ticks
    // Of the 24 ticks, 20 lie before the track's own end at 960 and 4 after it, so the hook gets
    // two ranges. The track's own wrap does not end the replacing, unlike the loop wrap above.
    EXPECT_EQ(ownRanges, (std::vector<std::pair<double, double>>{{940, 960}, {0, 4}}));
    EXPECT_EQ(q.sink.of(Kind::Automation).size(), 1u);
}

TEST(NoteEmission, NoteOffsKeepTheRoutingTheNoteStartedWith) {
    Player p;
    test::RecordingMidiOut out;
    MidiSink midi;
    midi.out = &out;
    Track& t = p.f.addTrack(2);
    t.midiCh = 3;
    t.midiPort = 2;
    t.events = {noteAt(0, 60, 100)};
    p.s.locate(0, -1);
    // 100 frames are 4 ticks, enough to start the note but not to reach its end at tick 100.
    p.s.process(100, 48000, midi);
    t.midiCh = 5;  // changed while the note sounds
    t.midiPort = 1;
    p.f.seq->tracks.clear();  // even gone
    p.s.process(5000, 48000, midi);
    ASSERT_EQ(out.sent.size(), 2u);
    EXPECT_EQ(out.sent[1].ports, 2);
    // 0x82 is a note-off on channel 3, which MIDI counts from zero in the low four bits. Channel
    // and port must be kept with the sounding note, since the track has changed and then gone by
    // now; otherwise the receiver would never get the matching off.
    EXPECT_EQ(out.sent[1].data(), (std::vector<unsigned char>{0x82, 60, 0}));
}

TEST(NoteEmission, ProgramCacheFindsMovedAndMissingPrograms) {
    PlayFixture f;
    Sequencer s(f.project);
    Program& other = f.project.addProgram("Other", ProgramType::Keygroup);
    EXPECT_EQ(s.progOf(other.id), &other);
    // Asking again lets the second lookup use what the first one remembered.
    EXPECT_EQ(s.progOf(other.id), &other);
    EXPECT_EQ(s.progOf(0), nullptr);
    EXPECT_EQ(s.progOf(12345), nullptr);
    std::uint32_t const id = other.id;
    // A remembered position now points at another program or past the end, so it has to be checked
    // against the id before it is used.
    f.project.programs.pop_front();  // every position moves
    EXPECT_EQ(s.progOf(id), &f.project.programs.front());
    f.project.programs.clear();
    EXPECT_EQ(s.progOf(id), nullptr);
}

}  // namespace
