/*
 * Tests saving a project as an .xpj file with a folder of WAV files beside it, by loading the
 * result back and comparing it. The first tests check the skeleton document, which supplies
 * templates for parts a project has no example of. XpjSave then builds projects with random audio
 * and takes them through exportXpj, importXpj and loadProjectAudio. XpjSaveFaults keeps the bytes
 * of an old save next to a changed project and makes file operations fail, or the process end, at
 * one step after another; afterwards the old state or the new one must be there whole.
 */
#include "files/xpj/XpjExport.h"

#include <gtest/gtest.h>

#include "Emulation.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <random>

#include "DeepCompare.h"
#include "Fixtures.h"
#include "files/FileKinds.h"
#include "files/ProjectJson.h"
#include "files/Wav.h"
#include "files/legacy/Snd.h"
#include "files/xpj/XpjContainer.h"
#include "files/xpj/XpjImport.h"
#include "files/xpj/XpjLoad.h"
#include "files/xpj/XpjSaveFixture.h"
#include "files/xpj/XpjSamples.h"
#include "files/xpj/XpjTemplates.h"

namespace orvl {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;
using test::folderBytes;
using test::folderState;

// The checks here are EXPECT and not ASSERT because gtest's ASSERT macros need a function that
// returns void. A bad skeleton is therefore reported while the calling test goes on with whatever
// was parsed.
Json skeletonData() {
    std::string error;
    std::string const text = readXpjText(ORVL_SKELETON_FILE, &error);
    std::string header;
    Json json;
    EXPECT_TRUE(parseXpjText(text, &header, &json));
    EXPECT_EQ(header, kXpjDefaultHeader);
    return json["data"];
}

TEST(XpjSkeleton, HoldsWhatTheSavesAndTheFlexBeatReaderRead) {
    // Being const, the document is not extended by operator[]: a key has to exist before it is
    // indexed. That is why members are asked for with contains, and sizes are asserted before the
    // loops go deeper.
    Json const d = skeletonData();
    for (char const* key : {"version", "masterTempo", "masterTempoEnabled", "currentSequence", "currentTrackIndex"})
        EXPECT_TRUE(d.contains(key)) << key;
    EXPECT_TRUE(d["quantiser"].contains("swingLevel"));
    EXPECT_TRUE(d["clipPlayerData"]["trackClipTransportMap"].is_array());

    Json const& program = d["tracks"][0]["program"];
    EXPECT_EQ(trackProgramType(d["tracks"][0]), 0);
    EXPECT_EQ(program["padNoteMap"]["noteForPad"].size(), 128u);
    for (char const* key : {"sends", "audioRoute", "inserts"})
        EXPECT_TRUE(program["mixable"].contains(key)) << key;
    EXPECT_TRUE(program["mixable"]["audioRoute"]["channelBitmap"].contains("data"));
    Json const& instruments = program["drum"]["instruments"];
    ASSERT_EQ(instruments.size(), 128u);
    for (Json const& instrument : instruments) {
        // Members the pad writer sets only when they are there.
        for (char const* key : {"loopLock", "monophonic", "warpEnable", "bpmLock", "stretchPercentage",
                                "userSelectableWarpPoolIndex", "muteTargets", "simultPlayTargets", "mixable"})
            ASSERT_TRUE(instrument.contains(key)) << key;
        ASSERT_TRUE(instrument["synthSection"].contains("ampEnvelope"));
        ASSERT_TRUE(instrument["synthSection"].contains("filterEnvelope"));
        ASSERT_EQ(instrument["layersv"].size(), 8u);
        for (Json const& layer : instrument["layersv"])
            ASSERT_TRUE(layer.contains("sliceInfo") && layer.contains("volume"));
        EXPECT_EQ(jsonString(instrument["layersv"][0], "sampleName", ""), "Skeleton");
    }
    EXPECT_TRUE(d["samples"][0]["metadata"].is_object());

    Json const& events = d["sequences"][0]["value"]["trackClipMaps"][0][0]["value"]["eventList"]["events"];
    // Asserted, since the modifier loop reads the note member of this very event: the first one of
    // the first clip must be of type 3, the type that collectXpjTemplates takes as its note
    // template.
    ASSERT_EQ(events[0]["type"], 3);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(events[0]["note"].contains("modifierValue" + std::to_string(i)));

    EXPECT_EQ(d["mixer"]["sends"].size(), 4u);
    EXPECT_EQ(d["mixer"]["submixes"].size(), 8u);
    ASSERT_EQ(d["mixer"]["outputs"].size(), 9u);
    Json const& comp = d["mixer"]["outputs"][0]["mixable"]["inserts"]["effects"][0]["plugin"];
    EXPECT_EQ(comp["description"]["name"], "Colour Compressor");
    std::string const compState = juceBase64Decode(comp["state"]);
    std::size_t const xml = compState.find("<?xml");
    // The decoded state has eight bytes before its XML text. The position is asserted because the
    // copy below reads bytes 4 to 7 and needs them to exist.
    ASSERT_EQ(xml, 8u);
    EXPECT_NE(compState.find("param id=\"Bypass\" value=\""), std::string::npos);
    std::uint32_t count = 0;
    // The four bytes before the XML count the bytes from its start to the end of the state, so a
    // state of 108 bytes must say 100. memcpy reads them without needing an aligned address, in
    // the byte order of the machine.
    std::memcpy(&count, compState.data() + 4, 4);
    EXPECT_EQ(count, compState.size() - xml);

    Json const& flex = d["plugins"][0];
    EXPECT_EQ(flex["description"]["name"], "Flex Beat Player");
    std::string const bank = juceBase64Decode(flex["state"]);
    std::size_t slots = 0;
    // Each search starts one character after the last hit, so the same slot is not found twice;
    // npos ends the loop.
    for (std::size_t at = bank.find("<GBSLOT slot=\""); at != std::string::npos; at = bank.find("<GBSLOT slot=\"", at + 1))
        ++slots;
    EXPECT_EQ(slots, 16u);

    XpjTemplates t;
    collectXpjTemplates(t, d);
    EXPECT_TRUE(t.complete());
}

TEST(XpjTemplates, FirstFoundWinsAndTheSkeletonFillsTheRest) {
    // A small document with a decoy before each wanted part: a track of type 8 before the type 0
    // one, and an event of type 2 before the type 3 one. Both layers name a sample and there is no
    // samples list, so the empty layer and the sample template stay null and the set is
    // incomplete.
    Json const base = Json::parse(R"({
        "tracks":[{"program":{"type":8,"drum":{}},"name":"eight"},
                  {"program":{"type":0,"drum":{"instruments":[{"layersv":[{"sampleName":"K"},{"sampleName":"S"}]}]}},
                   "name":"drum"}],
        "sequences":[{"value":{"n":1,"trackClipMaps":[[{"value":{"c":1,"eventList":{"events":[{"type":2},{"type":3,"e":1}]}}}]]}}]})");
    XpjTemplates t;
    collectXpjTemplates(t, base);
    EXPECT_EQ(t.track["name"], "drum");
    EXPECT_EQ(t.sampledLayer["sampleName"], "K");
    EXPECT_TRUE(t.emptyLayer.is_null());
    EXPECT_TRUE(t.sample.is_null());
    EXPECT_EQ(t.sequence["n"], 1);
    EXPECT_EQ(t.clip["c"], 1);
    EXPECT_EQ(t.noteEvent["e"], 1);
    EXPECT_FALSE(t.complete());
    // The second call may only fill what is still null. The sampled layer stays "K", although the
    // skeleton has one of its own named "Skeleton".
    collectXpjTemplates(t, skeletonData());
    EXPECT_TRUE(t.complete());
    EXPECT_EQ(t.sampledLayer["sampleName"], "K");
    // A fractional type is cut to its whole part, 7.9 to 7, and a type that is text counts as 0
    // even when it spells a number.
    EXPECT_EQ(trackProgramType(Json::parse(R"({"program":{"type":7.9}})")), 7);
    EXPECT_EQ(trackProgramType(Json::parse(R"({"program":{"type":"7"}})")), 0);
}

// Audio that 24-bit files hold exactly.
SampleAudio audioOf(std::mt19937& rng, std::uint16_t channels, std::size_t frames) {
    SampleAudio a = test::randomAudio(rng, channels, frames);
    for (float& v : a.data)
        v = std::round(v * 4096.0f) / 4096.0f * 0.5f;
    return a;
}

// Base of the save tests. gtest builds a new fixture for each test, so the pool starts empty and
// the generator starts from the same seed; a test gets the same audio whenever it runs.
class XpjSave : public test::SaveFixture {
protected:
    // A project of `names`, each with audio in the pool.
    Project project(std::vector<std::string> const& names) {
        Project p;
        for (std::string const& n : names) {
            Sample& s = p.samples.emplace_back();
            s.id = p.newId();
            s.name = n;
            // The length depends on the id, so no two samples of a project are equally long and
            // audio that ends up with the wrong sample shows in its size alone.
            SampleAudio a = audioOf(rng, 1, 64 + s.id);
            // The frame count has to be read before the audio is moved into the pool.
            s.frames = a.frames();
            pool.set(s.id, std::move(a));
        }
        return p;
    }
    // What a load of the saved file gives, as the load screen does it.
    XpjImport load(std::string const& path, AudioPool& into) {
        XpjImport r = importXpj(path);
        EXPECT_TRUE(r.ok) << r.error;
        loadProjectAudio(r.project, r.sampleFolder, into, nullptr, nullptr, 0);
        return r;
    }
    // Saves to the fixture's project path. The message goes through a local string, so what the
    // caller reads afterwards comes from this call and not from an earlier one that used the same
    // variable.
    bool save(Project const& p, AudioPool const& audio, std::string* error = nullptr, XpjExportSeams seams = {}) {
        std::string e;
        bool const ok = exportXpj(p, audio, xpj(), &e, nullptr, {}, nullptr, seams);
        if (error)
            *error = e;
        return ok;
    }

    std::mt19937 rng{29};
    AudioPool pool;
};

TEST_F(XpjSave, TemplateErrors) {
    Project const p = project({"Kick"});
    std::string error;
    // A path that leads nowhere and an empty path must give the same message.
    useSkeleton((roots.base() / "none.xpj").string());
    EXPECT_FALSE(save(p, pool, &error));
    EXPECT_EQ(error, "Project template not found");
    useSkeleton("");
    EXPECT_FALSE(save(p, pool, &error));
    EXPECT_EQ(error, "Project template not found");

    Json noSequences = Json::object();
    noSequences["data"] = skeletonData();
    // The template collector can find no sequence, clip or note event in this skeleton, and the
    // project has no kept document to supply them, so the save has to stop before it writes a
    // project file.
    noSequences["data"].erase("sequences");
    std::string const thin = (roots.base() / "thin.xpj").string();
    ASSERT_TRUE(test::writePlain(thin, packXpjText("", noSequences)));
    useSkeleton(thin);
    EXPECT_FALSE(save(p, pool, &error));
    EXPECT_EQ(error, "Project template incomplete");
    EXPECT_FALSE(fs::exists(xpj()));

    // A project that keeps a whole maker document needs no skeleton.
    Project kept = p;
    // The kept text is searched for templates before the skeleton is needed. As it is complete,
    // the empty skeleton path does no harm, and the kept header is written in place of the default
    // one.
    Json whole = Json::object();
    whole["data"] = skeletonData();
    kept.xpjSource = "HEAD\n" + dumpCompact(whole);
    useSkeleton("");
    ASSERT_TRUE(save(kept, pool, &error)) << error;
    EXPECT_EQ(importXpj(xpj()).header, "HEAD\n");
}

TEST_F(XpjSave, RoundTripThroughTheFile) {
    AudioPool audio;
    Project p = test::randomProject(rng, {6, 3, 3, 4, 24}, &audio);
    for (auto const& [id, a] : audio.map()) {
        SampleAudio q = *a;
        for (float& v : q.data)
            v = std::round(v * 4096.0f) / 4096.0f * 0.5f;
        audio.set(id, std::move(q));
    }
    // Starts at a value the export would not report, so reading 1.0 at the end proves that it was
    // set.
    std::atomic<float> progress{-1.0f};
    std::string error;
    ASSERT_TRUE(exportXpj(p, audio, xpj(), &error, &progress, {}, nullptr)) << error;
    EXPECT_EQ(progress.load(), 1.0f);

    XpjImport const r = importXpj(xpj());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.header, kXpjDefaultHeader);
    EXPECT_EQ(r.sampleFolder, data().string());
    // The own document names each sample's file as a bare name in the data folder.
    Project expected = p;
    auto const stems = xpjFileStems(p);
    // The save renames the files, so the expected project has to name them by stem. With a sample
    // called Kick the loaded file member is "Kick.wav", without any folder.
    for (Sample& s : expected.samples)
        s.file = stems.at(s.id) + ".wav";
    Project fromText;
    // The expected project takes the same way through the JSON text as the saved one, so whatever
    // the text form does to a value happens on both sides of the comparison.
    ASSERT_TRUE(projectFromJsonText(projectToJsonText(expected), fromText, nullptr));
    // The kept text is new after the save and is taken over from the import, which leaves it out
    // of this comparison; the lines below parse it and look inside.
    fromText.xpjSource = r.project.xpjSource;
    EXPECT_TRUE(test::sameProject(r.project, fromText));
    // The kept text still begins with the header, which is no JSON and must be cut off before
    // parsing.
    Json const file = Json::parse(r.project.xpjSource.str().substr(r.header.size()));
    ASSERT_EQ(file["data"]["samples"].size(), p.samples.size());
    EXPECT_EQ(file["data"]["samples"][0]["path"], stems.at(p.samples[0].id) + ".wav");

    AudioPool back;
    // Loading gets a copy so that the imported project stays as the file gave it.
    Project loaded = r.project;
    EXPECT_EQ(loadProjectAudio(loaded, r.sampleFolder, back, nullptr, nullptr, 0), p.samples.size());
    for (Sample const& s : p.samples) {
        SampleAudio const* a = back.get(s.id);
        ASSERT_TRUE(a) << s.name;
        SampleAudio const& want = *audio.get(s.id);
        EXPECT_EQ(a->channels, want.channels);
        EXPECT_EQ(a->rate, want.rate);
        ASSERT_EQ(a->data.size(), want.data.size());
        for (std::size_t i = 0; i < want.data.size(); ++i)
            ASSERT_NEAR(a->data[i], want.data[i], 1e-6) << s.name << " at " << i;
    }
}

TEST_F(XpjSave, AnUnchangedResaveWritesNoSample) {
    Project const p = project({"Kick", "Snare", "Hat"});
    ASSERT_TRUE(save(p, pool));
    // The resave has to start from a loaded project and a pool filled from the saved files. With
    // the first project and its pool it would be a save of new samples and would show nothing
    // about unchanged ones.
    AudioPool loadedPool;
    XpjImport const r = load(xpj(), loadedPool);
    auto const before = folderState(data());
    ASSERT_EQ(before.size(), 3u);
    std::string error;
    ASSERT_TRUE(exportXpj(r.project, loadedPool, xpj(), &error, nullptr, {}, nullptr)) << error;
    EXPECT_TRUE(folderState(data()) == before);
}

TEST_F(XpjSave, EditedAudioAndSlicesAreWrittenAgain) {
    Project p = project({"Kick", "Snare", "Hat"});
    // Hat needs slices in the first save, or clearing them later would be no change.
    p.samples[2].slices = {0, 10};
    ASSERT_TRUE(save(p, pool));
    AudioPool loadedPool;
    XpjImport r = load(xpj(), loadedPool);
    auto const before = folderState(data());

    // Kick: edited audio; Snare: new slices; Hat: its slices cleared.
    SampleAudio edited = *loadedPool.get(r.project.samples[0].id);
    edited.data[0] = 0.25f;
    loadedPool.set(r.project.samples[0].id, edited);
    r.project.samples[1].slices = {0, 5, 20};
    r.project.samples[2].slices.clear();
    std::string error;
    ASSERT_TRUE(exportXpj(r.project, loadedPool, xpj(), &error, nullptr, {}, nullptr)) << error;
    auto const after = folderState(data());
    ASSERT_EQ(after.size(), 3u);
    // Snare and Hat keep their audio, so the difference in their bytes has to come from the
    // slices, which are stored in the WAV file itself. A save that compared audio alone would
    // leave both files as they were.
    for (auto const& [name, state] : after)
        EXPECT_TRUE(state.bytes != before.at(name).bytes) << name;

    AudioPool again;
    XpjImport const back = load(xpj(), again);
    EXPECT_NEAR(again.get(back.project.samples[0].id)->data[0], 0.25f, 1e-6);
    EXPECT_EQ(back.project.samples[1].slices, (std::vector<std::uint64_t>{0, 5, 20}));
    EXPECT_TRUE(back.project.samples[2].slices.empty());
}

TEST_F(XpjSave, SwappedStemsKeepEachSamplesAudio) {
    Project p = project({"A", "B"});
    ASSERT_TRUE(save(p, pool));
    AudioPool loadedPool;
    XpjImport r = load(xpj(), loadedPool);
    std::vector<float> const audioA = loadedPool.get(r.project.samples[0].id)->data;
    std::vector<float> const audioB = loadedPool.get(r.project.samples[1].id)->data;
    // After the swap each sample's new file name is the other one's present file. Writing or
    // moving them one after the other straight to their places would overwrite a file whose
    // content is still wanted.
    std::swap(r.project.samples[0].name, r.project.samples[1].name);
    std::string error;
    ASSERT_TRUE(exportXpj(r.project, loadedPool, xpj(), &error, nullptr, {}, nullptr)) << error;
    SampleAudio a, b;
    ASSERT_TRUE(readWav((data() / "A.wav").string(), a));
    ASSERT_TRUE(readWav((data() / "B.wav").string(), b));
    EXPECT_EQ(a.data, audioB);  // the sample now named A holds what B.wav held
    EXPECT_EQ(b.data, audioA);
    // Two files and no more: the names used on the way must be gone after the save.
    EXPECT_EQ(folderBytes(data()).size(), 2u);
}

TEST_F(XpjSave, FilesWithoutAudioAreCopiedOrConvertedAndOutsideFilesLeftAlone) {
    // This folder lies under a root the fixture knows, unlike the temporary folder of the canary
    // below. That difference decides which files the save takes in.
    fs::path const elsewhere = roots.external() / "Sounds";
    fs::create_directories(elsewhere);
    SampleAudio a = audioOf(rng, 2, 50);
    ASSERT_TRUE(writeWav16((elsewhere / "Pad.wav").string(), a.data.data(), 50, 2, 44100));
    // A mono 12-bit form-1 file of three frames.
    std::string snd(39, '\0');
    snd[0] = 1;
    snd[1] = 1;
    snd[19] = 3;
    snd += std::string("\x80\x0f\x7f\x10\x02\x00", 6);
    ASSERT_TRUE(test::writePlain((elsewhere / "OLD.SND").string(), snd));
    test::TempDir outside;
    std::string const canary = (outside / "canary.wav").string();
    ASSERT_TRUE(writeWav16(canary, a.data.data(), 50, 2, 44100));
    std::string const canaryBytes = test::readBytes(canary);

    Project p;
    // None of these samples has audio in the pool, so the save can only go by the file paths. The
    // last two lead to the canary, once directly and once by climbing up from a relative path; the
    // save succeeds but writes no file for them.
    for (auto [name, file] : {std::pair{"Pad", (elsewhere / "Pad.wav").string()},
                              {"Old", (elsewhere / "OLD.SND").string()},
                              {"Canary", canary},
                              {"Sneaky", "../../../" + canary}}) {
        Sample& s = p.samples.emplace_back();
        s.id = p.newId();
        s.name = name;
        s.file = file;
    }
    XpjWritten written;
    std::string error;
    ASSERT_TRUE(exportXpj(p, pool, xpj(), &error, nullptr, {}, &written)) << error;
    auto const files = folderBytes(data());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files.at("Pad.wav"), test::readBytes((elsewhere / "Pad.wav").string()));
    std::string const& old = files.at("Old.wav");
    // A 44-byte WAV header and three mono frames of two bytes each. The size field at offset 40
    // must agree with those six bytes, lowest byte first.
    ASSERT_EQ(old.size(), 44u + 6);
    EXPECT_EQ(old.substr(40, 4), std::string("\x06\x00\x00\x00", 4));
    // 12-bit values become the top of 16-bit ones.
    EXPECT_EQ(old.substr(44), std::string("\xf0\x80\x00\x7f\x20\x10", 6));
    // Only the samples that got a file are reported, by their id and the full path of the new
    // file.
    EXPECT_EQ(written, (XpjWritten{{1, (data() / "Pad.wav").string()}, {2, (data() / "Old.wav").string()}}));
    EXPECT_EQ(test::readBytes(canary), canaryBytes);
}

TEST_F(XpjSave, AMistypedKeptMemberFallsBackToTheSkeletonOnce) {
    Project p = project({"Kick"});
    Json kept = Json::object();
    kept["data"] = skeletonData();
    // Text where a number belongs: get<int> in the seam below throws on it, as a mapping step
    // would.
    kept["data"]["currentSequence"] = "one";
    kept["data"]["makerOnly"] = 5;
    p.xpjSource = dumpCompact(kept);
    // Stands for a mapping step that reads the member as the maker writes it.
    XpjExportSeams seams;
    seams.fill = [](Json& o) { (void)o.at("currentSequence").get<int>(); };
    std::string error;
    ASSERT_TRUE(save(p, pool, &error, seams)) << error;
    XpjImport const r = importXpj(xpj());
    ASSERT_TRUE(r.ok);
    Json const file = Json::parse(r.project.xpjSource.str().substr(r.header.size()));
    // The member existed only in the kept document, so its absence shows that the second try was
    // made from the skeleton and not from a repaired copy.
    EXPECT_FALSE(file["data"].contains("makerOnly"));
    EXPECT_EQ(r.project.samples.size(), 1u);

    // This member is missing from the skeleton too, so the second try fails like the first and the
    // save has to give up with a message instead of trying on.
    seams.fill = [](Json& o) { (void)o.at("noSuchMember"); };
    EXPECT_FALSE(save(p, pool, &error, seams));
    // rfind with position 0 looks only at the start of the text, which makes this a test for the
    // prefix; the library's own words follow it.
    EXPECT_EQ(error.rfind("Damaged project data: ", 0), 0u) << error;
}

TEST_F(XpjSave, KeptMakerMembersAndHeaderPassThrough) {
    Project p = project({"Kick"});
    Json kept = Json::object();
    kept["data"] = skeletonData();
    kept["data"]["makerOnly"] = {{"x", 1}};
    kept["data"]["samples"][0] = {{"name", "Kick"}, {"path", "Kick.wav"}, {"extra", true},
                                  {"metadata", {{"tempo", 99.0}, {"key", "D Major"}}}};
    p.xpjSource = "MAKER\nHEAD\n" + dumpCompact(kept);
    // The file name ties the sample to the kept entry with the same path. That is how the entry's
    // extra member and its key find their way into the new list.
    p.samples[0].file = "Kick.wav";
    ASSERT_TRUE(save(p, pool));
    XpjImport const r = importXpj(xpj());
    EXPECT_EQ(r.header, "MAKER\nHEAD\n");
    Json const file = Json::parse(r.project.xpjSource.str().substr(r.header.size()));
    EXPECT_EQ(file["data"]["makerOnly"]["x"], 1);
    EXPECT_EQ(file["data"]["samples"][0]["extra"], true);
    EXPECT_EQ(file["data"]["samples"][0]["metadata"]["key"], "D Major");
}

TEST_F(XpjSave, TheSamplesListOfASavedFile) {
    Project p;
    // The first three differ only in case and would share one file where case is ignored, so they
    // get numbers: "Snare", "snare 2", "SNARE 3". The others try characters that become
    // underscores, a name of which nothing is left and becomes "sample", and a leading dot like
    // that of the save's own temporary files.
    for (char const* name : {"Snare", "snare", "SNARE", "a/b:c?", "...", ".Orvl-x", "Kept"}) {
        Sample& s = p.samples.emplace_back();
        s.id = p.newId();
        s.name = name;
        s.root = 40;
    }
    // Folder and case both differ from the kept path "KEPT.wav", and the two must still be
    // matched.
    p.samples[6].file = "Old_[ProjectData]/kept.WAV";
    p.samples[6].bpm = 140.0;
    Json kept = Json::object();
    kept["data"] = skeletonData();
    kept["data"]["samples"] = Json::parse(R"([{"name":"x","path":"KEPT.wav","own":1,"metadata":{"key":"E Major","tempo":90.0}}])");
    p.xpjSource = dumpCompact(kept);
    std::string error;
    ASSERT_TRUE(save(p, pool, &error)) << error;
    XpjImport const r = importXpj(xpj());
    Json const file = Json::parse(r.project.xpjSource.str().substr(r.header.size()));
    // Written by hand: the kept list's first entry is the template of the new
    // samples (no key gives the first key name there); the kept entry keeps
    // its own key.
    auto entry = [](char const* stem) {
        return "{\"metadata\":{\"key\":\"C Major\",\"rootNote\":40,\"tempo\":20.0},\"name\":\"" + std::string(stem) +
               "\",\"own\":1,\"path\":\"" + stem + ".wav\"}";
    };
    std::string const expected = "[" + entry("Snare") + "," + entry("snare 2") + "," + entry("SNARE 3") + "," +
                                 entry("a_b_c_") + "," + entry("sample") + "," + entry("_Orvl-x") + "," +
                                 "{\"metadata\":{\"key\":\"E Major\",\"rootNote\":40,\"tempo\":140.0},\"name\":\"Kept\","
                                 "\"own\":1,\"path\":\"Kept.wav\"}]";
    EXPECT_EQ(dumpCompact(file["data"]["samples"]), expected);
}

// Fails (or cuts the process off at) the k-th file operation of a save.
class FaultyOps : public XpjFileOps {
public:
    // The first operation has number 1, so a failAt of 0 is never reached and the object merely
    // counts.
    FaultyOps(int failAt, bool exitThere) : failAt_(failAt), exit_(exitThere) {}
    int count = 0;
    bool rename(std::string const& from, std::string const& to) override {
        // The && keeps the real operation from running when the step fails. A rename passes no
        // path to step, as it leaves no half-written file behind.
        return step() && XpjFileOps::rename(from, to);
    }
    bool copy(std::string const& from, std::string const& to) override {
        return step(&to) && XpjFileOps::copy(from, to);
    }
    bool writeSample(Sample const& s, SampleAudio const& a, std::string const& p, std::string const* src) override {
        return step(&p) && XpjFileOps::writeSample(s, a, p, src);
    }
    bool convertSnd(std::string const& from, std::string const& to) override {
        return step(&to) && XpjFileOps::convertSnd(from, to);
    }
    bool writeProjectFile(std::string const& path, XpjTextMaker const& text) override {
        return step() && XpjFileOps::writeProjectFile(path, text);
    }

private:
    // A write cut off halfway leaves the start of its file and of its
    // temporary one.
    bool step(std::string const* written = nullptr) {
        if (++count != failAt_)
            return true;
        if (exit_) {
            if (written) {
                test::writePlain(*written, "RIFF");
                test::writePlain(*written + ".tmp", "RIFF");
            }
            ::_exit(0);
        }
        return false;
    }
    int failAt_;
    bool exit_;
};

// Two states are shared by these tests: oldXpj and oldData hold the bytes of the first save, r and
// loaded the changed project that is to replace it. Tests put the old bytes back before each try
// and leave r and loaded alone.
class XpjSaveFaults : public XpjSave {
protected:
    // An old save, and a new state of it whose save touches every kind of file.
    void SetUp() override {
        XpjSave::SetUp();
        Project first = project({"A", "B", "C"});
        ASSERT_TRUE(save(first, pool));
        r = load(xpj(), loaded);
        // The swap makes two files trade places, the edit makes C be written anew, and D adds a
        // file that was not there before.
        std::swap(r.project.samples[0].name, r.project.samples[1].name);
        SampleAudio edited = *loaded.get(r.project.samples[2].id);
        edited.data[1] = -0.5f;
        loaded.set(r.project.samples[2].id, edited);
        Sample& added = r.project.samples.emplace_back();
        added.id = r.project.newId();
        added.name = "D";
        loaded.set(added.id, audioOf(rng, 1, 30));
        // Read before the changed project is saved anywhere, so these are the bytes of the first
        // save.
        oldXpj = test::readBytes(xpj());
        oldData = folderBytes(data());
    }
    void putOldSaveBack() {
        // Everything is removed first, so that leftovers of the previous try cannot help or
        // disturb the next one.
        fs::remove_all(projects());
        fs::create_directories(data());
        test::writePlain(xpj(), oldXpj);
        for (auto const& [name, bytes] : oldData)
            test::writePlain((data() / name).string(), bytes);
    }
    std::vector<std::string> names(Project const& p) {
        std::vector<std::string> out;
        for (Sample const& s : p.samples)
            out.push_back(s.name);
        return out;
    }
    // The next load gives the new state whole: its names and every sample's audio.
    ::testing::AssertionResult loadsAsNew() {
        AudioPool back;
        XpjImport const got = load(xpj(), back);
        if (names(got.project) != names(r.project))
            return ::testing::AssertionFailure() << "other samples";
        for (Sample const& s : got.project.samples) {
            SampleAudio const* a = back.get(s.id);
            SampleAudio const* want = loaded.get(s.id);
            if (!a || a->data.size() != want->data.size())
                return ::testing::AssertionFailure() << "no or other audio for " << s.name;
            for (std::size_t i = 0; i < a->data.size(); ++i)
                if (std::fabs(a->data[i] - want->data[i]) > 1e-6f)
                    return ::testing::AssertionFailure() << "other audio for " << s.name << " at " << i;
        }
        return ::testing::AssertionSuccess();
    }
    XpjImport r;
    AudioPool loaded;
    std::string oldXpj;
    std::map<std::string, std::string> oldData;
};

TEST_F(XpjSaveFaults, AFailingOperationLeavesTheOldSaveByteForByte) {
    // A first run without failures finds out how many operations this save makes, which sets the
    // range of the loop below.
    FaultyOps counting(0, false);
    std::string error;
    XpjExportSeams seams{&counting, {}};
    ASSERT_TRUE(exportXpj(r.project, loaded, xpj(), &error, nullptr, {}, nullptr, seams)) << error;
    ASSERT_GT(counting.count, 8);
    int failures = 0;
    // Fails each operation once, always from the same old save. Either the save reports failure
    // and the project file, the data folder and the temporary name are as before, or it reports
    // success and the new state must load whole.
    for (int k = 1; k <= counting.count; ++k) {
        putOldSaveBack();
        FaultyOps failing(k, false);
        seams.files = &failing;
        if (exportXpj(r.project, loaded, xpj(), &error, nullptr, {}, nullptr, seams)) {
            // A failed aside copy of a sample held in memory is no failure.
            EXPECT_TRUE(loadsAsNew()) << k;
            continue;
        }
        ++failures;
        EXPECT_FALSE(error.empty()) << k;
        EXPECT_TRUE(test::readBytes(xpj()) == oldXpj) << k;
        EXPECT_TRUE(folderBytes(data()) == oldData) << k << ": " << error;
        EXPECT_FALSE(fs::exists(xpj() + ".tmp")) << k;
    }
    // Keeps the success branch above from hiding a save that ignores failures: of 12 operations,
    // for instance, at least 7 have to make it fail.
    EXPECT_GT(failures, counting.count / 2);
}

TEST_F(XpjSaveFaults, ASaveCutOffAnywhereLoadsAsTheOldOrTheNewWhole) {
    ORVL_SKIP_UNDER_EMULATION();
    std::vector<std::string> const oldNames = {"A", "B", "C"};
    // Cuts the save off at operation k, one further in each round. There is no fixed end: once k
    // is greater than the number of operations, the child finishes its save and the loop stops.
    for (int k = 1;; ++k) {
        putOldSaveBack();
        // The child works on its own copy of the memory, so r and loaded are unchanged in the
        // parent for the next round; only the files are shared.
        pid_t const child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FaultyOps dying(k, true);
            XpjExportSeams seams{&dying, {}};
            // The child must not return into gtest, or the remaining tests would run twice. Its
            // exit status tells what happened: 0 for cut off in FaultyOps, 3 for a finished save,
            // 4 for one that returned failure.
            std::string error;
            bool const ok = exportXpj(r.project, loaded, xpj(), &error, nullptr, {}, nullptr, seams);
            ::_exit(ok ? 3 : 4);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        AudioPool back;
        XpjImport const got = load(xpj(), back);
        if (names(got.project) == oldNames) {
            // Files of the cut-off save may lie about (the next save sweeps
            // its leftovers); the old samples' files must be as they were.
            auto files = folderBytes(data());
            // Only files the old save did not have are dropped. An old file that is missing or
            // altered still makes the comparison fail.
            std::erase_if(files, [&](auto const& f) { return !oldData.count(f.first); });
            // The text behind the check is built only when it fails: "=" marks a file with its old
            // bytes, "~" one with others.
            EXPECT_TRUE(files == oldData) << k << [&] {
                std::string d;
                for (auto const& [n, b] : files)
                    d += " " + n + (oldData.count(n) ? (oldData.at(n) == b ? "=" : "~") : "+");
                return d;
            }();
        } else {
            EXPECT_TRUE(loadsAsNew()) << k;
        }
        if (WEXITSTATUS(status) == 3)
            break;  // the save ran to its end: every cut-off point was tried
    }
}

TEST_F(XpjSaveFaults, ASaveCutOffBeforeOrInItsCommitLeavesNothingOfItAfterTheNextLoad) {
    ORVL_SKIP_UNDER_EMULATION();
    int cutBeforeCommit = 0;
    int cutInCommit = 0;
    for (int k = 1;; ++k) {
        putOldSaveBack();
        pid_t const child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FaultyOps dying(k, true);
            XpjExportSeams seams{&dying, {}};
            std::string error;
            bool const ok = exportXpj(r.project, loaded, xpj(), &error, nullptr, {}, nullptr, seams);
            ::_exit(ok ? 3 : 4);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 3)
            break;
        // Without the project file under its temporary name the save was cut
        // off while it staged its samples: nothing of it was committed.
        bool const inCommit = fs::exists(xpj() + ".tmp");
        // The phase was noted before the load below, which removes the temporary project file and
        // with it the only sign of how far the save had come.
        ++(inCommit ? cutInCommit : cutBeforeCommit);
        AudioPool back;
        XpjImport const got = load(xpj(), back);
        // Before the commit the old project must come back. Later cuts are not held to particular
        // names here, but the leftovers and the old files are checked for both.
        if (!inCommit) {
            EXPECT_EQ(names(got.project), (std::vector<std::string>{"A", "B", "C"})) << k;
        }
        EXPECT_FALSE(fs::exists(xpj() + ".tmp")) << k;
        auto files = folderBytes(data());
        for (auto const& [n, b] : files)
            EXPECT_FALSE(n.starts_with(".orvl-stage-") || n.starts_with(".orvl-aside-")) << k << ": " << n;
        // A sample file the cut-off save added may stay (it belongs to no sample).
        std::erase_if(files, [&](auto const& f) { return !oldData.count(f.first); });
        EXPECT_TRUE(files == oldData) << k;
    }
    // Both phases must really have been met, or the checks above would have passed without testing
    // one of them.
    EXPECT_GT(cutBeforeCommit, 3);
    EXPECT_GT(cutInCommit, 0);
}

// A storage stand-in whose one operation fails with the given errno.
class FullCardOps : public XpjFileOps {
public:
    FullCardOps(std::string op, int error) : op_(std::move(op)), error_(error) {}
    bool copy(std::string const& from, std::string const& to) override {
        return pass("copy") && XpjFileOps::copy(from, to);
    }
    bool writeSample(Sample const& s, SampleAudio const& a, std::string const& p, std::string const* src) override {
        return pass("writeSample") && XpjFileOps::writeSample(s, a, p, src);
    }
    bool convertSnd(std::string const& from, std::string const& to) override {
        return pass("convertSnd") && XpjFileOps::convertSnd(from, to);
    }
    bool writeProjectFile(std::string const& path, XpjTextMaker const& text) override {
        return pass("writeProjectFile") && XpjFileOps::writeProjectFile(path, text);
    }

private:
    // Lets other operations through. For the chosen one it sets errno right before returning
    // false, since the bool says only that the write failed and the reason has to travel in errno,
    // as after a failed system call.
    bool pass(char const* op) {
        if (op_ != op)
            return true;
        errno = error_;
        return false;
    }
    std::string op_;
    int error_;
};

TEST_F(XpjSaveFaults, AFullCardIsSaidAfterTheMessageOfTheFailedWrite) {
    struct Case {
        // For writeSample the last member is only the ending of the message, because the sample's
        // name comes before it; for the project file it is the whole message. EIO must add nothing
        // about the card.
        char const* op;
        int error;
        std::string want;
    } const cases[] = {
        {"writeSample", ENOSPC, ": the card is full"},
        {"writeProjectFile", ENOSPC, "Cannot write project file: the card is full"},
        {"writeSample", EIO, ""},
        {"writeProjectFile", EIO, "Cannot write project file"},
    };
    for (Case const& c : cases) {
        putOldSaveBack();
        FullCardOps full(c.op, c.error);
        std::string error;
        EXPECT_FALSE(exportXpj(r.project, loaded, xpj(), &error, nullptr, {}, nullptr, {&full, {}})) << c.op;
        if (std::string(c.op) == "writeSample") {
            // "Cannot write sample " and the stem of the first sample written.
            EXPECT_EQ(error.rfind("Cannot write sample ", 0), 0u) << error;
            // The opening words are 20 characters long. "Cannot write sample C: the card is full"
            // has 39, the ending 18, which leaves one character, the stem "C". With EIO the ending
            // is empty and the stem is all the rest.
            std::string const stem = error.substr(20, error.size() - 20 - c.want.size());
            EXPECT_EQ(error, "Cannot write sample " + stem + c.want);
            EXPECT_TRUE(stem == "A" || stem == "B" || stem == "C" || stem == "D") << error;
        } else {
            EXPECT_EQ(error, c.want);
        }
        EXPECT_TRUE(test::readBytes(xpj()) == oldXpj) << c.op;
        EXPECT_TRUE(folderBytes(data()) == oldData) << c.op;
    }
}

TEST_F(XpjSave, ObstaclesFailCleanly) {
    Project p = project({"Kick"});
    ASSERT_TRUE(test::writePlain(data().string(), "a file where the folder goes"));
    std::string error;
    EXPECT_FALSE(save(p, pool, &error));
    EXPECT_EQ(error, "Cannot create project folder");
    // The obstacle must go before the next save, which has to succeed to provide the old state for
    // the second half.
    fs::remove(data());

    ASSERT_TRUE(save(p, pool));
    std::string const oldXpj = test::readBytes(xpj());
    auto const oldData = folderBytes(data());
    // A folder in place of a new sample's file: it cannot be renamed over.
    Sample& s = p.samples.emplace_back();
    s.id = p.newId();
    s.name = "Snare";
    pool.set(s.id, audioOf(rng, 1, 10));
    // A folder in place of a new sample's file, and a full one where its
    // backup goes: the file cannot be moved aside.
    fs::create_directories(data() / "Snare.wav" / "inside");
    fs::create_directories(data() / "Snare.wav.orvl-old" / "inside");
    // An existing sample changes its file name as well, so the failing save has more to undo than
    // the new file. The folders made above do not disturb the last comparison, as it is of files.
    p.samples[0].name = "Kick2";
    EXPECT_FALSE(save(p, pool, &error));
    EXPECT_EQ(error, "Cannot write project file");
    EXPECT_TRUE(test::readBytes(xpj()) == oldXpj);
    EXPECT_TRUE(folderBytes(data()) == oldData);
}

TEST_F(XpjSave, LeftoversOfInterruptedSavesAreSweptUnlessASampleUsesThem) {
    Project p = project({"Kick"});
    fs::create_directories(data());
    // The first four have names a save uses for its temporary files and must go. ".orvl-stage"
    // lacks the dash and number, and keep.wav is a stranger's file; both stay.
    for (char const* n : {".orvl-stage-3.wav", ".orvl-aside-0.wav", "Kick.wav.orvl-old", ".orvl-old-x", ".orvl-stage-9.wav",
                          "keep.wav", ".orvl-stage"})
        test::writePlain((data() / n).string(), "x");
    Sample& s = p.samples.emplace_back();
    s.id = p.newId();
    s.name = "Used";
    // This sample's only source bears a temporary name. Sweeping it would lose the sample, so it
    // stays and is copied to Used.wav.
    s.file = ".orvl-stage-9.wav";
    ASSERT_TRUE(save(p, pool));
    std::vector<std::string> names;
    for (auto const& [n, bytes] : folderBytes(data()))
        names.push_back(n);
    EXPECT_EQ(names, (std::vector<std::string>{".orvl-stage", ".orvl-stage-9.wav", "Kick.wav", "Used.wav", "keep.wav"}));
}

}  // namespace
}  // namespace orvl
