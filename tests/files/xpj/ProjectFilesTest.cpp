// The running project's own files without the App: reading a project for
// putting in place, the factory project, the save with its preview, the
// template's swap, and sample paths that follow their files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "CutWav.h"
#include "files/ProjectPaths.h"
#include "files/Wav.h"
#include "files/xpj/ProjectFiles.h"
#include "platform/SystemProbes.h"
#include "files/xpj/XpjSaveFixture.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so the file is flushed and closed before the call returns and can be
// read or renamed at once.
void put(std::string const& path, std::string const& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty text, so a comparison with expected contents fails
// for a missing file without a check of its own.
std::string slurp(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes "xpj <project name>" where the project goes.
ProjectExportFn const kTextExport = [](Project const& p, AudioPool const&, std::string const& path, std::string*,
                                       std::atomic<float>*, XpjSampleSkip const&, XpjWritten*) {
    // Writing the project's name lets a test tell from the target's text which project was saved,
    // with no real export.
    put(path, "xpj " + p.name);
    return true;
};

class ProjectFiles : public test::SaveFixture {
protected:
    std::atomic<float> progress{0.0f};
    std::string error;
};

TEST_F(ProjectFiles, AReadProjectIsNamedAfterItsFileAndKeepsItAsItsOwn) {
    Project p;
    p.name = "Inside";
    p.addSequence("Verse");
    // An empty export function stands for the real exporter, which is needed here because the file
    // is read back.
    ASSERT_TRUE(saveProjectFile({}, p, AudioPool{}, xpj("On Disk"), "", error, progress, nullptr)) << error;
    ProjectRead read = readProjectFile(xpj("On Disk"));
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.project.name, "On Disk");
    EXPECT_EQ(read.file, xpj("On Disk"));
    ASSERT_FALSE(read.project.sequences.empty());
    EXPECT_EQ(read.project.sequences.back().name, "Verse");

    ProjectRead missing = readProjectFile(xpj("Nowhere"));
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.error.empty());
    // A failed read names no file, so its result cannot be taken for a project with a place on
    // disk.
    EXPECT_TRUE(missing.file.empty());
}

TEST_F(ProjectFiles, TheFactoryProjectIsOneDrumProgramAndATwoBarLoop) {
    ProjectRead read = readFactoryProject({});
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(read.project.programs.size(), 1u);
    EXPECT_EQ(read.project.programs[0].type, ProgramType::Drum);
    ASSERT_EQ(read.project.sequences.size(), 1u);
    Sequence const& s = read.project.sequences[0];
    EXPECT_EQ(s.bars, 2u);
    EXPECT_TRUE(s.loop);
    EXPECT_EQ(s.loopEnd, 2u);
    ASSERT_EQ(s.tracks.size(), 1u);
    EXPECT_EQ(s.tracks[0].program, read.project.programs[0].id);
    EXPECT_EQ(read.project.bpm, 120.0);
    // The path may still be filled in, but nothing is left behind it: the factory project lives in
    // memory once it is read.
    EXPECT_FALSE(fs::exists(read.file)) << "its scratch folder is gone";

    // The exporter's own reason has to come through unchanged, which shows that the factory
    // project is written by the given exporter before it is read.
    ProjectExportFn const refuse = [](Project const&, AudioPool const&, std::string const&, std::string* why,
                                      std::atomic<float>*, XpjSampleSkip const&, XpjWritten*) {
        *why = "no room";
        return false;
    };
    ProjectRead failed = readFactoryProject(refuse);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.error, "no room");
}

// The cases build on each other. Copy receives its preview from Old in the second case, and the
// third saves Copy over itself, where source and target are one file that must survive. Lost has
// no preview, so the save succeeds without one.
TEST_F(ProjectFiles, ASaveElsewhereTakesThePreviousFilesPreviewAlong) {
    Project p;
    p.name = "Beat";
    put(projectPreviewPath(xpj("Old")), "wave");
    struct Case {
        char const* previous;
        char const* target;
        bool previewThere;
    } const cases[] = {
        {"", "First", false},
        {"Old", "Copy", true},
        {"Copy", "Copy", true},
        {"Lost", "Third", false},
    };
    for (Case const& c : cases) {
        // An empty name is passed on as an empty path, meaning no previous file, and not turned
        // into a path in the projects folder.
        std::string const previous = *c.previous ? xpj(c.previous) : "";
        ASSERT_TRUE(saveProjectFile(kTextExport, p, AudioPool{}, xpj(c.target), previous, error, progress, nullptr))
            << c.target;
        EXPECT_EQ(slurp(xpj(c.target)), "xpj Beat");
        EXPECT_EQ(fs::exists(projectPreviewPath(xpj(c.target))), c.previewThere) << c.target;
    }
}

// Renames of the swap that fail, one at a time; the template afterwards.
TEST_F(ProjectFiles, TheTemplateSwapsWholeOrNotAtAll) {
    // The swap works with two siblings of this folder: the export goes to ".new", the present
    // template moves to ".old", and ".new" then takes its place.
    std::string const folder = (roots.internal() / "Templates" / "Default").string();
    struct Case {
        char const* what;
        bool oldThere;
        bool oldAside;    // an earlier swap left it as <folder>.old
        // The rename whose source equals this path fails. Empty matches no source, so all renames
        // go through. With ".new" here the old template has already moved aside, and the move
        // back, whose source is ".old", still works.
        std::string failFrom;
        bool ok;
        char const* after;  // Default.xpj then
    } const cases[] = {
        {"first template", false, false, "", true, "xpj New"},
        {"replaced", true, false, "", true, "xpj New"},
        {"the old one cannot move aside", true, false, folder, false, "old"},
        {"the new one cannot move in", true, false, folder + ".new", false, "old"},
        {"left aside before", false, true, "", true, "xpj New"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        // All three folders are cleared, since a case would otherwise start with what the one
        // before it left.
        for (char const* end : {"", ".new", ".old"})
            fs::remove_all(folder + end, ec);
        if (c.oldThere)
            put(folder + "/Default.xpj", "old");
        if (c.oldAside)
            put(folder + ".old/Default.xpj", "aside");
        // Renames are real except for the chosen one, so the checks below look at what is truly on
        // disk after a failure halfway.
        FolderRename const rename = [&](std::string const& from, std::string const& to, std::error_code& e) {
            if (from == c.failFrom)
                e = std::make_error_code(std::errc::io_error);
            else
                fs::rename(from, to, e);
        };
        Project p;
        p.name = "New";
        // The fixture's error text lasts through the loop. A message from a failed case would
        // otherwise make the next good one look failed.
        error.clear();
        EXPECT_EQ(saveTemplateFolder(kTextExport, rename, p, AudioPool{}, folder, error, progress), c.ok);
        EXPECT_EQ(error.empty(), c.ok);
        EXPECT_EQ(slurp(folder + "/Default.xpj"), c.after);
        if (c.ok) {
            EXPECT_FALSE(fs::exists(folder + ".new"));
        }
        // Holds after failures too: the old template has either never left its place or been moved
        // back to it.
        EXPECT_FALSE(fs::exists(folder + ".old"));
    }

    ProjectExportFn const refuse = [](Project const&, AudioPool const&, std::string const&, std::string*,
                                      std::atomic<float>*, XpjSampleSkip const&, XpjWritten*) { return false; };
    // The last case left "xpj New" in place, and the refused export must stop before any rename
    // touches it.
    EXPECT_FALSE(saveTemplateFolder(refuse, {}, Project{}, AudioPool{}, folder, error, progress));
    EXPECT_EQ(slurp(folder + "/Default.xpj"), "xpj New") << "a failed export leaves the template alone";
    EXPECT_FALSE(fs::exists(folder + ".new"));
}

// A project read while memory is short counts each sample it leaves out,
// which New Project from the default template (and a load) tells as LOW
// MEMORY; with memory to spare none is counted and every sample has audio.
// An older project's file cut short is listed as cut short.
TEST_F(ProjectFiles, AReadProjectCountsTheSamplesLeftOutForMemory) {
    std::string const folder = (roots.internal() / "Templates" / "Default").string();
    Project p;
    AudioPool pool;
    for (char const* name : {"Kick", "Snare"}) {
        SampleAudio audio;
        audio.data.assign(4410, 0.5f);
        // The audio is moved into the pool, so each round builds its own.
        registerSample(p, pool, std::move(audio), name);
    }
    ASSERT_TRUE(saveTemplateFolder({}, {}, p, pool, folder, error, progress)) << error;
    fs::path const gig = roots.internal() / "Gig";  // a project of the older form
    std::vector<float> const wave(400, 0.5f);
    fs::create_directories(gig);
    ASSERT_TRUE(writeWav16((gig / "KICK.WAV").string(), wave.data(), wave.size(), 1, 44100));
    // The older form is a text list of sample file names, looked for beside the list itself.
    put((gig / "GIG.PRJ").string(), "KICK.WAV\r\n");
    fs::path const cut = roots.internal() / "Cut";  // the same, its sample file cut short
    fs::create_directories(cut);
    fs::copy(gig / "KICK.WAV", cut / "KICK.WAV");
    // The header stays and the audio data ends early. The sample still loads with what is there,
    // so that case expects one sample with audio and also an entry in the missing list.
    ASSERT_TRUE(test::cutInsideData(cut / "KICK.WAV"));
    put((cut / "CUT.PRJ").string(), "KICK.WAV\r\n");

    struct Case {
        char const* name;
        std::string file;
        unsigned long free;  // bytes the system offers
        // Counts samples, not bytes: with 0 bytes free both template samples are left out, giving
        // 2 skipped and 0 with audio, while the read itself still succeeds.
        std::uint64_t skipped;
        std::size_t withAudio;
        std::vector<MissingFile> missing = {};
    } const cases[] = {
        {"the template, memory to spare", folder + "/Default.xpj", mem::kUnknown, 0, 2},
        {"the template, no memory for audio", folder + "/Default.xpj", 0, 2, 0},
        {"an older project, memory to spare", (gig / "GIG.PRJ").string(), mem::kUnknown, 0, 1},
        {"an older project, no memory for audio", (gig / "GIG.PRJ").string(), 0, 1, 0},
        {"an older project, its file cut short", (cut / "CUT.PRJ").string(), mem::kUnknown, 0, 1,
         {{"KICK.WAV", false, true}}},
    };
    // The hook is global to the process. A destructor resets it even when an ASSERT leaves the
    // test early, so later tests do not read projects with this test's memory figure.
    struct Restore {
        ~Restore() { mem::freeHook() = nullptr; }
    } const restore;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Must be set before the read, which asks for the free memory while it loads. The figure
        // is copied into the hook and stays the same however often it is asked.
        mem::freeHook() = [free = c.free] { return free; };
        ProjectRead const read = readProjectFile(c.file);
        ASSERT_TRUE(read.ok) << read.error;
        EXPECT_EQ(read.skippedForMemory, c.skipped);
        EXPECT_EQ(read.missing, c.missing);
        std::size_t withAudio = 0;
        // A sample left out stays in the project's list with no frames in the pool, so the list's
        // size alone would not show it.
        for (Sample const& s : read.project.samples)
            withAudio += read.pool.frames(s.id) > 0 ? 1 : 0;
        EXPECT_EQ(withAudio, c.withAudio);
    }
}

// A path follows when it is the moved one or lies under it, and the match must end at a folder
// boundary: moving "Kits" leaves "Kitss/Kick.wav" alone. Letter case counts on the internal
// storage but not on the card, where "KITS/Kick.wav" follows a move of "Kits" to "Drums" and
// becomes "Drums/Kick.wav".
TEST_F(ProjectFiles, SamplePathsFollowTheirFiles) {
    std::string const card = roots.external().string();
    std::string const inside = (roots.internal() / "Kits").string();
    struct Case {
        std::string from, to, file, after;
    } const cases[] = {
        {inside, inside + "2", inside + "/Kick.wav", inside + "2/Kick.wav"},
        {inside, inside + "2", inside, inside + "2"},
        {inside, inside + "2", inside + "s/Kick.wav", inside + "s/Kick.wav"},
        {inside, inside + "2", (roots.internal() / "KITS/Kick.wav").string(), (roots.internal() / "KITS/Kick.wav").string()},
        {card + "/Kits", card + "/Drums", card + "/KITS/Kick.wav", card + "/Drums/Kick.wav"},
        {card + "/Kits/Kick.wav", card + "/Kits/Bd.wav", card + "/Kits/kick.WAV", card + "/Kits/Bd.wav"},
    };
    for (Case const& c : cases) {
        Sample s;
        s.file = c.file;
        movedSource(c.from, c.to)(s);
        EXPECT_EQ(s.file, c.after) << c.from << " " << c.file;
    }

    Sample a, b;
    a.id = 3;
    b.id = 4;
    a.file = b.file = "old.wav";
    // A save's renames go by sample id, not by path. Both samples start at "old.wav", yet only id
    // 3 is in the list and changes. The entry for id 9 matches neither and has no effect.
    auto const rename = renamedBySave({{3, "Data/A.wav"}, {9, "Data/Z.wav"}});
    rename(a);
    rename(b);
    EXPECT_EQ(a.file, "Data/A.wav");
    EXPECT_EQ(b.file, "old.wav");
}

}  // namespace
}  // namespace orvl
