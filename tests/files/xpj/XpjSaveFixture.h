/*
 * Sets up the surroundings for a test that saves: ORVL_XPJ_SKELETON names the skeleton file from
 * SetUp until TearDown, which puts the earlier value back, and the path helpers build names below
 * the internal root's Projects folder. The snapshot functions return plain maps that a test can
 * take before and after a save and compare with ==. folderState looks at one folder and can notice
 * a rewrite with equal bytes; tree also goes through the levels below, but compares content alone.
 */
#pragma once
// A scratch storage root with the program's skeleton as the save's base, and
// snapshots of folders to prove what a save touched.

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "TempRoots.h"
#include "files/xpj/XpjTestUtil.h"

namespace orvl::test {

// Equality needs all three members: a file swapped for a new one with the same bytes normally
// shows another inode, and one rewritten in place a later mtime.
struct FileState {
    std::uint64_t inode = 0;
    std::int64_t mtimeNs = 0;
    std::string bytes;
    bool operator==(FileState const&) const = default;
};
using FolderState = std::map<std::string, FileState>;

// A folder that cannot be opened gives an empty map. stat follows links, so a link to a regular
// file is listed with its target's inode, time and bytes; subfolders are left out.
inline FolderState folderState(std::filesystem::path const& folder) {
    FolderState state;
    std::error_code ec;
    for (auto const& e : std::filesystem::directory_iterator(folder, ec)) {
        struct stat st {};
        if (::stat(e.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        state[e.path().filename().string()] = {static_cast<std::uint64_t>(st.st_ino),
                                               st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
                                               readBytes(e.path().string())};
    }
    return state;
}

inline std::map<std::string, std::string> folderBytes(std::filesystem::path const& folder) {
    std::map<std::string, std::string> out;
    for (auto const& [name, s] : folderState(folder))
        out[name] = s.bytes;
    return out;
}

// Every file, folder and link below `root` by its own path there (a link is
// never followed): a file's bytes, a folder "/", a link "-> " and its text.
inline std::map<std::string, std::string> tree(std::filesystem::path const& root) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    // An error ends the walk, and the map then holds just the paths reached before it; a missing
    // root gives an empty map.
    for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::string& entry = out[it->path().lexically_relative(root).string()];
        std::error_code tec;
        auto const type = it->symlink_status(tec).type();
        if (type == std::filesystem::file_type::symlink)
            entry = "-> " + std::filesystem::read_symlink(it->path(), tec).string();
        else
            entry = type == std::filesystem::file_type::directory ? "/" : readBytes(it->path().string());
    }
    return out;
}

// How the tree `now` differs from `before`, path by path, for a failure's message.
inline std::string treeChanges(std::map<std::string, std::string> const& now,
                               std::map<std::string, std::string> const& before) {
    std::string d;
    for (auto const& [path, bytes] : now)
        if (!before.count(path) || before.at(path) != bytes)
            d += " " + path + (before.count(path) ? " (changed)" : " (added)");
    for (auto const& [path, bytes] : before)
        if (!now.count(path))
            d += " " + path + " (gone)";
    return d;
}

class SaveFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied because a later setenv may invalidate the pointer from getenv. An
        // empty optional means the variable was not set, so TearDown unsets it.
        if (char const* old = std::getenv("ORVL_XPJ_SKELETON"))
            oldSkeleton_ = old;
        useSkeleton(ORVL_SKELETON_FILE);
        std::filesystem::create_directories(projects());
    }
    void TearDown() override {
        if (oldSkeleton_)
            setenv("ORVL_XPJ_SKELETON", oldSkeleton_->c_str(), 1);
        else
            unsetenv("ORVL_XPJ_SKELETON");
    }
    // Changes the variable for the whole process. A test may call it again, since TearDown
    // restores from oldSkeleton_, which this leaves alone.
    static void useSkeleton(std::string const& path) { setenv("ORVL_XPJ_SKELETON", path.c_str(), 1); }
    std::filesystem::path projects() const { return roots.internal() / "Projects"; }
    std::string xpj(char const* stem = "Beat") const { return (projects() / (std::string(stem) + ".xpj")).string(); }
    std::filesystem::path data(char const* stem = "Beat") const {
        return projects() / (std::string(stem) + "_[ProjectData]");
    }

    TempRoots roots;

private:
    std::optional<std::string> oldSkeleton_;
};

}  // namespace orvl::test
