/*
 * Checks the state behind the process page without drawing it: which entries are listed, which
 * fields each one shows, what their texts say, and how a name is suggested, typed and made unique.
 * Most tests build a ProcessNav, choose an entry by setting row, and read the outcome through
 * fields(), text() and the name calls. Parameter values live in slots kept per process, so they
 * outlast a change of row. Two free functions are tested beside it: processPointMap, which says
 * where positions of the old audio land in the result, and processSliceRange, which gives the
 * frames of one slice. Fields are compared by their numeric kind, so the numbers in the tables are
 * those kinds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "ListedPlugin.h"
#include "model/Project.h"
#include "plugins/FxCatalog.h"
#include "screens/sample/ProcessNav.h"
#include "ui/Dialog.h"

namespace orvl {
namespace {

std::vector<std::string> entryNames(ProcessNav const& nav) {
    std::vector<std::string> out;
    for (auto const& e : nav.entries)
        out.push_back(e.name);
    return out;
}

// A misspelt name records a failure and falls back to row 0, so the test runs on with the first
// entry instead of an index past the end.
int rowOf(ProcessNav const& nav, std::string const& name) {
    for (std::size_t i = 0; i < nav.entries.size(); ++i)
        if (nav.entries[i].name == name)
            return int(i);
    ADD_FAILURE() << "no entry " << name;
    return 0;
}

// The kinds of the fields, parameters (kind 1) left out.
std::vector<int> kindsOf(ProcessNav const& nav) {
    std::vector<int> out;
    for (PField const& f : nav.fields())
        if (f.kind != 1)
            out.push_back(f.kind);
    return out;
}

// Stands for a process that is not built in. Its id lacks the "orvelin.process." prefix, so it may
// appear outside chop but not among the slice entries.
FxPlugin cardProcess() {
    FxPlugin p;
    p.id = "com.example.card-process";
    p.name = "Card Process";
    p.process = true;
    return p;
}

TEST(ProcessNav, EntriesInAndOutsideChop) {
    // The card has to be listed before whole and chop are constructed, because their entries are
    // compared right after construction.
    test::ListedPlugin card(cardProcess(), test::ListedPlugin::List::Processes);
    std::vector<std::string> builtins, sliceSafe;
    for (auto const& p : FxCatalog::get().processes) {
        // The card sits in the same catalog list as the built-in processes, so it is left out by
        // address to get the built-in names alone.
        if (p.get() == &card.plugin())
            continue;
        builtins.push_back(p->name);
        if (ProcessNav::forSliceId(p->id))
            sliceSafe.push_back(p->name);
    }
    // A new built-in process changes this count, and also the list below if forSliceId accepts its
    // id. Both vectors keep the catalog's order, which the entry lists must follow.
    ASSERT_EQ(builtins.size(), 17u);
    EXPECT_EQ(sliceSafe, (std::vector<std::string>{"Silence", "Extract", "Normalize", "Gain", "Fade In", "Fade Out",
                                                   "Reverse", "Pitch Shift", "Filter", "Click/Pop Remover"}));

    std::vector<std::string> outside = builtins;
    // The card's process comes after the built-in ones, and the two stem entries and the bass tone
    // close the list. The bass tone has no plug-in behind it, so code that reads entry().plugin
    // must allow for null.
    outside.insert(outside.end(), {"Card Process", "Separate Stems", "Remove Stems", "Bass Tone Extractor"});
    ProcessNav whole(false);
    EXPECT_EQ(entryNames(whole), outside);
    EXPECT_FALSE(whole.forSlice);
    EXPECT_EQ(whole.entries.back().kind, 3);
    EXPECT_EQ(whole.entries.back().plugin, nullptr);

    ProcessNav chop(true);
    EXPECT_EQ(entryNames(chop), sliceSafe);
    EXPECT_TRUE(chop.forSlice);

    // The id has to match as a whole: the bare prefix, a known id with one letter more and a known
    // ending under another prefix are all refused.
    struct Case {
        char const* id;
        bool safe;
    } const ids[] = {{"orvelin.process.extract", true}, {"orvelin.process.click_remove", true},
                     {"orvelin.process.discard", false}, {"orvelin.process.", false},
                     {"orvelin.process.extracts", false}, {"com.example.extract", false}};
    for (auto const& c : ids)
        EXPECT_EQ(ProcessNav::forSliceId(c.id), c.safe) << c.id;
}

TEST(ProcessNav, EmptyListHasOneStaticEntry) {
    ProcessNav nav(true);
    nav.entries.clear();
    // Row 5 of an empty list must still give a usable entry, without a plug-in and without a name,
    // so callers can read entry() before any check.
    nav.row = 5;
    EXPECT_EQ(nav.entry().plugin, nullptr);
    EXPECT_EQ(nav.entry().kind, 0);
    EXPECT_EQ(nav.entry().name, "");
    EXPECT_EQ(nav.fields(), (std::vector<PField>{{0, 0}, {2, 0}, {8, 0}}));
    EXPECT_EQ(nav.value(0), 0.0);
    EXPECT_EQ(nav.text({1, 0}), "");
    // focus() clamps the index to the fields there are: 9 gives the last of the three, -3 the
    // first.
    nav.focusIndex = 9;
    EXPECT_EQ(nav.focus(), (PField{8, 0}));
    nav.focusIndex = -3;
    EXPECT_EQ(nav.focus(), (PField{0, 0}));
}

// NAME (8) is there only when a new sample results. Normalize and Remove Stems offer RESULT (2)
// and lose NAME when replacing; the bass tone, Separate Stems and Extract have no RESULT, so
// replace does not change their fields. For Stereo to Mono the MAKE value decides: with replace
// on, 0 gives RESULT without NAME, while 3 gives NAME without RESULT.
TEST(ProcessNav, FieldsPerEntryAndFlags) {
    struct Case {
        char const* entry;
        bool replace;
        int make;  // Stereo to Mono's MAKE choice; -1 untouched
        std::vector<int> kinds;
    } const cases[] = {
        {"Bass Tone Extractor", false, -1, {0, 3, 4, 5, 6, 7, 8}},
        {"Bass Tone Extractor", true, -1, {0, 3, 4, 5, 6, 7, 8}},
        {"Separate Stems", true, -1, {0, 9, 10, 11, 12, 13, 14, 8}},
        {"Remove Stems", false, -1, {0, 9, 10, 11, 12, 13, 2, 8}},
        {"Remove Stems", true, -1, {0, 9, 10, 11, 12, 13, 2}},
        {"Normalize", false, -1, {0, 2, 8}},
        {"Normalize", true, -1, {0, 2}},
        {"Extract", true, -1, {0, 8}},  // always new: no RESULT, always a name
        {"Stereo to Mono", true, 0, {0, 2}},
        {"Stereo to Mono", true, 3, {0, 8}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entry << " replace " << c.replace << " make " << c.make);
        ProcessNav nav(false);
        nav.row = rowOf(nav, c.entry);
        nav.replace = c.replace;
        if (c.make >= 0)
            nav.slot().set(nav.entry().plugin->params[0].id, c.make);
        EXPECT_EQ(kindsOf(nav), c.kinds);
        // Parameters come right after PROCESS, in the plug-in's order.
        std::vector<PField> const f = nav.fields();
        if (FxPlugin const* p = nav.entry().plugin) {
            // Field 0 is PROCESS, so the parameters start at 1. Parameters that processParamShown
            // hides for the slot's present values take no place in the list.
            std::size_t i = 1;
            for (FxParam const& param : p->params)
                if (processParamShown(*p, param.id, nav.slot())) {
                    // Stops the test before f[i] would read past the end when a parameter's field
                    // is absent.
                    ASSERT_LT(i, f.size());
                    EXPECT_EQ(f[i++], (PField{1, param.id}));
                }
        }
    }
}

TEST(ProcessNav, SlotsKeepValuesPerProcess) {
    ProcessNav nav(false);
    nav.row = rowOf(nav, "Gain");
    std::uint32_t const gain = nav.entry().plugin->params[0].id;
    nav.slot().set(gain, 6.0);
    EXPECT_EQ(nav.slot().id, "orvelin.process.gain");
    nav.row = rowOf(nav, "Normalize");
    // Asks Normalize for Gain's parameter id: the 6.0 stored for Gain must not show through.
    // value() only reads, so this visit to Normalize adds no slot and the count at the end stays
    // 1.
    EXPECT_NE(nav.value(gain), 6.0);
    nav.row = rowOf(nav, "Gain");
    EXPECT_EQ(nav.value(gain), 6.0);
    EXPECT_EQ(nav.text({1, gain}), nav.entry().plugin->text(gain, 6.0, nav.slot()));
    // Only visits through slot() keep a slot.
    EXPECT_EQ(nav.slots.size(), 1u);
}

TEST(ProcessNav, ValueTexts) {
    ProcessNav nav(false);
    nav.row = rowOf(nav, "Bass Tone Extractor");
    // Crossings 441 frames apart at 44.1 kHz: two oscillations span 4 of them, 50 Hz.
    nav.bassTone.tone.rate = 44100;
    // Two oscillations need five crossings, so six crossings leave two starts, 0 to 4 and 1 to 5.
    // With startCrossing 1 the text counts from one and reads "2 of 2". The pitch is 2 * 44100 /
    // 1764 = 50 Hz, and the nearest note is G1 at about 49 Hz.
    nav.bassTone.crossings = {100, 541, 982, 1423, 1864, 2305};
    nav.cutoffHz = 150.5f;
    nav.startCrossing = 1;
    // Pads count from 0 with sixteen to a bank: 17 is one full bank and one more, so B02. Below 0
    // means no pad.
    nav.bassPad = 17;
    struct Case {
        int kind;
        char const* text;
    } const bass[] = {{0, "Bass Tone Extractor"}, {3, "151 Hz"}, {4, "2"}, {5, "2 of 2"},
                      {6, "50.0 Hz \xC2\xB7 G1"}, {7, "B02"}, {2, "New Sample"}, {99, ""}};
    for (auto const& c : bass)
        EXPECT_EQ(nav.text({c.kind, 0}), c.text) << c.kind;
    nav.cutoffHz = 149.49f;
    EXPECT_EQ(nav.text({3, 0}), "149 Hz");
    // Too few crossings for the oscillations: no start, no pitch.
    nav.oscillations = 3;
    // Three oscillations need seven crossings, two for each and one to close the span, and only
    // six are set.
    EXPECT_EQ(nav.text({5, 0}), "None");
    EXPECT_EQ(nav.text({6, 0}), "-");
    nav.bassPad = -1;
    EXPECT_EQ(nav.text({7, 0}), "None");

    nav.row = rowOf(nav, "Separate Stems");
    // Index 2 turns kind 11 to "No" while kind 12 stays "Yes", so the stem fields do not follow
    // the array's order and a kind cannot be turned into an index by subtracting 10.
    nav.separateStems[2] = false;
    nav.model = 0;
    nav.stemsPad = 0;
    struct StemCase {
        int kind;
        char const* separate;
        char const* remove;
    } const stems[] = {{9, "Demucs", "Demucs"}, {10, "Yes", "Keep"},     {11, "No", "Keep"},
                       {12, "Yes", "Remove"},   {13, "Yes", "Keep"},     {14, "A01", "A01"}};
    for (auto const& c : stems)
        EXPECT_EQ(nav.text({c.kind, 0}), c.separate) << c.kind;
    nav.row = rowOf(nav, "Remove Stems");
    nav.replace = true;
    // The same kinds read other flags here, so the text says Keep or Remove. Kind 14 still gives a
    // text although Remove Stems does not list that field.
    for (auto const& c : stems)
        EXPECT_EQ(nav.text({c.kind, 0}), c.remove) << c.kind;
    EXPECT_EQ(nav.text({2, 0}), "Replace");
    nav.model = 1;
    EXPECT_EQ(nav.text({9, 0}), "Spleeter");
    nav.row = rowOf(nav, "Normalize");
    EXPECT_EQ(nav.text({10, 0}), "");
}

// The samples are interleaved, so the size is frames times channels. With 0 channels the data is
// empty, which the "no channels" case uses to check that the frame count then comes out as 0.
ProcessResult resultOf(std::uint64_t frames, std::uint16_t channels = 2) {
    ProcessResult r;
    r.audio.channels = channels;
    r.audio.data.resize(frames * channels);
    return r;
}

// A map the process supplies wins. Otherwise a result as long as the old sample, or a process
// flagged for the whole sample, maps everything from 0. A range changed in place keeps its start
// and shifts what follows. With ORVL_PROCESS_RESET_TRIM, or for a new sample made from the range,
// the result holds the range alone, so it starts at 0 with shift off. RESET_TRIM goes before the
// equal length rule, as the case with 100 frames shows.
TEST(ProcessNav, PointMapOfResults) {
    ProcessResult own = resultOf(10);
    own.hasMap = true;
    own.map = {1, 2, 3, 4, false};
    // The new end of a range comes from what the result has beyond the untouched frames. For
    // "range longer", 100 - 10 = 90 frames lie outside 10 to 20, the result has 130, so 40 belong
    // to the range and it ends at 50. With 95 frames it ends at 15, with 90 at 10. An end past the
    // sample is cut to its length first: 90 to 300 becomes 90 to 100, and 120 - 90 = 30 puts the
    // new end at 120. An end before the start is raised to the start.
    struct Case {
        char const* what;
        ProcessResult result;
        std::uint64_t s, e, total;
        std::uint32_t flags;
        bool newSample;
        PointMap want;
    } const cases[] = {
        {"own map", own, 10, 20, 100, ORVL_PROCESS_SAME_LENGTH, false, {1, 2, 3, 4, false}},
        {"equal length", resultOf(100), 10, 20, 100, ORVL_PROCESS_SAME_LENGTH, false, {0, 100, 0, 100, true}},
        {"equal length, new", resultOf(100), 10, 20, 100, ORVL_PROCESS_ALWAYS_NEW, true, {0, 100, 0, 100, true}},
        {"whole sample", resultOf(50), 10, 20, 100, ORVL_PROCESS_WHOLE_SAMPLE, false, {0, 100, 0, 50, true}},
        {"whole sample, new", resultOf(50), 10, 20, 100, ORVL_PROCESS_WHOLE_SAMPLE | ORVL_PROCESS_ALWAYS_NEW, true,
         {0, 100, 0, 50, true}},
        {"range longer", resultOf(130), 10, 20, 100, ORVL_PROCESS_RANGE_RESIZES, false, {10, 20, 10, 50, true}},
        {"range shorter", resultOf(95), 10, 20, 100, ORVL_PROCESS_RANGE_RESIZES, false, {10, 20, 10, 15, true}},
        {"range removed", resultOf(90), 10, 20, 100, 0, false, {10, 20, 10, 10, true}},
        {"range past the end", resultOf(120), 90, 300, 100, ORVL_PROCESS_RANGE_RESIZES, false,
         {90, 100, 90, 120, true}},
        {"range only", resultOf(10), 10, 20, 100, ORVL_PROCESS_RESET_TRIM, false, {10, 20, 0, 10, false}},
        {"range only, equal length", resultOf(100), 10, 20, 100, ORVL_PROCESS_RESET_TRIM, false,
         {10, 20, 0, 100, false}},
        {"new sample of the range", resultOf(10), 10, 20, 100, ORVL_PROCESS_ALWAYS_NEW, true, {10, 20, 0, 10, false}},
        {"end before start", resultOf(10), 30, 20, 100, ORVL_PROCESS_ALWAYS_NEW, true, {30, 30, 0, 10, false}},
        {"no channels", resultOf(0, 0), 10, 20, 100, ORVL_PROCESS_RESET_TRIM, false, {10, 20, 0, 0, false}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        PointMap const m = processPointMap(c.result, c.s, c.e, c.total, c.flags, c.newSample);
        EXPECT_EQ(m.oldFrom, c.want.oldFrom);
        EXPECT_EQ(m.oldTo, c.want.oldTo);
        EXPECT_EQ(m.newFrom, c.want.newFrom);
        EXPECT_EQ(m.newTo, c.want.newTo);
        EXPECT_EQ(m.shift, c.want.shift);
    }
}

TEST(ProcessNav, SliceRange) {
    SampleAudio audio;
    audio.channels = 2;
    audio.data.resize(500 * 2);
    Sample s;
    s.slices = {0, 100, 300};
    s.sliceEnds = {50, 200, 400};
    using L = Sample::SliceLink;
    // With Lock a slice runs to the next slice's start, so slice 1 is 100 to 300, and the last one
    // runs to the sample's end at 500 frames. Only Unlock takes the slice's own end, 200.
    struct Case {
        L link;
        int n;
        std::uint64_t from, to;
    } const cases[] = {
        {L::Lock, 1, 100, 300}, {L::Thru, 1, 100, 300}, {L::Unlock, 1, 100, 200}, {L::Lock, 2, 300, 500},
    };
    for (auto const& c : cases) {
        s.sliceLink = c.link;
        EXPECT_EQ(processSliceRange(&s, &audio, c.n), std::make_pair(c.from, c.to)) << int(c.link) << "/" << c.n;
        // Thru is processed as if it were Lock, so the result is compared with what Sample::slice
        // gives for Lock.
        EXPECT_EQ(processSliceRange(&s, &audio, c.n), s.slice(c.n, 500, c.link == L::Thru ? L::Lock : c.link));
    }
    // Without a sample or its audio the range is empty, 0 to 0, not an error.
    EXPECT_EQ(processSliceRange(nullptr, &audio, 1), std::make_pair(std::uint64_t(0), std::uint64_t(0)));
    EXPECT_EQ(processSliceRange(&s, nullptr, 1), std::make_pair(std::uint64_t(0), std::uint64_t(0)));
}

// The entries that answer true include those without a RESULT field. Normalize and Remove Stems,
// where RESULT offers the choice, answer false.
TEST(ProcessNav, NewSampleEntries) {
    ProcessNav nav(false);
    struct Case {
        char const* entry;
        bool newSample;
    } const cases[] = {{"Bass Tone Extractor", true}, {"Separate Stems", true}, {"Remove Stems", false},
                       {"Extract", true},             {"Copy", true},           {"Normalize", false}};
    for (auto const& c : cases) {
        nav.row = rowOf(nav, c.entry);
        EXPECT_EQ(nav.makesNewSample(), c.newSample) << c.entry;
    }
}

Project projectWith(std::vector<std::string> const& names) {
    Project p;
    for (auto const& n : names) {
        Sample s;
        s.name = n;
        p.samples.push_back(s);
    }
    return p;
}

TEST(ProcessNav, SuggestedAndFinalNames) {
    // "Drum-Loop Discard" is taken, so refreshName has to add a 2. "Drum-Loop Vocals" clashes only
    // once finalName has appended its suffix, so a bare "Drum-Loop" stays as it is in the NAME
    // field although a sample has that name.
    Project const project = projectWith({"Drum-Loop", "Drum-Loop Discard", "Drum-Loop Vocals"});
    ProcessNav nav(false);
    nav.bassTone.tone.rate = 44100;
    // Two oscillations span 802 frames: 2 * 44100 / 802 is about 109.98 Hz, which is named A2.
    nav.bassTone.crossings = {0, 200, 401, 601, 802};  // 110 Hz at 2 oscillations
    // Index 0 is Vocals and 1 is Drums, yet the suggestion reads "no Drums Vocals": the name does
    // not list the stems in array order.
    nav.removeStems[0] = true;
    nav.removeStems[1] = true;
    struct Case {
        char const* entry;
        int make;
        char const* suggested;
        char const* shown;       // in the NAME field after refreshName
        char const* finalVocals;  // finalName with the suffix " Vocals"
    } const cases[] = {
        {"Discard", -1, "Drum-Loop Discard", "Drum-Loop Discard 2", "Drum-Loop Discard 2 Vocals"},
        {"Bass Tone Extractor", -1, "Drum-Loop Bass A2", "Drum-Loop Bass A2", "Drum-Loop Bass A2 Vocals"},
        {"Remove Stems", -1, "Drum-Loop no Drums Vocals", "Drum-Loop no Drums Vocals",
         "Drum-Loop no Drums Vocals Vocals"},
        // Made unique only after the suffix.
        {"Separate Stems", -1, "Drum-Loop", "Drum-Loop", "Drum-Loop Vocals 2"},
        {"Stereo to Mono", 3, "Drum-Loop", "Drum-Loop", "Drum-Loop Vocals 2"},
        {"Stereo to Mono", 0, "Drum-Loop Stereo to Mono", "Drum-Loop Stereo to Mono",
         "Drum-Loop Stereo to Mono Vocals"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entry << " " << c.make);
        nav.row = rowOf(nav, c.entry);
        // One nav runs through all cases and its slot remembers MAKE, so the second Stereo to Mono
        // case has to set 0 itself or it would still see 3.
        if (c.make >= 0)
            nav.slot().set(nav.entry().plugin->params[0].id, c.make);
        EXPECT_EQ(nav.suggestedName("Drum-Loop"), c.suggested);
        nav.refreshName(project, "Drum-Loop");
        EXPECT_EQ(nav.text({8, 0}), c.shown);
        // The name is a buffer of fixed length, padded with spaces to 251; text() shows it without
        // the padding.
        EXPECT_EQ(nav.name.text.size(), 251u);
        EXPECT_EQ(nav.finalName(project, "Drum-Loop", " Vocals"), c.finalVocals);
    }
    // Without a pitch the note is "-"; a missing sample gives an empty base.
    nav.row = rowOf(nav, "Bass Tone Extractor");
    nav.bassTone.crossings.clear();
    EXPECT_EQ(nav.suggestedName(""), " Bass -");
    // An emptied name field falls back to the suggestion.
    nav.row = rowOf(nav, "Discard");
    nav.eraseName(true);
    EXPECT_EQ(nav.finalName(project, "Drum-Loop", ""), "Drum-Loop Discard 2");
}

TEST(ProcessNav, NameEntry) {
    Project const project = projectWith({"Drum-Loop"});
    ProcessNav nav(false);
    nav.row = rowOf(nav, "Discard");
    nav.refreshName(project, "Drum-Loop");
    EXPECT_EQ(nav.text({8, 0}), "Drum-Loop Discard");

    // Erasing is no edit: the next suggestion still replaces the name.
    nav.name.cursor = 0;
    // Removes the character under the cursor and closes the gap; the end is padded again so the
    // length stays 251.
    nav.eraseName(false);
    EXPECT_EQ(nav.text({8, 0}), "rum-Loop Discard");
    EXPECT_EQ(nav.name.text.size(), 251u);
    EXPECT_FALSE(nav.nameEdited);
    nav.row = rowOf(nav, "Reverse");
    nav.refreshName(project, "Drum-Loop");
    EXPECT_EQ(nav.text({8, 0}), "Drum-Loop Reverse");

    // Characters a name may not hold become "-", spaces at both ends are dropped, and what is
    // longer than 251 is cut.
    struct Case {
        std::string typed;
        std::string shown;
    } const cases[] = {
        {"My Bass", "My Bass"},
        {"a/b:c", "a-b-c"},
        {"  padded  ", "padded"},
        {std::string(300, 'x'), std::string(251, 'x')},
    };
    for (auto const& c : cases) {
        // Starts away from 0 so that the check below proves enterName moves the cursor back.
        nav.name.cursor = 7;
        nav.enterName(c.typed);
        EXPECT_EQ(nav.text({8, 0}), c.shown);
        EXPECT_EQ(nav.name.text.size(), 251u);
        EXPECT_EQ(nav.name.cursor, 0);
        EXPECT_TRUE(nav.nameEdited);
    }
    // Once edited, suggestions no longer replace it.
    nav.enterName("Mine");
    nav.row = rowOf(nav, "Gain");
    nav.refreshName(project, "Drum-Loop");
    EXPECT_EQ(nav.text({8, 0}), "Mine");
    // Unlike eraseName(false), this blanks the whole buffer. An empty name is not used even after
    // an edit: finalName takes the suggestion for Gain.
    nav.eraseName(true);
    EXPECT_EQ(nav.name.text, std::string(251, ' '));
    EXPECT_EQ(nav.finalName(project, "Drum-Loop", ""), "Drum-Loop Gain");
}

TEST(ProcessNav, NameRequestOnlyOnTheNameField) {
    Project const project = projectWith({"Kick"});
    ProcessNav nav(false);
    nav.row = rowOf(nav, "Reverse");
    nav.refreshName(project, "Kick");
    std::vector<PField> const f = nav.fields();
    // NAME is the last field of Reverse here; the assertion below guards the rest of the test
    // against a changed field order.
    nav.focusIndex = int(f.size()) - 1;
    ASSERT_EQ(nav.focus().kind, 8);
    // A null charset means there is nothing to type. Passing true gives that even with the focus
    // on NAME.
    EXPECT_EQ(nav.nameRequest(true).charset, nullptr);
    NameFieldSpec field = nav.nameRequest(false);
    ASSERT_NE(field.charset, nullptr);
    EXPECT_EQ(field.title, "Sample Name");
    EXPECT_EQ(field.text, "Kick Reverse");
    EXPECT_EQ(field.maxLength, 251);
    EXPECT_EQ(*field.charset, nameCharset());
    // The callback writes into nav itself, so nav must still exist when it is called. It cleans
    // the text as enterName does, turning "?" into "-", and marks the name as edited.
    field.onDone("Kick?Rev");
    EXPECT_EQ(nav.text({8, 0}), "Kick-Rev");
    EXPECT_TRUE(nav.nameEdited);
    nav.focusIndex = 0;
    EXPECT_EQ(nav.nameRequest(false).charset, nullptr);
}

TEST(ProcessNav, FlipNameCase) {
    // nameCaps() hands out a reference to state shared beyond this nav, so the value is kept and
    // put back at the end. The checks between are EXPECTs, which do not leave the test before
    // that.
    bool const caps = nameCaps();
    ProcessNav nav(false);
    nav.enterName("Ab");
    nav.name.cursor = 0;
    nameCaps() = true;
    nav.flipNameCase();  // caps were on: 'A' turns small
    EXPECT_FALSE(nameCaps());
    EXPECT_EQ(nav.text({8, 0}), "ab");
    EXPECT_EQ(nav.name.cursor, 1);
    nav.flipNameCase();  // caps were off: 'b' turns capital
    EXPECT_TRUE(nameCaps());
    EXPECT_EQ(nav.text({8, 0}), "aB");
    // 250 is the last place of the 251, so the cursor stays there instead of moving on.
    nav.name.cursor = 250;
    nav.flipNameCase();
    EXPECT_EQ(nav.name.cursor, 250);
    // enterName has set the flag, so it is cleared first to show that flipping a letter's case
    // does not count as an edit.
    nav.nameEdited = false;
    nav.flipNameCase();
    EXPECT_FALSE(nav.nameEdited);
    nameCaps() = caps;
}

TEST(ProcessNav, StemNames) {
    char const* const want[] = {"Vocals", "Drums", "Bass", "Other"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(stemName(i), want[i]);
    // An index outside 0 to 3, on either side, gives an empty name.
    EXPECT_EQ(stemName(4), "");
    EXPECT_EQ(stemName(-1), "");
}

}  // namespace
}  // namespace orvl
