// Copies of the project share their big lists: an edit through one copy must
// never reach another, reading must never copy, and the undo diff must see
// shared lists as unchanged without reading them.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>

#include "AllocGuard.h"
#include "DeepCompare.h"
#include "Fixtures.h"
#include "model/SharedList.h"
#include "model/UndoPatch.h"

namespace orvl {
namespace {

// Every shared list kind holds at least two elements.
Project filled() {
    // The generator is local with a fixed seed, so each call builds an equal project. The tests
    // rely on this when they compare an old copy with a fresh filled().
    std::mt19937 rng(99);
    Project p = test::randomProject(rng);
    // Has to stay the last program added, because keys() below finds it with back().
    Program& keys = p.addProgram("Keys", ProgramType::Keygroup);
    keys.keygroups.resize(2);
    Sample& s = p.samples.front();
    s.slices = {0, 100, 200};
    s.sliceEnds = {50, 150};
    s.sliceLoops = {SliceLoop{10, 1, {}}, SliceLoop{110, 0, {}}};
    p.programs.front().pads[3].level = 0.3f;
    Sequence& seq = p.sequences.front();
    // Tops the sequence up to two tracks, since the sharing test also looks at tracks[1] and the
    // random project may have fewer.
    while (seq.tracks.size() < 2)
        seq.tracks.push_back(test::randomTrack(rng, p.newId(), 0, 4));
    seq.tempo = {TempoChange{0, 100.0, {}}, TempoChange{960, 110.0, {}}};
    seq.seqAuto = {test::randomAutoEvent(rng, 0), test::randomAutoEvent(rng, 10)};
    // Taken only after the loop above, as push_back may move the tracks and leave an earlier
    // reference dangling.
    Track& t = seq.tracks.front();
    t.events = {test::randomNote(rng), test::randomNote(rng), test::randomNote(rng)};
    t.automation = {test::randomAutoEvent(rng, 0), test::randomAutoEvent(rng, 10)};
    return p;
}

// These helpers return mutable references, so the edits go through the lists' non-const access,
// which is where a shared buffer has to be split off.
Track& track0(Project& p) { return p.sequences.front().tracks.front(); }
Sample& sample0(Project& p) { return p.samples.front(); }
Program& keys(Project& p) { return p.programs.back(); }

struct EditCase {
    char const* what;
    std::function<void(Project&)> edit;
};

// Each row writes through a different door: iterators, data(), front(), at(), insert, assign and
// so on. Every such door must give the list its own buffer before anything is written, so a new
// mutating member of the list deserves a row here. A row has to change the contents of filled(),
// or the test reports that the edit took no effect.
EditCase const kEdits[] = {
    {"note through an iterator", [](Project& p) { (track0(p).events.begin() + 1)->v = 3; }},
    {"note through a reverse iterator", [](Project& p) { track0(p).events.rbegin()->d += 7; }},
    {"note inserted at a const position",
     [](Project& p) {
         // cbegin() does not copy, so this position points into the buffer still shared with the
         // other projects. insert has to carry it over to the list's own buffer as an offset; used
         // as it is, it would refer to the wrong memory.
         auto& e = track0(p).events;
         e.insert(e.cbegin() + 1, NoteEvent{});
     }},
    {"note erased", [](Project& p) { track0(p).events.erase(track0(p).events.cbegin()); }},
    {"notes erased by a predicate", [](Project& p) { erase_if(track0(p).events, [](NoteEvent const&) { return true; }); }},
    {"note assigned", [](Project& p) { track0(p).events[2] = NoteEvent{}; }},
    {"note through data()", [](Project& p) { track0(p).events.data()[0].t += 1; }},
    {"automation front", [](Project& p) { track0(p).automation.front().v = 0.125f; }},
    {"automation appended", [](Project& p) { track0(p).automation.push_back(AutoEvent{}); }},
    {"tempo set", [](Project& p) { p.sequences.front().setTempoChange(960, 140.0); }},
    {"sequence automation back", [](Project& p) { p.sequences.front().seqAuto.back().t += 5; }},
    {"sequence automation resized", [](Project& p) { p.sequences.front().seqAuto.resize(5); }},
    {"pad assigned",
     [](Project& p) {
         // Reading through as_const leaves the pads shared, so the split happens only at the
         // assignment two lines on.
         Pad pad = std::as_const(p.programs.front().pads)[3];
         pad.level += 0.5f;
         p.programs.front().pads[3] = pad;
     }},
    {"pad through a range-for", [](Project& p) {
         // The loop calls begin() and then end() on the non-const list. The first call splits the
         // buffer, and the second must answer from that same new buffer.
         for (Pad& pad : p.programs.front().pads)
             pad.mute = !pad.mute;
     }},
    {"pad layer", [](Project& p) { p.programs.front().pads[0].layers.emplace_back().gain = 0.25f; }},
    {"pads filled", [](Project& p) { p.programs.front().pads.fill(Pad{}); }},
    {"keygroup erased", [](Project& p) { keys(p).keygroups.erase(keys(p).keygroups.begin()); }},
    {"keygroup range", [](Project& p) { keys(p).keygroups.front().hi = 64; }},
    {"slice through at()", [](Project& p) { sample0(p).slices.at(1) = 120; }},
    {"slice ends assigned a list", [](Project& p) { sample0(p).sliceEnds.assign({1, 2, 3}); }},
    {"slice loop emplaced", [](Project& p) { sample0(p).sliceLoops.emplace(sample0(p).sliceLoops.begin(), SliceLoop{}); }},
};

class SharedListEdit : public ::testing::TestWithParam<EditCase> {};

// Three projects share their lists when the edit runs on the last, and a fourth is copied from it
// afterwards.
TEST_P(SharedListEdit, ReachesOnlyTheCopyEditedAndItsLaterCopies) {
    Project original = filled();
    Project copy = original;
    Project copyOfCopy = copy;
    GetParam().edit(copyOfCopy);
    Project const later = copyOfCopy;

    // Both are compared with a freshly built project and not with each other, because an edit that
    // leaked into the shared buffer would change them alike and go unnoticed.
    EXPECT_TRUE(test::sameProject(original, filled()));
    EXPECT_TRUE(test::sameProject(copy, filled()));
    EXPECT_FALSE(test::sameProject(copyOfCopy, filled())) << "the edit took no effect";
    EXPECT_TRUE(test::sameProject(later, copyOfCopy));
}

INSTANTIATE_TEST_SUITE_P(EveryListKind, SharedListEdit, ::testing::ValuesIn(kEdits),
                         [](auto const& info) {
                             // gtest does not accept spaces or punctuation in test names, so only
                             // letters and digits are kept: "note through data()" becomes
                             // "notethroughdata". Names must be unique, so two rows may not differ
                             // in punctuation alone.
                             std::string name;
                             for (char const* c = info.param.what; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

// Sharing is tracked per list. Editing the notes of one track splits off that one buffer, while
// its automation, the other track, the tempo, the pads and the slices stay common to all three
// projects.
TEST(SharedList, ACopyOfAnEditedCopySharesWhatTheEditLeft) {
    Project a = filled();
    Project b = a;
    track0(b).events[0].v = 1;
    Project const c = b;
    Track const& ta = a.sequences.front().tracks.front();
    Track const& tc = c.sequences.front().tracks.front();
    EXPECT_FALSE(tc.events.sharesBufferWith(ta.events));
    EXPECT_TRUE(tc.events.sharesBufferWith(b.sequences.front().tracks.front().events));
    EXPECT_TRUE(tc.automation.sharesBufferWith(ta.automation));
    EXPECT_TRUE(c.sequences.front().tracks[1].events.sharesBufferWith(a.sequences.front().tracks[1].events));
    EXPECT_TRUE(c.sequences.front().tempo.sharesBufferWith(a.sequences.front().tempo));
    EXPECT_TRUE(c.programs.front().pads.sharesBufferWith(a.programs.front().pads));
    EXPECT_TRUE(c.samples.front().slices.sharesBufferWith(a.samples.front().slices));
}

TEST(SharedList, ReadingNeverCopies) {
    SharedList<int> a{1, 2, 3};
    SharedList<int> b = a;
    // Reached through a non-const reference on purpose: plain begin() or operator[] would choose
    // the writing overloads and copy, so the reads below use as_const or cbegin().
    SharedList<int>& mutableB = b;
    long sum = 0;
    {
        test::AllocGuard guard;
        for (int v : std::as_const(mutableB))
            sum += v;
        for (auto it = mutableB.cbegin(); it != mutableB.cend(); ++it)
            sum += *it;
        sum += std::as_const(mutableB)[1] + std::as_const(mutableB).front() + std::as_const(mutableB).back();
        sum += static_cast<long>(mutableB.size()) + (mutableB == a ? 1 : 0);
        EXPECT_EQ(guard.count(), 0u);
    }
    // Two passes over 1, 2, 3 give 12, then come element 1, front and back (2, 1 and 3), the size
    // 3, and 1 for the comparison being true.
    EXPECT_EQ(sum, 12 + 2 + 1 + 3 + 3 + 1);
    EXPECT_TRUE(b.sharesBufferWith(a));
}

TEST(SharedList, NonConstAccessCopiesOnlyWhatIsShared) {
    SharedList<int> own{1, 2, 3};
    SharedList<int> empty;
    {
        test::AllocGuard guard;
        // This write and the loop after it turn 1, 2, 3 into 5, 2, 3 and then 6, 3, 4, the values
        // expected at the end.
        own[0] = 5;
        for (int& v : own)
            ++v;
        // Writable iteration over an empty list must not allocate a buffer just to have something
        // to point at.
        for (int& v : empty)
            ++v;
        EXPECT_EQ(empty.data(), nullptr);
        EXPECT_EQ(guard.count(), 0u) << "a list with its own buffer changes in place";
    }
    SharedList<int> shared = own;
    {
        test::AllocGuard guard;
        // Nothing matches, so erase_if has to search before it asks for write access; splitting
        // first would cost a copy for no change.
        erase_if(own, [](int v) { return v > 100; });
        EXPECT_TRUE(own.isShared());
        shared.clear();
        EXPECT_EQ(guard.count(), 0u) << "dropping a shared buffer or erasing nothing copies nothing";
    }
    shared = own;
    // The copy goes to shared, which leaves own as the only holder of the old buffer. That is why
    // neither list counts as shared afterwards.
    shared.front() = 9;
    EXPECT_EQ(own, (std::vector<int>{6, 3, 4}));
    EXPECT_EQ(shared, (std::vector<int>{9, 3, 4}));
    EXPECT_FALSE(shared.isShared());
    EXPECT_FALSE(own.isShared());
}

TEST(SharedList, EqualityReadsSharedBuffersAsEqualAndOthersByValue) {
    SharedList<float> a{1.0f, std::numeric_limits<float>::quiet_NaN()};
    SharedList<float> const b = a;
    EXPECT_TRUE(a == b);
    // Gives a its own buffer with the same values, which forces the comparison to read the
    // elements.
    a.unshare();
    EXPECT_FALSE(a == b) << "a NaN element never equals itself";
    EXPECT_TRUE(SharedList<float>() == SharedList<float>(std::vector<float>{}));
    EXPECT_FALSE(SharedList<int>{1} == SharedList<int>{2});
}

TEST(SharedList, AMovedFromProgramKeepsItsPads) {
    Program a;
    a.pads[127].level = 0.5f;
    Program const b = std::move(a);
    EXPECT_EQ(b.pads[127].level, 0.5f);
    EXPECT_EQ(std::as_const(a.pads)[127].level, 0.5f) << "a move shares, as the array of 128 pads it stands for would copy";
    // The moved-from program still shares its pads with b, so this write has to split them like a
    // write to an ordinary copy.
    a.pads[0].mute = true;
    EXPECT_FALSE(b.pads[0].mute);
}

// Must return equal projects on each call, as the tests compare against a second one. The edits
// below reach sequence 3, track 1, note 10 and program 2, so the counts cannot shrink below that.
Project largeish() { return test::largeProject({4, 8, 4, 50}); }

// Checks buffers as well as emptiness. A diff that touched a list through non-const access would
// still find equal contents but leave live with private copies, which a comparison by value cannot
// see.
TEST(SharedListUndo, AnUnchangedCopyDiffsEmptyAndStaysShared) {
    Project const ui = largeish();
    Project live = ui;
    Project snapshot = live;
    AudioPool const pool;
    UndoPatch const patch = UndoPatch::make(snapshot, live, pool, pool);
    EXPECT_TRUE(patch.empty());
    for (std::size_t s = 0; s < live.sequences.size(); ++s)
        for (std::size_t t = 0; t < live.sequences[s].tracks.size(); ++t)
            ASSERT_TRUE(live.sequences[s].tracks[t].events.sharesBufferWith(ui.sequences[s].tracks[t].events));
    for (std::size_t p = 0; p < live.programs.size(); ++p)
        ASSERT_TRUE(live.programs[p].pads.sharesBufferWith(ui.programs[p].pads));
}

// The snapshot is consumed by the diff; whatever else holds its buffers (the
// audio side's copy, a save job) keeps its contents.
TEST(SharedListUndo, ConsumingTheSnapshotLeavesOtherHoldersAlone) {
    struct Case {
        char const* what;
        void (*edit)(Project&);
    };
    Case const cases[] = {
        {"note", [](Project& p) { p.sequences[2].tracks[1].events[10].v = 1; }},
        {"notes inserted", [](Project& p) {
             auto& e = p.sequences[2].tracks[1].events;
             e.insert(e.begin() + 3, 4, NoteEvent{});
         }},
        {"track removed", [](Project& p) { p.sequences[3].tracks.erase(p.sequences[3].tracks.begin() + 1); }},
        {"pad", [](Project& p) { p.programs[1].pads[7].level = 0.5f; }},
        {"program removed", [](Project& p) { p.programs.erase(p.programs.begin() + 2); }},
        {"sequence removed", [](Project& p) { p.sequences.pop_front(); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Project const holder = largeish();
        Project live = holder;
        // The snapshot shares its buffers with holder, so a diff that moved elements out of a
        // shared buffer would empty holder too.
        Project snapshot = holder;
        c.edit(live);
        // Serves as the expected value and also as another holder of the edited lists, which undo
        // and redo must not write into.
        Project const expectedLive = live;
        AudioPool pool;
        UndoPatch const patch = UndoPatch::make(snapshot, live, pool, pool);
        EXPECT_FALSE(patch.empty());
        EXPECT_TRUE(test::sameProject(holder, largeish()));
        EXPECT_TRUE(test::sameProject(live, expectedLive));
        patch.apply(live, pool, true);
        EXPECT_TRUE(test::sameProject(live, holder));
        patch.apply(live, pool, false);
        EXPECT_TRUE(test::sameProject(live, expectedLive));
        // Checked again after undo and redo, since apply writes to live, whose untouched lists
        // still share buffers with holder.
        EXPECT_TRUE(test::sameProject(holder, largeish()));
    }
}

}  // namespace
}  // namespace orvl
