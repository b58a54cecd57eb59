/*
 * Runs project, program and sequence loads, the auto-save recovery and the project browser's
 * question against a fake host, and checks the log, the project in place and the screen stack. In
 * the load tables the file readers are lambdas that return a set answer or throw, so what is
 * tested is how the answer is handled. Project and program loads work in the background: a test
 * waits until the screen has finished, then ticks it once to apply the result. Sequence loads and
 * merges go through the host's disk job, which the fake host has completed when the call returns.
 * The recovery and browser tests use real files in scratch folders.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../FakeScreenHost.h"
#include "BackgroundThreads.h"
#include "TempRoots.h"
#include "WaitUntil.h"
#include "screens/DiskJob.h"
#include "screens/browse/AutoSaveFoundScreen.h"
#include "screens/browse/BrowseScreens.h"
#include "screens/browse/LoadScreens.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

// An inert screen for a load to be started from. It gives the project browser's id even where it
// plays the program browser.
struct Below final : IScreen {
    ScreenId id() const override { return ScreenId::projectBrowse; }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
};

class Loads : public ::testing::Test {
protected:
    // The old name and path are what a failed load must leave untouched, so they differ from
    // anything a reader returns.
    Loads() {
        keepBackgroundThreadsRunning();
        host.projectValue.name = "Old";
        host.projectFile = "/old/Old.xpj";
        host.base = &below;
    }

    // Waits for the background work, then ticks so that the result is applied on the test's own
    // thread. That tick can close and destroy the screen, so the caller must not use its reference
    // afterwards. If the wait times out, the assertion returns from here without a tick.
    template <class Screen>
    void finish(Screen& screen) {
        ASSERT_TRUE(waitUntil([&] { return screen.finished(); }));
        screen.tick();
    }

    // Declared before the host, which keeps a plain pointer to it, so that it is destroyed after
    // the host.
    Below below;
    FakeScreenHost host;
};

// How each reader of a project load answers.
struct ProjectCase {
    char const* name;
    // The tables use 0, 2 and 3; both 2 and 3 are answered by the legacy reader.
    int kind;                 // 0 our own .xpj, else an older project
    bool ok;                  // the reader's answer
    bool throws;              // the reader throws instead
    std::uint64_t skipped;    // samples left out for memory
    int missing;              // files the load did not find ("gone1.wav", ... or an older project's "gone.snd")
    std::vector<std::string> log;
    char const* projectName;  // afterwards
    char const* path;         // the project path afterwards
    // Compared with the whole captured output, so an empty text means that the load must log
    // nothing.
    char const* stderrText;   // the load's lines in the program's log
    // Last and with a default, so that rows without cut files can leave it out.
    int cut = 0;              // files the load found cut short, after the missing ("cut1.wav", ...)
};

TEST_F(Loads, AProjectLoadPutsTheProjectInPlaceOrSaysWhyNot) {
    // The screen shows one message at most, and low memory wins over missing files. With 1 sample
    // skipped and 2 files missing, the message speaks of memory alone, while the log still names
    // gone1.wav and gone2.wav. An older project ends with an empty path, and a failed load keeps
    // the old name and path.
    ProjectCase const cases[] = {
        {"own project", 0, true, false, 0, 0, {"replace project Live at '/p/Live.xpj'"}, "Live", "/p/Live.xpj", ""},
        {"low memory", 0, true, false, 2, 0,
         {"replace project Live at '/p/Live.xpj'",
          "message LOW MEMORY / 2 sample(s) were not loaded due to insufficient memory."},
         "Live", "/p/Live.xpj", ""},
        {"own project, one missing", 0, true, false, 0, 1,
         {"replace project Live at '/p/Live.xpj'", "message PROJECT LOADED / 1 file not found."}, "Live",
         "/p/Live.xpj", "[orvelin] project: 1 sample file not found in /p/Live.xpj: gone1.wav\n"},
        {"own project, two missing", 0, true, false, 0, 2,
         {"replace project Live at '/p/Live.xpj'", "message PROJECT LOADED / 2 files not found."}, "Live",
         "/p/Live.xpj", "[orvelin] project: 2 sample files not found in /p/Live.xpj: gone1.wav, gone2.wav\n"},
        {"own project, low memory beats missing files", 0, true, false, 1, 2,
         {"replace project Live at '/p/Live.xpj'",
          "message LOW MEMORY / 1 sample(s) were not loaded due to insufficient memory."},
         "Live", "/p/Live.xpj", "[orvelin] project: 2 sample files not found in /p/Live.xpj: gone1.wav, gone2.wav\n"},
        {"older project, three missing", 2, true, false, 0, 3,
         {"replace project Older at ''", "message PROJECT LOADED / 3 files not found."}, "Older", "",
         "[orvelin] project: 3 sample files not found in /p/Live.xpj: gone.snd, gone.snd, gone.snd\n"},
        {"older project, one missing", 3, true, false, 0, 1,
         {"replace project Older at ''", "message PROJECT LOADED / 1 file not found."}, "Older", "",
         "[orvelin] project: 1 sample file not found in /p/Live.xpj: gone.snd\n"},
        {"own project, one missing, one cut short", 0, true, false, 0, 1,
         {"replace project Live at '/p/Live.xpj'", "message PROJECT LOADED / 1 file not found, 1 cut short."},
         "Live", "/p/Live.xpj",
         "[orvelin] project: 1 sample file not found, 1 cut short in /p/Live.xpj: gone1.wav, cut1.wav (cut short)\n",
         1},
        {"older project, one missing, one cut short", 3, true, false, 0, 1,
         {"replace project Older at ''", "message PROJECT LOADED / 1 file not found, 1 cut short."}, "Older", "",
         "[orvelin] project: 1 sample file not found, 1 cut short in /p/Live.xpj: gone.snd, cut1.wav (cut short)\n",
         1},
        {"older project, two cut short", 2, true, false, 0, 0,
         {"replace project Older at ''", "message PROJECT LOADED / 2 files cut short."}, "Older", "",
         "[orvelin] project: 2 sample files cut short in /p/Live.xpj: cut1.wav, cut2.wav\n", 2},
        {"low memory beats missing files", 2, true, false, 1, 3,
         {"replace project Older at ''",
          "message LOW MEMORY / 1 sample(s) were not loaded due to insufficient memory."},
         "Older", "", "[orvelin] project: 3 sample files not found in /p/Live.xpj: gone.snd, gone.snd, gone.snd\n"},
        {"unreadable", 0, false, false, 0, 0, {"message LOAD / Load failed: not a project file."}, "Old",
         "/old/Old.xpj", ""},
        {"older unreadable", 2, false, false, 0, 0, {"message LOAD / Load failed: not a project file."}, "Old",
         "/old/Old.xpj", ""},
        {"throwing reader", 0, true, true, 0, 0, {"message LOAD / Load failed: the file could not be read."}, "Old",
         "/old/Old.xpj", "[orvelin] project load: stopped by an error: bad\n"},
    };
    for (ProjectCase const& c : cases) {
        SCOPED_TRACE(c.name);
        // A row that succeeds replaces the project and its path, so each pass has to start again
        // from the old ones.
        host.log.clear();
        host.projectValue.name = "Old";
        host.projectFile = "/old/Old.xpj";
        std::uint64_t reclaimableSeen = 0;
        ProjectLoadScreenA::Readers r;
        r.kind = [&](std::string const&) { return c.kind; };
        r.xpj = [&](std::string const&) {
            // Thrown in the middle of the load; it must come out as a message and a log line, with
            // the old project still in place.
            if (c.throws)
                throw std::runtime_error("bad");
            XpjImport x;
            x.ok = c.ok;
            x.error = c.ok ? "" : "not a project file";
            // Differs from the file's name on purpose: the expected "Live" shows that an own
            // project is named after /p/Live.xpj, not after what the file says.
            x.project.name = "inside the file";
            return x;
        };
        // Reports through its pointers: the skipped count and one list that holds both the missing
        // and the cut files.
        r.audio = [&](Project&, std::string const&, AudioPool&, std::atomic<float>* progress, std::uint64_t* skipped,
                      std::uint64_t reclaimable, std::vector<MissingFile>* missing) -> std::uint64_t {
            reclaimableSeen = reclaimable;
            progress->store(1.0f);
            *skipped = c.skipped;
            for (int i = 1; i <= c.missing; ++i)
                missing->push_back({"gone" + std::to_string(i) + ".wav"});
            // The last flag marks a file as cut short. One missing and one cut file therefore read
            // "1 file not found, 1 cut short", though both are in the same list.
            for (int i = 1; i <= c.cut; ++i)
                missing->push_back({"cut" + std::to_string(i) + ".wav", false, true});
            return 0;
        };
        r.legacy = [&](std::string const&, std::atomic<float>*) {
            LegacyProject l;
            l.ok = c.ok;
            l.error = c.ok ? "" : "not a project file";
            l.project.name = "Older";
            l.lowMemorySkipped = c.skipped;
            // The same name repeated: with 3 missing, the count is 3 and the log lists gone.snd
            // three times, so duplicates are not merged.
            l.missing.assign(static_cast<std::size_t>(c.missing), "gone.snd");
            // Cut files have a list of their own here, unlike in the audio reader, yet the
            // messages must come out worded alike.
            for (int i = 1; i <= c.cut; ++i)
                l.cutShort.push_back("cut" + std::to_string(i) + ".wav");
            return l;
        };
        // Capturing starts before the screen is pushed, so that no line the load writes can be
        // missed.
        testing::internal::CaptureStderr();
        host.pushScreen(std::make_unique<ProjectLoadScreenA>(host, host, host, below, "/p/Live.xpj", 4096, r));
        auto& screen = static_cast<ProjectLoadScreenA&>(*host.stack.back());
        finish(screen);  // the screen is gone after this
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderrText);
        EXPECT_TRUE(host.stack.empty());
        EXPECT_EQ(host.log, c.log);
        EXPECT_EQ(host.projectValue.name, c.projectName);
        EXPECT_EQ(host.projectFile, c.path);
        // The value is recorded by the audio reader, so it is checked for rows where an own
        // project was read. It must be the 4096 given to the screen, unchanged.
        if (c.kind == 0 && c.ok && !c.throws) {
            EXPECT_EQ(reclaimableSeen, 4096u);
        }
    }
}

struct ProgramCase {
    char const* name;
    bool ok;
    bool lowMemory;
    bool throws;
    std::vector<std::string> log;
};

TEST_F(Loads, AProgramLoadAddsTheProgramOrSaysWhyNot) {
    // The row that is too big has a reader that answers ok with the low memory flag set. The flag
    // must win: the program is not adopted.
    ProgramCase const cases[] = {
        {"read", true, false, false, {"adopt program /p/Kit.xpm"}},
        {"too big for memory", true, true, false, {"message LOW MEMORY / Not enough memory to load program."}},
        {"unreadable", false, false, false, {"message LOAD / Load failed: no program in the file."}},
        {"throwing reader", true, false, true, {"message LOAD / Load failed: the file could not be read."}},
    };
    for (ProgramCase const& c : cases) {
        SCOPED_TRACE(c.name);
        host.log.clear();
        // Unlike in the project table, a screen lies under the load, to show that closing the load
        // takes only itself off the stack.
        host.stack.push_back(std::make_unique<Below>());  // the program browser
        IScreen& browser = *host.stack.back();
        host.pushScreen(std::make_unique<ProgramLoadScreenA>(host, host, browser, "/p/Kit.xpm",
                                                             [&](std::string const&, std::atomic<float>*) {
                                                                 if (c.throws)
                                                                     throw std::runtime_error("bad");
                                                                 ProgramFile f;
                                                                 f.ok = c.ok;
                                                                 f.lowMemory = c.lowMemory;
                                                                 // Written without a full stop; the message adds one
                                                                 // after "Load failed: no program in the file".
                                                                 f.error = c.ok ? "" : "no program in the file";
                                                                 return f;
                                                             }));
        finish(static_cast<ProgramLoadScreenA&>(*host.stack.back()));
        ASSERT_EQ(host.stack.size(), 1u);  // the browser stays
        EXPECT_EQ(host.stack.back().get(), &browser);
        EXPECT_EQ(host.log, c.log);
        // Destroys this row's browser, so that the next row again starts from an empty stack.
        host.stack.clear();
    }
}

TEST_F(Loads, ASequenceLoadIsADiskJobThatAddsTheSequence) {
    struct {
        bool ok;
        std::vector<std::string> log;
    } const cases[] = {
        {true, {"job Loading sequence", "adopt sequence"}},
        {false, {"job Loading sequence", "message LOAD / Load failed: the file has no sequence."}},
    };
    for (auto const& c : cases) {
        host.log.clear();
        // No wait is needed, as the fake host has run the job by the time this returns. The log
        // can be compared at once.
        startSequenceLoad(host, host, "/p/Verse.sxq", [&](std::string const& path) {
            EXPECT_EQ(path, "/p/Verse.sxq");
            SequenceFile f;
            f.ok = c.ok;
            // Written as a sentence, with a capital and a full stop. The message lowers the first
            // letter to follow "Load failed: " and does not double the stop.
            f.error = c.ok ? "" : "The file has no sequence.";
            return f;
        });
        EXPECT_EQ(host.log, c.log);
    }
}

// --- the recovery screen -----------------------------------------------------------

class Recovery : public Loads {
protected:
    // The files come first, then the stack: the browser at the bottom and the recovery screen on
    // top, opened for the saved file rather than the auto-save.
    void SetUp() override {
        put(file, "saved");
        put(dir / "Live_[AutoSave]/Live.xpj", "auto-saved");
        host.stack.push_back(std::make_unique<Below>());  // the project browser
        browser = host.stack.back().get();
        host.pushScreen(std::make_unique<AutoSaveFoundScreenA>(host, *browser, file.string()));
        recovery = static_cast<AutoSaveFoundScreenA*>(host.stack.back().get());
    }
    // The host belongs to the base fixture and so outlives the scratch folder declared here.
    // Without this the folder would be removed while a load might still be reading from it.
    void TearDown() override {
        // A load still running is joined by its screen.
        host.stack.clear();
    }
    // The stream is a temporary that closes at the end of its statement, so the text is on disk
    // when this returns.
    static void put(fs::path const& p, std::string const& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    // Empty when the top screen is no project load, so comparing it with a path also checks that a
    // load is on top.
    std::string topLoadPath() const {
        auto const* load = dynamic_cast<ProjectLoadScreenA const*>(host.topScreen());
        return load ? load->path() : "";
    }

    TempDir dir;
    // Uses dir in its initializer and must stay declared after it.
    fs::path file = dir / "Live.xpj";
    IScreen* browser = nullptr;
    // Owned by the host's stack; the pointer is stale once the screen has closed.
    AutoSaveFoundScreenA* recovery = nullptr;
};

TEST_F(Recovery, CancelAndIgnoreLeaveTheAutoSave) {
    recovery->softKey(0, false);
    EXPECT_EQ(host.topScreen(), browser);
    // The first key closed the earlier screen, so the second key needs a new one and the fixture's
    // pointer can no longer be used.
    host.pushScreen(std::make_unique<AutoSaveFoundScreenA>(host, *browser, file.string()));
    host.topScreen()->softKey(1, false);
    EXPECT_EQ(topLoadPath(), file.string());
    // The load took the place of the recovery screen instead of lying on top of it.
    EXPECT_EQ(host.stack.size(), 2u);  // the browser and the load
    EXPECT_TRUE(fs::exists(dir / "Live_[AutoSave]/Live.xpj"));
}

TEST_F(Recovery, MergeAndDeleteWaitForARunningAutoSave) {
    host.autoSaving = true;
    // The third key merges, and with shift it deletes. Both would touch a folder that is still
    // being written, so each is refused, without even a question.
    recovery->softKey(2, false);
    recovery->softKey(2, true);
    std::string const refused = "message AUTO SAVE / The auto save is still being written. Try again in a moment.";
    EXPECT_EQ(host.log, (std::vector<std::string>{refused, refused}));
    EXPECT_FALSE(host.overlay);
    EXPECT_EQ(host.topScreen(), recovery);
}

TEST_F(Recovery, MergePutsTheAutoSaveInPlaceAndLoadsIt) {
    recovery->softKey(2, false);
    EXPECT_EQ(host.log, (std::vector<std::string>{"job Merging the auto save"}));
    EXPECT_EQ(topLoadPath(), file.string());
    EXPECT_EQ(host.stack.front().get(), browser);
    // Read back from disk: the saved file's path now holds the auto-saved text, and the
    // auto-save's folder is gone.
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "auto-saved");
    EXPECT_FALSE(fs::exists(dir / "Live_[AutoSave]"));
}

TEST_F(Recovery, AFailedMergeSaysWhyAndStays) {
    // Makes the merge fail with a chosen error, without having to fill a disk. The error's own
    // text ends up in the message.
    recovery->mergeFault = [](std::error_code& ec) { ec = std::make_error_code(std::errc::no_space_on_device); };
    recovery->softKey(2, false);
    EXPECT_EQ(host.log, (std::vector<std::string>{"job Merging the auto save",
                                                  "message MERGE / Merge failed: no space left on device."}));
    EXPECT_EQ(host.topScreen(), recovery);
    // A failed merge must not cost the user the auto-save, so that another try is possible.
    EXPECT_TRUE(fs::exists(dir / "Live_[AutoSave]/Live.xpj"));
}

TEST_F(Recovery, DeleteAsksThenRemovesTheAutoSaveAndLoadsTheSavedProject) {
    recovery->softKey(2, true);
    ASSERT_TRUE(host.overlay);
    EXPECT_EQ(host.overlay->title, "DELETE");
    ASSERT_EQ(host.overlay->fields.size(), 1u);
    EXPECT_EQ(host.overlay->fields[0].key, "l");
    EXPECT_EQ(host.overlay->fields[0].text, "Delete the auto-saved changes?");
    EXPECT_EQ(host.overlay->softKeys, (std::array<std::string, 3>{"CANCEL", "", "DO IT"}));
    // The folder goes only after this confirmation, and the load that follows is for the saved
    // file.
    host.overlayDoIt();
    EXPECT_FALSE(fs::exists(dir / "Live_[AutoSave]"));
    EXPECT_EQ(topLoadPath(), file.string());
}

// --- the project browser's question ------------------------------------------------

TEST(ProjectBrowser, LoadProjectAsksThenLoadsOrOffersTheAutoSave) {
    // This test has no fixture, so it makes the call that the Loads constructor makes for the
    // others.
    keepBackgroundThreadsRunning();
    // Outlives the host declared below, whose screens may still be loading from these folders.
    TempRoots roots;
    fs::path const live = roots.internal() / "Live.xpj";
    fs::path const older = roots.internal() / "Older.xpj";
    for (fs::path const& p : {live, older})
        std::ofstream(p) << "saved";
    // Only Older gets an auto-save beside it, which is what sends it to the recovery screen while
    // Live loads directly.
    fs::create_directories(roots.internal() / "Older_[AutoSave]");
    std::ofstream(roots.internal() / "Older_[AutoSave]/Older.xpj") << "auto-saved";

    FakeScreenHost host;
    host.pushScreen(makeProjectBrowser(host, false));
    auto& browser = dynamic_cast<ProjectBrowseScreenA&>(*host.stack.back());
    ASSERT_EQ(browser.nav.entries.size(), 2u);  // Live, Older; the auto-save folder is hidden

    browser.push();
    ASSERT_TRUE(host.overlay);
    EXPECT_EQ(host.overlay->title, "LOAD PROJECT");
    EXPECT_EQ(host.overlay->fields[0].key, "l1");
    EXPECT_EQ(host.overlay->fields[0].text, "This will replace everything in memory.");
    host.closeOverlay();  // CANCEL
    // The browser remembers its folder and selection on confirming, not on asking.
    EXPECT_TRUE(host.kept<BrowseMemory>().projects.folder.empty()) << "not even the spot changes";
    EXPECT_EQ(host.stack.size(), 1u);

    struct {
        int entry;
        ScreenId top;
        fs::path file;
    } const cases[] = {{0, ScreenId::projectLoad, live}, {1, ScreenId::autoSaveFound, older}};
    for (auto const& c : cases) {
        browser.nav.selected = c.entry;
        browser.push();
        host.overlayDoIt();
        ASSERT_EQ(host.stack.size(), 2u);
        EXPECT_EQ(host.topScreen()->id(), c.top);
        // For Older too, the remembered selection is the saved file and not its auto-save.
        EXPECT_EQ(host.kept<BrowseMemory>().projects.selection, c.file.string());
        EXPECT_EQ(host.kept<BrowseMemory>().projects.folder, roots.internal().string());
        // Brings the same browser back to the top for the next row.
        host.popScreen();  // a load still running is joined here
    }
}

}  // namespace
}  // namespace orvl::test
