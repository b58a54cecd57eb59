/*
 * Checks the complete patch made from two projects and their audio pools. Changes to the sample
 * list become runs, changes to members, programs and sequences become setters in a fixed order,
 * and replaced audio objects become swaps. The local diff helper also verifies that building a
 * patch leaves the live project alone, and the round-trip helper replays the patch against project
 * and pool together. Sample lists are written as short strings, so the expected runs can be read
 * and compared as text.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "DeepCompare.h"
#include "Fixtures.h"
#include "model/FieldDiff.h"
#include "model/ProgramDiff.h"
#include "model/ProjectDiff.h"
#include "model/SequenceDiff.h"

using namespace orvl;
using undo_detail::ListSetter;

namespace {

// The pools default to empty, so tests that do not concern audio get no swaps. A copy of before
// goes to make, and the live project is compared with a copy taken just ahead of the call.
UndoPatch diff(Project const& before, Project& after, AudioPool const& poolBefore = {},
               AudioPool const& poolAfter = {}) {
    Project snapshot = before;
    Project const live = after;
    UndoPatch patch = UndoPatch::make(snapshot, after, poolBefore, poolAfter);
    EXPECT_TRUE(test::sameProject(after, live)) << "the live project was changed";
    return patch;
}

// Project and pool both start on the after side, since undo comes first. Each direction must
// restore the two together, and the repeated rounds show that the patch still holds both sides
// after being applied.
void expectRoundTrips(UndoPatch const& patch, Project const& before, Project const& after,
                      AudioPool const& poolBefore = {}, AudioPool const& poolAfter = {}) {
    Project p = after;
    AudioPool pool = poolAfter;
    for (int round = 0; round < 3; ++round) {
        patch.apply(p, pool, true);
        EXPECT_TRUE(test::sameProject(p, before)) << "undo, round " << round;
        EXPECT_TRUE(test::samePoolEntries(pool, poolBefore)) << "undo, round " << round;
        patch.apply(p, pool, false);
        EXPECT_TRUE(test::sameProject(p, after)) << "redo, round " << round;
        EXPECT_TRUE(test::samePoolEntries(pool, poolAfter)) << "redo, round " << round;
    }
}

// Samples written as letters: the letter is the id, a prime a change of contents.
std::deque<Sample> samples(std::string const& text) {
    std::deque<Sample> list;
    for (char c : text) {
        if (c == '\'') {
            // A prime modifies the sample before it, so the text must not begin with one. For
            // example, AB' gives two samples named A and B'.
            list.back().name += "'";
            continue;
        }
        Sample s;
        // The id comes from the letter alone, so B and B' share an id but differ in name. That
        // makes them one changed sample and not a removal plus an insertion.
        s.id = static_cast<std::uint32_t>(c);
        s.name = std::string(1, c);
        list.push_back(s);
    }
    return list;
}

// Names include their primes, so joining them gives back the notation that samples() reads.
std::string letters(std::vector<Sample> const& list) {
    std::string s;
    for (Sample const& x : list)
        s += x.name;
    return s;
}

// Writes each run as {index before, index after, samples before, samples after}. An empty third
// part is a pure insertion and an empty fourth part a pure removal.
std::string runsText(std::vector<UndoPatch::Run<Sample>> const& runs) {
    std::string s;
    for (auto const& r : runs) {
        s += '{';
        s += std::to_string(r.beforeIndex);
        s += ',';
        s += std::to_string(r.afterIndex);
        s += ',';
        s += letters(r.before);
        s += ',';
        s += letters(r.after);
        s += '}';
    }
    return s;
}

}  // namespace

// The same filled pool is passed for both sides, so this also shows that unchanged audio produces
// no swaps.
TEST(ProjectDiff, UnchangedProjectGivesAnEmptyPatch) {
    std::mt19937 rng(21);
    AudioPool pool;
    Project const before = test::randomProject(rng, {}, &pool);
    Project after = before;
    EXPECT_TRUE(diff(before, after, pool, pool).empty());
}

TEST(ProjectDiff, SampleRuns) {
    struct Case {
        std::string before;
        std::string after;
        std::string runs;
    };
    // Going from ABCDEF to ABCEF', D is removed at index 3 on both sides, E is unchanged, and F
    // changes at index 5 before but 4 after. Changed neighbours stay separate runs, as with A' and
    // B'. Moves are not tracked: ABCD to DABC has no matching id at either end, so the whole list
    // becomes one run. In the long case, j and k give way to X and Y as a single run between
    // samples matched from both sides.
    std::vector<Case> cases = {
        {"ABCDEF", "AB'CDE'F", "{1,1,B,B'}{4,4,E,E'}"},
        {"ABCDEF", "ABCEF'", "{3,3,D,}{5,4,F,F'}"},
        {"AB", "AXB'", "{1,1,,X}{1,2,B,B'}"},
        {"AB", "A'B'", "{0,0,A,A'}{1,1,B,B'}"},
        {"ABCD", "DABC", "{0,0,ABCD,DABC}"},
        {"ABC", "", "{0,0,ABC,}"},
        {"", "AB", "{0,0,,AB}"},
        {"abcdefghijklmnopqrst", "a'b'c'd'e'f'g'h'iXYl'm'n'o'p'q'r's't'",
         "{0,0,a,a'}{1,1,b,b'}{2,2,c,c'}{3,3,d,d'}{4,4,e,e'}{5,5,f,f'}{6,6,g,g'}{7,7,h,h'}{9,9,jk,XY}"
         "{11,11,l,l'}{12,12,m,m'}{13,13,n,n'}{14,14,o,o'}{15,15,p,p'}{16,16,q,q'}{17,17,r,r'}{18,18,s,s'}"
         "{19,19,t,t'}"},
    };
    // An insertion at the front and every sample changed: the changed pairs are
    // all found from the back, last first, and must still come out sorted.
    Case front{"", "X", "{0,0,,X}"};
    // Each pass adds one letter to both lists, primed in the second, and its expected run. The
    // inserted X shifts every after index up by one, so the first letter gives {0,1,a,a'} and the
    // last {19,20,t,t'}.
    for (int i = 0; i < 20; ++i) {
        char const c = static_cast<char>('a' + i);
        front.before += c;
        front.after += c;
        front.after += '\'';
        front.runs += '{';
        front.runs += std::to_string(i);
        front.runs += ',';
        front.runs += std::to_string(i + 1);
        front.runs += ',';
        front.runs += c;
        front.runs += ',';
        front.runs += c;
        front.runs += "'}";
    }
    cases.push_back(front);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.before + " -> " + c.after);
        Project before;
        // Both projects are otherwise default, so the sample list is their only difference and no
        // setter may appear.
        before.samples = samples(c.before);
        Project after;
        after.samples = samples(c.after);
        UndoPatch const patch = diff(before, after);
        EXPECT_EQ(runsText(patch.sampleRuns), c.runs);
        EXPECT_TRUE(patch.setters.empty());
        expectRoundTrips(patch, before, after);
    }
}

// The program list keeps its length and ids, so the ListSetter has no runs and carries a single
// element setter for position 2. The rename touches no pad, so that setter's pad list stays empty.
TEST(ProjectDiff, RenamingAProgramIsOneElementSetter) {
    std::mt19937 rng(22);
    test::RandomProjectSize size;
    size.programs = 5;
    Project const before = test::randomProject(rng, size);
    Project after = before;
    after.programs[2].name = "Renamed";
    UndoPatch const patch = diff(before, after);
    ASSERT_EQ(patch.setters.size(), 1u);
    auto const* list = patch.setters[0].target<ListSetter<Program>>();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->runs.empty());
    ASSERT_EQ(list->elements.size(), 1u);
    auto const* program = list->elements[0].target<undo_detail::ProgramSetter>();
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->beforeIndex, 2u);
    EXPECT_TRUE(program->padChanges.empty());
    expectRoundTrips(patch, before, after);
}

// Adding a sequence also takes a new id, so the patch has the id counter first and the sequence
// list second. The run starts at n, the old size, which places the insertion right after the last
// existing sequence.
TEST(ProjectDiff, AppendingASequenceIsOneRunAndTheCounter) {
    std::mt19937 rng(23);
    Project const before = test::randomProject(rng);
    Project after = before;
    after.addSequence("New");
    std::size_t const n = before.sequences.size();
    UndoPatch const patch = diff(before, after);
    ASSERT_EQ(patch.setters.size(), 2u);
    auto const* counter = patch.setters[0].target<
        undo_detail::FieldSetter<std::uint32_t, undo_detail::MemberAccess<std::uint32_t>>>();
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->before, before.lastId);
    EXPECT_EQ(counter->after, after.lastId);
    auto const* list = patch.setters[1].target<ListSetter<Sequence>>();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->elements.empty());
    ASSERT_EQ(list->runs.size(), 1u);
    EXPECT_EQ(list->runs[0].beforeIndex, n);
    EXPECT_TRUE(list->runs[0].before.empty());
    EXPECT_EQ(list->runs[0].after, std::vector<Sequence>{after.sequences.back()});
    expectRoundTrips(patch, before, after);
}

// The edits are made with the sequence first and the members last, but the patch must list bpm,
// the mixer channel, the programs and then the sequences. The order is therefore set by the diff
// and not by the edits.
TEST(ProjectDiff, SettersComeMembersThenProgramsThenSequences) {
    std::mt19937 rng(24);
    Project const before = test::randomProject(rng);
    Project after = before;
    after.sequences[1].name = "Changed";
    after.programs[0].pads[0].level = 0.5f;
    after.bpm = 99.0;
    after.channels[1].pan = 0.25f;
    UndoPatch const patch = diff(before, after);
    ASSERT_EQ(patch.setters.size(), 4u);
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // argument at the comma between the template arguments.
    EXPECT_NE((patch.setters[0].target<undo_detail::FieldSetter<double, undo_detail::MemberAccess<double>>>()),
              nullptr);
    EXPECT_NE((patch.setters[1].target<
                  undo_detail::FieldSetter<MixChannel, undo_detail::ElementAccess<decltype(Project::channels)>>>()),
              nullptr);
    EXPECT_NE(patch.setters[2].target<ListSetter<Program>>(), nullptr);
    EXPECT_NE(patch.setters[3].target<ListSetter<Sequence>>(), nullptr);
    expectRoundTrips(patch, before, after);
}

// An audio swap is recorded when the pool holds a different object under an id, even if the frames
// are the same. A null pointer on one side of a swap means the id had no audio there.
TEST(ProjectDiff, AudioSwapsComparePointersNotContents) {
    std::mt19937 rng(25);
    AudioPool poolBefore;
    Project const before = test::randomProject(rng, {}, &poolBefore);
    std::uint32_t const first = before.samples[0].id;
    std::uint32_t const second = before.samples[1].id;

    {  // new audio object with the same frames under an existing id
        Project after = before;
        AudioPool poolAfter = poolBefore;
        // Setting a copy of the existing audio creates a second object with equal frames. The
        // other entries still share their objects with the old pool, so only this id gives a swap.
        poolAfter.set(first, *poolBefore.get(first));
        UndoPatch const patch = diff(before, after, poolBefore, poolAfter);
        EXPECT_TRUE(patch.setters.empty());
        ASSERT_EQ(patch.audioSwaps.size(), 1u);
        EXPECT_EQ(patch.audioSwaps[0].id, first);
        EXPECT_EQ(patch.audioSwaps[0].before, poolBefore.share(first));
        EXPECT_EQ(patch.audioSwaps[0].after, poolAfter.share(first));
        expectRoundTrips(patch, before, after, poolBefore, poolAfter);
    }
    {  // a new sample with its audio
        Project after = before;
        AudioPool poolAfter = poolBefore;
        // Registering the sample changes the project and the pool together, so the round trip must
        // take both back and bring both forward again.
        std::uint32_t const id = registerSample(after, poolAfter, test::randomAudio(rng, 1, 20), "New");
        UndoPatch const patch = diff(before, after, poolBefore, poolAfter);
        ASSERT_EQ(patch.audioSwaps.size(), 1u);
        EXPECT_EQ(patch.audioSwaps[0].id, id);
        EXPECT_EQ(patch.audioSwaps[0].before, nullptr);
        EXPECT_EQ(patch.audioSwaps[0].after, poolAfter.share(id));
        expectRoundTrips(patch, before, after, poolBefore, poolAfter);
    }
    {  // a sample removed together with its audio
        Project after = before;
        AudioPool poolAfter = poolBefore;
        // The sample and its audio are removed separately, and the patch records them separately
        // too: a run for the list entry and a swap for the pool entry.
        after.samples.erase(after.samples.begin() + 1);
        poolAfter.erase(second);
        UndoPatch const patch = diff(before, after, poolBefore, poolAfter);
        ASSERT_EQ(patch.sampleRuns.size(), 1u);
        EXPECT_EQ(patch.sampleRuns[0].before, std::vector<Sample>{before.samples[1]});
        ASSERT_EQ(patch.audioSwaps.size(), 1u);
        EXPECT_EQ(patch.audioSwaps[0].before, poolBefore.share(second));
        EXPECT_EQ(patch.audioSwaps[0].after, nullptr);
        expectRoundTrips(patch, before, after, poolBefore, poolAfter);
    }
    {  // temporary audio under the reserved ids is not the project's
        Project after = before;
        AudioPool withPreview = poolBefore;
        withPreview.set(kFirstReservedAudioId, test::randomAudio(rng, 1, 10));
        // This is the largest 32-bit id, so the first reserved id and the very last one are both
        // covered.
        withPreview.set(0xFFFFFFFFu, test::randomAudio(rng, 1, 10));
        EXPECT_TRUE(diff(before, after, poolBefore, withPreview).empty());
        // Replaces one reserved entry and erases the other. Together with the checks around it,
        // this covers reserved audio being added, replaced and removed, none of which may reach
        // the patch.
        AudioPool otherPreview = withPreview;
        otherPreview.set(kFirstReservedAudioId, test::randomAudio(rng, 1, 10));
        otherPreview.erase(0xFFFFFFFFu);
        EXPECT_TRUE(diff(before, after, withPreview, otherPreview).empty());
        EXPECT_TRUE(diff(before, after, withPreview, poolBefore).empty());
    }
}
