#pragma once
// A scratch internal storage root and card root for one test: the folders
// exist, ORVL_INTERNAL and ORVL_EXTERNAL point at them, and everything is put
// back and removed when the object goes.

#include <filesystem>
#include <optional>
#include <string>

namespace orvl::test {

class TempRoots {
public:
    TempRoots();
    ~TempRoots();
    TempRoots(TempRoots const&) = delete;
    TempRoots& operator=(TempRoots const&) = delete;

    std::filesystem::path const& base() const { return base_; }
    std::filesystem::path internal() const { return base_ / "internal"; }
    std::filesystem::path external() const { return base_ / "external"; }

private:
    std::filesystem::path base_;
    std::optional<std::string> oldInternal_;
    std::optional<std::string> oldExternal_;
};

// A scratch folder removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(TempDir const&) = delete;
    TempDir& operator=(TempDir const&) = delete;
    std::filesystem::path const& path() const { return path_; }
    std::filesystem::path operator/(std::string const& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The process's current folder for the life of the object, as a program
// started from that folder has it.
class InFolder {
public:
    explicit InFolder(std::filesystem::path const& folder);
    ~InFolder();
    InFolder(InFolder const&) = delete;
    InFolder& operator=(InFolder const&) = delete;

private:
    std::filesystem::path old_;
};

}  // namespace orvl::test
