/*
 * Merges an auto-save folder into the project beside it, on real files in a temporary folder, and
 * compares the whole tree before and after. The fixture lays out an old project and a newer
 * auto-save, and hooks the card flush to note which contents were in place at that moment. From
 * these the tests check the order of the merge, that a failure at any file operation puts the old
 * tree back, and that leftovers of an earlier merge do no harm.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>

#include "TempRoots.h"
#include "files/SafeWrite.h"
#include "screens/browse/AutoSaveMerge.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

// Makes the missing parent folders and replaces an existing file. The stream is a temporary, so
// the file is closed when the statement ends and can be read or renamed at once.
void put(fs::path const& p, std::string const& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A file that can't be opened reads as an empty string, so a missing file shows up as a mismatch
// and not as an exception.
std::string slurp(fs::path const& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every entry below a folder: files with their bytes, folders marked "/".
std::map<std::string, std::string> snapshot(fs::path const& root) {
    // Keyed by relative path in a sorted map, so two snapshots compare equal whatever order the
    // folder is walked in.
    std::map<std::string, std::string> out;
    for (auto const& e : fs::recursive_directory_iterator(root))
        out[e.path().lexically_relative(root).string()] = e.is_directory() ? "/" : slurp(e.path());
    return out;
}

class AutoSaveMerge : public ::testing::Test {
protected:
    void SetUp() override {
        put(dir / "Live.xpj", "old project");
        put(dir / "Live_[ProjectData]/kick.wav", "old kick");
        put(dir / "Live_[ProjectData]/snare.wav", "old snare");
        put(saved / "Live.xpj", "new project");
        put(saved / "Live_[ProjectData]/kick.wav", "new kick");
        put(saved / "Live_[ProjectData]/hat.wav", "new hat");  // only in the auto-save
        put(saved / "Extra/Deep/tom.wav", "new tom");           // in folders the project lacks
        syncCardHook() = [this](std::string const&) {
            // What the card holds at each flush.
            flushes.push_back(slurp(dir / "Live_[ProjectData]/kick.wav") + "|" + slurp(dir / "Live.xpj"));
        };
    }
    // The hook is global and holds this fixture's pointer, so it must be cleared before the
    // fixture is destroyed.
    void TearDown() override { syncCardHook() = nullptr; }

    // Wraps one merge. The fault callback is handed an error code it may set to make a step fail;
    // the empty default lets everything through.
    bool merge(MergeFault const& fault = {}) {
        std::atomic<float> progress{0.0f};
        error.clear();
        bool const ok = mergeAutoSave((dir / "Live.xpj").string(), saved.string(), progress, error, fault);
        lastProgress = progress.load();
        return ok;
    }

    TempDir dir;
    // Built from dir, so it has to be declared after it. It lies inside dir, so snapshots of dir
    // cover the auto-save as well.
    fs::path saved = dir / "Live_[AutoSave]";
    std::vector<std::string> flushes;
    std::string error;
    float lastProgress = 0.0f;
};

TEST_F(AutoSaveMerge, PlacesTheSamplesThenFlushesThenTheProjectFile) {
    ASSERT_TRUE(merge()) << error;
    std::map<std::string, std::string> const want{
        {"Live.xpj", "new project"},
        {"Live_[ProjectData]", "/"},
        {"Live_[ProjectData]/kick.wav", "new kick"},
        {"Live_[ProjectData]/snare.wav", "old snare"},
        {"Live_[ProjectData]/hat.wav", "new hat"},
        {"Extra", "/"},
        {"Extra/Deep", "/"},
        {"Extra/Deep/tom.wav", "new tom"},
    };
    EXPECT_EQ(snapshot(dir.path()), want);  // the auto-save folder and every temporary gone
    // Before the project file changes the samples are on the card; once more at the end.
    EXPECT_EQ(flushes, (std::vector<std::string>{"new kick|old project", "new kick|new project"}));
    EXPECT_EQ(lastProgress, 1.0f);
}

TEST_F(AutoSaveMerge, AFailureAtAnyFileOperationLeavesTheFolderAsItWas) {
    auto const before = snapshot(dir.path());
    int failing = 0;
    // Each round fails one operation later than the last: round 0 fails the first, round 5 lets
    // five pass and fails the sixth. Once the number is past the last operation no fault is set,
    // the merge succeeds and the loop ends.
    for (;; ++failing) {
        int n = 0;
        bool const ok = merge([&](std::error_code& ec) {
            if (n++ == failing)
                ec = std::make_error_code(std::errc::no_space_on_device);
        });
        if (ok)
            break;
        EXPECT_EQ(error, std::make_error_code(std::errc::no_space_on_device).message()) << "operation " << failing;
        // Also what lets the next round start from the same tree without setting it up again.
        EXPECT_EQ(snapshot(dir.path()), before) << "operation " << failing;
        ASSERT_LT(failing, 100);
    }
    // Folders, copies, syncs and renames of four files at the least.
    EXPECT_GT(failing, 12);
    EXPECT_EQ(slurp(dir / "Live.xpj"), "new project");
}

TEST_F(AutoSaveMerge, AFolderAtATargetStopsTheMergeAndPutsBackWhatWasPlaced) {
    // A folder with something in it now stands where the auto-save's hat.wav has to go.
    fs::create_directories(dir / "Live_[ProjectData]/hat.wav/inside");
    auto const before = snapshot(dir.path());
    EXPECT_FALSE(merge());
    EXPECT_EQ(error, std::make_error_code(std::errc::is_a_directory).message());
    EXPECT_EQ(snapshot(dir.path()), before);
    // No flush means that the merge stopped while placing samples, before its turn to the project
    // file.
    EXPECT_TRUE(flushes.empty());
}

TEST_F(AutoSaveMerge, AnOldTemporaryIsOverwritten) {
    put(tempPathFor((dir / "Live_[ProjectData]/kick.wav").string(), ".merge-tmp"), "left from a crash");
    ASSERT_TRUE(merge()) << error;
    EXPECT_EQ(slurp(dir / "Live_[ProjectData]/kick.wav"), "new kick");
    EXPECT_FALSE(fs::exists(dir / "Live_[ProjectData]/kick.wav.merge-tmp"));
}

}  // namespace
}  // namespace orvl::test
