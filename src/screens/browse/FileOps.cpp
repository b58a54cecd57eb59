#include "screens/browse/FileOps.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "files/SafeWrite.h"
#include "files/StorageRoots.h"
#include "files/xpj/CutSave.h"
#include "files/xpj/SaveLeftovers.h"
#include "screens/DiskJob.h"
#include "screens/RenameScreen.h"
#include "settings/Storage.h"
#include "ui/NameField.h"
#include "ui/Overlay.h"

namespace orvl::browse_detail {

namespace fs = std::filesystem;

namespace {

constexpr char const* kInUse = "Name already in use.";
constexpr char const* kDataSuffix = "_[ProjectData]";
constexpr char const* kCutSaveStuck = "a save of it cut off before cannot be put back yet";

std::error_code exists() { return std::make_error_code(std::errc::file_exists); }

bool isFolder(fs::path const& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool sameFile(fs::path const& a, fs::path const& b) {
    std::error_code ec;
    bool const same = fs::equivalent(a, b, ec);
    return same && !ec;
}

bool present(fs::path const& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// "Name already in use." when some entry of the folder is taken; a folder
// that cannot be read takes every name.
std::string refusalIn(fs::path const& folder, std::function<bool(fs::path const&)> const& taken) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec))
        if (taken(it->path()))
            return kInUse;
    return {};
}

// The entry being renamed and the parts of its name the rename keeps.
struct Renamed {
    SampleEntry entry;
    fs::path folder;
    std::string ext;  // a file's extension as it is written; none for a folder
    std::string old;  // the name without it
    bool project = false;
};

Renamed describe(SampleEntry const& entry, bool asProject) {
    Renamed r;
    r.entry = entry;
    fs::path const path(entry.path);
    r.folder = path.parent_path();
    r.ext = entry.isDir ? std::string() : path.extension().string();
    r.old = entry.isDir ? path.filename().string() : path.stem().string();
    r.project = asProject && !entry.isDir;
    return r;
}

// Moves `from` to `to` only while nothing is at `to`. Where the file system
// refuses the no-replace flag (older card drivers), the test just before the
// plain rename stands in for it.
void moveNoReplace(fs::path const& from, fs::path const& to, std::error_code& ec) {
    ec.clear();
    FileCalls& calls = fileCalls();
    if (calls.rename2(from.c_str(), to.c_str(), RENAME_NOREPLACE) == 0)
        return;
    int err = errno;
    if (err == EINVAL || err == ENOSYS || err == EOPNOTSUPP) {
        if (present(to)) {
            ec = exists();
            return;
        }
        if (calls.rename2(from.c_str(), to.c_str(), 0) == 0)
            return;
        err = errno;
    }
    ec.assign(err, std::generic_category());
}

}  // namespace

int SystemFileCalls::rename2(char const* from, char const* to, unsigned flags) {
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
}

void SystemFileCalls::removeAll(fs::path const& path, std::error_code& ec) { fs::remove_all(path, ec); }

namespace {

SystemFileCalls& systemCalls() {
    static SystemFileCalls calls;
    return calls;
}

FileCalls* callsInUse = nullptr;  // null: the system's

}  // namespace

FileCalls& fileCalls() { return callsInUse ? *callsInUse : systemCalls(); }

FileCalls* useFileCalls(FileCalls* calls) {
    FileCalls* const before = &fileCalls();
    callsInUse = calls;
    return before;
}

void renameAny(fs::path const& from, fs::path const& to, std::error_code& ec) {
    ec.clear();
    if (from == to)
        return;  // as rename(2): a name onto itself changes nothing
    std::string const fromName = from.filename().string();
    std::string const toName = to.filename().string();
    if (fromName == toName || !sameName(fromName, toName) || !present(to) || !sameFile(from, to)) {
        moveNoReplace(from, to, ec);
        return;
    }
    // Only the case changes and the file system takes both names for one file.
    fs::path const temp = tempPathFor(to.string(), ".orvl-rename");
    if (present(temp)) {
        ec = exists();
        return;
    }
    moveNoReplace(from, temp, ec);
    if (ec)
        return;
    moveNoReplace(temp, to, ec);
    if (ec == exists() && sameFile(temp, to)) {
        // `to` still names this very file (a second link to it): dropping
        // the temporary name leaves the file under the new one.
        fs::remove(temp, ec);
    }
    if (ec) {
        std::error_code back;
        moveNoReplace(temp, from, back);
    }
}

int longestName(SampleEntry const& entry, bool asProject) {
    if (entry.isDir)
        return 255;
    if (asProject)
        return 255 - 14;  // room for "_[ProjectData]"
    int const ext = static_cast<int>(fs::path(entry.path).extension().string().size());
    return std::max(1, 255 - ext);
}

std::string renameRefusal(SampleEntry const& entry, bool asProject, std::string const& name) {
    Renamed const r = describe(entry, asProject);
    fs::path const oldData = r.folder / (r.old + kDataSuffix);
    return refusalIn(r.folder, [&](fs::path const& p) {
        std::string const f = p.filename().string();
        if (f == r.old + r.ext || (r.project && (f == r.old + kDataSuffix || sameFile(p, oldData))))
            return false;  // the entry itself and its data folder
        return sameName(f, name + r.ext) || (r.project && sameName(f, name + kDataSuffix));
    });
}

namespace {

void renameProjectCompanions(ProjectHost& host, Renamed const& r, std::string const& name, std::string const& newPath,
                             std::string const& openPath, bool open) {
    std::error_code ec;
    fs::path const oldData = r.folder / (r.old + kDataSuffix);
    fs::path const newData = r.folder / (name + kDataSuffix);
    if (isFolder(oldData)) {
        renameAny(oldData, newData, ec);
        if (!ec) {
            host.moveSourcePaths(oldData.string(), newData.string());
            if (open) {
                fs::path const p(openPath);
                fs::path const derived = p.parent_path() / (p.stem().string() + kDataSuffix);
                if (derived.lexically_normal() != oldData.lexically_normal())
                    host.moveSourcePaths(derived.string(), newData.string());
            }
        }
    }
    if (std::string const preview = storage::findProjectPreview(r.entry.path); !preview.empty())
        renameAny(preview, projectPreviewPath(newPath), ec);
    fs::path const autoSave = autoSaveFolder(r.entry.path);
    if (isFolder(autoSave)) {
        renameAny(autoSave / (r.old + r.ext), autoSave / (name + r.ext), ec);
        renameAny(autoSave / (r.old + kDataSuffix), autoSave / (name + kDataSuffix), ec);
        renameAny(autoSave, autoSaveFolder(newPath), ec);
    }
}

bool inside(std::string const& path, std::string const& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

void finishRename(ProjectHost& host, NavHost& navHost, SampleSelectNav& nav, Renamed const& r,
                  std::string const& name) {
    if (name == r.old)
        return;
    std::string const oldPath = r.entry.path;
    std::pair<storage::HomeKind, std::string> const homes[] = {
        {storage::HomeKind::Projects, storage::homePath(storage::loadHome(storage::HomeKind::Projects))},
        {storage::HomeKind::Samples, storage::homePath(storage::loadHome(storage::HomeKind::Samples))},
    };
    std::string const openPath = host.projectPath();
    bool const open = r.project && !openPath.empty() && sameFile(openPath, oldPath);

    fs::path const target = r.folder / (name + r.ext);
    // A save of it cut off by the card, or by the power, is settled first:
    // its temporary and its record keep the project's old name, and without
    // the temporary the backups could no longer tell which way it went.
    bool settled = true;
    if (r.project) {
        saveLeftovers().sweep();
        // Staged files and backups of a landed save stay for the next load;
        // a folder a save is still writing into is that save's.
        CutSaveLook keepAll;
        for (fs::path const& data : {r.folder / (r.old + kDataSuffix),
                                     fs::path(autoSaveFolder(oldPath)) / (r.old + kDataSuffix)})
            if (isFolder(data))
                settled = saveLeftovers().settleUnclaimed(storage::normalPath(data.string()), keepAll) && settled;
    }
    std::error_code ec;
    if (storage::cardMissingFor(oldPath)) {
        ec = std::make_error_code(std::errc::no_such_device);
    } else if (!settled) {
        // Renamed away from its temporary, a save cut off in it could no
        // longer tell which way its commit went.
        navHost.showMessage("RENAME", failedText("Rename", kCutSaveStuck));
        return;
    } else {
        renameAny(oldPath, target, ec);
    }
    if (ec) {
        navHost.showMessage("RENAME", failedText("Rename", writeFailureFor(oldPath, ec.message())));
        return;
    }
    std::string const newPath = target.string();
    if (r.project) {
        renameProjectCompanions(host, r, name, newPath, openPath, open);
        if (open || openPath == oldPath) {
            host.setProjectPath(newPath);
            host.project().name = name;
            host.markEdited();
        }
    } else {
        if (r.entry.isDir && inside(openPath, oldPath))
            host.setProjectPath(newPath + openPath.substr(oldPath.size()));
        host.moveSourcePaths(oldPath, newPath);
    }
    for (auto const& [kind, home] : homes)
        if (!home.empty() && (home == oldPath || inside(home, oldPath)))
            storage::saveHome(kind, storage::homeFromPath(newPath + home.substr(oldPath.size())));
    nav.refresh(newPath);
}

}  // namespace

void rename(ProjectHost& project, NavHost& host, PanelHost& panel, SampleSelectNav& nav, bool asProject,
            std::function<void()> before) {
    if (nav.entries.empty())
        return;
    std::size_t const at = static_cast<std::size_t>(std::clamp(nav.selected, 0, static_cast<int>(nav.entries.size()) - 1));
    Renamed const r = describe(nav.entries[at], asProject);
    before();
    auto check = [entry = r.entry, asProject](std::string const& name) { return renameRefusal(entry, asProject, name); };
    auto done = [&project, &host, &nav, r](std::string const& name) { finishRename(project, host, nav, r, name); };
    host.pushScreen(std::make_unique<RenameScreenA>(host, panel, r.entry.isDir ? "Rename Folder" : "Rename File", r.old,
                                                    std::move(done), nameCharset(), std::move(check),
                                                    longestName(r.entry, asProject)));
}

std::string newFolderRefusal(std::string const& folder, std::string const& name) {
    return refusalIn(folder, [&](fs::path const& p) { return sameName(p.filename().string(), name); });
}

bool makeFolder(NavHost& host, std::string const& path) {
    std::error_code ec;
    if (!storage::cardMissingFor(path) && fs::create_directory(path, ec) && !ec)
        return true;
    std::string const why = writeFailureFor(path, ec ? ec.message() : std::string());
    host.showMessage("NEW FOLDER", failedText("New folder", why));
    return false;
}

void openNewFolderEntry(NavHost& host, PanelHost& panel, std::string const& folder,
                        std::function<void(std::string const&)> onMade) {
    auto check = [folder](std::string const& name) { return newFolderRefusal(folder, name); };
    auto done = [&host, folder, onMade = std::move(onMade)](std::string const& name) {
        std::string const path = folder + "/" + name;
        if (makeFolder(host, path))
            onMade(path);
    };
    host.pushScreen(std::make_unique<RenameScreenA>(host, panel, "New Folder", "New Folder", std::move(done),
                                                    nameCharset(), std::move(check), 251));
}

std::vector<std::string> deleteExtras(SampleEntry const& entry, bool asProject) {
    std::vector<std::string> extras;
    if (!asProject || entry.isDir)
        return extras;
    fs::path const path(entry.path);
    fs::path const data = path.parent_path() / (path.stem().string() + kDataSuffix);
    if (isFolder(data))
        extras.push_back(data.string());
    if (std::string const preview = storage::findProjectPreview(entry.path); !preview.empty())
        extras.push_back(preview);
    if (std::string const autoSave = autoSaveFolder(entry.path); isFolder(autoSave))
        extras.push_back(autoSave);
    // The unfinished file of a save of it cut off (by the power: no record knows it).
    std::error_code ec;
    if (std::string const temp = tempPathFor(entry.path, ".tmp");
        fs::symlink_status(temp, ec).type() == fs::file_type::regular)
        extras.push_back(temp);
    return extras;
}

std::string deleteQuestion(SampleEntry const& entry, bool hasExtras) {
    if (entry.isDir) {
        std::pair<int, int> const counts = countInside(entry.path);
        if (counts.first != 0 || counts.second != 0)
            return "Delete " + entry.name + " and the " + countText(counts) + " in it?";
    } else if (hasExtras) {
        return "Delete " + entry.name + " and its project data?";
    }
    return "Delete " + entry.name + "?";
}

void removeWithExtras(NavHost& host, SampleEntry const& entry, std::vector<std::string> const& extras) {
    // What a cut-off save left beside the project (its temporary) goes with it.
    saveLeftovers().sweep();
    FileCalls& calls = fileCalls();
    std::error_code ec;
    calls.removeAll(entry.path, ec);
    if (ec) {
        host.showMessage("DELETE", failedText("Delete", ec.message()));
        return;
    }
    for (std::string const& extra : extras) {
        std::error_code ignored;
        calls.removeAll(extra, ignored);
    }
}

void openDeleteQuestion(NavHost& host, std::string const& text, std::function<void()> onDoIt) {
    OverlayModel m = makeConfirm("DELETE", text, "DO IT");
    m.fields.front().key.assign(1, 'l');
    host.openOverlay(std::move(m),
                     [onDoIt = std::move(onDoIt)](OverlayModel const&) { onDoIt(); });
}

}  // namespace orvl::browse_detail
