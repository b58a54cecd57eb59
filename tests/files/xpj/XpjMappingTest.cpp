// The whole mapping road over a maker document written by hand: what it
// gives on import, what a save onto it keeps, and what a round trip loses.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "Fixtures.h"
#include "files/FileKinds.h"
#include "files/ProjectJson.h"
#include "files/xpj/XpjContainer.h"
#include "files/xpj/XpjExport.h"
#include "files/xpj/XpjImport.h"
#include "files/xpj/XpjSaveFixture.h"
#include "fx/stock/StockFx.h"

namespace orvl {
namespace {

using Json = nlohmann::json;

// Reads the file byte for byte. One that cannot be opened gives an empty string, so the failure
// first shows where the text is parsed.
std::string golden(char const* name) {
    std::ifstream in(std::string(ORVL_XPJ_GOLDEN) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Adds the two halves of the mapping road to the save fixture: importText packs a text into a gzip
// file and imports it, savedData exports a project and hands back the JSON that reached the disk.
// Chaining them gives a round trip in either direction.
class XpjMapping : public test::SaveFixture {
protected:
    // The stem names the file, so a test that imports twice under one stem overwrites its first
    // file. The write check does not stop the test; callers assert r.ok themselves.
    XpjImport importText(std::string const& text, char const* stem = "Maker") {
        std::string const path = xpj(stem);
        EXPECT_TRUE(test::writeGz(path, text));
        return importXpj(path);
    }
    // Unzips and parses the written file again instead of trusting anything held in memory, and
    // returns the "data" member alone. A failed export is reported here but does not end the
    // calling test.
    Json savedData(Project const& p, char const* stem = "Saved") {
        std::string error;
        EXPECT_TRUE(exportXpj(p, pool, xpj(stem), &error, nullptr, {}, nullptr)) << error;
        Json doc;
        EXPECT_TRUE(parseXpjText(test::gunzipped(xpj(stem)), nullptr, &doc));
        return doc["data"];
    }
    // Handed to every export made through savedData. A test whose samples have audio must fill it
    // before saving, as roundTripProject does.
    AudioPool pool;
};

TEST_F(XpjMapping, TheHandWrittenDocumentGivesItsModel) {
    XpjImport const r = importText("ACVS\n" + golden("maker-document.json"));
    ASSERT_TRUE(r.ok) << r.error;
    Project const& p = r.project;
    EXPECT_EQ(r.version, 7);
    EXPECT_EQ(r.samples, 2u);
    EXPECT_EQ(r.notes, 3u);
    EXPECT_EQ(p.bpm, 96.5);
    EXPECT_TRUE(p.bpmIsMaster);
    EXPECT_EQ(p.tcSwing, 0.25f);

    // Programs: drum, keygroup, MIDI; the kind-8 track makes none.
    ASSERT_EQ(p.programs.size(), 3u);
    Program const& kit = p.programs[0];
    EXPECT_EQ(kit.name, "Kit");
    EXPECT_EQ(kit.type, ProgramType::Drum);
    EXPECT_EQ(kit.padNotes[1], 37);
    EXPECT_EQ(kit.padNotes[3], 39);  // the default
    EXPECT_TRUE(kit.padColorsOn);
    EXPECT_FALSE(kit.universal);
    EXPECT_EQ(kit.color, 255u);
    EXPECT_EQ(kit.hit, 2);
    EXPECT_EQ(kit.padColor[0], 0xFF0000u);
    EXPECT_EQ(kit.tune, 3);
    EXPECT_EQ(kit.fine, -5);
    EXPECT_EQ(kit.voices, 8);
    Pad const& pad0 = kit.pads[0];
    EXPECT_EQ(pad0.trig, 1);
    EXPECT_EQ(pad0.lplay, 1);
    EXPECT_EQ(pad0.fx[0].id, "orvelin.vintage");
    EXPECT_NEAR(pad0.amp.attack, 0.1732f, 1e-4);
    EXPECT_EQ(pad0.amp.sustain, 0.5f);
    ASSERT_EQ(pad0.layers.size(), 1u);
    Layer const& kick = pad0.layers[0];
    EXPECT_EQ(kick.sample, p.samples[0].id);
    // A sliceN of -1 goes with the whole sample, here frames 0 to 1000. The round trip test below
    // shows the other two forms: -2 for a free region and 0 or more for a numbered slice.
    EXPECT_EQ(kick.sliceN, -1);
    EXPECT_EQ(kick.sliceEnd, 1000u);
    EXPECT_EQ(kick.gain, 0.5f);
    EXPECT_EQ(kick.semitone, -2);

    Program const& piano = p.programs[1];
    EXPECT_EQ(piano.type, ProgramType::Keygroup);
    // The two key ranges meet without a gap or an overlap: the first ends at 59 and the second
    // starts at 60.
    ASSERT_EQ(piano.keygroups.size(), 2u);
    EXPECT_EQ(piano.keygroups[0].hi, 59);
    EXPECT_EQ(piano.keygroups[1].lo, 60);
    EXPECT_EQ(piano.keygroups[0].layers.at(0).root, 60);
    EXPECT_EQ(piano.bend, 0.5f);
    EXPECT_EQ(piano.transpose, 18);
    EXPECT_TRUE(piano.mono);
    EXPECT_TRUE(piano.legato);
    EXPECT_EQ(p.programs[2].type, ProgramType::Midi);

    // Sequences in key order, each with the three taken tracks.
    ASSERT_EQ(p.sequences.size(), 2u);
    EXPECT_EQ(p.sequences[0].name, "Intro");
    EXPECT_EQ(p.sequences[0].loadIndex, 1);
    // The document lists this sequence first, as the next test shows by reading it at index 0 of
    // the source. Its higher key is what moves it behind "Intro" here.
    Sequence const& verse = p.sequences[1];
    EXPECT_EQ(verse.loadIndex, 3);
    EXPECT_EQ(verse.num, 3);
    ASSERT_EQ(verse.tsig.size(), 1u);
    EXPECT_EQ(verse.tsig[0], (SigChange{1, 7, 8}));
    ASSERT_EQ(verse.tempo.size(), 1u);
    EXPECT_NEAR(verse.tempo[0].bpm, 117.9, 1e-9);
    EXPECT_EQ(verse.tempo[0].t, 960u);
    // The source has four tracks. The kind-8 one gives neither a program nor a sequence track, so
    // indexes here need not match those of a document with such a track in the middle.
    ASSERT_EQ(verse.tracks.size(), 3u);
    Track const& drums = verse.tracks[0];
    EXPECT_EQ(drums.name, "Drums");
    EXPECT_EQ(drums.type, 0);
    EXPECT_EQ(drums.colour, 0xFF0000u);
    EXPECT_EQ(drums.midiCh, 1);
    EXPECT_TRUE(drums.midiAll);
    EXPECT_EQ(drums.midiPort, 2);
    ASSERT_EQ(drums.events.size(), 2u);
    NoteEvent const& n0 = drums.events[0];
    // Pad 1 plays note 37 as well, as padNotes[1] shows above, so the reverse lookup has two
    // candidates and must settle on the lower index.
    EXPECT_EQ(n0.n, 0);  // note 37: the lowest of the pads that play it
    EXPECT_EQ(n0.v, 64);
    EXPECT_EQ(n0.d, 240u);
    EXPECT_NEAR(n0.tu, 12.0f, 1e-4);
    EXPECT_EQ(n0.co, -1.0f);
    EXPECT_EQ(n0.pr, 50);
    EXPECT_EQ(n0.ra, 2);
    // The file's note 200 arrives as 164, which is 36 less and lies past the 128 pads. It is kept
    // and not dropped, so that a save can write 200 again.
    EXPECT_EQ(drums.events[1].n, 164);
    ASSERT_EQ(drums.automation.size(), 1u);
    EXPECT_EQ(drums.automation[0].tg, 24);
    EXPECT_EQ(verse.tracks[1].type, 1);
    EXPECT_EQ(verse.tracks[1].events.at(0).n, 64);
    EXPECT_EQ(verse.tracks[1].events.at(0).v, 95);
    EXPECT_EQ(verse.tracks[2].type, 2);
    EXPECT_EQ(verse.tracks[2].midiCh, 5);
    EXPECT_EQ(verse.tracks[2].midiPort, 1);

    // Mixer: the drum channel combines track and strip.
    MixChannel const& ch = p.channels[0];
    EXPECT_NEAR(ch.level, 1.99526f, 1e-4);
    EXPECT_EQ(ch.pan, 0.5f);
    EXPECT_EQ(ch.sends[0], 0.5f);
    EXPECT_EQ(ch.outSub, 1);
    EXPECT_EQ(ch.fx[0].id, "orvelin.stock.lpf");
    EXPECT_EQ(ch.fx[0].values, (std::vector<std::pair<std::uint32_t, double>>{{0, 0.25}, {1, 0.75}}));
    // This effect gets the bare id "stock" and no id of its own, yet it still takes up its slot.
    // Were it skipped, the delay would move from index 2 to 1 and a save could no longer pair the
    // slots with the source's effects.
    EXPECT_EQ(ch.fx[1].id, "stock");
    EXPECT_TRUE(ch.fx[1].bypass);
    EXPECT_EQ(ch.fx[2].id, "orvelin.stock.delay");
    EXPECT_EQ(ch.fx[2].values.size(), 10u);
    EXPECT_EQ(p.returns[0].name, "");
    EXPECT_EQ(p.returns[1].name, "Verb");
    EXPECT_TRUE(p.buses[0].mute);
    EXPECT_NEAR(p.mainLevel, 0.498815f, 1e-5);
    EXPECT_EQ(p.mainPan, -0.5f);
    EXPECT_EQ(p.mainComp, (MainComp{0.25f, 0.5f, 0.75f, 0.0f, 1.0f, 1.0f}));

    // Songs: the unknown key is dropped, repeats clamped.
    EXPECT_EQ(p.songs[0].name, "Live");
    EXPECT_TRUE(p.songs[0].ignoreTempo);
    // Steps name sequences by model id while the file names them by key, so the import has to
    // translate. That is also why a step with an unknown key cannot be kept.
    EXPECT_EQ(p.songs[0].steps, (std::vector<SongStep>{{verse.id, 2}, {p.sequences[0].id, 99}}));
    EXPECT_EQ(p.songs[1].name, "(unnamed)");
}

TEST_F(XpjMapping, SavingOntoItsOwnDocumentKeepsWhatTheModelDoesNotHold) {
    std::string const text = "ACVS\n" + golden("maker-document.json");
    XpjImport r = importText(text);
    ASSERT_TRUE(r.ok) << r.error;
    // Parsed straight from the golden text and not taken from the import, so a member the import
    // lost cannot go missing from both sides of the comparison.
    Json const before = Json::parse(golden("maker-document.json"))["data"];
    Json const after = savedData(r.project);

    EXPECT_EQ(after["version"], 7);
    EXPECT_EQ(after["quantiser"]["other"], 1);
    // The model holds three programs, but the fourth track has to come back too, since it lives in
    // the kept source document alone.
    EXPECT_EQ(after["tracks"].size(), 4u);
    Json const& drums = after["tracks"][0];
    EXPECT_EQ(drums["makerOnly"], "kept");
    EXPECT_EQ(after["tracks"][3], before["tracks"][3]);  // kind 8, written back whole
    EXPECT_EQ(drums["colour"], 16711680);
    EXPECT_EQ(drums["midiOutputRoute"]["outputChannel"], 16);
    Json const& effects = drums["program"]["mixable"]["inserts"]["effects"];
    ASSERT_EQ(effects.size(), 3u);
    EXPECT_EQ(effects[1], before["tracks"][0]["program"]["mixable"]["inserts"]["effects"][1]);
    // The states are compared after decoding, so what counts is the bytes of the block and not the
    // base64 text around them.
    EXPECT_EQ(juceBase64Decode(effects[0]["plugin"]["state"]),
              juceBase64Decode(before["tracks"][0]["program"]["mixable"]["inserts"]["effects"][0]["plugin"]["state"]));

    // The sequences keep their maker members by key; the unchanged notes come
    // back as they were but for "selected".
    Json const& verse = after["sequences"][1]["value"];
    // Keys are renumbered from 0 in model order, so the verse becomes 1 whatever key it had.
    // References to it, such as the song items and currentSequence below, must follow the new
    // number.
    EXPECT_EQ(after["sequences"][1]["key"], 1);
    EXPECT_EQ(verse["makerOnly"], 1);
    Json const& seqEvents = verse["seqEventList"]["events"];
    ASSERT_EQ(seqEvents.size(), 2u);
    EXPECT_EQ(seqEvents[0]["type"], 5);  // the kept maker event first at one time
    EXPECT_EQ(seqEvents[1]["automation"]["parameter"], 40962);
    // The clip is looked up by its key, so the check does not depend on the order in which the
    // clips are written. The assert below keeps a missing clip from being dereferenced.
    Json const* drumClip = nullptr;
    for (Json const& c : verse["trackClipMaps"][0])
        if (c["key"] == "Drums")
            drumClip = &c["value"];
    ASSERT_NE(drumClip, nullptr);
    // The verse is at index 0 in the source and at index 1 in the saved file, because the save
    // follows the sorted order.
    Json const& oldEvents = before["sequences"][0]["value"]["trackClipMaps"][0][0]["value"]["eventList"]["events"];
    Json const& newEvents = (*drumClip)["eventList"]["events"];
    ASSERT_EQ(newEvents.size(), 3u);
    // The expected events are the source events with one flag forced to false, so any other member
    // that was lost, added or altered fails the comparison.
    Json expected0 = oldEvents[0];
    expected0["selected"] = false;
    EXPECT_EQ(newEvents[0], expected0);
    // The JSON library counts 10 and 10.0 as equal, so the comparison below would not notice a
    // tick written as a float. The number type needs its own check.
    EXPECT_TRUE(newEvents[1]["time"].is_number_integer());
    // The automation was last in the source list and now stands before the second note: the save
    // puts the events in its own order and does not repeat the stored one.
    Json expected1 = oldEvents[2];
    expected1["invented"] = false;
    EXPECT_EQ(newEvents[1], expected1);  // automation at tick 10
    Json expected2 = oldEvents[1];
    expected2["selected"] = false;
    EXPECT_EQ(newEvents[2], expected2);  // note 200, length 0 kept

    // Moving a note changes its time alone.
    Project moved = r.project;
    Track& t = moved.sequences[1].tracks[0];
    // The notes are copied out, changed and set back as a new list. The list is part of moved, so
    // r.project still describes the unmoved state.
    std::vector<NoteEvent> ev(t.events.begin(), t.events.end());
    ev[0].t = 1920;
    t.events = SharedList<NoteEvent>(ev.begin(), ev.end());
    Json const again = savedData(moved, "Moved");
    for (Json const& c : again["sequences"][1]["value"]["trackClipMaps"][0])
        if (c["key"] == "Drums") {
            Json e = expected0;
            e["time"] = 1920;
            // At tick 1920 the former first note has become the last event, which is why back()
            // finds it. All its other members, those the model does not hold included, must have
            // travelled along with it.
            EXPECT_EQ(c["value"]["eventList"]["events"].back(), e);
        }

    EXPECT_EQ(after["currentSequence"], 1);
    EXPECT_EQ(after["currentTrackIndex"], 2);
    EXPECT_EQ(after["songs"].size(), 32u);
    // The indexes are the renumbered keys, 1 for the verse and 0 for "Intro", and the second item
    // shows the clamped 99 and not the number from the source.
    EXPECT_EQ(after["songs"][0]["items"], (Json{{{"item.sequenceIndex", 1}, {"item.repeats", 2}},
                                                {{"item.sequenceIndex", 0}, {"item.repeats", 99}}}));
    EXPECT_EQ(after["clipPlayerData"]["trackClipTransportMap"][1],
              (Json{{"key", "Drums"}, {"value", {{{"key", 0}, {"value", 7}}}}}));
}

// Master tempos end up between 20 and 999: 0 gives 20 and 1e300 gives 999. In the last two cases
// masterTempoEnabled is absent, and the project tempo then comes from the sequence, 999 for 1e300.
// A sequence tempo of -5 is passed over in favour of the master's 90, while the sequence itself
// keeps the -5.
TEST_F(XpjMapping, TemposFromTheFileAreHeldInRange) {
    struct Case {
        char const* members;
        double bpm;
        double sequenceBpm;
    } const cases[] = {
        {R"("masterTempo":0,"masterTempoEnabled":true)", 20, 0},
        {R"("masterTempo":1e300,"masterTempoEnabled":true)", 999, 0},
        {R"("masterTempo":90,"sequences":[{"name":"S","bpm":1e300}])", 999, 999},
        {R"("masterTempo":90,"sequences":[{"name":"S","bpm":-5}])", 90, -5},
    };
    for (auto const& c : cases) {
        // There is no "ACVS" line before the JSON here, so this also shows that the import takes a
        // document without a header.
        XpjImport const r = importText(std::string("{\"data\":{") + c.members + "}}");
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.project.bpm, c.bpm) << c.members;
        // The first two cases have no sequences; their sequenceBpm of 0 is a filler that must not
        // be compared.
        if (!r.project.sequences.empty()) {
            EXPECT_EQ(r.project.sequences[0].bpm, c.sequenceBpm) << c.members;
        }
    }
    // The own document's tempos are held too.
    Project own;
    own.bpm = 5000;
    own.addSequence("S").bpm = 0.5;
    XpjImport const r = importText("{\"data\":{\"orvlProject\":" + projectToJsonText(own) + "}}");
    // This time the project is read from the embedded own document, which takes another path than
    // the maker members. Here the sequence tempo is held as well: 0.5 becomes 20.
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.project.bpm, 999);
    EXPECT_EQ(r.project.sequences[0].bpm, 20);
}

// One member of the wrong type makes the whole kept document unusable as a base. The save still
// succeeds, but it starts from the skeleton, so the maker's extra members are gone while the model
// itself survives in orvlProject.
TEST_F(XpjMapping, AMistypedMemberOfTheKeptDocumentSavesOnTheSkeleton) {
    XpjImport r = importText("ACVS\n" + golden("maker-document.json"));
    ASSERT_TRUE(r.ok) << r.error;
    Json doc = Json::parse(golden("maker-document.json"));
    doc["data"]["currentSequence"] = "one";
    // xpjSource is the text the next save builds on. It is replaced after the import, so the model
    // is intact and just the base for the save is damaged.
    r.project.xpjSource = SharedText("ACVS\n" + doc.dump());
    Json const after = savedData(r.project);
    EXPECT_EQ(after["currentSequence"], 0);  // the skeleton's
    EXPECT_FALSE(after["tracks"][0].contains("makerOnly"));
    Project back;
    // The two sequences are read back from the embedded own document, which shows that falling
    // back to the skeleton cost no model data.
    ASSERT_TRUE(projectFromJsonText(after["orvlProject"].dump(), back, nullptr));
    EXPECT_EQ(back.sequences.size(), 2u);
}

}  // namespace
}  // namespace orvl

namespace orvl {
namespace {

// A project touching every mapped part: its maker members alone bring it
// back but for the losses the mapping names.
Project roundTripProject(AudioPool& pool) {
    // Most values differ from their neighbours and sit at uneven indexes (return 1, bus 2, USB
    // output 3), so a mapping that mixes up fields or is off by one shows in the comparison.
    Project p;
    p.bpm = 101;
    p.bpmIsMaster = true;
    p.tcSwing = 0.5f;
    for (char const* name : {"Kick", "Loop"}) {
        std::uint32_t const id = p.newId();
        Sample s;
        s.id = id;
        s.name = name;
        s.frames = 10000;
        p.samples.push_back(s);
        auto a = std::make_shared<SampleAudio>();
        a->data.assign(10000, 0.25f);
        // The audio is filed under the sample's own id and holds 10000 values, matching s.frames,
        // since the export is given the audio through the pool and not through the project.
        pool.put(id, a);
    }
    // The entries are start points, so slice 2 covers 5000 to 7500. The layer on pad 1 below
    // repeats these bounds and must be changed along with them.
    p.samples[1].slices = {0, 2500, 5000, 7500};
    // The trim to 1000..5000 is what sets up the loss the test names: a layer on the whole sample
    // can then only be written as a region.
    p.samples[0].start = 1000;
    p.samples[0].end = 5000;

    Program& kit = p.addProgram("Kit", ProgramType::Drum);
    kit.padColorsOn = true;
    kit.universal = false;
    kit.color = 0x123456;
    kit.padColor[1] = 0xFF0000;
    kit.tune = 2;
    kit.voices = 4;
    Pad& p0 = kit.pads[0];
    p0.trig = 2;
    p0.level = 0.5f;
    p0.pan = -0.5f;
    p0.ft = 3;
    p0.fc = 1000;
    p0.amp.attack = 0.25f;
    Layer whole;
    whole.sample = p.samples[0].id;
    whole.semitone = 3;
    p0.layers.push_back(whole);
    p0.fx[0] = stockfx::slotFor(*stockfx::byStockName("LP Filter"), {0.25f, 0.5f});
    Layer slice;
    slice.sample = p.samples[1].id;
    slice.sliceN = 2;
    slice.sliceStart = 5000;
    slice.sliceEnd = 7500;
    kit.pads[1].layers.push_back(slice);
    // Tracks refer to their program by id, so the id is all that is needed of the kit from here
    // on.
    std::uint32_t const kitId = kit.id;

    Program& keys = p.addProgram("Keys", ProgramType::Keygroup);
    keys.transpose = 12;
    keys.mono = true;
    Keygroup low;
    low.hi = 59;
    Layer kl;
    kl.sample = p.samples[0].id;
    // -2 marks a region with bounds of its own, here 10 to 20, that matches no slice of the
    // sample.
    kl.sliceN = -2;
    kl.sliceStart = 10;
    kl.sliceEnd = 20;
    kl.root = 48;
    low.layers.push_back(kl);
    Keygroup high;
    high.lo = 60;
    keys.keygroups = {low, high};
    std::uint32_t const keysId = keys.id;
    std::uint32_t const midiId = p.addProgram("Ext", ProgramType::Midi).id;

    Sequence& s = p.addSequence("Verse");
    s.bars = 3;
    s.loopEnd = 3;
    // Read as bar, numerator, denominator: 3/4 from bar 2 on.
    s.tsig = {{2, 3, 4}};
    s.setTempoChange(960, 140);
    Track drums;
    drums.name = "Drums";
    drums.program = kitId;
    drums.colour = 0x00AABBCC;
    NoteEvent n;
    n.t = 10;
    n.n = 1;
    n.v = 90;
    n.d = 240;
    n.co = 0.5f;
    n.pr = 40;
    drums.events = {n};
    AutoEvent a;
    a.t = 5;
    a.p = 7;
    a.v = 0.25f;
    a.tg = -1;
    drums.automation = {a};
    Track kt;
    kt.name = "Keys";
    kt.type = 1;
    kt.program = keysId;
    // Taken over from the drum note with another n: there 1 names a pad, here 64 is the key
    // itself. The import therefore has to convert one and leave the other alone.
    NoteEvent kn = n;
    kn.n = 64;
    kt.events = {kn};
    Track mt;
    mt.name = "Synth";
    mt.type = 2;
    mt.program = midiId;
    mt.midiCh = 3;
    mt.midiPort = 2;
    s.tracks = {drums, kt, mt};
    p.songs[0].name = "Set";
    // kHold is a special repeat value that the maker format has no counterpart for, so this step
    // comes back as a single repeat.
    p.songs[0].steps = {{s.id, 2}, {s.id, SongStep::kHold}};

    p.channels[0].level = 0.5f;
    p.channels[0].sends[1] = 0.25f;
    p.returns[1].name = "Verb";
    p.returns[1].level = 0.5f;
    p.buses[2].mute = true;
    p.usbOuts[3].pan = 0.5f;
    p.mainLevel = 0.75f;
    p.mainComp.amount = 0.5f;
    p.mainComp.bypass = 0.0f;
    p.mainFx[0] = stockfx::slotFor(*stockfx::byStockName("AIR Delay"), std::vector<float>(10, 0.5f));
    return p;
}

TEST_F(XpjMapping, TheMakerMembersAloneBringTheProjectBack) {
    Project const p = roundTripProject(pool);
    Json data = savedData(p);
    // With the own document left in, the import would restore the project from it and the maker
    // members would go untested.
    data.erase("orvlProject");
    Json whole = {{"data", data}};
    XpjImport const r = importText(packXpjText("", whole), "Back");
    ASSERT_TRUE(r.ok) << r.error;
    Project const& q = r.project;

    EXPECT_EQ(q.bpm, 101);
    EXPECT_TRUE(q.bpmIsMaster);
    EXPECT_EQ(q.tcSwing, 0.5f);
    ASSERT_EQ(q.samples.size(), 2u);
    // Programs come back from the tracks of the document, in the order they had.
    ASSERT_EQ(q.programs.size(), 3u);  // one per track
    Program const& kit = q.programs[0];
    EXPECT_TRUE(kit.padColorsOn);
    EXPECT_EQ(kit.color, 0x123456u);
    EXPECT_EQ(kit.padColor, p.programs[0].padColor);
    EXPECT_EQ(kit.tune, 2);
    EXPECT_EQ(kit.voices, 4);
    Pad const& p0 = kit.pads[0];
    EXPECT_EQ(p0.trig, 2);
    // The tolerances belong to the values that are converted on the way out and back. Fields
    // compared with EXPECT_EQ are expected to survive bit for bit, so loosening one of them hides
    // a real change.
    EXPECT_NEAR(p0.level, 0.5f, 1e-5);
    EXPECT_NEAR(p0.pan, -0.5f, 1e-6);
    EXPECT_EQ(p0.ft, 3);
    EXPECT_NEAR(p0.fc, 1000.0f, 0.05f);
    EXPECT_NEAR(p0.amp.attack, 0.25f, 1e-4);
    EXPECT_EQ(p0.fx[0].id, "orvelin.stock.lpf");
    EXPECT_EQ(p0.fx[0].values, p.programs[0].pads[0].fx[0].values);
    ASSERT_EQ(p0.layers.size(), 1u);
    // Loss: a whole-sample layer on a trimmed sample comes back as its own region.
    EXPECT_EQ(p0.layers[0].sliceN, -2);
    // The bounds are the sample's own start and end, so the layer still plays the same frames
    // although it no longer follows a later change of the trim.
    EXPECT_EQ(p0.layers[0].sliceStart, 1000u);
    EXPECT_EQ(p0.layers[0].sliceEnd, 5000u);
    EXPECT_EQ(p0.layers[0].semitone, 3);
    EXPECT_EQ(p0.layers[0].sample, q.samples[0].id);
    ASSERT_EQ(kit.pads[1].layers.size(), 1u);
    // Unlike the region above, a layer on a numbered slice keeps its number, because its bounds
    // are those of slice 2.
    EXPECT_EQ(kit.pads[1].layers[0].sliceN, 2);
    EXPECT_EQ(kit.pads[1].layers[0].sample, q.samples[1].id);

    Program const& keys = q.programs[1];
    EXPECT_EQ(keys.type, ProgramType::Keygroup);
    EXPECT_EQ(keys.transpose, 12);
    EXPECT_TRUE(keys.mono);
    ASSERT_EQ(keys.keygroups.size(), 2u);
    EXPECT_EQ(keys.keygroups[0].hi, 59);
    EXPECT_EQ(keys.keygroups[1].lo, 60);
    ASSERT_EQ(keys.keygroups[0].layers.size(), 1u);
    EXPECT_EQ(keys.keygroups[0].layers[0].root, 48);
    EXPECT_EQ(keys.keygroups[0].layers[0].sliceStart, 10u);
    // Loss: a MIDI program without a matching maker track is written as a drum program.
    EXPECT_EQ(q.programs[2].type, ProgramType::Drum);
    EXPECT_EQ(q.programs[2].name, "Ext");

    ASSERT_EQ(q.sequences.size(), 1u);
    Sequence const& s = q.sequences[0];
    EXPECT_EQ(s.bars, 3);
    EXPECT_EQ(s.tsig, p.sequences[0].tsig);
    ASSERT_EQ(s.tempo.size(), 1u);
    EXPECT_NEAR(s.tempo[0].bpm, 140.0, 1e-9);
    ASSERT_EQ(s.tracks.size(), 3u);
    Track const& drums = s.tracks[0];
    EXPECT_EQ(drums.colour, 0x00AABBCCu);
    ASSERT_EQ(drums.events.size(), 1u);
    NoteEvent const& n = drums.events[0];
    NoteEvent const& m = p.sequences[0].tracks[0].events[0];
    // The ids are not compared, as the import hands out new ones; only the musical fields of the
    // note have to agree.
    EXPECT_EQ(std::tie(n.t, n.n, n.v, n.d, n.co, n.pr), std::tie(m.t, m.n, m.v, m.d, m.co, m.pr));
    ASSERT_EQ(drums.automation.size(), 1u);
    EXPECT_EQ(drums.automation[0].v, 0.25f);
    EXPECT_EQ(drums.automation[0].tg, -1);
    EXPECT_EQ(s.tracks[1].events.at(0).n, 64);
    EXPECT_EQ(s.tracks[2].midiCh, 3);
    EXPECT_EQ(s.tracks[2].midiPort, 2);
    // Loss: the MIDI track comes back on a drum program, so as a pad track.
    EXPECT_EQ(s.tracks[2].type, 0);

    EXPECT_EQ(q.songs[0].name, "Set");
    // Loss: a held step is written as one repeat.
    EXPECT_EQ(q.songs[0].steps, (std::vector<SongStep>{{s.id, 2}, {s.id, 1}}));
    EXPECT_NEAR(q.channels[0].level, 0.5f, 1e-5);
    EXPECT_EQ(q.channels[0].sends[1], 0.25f);
    EXPECT_EQ(q.returns[1].name, "Verb");
    EXPECT_NEAR(q.returns[1].level, 0.5f, 1e-5);
    EXPECT_TRUE(q.buses[2].mute);
    EXPECT_NEAR(q.usbOuts[3].pan, 0.5f, 1e-6);
    EXPECT_NEAR(q.mainLevel, 0.75f, 1e-5);
    EXPECT_EQ(q.mainComp.amount, 0.5f);
    EXPECT_EQ(q.mainComp.bypass, 0.0f);
    EXPECT_EQ(q.mainFx[0].id, "orvelin.stock.delay");
    EXPECT_EQ(q.mainFx[0].values, p.mainFx[0].values);
}

}  // namespace
}  // namespace orvl

namespace orvl {
namespace {

// Every member a save onto the unchanged document touches, as JSON pointer
// patterns ("*" one array index or key).
bool alwaysRewritten(std::string const& path) {
    // A pattern covers the named member and everything below it. Each entry added here takes a
    // part of the document out of the test, so keep the patterns as narrow as the rewriting is.
    static char const* const kRewritten[] = {
        "/songs",    // always 32 songs
        "/padPerformSettings",
        "/tracks/*/samples",
        "/tracks/*/midiOutputRoute",
        "/tracks/*/program/programPads/pads",  // all 128 pads written
        "/tracks/*/program/padNoteMap",
        "/tracks/*/program/drum/coarseTune",
        "/tracks/*/program/drum/fineTune",
        "/tracks/*/program/keygroup",
        "/tracks/*/program/drum/instruments/*/ignoreBaseNote",
        "/tracks/*/program/drum/instruments/*/lowNote",
        "/tracks/*/program/drum/instruments/*/highNote",
        "/tracks/*/program/drum/instruments/*/layersv",
        "/tracks/*/program/type",
        "/tracks/*/lengthFollowsSequenceLength",
        "/tracks/*/length",
        "/sequences/*/key",
        "/sequences/*/value/lengthPulses",
        "/sequences/*/value/loopStartPulses",
        "/sequences/*/value/loopEndPulses",
        "/sequences/*/value/timeSignatureTrack",
        "/sequences/*/value/seqEventList",
        "/sequences/*/value/trackClipMaps",
        "/sequences/*/value/bpm",  // these four are written also where they were missing
        "/sequences/*/value/loop",
        "/sequences/*/value/loopStartBar",
        "/sequences/*/value/loopEndBar",
        "/clipPlayerData/trackClipTransportMap",
        "/mixer/outputs/0/mixable/inserts/effects/0",  // the compressor: enabled, bypass in its state
    };
    auto matches = [&](std::string const& pattern) {
        std::size_t i = 0, j = 0;
        while (j < pattern.size()) {
            if (pattern[j] == '*') {
                // The star stops before the next slash, so it stands for one segment and cannot
                // swallow deeper levels.
                while (i < path.size() && path[i] != '/')
                    ++i;
                ++j;
                continue;
            }
            if (i >= path.size() || path[i] != pattern[j])
                return false;
            ++i, ++j;
        }
        return i == path.size() || path[i] == '/';
    };
    for (char const* p : kRewritten)
        if (matches(p))
            return true;
    return false;
}

TEST_F(XpjMapping, ASaveOntoTheUnchangedDocumentTouchesOnlyWhatIsAlwaysRewritten) {
    XpjImport r = importText("ACVS\n" + golden("maker-document.json"));
    ASSERT_TRUE(r.ok) << r.error;
    Json before = Json::parse(golden("maker-document.json"))["data"];
    // The sequences come back in key order, their keys renumbered.
    std::stable_sort(before["sequences"].begin(), before["sequences"].end(),
                     [](Json const& a, Json const& b) { return a["key"].get<int>() < b["key"].get<int>(); });
    Json after = savedData(r.project);
    // The golden data has no such member, so the embedded document would show up as one large
    // addition.
    after.erase("orvlProject");
    for (Json const& op : Json::diff(before, after)) {
        std::string const path = op["path"];
        if (alwaysRewritten(path))
            continue;
        // A number written back from a 32-bit model value may move in its last digits.
        Json::json_pointer const at(path);
        // The order of these tests matters. A "remove" operation has no "value", so the kind is
        // checked before the value is read, and before[at] is used once contains has shown that
        // the path exists; on a missing path it could insert a null.
        bool const rounding = op["op"] == "replace" && op["value"].is_number() && before.contains(at) &&
                              before[at].is_number() &&
                              std::abs(before[at].get<double>() - op["value"].get<double>()) <= 1e-5;
        EXPECT_TRUE(rounding) << op.dump();
    }
}

}  // namespace
}  // namespace orvl

namespace orvl {
namespace {

TEST_F(XpjMapping, TheOwnDocumentLandsInItsPlaceWhateverTheMakerDataHolds) {
    // Maker data that holds the text the save marks the own document's place with.
    Json doc = Json::parse(golden("maker-document.json"));
    // The same key with the marker text as its value, one level deeper than the real place. A save
    // that simply replaced the first or every occurrence of that text in the output could put the
    // project here.
    doc["data"]["zzz"] = {{"orvlProject", "\u0001orvelin own document\u0001"}};
    XpjImport r = importText("ACVS\n" + doc.dump());
    ASSERT_TRUE(r.ok) << r.error;
    r.project.name = "Mine";
    Json const after = savedData(r.project);
    ASSERT_TRUE(after["orvlProject"].is_object());
    EXPECT_EQ(after["orvlProject"]["name"], "Mine");
    // The maker's string has to come back unchanged, control characters included, next to the real
    // document that was inserted above.
    EXPECT_EQ(after["zzz"]["orvlProject"], "\u0001orvelin own document\u0001");
}

}  // namespace
}  // namespace orvl

#include "files/PadPerformJson.h"

namespace orvl {
namespace {

// Compares a complete export with a stored one, so a change anywhere in what the writer puts out
// fails here. When the output is meant to change, minimal-export.json has to change with it.
TEST_F(XpjMapping, ASmallProjectOnAMinimalSkeletonGivesTheseBytes) {
    std::string const skeleton = (projects() / "Minimal.xpj").string();
    ASSERT_TRUE(test::writeGz(skeleton, golden("minimal-skeleton.json")));
    // Has to come before the export. The project was not imported and has no source document, so
    // the skeleton is what the save builds on.
    useSkeleton(skeleton);
    Project p;
    std::uint32_t const kit = p.addProgram("Kit", ProgramType::Drum).id;
    Sequence& s = p.addSequence("Seq");
    Track t;
    t.name = "Beat";
    t.program = kit;
    NoteEvent n;
    n.v = 100;
    t.events = {n};
    s.tracks = {t};
    std::string error;
    ASSERT_TRUE(exportXpj(p, pool, xpj("Small"), &error, nullptr, {}, nullptr)) << error;
    std::string const text = test::gunzipped(xpj("Small"));
    ASSERT_EQ(text.rfind(kXpjDefaultHeader, 0), 0u);
    // The JSON starts at the first brace, which holds as long as the header has none.
    Json doc = Json::parse(text.substr(text.find('{')));
    doc["data"].erase("orvlProject");
    Json expected = Json::parse(golden("minimal-export.json"));
    // The pad perform settings and the 32 empty songs are filled in by code, so the golden file
    // need not carry them. The first part follows ppToJson, so a change in that function alone
    // does not fail this test.
    expected["padPerformSettings"] = ppToJson(PadPerformSettings{}, Json::object());
    Json songs = Json::array();
    for (int i = 0; i < 32; ++i)
        songs.push_back({{"ignoreTempo", false}, {"items", Json::array()}, {"name", "(unnamed)"}});
    expected["songs"] = songs;
    // The texts are compared and not the JSON values, because 1 and 1.0 are equal as values but
    // differ in the file.
    EXPECT_EQ(doc["data"].dump(), expected.dump());
}

}  // namespace
}  // namespace orvl
