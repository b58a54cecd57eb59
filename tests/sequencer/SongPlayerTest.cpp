/*
 * Covers stepping through a song and converting it into one long sequence. The first tests call
 * advance() and nextSequence() by hand and read the player's step, pass and skip; a null project
 * pointer means that no song plays. The convert() tests check how steps are laid end to end and
 * that a refused song changes nothing. The last test joins both halves: random songs are played in
 * song mode and as converted sequences, and the note-ons must match.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "AllocGuard.h"
#include "DeepCompare.h"
#include "SeqTestKit.h"
#include "sequencer/SongPlayer.h"
#include "sequencer/TimeBase.h"

using namespace orvl;
using test::autoAt;
using test::noteAt;

namespace {

// Tests keep the returned reference while adding more sequences, so they depend on addSequence()
// leaving earlier ones in place.
Sequence& addSeq(Project& p, char const* name, int bars, TimeSignature sig = {}) {
    Sequence& s = p.addSequence(name);
    s.bars = static_cast<std::uint16_t>(bars);
    s.num = sig.num;
    s.den = sig.den;
    s.loopEnd = static_cast<std::uint32_t>(bars);
    return s;
}

// Callers finish with the returned track before adding another to the same sequence, so nothing
// depends on tracks staying in place as the list grows.
Track& addTrack(Project& p, Sequence& s, std::uint32_t program = 0, std::int8_t type = 0) {
    Track& t = s.tracks.emplace_back();
    t.id = p.newId();
    t.program = program;
    t.type = type;
    return t;
}

Song songOf(std::vector<SongStep> steps) {
    Song s;
    s.name = "Song";
    s.steps = std::move(steps);
    return s;
}

// A step with 0 passes is the end, so without a chosen last step the range stops at index 1. Wrong
// values are clamped, not refused: 9 becomes 3, and the last step is raised with it from 1 to 3. A
// last step set by hand may lie on the end step, as index 2 does.
TEST(SongLoopRange, FollowsTheSongsLoopSettings) {
    Song s = songOf({{1, 2}, {1, 1}, {1, 0}, {1, 3}});
    EXPECT_FALSE(songLoopRange(s));
    s.loop = true;
    auto r = songLoopRange(s);  // to the last step before the end
    ASSERT_TRUE(r);
    EXPECT_EQ(r->first, 0);
    EXPECT_EQ(r->last, 1);
    s.loopFirst = 9;
    s.loopLast = 1;
    r = songLoopRange(s);
    EXPECT_EQ(r->first, 3);
    EXPECT_EQ(r->last, 3);
    s.loopFirst = -4;
    s.loopLast = 2;
    r = songLoopRange(s);
    EXPECT_EQ(r->first, 0);
    EXPECT_EQ(r->last, 2);
    EXPECT_FALSE(songLoopRange(Song{}));
}

// advance() leaves the step however many passes are due, and resets pass and skip for the new one.
// Running off the last step clears project, so it has to be set again before the player can go on.
TEST(SongPlayer, AdvanceMovesThroughStepsAndLoops) {
    Project p;
    Sequence& a = addSeq(p, "A", 1);
    Sequence& b = addSeq(p, "B", 1);
    p.songs[0] = songOf({{a.id, 1}, {b.id, 2}, {a.id, 1}});
    SongPlayer player;
    player.project = &p;
    player.pass = 3;
    player.skip = true;
    EXPECT_EQ(player.advance(), &b);
    EXPECT_EQ(player.step, 1);
    EXPECT_EQ(player.pass, 1);
    EXPECT_FALSE(player.skip);
    EXPECT_EQ(player.advance(), &a);
    EXPECT_EQ(player.advance(), nullptr);  // the last step, no loop
    EXPECT_EQ(player.project, nullptr);

    p.songs[0].loop = true;
    p.songs[0].loopFirst = 1;
    player.project = &p;
    player.step = 2;
    EXPECT_EQ(player.advance(), &b);  // back to the loop's first step
    EXPECT_EQ(player.step, 1);

    // The song's loop and the player's must both be on for the last step to lead back.
    player.loop = false;  // the player does not honour the loop
    player.step = 2;
    EXPECT_EQ(player.advance(), nullptr);

    player.project = &p;
    player.song = 32;
    EXPECT_EQ(player.advance(), nullptr);
    EXPECT_EQ(player.project, nullptr);
}

// nextSequence() counts the pass first and stays while the step has passes left. A starts in pass
// 1 of 2, so the first call repeats it and the second moves to B. A hold step repeats until skip
// is set.
TEST(SongPlayer, TheNextSequenceRepeatsAStepForItsPassesHoldsItAndLeavesOnNext) {
    Project p;
    Sequence& a = addSeq(p, "A", 1);
    Sequence& b = addSeq(p, "B", 1);
    p.songs[0] = songOf({{a.id, 2}, {b.id, SongStep::kHold}});
    SongPlayer player;
    player.project = &p;
    EXPECT_EQ(player.nextSequence(), &a);  // its second pass
    EXPECT_EQ(player.pass, 2);
    EXPECT_EQ(player.nextSequence(), &b);
    EXPECT_EQ(player.step, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(player.nextSequence(), &b) << "HOLD, pass " << i;
    player.skip = true;  // NEXT
    EXPECT_EQ(player.nextSequence(), nullptr);  // the last step, no loop
    EXPECT_EQ(player.project, nullptr);
    EXPECT_EQ(player.nextSequence(), nullptr) << "no song plays";

    player.project = &p;
    // A step index outside the song stops the player.
    player.step = 7;
    EXPECT_EQ(player.nextSequence(), nullptr);
    EXPECT_EQ(player.project, nullptr);
}

TEST(SongPlayer, AdvanceSkipsDeletedSequencesAndGivesUp) {
    Project p;
    Sequence& a = addSeq(p, "A", 1);
    p.songs[1] = songOf({{a.id, 1}, {999, 1}, {a.id, 2}, {a.id, 0}, {a.id, 1}});
    SongPlayer player;
    player.project = &p;
    player.song = 1;
    // Step 1 names a missing sequence and is passed over, so a single call goes from step 0 to
    // step 2.
    EXPECT_EQ(player.advance(), &a);
    EXPECT_EQ(player.step, 2);
    EXPECT_EQ(player.advance(), nullptr);  // an End step
    EXPECT_EQ(player.step, 3);

    // Both sequences are missing and the loop is on, so the search for a playable step has to give
    // up or it would go round forever.
    p.songs[2] = songOf({{998, 1}, {999, 1}});
    p.songs[2].loop = true;
    player.project = &p;
    player.song = 2;
    player.step = 0;
    // Created after the song is set up, so that the count covers advance() alone, which must not
    // allocate.
    test::AllocGuard guard;
    EXPECT_EQ(player.advance(), nullptr);
    EXPECT_EQ(guard.count(), 0u);
    EXPECT_EQ(player.project, nullptr);
}

// A's passes start at 0 and 7680 and B at 15360, so the note at 10 lands on 10 and 7690. Tracks
// are matched by position: B's first continues A's, and its second opens a new one. The end step
// cuts off what follows, which leaves 2 * 2 + 1 = 5 bars.
TEST(SongConvert, JoinsPassesWithTheirSignaturesEventsAndTempo) {
    Project p;
    Sequence& a = addSeq(p, "A", 2);
    a.bpm = 100;
    Track& at = addTrack(p, a, 7);
    at.events = {noteAt(10, 1, 100), noteAt(7680, 9, 0)};  // the second lies past A's end
    at.automation = {autoAt(20, 7, 0.5f)};
    a.seqAuto = {autoAt(30, 0xF101, 0.5f)};
    Sequence& b = addSeq(p, "B", 1, {3, 4});
    b.bpm = 120;
    b.setTempoChange(960, 140);
    b.setTempoChange(5000, 60);  // past B's end: not copied
    Track& bt = addTrack(p, b, 7);
    bt.events = {noteAt(0, 2, 10)};
    bt.name = "Bee";
    addTrack(p, b, 8).events = {noteAt(5, 3, 0)};
    Song song = songOf({{a.id, 2}, {b.id, 1}, {a.id, 0}, {b.id, 5}});
    std::uint32_t const lastId = p.lastId;

    std::string why = "untouched";
    unsigned const id = SongPlayer::convert(p, song, "Conv", SongPlayer::kFollowFirst, &why);
    EXPECT_EQ(why, "untouched");
    Sequence const* c = p.findSequence(id);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name, "Conv");
    EXPECT_EQ(c->bars, 5);
    EXPECT_EQ(c->num, 4);
    EXPECT_EQ(c->tsig, (std::vector<SigChange>{{4, 3, 4}}));
    EXPECT_FALSE(c->loop);
    EXPECT_EQ(c->loopStart, 0u);
    EXPECT_EQ(c->loopEnd, 5u);
    EXPECT_DOUBLE_EQ(c->bpm, 100);
    // The first tempo goes into bpm and A's second pass needs no change. B's own tempo becomes a
    // change at B's start, ahead of the one copied from inside it.
    ASSERT_EQ(c->tempo.size(), 2u);
    EXPECT_EQ(c->tempo[0].t, 15360u);
    EXPECT_DOUBLE_EQ(c->tempo[0].bpm, 120);
    EXPECT_EQ(c->tempo[1].t, 15360u + 960);
    EXPECT_DOUBLE_EQ(c->tempo[1].bpm, 140);
    ASSERT_EQ(c->tracks.size(), 2u);
    Track const& t0 = c->tracks[0];
    EXPECT_EQ(t0.name, "");  // the first pass's track settings
    EXPECT_EQ(t0.program, 7u);
    std::vector<std::uint32_t> ticks;
    for (NoteEvent const& n : t0.events)
        ticks.push_back(n.t);
    EXPECT_EQ(ticks, (std::vector<std::uint32_t>{10, 7690, 15360}));
    EXPECT_EQ(t0.automation.size(), 2u);
    EXPECT_EQ(c->tracks[1].name, "");
    ASSERT_EQ(c->tracks[1].events.size(), 1u);
    EXPECT_EQ(c->tracks[1].events[0].t, 15365u);
    EXPECT_EQ(c->seqAuto.size(), 2u);
    EXPECT_EQ(c->seqAuto[1].t, 7680u + 30);
    EXPECT_GT(t0.id, lastId);
    EXPECT_GT(c->tracks[1].id, lastId);
    EXPECT_NE(t0.id, c->tracks[1].id);

    // One tempo for the whole song, or the project's master tempo: no changes, A's own tempo kept.
    song.ignoreTempo = true;
    Sequence const* one = p.findSequence(SongPlayer::convert(p, song, "One", SongPlayer::kFollowFirst));
    ASSERT_NE(one, nullptr);
    EXPECT_TRUE(one->tempo.empty());
    EXPECT_DOUBLE_EQ(one->bpm, 100);
    song.ignoreTempo = false;
    p.bpmIsMaster = true;
    Sequence const* master = p.findSequence(SongPlayer::convert(p, song, "Master", SongPlayer::kFollowFirst));
    ASSERT_NE(master, nullptr);
    EXPECT_TRUE(master->tempo.empty());
}

// The 3840-tick track is written out four times to fill the 15360-tick pass. The copies now hold
// the repeats, so the new track follows the sequence's length; with its own it would never get
// past the first copy.
TEST(SongConvert, OwnLengthTracksRepeatInsideTheirPass) {
    Project p;
    Sequence& a = addSeq(p, "A", 4);
    Track& t = addTrack(p, a, 3);
    t.lenFollows = false;
    t.len = kTicksPerBar4;
    t.events = {noteAt(100, 1, 0), noteAt(4000, 2, 0)};  // the second lies past its own length
    Sequence const* c = p.findSequence(SongPlayer::convert(p, songOf({{a.id, 1}}), "C", SongPlayer::kFollowFirst));
    ASSERT_NE(c, nullptr);
    std::vector<std::uint32_t> ticks;
    for (NoteEvent const& n : c->tracks[0].events)
        ticks.push_back(n.t);
    EXPECT_EQ(ticks, (std::vector<std::uint32_t>{100, 3940, 7780, 11620}));
    EXPECT_TRUE(c->tracks[0].lenFollows);
    EXPECT_EQ(c->tracks[0].len, 0u);
}

// The muted track's slot is filled, not closed up, so the open track keeps the index it has in A.
TEST(SongConvert, SkipMutedLeavesADefaultTrackWhereOnlyMutedOnesWere) {
    Project p;
    Sequence& a = addSeq(p, "A", 1);
    Track& muted = addTrack(p, a, 3);
    muted.mute = true;
    muted.events = {noteAt(0, 1, 0)};
    Track& open = addTrack(p, a, 4);
    open.events = {noteAt(0, 2, 0)};
    open.mute = false;
    Sequence const* c = p.findSequence(SongPlayer::convert(p, songOf({{a.id, 1}}), "C", SongPlayer::kSkipMuted));
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->tracks.size(), 2u);
    EXPECT_EQ(c->tracks[0].name, "Track 01");
    EXPECT_NE(c->tracks[0].id, 0u);
    EXPECT_TRUE(c->tracks[0].events.empty());
    EXPECT_EQ(c->tracks[1].program, 4u);
    EXPECT_EQ(c->tracks[1].events.size(), 1u);
    EXPECT_FALSE(c->tracks[1].mute);
}

// Tracks are joined by where they play, not by position. Program tracks match by program, and MIDI
// tracks by port and channel, so their programs 5 and 9 do not matter. New tracks come in order of
// first use, which puts program 6 last.
TEST(SongConvert, MergeByOutputSharesTracksOfTheSameOutput) {
    Project p;
    Sequence& a = addSeq(p, "A", 1);
    addTrack(p, a, 5).events = {noteAt(0, 1, 0)};
    Track& midiA = addTrack(p, a, 5, 2);  // a MIDI track never shares with a program track
    midiA.midiPort = 1;
    midiA.midiCh = 5;
    midiA.events = {noteAt(0, 60, 0)};
    Sequence& b = addSeq(p, "B", 1);
    Track& midiB = addTrack(p, b, 9, 2);
    midiB.midiPort = 1;
    midiB.midiCh = 5;
    midiB.events = {noteAt(10, 61, 0)};
    addTrack(p, b, 6).events = {noteAt(0, 3, 0)};
    addTrack(p, b, 5).events = {noteAt(20, 2, 0)};
    Sequence const* c = p.findSequence(SongPlayer::convert(p, songOf({{a.id, 1}, {b.id, 1}}), "C", SongPlayer::kMergeByOutput));
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->tracks.size(), 3u);
    EXPECT_EQ(c->tracks[0].events.size(), 2u);  // program 5 from both sequences
    EXPECT_EQ(c->tracks[0].events[1].t, 3840u + 20);
    EXPECT_EQ(c->tracks[1].type, 2);
    EXPECT_EQ(c->tracks[1].events.size(), 2u);  // port 1, channel 5 from both
    EXPECT_EQ(c->tracks[2].program, 6u);
}

// Each track has a program of its own, so joining by output needs 200 tracks. Joining by position
// needs 100, which is why the same song is accepted at the end.
TEST(SongConvert, MergeByOutputPastTheTrackLimitIsRefusedWithAReason) {
    Project p;
    Sequence& a = addSeq(p, "A", 1);
    Sequence& b = addSeq(p, "B", 1);
    for (std::uint32_t i = 0; i < 100; ++i) {
        addTrack(p, a, 1000 + i);
        addTrack(p, b, 2000 + i);
    }
    Project const before = p;
    Song const song = songOf({{a.id, 1}, {b.id, 1}});
    std::string why;
    EXPECT_EQ(SongPlayer::convert(p, song, "C", SongPlayer::kMergeByOutput, &why), 0u);
    EXPECT_EQ(why, "The song needs more than 128 tracks.");
    EXPECT_TRUE(test::sameProject(p, before));
    EXPECT_NE(SongPlayer::convert(p, song, "C", SongPlayer::kFollowFirst), 0u);  // 100 tracks follow the first
}

// In the second case 777 names no sequence and the end follows it, so nothing is left to play
// although a good step comes later. In the last one, 500 bars played twice make 1000, one too
// many.
TEST(SongConvert, RefusalsLeaveTheProjectAlone) {
    Project p;
    Sequence& a = addSeq(p, "A", 500);
    Sequence& b = addSeq(p, "B", 1);
    struct Case {
        char const* name;
        Song song;
        char const* why;
    } const cases[] = {
        {"a hold step", songOf({{b.id, 1}, {b.id, SongStep::kHold}}), "The song has a HOLD step."},
        {"no playable step", songOf({{777, 1}, {b.id, 0}, {b.id, 1}}), "The song has no steps."},
        {"no steps", Song{}, "The song has no steps."},
        {"longer than 999 bars", songOf({{a.id, 2}}), "The song is longer than 999 bars."},
    };
    for (Case const& c : cases) {
        Project const before = p;
        std::string why;
        EXPECT_EQ(SongPlayer::convert(p, c.song, "C", SongPlayer::kFollowFirst, &why), 0u) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
        EXPECT_TRUE(test::sameProject(p, before)) << c.name;
    }
    // A hold step after the end does not count.
    EXPECT_NE(SongPlayer::convert(p, songOf({{b.id, 1}, {b.id, 0}, {b.id, SongStep::kHold}}), "C", SongPlayer::kFollowFirst), 0u);
    while (p.sequences.size() < 128)
        p.addSequence("Filler");
    std::string why;
    EXPECT_EQ(SongPlayer::convert(p, songOf({{b.id, 1}}), "C", SongPlayer::kFollowFirst, &why), 0u);
    EXPECT_EQ(why, "there are already 128 sequences");
}

// Steps become bars: A takes bars 0 and 1, and B's two passes take 2 and 3. Looping step 1
// therefore gives 2 to 4, with the end exclusive and both passes inside.
TEST(SongConvert, TheSongLoopBecomesTheSequenceLoop) {
    Project p;
    Sequence& a = addSeq(p, "A", 2);
    Sequence& b = addSeq(p, "B", 1);
    Sequence& c = addSeq(p, "C", 3);
    Song song = songOf({{a.id, 1}, {b.id, 2}, {c.id, 1}});
    song.loop = true;
    song.loopFirst = 1;
    song.loopLast = 1;
    Sequence const* s = p.findSequence(SongPlayer::convert(p, song, "L", SongPlayer::kFollowFirst));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->bars, 7);
    EXPECT_TRUE(s->loop);
    EXPECT_EQ(s->loopStart, 2u);
    EXPECT_EQ(s->loopEnd, 4u);
    song.loopFirst = 0;
    song.loopLast = -1;  // the whole song
    Sequence const* all = p.findSequence(SongPlayer::convert(p, song, "L", SongPlayer::kFollowFirst));
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->loopStart, 0u);
    EXPECT_EQ(all->loopEnd, 7u);
}

// Song mode and the converted sequence give the same note-ons.

using NoteOn = std::tuple<std::uint64_t, std::uint16_t, std::uint8_t>;

// Records note-ons at their tick on the song's time line. The sequence tick of
// a note comes back from its frame: ticks per frame are far below the 10-tick
// steps the notes lie on.
class SongTimeSink final : public EventSink {
public:
    explicit SongTimeSink(Sequencer const& s) : s_(s) {}
    // Reverses the sequencer's tick-to-frame sum with values read from the running sequencer, so
    // it holds only during the callback. setEventFrame() must have come before the note.
    void noteOn(Track const&, Program const*, NoteEvent const& note) override {
        double const tick = s_.blockStartTick + (frame_ - s_.frameOffset) * s_.ticksPerFrame;
        auto const at = static_cast<std::uint64_t>(std::lround(tick / 10.0) * 10);
        ons.emplace_back(offset + at, note.n, note.v);
    }
    void noteOff(Track const&, Program const*, unsigned short) override {}
    void setEventFrame(unsigned f) override { frame_ = f; }

    std::vector<NoteOn> ons;
    std::uint64_t offset = 0;  // where the current sequence started on the song's time line

private:
    Sequencer const& s_;
    unsigned frame_ = 0;
};

// Both ends are included. The standard fixes the engine's numbers but not the distribution's, so a
// seed may build another project with another standard library.
int uniform(std::mt19937& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

Project randomSongProject(std::mt19937& rng) {
    Project p;
    p.bpm = uniform(rng, 80, 160);
    std::uint32_t programs[3];
    for (std::uint32_t& id : programs)
        id = p.addProgram("P", ProgramType::Drum).id;
    int const sequences = uniform(rng, 1, 4);
    for (int i = 0; i < sequences; ++i) {
        Sequence& s = addSeq(p, "S", uniform(rng, 1, 3), {static_cast<std::uint8_t>(uniform(rng, 2, 7)), 4});
        // With 0 the sequence takes the project's tempo. Steps may differ in speed, which does no
        // harm because ticks are compared and not times.
        s.bpm = uniform(rng, 0, 1) ? 0.0 : uniform(rng, 70, 170);
        s.loop = uniform(rng, 0, 1) == 1;  // song steps play whole sequences either way
        for (int k = uniform(rng, 1, 5); k > 0; --k) {
            Track& t = addTrack(p, s, programs[uniform(rng, 0, 2)], static_cast<std::int8_t>(uniform(rng, 0, 2)));
            t.midiCh = uniform(rng, 1, 3);
            if (uniform(rng, 0, 3) == 0) {
                t.lenFollows = false;
                t.len = static_cast<std::uint64_t>(uniform(rng, 1, 5)) * kTicksPerQuarter;
            }
            // The start of the bar after the last one is the sequence's length. A note can land
            // exactly there, which is past the end: in one 2/4 bar, 192 * 10 is 1920. Both ways of
            // playing must leave it out.
            std::uint32_t const length = barStart(s, s.bars);
            for (int n = uniform(rng, 0, 12); n > 0; --n)
                t.events.push_back(noteAt(static_cast<std::uint32_t>(uniform(rng, 0, static_cast<int>(length) / 10)) * 10,
                                          static_cast<std::uint16_t>(uniform(rng, 0, 30)),
                                          static_cast<std::uint32_t>(uniform(rng, 0, 100)) * 10,
                                          static_cast<std::uint8_t>(uniform(rng, 1, 127))));
        }
    }
    Song& song = p.songs[0];
    song.name = "Random";
    for (int i = uniform(rng, 1, 6); i > 0; --i) {
        // About one step in seven names a sequence that does not exist.
        std::uint32_t const seq = uniform(rng, 0, 6) == 0 ? 9999 : p.sequences[uniform(rng, 0, sequences - 1)].id;
        song.steps.push_back({seq, static_cast<std::uint16_t>(uniform(rng, 1, 3))});
    }
    // playSongMode() starts on this step's sequence without searching for a playable one, so it
    // has to exist.
    song.steps[0].seq = p.sequences[0].id;
    if (uniform(rng, 0, 3) == 0)
        song.steps.push_back({p.sequences[0].id, 0});
    return p;
}

std::vector<NoteOn> playSongMode(Project& p) {
    Sequencer s(p);
    SongTimeSink sink(s);
    SongPlayer player;
    player.project = &p;
    // The transport's song provider: repeats, then the next step.
    s.songNext = [&]() -> Sequence* {
        // current is still the sequence that has just ended, so its length is added before the
        // next one starts to send notes.
        sink.offset += barStart(*s.current, s.current->bars);
        if (!player.project)
            return nullptr;
        Song const& song = p.songs[static_cast<std::size_t>(player.song)];
        if (player.step < 0 || player.step >= static_cast<int>(song.steps.size())) {
            player.project = nullptr;
            return nullptr;
        }
        SongStep const& step = song.steps[static_cast<std::size_t>(player.step)];
        // Counted first, then compared: with rep 2 the first call makes pass 2 and repeats, the
        // second makes 3 and goes to advance(), which sets pass back to 1. A missing sequence ends
        // up there too.
        ++player.pass;
        if (step.rep >= player.pass)
            if (Sequence* again = p.findSequence(step.seq))
                return again;
        return player.advance();
    };
    s.current = p.findSequence(p.songs[0].steps[0].seq);
    s.playing = true;
    // The limit keeps a song that does not stop from hanging the test. The longest possible one, 6
    // steps of 3 passes of 3 bars in 7/4 at 70 BPM, lasts 324 seconds or 60750 blocks.
    for (int b = 0; b < 100000 && s.playing; ++b)
        s.process(256, 48000, sink);
    EXPECT_FALSE(s.playing);
    return sink.ons;
}

// The converted sequence must not loop, or playback would run into the block limit. offset stays
// 0, since its ticks are already those of the song.
std::vector<NoteOn> playSequence(Project& p, unsigned id) {
    Sequencer s(p);
    SongTimeSink sink(s);
    s.setSequence(id);
    s.playing = true;
    for (int b = 0; b < 100000 && s.playing; ++b)
        s.process(256, 48000, sink);
    EXPECT_FALSE(s.playing);
    return sink.ons;
}

TEST(SongConvert, PlaysTheSameNotesAsTheSongInSongMode) {
    std::size_t notes = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::mt19937 rng(seed);
        Project p = randomSongProject(rng);
        std::vector<NoteOn> song = playSongMode(p);
        for (auto status : {SongPlayer::kFollowFirst, SongPlayer::kMergeByOutput}) {
            unsigned const id = SongPlayer::convert(p, p.songs[0], "Converted", status);
            ASSERT_NE(id, 0u) << "seed " << seed;
            std::vector<NoteOn> converted = playSequence(p, id);
            // Sorted because notes on the same tick may come in another order once their tracks
            // are merged.
            std::sort(song.begin(), song.end());
            std::sort(converted.begin(), converted.end());
            EXPECT_EQ(converted, song) << "seed " << seed << " status " << status;
            // Takes away the sequence just converted, relying on convert() adding it at the end,
            // so both status values work on the same sequences.
            p.sequences.pop_back();
        }
        notes += song.size();
    }
    // Comparing empty lists would pass too, so the songs together must have played a fair number
    // of notes.
    EXPECT_GT(notes, 500u);
}

}  // namespace
