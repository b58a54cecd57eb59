#pragma once
// The browsers' file operations: rename the selected file or folder, make a
// folder, delete the selected entry, and the rename underneath them, which
// never replaces what is at its target and also makes case-only renames on
// cards that ignore case. A project file takes its companions along (data
// folder, rendered preview, auto-save folder), and the open project's path,
// its sample paths and the home folders follow a rename.
//
// Each operation asks first (a name entry or a question above the browser)
// and acts on the UI thread when the user confirms; the nav must outlive
// them, which it does as the model of the browser beneath.

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "screens/ScreenHost.h"
#include "screens/browse/SampleSelectNav.h"

namespace orvl::browse_detail {

// What a folder list offers the templates below. The save-folder picker
// specialises it for its own model.
template <class Nav>
struct FolderNav;

template <>
struct FolderNav<SampleSelectNav> {
    static int& focus(SampleSelectNav& nav) { return nav.selected; }
    static std::string const& folder(SampleSelectNav const& nav) { return nav.current; }
    // After a new folder: list again with it selected.
    static void showCreated(SampleSelectNav& nav, std::string const& path) { nav.refresh(path); }
    // After a delete: list again, the selection at its old index clamped.
    static void reloadKeeping(SampleSelectNav& nav) { nav.refresh({}); }
    // The browsers' SHIFT delete never treats a file as a project.
    static bool projectFiles(SampleSelectNav const&) { return false; }
};

// Renames without replacing anything at `to` (EEXIST when something is
// there). A rename that changes only the case of the name, where `to` is
// already the same file (a card that ignores case), goes through a temporary
// name beside it (".orvl-rename"); a leftover temporary refuses with EEXIST
// and touches nothing.
void renameAny(std::filesystem::path const& from, std::filesystem::path const& to, std::error_code& ec);

// Asks for a new name of the selected entry and renames it; `before` runs
// just before the name entry opens. With `asProject` a file takes its
// project's companions along.
void rename(ProjectHost& project, NavHost& host, PanelHost& panel, SampleSelectNav& nav, bool asProject,
            std::function<void()> before);

// The longest name the name entry takes for an entry.
int longestName(SampleEntry const& entry, bool asProject);
// "" to accept `name` (no extension) as the new name of `entry`, else the refusal.
std::string renameRefusal(SampleEntry const& entry, bool asProject, std::string const& name);

// The steps of the templates, shared by every kind of folder list.
std::string newFolderRefusal(std::string const& folder, std::string const& name);
// Makes folder + "/" + name; on failure shows the message and returns false.
bool makeFolder(NavHost& host, std::string const& path);
// The project's companions that go when its file is deleted, in removal order.
std::vector<std::string> deleteExtras(SampleEntry const& entry, bool asProject);
std::string deleteQuestion(SampleEntry const& entry, bool hasExtras);
// Removes the entry, then its extras (only once the entry is gone: a project
// file that stays keeps its data); a failure of the entry shows the message.
void removeWithExtras(NavHost& host, SampleEntry const& entry, std::vector<std::string> const& extras);
void openDeleteQuestion(NavHost& host, std::string const& text, std::function<void()> onDoIt);
void openNewFolderEntry(NavHost& host, PanelHost& panel, std::string const& folder,
                        std::function<void(std::string const&)> onMade);

// Asks for a folder name and makes the folder in the nav's folder.
template <class Nav>
void newFolder(NavHost& host, PanelHost& panel, Nav& nav) {
    std::string const folder = FolderNav<Nav>::folder(nav);
    openNewFolderEntry(host, panel, folder,
                       [&nav](std::string const& path) { FolderNav<Nav>::showCreated(nav, path); });
}

// Asks, then deletes the selected entry; `before` runs once, on DO IT.
template <class Nav>
void confirmDelete(NavHost& host, Nav& nav, bool asProject, std::function<void()> before) {
    int const at = FolderNav<Nav>::focus(nav);
    if (nav.entries.empty() || at < 0 || at >= static_cast<int>(nav.entries.size()))
        return;
    SampleEntry const entry = nav.entries[static_cast<std::size_t>(at)];
    std::vector<std::string> extras = deleteExtras(entry, asProject);
    std::string const text = deleteQuestion(entry, !extras.empty());
    openDeleteQuestion(host, text,
                       [&host, &nav, entry, extras = std::move(extras), before = std::move(before)] {
                           before();
                           removeWithExtras(host, entry, extras);
                           FolderNav<Nav>::reloadKeeping(nav);
                       });
}

// The SHIFT soft keys of a plain folder list: 1 a new folder, 2 delete.
template <class Nav>
void folderOps(NavHost& host, PanelHost& panel, Nav& nav, int key) {
    if (key == 1)
        newFolder(host, panel, nav);
    else if (key == 2)
        confirmDelete(host, nav, FolderNav<Nav>::projectFiles(nav), [] {});
}

// The system calls underneath, replaceable by tests that need one to fail
// (the tests run as root, whom permissions do not stop).
class FileCalls {
public:
    virtual ~FileCalls() = default;
    // renameat2 on AT_FDCWD; -1 with errno set on failure.
    virtual int rename2(char const* from, char const* to, unsigned flags) = 0;
    virtual void removeAll(std::filesystem::path const& path, std::error_code& ec) = 0;
};
// The file system's own calls.
class SystemFileCalls : public FileCalls {
public:
    int rename2(char const* from, char const* to, unsigned flags) override;
    void removeAll(std::filesystem::path const& path, std::error_code& ec) override;
};
// The calls in use: the system's unless others were put in.
FileCalls& fileCalls();
// Puts `calls` in use (null: the system's) and returns those it replaces. Main thread.
FileCalls* useFileCalls(FileCalls* calls);

}  // namespace orvl::browse_detail
