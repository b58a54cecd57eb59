/*
 * Scans temporary folders of small built plug-ins through FxCatalog and checks the verdicts, the
 * catalogue lists, the stored test results and that the test children leave nothing behind. The
 * fixture class swaps in its own time limits and a cache file inside a temporary folder, and puts
 * the limits back afterwards. Expected rows are compared in order with what a scan returns.
 * Rescans then use the count of started children to show whether a stored result was reused. The
 * last test covers the file search by itself.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Emulation.h"
#include "plugins/FxCatalog.h"
#include "plugins/TestCache.h"
#include "plugins/TestRunner.h"
#include "support/TempRoots.h"

using namespace orvl;
namespace fs = std::filesystem;

namespace {

std::string fixture(char const* name) { return std::string(ORVL_FIXTURE_PLUGIN_DIR) + "/" + name + ".clap"; }

// Taken before and after a scan, two such sets differ if a descriptor was leaked or closed.
std::set<int> openDescriptors() {
    std::set<int> out;
    DIR* d = ::opendir("/proc/self/fd");
    if (d == nullptr)
        return out;
    while (dirent* e = ::readdir(d))
        if (e->d_name[0] != '.')
            out.insert(std::atoi(e->d_name));
    // Opening the directory adds a descriptor of its own to the listing; it is dropped because it
    // is closed before the set is used.
    out.erase(::dirfd(d));
    ::closedir(d);
    return out;
}

// Records the handler address and flags for each signal number, so a handler left installed by a
// scan shows up as a changed entry.
std::vector<std::string> dispositions() {
    std::vector<std::string> out;
    for (int sig = 1; sig < NSIG; ++sig) {
        // Zeroed first, so a number that sigaction refuses still gives the same text each time.
        struct sigaction sa {};
        ::sigaction(sig, nullptr, &sa);
        out.push_back(std::to_string(reinterpret_cast<std::uintptr_t>(sa.sa_handler)) + "/" +
                      std::to_string(sa.sa_flags));
    }
    return out;
}

// A copy of a built fixture with one 16-bit field of its ELF header set.
void patchedCopy(std::string const& from, fs::path const& to, std::size_t offset, std::uint16_t value) {
    fs::copy_file(from, to);
    // Opening for both reading and writing keeps the existing content; writing alone would
    // truncate the copy.
    std::fstream f(to, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(offset));
    // Low byte first, the order used in little-endian ELF files: 183 is written as B7 00.
    char const bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    f.write(bytes, 2);
}

std::vector<std::string> names(std::vector<std::unique_ptr<FxPlugin>> const& list, std::size_t from = 0) {
    std::vector<std::string> out;
    for (std::size_t i = from; i < list.size(); ++i)
        out.push_back(list[i]->name);
    return out;
}

// Holds bare pointers, so text built at run time must outlive the rows that refer to it.
struct Want {
    char const* file;
    char const* id;
    char const* problem;  // a trailing '*' matches any rest
};

// The size check comes first because the loop indexes both lists. A failed ASSERT leaves this
// function but not the test that called it.
void expectResults(std::vector<FxCatalog::ScanResult> const& got, std::vector<Want> const& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(std::to_string(i) + ": " + got[i].file + " " + got[i].id + ": " + got[i].problem);
        EXPECT_EQ(got[i].file, want[i].file);
        EXPECT_EQ(got[i].id, want[i].id);
        std::string p = want[i].problem;
        // "uses too much CPU (*" requires the text to start with "uses too much CPU (", since
        // rfind from position 0 can match only there. This suits messages that carry a measured
        // number.
        if (!p.empty() && p.back() == '*')
            EXPECT_EQ(got[i].problem.rfind(p.substr(0, p.size() - 1), 0), 0u);
        else
            EXPECT_EQ(got[i].problem, p);
    }
}

class FolderScan : public ::testing::Test {
protected:
    void SetUp() override {
        ORVL_SKIP_UNDER_EMULATION();  // forked children with alarms and crash handlers
        old = testLimits();
        TestLimits l;
        // The hog spins for 3.4 s of its test by the clock: on a loaded machine
        // its child needs room beyond that before the alarm, which only the
        // hang should meet.
        l.alarmMs = 12000;
        l.unloadAlarmMs = 6000;
        l.parentMarginMs = 2000;
        l.unloadPauseMs = 0;
        setTestLimits(l);
        // Kept beside the card folder rather than in it, so the scanned folder holds just what a
        // test puts there.
        cache = (dir / "Orvelin" / "plugin-tests.cache").string();
        setPluginTestCache(cache);
        fs::create_directories(card);
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp, when old was never filled in; restoring it
        // then would set limits that were not saved.
        if (IsSkipped())
            return;
        setTestLimits(old);
        setPluginTestCache("");
    }
    // The target may name a subfolder, which is created first. Copying onto an existing file
    // throws.
    void put(char const* built, std::string const& as) {
        fs::create_directories((card / as).parent_path());
        fs::copy_file(fixture(built), card / as);
    }

    TestLimits old;
    test::TempDir dir;
    // Built from dir, so it must stay declared after it: members are initialised in declaration
    // order.
    fs::path card = dir / "card";
    std::string cache;
};

TEST_F(FolderScan, EveryFixtureEndToEndThenARescanWithoutAChild) {
    FxCatalog& cat = FxCatalog::get();
    // The shared catalogue already holds the built-ins. These sizes mark where the scan's
    // additions begin, and the end of the test cuts the lists back to them.
    std::size_t const builtinFx = cat.effects.size(), builtinInst = cat.instruments.size(),
                      builtinProc = cat.processes.size(), refusedBefore = cat.refused.size();
    put("orvl_subject_good", "good.clap");
    put("orvl_subject_builtin", "builtin.clap");
    put("orvl_subject_crash", "crash.clap");
    put("orvl_subject_exit", "exit.clap");
    put("orvl_subject_hang", "hang.clap");
    put("orvl_subject_hog", "hog.clap");
    put("orvl_subject_loud", "loud.clap");
    put("orvl_subject_needs", "needs.clap");
    // Covers both a subfolder and an upper-case extension.
    put("orvl_subject_starts", "sub/Starts.CLAP");
    // The same bytes as good.clap under a path that sorts last, so good.clap has taken the ids by
    // the time this one is reached.
    put("orvl_subject_good", "zz/dupe.clap");
    // Neither this file nor the folder below may produce a row, although both names contain
    // ".clap".
    put("orvl_subject_loud", "notes.clap.txt");
    fs::create_directories(card / "folder.clap");
    bool const arm = std::strcmp(ORVL_TARGET_MACHINE, "aarch64") == 0;
    // Offset 18 of an ELF header is the machine: 62 is x86-64 and 183 is 64-bit ARM, so the value
    // chosen is the one this build can't load. Offset 16 is the file type, where 2 marks an
    // executable instead of a shared library.
    patchedCopy(fixture("orvl_subject_loud"), card / "other-machine.clap", 18, arm ? 62 : 183);
    patchedCopy(fixture("orvl_subject_loud"), card / "exec.clap", 16, 2);

    std::set<int> const fds = openDescriptors();
    std::vector<std::string> const signals = dispositions();
    testing::internal::CaptureStderr();  // crash reports and scan lines
    auto const results = cat.scanPluginFolder(card.string());
    std::string const log = testing::internal::GetCapturedStderr();

    // A named string, because the rows below keep pointers into it.
    std::string const dupe = "has the same id as a plugin already listed";
    // Rows follow path order, so sub/ and zz/ come last. A plug-in whose page fails appears twice
    // in good.clap: once as listed, once with the reason its page was turned off.
    std::vector<Want> const want = {
        {"builtin.clap", "orvelin.reverb", dupe.c_str()},
        {"crash.clap", "", "crashed while being tested"},
        {"exec.clap", "", "can't run here: not a plugin library"},
        {"exit.clap", "", "failed while being tested"},
        {"good.clap", "test.subject.gain", ""},
        {"good.clap", "test.subject.synth", ""},
        {"good.clap", "test.subject.halve", ""},
        {"good.clap", "test.subject.slowpage", ""},
        {"good.clap", "test.subject.shutpage", ""},
        {"good.clap", "test.subject.slowpage", "page turned off: page takes too long to draw"},
        {"good.clap", "test.subject.shutpage", "page turned off: page doesn't open"},
        {"hang.clap", "", "took too long while being tested"},
        {"hog.clap", "test.subject.hog", "uses too much CPU (*"},
        {"loud.clap", "test.subject.loud", "outputs runaway levels (peak 100)"},
        {"needs.clap", "", "can't run here: needs *"},
        {"other-machine.clap", "",
         arm ? "can't run here: built for Intel/AMD computers (x86-64), not the MPC's ARM chip"
             : "can't run here: built for 64-bit ARM, not this system"},
        {"Starts.CLAP", "test.subject.latestart", ""},
        {"Starts.CLAP", "test.subject.neverstart", ""},
        // A copy: its content was tested as good.clap, its ids are taken.
        {"dupe.clap", "test.subject.slowpage", "page turned off: page takes too long to draw"},
        {"dupe.clap", "test.subject.shutpage", "page turned off: page doesn't open"},
        {"dupe.clap", "test.subject.gain", dupe.c_str()},
        {"dupe.clap", "test.subject.synth", dupe.c_str()},
        {"dupe.clap", "test.subject.halve", dupe.c_str()},
        {"dupe.clap", "test.subject.slowpage", dupe.c_str()},
        {"dupe.clap", "test.subject.shutpage", dupe.c_str()},
    };
    expectResults(results, want);
    EXPECT_NE(log.find("while playing the test audio: " + (card / "crash.clap").string()), std::string::npos) << log;

    // Nothing of the children is left in the program.
    EXPECT_EQ(openDescriptors(), fds);
    // Vectors are compared entry by entry, so a signal whose handler or flags changed fails here.
    EXPECT_EQ(dispositions(), signals);
    // -1 means there is no child left to wait for. A child still running would give 0, and an
    // ended one not yet collected would give its process id.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);

    // The good plug-ins after the built-ins, sorted by name within the scan.
    EXPECT_EQ(names(cat.effects, builtinFx),
              (std::vector<std::string>{"Gain", "Late Start", "Never Start", "Shut Page", "Slow Page"}));
    EXPECT_EQ(names(cat.instruments, builtinInst), (std::vector<std::string>{"Synth"}));
    EXPECT_EQ(names(cat.processes, builtinProc), (std::vector<std::string>{"Halve"}));
    FxPlugin const* gain = cat.find("test.subject.gain");
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->category, "utility");
    EXPECT_EQ(gain->vendor, "Subjects");
    EXPECT_EQ(gain->path, (card / "good.clap").string());
    EXPECT_TRUE(gain->unloadable);
    EXPECT_TRUE(gain->loaded.load());
    // A failed page costs the plug-in its screen but not its place in the list.
    EXPECT_FALSE(cat.find("test.subject.slowpage")->hasScreen);
    FxPlugin const* synth = cat.find("test.subject.synth");
    ASSERT_EQ(synth->presets.size(), 1u);
    EXPECT_EQ(synth->presets[0].name, "Warm Pad");
    EXPECT_EQ(synth->presets[0].category, "pad");
    EXPECT_EQ(synth->presets[0].loadKey, "warm");
    // The id still leads to the built-in, not to the copy found on the card.
    EXPECT_TRUE(cat.find("orvelin.reverb")->builtin);
    // One for each row above with a problem text: eleven from the first files and seven from
    // dupe.clap.
    EXPECT_EQ(cat.refused.size() - refusedBefore, 18u);

    // Every verdict is stored but the one that ran out of time.
    std::string const hang = testcache::fingerprint((card / "hang.clap").string());
    for (auto const& file : {"good.clap", "crash.clap", "exit.clap", "hog.clap", "loud.clap", "builtin.clap"}) {
        std::string fp = testcache::fingerprint((card / file).string());
        EXPECT_EQ(testcache::gEntries.count(fp + "|5|tests 2026-11-24"), 1u) << file;
    }
    EXPECT_EQ(testcache::gEntries.count(hang + "|5|tests 2026-11-24"), 0u);

    // The next start: the cache read back, a fresh catalogue, and (without
    // the file that is tested again) no child at all.
    fs::remove(card / "hang.clap");
    setPluginTestCache(cache);
    FxCatalog fresh(FxCatalog::Empty{});
    // The counter keeps running between scans, so it is read here and compared after the rescan.
    std::uint64_t const children = testChildrenStarted();
    testing::internal::CaptureStderr();
    auto const again = fresh.scanPluginFolder(card.string());
    std::string const againLog = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testChildrenStarted(), children);
    EXPECT_NE(againLog.find("[clap] good.clap: tested before and unchanged: listed, loaded when first used\n"),
              std::string::npos);
    // Per file, what its kept list refused comes first, then what it lists.
    std::vector<Want> wantAgain;
    // hang.clap has been removed. Leaving out builtin.clap also requires that it gives no row at
    // all, since the row counts must match.
    for (Want const& w : want)
        if (std::strcmp(w.file, "hang.clap") != 0 && std::strcmp(w.file, "builtin.clap") != 0)
            wantAgain.push_back(w);
    // Duplicate refusals depend on what is listed at the time, so they stay among the listing
    // rows. As dupe is a std::string, this compares text and not pointers.
    auto isKept = [&](Want const& w) { return *w.problem != 0 && w.problem != dupe; };
    for (auto from = wantAgain.begin(); from != wantAgain.end();) {
        // Finds the first row of a different file, so the partition works on one file's rows at a
        // time and keeps the file order. For good.clap, five listed rows followed by two page
        // notes become the two notes followed by the five rows.
        auto to = std::find_if(from, wantAgain.end(), [&](Want const& w) { return std::strcmp(w.file, from->file); });
        std::stable_partition(from, to, isKept);
        from = to;
    }
    expectResults(again, wantAgain);
    // The fresh catalogue began empty, so its names are compared from index 0 with the part of the
    // shared one after the built-ins.
    EXPECT_EQ(names(fresh.effects), names(cat.effects, builtinFx));
    EXPECT_EQ(names(fresh.instruments), names(cat.instruments, builtinInst));
    EXPECT_EQ(names(fresh.processes), names(cat.processes, builtinProc));
    FxPlugin const* keptGain = fresh.find("test.subject.gain");
    ASSERT_NE(keptGain, nullptr);
    EXPECT_FALSE(keptGain->loaded.load());  // loaded when first used
    EXPECT_TRUE(keptGain->unloadable);
    EXPECT_EQ(fresh.find("test.subject.synth")->presets.size(), 1u);

    // Later tests in this program use the same catalogue. Shrinking destroys the plug-ins the scan
    // added, so pointers such as gain and synth must not be used after this.
    cat.effects.resize(builtinFx);
    cat.instruments.resize(builtinInst);
    cat.processes.resize(builtinProc);
    cat.refused.resize(refusedBefore);
}

// The first scan, for effects, fills the cache; the second asks for the whole folder with a new
// catalogue and the same cache file. The child count is read between them, so it measures the
// second scan alone.
TEST_F(FolderScan, KeptListOfAnotherKindIsReusedOnlyWithoutRefusals) {
    put("orvl_subject_gain", "plain.clap");
    put("orvl_subject_loud", "loud.clap");
    {
        FxCatalog effects(FxCatalog::Empty{});
        auto r = effects.scan(card.string(), FxCatalog::Effect);
        expectResults(r, {{"loud.clap", "test.subject.loud", "outputs runaway levels (peak 100)"},
                          {"plain.clap", "test.subject.plain", ""}});
    }
    FxCatalog any(FxCatalog::Empty{});
    std::uint64_t const children = testChildrenStarted();
    auto r = any.scanPluginFolder(card.string());
    // The plain effect's list is taken as it is; the loud one is tested again.
    EXPECT_EQ(testChildrenStarted(), children + 1);
    // Testing the loud file again must give the same refusal, and the order stays by path whether
    // a result was reused or not.
    expectResults(r, {{"loud.clap", "test.subject.loud", "outputs runaway levels (peak 100)"},
                      {"plain.clap", "test.subject.plain", ""}});
    EXPECT_EQ(names(any.effects), (std::vector<std::string>{"Plain"}));
}

TEST(FolderScanFiles, ClapFilesByExtensionInPathOrder) {
    test::TempDir dir;
    // "a.clap.txt" ends in another extension and "clap" has none, so both must be left out; the
    // mixed-case ones count.
    for (char const* f : {"b.clap", "A.CLAP", "sub/c.Clap", "a.clap.txt", "clap", "sub/deeper/d.clap"}) {
        fs::create_directories((dir / f).parent_path());
        // The temporary stream closes at the end of the statement, so the file is written before
        // the search starts.
        std::ofstream(dir / f) << "x";
    }
    // A folder is not a plug-in file here, whatever its name; a link to a file, made next, is
    // listed under the link's own path.
    fs::create_directories(dir / "e.clap");
    fs::create_symlink(dir / "b.clap", dir / "link.clap");
    fs::create_symlink(dir / "sub", dir / "zlinked");  // a folder link is not followed
    std::string const base = dir.path().string();
    EXPECT_EQ(pluginFilesIn(base), (std::vector<std::string>{base + "/A.CLAP", base + "/b.clap", base + "/link.clap",
                                                             base + "/sub/c.Clap", base + "/sub/deeper/d.clap"}));
    // A path to a file, an empty path and a missing folder give an empty list instead of an error.
    EXPECT_TRUE(pluginFilesIn(base + "/b.clap").empty());
    EXPECT_TRUE(pluginFilesIn("").empty());
    FxCatalog empty(FxCatalog::Empty{});
    EXPECT_TRUE(empty.scan(base + "/missing", FxCatalog::Effect).empty());
}

}  // namespace
