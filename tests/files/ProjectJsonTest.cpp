/*
 * Checks the whole project document: its exact text, its round trip, its error messages and the
 * repairs made while reading. Projects are turned into text by projectToJsonText and read back by
 * readDocument, while failing texts go through readError or straight to projectFromJsonText. The
 * golden test guards the written form byte by byte, the random test guards agreement between
 * writer and reader, and the remaining tests use small texts to pin down single rules.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "DeepCompare.h"
#include "Fixtures.h"
#include "ProjectJsonTestUtil.h"
#include "files/ProjectCompare.h"
#include "files/ProjectJson.h"
#include "plugins/NewProject.h"

namespace orvl::test {
namespace {

// A small project touching every section of the document.
Project goldenProject() {
    // Starting from newProject rather than an empty Project brings in the preset Q-Link slots and
    // the two return effects that the golden text contains.
    Project p = newProject();
    p.name = "Golden";
    p.bpm = 96.5;
    Sample& s = p.samples.emplace_back();
    // Creation order fixes the ids in the golden text: the sample gets 1, the program 2 and the
    // sequence 3. Moving these blocks around changes the text.
    s.id = p.newId();
    s.name = "Kick";
    s.file = "Samples/Kick.wav";
    s.frames = 22050;
    s.slices = {0, 11025};
    // A float that is not exact in binary: the document stores it widened to double, which prints
    // as 0.009999999776482582.
    s.chopDb = 0.01f;
    Program& prog = p.addProgram("Kit", ProgramType::Drum);
    Layer l;
    l.sample = s.id;
    prog.pads[0].layers.push_back(l);
    // This pad has no layers and is written only because its mute differs from the default.
    prog.pads[1].mute = true;
    Sequence& seq = p.addSequence("Seq 1");
    Track t;
    t.name = "Track 1";
    t.program = prog.id;
    // This note sets nothing but its length, so it covers the short form with d, n, t and v; the
    // next one adds tu and pr.
    NoteEvent first;
    first.d = 240;
    t.events.push_back(first);
    NoteEvent n;
    n.t = 480;
    n.n = 1;
    n.v = 90;
    n.d = 120;
    n.tu = 2.0f;
    n.pr = 50;
    t.events.push_back(n);
    seq.tracks.push_back(t);
    p.songs[0].name = "Song A";
    p.songs[0].steps.push_back({seq.id, 2});
    // Changing the pan brings channel 0 into the document; the untouched channels are left out.
    p.channels[0].pan = 0.5f;
    return p;
}

// The expected text in full, as adjacent raw strings that the compiler joins into one. Keys are in
// sorted order and there are no spaces, so a new key that is written by default, a changed default
// or a different writer string means updating this text. The line breaks between the pieces are
// not part of it.
char const kGolden[] =
    R"({"bpm":96.5,"bpmIsMaster":false,"buses":[{"fx":[null,null,null,null],"level":1.0,"mute":false,)"
    R"("outBits":3,"outSub":0,"pan":0.0,"solo":false},{"fx":[null,null,null,null],"level":1.0,"mute":false,)"
    R"("outBits":3,"outSub":0,"pan":0.0,"solo":false},{"fx":[null,null,null,null],"level":1.0,"mute":false,)"
    R"("outBits":3,"outSub":0,"pan":0.0,"solo":false},{"fx":[null,null,null,null],"level":1.0,"mute":false,)"
    R"("outBits":3,"outSub":0,"pan":0.0,"solo":false},{"fx":[null,null,null,null],"level":1.0,"mute":false,)"
    R"("outBits":3,"outSub":0,"pan":0.0,"solo":false},{"fx":[null,null,null,null],"level":1.0,"mute":false,)"
    R"("outBits":3,"outSub":0,"pan":0.0,"solo":false},{"fx":[null,null,null,null],"level":1.0,"mute":false,)"
    R"("outBits":3,"outSub":0,"pan":0.0,"solo":false},{"fx":[null,null,null,null],"level":1.0,"mute":false,)"
    R"("outBits":3,"outSub":0,"pan":0.0,"solo":false}],"channels":[{"fx":[null,null,null,null],"i":0,)"
    R"("level":1.0,"outBits":3,"outDest":2,"outSub":0,"pan":0.5,"sends":[0.0,0.0,0.0,0.0]}],"den":4,)"
    R"("flexTarget":0,"mainComp":[0.6899999976158142,0.4099999964237213,0.10999999940395355,0.0,0.0,1.0],)"
    R"("mainFx":[null,null,null,null],"mainLevel":1.0,"mainPan":0.0,"name":"Golden","num":4,)"
    R"("padPerform":{"adjustRollWithVelocity":"None","bankBehaviour":"Start on root note","baseNote":"C",)"
    R"("chromaticChord":"Major","doAfterTouch":true,"order":"AsPlayed","orvlCustomChord":{"inversion":0,)"
    R"("mask":145,"on":false},"progressionName":"","rollPulses":0,"rollRandom":0.0,"scaleBasedChord":"1-3-5",)"
    R"("scaleType":"Major","startOctave":2,"type":"Scales","velocityRandom":0.0,"version":3},)"
    R"("programs":[{"id":2,"keygroups":[],"midi":{"channel":1,"port":1},"name":"Kit","pads":[{"amp":[0.0,0.0,)"
    R"(0.0,1.0,0.009999999776482582,0.375,0.375,0.375,0,0],"cuts":[-1,-1,-1,-1],"fc":20000.0,"fenv":[0.0,0.0,)"
    R"(0.25,0.0,0.25,0.375,0.375,0.375,0,0],"fenvAmt":0.0,"fkey":0.0,"fq":0.0,"ft":0,"fvel":0.0,"fvelEnv":0.0,)"
    R"("i":0,"layers":[{"cents":0,"gain":1.0,"lm":0,"pan":0.0,"sample":1,"semitone":0,"sliceEnd":0,)"
    R"("sliceStart":0,"velHigh":127,"velLow":0}],"level":1.0,"lplay":0,"mg":0,"mute":false,"outDest":0,)"
    R"("outSub":0,"pan":0.0,"plays":[-1,-1,-1,-1],"polyphony":0,"sends":[0.0,0.0,0.0,0.0],"solo":false,)"
    R"("trig":0,"velAtk":0.0,"velLvl":1.0,"velStart":0.0},{"amp":[0.0,0.0,0.0,1.0,0.009999999776482582,0.375,)"
    R"(0.375,0.375,0,0],"cuts":[-1,-1,-1,-1],"fc":20000.0,"fenv":[0.0,0.0,0.25,0.0,0.25,0.375,0.375,0.375,0,0],)"
    R"("fenvAmt":0.0,"fkey":0.0,"fq":0.0,"ft":0,"fvel":0.0,"fvelEnv":0.0,"i":1,"layers":[],"level":1.0,)"
    R"("lplay":0,"mg":0,"mute":true,"outDest":0,"outSub":0,"pan":0.0,"plays":[-1,-1,-1,-1],"polyphony":0,)"
    R"("sends":[0.0,0.0,0.0,0.0],"solo":false,"trig":0,"velAtk":0.0,"velLvl":1.0,"velStart":0.0}],"type":0}],)"
    R"("qlinkBanksOn":1,"qlinks":[{"t":1},{"t":13},{"set":1,"t":13},{"set":2,"t":13},{"t":15},{"set":3,"t":13},)"
    R"({"set":4,"t":13},{"set":5,"t":13},{"t":1},{"t":0},{"t":0},{"t":0},{"t":15},{"t":0},{"t":0},{"t":0},)"
    R"({"t":1},{"t":0},{"t":0},{"t":0},{"t":15},{"t":0},{"t":0},{"t":0},{"t":1},{"t":0},{"t":0},{"t":0},)"
    R"({"t":15},{"t":0},{"t":0},{"t":0},{"t":1},{"t":0},{"t":0},{"t":0},{"t":15},{"t":0},{"t":0},{"t":0},)"
    R"({"t":1},{"t":0},{"t":0},{"t":0},{"t":15},{"t":0},{"t":0},{"t":0},{"t":1},{"t":0},{"t":0},{"t":0},)"
    R"({"t":15},{"t":0},{"t":0},{"t":0},{"t":1},{"t":0},{"t":0},{"t":0},{"t":15},{"t":0},{"t":0},{"t":0},)"
    R"({"t":1},{"t":0},{"t":0},{"t":0},{"t":15},{"t":0},{"t":0},{"t":0},{"t":1},{"t":0},{"t":0},{"t":0},)"
    R"({"t":15},{"t":0},{"t":0},{"t":0}],"returns":[{"fx":[{"id":"orvelin.reverb","name":"Orvelin Reverb",)"
    R"("values":[[0,1.0],[1,50.0],[2,50.0],[3,100.0]]},null],"level":1.0,"mute":false,"outBits":3,"outDest":2,)"
    R"("outSub":0,"pan":0.0,"solo":false},{"fx":[{"id":"orvelin.delay","name":"Orvelin Delay",)"
    R"("values":[[0,1.0],[1,5.0],[2,250.0],[3,35.0],[4,100.0]]},null],"level":1.0,"mute":false,)"
    R"("outBits":3,"outDest":2,"outSub":0,"pan":0.0,"solo":false},{"fx":[null,null],"level":1.0,"mute":false,)"
    R"("outBits":3,"outDest":2,"outSub":0,"pan":0.0,"solo":false},{"fx":[null,null],"level":1.0,"mute":false,)"
    R"("outBits":3,"outDest":2,"outSub":0,"pan":0.0,"solo":false}],"samples":[{"bpm":0.0,"ch":1,"chop":3,)"
    R"("chopBeats":1,"chopDb":0.009999999776482582,"chopEnd":0,"chopN":16,"end":0,"file":"Samples/Kick.wav",)"
    R"("frames":22050,"id":1,"key":-1,"lm":0,"loop":false,"loopAt":0,"name":"Kick","rate":44100,"root":60,)"
    R"("sliceEnds":[],"sliceLink":0,"slices":[0,11025],"start":0}],"schema":1,"sequences":[{"bars":4,"bpm":0.0,)"
    R"("den":4,"id":3,"loop":true,"loopEnd":4,"loopStart":0,"name":"Seq 1","num":4,"tracks":[{"auto":[],)"
    R"("colour":4278190080,"events":[{"d":240,"n":0,"t":0,"v":100},{"d":120,"n":1,"pr":50,"t":480,"tu":2.0,)"
    R"("v":90}],"flex":false,"len":0,"lenFollows":true,"level":1.0,"midiAll":false,"midiCh":1,"midiPort":0,)"
    R"("mute":false,"name":"Track 1","pan":0.0,"program":2,"solo":false,"type":0}]}],"songs":[{"i":0,)"
    R"("ignoreTempo":false,"name":"Song A","steps":[{"rep":2,"seq":3}]}],"stems":[],"swing":0.0,"tcShift":0,)"
    R"("tcStrength":1.0,"tcSwing":0.0,"trackMidi":true,"usbOuts":[{"fx":[null,null,null,null],"level":1.0,)"
    R"("pan":0.0},{"fx":[null,null,null,null],"level":1.0,"pan":0.0},{"fx":[null,null,null,null],"level":1.0,)"
    R"("pan":0.0},{"fx":[null,null,null,null],"level":1.0,"pan":0.0},{"fx":[null,null,null,null],"level":1.0,)"
    R"("pan":0.0},{"fx":[null,null,null,null],"level":1.0,"pan":0.0},{"fx":[null,null,null,null],"level":1.0,)"
    R"("pan":0.0},{"fx":[null,null,null,null],"level":1.0,"pan":0.0}],"writer":"Orvelin 1.0 Beta 2"})"
    ;

TEST(ProjectDocument, GoldenTextOfASmallProject) {
    Project const p = goldenProject();
    EXPECT_EQ(projectToJsonText(p), kGolden);
    // Reading the golden text and writing it again must give the same bytes, so a value in it that
    // the writer stores but the reader skips shows up, unless it equals the default.
    EXPECT_EQ(projectToJsonText(readDocument(kGolden)), kGolden);
}

TEST(ProjectDocument, RandomProjectsComeBackWholeAndWriteTheSameText) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        // A fresh generator for each seed makes a failure repeatable from the seed number in its
        // message, without running the earlier rounds.
        std::mt19937 rng(seed);
        Project const p = randomProject(rng, {6, 5, 4, 6, 30});
        std::string const text = projectToJsonText(p);
        Project const back = readDocument(text);
        // The comparison is with documentImage(p) rather than p, because the document does not
        // hold everything: a song that differs only in loopFirst, for instance, is not written.
        EXPECT_TRUE(test::sameProject(back, documentImage(p))) << "seed " << seed;
        // A second write must match the first, so reading may not reorder or adjust anything that
        // the writer has already put in its final form.
        EXPECT_EQ(projectToJsonText(back), text) << "seed " << seed;
        // The printed form is the library's own: parsing and printing again changes nothing.
        EXPECT_EQ(dumpCompact(Json::parse(text)), text) << "seed " << seed;
        // The compare text is built separately from the saved text, so it gets its own check that
        // it is valid JSON in the library's compact form.
        std::string const compare = projectToCompareText(p);
        EXPECT_EQ(dumpCompact(Json::parse(compare)), compare) << "seed " << seed;
    }
}

TEST(ProjectDocument, EmptyObjectIsANewProjectWithTheReadersDefaults) {
    Project const p = readDocument("{}");
    Project const fresh = newProject();
    EXPECT_EQ(p.name, "Project");
    EXPECT_EQ(p.bpm, 120.0);
    EXPECT_EQ(p.timeSig, (TimeSignature{4, 4}));
    EXPECT_TRUE(p.samples.empty() && p.programs.empty() && p.sequences.empty());
    // The 32 song slots exist even when the document has no songs; entries are placed into them by
    // index.
    ASSERT_EQ(p.songs.size(), 32u);
    EXPECT_EQ(p.songs, fresh.songs);
    EXPECT_FALSE(p.qlinksSetUp);
    EXPECT_EQ(p.qlinkBanksOn, 1);
    // With no ids in the document the counter stays at 0.
    EXPECT_EQ(p.lastId, 0u);
    EXPECT_EQ(p.qlinks, fresh.qlinks);
    EXPECT_EQ(p.returns, fresh.returns);
    EXPECT_EQ(p.mainComp, fresh.mainComp);
    EXPECT_EQ(p.channels, fresh.channels);
}

TEST(ProjectDocument, ErrorTexts) {
    struct Case {
        char const* doc;
        char const* error;  // whole text, or a prefix when it ends in ": "
    };
    // The prefix tells the stages apart: "json: " when the text cannot be parsed, "damaged project
    // data: " when it parses but does not fit a project. 1e999 is in the first group because the
    // parser itself refuses a number too large for a double. Ids are refused from 4026531840,
    // which is 0xF0000000, upwards. The full messages contain the library's own wording, so a
    // library that words them differently fails here too.
    Case const cases[] = {
        {"", "json: "},
        {"{", "json: "},
        {"{} x", "json: "},
        {"{}/* note */", "json: "},
        {"{\"bpm\":1e999}", "json: [json.exception.out_of_range.406] number overflow parsing '1e999'"},
        {"[]", "damaged project data: [json.exception.type_error.306] cannot use value() with array"},
        {"{\"bpm\":\"120\"}", "damaged project data: [json.exception.type_error.302] type must be number, but is string"},
        {"{\"bpm\":true}", "damaged project data: [json.exception.type_error.302] type must be number, but is boolean"},
        {"{\"name\":5}", "damaged project data: [json.exception.type_error.302] type must be string, but is number"},
        {"{\"bpmIsMaster\":1}", "damaged project data: [json.exception.type_error.302] type must be boolean, but is number"},
        {"{\"samples\":[{\"id\":4026531840}]}", "damaged project data: an id out of range"},
        {"{\"sequences\":[{\"id\":4294967295}]}", "damaged project data: an id out of range"},
        {"{\"samples\":[{\"slices\":3}]}", "damaged project data: [json.exception.type_error.302] type must be array, but is number"},
        {"{\"samples\":[7]}", "damaged project data: [json.exception.type_error.306] cannot use value() with number"},
        {"{\"programs\":[{\"tune\":\"12\"}]}", "damaged project data: "},
        {"{\"sequences\":[5]}", "damaged project data: [json.exception.type_error.306] cannot use value() with number"},
        {"{\"songs\":[[1]]}", "damaged project data: [json.exception.type_error.306] cannot use value() with array"},
        {"{\"stems\":[{\"name\":null}]}", "damaged project data: [json.exception.type_error.302] type must be string, but is null"},
    };
    for (Case const& c : cases) {
        std::string const error = readError(c.doc);
        std::string const want = c.error;
        if (want.ends_with(": "))
            EXPECT_TRUE(startsWith(error, want)) << c.doc << " gave " << error;
        else
            EXPECT_EQ(error, want) << c.doc;
    }
}

TEST(ProjectDocument, FailedReadLeavesTheTargetAsItWas) {
    std::mt19937 rng(7);
    // A filled project is needed here: with an empty target, a partly applied read would be harder
    // to notice.
    Project const before = randomProject(rng);
    // A parse failure, and one found only after samples, programs and sequences were read.
    for (char const* doc : {"{\"name\":", "{\"samples\":[{\"id\":3}],\"sequences\":[{\"id\":2}],\"programs\":[{\"id\":4026531841}]}",
                            "{\"programs\":[{\"id\":1}],\"mainComp\":[0.5],\"usbOuts\":[{\"level\":\"x\"}]}"}) {
        Project target = before;
        // The old content shows that a failure replaces the error text rather than adding to it.
        std::string error = "left over";
        EXPECT_FALSE(projectFromJsonText(doc, target, &error));
        EXPECT_EQ(error.find("left over"), std::string::npos);
        EXPECT_TRUE(test::sameProject(target, before)) << doc;
        // The error pointer is optional; passing null must still report the failure through the
        // return value.
        EXPECT_FALSE(projectFromJsonText(doc, target, nullptr));
    }
}

TEST(ProjectDocument, SettingsAreClampedAndConverted) {
    struct Case {
        char const* doc;
        std::function<double(Project const&)> field;
        double want;
    };
    // The fields have different types, so each accessor converts to double and one table can hold
    // them together.
    auto tcSwing = [](Project const& p) { return double(p.tcSwing); };
    auto tcStrength = [](Project const& p) { return double(p.tcStrength); };
    auto tcShift = [](Project const& p) { return double(p.tcShift); };
    auto flexTarget = [](Project const& p) { return double(p.flexTarget); };
    auto num = [](Project const& p) { return double(p.timeSig.num); };
    auto swing = [](Project const& p) { return double(p.swing); };
    // tcSwing and tcStrength are held to 0..1, tcShift to -11..11 and flexTarget to 0..1. A
    // fraction is cut rather than rounded, so a shift of 3.9 gives 3. An integer field accepts
    // 7.0, and swing accepts true as 1, although bpm refuses a boolean.
    Case const cases[] = {
        {"{\"tcSwing\":3.0}", tcSwing, 1.0},
        {"{\"tcSwing\":-0.5}", tcSwing, 0.0},
        {"{\"tcStrength\":2.5}", tcStrength, 1.0},
        {"{\"tcStrength\":-1}", tcStrength, 0.0},
        {"{\"tcShift\":-20}", tcShift, -11},
        {"{\"tcShift\":20}", tcShift, 11},
        {"{\"tcShift\":3.9}", tcShift, 3},
        {"{\"flexTarget\":7}", flexTarget, 1},
        {"{\"flexTarget\":-3}", flexTarget, 0},
        {"{\"num\":7.0}", num, 7},
        {"{\"swing\":true}", swing, 1.0},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.field(readDocument(c.doc)), c.want) << c.doc;
}

TEST(ProjectDocument, QLinkBanksComeFromTheDocumentOrTheSlots) {
    // The first nine slots equal the ones newProject sets up; the tenth, index 9, has t 3 where
    // the default is 0. That single difference lets the cases below show a bank being found from
    // its slots.
    std::string const slots = "[{\"t\":1},{\"t\":13},{\"t\":13,\"set\":1},{\"t\":13,\"set\":2},{\"t\":15},{\"t\":13,\"set\":3},"
                              "{\"t\":13,\"set\":4},{\"t\":13,\"set\":5},{\"t\":1},{\"t\":3}]";
    struct Case {
        std::string doc;
        int banks;
        bool setUp;
    };
    // The value is a bit mask of ten banks with bit 0 kept on, so 0 gives 1 and 4 gives 4 + 1 = 5.
    // The number 6.0 is not an integer and counts as missing. The banks then come from the slots:
    // at eight slots a bank, index 9 lies in bank 1, which gives 1 + 2 = 3. A "qlinks" that is no
    // list leaves qlinksSetUp false.
    Case const cases[] = {
        {"{\"qlinkBanksOn\":0}", 1, false},
        {"{\"qlinkBanksOn\":1023}", 1023, false},
        {"{\"qlinkBanksOn\":1024}", 1, false},
        {"{\"qlinkBanksOn\":6.0}", 1, false},
        {"{\"qlinkBanksOn\":6.0,\"qlinks\":" + slots + "}", 3, true},
        {"{\"qlinkBanksOn\":4,\"qlinks\":" + slots + "}", 5, true},
        {"{\"qlinks\":5}", 1, false},
    };
    for (Case const& c : cases) {
        Project const p = readDocument(c.doc);
        EXPECT_EQ(p.qlinkBanksOn, c.banks) << c.doc;
        EXPECT_EQ(p.qlinksSetUp, c.setUp) << c.doc;
    }
}

TEST(ProjectDocument, SongsFillTheirSlotsByIndex) {
    Project const p = readDocument(
        "{\"songs\":[{\"i\":40,\"name\":\"lost\"},{\"i\":-1},{\"i\":3,\"steps\":[{\"seq\":7}]},"
        "{\"i\":4,\"name\":\"A\",\"steps\":[{\"seq\":1,\"rep\":2}]},{\"i\":4,\"name\":\"B\",\"loop\":true,\"loopLast\":0,"
        "\"steps\":{\"x\":{\"seq\":2}}}],\"song\":[{\"seq\":9},{\"rep\":3}]}");
    // A song entry without a name gets this text, whereas slots that no entry mentions stay equal
    // to a default Song.
    EXPECT_EQ(p.songs[3].name, "(unnamed)");
    EXPECT_EQ(p.songs[3].steps, (std::vector<SongStep>{{7, 1}}));
    EXPECT_EQ(p.songs[4].name, "B");
    // Two entries share index 4: the later name replaces the earlier one, but the steps add up.
    // The second list is an object, whose values are taken as steps, and its missing "rep" becomes
    // 1.
    EXPECT_EQ(p.songs[4].steps, (std::vector<SongStep>{{1, 2}, {2, 1}}));
    EXPECT_TRUE(p.songs[4].loop);
    EXPECT_EQ(p.songs[4].loopLast, 0);
    // The separate top-level "song" list goes into slot 0; a step without "seq" gets 0.
    EXPECT_EQ(p.songs[0].steps, (std::vector<SongStep>{{9, 1}, {0, 3}}));
    // Entries with index 40 or -1 are dropped and must not spill into other slots, the last one
    // included.
    for (int i : {1, 2, 5, 31})
        EXPECT_EQ(p.songs[i], Song{}) << i;

    // A song that differs only in its loop start is not written.
    Project q;
    q.songs[5].loopFirst = 2;
    EXPECT_EQ(readDocument(projectToJsonText(q)).songs[5].loopFirst, 0);
}

TEST(ProjectDocument, StemsKeepOnlyUsableNumbers) {
    Project const p = readDocument("{\"stems\":[{\"tracks\":[0,2.0,-1,5,127,128],\"returns\":[1,4,3,-2,2.0]},{\"name\":\"Drums\"}]}");
    ASSERT_EQ(p.stems.size(), 2u);
    EXPECT_EQ(p.stems[0].name, "Stem");
    // Stem lists take integers only, so 2.0 is dropped although a field such as "num" accepts 7.0.
    // Tracks must lie in 0..127 and returns in 0..3; bad numbers are left out, not clamped, since
    // clamping would pick a different track.
    EXPECT_EQ(p.stems[0].tracks, (std::vector<std::int32_t>{0, 5, 127}));
    EXPECT_EQ(p.stems[0].returns, (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(p.stems[1].name, "Drums");
    EXPECT_TRUE(p.stems[1].tracks.empty());

    Project q;
    q.stems.push_back({"Keys", {3}, {}});
    Json const doc = projectToJson(q);
    // The empty list of returns is left out of the document.
    EXPECT_EQ(doc["stems"], Json::parse("[{\"name\":\"Keys\",\"tracks\":[3]}]"));
}

TEST(ProjectDocument, OlderDocumentsTakeTrackMidiFromTheirPrograms) {
    // The three tracks cover the cases: a program of type 2, whose MIDI settings are taken over,
    // one of type 0, whose settings are not, and an id that matches no program.
    std::string const body =
        "\"programs\":[{\"id\":1,\"type\":2,\"midi\":{\"port\":2,\"channel\":5}},{\"id\":2,\"type\":0,\"midi\":{\"port\":3,\"channel\":9}}],"
        "\"sequences\":[{\"id\":3,\"tracks\":[{\"program\":1,\"midiCh\":11,\"midiPort\":1},{\"program\":2,\"midiCh\":11},{\"program\":9}]}]";
    Project const old = readDocument("{" + body + "}");
    auto const& tracks = old.sequences[0].tracks;
    // Without "trackMidi" the program's port 2 and channel 5 replace the 1 and 11 stored in the
    // track.
    EXPECT_EQ(tracks[0].midiPort, 2);
    EXPECT_EQ(tracks[0].midiCh, 5);
    // Here the track keeps its own channel 11 and ignores the program's 9.
    EXPECT_EQ(tracks[1].midiCh, 11);
    EXPECT_EQ(tracks[2].midiCh, 1);
    // The flag says the tracks already hold their own MIDI settings. The writer puts it in the
    // golden text, so a saved document is not converted again on the next read, which would
    // overwrite the user's track settings.
    Project const current = readDocument("{\"trackMidi\":true," + body + "}");
    EXPECT_EQ(current.sequences[0].tracks[0].midiPort, 1);
    EXPECT_EQ(current.sequences[0].tracks[0].midiCh, 11);
}

TEST(ProjectDocument, IdsRestoreTheCounterAndSequencesTheirPositions) {
    Project const p = readDocument(
        "{\"samples\":[{\"id\":4026531839}],\"programs\":[{\"id\":12}],\"sequences\":[{\"id\":40},{\"id\":40},{\"id\":0}]}");
    // The counter takes the highest id found, here 4026531839, the largest one accepted, so that
    // new ids do not repeat one in use.
    EXPECT_EQ(p.lastId, 4026531839u);
    ASSERT_EQ(p.sequences.size(), 3u);
    // The repeated id 40 and the id 0 are both kept, so an id may not identify a sequence here;
    // loadIndex records its place in the document instead.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(p.sequences[static_cast<std::size_t>(i)].loadIndex, i);
    // The highest id counts, not the last one read: the sequence's 5 comes later but does not
    // lower the 12.
    EXPECT_EQ(readDocument("{\"programs\":[{\"id\":12}],\"sequences\":[{\"id\":5}]}").lastId, 12u);
}

TEST(ProjectDocument, ListsAreWalkedAsTheLibraryWalksValues) {
    // An object stands for its values in key order, null for nothing.
    Project const p = readDocument("{\"samples\":{\"b\":{\"id\":2},\"a\":{\"id\":1}},\"programs\":null,\"schema\":9,\"writer\":5,\"x\":[1]}");
    ASSERT_EQ(p.samples.size(), 2u);
    // "b" stands first in the text, yet "a" is read first because the library's objects keep their
    // keys sorted. The odd "schema" and "writer" values and the unknown "x" do not stop the read.
    EXPECT_EQ(p.samples[0].id, 1u);
    EXPECT_EQ(p.samples[1].id, 2u);
    EXPECT_TRUE(p.programs.empty());
    // A plain number cannot be walked as a list, so it fails the read here, while the same value
    // under "qlinks" is ignored.
    EXPECT_TRUE(startsWith(readError("{\"samples\":5}"), "damaged project data: "));
}

TEST(ProjectDocument, NonFiniteNumbersAreStoredAsZero) {
    Project p;
    // JSON has no form for NaN or infinity, and the library would print them as null, which the
    // reader refuses for a number. Storing 0.0 keeps the document readable, at the price of losing
    // the original value.
    p.swing = std::numeric_limits<float>::quiet_NaN();
    p.mainLevel = std::numeric_limits<float>::infinity();
    p.bpm = -std::numeric_limits<double>::infinity();
    std::string const text = projectToJsonText(p);
    EXPECT_NE(text.find("\"swing\":0.0,"), std::string::npos);
    EXPECT_NE(text.find("\"mainLevel\":0.0,"), std::string::npos);
    EXPECT_NE(text.find("\"bpm\":0.0,"), std::string::npos);
    EXPECT_EQ(text.find("null,\"name\""), std::string::npos);
    Json const doc = projectDocument(p);
    // projectDocument adds the writer name to what projectToJson produces, so code that needs the
    // project data without that stamp can use projectToJson.
    EXPECT_EQ(doc["writer"], kDocumentWriter);
    EXPECT_FALSE(projectToJson(p).contains("writer"));
}

}  // namespace
}  // namespace orvl::test
