#include "files/xpj/XpjLoad.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "CutWav.h"
#include "Fixtures.h"
#include "files/SafeWrite.h"
#include "files/Wav.h"
#include "files/xpj/XpjSaveFixture.h"
#include "platform/SystemProbes.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;

class XpjLoad : public test::SaveFixture {
protected:
    void TearDown() override {
        mem::freeHook() = nullptr;
        test::SaveFixture::TearDown();
    }
    // A 16-bit mono WAV of `frames` frames whose first value tells files apart.
    std::string wav(fs::path const& path, std::size_t frames, float first = 0.5f) {
        fs::create_directories(path.parent_path());
        std::vector<float> v(frames, 0.0f);
        v[0] = first;
        EXPECT_TRUE(writeWav16(path.string(), v.data(), frames, 1, 44100));
        return path.string();
    }
    Sample& add(Project& p, std::string name, std::string file = "") {
        Sample& s = p.samples.emplace_back();
        s.id = p.newId();
        s.name = std::move(name);
        s.file = std::move(file);
        return s;
    }
    float firstValue(AudioPool const& pool, Sample const& s) {
        SampleAudio const* a = pool.get(s.id);
        return a ? a->data[0] : -9.0f;
    }
};

TEST_F(XpjLoad, FindsFilesByPathOrByNameWithoutRegardToCase) {
    fs::path const d = data();
    wav(d / "KICK.WAV", 10, 0.25f);
    wav(d / "drums" / "snare.wav", 10, 0.5f);
    wav(d / "loop.wav", 10, 0.125f);
    wav(d / "deep" / "loop.wav", 10, -0.5f);
    wav(d / "sub" / "only.wav", 10, -0.25f);
    std::string snd(38, '\0');
    snd[0] = 1;
    snd[1] = 2;
    snd[30] = 1;
    snd += std::string("\x00\x40", 2);  // one frame of 0.5
    test::writePlain((d / "pad 1.snd").string(), snd);
    test::writePlain((d / "named.snd").string(), snd);

    Project p;
    struct Case {
        char const* name;
        char const* file;
        float first;  // -9: no audio
    };
    Case const cases[] = {
        {"Kick", "", 0.25f},                       // name + ".wav", any case
        {"Snare", "drums/snare.wav", 0.5f},        // relative to the folder
        {"Loop", "", 0.125f},                      // the file directly in the folder wins
        {"x", "elsewhere/ONLY.wav", -0.25f},       // the file name found in a subfolder
        {"Pad 1", "", 0.5f},                       // name + ".snd"
        {"y", "named.snd", 0.5f},                  // the WAV reader refuses it, the index reads it as .SND
        {"Missing", "missing.wav", -9.0f},
        {"", "", -9.0f},
    };
    for (Case const& c : cases)
        add(p, c.name, c.file);
    AudioPool pool;
    std::atomic<float> progress{-1.0f};
    EXPECT_EQ(loadProjectAudio(p, d.string(), pool, &progress, nullptr, 0), 6u);
    EXPECT_EQ(progress.load(), 1.0f);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_NEAR(firstValue(pool, p.samples[i]), cases[i].first, 1e-3) << cases[i].name;
    EXPECT_EQ(p.samples[0].frames, 10u);
    EXPECT_EQ(p.samples[0].file, "");  // unchanged on success
}

TEST_F(XpjLoad, MemoryIsCheckedForEveryFile) {
    fs::path const d = data();
    wav(d / "a.wav", 1000);  // 2000 bytes of 16-bit data: 4000 bytes as floats
    std::uint64_t const need = mem::fileAudioBytes((d / "a.wav").string());
    ASSERT_EQ(need, 4000u);
    struct Case {
        std::uint64_t free;  // above the reserve
        std::uint64_t allowance;
        bool loads;
    };
    Case const cases[] = {{need, 0, true}, {need - 1, 0, false}, {need - 1, 1, true}, {0, need, true}, {0, need - 1, false}};
    for (Case const& c : cases) {
        mem::freeHook() = [free = c.free] { return mem::kReserve + free; };
        for (char const* file : {"a.wav", ""}) {  // by path, then through the index
            Project p;
            add(p, "A", file);
            AudioPool pool;
            std::uint64_t skipped = 0;
            EXPECT_EQ(loadProjectAudio(p, d.string(), pool, nullptr, &skipped, c.allowance), c.loads ? 1u : 0u)
                << c.free << " " << c.allowance << " " << file;
            EXPECT_EQ(skipped, c.loads ? 0u : 1u);
            if (!c.loads) {
                EXPECT_EQ(p.samples[0].file, (d / "a.wav").string());
            }
        }
    }
}

TEST_F(XpjLoad, AnInterruptedSaveIsPutBack) {
    fs::path const d = data();
    for (bool tempThere : {false, true}) {
        fs::remove_all(projects());
        wav(d / "Kick.wav", 10, 0.5f);                       // replaced by the cut-off save
        wav(tempPathFor((d / "Kick.wav").string(), ".orvl-old"), 10, 0.25f);
        wav(tempPathFor((d / "Snare.wav").string(), ".orvl-old"), 10, 0.125f);  // moved aside, not yet replaced
        // The cut-off save's staged files, and one a sample of the project is named by.
        for (char const* n : {".orvl-stage-0.wav", ".orvl-stage-1.wav.tmp", ".orvl-aside-0.wav", ".orvl-stage-7.wav"})
            wav(d / n, 10);
        if (tempThere)
            test::writePlain(tempPathFor(xpj(), ".tmp"), "x");
        Project p;
        add(p, "Kick", "Kick.wav");
        add(p, "Snare");
        add(p, "Staged", ".orvl-stage-7.wav");
        AudioPool pool;
        loadProjectAudio(p, d.string(), pool, nullptr, nullptr, 0);
        // With the temporary project file there the commit never finished: every backup goes back.
        EXPECT_NEAR(firstValue(pool, p.samples[0]), tempThere ? 0.25f : 0.5f, 1e-3) << tempThere;
        EXPECT_NEAR(firstValue(pool, p.samples[1]), 0.125f, 1e-3) << tempThere;
        std::vector<std::string> staged;
        for (auto const& [n, state] : test::folderState(d))
            if (n.starts_with(".orvl-"))
                staged.push_back(n);
        EXPECT_EQ(staged, std::vector<std::string>{".orvl-stage-7.wav"}) << tempThere;
        EXPECT_FALSE(fs::exists(tempPathFor(xpj(), ".tmp"))) << tempThere;
    }
}

TEST_F(XpjLoad, DownloadedPathsReachNoFileOutside) {
    test::TempDir outside;
    std::string const canary = wav(outside / "canary.wav", 10, 0.5f);
    std::string const backup = tempPathFor(canary, ".orvl-old");
    wav(backup, 10, 0.25f);
    auto const before = test::folderState(outside.path());
    fs::create_directories(data());
    test::writePlain(tempPathFor(xpj(), ".tmp"), "x");

    Project p;
    add(p, "abs", canary);
    add(p, "rel", "../../../../../../../../" + canary);
    add(p, "../" + fs::relative(outside / "canary", data()).string());  // a name that climbs out
    AudioPool pool;
    EXPECT_EQ(loadProjectAudio(p, data().string(), pool, nullptr, nullptr, 0), 0u);
    EXPECT_TRUE(test::folderState(outside.path()) == before);

    // The name lookup still finds a file of that name in the folder.
    wav(data() / "canary.wav", 10, 0.125f);
    EXPECT_EQ(loadProjectAudio(p, data().string(), pool, nullptr, nullptr, 0), 2u);
    EXPECT_NEAR(firstValue(pool, p.samples[0]), 0.125f, 1e-3);
    // A file under a storage root may be named by its full path.
    std::string const kept = wav(roots.external() / "Lib" / "k.wav", 10, -0.5f);
    Project q;
    add(q, "k", kept);
    EXPECT_EQ(loadProjectAudio(q, data().string(), pool, nullptr, nullptr, 0), 1u);
}

TEST_F(XpjLoad, LayersThatCoverTheWholeSampleBecomeWholeSampleLayers) {
    wav(data() / "Kick.wav", 44100);
    Project p;
    add(p, "Kick");
    Program& prog = p.addProgram("P", ProgramType{});
    struct Case {
        std::uint64_t start, end, after;
    };
    Case const cases[] = {{0, 100000, 0}, {0, 44100, 0}, {0, 44099, 44099}, {10, 100000, 100000}};
    for (Case const& c : cases) {
        Layer& l = prog.pads[0].layers.emplace_back();
        l.sample = p.samples[0].id;
        l.sliceStart = c.start;
        l.sliceEnd = c.end;
    }
    Layer& other = prog.pads[1].layers.emplace_back();
    other.sample = 99;  // no such sample
    other.sliceEnd = 5;
    AudioPool pool;
    loadProjectAudio(p, data().string(), pool, nullptr, nullptr, 0);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(prog.pads[0].layers[i].sliceEnd, cases[i].after) << i;
    EXPECT_EQ(prog.pads[1].layers[0].sliceEnd, 5u);
}

// The samples whose named file gave no audio, each file once: not there, out
// of reach, or there but undecodable. A sample left out for memory, or one
// that names no file, is not among them. A file cut short loads what it holds
// and is listed too, also when it was found by the sample's name.
TEST_F(XpjLoad, SamplesWhoseFilesGaveNoAudioAreListed) {
    fs::path const d = data();
    wav(d / "kick.wav", 10);
    wav(d / "big.wav", 1000);  // 4000 bytes as floats: more than the free memory below
    test::writePlain((d / "junk.wav").string(), "not a sound");
    for (char const* f : {"cut.wav", "Chop.wav"}) {
        wav(d / f, 10);
        ASSERT_TRUE(test::cutInsideData(d / f)) << f;
    }
    test::TempDir outside;
    std::string const away = wav(outside / "away.wav", 10);
    mem::freeHook() = [] { return mem::kReserve + 1000; };
    struct Case {
        char const* name;
        std::string file;
    };
    Case const cases[] = {
        {"Kick", "kick.wav"},       // loads
        {"Gone", "gone.wav"},       // not there
        {"Junk", "junk.wav"},       // there, not a sound file
        {"Cut", "cut.wav"},         // cut inside its data: loads 5 of its 10 frames
        {"Chop", ""},               // the same, found by its name
        {"Twin", "gone.wav"},       // the same file again
        {"Away", away},             // outside the folder and the storage roots
        {"Big", "big.wav"},         // left out for memory
        {"Nameless", ""},           // names no file (and no "Nameless.wav" is there)
        {"", ""},
    };
    Project p;
    for (Case const& c : cases)
        add(p, c.name, c.file);
    AudioPool pool;
    std::uint64_t skipped = 0;
    std::vector<MissingFile> missing;
    EXPECT_EQ(loadProjectAudio(p, d.string(), pool, nullptr, &skipped, 0, &missing), 3u);
    EXPECT_EQ(skipped, 1u);
    EXPECT_EQ(missing, (std::vector<MissingFile>{{"gone.wav", false},
                                                 {"junk.wav", true},
                                                 {"cut.wav", false, true},
                                                 {"Chop.wav", false, true},
                                                 {away, false}}));
    for (std::size_t i : {3u, 4u}) {
        EXPECT_EQ(p.samples[i].frames, 5u) << p.samples[i].name;
        EXPECT_EQ(pool.frames(p.samples[i].id), 5u) << p.samples[i].name;
    }

    // Without a list the load is the same.
    Project q;
    for (Case const& c : cases)
        add(q, c.name, c.file);
    AudioPool same;
    EXPECT_EQ(loadProjectAudio(q, d.string(), same, nullptr, nullptr, 0), 3u);
}

TEST_F(XpjLoad, TheLogNamesTheMissingFilesUpToTen) {
    auto named = [](int n) {
        std::vector<MissingFile> list;
        for (int i = 1; i <= n; ++i)
            list.push_back({"s" + std::to_string(i) + ".wav", i == 2, i == 3});
        return list;
    };
    // A file cut short was found: it is counted apart and never called not found.
    std::vector<MissingFile> const cut = {{"a.wav", false, true}, {"b.wav", false, true}};
    struct Case {
        std::vector<MissingFile> list;
        std::string line;
    };
    Case const cases[] = {
        {named(0), ""},
        {named(1), "[orvelin] project: 1 sample file not found in /p/Beat.xpj: s1.wav\n"},
        {named(2), "[orvelin] project: 2 sample files not found in /p/Beat.xpj: s1.wav, s2.wav (unreadable)\n"},
        {named(3), "[orvelin] project: 2 sample files not found, 1 cut short in /p/Beat.xpj: s1.wav, s2.wav "
                   "(unreadable), s3.wav (cut short)\n"},
        {named(10), "[orvelin] project: 9 sample files not found, 1 cut short in /p/Beat.xpj: s1.wav, s2.wav "
                    "(unreadable), s3.wav (cut short), s4.wav, s5.wav, s6.wav, s7.wav, s8.wav, s9.wav, s10.wav\n"},
        {named(13), "[orvelin] project: 12 sample files not found, 1 cut short in /p/Beat.xpj: s1.wav, s2.wav "
                    "(unreadable), s3.wav (cut short), s4.wav, s5.wav, s6.wav, s7.wav, s8.wav, s9.wav, s10.wav "
                    "and 3 more\n"},
        {{cut[0]}, "[orvelin] project: 1 sample file cut short in /p/Beat.xpj: a.wav\n"},
        {cut, "[orvelin] project: 2 sample files cut short in /p/Beat.xpj: a.wav, b.wav\n"},
    };
    for (Case const& c : cases) {
        testing::internal::CaptureStderr();
        logMissingFiles("/p/Beat.xpj", c.list);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line) << c.list.size();
    }
}

TEST_F(XpjLoad, AProjectWithoutSamplesOnlyFinishesProgress) {
    Project p;
    AudioPool pool;
    std::atomic<float> progress{0.5f};
    EXPECT_EQ(loadProjectAudio(p, data().string(), pool, &progress, nullptr, 0), 0u);
    EXPECT_EQ(progress.load(), 1.0f);
}

}  // namespace
}  // namespace orvl
