// Properties of playback over random sequences: note-offs pair with
// note-ons, come first at equal ticks, land where they belong whatever the
// block size, and nothing on the audio path allocates.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "AllocGuard.h"
#include "ListedTargets.h"
#include "RecordingMidiOut.h"
#include "RecordingSink.h"
#include "SeqTestKit.h"
#include "sequencer/AutomationSink.h"
#include "sequencer/MidiSink.h"
#include "sequencer/RoutingSink.h"
#include "sequencer/Sequencer.h"

using namespace orvl;
using test::RecordingSink;
using Kind = RecordingSink::Kind;

namespace {

// What a random project may contain; each test switches on what its property can bear. The flags
// also decide which random draws are made, so a seed names a project only together with its shape.
struct Shape {
    bool probability = false;  // some notes below 100 %
    bool ratchets = false;
    // Ratchets of one note on one track may overlap. Two of their hits at the
    // same tick play in the order of the repeat list, which depends on what was
    // removed from it before, and so on the block size.
    bool ratchetsShareNotes = true;
    bool ownLength = false;    // some tracks repeat by their own length
    // Without it playback has to stop by itself at the end, which the note order test relies on.
    bool loop = true;
    bool muting = false;       // mute and solo flags, both mute types
    bool tempoChanges = false;
};

// Both ends are included. The standard fixes the engine's numbers but not the distributions'
// results, so a seed may give another project with another standard library.
int uniform(std::mt19937& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
bool coin(std::mt19937& rng, double p) { return std::bernoulli_distribution(p)(rng); }

// A project with every kind of program and one random sequence (the first).
Project randomPlayProject(std::mt19937& rng, Shape shape) {
    Project p;
    p.bpm = uniform(rng, 60, 180);
    Program& kit = p.addProgram("Kit", ProgramType::Drum);
    for (Pad& pad : kit.pads)
        pad.trig = coin(rng, 0.2) ? 1 : 0;
    Program& keys = p.addProgram("Keys", ProgramType::Keygroup);
    // The groups meet at 30 and 31, so the note numbers 0 to 40 drawn below reach both.
    keys.keygroups.resize(2);
    keys.keygroups[0].hi = 30;
    keys.keygroups[1].lo = 31;
    keys.keygroups[1].trig = 1;
    Program& midi = p.addProgram("Midi", ProgramType::Midi);
    Program& plug = p.addProgram("Plug", ProgramType::Plugin);
    // The 0 beside the four ids lets a track name none of these programs, in about one draw of
    // five.
    std::uint32_t const programs[] = {kit.id, keys.id, midi.id, plug.id, 0};

    Sequence& s = p.addSequence("Random");
    s.bars = static_cast<std::uint16_t>(uniform(rng, 1, 3));
    if (s.bars > 1 && coin(rng, 0.5))
        s.tsig.push_back({1, static_cast<std::uint8_t>(uniform(rng, 2, 7)), static_cast<std::uint8_t>(coin(rng, 0.5) ? 4 : 8)});
    s.loop = shape.loop;
    // The start is at most bars - 1 and the end at least one more, so the loop is never empty.
    // With one bar it is 0 to 1.
    s.loopStart = static_cast<std::uint32_t>(uniform(rng, 0, s.bars - 1));
    s.loopEnd = static_cast<std::uint32_t>(uniform(rng, static_cast<int>(s.loopStart) + 1, s.bars));
    // Counts 3840 ticks a bar, as in 4/4, whatever the signature. It only serves to spread the
    // events, so some may lie past the real end.
    std::uint32_t const length = 3840u * s.bars;
    if (shape.tempoChanges)
        for (int i = uniform(rng, 1, 3); i > 0; --i)
            s.setTempoChange(static_cast<std::uint32_t>(uniform(rng, 0, static_cast<int>(length))), uniform(rng, 40, 240));
    int const tracks = uniform(rng, 1, 8);
    for (int i = 0; i < tracks; ++i) {
        Track& t = s.tracks.emplace_back();
        t.id = p.newId();
        t.program = programs[uniform(rng, 0, 4)];
        t.type = static_cast<std::int8_t>(uniform(rng, 0, 2));
        t.midiCh = uniform(rng, 1, 16);
        t.midiPort = uniform(rng, -1, 3);
        // Own lengths run from 960 to 5760 ticks in steps of 960, so a track's repeat need not
        // line up with the loop.
        if (shape.ownLength && coin(rng, 0.3)) {
            t.lenFollows = false;
            t.len = static_cast<std::uint64_t>(uniform(rng, 1, 6)) * 960;
        }
        if (shape.muting) {
            t.mute = coin(rng, 0.25);
            t.solo = coin(rng, 0.1);
        }
        for (int n = uniform(rng, 0, 40); n > 0; --n) {
            NoteEvent e;
            // Multiples of ten, up to 200 ticks past length. Notes are appended in no order of
            // ticks, unlike the automation below.
            e.t = static_cast<std::uint32_t>(uniform(rng, 0, static_cast<int>(length) / 10 + 20)) * 10;
            e.n = static_cast<std::uint16_t>(uniform(rng, 0, 40));
            e.v = static_cast<std::uint8_t>(uniform(rng, 1, 127));
            // About one note in seven has no length. The others last 10 to 3000 ticks, long enough
            // to overlap a later note of the same number.
            e.d = coin(rng, 0.15) ? 0 : static_cast<std::uint32_t>(uniform(rng, 1, 300)) * 10;
            if (shape.probability && coin(rng, 0.3))
                e.pr = static_cast<std::int8_t>(uniform(rng, 0, 99));
            if (shape.ratchets && coin(rng, 0.2)) {
                e.ra = static_cast<std::int8_t>(uniform(rng, 2, 9));
                // n counts down, so each ratcheted note gets a number of its own on the track,
                // from 65 to 104, clear of the 0 to 40 of the plain notes.
                if (!shape.ratchetsShareNotes)
                    e.n = static_cast<std::uint16_t>(64 + n);
            }
            t.events.push_back(e);
        }
        std::uint32_t tick = 0;
        for (int a = uniform(rng, 0, 5); a > 0; --a) {
            // The tick grows or stays the same, as a draw of 0 puts an event on the tick of the
            // one before.
            tick += static_cast<std::uint32_t>(uniform(rng, 0, 200)) * 10;
            t.automation.push_back(test::autoAt(tick, static_cast<std::uint32_t>(uniform(rng, 0, 3) == 0 ? 0x100 : 7),
                                                coin(rng, 0.5) ? 0.2f : 0.8f));
        }
    }
    return p;
}

// Plays random projects in blocks of random size, then balances each track's note-ons against its
// note-offs. The block limit can cut playback off with notes sounding, so the locate has to come
// before the counting.
TEST(SequencerInvariants, EveryNoteWithALengthGetsExactlyOneNoteOff) {
    for (unsigned seed = 1; seed <= 150; ++seed) {
        std::mt19937 rng(seed);
        Shape shape;
        shape.probability = shape.ratchets = shape.ownLength = shape.muting = shape.tempoChanges = true;
        // Drawn from the same generator as the project that follows, so moving this line changes
        // the project a seed gives.
        shape.loop = coin(rng, 0.7);
        Project project = randomPlayProject(rng, shape);
        Sequencer s(project);
        RecordingSink sink;
        s.defaultSink = &sink;
        s.muteType = static_cast<TrackMuteType>(uniform(rng, 0, 1));
        s.index = buildSequencerIndex(project);
        // Names the project the index was built from, so the two are set together.
        s.indexProject = &project;
        s.setSequence(project.sequences.front().id);
        s.playing = true;
        for (int b = 0; b < 400 && s.playing; ++b)
            s.process(static_cast<unsigned>(uniform(rng, 16, 1024)), 48000, sink);
        s.locate(0, -1);  // ends whatever still sounds
        EXPECT_TRUE(s.pending.empty());

        // A count rather than a flag, because notes of one number can overlap on a track.
        std::map<std::pair<std::uint32_t, std::uint16_t>, int> open;
        for (auto const& e : sink.events) {
            auto const key = std::make_pair(e.trackId, e.note);
            // A note without length is left out, as no note-off is owed for it.
            if (e.kind == Kind::NoteOn && e.length > 0)
                ++open[key];
            if (e.kind == Kind::NoteOff) {
                // open[key] makes an entry of 0 for a new key, so a note-off that comes before any
                // note-on fails here too.
                ASSERT_GT(open[key], 0) << "seed " << seed << ": a note-off without its note";
                --open[key];
            }
        }
        for (auto const& [key, count] : open)
            EXPECT_EQ(count, 0) << "seed " << seed << " track " << key.first << " note " << key.second;
    }
}

// Checks, at every note-on of a track, that the track's notes due by then have ended.
class OrderCheckSink final : public EventSink {
public:
    // A note that ends on the very tick this one starts counts as late: one at 0 with length 480
    // must be off before a note-on at 480. The new note is added after the check, so it is not
    // held against itself.
    void noteOn(Track const& track, Program const*, NoteEvent const& note) override {
        auto& due = open[track.id];
        for (auto const& [n, off] : due) {
            if (off <= note.t)
                ++late;
        }
        if (note.d > 0)
            due.emplace_back(note.n, static_cast<std::uint64_t>(note.t) + note.d);
        ++ons;
    }
    void noteOff(Track const& track, Program const*, unsigned short note) override {
        // The note's earliest instance: later ones were either cut together or are still due.
        auto& due = open[track.id];
        auto best = due.end();
        for (auto it = due.begin(); it != due.end(); ++it)
            if (it->first == note && (best == due.end() || it->second < best->second))
                best = it;
        // No note of this number is still due on the track, so this note-off is one too many.
        if (best == due.end()) {
            ++stray;
            return;
        }
        due.erase(best);
    }

    // By track id, the number of each sounding note and the sequence tick at which it should end.
    std::map<std::uint32_t, std::vector<std::pair<std::uint16_t, std::uint64_t>>> open;
    int late = 0;
    int stray = 0;
    int ons = 0;
};

// Own lengths stay off along with the loop: a track that repeats would come back to ticks already
// passed, and the end ticks kept by the sink would no longer mean anything.
TEST(SequencerInvariants, WithinATrackNoteOffsComeBeforeNoteOnsAtTheSameTick) {
    int ons = 0;
    for (unsigned seed = 1; seed <= 150; ++seed) {
        std::mt19937 rng(seed);
        Shape shape;
        shape.loop = false;  // one pass, so a note's tick is its place in the sequence
        shape.muting = true;
        Project project = randomPlayProject(rng, shape);
        Sequencer s(project);
        OrderCheckSink sink;
        s.setSequence(project.sequences.front().id);
        s.playing = true;
        // 2000 blocks of 520 frames on average last about 21 s, while three 4/4 bars at 60 BPM
        // take 12 s. The limit makes playback that never stops fail the next check instead of
        // hanging.
        for (int b = 0; b < 2000 && s.playing; ++b)
            s.process(static_cast<unsigned>(uniform(rng, 16, 1024)), 48000, sink);
        EXPECT_FALSE(s.playing);
        EXPECT_EQ(sink.late, 0) << "seed " << seed;
        EXPECT_EQ(sink.stray, 0) << "seed " << seed;
        ons += sink.ons;
    }
    // Keeps the test from passing with next to nothing played.
    EXPECT_GT(ons, 1000);
}

// Per track and key, the frames at which that key's events land.
using Streams = std::map<std::tuple<std::uint32_t, int, std::uint32_t>, std::vector<std::uint64_t>>;

// Each run gets its own Sequencer, index and sink, so nothing carries over from one block size to
// the next. totalFrames should be a multiple of blockFrames, since the division drops any
// remainder.
Streams playInBlocks(Project& project, unsigned blockFrames, std::uint64_t totalFrames) {
    Sequencer s(project);
    RecordingSink sink(1 << 20);
    s.defaultSink = &sink;
    s.index = buildSequencerIndex(project);
    s.indexProject = &project;
    s.setSequence(project.sequences.front().id);
    s.playing = true;
    std::uint64_t base = 0;
    test::runBlocks(s, sink, blockFrames, static_cast<int>(totalFrames / blockFrames), 48000, &base);
    Streams streams;
    for (auto const& e : sink.events) {
        // Automation is told apart by target, notes by number. The kind is part of the key as
        // well, so a target and a note of equal value stay in separate streams.
        std::uint32_t const key = e.kind == Kind::Automation || e.kind == Kind::SeqAutomation ? e.target : e.note;
        streams[{e.trackId, static_cast<int>(e.kind), key}].push_back(e.frame);
    }
    return streams;
}

TEST(SequencerInvariants, BlockSizeDoesNotMoveEventsByMoreThanAFrame) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::mt19937 rng(seed);
        Shape shape;
        shape.ratchets = shape.ownLength = shape.muting = true;
        shape.ratchetsShareNotes = false;
        shape.loop = coin(rng, 0.8);
        Project project = randomPlayProject(rng, shape);
        // 512000 frames divide evenly into blocks of 1024, 256 and 32 (500, 2000 and 16000 of
        // them), so the runs cover the same stretch.
        std::uint64_t const total = 1024 * 500;
        Streams const reference = playInBlocks(project, 1024, total);
        for (unsigned block : {32u, 256u}) {
            Streams const other = playInBlocks(project, block, total);
            // Equal sizes, with every reference key found below, mean the same set of streams, so
            // an extra one cannot slip by.
            ASSERT_EQ(other.size(), reference.size()) << "seed " << seed << " block " << block;
            for (auto const& [key, frames] : reference) {
                auto const it = other.find(key);
                ASSERT_NE(it, other.end()) << "seed " << seed;
                ASSERT_EQ(it->second.size(), frames.size()) << "seed " << seed << " block " << block;
                // Automation has no frame of its own: it applies from the start of the range that holds it.
                if (std::get<1>(key) == static_cast<int>(Kind::Automation) ||
                    std::get<1>(key) == static_cast<int>(Kind::SeqAutomation))
                    continue;
                for (std::size_t i = 0; i < frames.size(); ++i) {
                    // Signed, because an event that lands one frame earlier would wrap round in
                    // unsigned arithmetic: 99 - 100 has to give -1.
                    std::int64_t const diff = static_cast<std::int64_t>(it->second[i]) - static_cast<std::int64_t>(frames[i]);
                    EXPECT_LE(std::abs(diff), 1) << "seed " << seed << " block " << block << " event " << i;
                }
            }
        }
    }
}

char const* const kAllocFx = "test.alloc.fx";

// Overfills the sequencer's lists, then takes it through a count-in, a sequence switch, a locate
// and a song while a guard counts allocations. Projects, sinks and indexes are built before the
// guard starts, as building them may allocate.
TEST(SequencerInvariants, ProcessAllocatesNothing) {
    std::vector<FxParam> params(2);
    params[0].id = 11;
    params[1].id = 12;
    test::ListedTargets const listed(kAllocFx, params);
    std::mt19937 rng(7);
    Shape shape;
    shape.probability = shape.ratchets = shape.ownLength = shape.muting = shape.tempoChanges = true;
    Project project = randomPlayProject(rng, shape);
    Sequence& seq = project.sequences.front();
    // The first program added, which is the drum kit, so the track below plays its pads.
    Program& kit = project.programs.front();
    kit.fx[0].id = kAllocFx;
    kit.fx[0].set(11, 0.0);
    kit.pads[2].fx[1].id = kAllocFx;
    Track& t = seq.tracks.front();
    t.program = kit.id;
    t.automation = {test::autoAt(0, 0x6000, 0.3f), test::autoAt(10, 0x6001, 0.3f), test::autoAt(20, 0x3000, 0.5f, 2),
                    test::autoAt(30, 0x1000000 | (15 << 18), 0.7f), test::autoAt(40, 0x1000000 | (13 << 18) | (1 << 12), 0.2f, 2),
                    test::autoAt(50, 0x82, 0.1f), test::autoAt(60, 128, 0.9f), test::autoAt(70, 0x20E, 1.0f, 4)};
    for (std::uint16_t n = 0; n < 1100; ++n)  // more than the pending list holds
        t.events.push_back(test::noteAt(100, n, 2000));
    // 40 notes of 8 hits make 320, spread from tick 200 on.
    for (std::uint16_t n = 0; n < 40; ++n) {  // more hits than the repeat list holds
        NoteEvent e = test::noteAt(200, n, 800);
        e.ra = 8;
        t.events.push_back(e);
    }
    seq.seqAuto = {test::autoAt(0, 0xF100, 0.5f), test::autoAt(5, 0xF101, 0.5f)};
    Sequence& other = project.addSequence("Other");
    // Copies the tracks so that the load stays the same after the switch. seq is read after
    // addSequence, so this relies on the project keeping its sequences in place when one is added.
    other.tracks = seq.tracks;

    // The recording sink and MIDI output get a large size up front, because they take events while
    // the guard counts.
    RecordingSink recording(1 << 20);
    test::RecordingMidiOut out(1 << 20);
    MidiSink midi;
    midi.mode = MidiSink::kAlways;
    midi.out = &out;
    AutomationSink automation;
    automation.project = &project;
    int changes = 0;
    int flex = 0;
    // The hooks only count, and the totals at the end show that these paths really ran.
    automation.changedHook = [&changes](Track const&, AutoEvent const&) { ++changes; };
    automation.sequenceHook = [&flex](AutoEvent const&, bool) { ++flex; };
    automation.midiHook = [&changes](Track const&, int, int) { ++changes; };
    RoutingSink routing;
    routing.sinks = {&recording, &midi, &automation};

    Sequencer s(project);
    s.defaultSink = &routing;
    int clicks = 0;
    s.clickHook = [&clicks](bool) { ++clicks; };
    s.countInClicks = true;
    s.index = buildSequencerIndex(project);
    s.index.fx.build(project, listed);
    // Points into s, so it is good only while s lives.
    automation.targets = &s.index.fx;
    s.indexProject = &project;
    s.setSequence(seq.id);
    int songSteps = 0;

    test::AllocGuard guard;
    s.beginCountIn(1);
    for (int b = 0; b < 300; ++b)
        s.process(256, 48000, routing);
    s.countInClicks = false;
    s.next = &other;  // switch at the next wrap or end
    // Another block size and sample rate, so a change of both in mid-play is covered by the guard
    // too.
    for (int b = 0; b < 600; ++b)
        s.process(512, 44100, routing);
    s.locate(100, -1);
    // Gives other four times and null on the fifth call, which ends playback; a final count of 5
    // shows it is not asked again. The assignment itself runs under the guard, so the closure must
    // be stored without heap memory.
    s.songNext = [&]() -> Sequence* { return ++songSteps < 5 ? &other : nullptr; };
    for (int b = 0; b < 20000 && s.playing; ++b)
        s.process(1024, 48000, routing);
    // Read before the checks below, so that collecting the note-ons there cannot add to the count.
    EXPECT_EQ(guard.count(), 0u);
    EXPECT_GT(clicks, 0);
    EXPECT_GT(changes, 0);
    EXPECT_GT(flex, 0);
    EXPECT_EQ(songSteps, 5);
    EXPECT_GT(recording.of(Kind::NoteOn).size(), 2000u);
}

}  // namespace
