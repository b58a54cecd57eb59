/*
 * Tests two steps of the program's start: the choice of the home folder, and the reading of a
 * project named at start. For the second, a table of cases drives one loop: writeBeat saves a
 * fresh three-sample project, the case removes or cuts some of its sample files, and
 * readStartProject loads the result. The lists and counts it returns, the pool it filled, the text
 * it logged and the message box made from its result must then all agree with the case.
 */
#include "app/Entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "CutWav.h"
#include "PreviewGate.h"
#include "ScopedEnv.h"
#include "TempRoots.h"
#include "files/OrvlFile.h"
#include "files/Wav.h"
#include "files/xpj/XpjExport.h"
#include "plugins/NewProject.h"
#include "screens/browse/LoadScreens.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

TEST(Entry, HomeIsOnTheCardWhenOneIsIn) {
    TempRoots roots;
    // An rfind from position 0 that returns 0 means the path starts with the card's folder.
    EXPECT_EQ(chooseHome().rfind(roots.external().string(), 0), 0u) << chooseHome();
    EXPECT_EQ(chooseHome().substr(chooseHome().size() - 5), "/Home");
    ScopedEnv env;
    // Points the card at a folder this test never creates, so the choice falls back to internal
    // storage, under its own Orvelin folder.
    env.set("ORVL_EXTERNAL", (roots.base() / "no-card").string());
    EXPECT_EQ(chooseHome(), roots.internal().string() + "/Orvelin/Home");
}

// A project of three samples, Kick, Snare and Hat, each with its file: the
// program's own file beside them, or an .xpj with its data folder. The path.
std::string writeBeat(fs::path const& folder, bool own) {
    Project p = newProject();
    AudioPool pool;
    for (std::string const name : {"Kick", "Snare", "Hat"}) {
        SampleAudio audio;
        audio.data.assign(64, 0.5f);
        std::uint32_t const id = registerSample(p, pool, audio, name);
        // Only the program's own format needs its WAV files written here, with the bare file name
        // stored in the project. The .xpj export is given the pool and writes the audio itself.
        if (own) {
            EXPECT_TRUE(writeWav16((folder / (name + ".wav")).string(), audio.data.data(), 64, 1, 44100));
            p.findSample(id)->file = name + ".wav";
        }
    }
    std::string error;
    std::string const path = (folder / (own ? "Beat.orvl" : "Beat.xpj")).string();
    bool const saved = own ? saveProject(path, p, &error)
                           : exportXpj(p, pool, path, &error, nullptr, XpjSampleSkip{}, nullptr);
    // An EXPECT, since gtest's ASSERT macros return without a value and cannot be used in a
    // function that returns a string.
    EXPECT_TRUE(saved) << error;
    return path;
}

// The project named at start, the program's own or an .xpj, tells which of
// its sample files it did not find or found cut short (the log names them)
// and how many it left out for memory: the box the start shows is the one
// Load Project shows.
TEST(Entry, TheProjectNamedAtStartCountsTheSampleFilesItDidNotFind) {
    TempRoots roots;
    ScopedEnv env;
    env.set("ORVL_XPJ_SKELETON", ORVL_SKELETON_FILE);
    struct Case {
        char const* name;
        bool own;
        std::vector<std::string> removed;
        std::vector<std::string> cut;  // cut inside their data chunks
        bool lowMemory;
        std::uint64_t skipped;
        char const* title;  // "" no box
        char const* text;
        char const* counted;  // the log line's count of the files, before " in <project>"
    };
    Case const cases[] = {
        {"own, none missing", true, {}, {}, false, 0, "", "", ""},
        {"own, one missing", true, {"Snare.wav"}, {}, false, 0, "PROJECT LOADED", "1 file not found.",
         "1 sample file not found"},
        {"own, two missing", true, {"Kick.wav", "Hat.wav"}, {}, false, 0, "PROJECT LOADED", "2 files not found.",
         "2 sample files not found"},
        {"own, one cut short", true, {}, {"Hat.wav"}, false, 0, "PROJECT LOADED", "1 file cut short.",
         "1 sample file cut short"},
        {"xpj, none missing", false, {}, {}, false, 0, "", "", ""},
        {"xpj, one missing", false, {"Snare.wav"}, {}, false, 0, "PROJECT LOADED", "1 file not found.",
         "1 sample file not found"},
        {"xpj, two missing", false, {"Kick.wav", "Hat.wav"}, {}, false, 0, "PROJECT LOADED", "2 files not found.",
         "2 sample files not found"},
        {"xpj, one missing, two cut short", false, {"Snare.wav"}, {"Kick.wav", "Hat.wav"}, false, 0,
         "PROJECT LOADED", "1 file not found, 2 cut short.", "1 sample file not found, 2 cut short"},
        {"xpj, low memory wins", false, {"Snare.wav"}, {}, true, 2, "LOW MEMORY",
         "2 sample(s) were not loaded due to insufficient memory.", "1 sample file not found"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string const path = writeBeat(dir.path(), c.own);
        fs::path const samples = c.own ? dir.path() : dir.path() / "Beat_[ProjectData]";
        // Filled in the order Kick, Snare, Hat, whatever the order in the table, because the whole
        // list is compared with the one the read returns.
        std::vector<MissingFile> gone;  // in the project's order
        for (std::string const f : {"Kick.wav", "Snare.wav", "Hat.wav"}) {
            bool const removed = std::count(c.removed.begin(), c.removed.end(), f) > 0;
            bool const cut = std::count(c.cut.begin(), c.cut.end(), f) > 0;
            if (removed) {
                // fs::remove returns false for a file that was not there, so a wrong name or
                // folder stops the test instead of passing as a missing sample.
                ASSERT_TRUE(fs::remove(samples / f)) << f;
            }
            if (cut) {
                ASSERT_TRUE(cutInsideData(samples / f)) << f;
            }
            if (removed || cut)
                gone.push_back({f, false, cut});
        }
        // Made only for the low memory case and after writeBeat, so the project is written under
        // normal conditions. It lives to the end of the loop's pass, which covers the read and
        // ends before the next case.
        std::optional<FreeMemory> tight;
        if (c.lowMemory)
            tight.emplace(0);
        Project project = newProject();
        AudioPool pool;
        // The capture encloses the read alone, so nothing logged while writing the project gets
        // in, and it is closed before the next ASSERT can leave the test.
        testing::internal::CaptureStderr();
        StartRead const read = readStartProject(c.own ? ProjectArg::own : ProjectArg::maker, path, project, pool);
        std::string const log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(read.ok) << read.error;
        // A sample whose file is gone stays in the project; only its audio is absent from the
        // pool.
        ASSERT_EQ(project.samples.size(), 3u);
        EXPECT_EQ(read.missing, gone);
        EXPECT_EQ(read.skippedForMemory, c.skipped);
        // Cut files still count as loaded: with one removed and two cut the pool holds 3 - 1 - 0 =
        // 2. In the low memory case it holds 3 - 1 - 2 = 0.
        EXPECT_EQ(pool.map().size(), 3 - c.removed.size() - c.skipped);
        for (Sample const& sample : project.samples) {
            if (std::count(c.cut.begin(), c.cut.end(), sample.name + ".wav")) {
                // Each sample was written with 64 frames, and the cut leaves half of them.
                EXPECT_EQ(pool.frames(sample.id), 32u) << "what the file holds still loads";
            }
        }
        if (gone.empty()) {
            EXPECT_EQ(log, "");
        } else {
            // Files cut short are marked only beside files not found.
            bool const mixed = gone.size() > c.cut.size() && !c.cut.empty();
            // With Snare removed and the other two cut, 3 > 2 makes it mixed and the names read
            // "Kick.wav (cut short), Snare.wav, Hat.wav (cut short)". With Hat alone cut, 1 > 1 is
            // false and the name stands bare, as the count before it already says what happened.
            std::string names;
            for (MissingFile const& f : gone)
                names += (names.empty() ? "" : ", ") + f.file + (f.cutShort && mixed ? " (cut short)" : "");
            // Compares the whole captured text, so a second line or any other message fails the
            // case too.
            EXPECT_EQ(log, "[orvelin] project: " + std::string(c.counted) + " in " + path + ": " + names + "\n");
        }
        // Samples skipped for memory take over the box: the low memory case also has a missing
        // file, but that appears in the log alone. With nothing skipped or missing, both title and
        // text are empty.
        LoadedMessage const box = projectLoadedMessage(read.skippedForMemory, read.missing);
        EXPECT_EQ(box.title, c.title);
        EXPECT_EQ(box.text, c.text);
    }
}

}  // namespace
}  // namespace orvl::test
