// Random edits of every kind on random projects: undo must give back the
// snapshot exactly and redo the edited project, again and again, and a whole
// history of patches must walk back to the start and forward to the end.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "DeepCompare.h"
#include "Fixtures.h"
#include "model/UndoPatch.h"

using namespace orvl;

namespace {

// Both ends are included, and lo must not be greater than hi. Callers that derive hi from a list's
// size therefore check for an empty list first.
int uniform(std::mt19937& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
bool coin(std::mt19937& rng, double p = 0.5) { return std::bernoulli_distribution(p)(rng); }
// On a grid of 1/256, never -0: the deep compare tells -0 from 0, the diff does not.
float unit(std::mt19937& rng) { return static_cast<float>(uniform(rng, 0, 256)) / 256.0f; }
// The integer is drawn first and then converted, so zero comes out as +0 here too.
float signedUnit(std::mt19937& rng) { return static_cast<float>(uniform(rng, -256, 256)) / 256.0f; }

// The list must not be empty: its upper bound would be -1, below the lower one.
template <class List>
std::size_t pick(std::mt19937& rng, List const& list) {
    return static_cast<std::size_t>(uniform(rng, 0, static_cast<int>(list.size()) - 1));
}
// A position from 0 to the list's size (for inserting).
template <class List>
auto slot(std::mt19937& rng, List const& list) {
    return list.begin() + uniform(rng, 0, static_cast<int>(list.size()));
}

// The new place is drawn after the item is taken out, so it is valid for the shorter list. With
// three items and the first one taken, places 0 to 2 are possible, and 0 puts it back where it
// was, so a move may change nothing.
template <class List>
void moveOne(std::mt19937& rng, List& list) {
    if (list.size() < 2)
        return;
    std::size_t const from = pick(rng, list);
    auto item = std::move(list[from]);
    list.erase(list.begin() + static_cast<long>(from));
    list.insert(slot(rng, list), std::move(item));
}

template <class List>
void removeOne(std::mt19937& rng, List& list) {
    if (!list.empty())
        list.erase(list.begin() + static_cast<long>(pick(rng, list)));
}

// Gives 0, for no sample, when the list is empty and otherwise about one time in ten. The empty
// test comes first, so pick is not reached without samples.
std::uint32_t anySampleId(std::mt19937& rng, Project const& p) {
    return p.samples.empty() || coin(rng, 0.1) ? 0 : p.samples[pick(rng, p.samples)].id;
}

// Takes its id from the project, so the project's id counter moves along with the list. The same
// pad may be drawn twice, leaving fewer pads filled than the loop count.
Program newProgram(std::mt19937& rng, Project& p) {
    Program prog(p.newId(), test::randomName(rng), coin(rng) ? ProgramType::Drum : ProgramType::Keygroup);
    for (int k = uniform(rng, 0, 6); k > 0; --k)
        prog.pads[static_cast<std::size_t>(uniform(rng, 0, 127))] = test::randomPad(rng, anySampleId(rng, p));
    if (prog.type == ProgramType::Keygroup)
        prog.keygroups.resize(static_cast<std::size_t>(uniform(rng, 1, 3)));
    return prog;
}

Track newTrack(std::mt19937& rng, Project& p) {
    std::uint32_t const prog = p.programs.empty() ? 0 : p.programs[pick(rng, p.programs)].id;
    // Now and then a track as a document brings it, without an id yet.
    std::uint32_t const id = coin(rng, 0.15) ? 0 : p.newId();
    // Several tracks in one sequence can end up with id 0, so matching them by id alone cannot
    // tell them apart.
    return test::randomTrack(rng, id, prog, uniform(rng, 0, 30));
}

Sequence newSequence(std::mt19937& rng, Project& p) {
    Sequence seq(p.newId(), test::randomName(rng));
    seq.bars = static_cast<std::uint16_t>(uniform(rng, 1, 8));
    for (int k = uniform(rng, 0, 3); k > 0; --k)
        seq.tracks.push_back(newTrack(rng, p));
    return seq;
}

// Draws a sequence first and then a track in it, so the result is null when that sequence has no
// tracks, even if others do. The pointer is good only until the track or sequence list changes.
Track* anyTrack(std::mt19937& rng, Project& p) {
    if (p.sequences.empty())
        return nullptr;
    Sequence& seq = p.sequences[pick(rng, p.sequences)];
    return seq.tracks.empty() ? nullptr : &seq.tracks[pick(rng, seq.tracks)];
}

// Inserts and moves go to random places and time changes do not reorder, so the notes are not kept
// in time order. The diff has to work from positions and contents alone.
void editNotes(std::mt19937& rng, SharedList<NoteEvent>& events) {
    switch (uniform(rng, 0, 4)) {
    case 0:  // record a few notes somewhere
        for (int k = uniform(rng, 1, 3); k > 0; --k)
            events.insert(slot(rng, events), test::randomNote(rng));
        break;
    case 1:  // erase a stretch
        if (!events.empty()) {
            std::size_t const from = pick(rng, events);
            // Cuts the stretch off at the end of the list: with 10 notes, from at 8 and a length
            // of 5, to becomes 10 and two notes go.
            std::size_t const to = std::min(events.size(), from + static_cast<std::size_t>(uniform(rng, 1, 5)));
            events.erase(events.begin() + static_cast<long>(from), events.begin() + static_cast<long>(to));
        }
        break;
    case 2:  // change a note
        if (!events.empty()) {
            // Writes in place to a list that was also copied into the step's snapshot. The
            // snapshot has to keep the old note, or the undo check would compare against edited
            // data.
            NoteEvent& n = events[pick(rng, events)];
            n.v = static_cast<std::uint8_t>(uniform(rng, 1, 127));
            n.t += 10;
            if (coin(rng, 0.3))
                n.x = "kept record";
        }
        break;
    case 3:  // move a note in the list
        moveOne(rng, events);
        break;
    default:  // a copy of a neighbour
        if (!events.empty()) {
            // Leaves two equal notes side by side. A diff cannot know which one is new, and need
            // not, as removing either gives the same list.
            std::size_t const i = pick(rng, events);
            events.insert(events.begin() + static_cast<long>(i), events[i]);
        }
        break;
    }
}

void editAutomation(std::mt19937& rng, SharedList<AutoEvent>& list) {
    switch (uniform(rng, 0, 2)) {
    case 0:
        list.insert(slot(rng, list), test::randomAutoEvent(rng, static_cast<std::uint32_t>(uniform(rng, 0, 400)) * 10));
        break;
    case 1:
        removeOne(rng, list);
        break;
    default:
        if (!list.empty())
            list[pick(rng, list)].v = unit(rng);
        break;
    }
}

void editProgram(std::mt19937& rng, Project& p, Program& prog) {
    switch (uniform(rng, 0, 5)) {
    case 0:
        prog.pads[static_cast<std::size_t>(uniform(rng, 0, 127))] = test::randomPad(rng, anySampleId(rng, p));
        break;
    case 1: {  // one layer value
        // A pad without layers gets one first, so back() has something to return; in that case the
        // edit changes the layer count as well as a value.
        Pad& pad = prog.pads[static_cast<std::size_t>(uniform(rng, 0, 127))];
        if (pad.layers.empty())
            pad.layers.emplace_back();
        pad.layers.back().gain = unit(rng);
        break;
    }
    case 2:
        prog.name = test::randomName(rng);
        prog.mute = !prog.mute;
        break;
    case 3:
        prog.fx[static_cast<std::size_t>(uniform(rng, 0, 3))] = test::randomFxSlot(rng);
        prog.level = unit(rng);
        break;
    case 4:  // keygroups
        // An empty list has to take the first branch, since pick needs at least one keygroup.
        // Otherwise about three in ten of these edits add one and the rest change an existing one.
        if (prog.keygroups.empty() || coin(rng, 0.3))
            prog.keygroups.emplace_back();
        else
            prog.keygroups[pick(rng, prog.keygroups)].hi = static_cast<std::uint8_t>(uniform(rng, 60, 127));
        break;
    default:  // the rest and a pad together
        prog.padColor[static_cast<std::size_t>(uniform(rng, 0, 127))] = static_cast<std::uint32_t>(uniform(rng, 1, 99));
        // Flipping the flag guarantees a change whatever the pad held. The pad is drawn separately
        // from the colour above, so the two usually belong to different pads.
        prog.pads[static_cast<std::size_t>(uniform(rng, 0, 127))].mute ^= true;
        break;
    }
}

void editSequence(std::mt19937& rng, Project& p, Sequence& seq) {
    // Twelve values for eleven branches: 10 and 11 both reach the default, which makes the mixed
    // track edit twice as likely as any other.
    switch (uniform(rng, 0, 11)) {
    case 0:
        seq.tracks.insert(slot(rng, seq.tracks), newTrack(rng, p));
        break;
    case 1:
        removeOne(rng, seq.tracks);
        break;
    case 2:
        moveOne(rng, seq.tracks);
        break;
    case 3:
        if (!seq.tracks.empty()) {
            Track& t = seq.tracks[pick(rng, seq.tracks)];
            t.mute = !t.mute;
            t.name = test::randomName(rng);
        }
        break;
    case 4:
        seq.bpm = uniform(rng, 600, 1800) / 10.0;
        break;
    case 5:
        seq.setTempoChange(static_cast<std::uint32_t>(uniform(rng, 0, 40)) * 96, uniform(rng, 600, 1800) / 10.0);
        break;
    case 6:
        // A sequence of one bar is left without the change, since the range from 1 to bars - 1
        // would be empty. With 4 bars the entry falls on 1, 2 or 3.
        if (seq.bars > 1)
            seq.tsig = {{static_cast<std::uint32_t>(uniform(rng, 1, seq.bars - 1)), 3, 4}};
        seq.name = test::randomName(rng);
        break;
    case 7:
        editAutomation(rng, seq.seqAuto);
        break;
    case 8:
        if (!seq.tracks.empty())
            editAutomation(rng, seq.tracks[pick(rng, seq.tracks)].automation);
        break;
    case 9:  // several tracks at once
        for (Track& t : seq.tracks)
            if (coin(rng, 0.4))
                editNotes(rng, t.events);
        break;
    default:  // a track added or removed and others changed, as explode or delete do
        // Changes the list and its items in one step, so a track's index differs before and after.
        // If a track is inserted at 1 and the old track 1 is muted, that track has to be paired as
        // 1 before and 2 after.
        if (coin(rng))
            seq.tracks.insert(slot(rng, seq.tracks), newTrack(rng, p));
        else
            removeOne(rng, seq.tracks);
        for (Track& t : seq.tracks)
            if (coin(rng, 0.4))
                t.mute = !t.mute;
        break;
    }
}

void editSamples(std::mt19937& rng, Project& p, AudioPool& pool) {
    switch (uniform(rng, 0, 6)) {
    case 0: {  // a new sample with its audio, at any place in the list
        registerSample(p, pool, test::randomAudio(rng, 1, static_cast<std::size_t>(uniform(rng, 1, 300))),
                       test::randomName(rng));
        // registerSample leaves the new sample at the back. It is taken out before the slot is
        // drawn, so the place fits the list without it and may again be the end.
        Sample s = std::move(p.samples.back());
        p.samples.pop_back();
        p.samples.insert(slot(rng, p.samples), std::move(s));
        break;
    }
    case 1:  // a sample removed, and its audio with it mostly
        if (!p.samples.empty()) {
            std::size_t const i = pick(rng, p.samples);
            // The id is read before the sample is erased below, because afterwards index i means
            // the next sample or none. About one time in five the audio stays in the pool with no
            // sample using it.
            if (coin(rng, 0.8))
                pool.erase(p.samples[i].id);
            p.samples.erase(p.samples.begin() + static_cast<long>(i));
        }
        break;
    case 2:
        moveOne(rng, p.samples);
        break;
    case 3:
        if (!p.samples.empty()) {
            Sample& s = p.samples[pick(rng, p.samples)];
            s.name = test::randomName(rng);
            s.slices.push_back(static_cast<std::uint64_t>(uniform(rng, 0, 100)));
        }
        break;
    case 4:  // new audio under an existing id (a process or a re-load)
        if (!p.samples.empty()) {
            std::uint32_t const id = p.samples[pick(rng, p.samples)].id;
            // Null when the pool has no audio for the id. If there is some, half of the edits
            // store a copy of it under the same id, so the entry is set anew although its contents
            // are equal.
            SampleAudio const* old = pool.get(id);
            pool.set(id, old && coin(rng) ? *old : test::randomAudio(rng, 2, 50));
        }
        break;
    case 5:  // temporary audio outside the project
        pool.set(kFirstReservedAudioId + static_cast<std::uint32_t>(uniform(rng, 0, 15)), test::randomAudio(rng, 1, 8));
        break;
    default:  // several samples changed, one removed
        // As with tracks, changed items and a removal fall into one step, so the samples behind
        // the removed one have to be matched at shifted positions.
        for (Sample& s : p.samples)
            if (coin(rng, 0.5))
                s.bpm = uniform(rng, 600, 1800) / 10.0;
        removeOne(rng, p.samples);
        break;
    }
}

// Works on parts of fixed size and single values. Nothing is inserted or moved here, so each index
// keeps its meaning across the step.
void editMixer(std::mt19937& rng, Project& p) {
    switch (uniform(rng, 0, 6)) {
    case 0: {
        MixChannel& ch = p.channels[static_cast<std::size_t>(uniform(rng, 0, 127))];
        ch.level = unit(rng);
        ch.fx[static_cast<std::size_t>(uniform(rng, 0, 3))] = test::randomFxSlot(rng);
        break;
    }
    case 1:
        p.buses[static_cast<std::size_t>(uniform(rng, 0, 7))].name = test::randomName(rng);
        break;
    case 2:
        p.returns[static_cast<std::size_t>(uniform(rng, 0, 3))].pan = signedUnit(rng);
        break;
    case 3:
        p.usbOuts[static_cast<std::size_t>(uniform(rng, 0, 7))].level = unit(rng);
        break;
    case 4:
        p.mainFx[static_cast<std::size_t>(uniform(rng, 0, 3))] = test::randomFxSlot(rng);
        break;
    case 5:
        p.mainComp.amount = unit(rng);
        p.mainLevel = unit(rng);
        break;
    default:
        p.mainPan = signedUnit(rng);
        break;
    }
}

void editSongsAndQLinks(std::mt19937& rng, Project& p) {
    switch (uniform(rng, 0, 4)) {
    case 0: {
        QLinkSlot& q = p.qlinks[static_cast<std::size_t>(uniform(rng, 0, kQLinkSlots - 1))];
        q.t = static_cast<std::uint8_t>(uniform(rng, 0, 30));
        q.hi = unit(rng);
        break;
    }
    case 1:
        // Bit 0 is set in every result and the draw fills bits 1 to 9: a draw of 5 gives 1 | 10,
        // which is 11.
        p.qlinkBanksOn = static_cast<std::uint16_t>(1 | (uniform(rng, 0, 511) << 1));
        p.qlinksSetUp = coin(rng);
        break;
    case 2:
        if (!p.songs.empty()) {
            Song& s = p.songs[pick(rng, p.songs)];
            s.name = test::randomName(rng);
            // A step refers to a sequence by id, so one is added only if a sequence exists. Later
            // edits may remove that sequence and leave the id behind in the song.
            if (!p.sequences.empty())
                s.steps.push_back({p.sequences[pick(rng, p.sequences)].id, 1});
        }
        break;
    case 3:  // the song count changes
        if (coin(rng) && !p.songs.empty())
            removeOne(rng, p.songs);
        else
            p.songs.insert(slot(rng, p.songs), Song{});
        break;
    default:
        if (!p.songs.empty())
            moveOne(rng, p.songs);
        break;
    }
}

void editMembers(std::mt19937& rng, Project& p) {
    switch (uniform(rng, 0, 7)) {
    case 0:
        p.name = test::randomName(rng);
        break;
    case 1:
        p.bpm = uniform(rng, 300, 3000) / 10.0;
        p.bpmIsMaster = coin(rng);
        break;
    case 2:
        // The second number is 4, 8 or 16, from shifting 4 by 0 to 2.
        p.timeSig = {static_cast<std::uint8_t>(uniform(rng, 1, 16)), static_cast<std::uint8_t>(4 << uniform(rng, 0, 2))};
        break;
    case 3:
        p.swing = unit(rng);
        p.tcSwing = unit(rng);
        p.tcStrength = unit(rng);
        p.tcShift = uniform(rng, -11, 11);
        break;
    case 4:
        p.flexTarget = uniform(rng, 0, 1);
        p.padPerform.progressionName = test::randomName(rng);
        p.padPerform.root = uniform(rng, 0, 11);
        break;
    case 5:
        if (p.stems.empty() || coin(rng, 0.3))
            p.stems.push_back({test::randomName(rng), {uniform(rng, 0, 15)}, {}});
        else
            p.stems[pick(rng, p.stems)].returns.push_back(uniform(rng, 0, 3));
        break;
    case 6:
        p.xpjSource = coin(rng) ? SharedText(test::randomName(rng)) : SharedText();
        break;
    default:
        // Takes an id and uses it for nothing, so the counter inside the project is all that moves
        // in this edit.
        p.newId();
        break;
    }
}

// Applies one edit of a random kind. It may leave everything as it was, for example when the list
// it needs is empty, so a step can turn out to hold no change at all.
void randomEdit(std::mt19937& rng, Project& p, AudioPool& pool) {
    // Weighted towards the lists, where identity, positions and runs meet.
    static double const kWeights[] = {2, 2, 1, 3, 2, 2, 4, 3, 3, 1, 1, 2};
    // Draws an index with a chance in proportion to its weight: kind 6, the sequence edit, has 4
    // of 26. The position in the table is the case number below, so a new kind needs an entry in
    // both places.
    std::discrete_distribution<int> kind(std::begin(kWeights), std::end(kWeights));
    switch (kind(rng)) {
    case 0:  // sometimes with another program changed in the same step
        p.programs.insert(slot(rng, p.programs), newProgram(rng, p));
        if (coin(rng, 0.3))
            editProgram(rng, p, p.programs[pick(rng, p.programs)]);
        break;
    case 1:
        removeOne(rng, p.programs);
        if (!p.programs.empty() && coin(rng, 0.3))
            editProgram(rng, p, p.programs[pick(rng, p.programs)]);
        break;
    case 2:
        moveOne(rng, p.programs);
        break;
    case 3:
        if (!p.programs.empty())
            editProgram(rng, p, p.programs[pick(rng, p.programs)]);
        break;
    case 4:
        if (p.sequences.size() < kMaxSequences)
            p.sequences.insert(slot(rng, p.sequences), newSequence(rng, p));
        // The list cannot be empty here: either a sequence was just inserted or the limit was
        // already reached.
        if (coin(rng, 0.3))
            editSequence(rng, p, p.sequences[pick(rng, p.sequences)]);
        break;
    case 5:
        if (coin(rng))
            removeOne(rng, p.sequences);
        else
            moveOne(rng, p.sequences);
        break;
    case 6:
        if (!p.sequences.empty())
            editSequence(rng, p, p.sequences[pick(rng, p.sequences)]);
        break;
    case 7:
        if (Track* t = anyTrack(rng, p))
            editNotes(rng, t->events);
        break;
    case 8:
        editSamples(rng, p, pool);
        break;
    case 9:
        editMixer(rng, p);
        break;
    case 10:
        editSongsAndQLinks(rng, p);
        break;
    default:
        editMembers(rng, p);
        break;
    }
}

// step is the length of the history when the state was saved, not the number of the loop's round;
// the two drift apart as steps are merged.
struct Checkpoint {
    std::size_t step;
    Project project;
    AudioPool pool;
};

}  // namespace

class UndoRandomEdits : public ::testing::TestWithParam<unsigned> {};

// One seed per test, so that they run side by side.
TEST_P(UndoRandomEdits, UndoGivesBackTheSnapshotAndRedoTheEdit) {
    // The seed fixes the project and every edit after it, so a failing seed can be run again
    // alone. The standard distributions may give other numbers with another standard library.
    std::mt19937 rng(GetParam());
    test::RandomProjectSize size;
    size.samples = uniform(rng, 0, 8);
    size.programs = uniform(rng, 0, 4);
    size.sequences = uniform(rng, 0, 5);
    size.tracks = uniform(rng, 1, 6);
    size.notes = uniform(rng, 0, 40);
    AudioPool pool;
    Project live = test::randomProject(rng, size, &pool);
    std::vector<UndoPatch> history;
    // The first entry is the state before any patch. It survives all merges, since they drop only
    // a checkpoint whose step equals the length of a history that is not empty.
    std::vector<Checkpoint> checkpoints{{0, live, pool}};
    Project previous;  // the snapshot of the newest step in the history
    AudioPool previousPool;

    for (std::size_t step = 1; step <= 100; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        Project const snapshot = live;
        AudioPool const poolSnapshot = pool;
        // One to three edits go into a single patch, so changes of different kinds, or several to
        // the same list, have to work together.
        for (int k = uniform(rng, 1, 3); k > 0; --k)
            randomEdit(rng, live, pool);
        Project const edited = live;
        AudioPool const poolEdited = pool;

        // make receives a copy it may use up, while snapshot itself stays whole for the
        // comparisons below.
        Project consumed = snapshot;
        UndoPatch patch = UndoPatch::make(consumed, live, poolSnapshot, pool);
        ASSERT_TRUE(test::sameProject(live, edited)) << "make changed the live project";

        // The middle round plays a copy: copies own all their state.
        UndoPatch const copy = patch;
        // Each round undoes and then redoes, so live and pool are back at the edited state when
        // the loop ends, which the merge and the next step rely on.
        for (int round = 0; round < 3; ++round) {
            UndoPatch const& played = round == 1 ? copy : patch;
            played.apply(live, pool, true);
            ASSERT_TRUE(test::sameProject(live, snapshot)) << "undo, round " << round;
            ASSERT_TRUE(test::samePoolEntries(pool, poolSnapshot)) << "undo, round " << round;
            played.apply(live, pool, false);
            ASSERT_TRUE(test::sameProject(live, edited)) << "redo, round " << round;
            ASSERT_TRUE(test::samePoolEntries(pool, poolEdited)) << "redo, round " << round;
        }

        // Merging into the previous step: its patch applied backwards to
        // this step's snapshot gives that step's snapshot, and one patch
        // made from there covers both steps.
        if (!history.empty() && coin(rng, 0.2)) {
            Project merged = snapshot;
            AudioPool mergedPool = poolSnapshot;
            history.back().apply(merged, mergedPool, true);
            ASSERT_TRUE(test::sameProject(merged, previous)) << "merge";
            // Replaces the patch made above. The new one leads straight from the older snapshot to
            // the live state, so a single undo passes over both steps.
            patch = UndoPatch::make(merged, live, mergedPool, pool);
            for (int round = 0; round < 2; ++round) {
                patch.apply(live, pool, true);
                ASSERT_TRUE(test::sameProject(live, previous)) << "merged undo, round " << round;
                ASSERT_TRUE(test::samePoolEntries(pool, previousPool)) << "merged undo, round " << round;
                patch.apply(live, pool, false);
                ASSERT_TRUE(test::sameProject(live, edited)) << "merged redo, round " << round;
            }
            // The state between the two steps is no longer in the history.
            if (checkpoints.back().step == history.size())
                checkpoints.pop_back();
            // The merged patch takes the place of the one removed, so the length stays the same: a
            // history of 8 drops to 7 here and is 8 again after the push below.
            history.pop_back();
        } else {
            // Done only without a merge. A merged step still begins where the older one did, so
            // previous must stay as it is for the next merge to be checked against it.
            previous = snapshot;
            previousPool = poolSnapshot;
        }
        history.push_back(std::move(patch));
        // Saves the state after the push, so the length counts the patch just added. If two of the
        // first ten steps were merged, the checkpoint is stored under 8.
        if (step % 10 == 0)
            checkpoints.push_back({history.size(), live, pool});
    }

    // The whole history back to the start, then forward to the end.
    Project const end = live;
    AudioPool const endPool = pool;
    auto cp = checkpoints.rbegin();
    for (std::size_t n = history.size(); n > 0; --n) {
        // Passes over checkpoints that lie beyond the current length. Their steps rise through the
        // list, so walking it from the back keeps pace with n counting down.
        while (cp != checkpoints.rend() && cp->step > n)
            ++cp;
        if (cp != checkpoints.rend() && cp->step == n) {
            ASSERT_TRUE(test::sameProject(live, cp->project)) << "back at " << n;
            ASSERT_TRUE(test::samePoolEntries(pool, cp->pool)) << "back at " << n;
        }
        // The comparison above comes first, because the state saved under n is the one with n
        // patches in place; this call takes the nth away.
        history[n - 1].apply(live, pool, true);
    }
    // The loop stops before n reaches 0, so the starting state is compared here.
    ASSERT_TRUE(test::sameProject(live, checkpoints.front().project));
    ASSERT_TRUE(test::samePoolEntries(pool, checkpoints.front().pool));
    // Oldest first, since each patch expects the state its predecessor left behind.
    for (UndoPatch const& patch : history)
        patch.apply(live, pool, false);
    ASSERT_TRUE(test::sameProject(live, end));
    ASSERT_TRUE(test::samePoolEntries(pool, endPool));
}

// The end of the range is not included, so the seeds are 1 to 8.
INSTANTIATE_TEST_SUITE_P(Seeds, UndoRandomEdits, ::testing::Range(1u, 9u));
