/*
 * Checks the conversion between the project file's JSON and the model's sequences, tracks and
 * events, in both directions, on small documents built in place. The event tests import records
 * through clipTrack and write them with exportXpjClip, which takes a pad-to-note table and a
 * template for events that have no kept record. The XpjTrackMerge tests work on whole projects:
 * exportXpjTracks rewrites the document's tracks and returns an XpjTrackList, the type
 * exportXpjSequences takes to write the sequences.
 */
#include "files/xpj/XpjTracks.h"

#include <gtest/gtest.h>

#include "files/xpj/XpjTemplates.h"
#include "model/AudioPool.h"

namespace orvl {
namespace {

using Json = nlohmann::json;

// Wraps the records in the eventList shape that importXpjClip reads. With pitched false the note
// numbers are turned into pads, through the map where it has an entry; with pitched true they stay
// as they are.
Track clipTrack(Json events, bool pitched, XpjNoteToPad const& map = {}) {
    Track t;
    importXpjClip(Json{{"eventList", {{"events", std::move(events)}}}}, map, pitched, t);
    return t;
}

// Entry i is the note of pad i, so pad 0 gives 36 and pad 127 gives 163. There is no entry from
// 128 on, which the export test tries with 130.
std::vector<int> defaultTable() {
    std::vector<int> t(128);
    for (int i = 0; i < 128; ++i)
        t[static_cast<std::size_t>(i)] = 36 + i;
    return t;
}

// Type 3 marks a note record; the body goes under "note" while the time stays outside it.
Json note(Json n, int time = 0) { return {{"type", 3}, {"time", time}, {"note", std::move(n)}}; }

// Numbers a member cannot hold, from the maker's project: each takes the
// member's clamp, never a wrapped value.
TEST(XpjEvents, NumbersPastTheirMembersTakeTheirClamp) {
    // The members after time are the values expected from the import. Where a record lacks a
    // member, they show its default instead: the third row has no velocity and expects 127, the
    // first has no probability or ratchet and expects 100 and 1.
    struct Case {
        Json note;
        int time;
        unsigned t, d;
        int v, pr, ra;
    } const cases[] = {
        {{{"length", -3}, {"velocity", 1e300}}, -5, 0, 0, 127, 100, 1},
        {{{"length", 1e30}, {"velocity", -1e300}, {"probability", 1e12}, {"ratchet", -7}}, 0, 0, 2147483647u, 1, 100,
         1},
        {{{"probability", -1e12}, {"ratchet", 1e12}}, 0, 0, 0, 127, 0, 8},
    };
    for (auto const& c : cases) {
        Track const t = clipTrack({note(c.note, c.time)}, true);
        ASSERT_EQ(t.events.size(), 1u) << c.note.dump();
        NoteEvent const& e = t.events[0];
        EXPECT_EQ(e.t, c.t) << c.note.dump();
        EXPECT_EQ(e.d, c.d) << c.note.dump();
        EXPECT_EQ(e.v, c.v) << c.note.dump();
        EXPECT_EQ(e.pr, c.pr) << c.note.dump();
        EXPECT_EQ(e.ra, c.ra) << c.note.dump();
    }
    // lengthBars is held to 1..999. Both inputs lie far outside the range of int, so a cast made
    // before the clamp would be undefined.
    Project p;
    importXpjSequences(Json{{"sequences", {{{"name", "Low"}, {"lengthBars", -1e300}}, {{"name", "High"}, {"lengthBars", 1e300}}}}},
                       {}, p, nullptr);
    ASSERT_EQ(p.sequences.size(), 2u);
    EXPECT_EQ(p.sequences[0].bars, 1);
    EXPECT_EQ(p.sequences[1].bars, 999);
}

TEST(XpjEvents, NoteValuesOnImport) {
    // A missing or inactive modifier leaves tu at -1000, co at -1 and sl at -1, and a missing note
    // becomes 60. Velocity is scaled by 127, rounded and kept at 1 or more: 0.5 gives 63.5 and so
    // 64, while 0 gives 1. modifierValue0 is centred on 0.5: (0.55 - 0.5) * 240 = 12. A
    // modifierValue2 of 1.5 is cut to 1.
    struct Case {
        Json note;
        bool pitched;
        int n, v;
        float tu, co;
        int sl;
    } const cases[] = {
        {{{"note", 38}}, false, 2, 127, -1000.0f, -1.0f, -1},  // the map says pad 2
        {{{"note", 200}}, false, 164, 127, -1000.0f, -1.0f, -1},
        {{{"note", 20}}, false, 0, 127, -1000.0f, -1.0f, -1},
        {{{"note", 64}, {"velocity", 0.5}}, true, 64, 64, -1000.0f, -1.0f, -1},
        {{{"velocity", 0}}, true, 60, 1, -1000.0f, -1.0f, -1},
        {{{"modifierActiveState0", true}, {"modifierValue0", 0.55}}, true, 60, 127, 12.0f, -1.0f, -1},
        {{{"modifierActiveState0", false}, {"modifierValue0", 0.55}}, true, 60, 127, -1000.0f, -1.0f, -1},
        {{{"modifierActiveState2", true}, {"modifierValue2", 1.5}}, true, 60, 127, -1000.0f, 1.0f, -1},
        {{{"modifierActiveState15", true}, {"modifierValue15", 0.5}}, true, 60, 127, -1000.0f, -1.0f, 64},
    };
    // Drum notes without a map entry fall back to the note minus 36: 200 gives 164, and 20 would
    // be negative, so it becomes 0. The pitched rows get the same map and are not changed by it.
    for (auto const& c : cases) {
        Track const t = clipTrack({note(c.note)}, c.pitched, {{38, 2}, {37, 0}});
        ASSERT_EQ(t.events.size(), 1u) << c.note.dump();
        NoteEvent const& e = t.events[0];
        EXPECT_EQ(e.n, c.n) << c.note.dump();
        EXPECT_EQ(e.v, c.v) << c.note.dump();
        EXPECT_NEAR(e.tu, c.tu, 1e-4) << c.note.dump();
        EXPECT_EQ(e.co, c.co) << c.note.dump();
        EXPECT_EQ(e.sl, c.sl) << c.note.dump();
    }
    // Other kinds and shapes are not events; automation is sorted by tick.
    Track const t = clipTrack({{{"type", 0}, {"time", 0}},
                               {{"type", 2}, {"time", 50}},
                               {{"type", 2}, {"time", 40}, {"automation", {{"note", 257}, {"parameter", 7}}}},
                               {{"type", 1}, {"time", 30}, {"automation", {{"note", 60}, {"parameter", 9000}}}},
                               {{"type", 1}, {"time", 30}, {"automation", {{"note", 60}, {"parameter", 5}}}}},
                              false);
    // Two of the five records are dropped: the one of type 0 and the one of type 2 without an
    // automation body. The two at time 30 keep their order and come before the one at 40. With
    // parameter 5, note 60 becomes tg 24 (60 - 36); note 257 becomes -2.
    ASSERT_EQ(t.automation.size(), 3u);
    EXPECT_EQ(t.automation[0].tg, 60);  // a note-addressed code keeps its note
    EXPECT_EQ(t.automation[1].tg, 24);
    EXPECT_EQ(t.automation[2].tg, -2);
}

TEST(XpjEvents, ExportWritesOnlyWhatChanged) {
    Json const tmpl = {{"type", 3},
                       {"muted", false},
                       {"note",
                        {{"note", 1},
                         {"velocity", 1.0},
                         {"length", 1},
                         {"EnumCerealisationWrapper(selectedModifierType)", "Keep"}}}};
    // A new note on pad 0 of a drum track, another on pad 130.
    Track fresh;
    NoteEvent a;
    a.n = 0;
    a.v = 100;
    a.d = 0;
    a.tu = -24;
    NoteEvent b = a;
    b.n = 130;
    b.tu = NoteEvent::kTu.def;
    b.t = 5;
    fresh.events = {a, b};
    // Neither note has a kept record, so both start from tmpl. 130 lies past the table's 128
    // entries and comes out as 36. A d of 0 is written as length 1, and a tu of -24 as 0.5 - 24 /
    // 240 = 0.4. The default tu of b leaves the modifier type at "Keep".
    Json out = exportXpjClip(fresh, defaultTable(), false, tmpl);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]["note"]["note"], 36);
    EXPECT_EQ(out[1]["note"]["note"], 36);
    EXPECT_EQ(out[0]["note"]["velocity"], 100 / 127.0);
    EXPECT_EQ(out[0]["note"]["length"], 1);
    EXPECT_NEAR(out[0]["note"]["modifierValue0"].get<double>(), 0.4, 1e-9);
    EXPECT_EQ(out[0]["note"]["EnumCerealisationWrapper(selectedModifierType)"], "Tuning (coarse)");
    EXPECT_EQ(out[1]["note"]["EnumCerealisationWrapper(selectedModifierType)"], "Keep");

    // Imported notes: untouched members stay, integers stay integers.
    Json const kept = note({{"note", 200},
                            {"velocity", 0.5},
                            {"length", 0},
                            {"modifierActiveState2", false},
                            {"modifierValue2", 0.3},
                            {"modifierActiveState0", true},
                            {"modifierValue0", 0.55},
                            {"probability", 50},
                            {"extra", "x"}},
                           480);
    // The kept record is the base of the export. Velocity 0.5 was read as 64 but must come back as
    // 0.5, not 64 / 127, and note 200, read as 164, must not become the 36 of a number past the
    // table. Only "selected" is added.
    Track t = clipTrack({kept}, false);
    Json again = exportXpjClip(t, defaultTable(), false, tmpl);
    Json want = kept;
    want["selected"] = false;
    EXPECT_EQ(again[0], want);
    EXPECT_TRUE(again[0]["note"]["length"].is_number_integer());

    // The events are edited in a copy and the list is built anew from it. Putting tu back to its
    // default must switch slot 0 off and write the neutral 0.5 over the kept 0.55, while members
    // that did not change keep the record's values.
    std::vector<NoteEvent> ev(t.events.begin(), t.events.end());
    ev[0].tu = NoteEvent::kTu.def;
    ev[0].v = 100;
    t.events = SharedList<NoteEvent>(ev.begin(), ev.end());
    again = exportXpjClip(t, defaultTable(), false, tmpl);
    EXPECT_EQ(again[0]["note"]["modifierActiveState0"], false);
    EXPECT_EQ(again[0]["note"]["modifierValue0"], 0.5);
    EXPECT_EQ(again[0]["note"]["velocity"], 100 / 127.0);
    EXPECT_EQ(again[0]["note"]["modifierValue2"], 0.3);  // an inactive slot stays as it was
    EXPECT_EQ(again[0]["note"]["note"], 200);

    // Automation: packed codes are not written; notes come before automation at one time.
    Track au;
    au.events = {a};
    AutoEvent x;
    x.t = 0;
    x.p = 5;
    x.tg = 24;
    AutoEvent packed = x;
    packed.p = autotarget::kPackedFirst;
    AutoEvent none = x;
    none.tg = -1;
    au.automation = {x, packed, none};
    // All four events are at time 0. The packed one is left out, so the note and two automation
    // records remain: tg 24 is written as note 36 + 24 = 60, and tg -1 as 256.
    out = exportXpjClip(au, defaultTable(), false, tmpl);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0]["type"], 3);
    EXPECT_EQ(out[1]["automation"]["note"], 60);
    EXPECT_EQ(out[2]["automation"]["note"], 256);

    // A kept modifier flag of another type is a damaged document.
    Track bad = clipTrack({note({{"modifierActiveState7", "yes"}})}, true);
    // The import accepts the string flag without complaint; the exception comes from the export,
    // once at has been changed.
    std::vector<NoteEvent> bv(bad.events.begin(), bad.events.end());
    bv[0].at = 0.5f;
    bad.events = SharedList<NoteEvent>(bv.begin(), bv.end());
    EXPECT_THROW(exportXpjClip(bad, defaultTable(), true, tmpl), nlohmann::json::exception);
}

// Holds what an XpjExportState is built from, fresh for each test. The templates carry little more
// than the containers the exporter fills, so other members in a result come from the base document
// or the exporter itself.
struct XpjTrackMerge : ::testing::Test {
    Project project;
    AudioPool pool;
    std::map<std::uint32_t, std::string> stems;
    XpjTemplates templates;
    XpjTrackMerge() {
        templates.track = Json{{"name", "T"}, {"program", {{"type", 0}, {"drum", {{"instruments", Json::array()}}}}}};
        templates.clip = Json{{"eventList", {{"events", Json::array()}}}};
        templates.sequence = Json::object();
        templates.noteEvent = Json{{"type", 3}, {"note", Json::object()}};
    }
    // Use the returned reference at once, as the callers do: adding another track may move the
    // earlier ones.
    Track& addTrack(Sequence& s, std::string name, std::uint32_t program) {
        Track t;
        t.name = std::move(name);
        t.program = program;
        s.tracks.push_back(t);
        return s.tracks.back();
    }
};

TEST_F(XpjTrackMerge, TheMergeNamesAndTheTrackMembers) {
    std::uint32_t const kitA = project.addProgram("A", ProgramType::Drum).id;
    std::uint32_t const kitB = project.addProgram("B", ProgramType::Drum).id;
    Sequence& one = project.addSequence("One");
    Sequence& two = project.addSequence("Two");
    addTrack(one, "Kick", kitA).midiAll = true;
    addTrack(one, "", kitA);
    addTrack(one, "", kitA).midiCh = 5;
    addTrack(two, "Kick", kitA);
    addTrack(two, "Kick", kitB);
    addTrack(two, "Kick", kitB);
    addTrack(two, "Audio", kitB);
    for (int i = 0; i < 8; ++i)
        addTrack(two, "x" + std::to_string(i), kitA);
    addTrack(two, "", kitA);  // position 13
    // Index 1 is the first "Kick" on kitB, which ends up as maker track 3. Its lenFollows is false
    // but its length is 0, and the export then still writes that it follows the sequence.
    two.tracks[1].colour = 0x00FFFFFF;
    two.tracks[1].lenFollows = false;

    Json doc = {{"tracks", {{{"name", "Audio"}, {"program", {{"type", 8}}}, {"keep", 1}},
                            {{"name", "Kick"}, {"base", true}, {"colour", 5}, {"program", {{"type", 0}}}}}}};
    // xpjBaseTracks has to read doc here, before exportXpjTracks replaces the "tracks" in it.
    XpjExportState state{project, pool, stems, templates, xpjBaseTracks(doc), true, nullptr};
    XpjTrackList const list = exportXpjTracks(doc, state);
    std::vector<std::string> names;
    for (auto const& m : list.makers)
        names.push_back(m.name);
    // Tracks merge across sequences by name and program, so "Kick" on kitA appears once although
    // both sequences have it. "Kick" on kitB collides with that name and becomes "Kick 2"; "Audio"
    // is held by the base's track of type 8, hence "Audio 2". An empty name takes the track's
    // position in its own sequence, counted from 1 with two digits.
    EXPECT_EQ(names, (std::vector<std::string>{"Kick", "Track 02", "Track 03", "Kick 2", "Audio 2", "x0", "x1", "x2",
                                               "x3", "x4", "x5", "x6", "x7", "Track 13"}));
    EXPECT_EQ(list.makerOf[1][0], 0);
    EXPECT_EQ(list.makerOf[1][2], 3);  // the same name and program: one maker track
    Json const& tracks = doc["tracks"];
    // These are the 14 merged tracks and the base's "Audio", which none of them took over: it goes
    // last, unchanged.
    ASSERT_EQ(tracks.size(), 15u);
    EXPECT_EQ(tracks[14], (Json{{"name", "Audio"}, {"program", {{"type", 8}}}, {"keep", 1}}));
    EXPECT_EQ(tracks[0]["base"], true);
    EXPECT_EQ(tracks[0]["colour"], 5);  // no colour of its own: the base's stays
    // The file counts channels from 0, so a midiCh of 5 becomes 4 further down; midiAll is written
    // as 16.
    EXPECT_EQ(tracks[0]["midiOutputRoute"]["outputChannel"], 16);
    EXPECT_EQ(tracks[0]["midiOutputRoute"]["outputPort"]["deviceName"], "External MIDI");
    EXPECT_EQ(tracks[2]["midiOutputRoute"]["outputChannel"], 4);
    EXPECT_EQ(tracks[3]["colour"], 16777215u);
    EXPECT_EQ(tracks[3]["lengthFollowsSequenceLength"], true);  // length 0
    EXPECT_EQ(tracks[3]["length"], 0);
    EXPECT_EQ(list.sortedNames.front(), "Audio");
}

TEST_F(XpjTrackMerge, SequenceMembersSignaturesAndTempo) {
    Json doc = {{"sequences",
                 {{{"key", 5}, {"value", {{"name", "Five"}, {"lengthBars", 1200}}}},
                  {{"key", 2},
                   {"value",
                    {{"name", "Two"},
                     {"lengthBars", 0},
                     {"timeSignatureTrack",
                      {{"timeSignatures",
                        {{{"beatsPerBar", 3}, {"beatLength", 1000}, {"barStart", 0}},
                         {{"beatsPerBar", 0}, {"beatLength", 480}, {"barStart", 0}}}}}},
                     {"seqEventList",
                      {{"events",
                        {{{"type", 0}, {"time", 10}, {"automation", {{"parameter", 40962}, {"value", 1}}}},
                         {{"type", 0}, {"time", 5}, {"automation", {{"parameter", 40962}, {"value", 0}}}}}}}}}}},
                  {{"name", "Plain"}, {"bpm", 1e300}}}}};
    Project p;
    auto const keys = importXpjSequences(doc, {}, p, nullptr);
    ASSERT_EQ(p.sequences.size(), 3u);
    std::vector<std::string> order;
    for (auto const& s : p.sequences)
        order.push_back(s.name + ":" + std::to_string(s.loadIndex));
    // The plain object takes its position, 2, as its key; equal keys keep their order.
    EXPECT_EQ(order, (std::vector<std::string>{"Two:2", "Plain:2", "Five:5"}));
    EXPECT_EQ(keys.at(2), p.sequences[1].id);  // the later of one key
    Sequence const& two = p.sequences[0];
    // A lengthBars of 0 is raised to 1. The signature comes from the first record: 3 beats, and
    // 3840 / 1000 = 3.84 cut to 3. The second record, for the same bar but with 0 beats, must not
    // replace it.
    EXPECT_EQ(two.bars, 1);
    EXPECT_EQ(two.num, 3);
    EXPECT_EQ(two.den, 3);
    // Records with parameter 40962 arrive as tempo changes, sorted by time. Their value spans 20
    // to 999, so the 0 at time 5 comes first as 20 and the 1 at time 10 follows as 999.
    ASSERT_EQ(two.tempo.size(), 2u);
    EXPECT_EQ(two.tempo[0].bpm, 20.0);
    EXPECT_EQ(two.tempo[1].bpm, 999.0);
    EXPECT_EQ(p.sequences[2].bars, 999);
    EXPECT_EQ(p.sequences[2].loopEnd, 999u);
    EXPECT_EQ(p.sequences[1].bpm, 999.0);

    // The denominator is 3840 / beatLength in whole numbers, held to 1..64: 7680 would give 0 and
    // becomes 1, and 1 would give 3840 and becomes 64.
    struct Sig {
        int beatLength;
        int den;
    } const sigs[] = {{480, 8}, {1000, 3}, {7680, 1}, {1, 64}};
    for (auto const& s : sigs) {
        Project q;
        importXpjSequences(Json{{"sequences", {{{"name", "S"}, {"timeSignatureTrack", {{"timeSignatures", {{{"beatLength", s.beatLength}}}}}}}}}},
                           {}, q, nullptr);
        EXPECT_EQ(q.sequences[0].den, s.den) << s.beatLength;
    }
    // The way back divides too: 3840 / 3 = 1280. A denominator of 0 counts as 4 and gives 960, so
    // there is no division by zero.
    EXPECT_EQ(timeSignatureJson(4, 3, 0)["beatLength"], 1280);
    EXPECT_EQ(timeSignatureJson(4, 0, 2)["beatLength"], 960);

    // Export: lengths in ticks, the project tempo for a following sequence.
    Project out;
    out.bpm = 93;
    Sequence& s = out.addSequence("S");
    s.bars = 2;
    s.loopEnd = 2;
    s.setTempoChange(0, 120);
    Json exported = {{"sequences", Json::array()}};
    XpjTrackList list;
    // makerOf is indexed by sequence, then by track. It is filled by hand here because
    // exportXpjTracks is not run; "S" has no tracks, so one empty row is enough.
    list.makerOf.resize(1);
    XpjExportState state{out, pool, stems, templates, {}, false, nullptr};
    exportXpjSequences(exported, state, list);
    Json const& v = exported["sequences"][0]["value"];
    // Two bars of 3840 make 7680. The tempo change of 120 does not reach "bpm"; it becomes an
    // event whose value reverses the import's scale: (120 - 20) / 979.
    EXPECT_EQ(v["lengthPulses"], 7680);
    EXPECT_EQ(v["bpm"], 93.0);
    EXPECT_EQ(v["seqEventList"]["numFilterTypes"], 30);
    EXPECT_NEAR(v["seqEventList"]["events"][0]["automation"]["value"].get<double>(), 100.0 / 979.0, 1e-12);
}

}  // namespace
}  // namespace orvl
