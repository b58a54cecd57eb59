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
#include "files/xpj/StockFx.h"
#include "files/xpj/XpjContainer.h"
#include "files/xpj/XpjExport.h"
#include "files/xpj/XpjImport.h"
#include "files/xpj/XpjSaveFixture.h"

namespace orvl {
namespace {

using Json = nlohmann::json;

std::string golden(char const* name) {
    std::ifstream in(std::string(ORVL_XPJ_GOLDEN) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class XpjMapping : public test::SaveFixture {
protected:
    XpjImport importText(std::string const& text, char const* stem = "Maker") {
        std::string const path = xpj(stem);
        EXPECT_TRUE(test::writeGz(path, text));
        return importXpj(path);
    }
    Json savedData(Project const& p, char const* stem = "Saved") {
        std::string error;
        EXPECT_TRUE(exportXpj(p, pool, xpj(stem), &error, nullptr, {}, nullptr)) << error;
        Json doc;
        EXPECT_TRUE(parseXpjText(test::gunzipped(xpj(stem)), nullptr, &doc));
        return doc["data"];
    }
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
    EXPECT_EQ(kick.sliceN, -1);
    EXPECT_EQ(kick.sliceEnd, 1000u);
    EXPECT_EQ(kick.gain, 0.5f);
    EXPECT_EQ(kick.semitone, -2);

    Program const& piano = p.programs[1];
    EXPECT_EQ(piano.type, ProgramType::Keygroup);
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
    Sequence const& verse = p.sequences[1];
    EXPECT_EQ(verse.loadIndex, 3);
    EXPECT_EQ(verse.num, 3);
    ASSERT_EQ(verse.tsig.size(), 1u);
    EXPECT_EQ(verse.tsig[0], (SigChange{1, 7, 8}));
    ASSERT_EQ(verse.tempo.size(), 1u);
    EXPECT_NEAR(verse.tempo[0].bpm, 117.9, 1e-9);
    EXPECT_EQ(verse.tempo[0].t, 960u);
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
    EXPECT_EQ(n0.n, 0);  // note 37: the lowest of the pads that play it
    EXPECT_EQ(n0.v, 64);
    EXPECT_EQ(n0.d, 240u);
    EXPECT_NEAR(n0.tu, 12.0f, 1e-4);
    EXPECT_EQ(n0.co, -1.0f);
    EXPECT_EQ(n0.pr, 50);
    EXPECT_EQ(n0.ra, 2);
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
    EXPECT_EQ(p.songs[0].steps, (std::vector<SongStep>{{verse.id, 2}, {p.sequences[0].id, 99}}));
    EXPECT_EQ(p.songs[1].name, "(unnamed)");
}

TEST_F(XpjMapping, SavingOntoItsOwnDocumentKeepsWhatTheModelDoesNotHold) {
    std::string const text = "ACVS\n" + golden("maker-document.json");
    XpjImport r = importText(text);
    ASSERT_TRUE(r.ok) << r.error;
    Json const before = Json::parse(golden("maker-document.json"))["data"];
    Json const after = savedData(r.project);

    EXPECT_EQ(after["version"], 7);
    EXPECT_EQ(after["quantiser"]["other"], 1);
    EXPECT_EQ(after["tracks"].size(), 4u);
    Json const& drums = after["tracks"][0];
    EXPECT_EQ(drums["makerOnly"], "kept");
    EXPECT_EQ(after["tracks"][3], before["tracks"][3]);  // kind 8, written back whole
    EXPECT_EQ(drums["colour"], 16711680);
    EXPECT_EQ(drums["midiOutputRoute"]["outputChannel"], 16);
    Json const& effects = drums["program"]["mixable"]["inserts"]["effects"];
    ASSERT_EQ(effects.size(), 3u);
    EXPECT_EQ(effects[1], before["tracks"][0]["program"]["mixable"]["inserts"]["effects"][1]);
    EXPECT_EQ(juceBase64Decode(effects[0]["plugin"]["state"]),
              juceBase64Decode(before["tracks"][0]["program"]["mixable"]["inserts"]["effects"][0]["plugin"]["state"]));

    // The sequences keep their maker members by key; the unchanged notes come
    // back as they were but for "selected".
    Json const& verse = after["sequences"][1]["value"];
    EXPECT_EQ(after["sequences"][1]["key"], 1);
    EXPECT_EQ(verse["makerOnly"], 1);
    Json const& seqEvents = verse["seqEventList"]["events"];
    ASSERT_EQ(seqEvents.size(), 2u);
    EXPECT_EQ(seqEvents[0]["type"], 5);  // the kept maker event first at one time
    EXPECT_EQ(seqEvents[1]["automation"]["parameter"], 40962);
    Json const* drumClip = nullptr;
    for (Json const& c : verse["trackClipMaps"][0])
        if (c["key"] == "Drums")
            drumClip = &c["value"];
    ASSERT_NE(drumClip, nullptr);
    Json const& oldEvents = before["sequences"][0]["value"]["trackClipMaps"][0][0]["value"]["eventList"]["events"];
    Json const& newEvents = (*drumClip)["eventList"]["events"];
    ASSERT_EQ(newEvents.size(), 3u);
    Json expected0 = oldEvents[0];
    expected0["selected"] = false;
    EXPECT_EQ(newEvents[0], expected0);
    EXPECT_TRUE(newEvents[1]["time"].is_number_integer());
    Json expected1 = oldEvents[2];
    expected1["invented"] = false;
    EXPECT_EQ(newEvents[1], expected1);  // automation at tick 10
    Json expected2 = oldEvents[1];
    expected2["selected"] = false;
    EXPECT_EQ(newEvents[2], expected2);  // note 200, length 0 kept

    // Moving a note changes its time alone.
    Project moved = r.project;
    Track& t = moved.sequences[1].tracks[0];
    std::vector<NoteEvent> ev(t.events.begin(), t.events.end());
    ev[0].t = 1920;
    t.events = SharedList<NoteEvent>(ev.begin(), ev.end());
    Json const again = savedData(moved, "Moved");
    for (Json const& c : again["sequences"][1]["value"]["trackClipMaps"][0])
        if (c["key"] == "Drums") {
            Json e = expected0;
            e["time"] = 1920;
            EXPECT_EQ(c["value"]["eventList"]["events"].back(), e);
        }

    EXPECT_EQ(after["currentSequence"], 1);
    EXPECT_EQ(after["currentTrackIndex"], 2);
    EXPECT_EQ(after["songs"].size(), 32u);
    EXPECT_EQ(after["songs"][0]["items"], (Json{{{"item.sequenceIndex", 1}, {"item.repeats", 2}},
                                                {{"item.sequenceIndex", 0}, {"item.repeats", 99}}}));
    EXPECT_EQ(after["clipPlayerData"]["trackClipTransportMap"][1],
              (Json{{"key", "Drums"}, {"value", {{{"key", 0}, {"value", 7}}}}}));
}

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
        XpjImport const r = importText(std::string("{\"data\":{") + c.members + "}}");
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.project.bpm, c.bpm) << c.members;
        if (!r.project.sequences.empty()) {
            EXPECT_EQ(r.project.sequences[0].bpm, c.sequenceBpm) << c.members;
        }
    }
    // The own document's tempos are held too.
    Project own;
    own.bpm = 5000;
    own.addSequence("S").bpm = 0.5;
    XpjImport const r = importText("{\"data\":{\"orvlProject\":" + projectToJsonText(own) + "}}");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.project.bpm, 999);
    EXPECT_EQ(r.project.sequences[0].bpm, 20);
}

TEST_F(XpjMapping, AMistypedMemberOfTheKeptDocumentSavesOnTheSkeleton) {
    XpjImport r = importText("ACVS\n" + golden("maker-document.json"));
    ASSERT_TRUE(r.ok) << r.error;
    Json doc = Json::parse(golden("maker-document.json"));
    doc["data"]["currentSequence"] = "one";
    r.project.xpjSource = SharedText("ACVS\n" + doc.dump());
    Json const after = savedData(r.project);
    EXPECT_EQ(after["currentSequence"], 0);  // the skeleton's
    EXPECT_FALSE(after["tracks"][0].contains("makerOnly"));
    Project back;
    ASSERT_TRUE(projectFromJsonText(after["orvlProject"].dump(), back, nullptr));
    EXPECT_EQ(back.sequences.size(), 2u);
}

}  // namespace
}  // namespace orvl
