/*
 * Copies an auto-save folder over a project's folder in two phases, with an undo for each. stage()
 * writes synced temporaries and place() swaps them in by renaming; neither deletes an old file.
 * The lists they fill (writing_, staged_, made_, current_ and placed_) record how far the work
 * got, and rollBack() and unstage() work from those alone. Each step therefore has to be noted in
 * its list at the point where it takes effect.
 */
#include "screens/browse/AutoSaveMerge.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include "files/SafeWrite.h"
#include "files/StorageRoots.h"

namespace orvl {

namespace fs = std::filesystem;

namespace {

// Must be called right after the failed system call, before another call can change errno.
std::error_code lastError() { return {errno, std::generic_category()}; }

// The case of the extension is ignored, so "A.XPJ" counts too. The cast matters because tolower is
// undefined for negative char values.
bool isProjectFile(std::string const& path) {
    std::string ext = fs::path(path).extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".xpj";
}

// Opens the copy, syncs it and closes it: a failure is an input/output error.
bool syncCopy(std::string const& path, std::error_code& ec) {
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ec = std::make_error_code(std::errc::io_error);
        return false;
    }
    bool const synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced)
        ec = std::make_error_code(std::errc::io_error);
    return synced;
}

// One finished copy. Once placed is set, the temporary has become the target and unstage() leaves
// it alone.
struct Staged {
    std::string temp;
    std::string target;
    bool placed = false;
};

// What rollBack() needs to undo one target: remove the new file, then bring back the old one if
// there was one.
struct Placed {
    std::string target;
    std::string old;  // empty: nothing was there
};

class Merge {
public:
    // Keeps references to progress and fault, so both must outlive the object.
    Merge(std::string const& projectFile, std::string const& autoSaveFolder, std::atomic<float>& progress,
          MergeFault const& fault)
        : dir_(fs::path(projectFile).parent_path()), source_(autoSaveFolder), progress_(progress), fault_(fault) {}

    bool run(std::string& error) {
        if (storage::cardMissingFor(dir_.string())) {
            error = storage::kNoCardError;
            return false;
        }
        std::error_code ec;
        if (!stage(ec)) {
            unstage();
            error = ec.message();
            return false;
        }
        if (!place(ec)) {
            // The roll-back comes first: it takes placed files out of new folders, which unstage()
            // can remove only when they are empty.
            rollBack();
            unstage();
            error = ec.message();
            return false;
        }
        // The renames are flushed while the old files still exist; deleting those ends the chance
        // to roll back.
        syncCard(dir_.string());
        for (Placed const& p : placed_)
            if (!p.old.empty())
                std::remove(p.old.c_str());
        // An error here is ignored: the project is already in place, so the merge still counts as
        // done.
        fs::remove_all(source_, ec);
        progress_.store(1.0f, std::memory_order_relaxed);
        return true;
    }

private:
    // A file operation may go ahead (the fault seam did not stop it).
    bool allowed(std::error_code& ec) {
        // Clears what an earlier call left in ec, so that only an error set by the seam stops the
        // operation.
        ec.clear();
        if (fault_)
            fault_(ec);
        return !ec;
    }

    // Makes `folder` with its missing parents, noting each one made.
    bool makeFolder(fs::path const& folder, std::error_code& ec) {
        std::vector<fs::path> missing;
        // Walks up to the first existing parent, so the list runs deepest first. With a/b wanted
        // and a missing, it holds a/b, then a, and the reverse loop below makes a before a/b. A
        // dangling link counts as existing, because the link itself is tested.
        for (fs::path p = folder; !p.empty() && !fs::exists(fs::symlink_status(p, ec)); p = p.parent_path()) {
            missing.push_back(p);
            // A root is its own parent, so the walk has to stop there.
            if (p == p.parent_path())
                break;
        }
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            if (!allowed(ec))
                return false;
            if (::mkdir(it->c_str(), 0777) != 0) {
                ec = lastError();
                return false;
            }
            // Noted one by one, so a failure further down still lets unstage() remove the folders
            // made so far.
            made_.push_back(*it);
        }
        if (!fs::is_directory(folder, ec)) {
            if (!ec)
                ec = std::make_error_code(std::errc::not_a_directory);
            return false;
        }
        return true;
    }

    bool stage(std::error_code& ec) {
        fs::recursive_directory_iterator it(source_, ec);
        for (fs::recursive_directory_iterator const end; !ec && it != end; it.increment(ec)) {
            // A file x/y.wav in the auto-save folder gets the target x/y.wav in the project's
            // folder.
            fs::path const target = dir_ / it->path().lexically_relative(source_);
            bool const folder = it->is_directory(ec);
            if (ec)
                return false;
            if (folder) {
                if (!makeFolder(target, ec))
                    return false;
                continue;
            }
            if (!makeFolder(target.parent_path(), ec))
                return false;
            // writing_ names the copy in progress, so unstage() can delete a partial file. It
            // moves to staged_ only after the sync.
            writing_ = tempPathFor(target.string(), ".merge-tmp");
            if (!allowed(ec) || !fs::copy_file(it->path(), writing_, fs::copy_options::overwrite_existing, ec))
                return false;
            if (!allowed(ec) || !syncCopy(writing_, ec))
                return false;
            staged_.push_back({std::exchange(writing_, {}), target.string()});
            // The number of files is not counted beforehand, so each adds 0.02 up to 0.8, reached
            // after 40 files from zero. run() sets 1 at the end.
            float const p = progress_.load(std::memory_order_relaxed) + 0.02f;
            progress_.store(std::min(p, 0.8f), std::memory_order_relaxed);
        }
        // An iterator error also ends the loop, and must not pass for a complete copy.
        return !ec;
    }

    bool place(std::error_code& ec) {
        // Project files go last, so until then the old project file stays in place.
        std::stable_partition(staged_.begin(), staged_.end(), [](Staged const& s) { return !isProjectFile(s.target); });
        for (Staged& s : staged_) {
            if (isProjectFile(s.target))
                syncCard(dir_.string());  // every sample is stored before the file that names them changes
            // Set before the first rename, so rollBack() can restore a target whose old file has
            // moved but whose new one has not arrived.
            current_ = {s.target, {}};
            struct stat st {};
            // lstat looks at a link itself, so a linked target is moved aside as a link and what
            // it points to stays untouched.
            if (::lstat(s.target.c_str(), &st) == 0) {
                if (S_ISDIR(st.st_mode)) {
                    ec = std::make_error_code(std::errc::is_a_directory);
                    return false;
                }
                std::string const old = tempPathFor(s.target, ".merge-old");
                if (!allowed(ec))
                    return false;
                if (::rename(s.target.c_str(), old.c_str()) != 0) {
                    ec = lastError();
                    return false;
                }
                current_.old = old;
            } else if (errno != ENOENT) {
                // A missing target is simply a new file; with any other error it is unknown what
                // stands there, so the merge stops.
                ec = lastError();
                return false;
            }
            if (!allowed(ec))
                return false;
            if (::rename(s.temp.c_str(), s.target.c_str()) != 0) {
                ec = lastError();
                return false;
            }
            s.placed = true;
            // Emptying current_ hands the undo of this target to placed_, so it is not restored
            // twice.
            placed_.push_back(std::exchange(current_, {}));
        }
        return true;
    }

    void rollBack() {
        struct stat st {};
        // First the target that was interrupted between its two renames, and only if nothing
        // stands at its path now.
        if (!current_.old.empty() && ::lstat(current_.target.c_str(), &st) != 0)
            ::rename(current_.old.c_str(), current_.target.c_str());
        // Newest first; a target that had no old file is just removed.
        for (auto it = placed_.rbegin(); it != placed_.rend(); ++it) {
            std::remove(it->target.c_str());
            if (!it->old.empty())
                ::rename(it->old.c_str(), it->target.c_str());
        }
        placed_.clear();
    }

    // Removes every temporary still there and the folders the merge made.
    void unstage() {
        if (!writing_.empty())
            std::remove(writing_.c_str());
        for (Staged const& s : staged_)
            if (!s.placed)
                std::remove(s.temp.c_str());
        // Children go before parents. rmdir refuses a folder that is not empty, so one that has
        // gained other files stays.
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
            ::rmdir(it->c_str());
    }

    fs::path dir_;
    fs::path source_;
    std::atomic<float>& progress_;
    MergeFault const& fault_;
    std::string writing_;
    std::vector<Staged> staged_;
    std::vector<fs::path> made_;
    Placed current_;
    std::vector<Placed> placed_;
};

}  // namespace

bool mergeAutoSave(std::string const& projectFile, std::string const& autoSaveFolder, std::atomic<float>& progress,
                   std::string& error, MergeFault const& fault) {
    return Merge(projectFile, autoSaveFolder, progress, fault).run(error);
}

}  // namespace orvl
