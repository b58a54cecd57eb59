/*
 * Checks how a sample name from an old program finds its .SND or .WAV file in a folder and what is
 * taken from that file. A folder is indexed once and names are then loaded against the index; each
 * load adds a sample to the ProgramFile and returns its id with the tune and gain the caller must
 * apply to its layer. A file that is absent or unreadable goes on the missing list, one that ends
 * early on cutShort, and one too big for the free memory sets lowMemory, and in all three cases
 * the sample entry remains.
 */
#include "files/legacy/ClassicSamples.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "CutWav.h"
#include "files/WavFixture.h"
#include "files/legacy/ClassicFixture.h"
#include "TempRoots.h"
#include "platform/SystemProbes.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

class ClassicSamples : public ::testing::Test {
protected:
    TempDir dir;
    ProgramFile file;

    // The hook is global, so one left set would feed its made-up memory size to the tests that run
    // later. The destructor also runs after a failed assertion.
    ~ClassicSamples() override { mem::freeHook() = nullptr; }

    // Loads one name against a fresh index of the folder.
    ClassicSampleRef load(std::string const& name) {
        ClassicSampleIndex index = indexSampleFolder(dir.path().string());
        return load(index, name);
    }
    // Takes the index from the caller, so a test can load several names against one index and
    // watch what it remembers.
    ClassicSampleRef load(ClassicSampleIndex& index, std::string const& name) {
        return loadClassicSample(file, index, name);
    }
    // Works for missing names too, because they get a sample entry as well.
    Sample const& sample(ClassicSampleRef const& ref) { return *file.project.findSample(ref.sampleId); }
    // Null means that the sample has no audio loaded.
    SampleAudio const* audio(ClassicSampleRef const& ref) {
        auto it = file.audio.find(ref.sampleId);
        return it == file.audio.end() ? nullptr : it->second.get();
    }
};

TEST_F(ClassicSamples, FindsTheFileByItsNameItsHeaderOrItsFirstEightLetters) {
    struct Case {
        char const* what;
        std::vector<std::pair<char const*, char const*>> files;  // file name, .SND header name ("" for a WAV)
        char const* name;
        char const* wantFile;  // "" = missing
    };
    // The letter case never matters. A .SND wins over a .WAV of the same name, even when its
    // header holds another name. Otherwise the name in a .SND header can match, as can the first
    // eight letters: "Snare Fat 02" is cut to "snare fa". A WAV has no such header name.
    Case const cases[] = {
        {"case folded", {{"kick 1.snd", "KICK 1"}}, "KICK 1", "kick 1.snd"},
        {"only a WAV", {{"kick 1.WAV", ""}}, "KICK 1", "kick 1.WAV"},
        {".snd before .wav", {{"KICK 1.wav", ""}, {"Kick 1.SND", "X"}}, "kick 1", "Kick 1.SND"},
        {"the header name", {{"DRUMS1.SND", "BIG KICK"}}, "big kick", "DRUMS1.SND"},
        {"the header name of a WAV is none", {{"drums1.wav", ""}}, "big kick", ""},
        {"eight letters", {{"snare fa.snd", "OTHER"}}, "Snare Fat 02", "snare fa.snd"},
        {"eight letters, a WAV", {{"snare fa.wav", ""}}, "Snare Fat 02", "snare fa.wav"},
        {"no file", {{"hat.snd", "HAT"}}, "Snare Fat 02", ""},
        {"a sub-folder is no file", {}, "sub", ""},
    };
    for (Case const& c : cases) {
        TempDir here;
        // A folder with a sample's ending is present in each case. The last case asks for it by
        // name and has to get nothing.
        fs::create_directory(here / "sub.snd");
        for (auto [name, header] : c.files) {
            if (*header)
                test::writeSnd(here / name, header, 100);
            else
                test::writeMonoWav(here / name, 100);
        }
        ProgramFile f;
        ClassicSampleIndex index = indexSampleFolder(here.path().string());
        ClassicSampleRef const ref = loadClassicSample(f, index, c.name);
        Sample const* s = f.project.findSample(ref.sampleId);
        ASSERT_NE(s, nullptr) << c.what;
        // The sample keeps the name as the program spells it, not as the file does: "kick 1" stays
        // so although the file is "Kick 1.SND".
        EXPECT_EQ(s->name, c.name) << c.what;
        if (*c.wantFile) {
            EXPECT_EQ(s->file, (here / c.wantFile).string()) << c.what;
            EXPECT_TRUE(f.missing.empty()) << c.what;
            EXPECT_EQ(f.audio.count(ref.sampleId), 1u) << c.what;
        } else {
            EXPECT_EQ(f.missing, std::vector<std::string>{c.name}) << c.what;
            EXPECT_EQ(f.audio.count(ref.sampleId), 0u) << c.what;
            EXPECT_TRUE(s->file.empty()) << c.what;
        }
    }
}

TEST_F(ClassicSamples, EveryNameGetsANewSampleAndTheHeadersAreReadOnlyWhenNeeded) {
    test::writeSnd(dir / "kick.snd", "KICK", 10);
    test::writeSnd(dir / "x.snd", "SNARE", 10);
    ClassicSampleIndex index = indexSampleFolder(dir.path().string());
    ClassicSampleRef const a = load(index, "Kick");
    ClassicSampleRef const b = load(index, "Kick");
    // Reading headers means opening each .SND in the folder, so it waits until a name is not found
    // among the file names. "Gone" is the first to need it.
    EXPECT_FALSE(index.sndNamesRead);  // found by file name
    ClassicSampleRef const c = load(index, "Gone");
    EXPECT_TRUE(index.sndNamesRead);
    EXPECT_EQ(index.sndNames.size(), 2u);
    EXPECT_EQ(index.sndNames.at("snare"), (dir / "x.snd").string());
    // Loading does not merge equal names. A caller that wants one sample for several layers has to
    // keep the first id.
    EXPECT_NE(a.sampleId, b.sampleId);
    EXPECT_EQ(file.project.samples.size(), 3u);
    EXPECT_EQ(file.missing, std::vector<std::string>{"Gone"});
    EXPECT_EQ(c.tune, 0);
    EXPECT_EQ(c.gain, 1.0f);
    EXPECT_EQ(file.project.lastId, c.sampleId);
}

TEST_F(ClassicSamples, ASndHeaderGivesPointsLoopTuneAndGain) {
    struct Case {
        char const* what;
        std::uint32_t frames, start, end, loopLength;
        bool loop;
        int level, tune;
        std::uint64_t wantStart, wantEnd, wantLoopAt;
        bool wantLoop;
        float wantGain;
    };
    // A .SND gives the length of its loop, not its start, so the start is counted back from the
    // end: 44100 - 1000 is 43100, and 900 - 100 is 800. A loop longer than the sample starts at 0,
    // where a plain unsigned subtraction would wrap. An end of 0 means the full length, so 1000 of
    // 1000 frames is stored as 0. A start past the end is dropped to 0. Level 0 counts as unity
    // gain, not silence.
    Case const cases[] = {
        {"loop to the end", 44100, 0, 0, 1000, true, 100, 0, 0, 0, 43100, true, 1.0f},
        {"loop longer than the sample", 44100, 0, 0, 50000, true, 100, 0, 0, 0, 0, true, 1.0f},
        {"loop before the trim end", 1000, 10, 900, 100, true, 100, 0, 10, 900, 800, true, 1.0f},
        {"loop length 0", 1000, 0, 0, 0, true, 100, 0, 0, 0, 0, false, 1.0f},
        {"loop off", 1000, 0, 0, 100, false, 100, 0, 0, 0, 0, false, 1.0f},
        {"start past the end", 1000, 950, 900, 0, false, 100, 0, 0, 900, 0, false, 1.0f},
        {"end at the frame count", 1000, 5, 1000, 0, false, 100, 0, 5, 0, 0, false, 1.0f},
        {"level 0", 100, 0, 0, 0, false, 0, -7, 0, 0, 0, false, 1.0f},
        {"level 50", 100, 0, 0, 0, false, 50, 7, 0, 0, 0, false, 0.5f},
        {"level 200", 100, 0, 0, 0, false, 200, 120, 0, 0, 0, false, 2.0f},
    };
    for (Case const& c : cases) {
        snd::Info info;
        info.start = c.start;
        info.end = c.end;
        info.loopLength = c.loopLength;
        info.loopMode = c.loop ? 1 : 0;
        // Each case overwrites the same file. That works because load() by name alone indexes the
        // folder anew.
        test::writeSnd(dir / "s.snd", "S", c.frames, c.level, c.tune, 44100, 1, info);
        ClassicSampleRef const ref = load("s");
        Sample const& s = sample(ref);
        EXPECT_EQ(s.frames, c.frames) << c.what;
        EXPECT_EQ(s.start, c.wantStart) << c.what;
        EXPECT_EQ(s.end, c.wantEnd) << c.what;
        EXPECT_EQ(s.loopAt, c.wantLoopAt) << c.what;
        EXPECT_EQ(s.lm != 0, c.wantLoop) << c.what;
        EXPECT_EQ(ref.gain, c.wantGain) << c.what;
        EXPECT_EQ(ref.tune, c.tune) << c.what;
    }
}

TEST_F(ClassicSamples, AnOldFormOneFileIsAt40kHzAndStereoStaysStereo) {
    // Form 1: a 39-byte header, 3 frames of packed 12-bit data.
    test::Bytes h(39, 0);
    h[0] = 1;
    h[1] = 1;
    std::memcpy(&h[2], "OLD", 3);
    test::put32(h, 19, 3);
    h[31] = 100;
    // Packed 12-bit frames go two to three bytes. Three frames need 4.5 bytes, so a second group
    // of three is there with its last half unused.
    h.insert(h.end(), {0x80, 0x0F, 0x7F, 0x10, 0x02, 0x00});
    test::writeBytes(dir / "old.snd", h);
    ClassicSampleRef const old = load("OLD");
    EXPECT_EQ(sample(old).rate, 40000u);
    EXPECT_EQ(sample(old).frames, 3u);
    ASSERT_NE(audio(old), nullptr);
    EXPECT_EQ(audio(old)->rate, 40000u);

    test::writeSnd(dir / "wide.snd", "WIDE", 50, 100, 0, 22050, 2);
    ClassicSampleRef const wide = load("wide");
    EXPECT_EQ(sample(wide).ch, 2);
    EXPECT_EQ(sample(wide).rate, 22050u);
    // Frames count once for both channels: 50 stereo frames are 100 values.
    EXPECT_EQ(sample(wide).frames, 50u);
    EXPECT_EQ(sample(wide).file, (dir / "wide.snd").string());
}

TEST_F(ClassicSamples, AWavGivesItsLoopSlicesAndTrim) {
    using test::WavBuilder;
    test::Bytes const pcm(2000, 0);  // 1000 frames of 16-bit mono
    // The smpl chunk names the last frame of the loop, while the sample stores the frame after it,
    // so 799 becomes 800.
    WavBuilder().fmt(1, 1, 44100, 16).data(pcm).chunk("smpl", test::smplLoop(200, 799)).save(dir / "loop.wav");
    ClassicSampleRef const loop = load("loop");
    EXPECT_EQ(sample(loop).loopAt, 200u);
    EXPECT_NE(sample(loop).lm, 0);
    EXPECT_EQ(sample(loop).end, 800u);
    EXPECT_EQ(loop.tune, 0);
    EXPECT_EQ(loop.gain, 1.0f);

    WavBuilder().fmt(1, 1, 44100, 16).data(pcm).chunk("slic", test::slicBody({{0, 400}, {400, 1000}})).save(dir / "sl.wav");
    EXPECT_EQ(sample(load("sl")).slices.size(), 2u);

    // The maker's sampler data: its region is the trim, its slices stay in the audio.
    WavBuilder().fmt(1, 1, 44100, 16).data(pcm).chunk("smpl", test::smplMaker(10, 899, {{0, 300}, {300, 600}})).save(dir / "mk.wav");
    ClassicSampleRef const maker = load("mk");
    EXPECT_TRUE(sample(maker).slices.empty());
    EXPECT_EQ(sample(maker).start, 10u);
    EXPECT_EQ(sample(maker).end, 900u);
    ASSERT_NE(audio(maker), nullptr);
    // The slice starts are kept with the audio so that a reader can still use them, as the MPC1000
    // reader does when a pad asks for one slice.
    EXPECT_EQ(audio(maker)->fileSliceStarts.size(), 2u);
}

TEST_F(ClassicSamples, AFileThatFailsToReadIsMissing) {
    // Each file is found by name but ends within its header. It is listed under the name asked
    // for, as if there were no file.
    test::writeBytes(dir / "bad.snd", test::Bytes{1, 4, 0, 0});
    test::writeBytes(dir / "bad2.wav", test::Bytes{'R', 'I', 'F', 'F'});
    ClassicSampleRef const a = load("bad");
    ClassicSampleRef const b = load("BAD2");
    EXPECT_EQ(file.missing, (std::vector<std::string>{"bad", "BAD2"}));
    EXPECT_TRUE(file.audio.empty());
    EXPECT_EQ(a.gain, 1.0f);
    EXPECT_NE(a.sampleId, b.sampleId);
    // One cut short reads what it holds and is listed apart, by its file's name.
    test::writeMonoWav(dir / "CUT.WAV", 10);
    ASSERT_TRUE(test::cutInsideData(dir / "CUT.WAV"));
    ClassicSampleRef const cut = load("cut");
    EXPECT_EQ(file.missing, (std::vector<std::string>{"bad", "BAD2"}));
    EXPECT_EQ(file.cutShort, std::vector<std::string>{"CUT.WAV"});
    ASSERT_NE(audio(cut), nullptr);
    // Half of the 10 frames are left after the cut, and those are kept and playable.
    EXPECT_EQ(audio(cut)->frames(), 5u);
}

TEST_F(ClassicSamples, AudioThatDoesNotFitSetsLowMemoryAndIsNotMissing) {
    test::writeSnd(dir / "big.snd", "BIG", 1000);
    std::uint64_t const need = mem::fileAudioBytes((dir / "big.snd").string());
    for (std::uint64_t spare : {std::uint64_t{0}, std::uint64_t{1}}) {
        // Offers one byte less than the reserve plus the file's need when spare is 0, and exactly
        // enough when it is 1. This pins the limit: an exact fit has to load.
        unsigned long const offered = static_cast<unsigned long>(mem::kReserve + need + spare) - 1;
        mem::freeHook() = [offered] { return offered; };
        // A new ProgramFile for each round, since a lowMemory set by the first would still show in
        // the second.
        ProgramFile f;
        ClassicSampleIndex index = indexSampleFolder(dir.path().string());
        ClassicSampleRef const ref = loadClassicSample(f, index, "big");
        EXPECT_EQ(f.lowMemory, spare == 0) << spare;
        EXPECT_TRUE(f.missing.empty()) << spare;
        EXPECT_EQ(f.audio.count(ref.sampleId), spare == 0 ? 0u : 1u) << spare;
        EXPECT_EQ(ref.gain, 1.0f);
    }
}

TEST(ClassicSampleIndexing, ListsRegularFilesByTheirFoldedNames) {
    TempDir dir;
    test::writeMonoWav(dir / "Kick.WAV", 10);
    test::writeMonoWav(dir / "real.wav", 10);
    fs::create_symlink(dir / "real.wav", dir / "Link.wav");
    fs::create_directory(dir / "Sub.wav");
    ClassicSampleIndex const index = indexSampleFolder(dir.path().string());
    // Kick.WAV, real.wav and the link count. A link to a regular file is followed, while the
    // folder Sub.wav is left out.
    EXPECT_EQ(index.files.size(), 3u);
    EXPECT_EQ(index.files.at("kick.wav"), (dir / "Kick.WAV").string());
    EXPECT_EQ(index.files.count("link.wav"), 1u);
    EXPECT_EQ(index.files.count("sub.wav"), 0u);
    EXPECT_FALSE(index.sndNamesRead);
    // A folder that does not exist gives an empty index and no exception, so each name then simply
    // ends up missing.
    EXPECT_TRUE(indexSampleFolder((dir / "none").string()).files.empty());
    // Only ASCII letters are folded. The last two bytes are one UTF-8 letter, and changing either
    // alone would break it.
    EXPECT_EQ(toLower("KiCk 1.WAV\xC3\x84"), "kick 1.wav\xC3\x84");
}

}  // namespace
}  // namespace orvl
