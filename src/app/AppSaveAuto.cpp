// Auto-save: the main loop's timer step. The copy itself is the auto-saver's.

#include <filesystem>
#include <memory>
#include <system_error>

#include "app/App.h"
#include "screens/ScreenHost.h"
#include "files/ProjectPaths.h"
#include "platform/Log.h"
#include "screens/browse/AutoSaveFoundScreen.h"

namespace orvl {

namespace {

constexpr ScreenId kRecoveryScreenId = AutoSaveFoundScreenA::kId;
constexpr std::uint32_t kRetryMs = 5000;

}  // namespace

void AppFiles::autoSaveTick() {
    std::uint32_t const now = nowMs();
    ProjectDocument& doc = l_.document;
    std::uint32_t const interval = static_cast<std::uint32_t>(l_.prefs.autoSave.minutes) * 60000u;
    switch (doc.autoSaver.poll(doc.savedEditCount, doc.projectFile, doc.projectGeneration)) {
    case AutoSaver::End::none:
        break;
    case AutoSaver::End::failed:
        l_.prefs.autoSaveDueMs = now + kRetryMs;
        tellKeptAside("Auto-save failed");
        return;
    case AutoSaver::End::superseded:
        tellKeptAside("Project saved");
        return;
    case AutoSaver::End::saved:
        doc.autoSavedEditCount = doc.autoSaver.runCount();
        if (doc.olderAutoSave == ProjectDocument::OlderAutoSave::movedAside)
            doc.olderAutoSave = ProjectDocument::OlderAutoSave::none;  // this run's work is written beside it
        if (!doc.keptAsideFolder.empty())
            tellKeptAside("Project auto-saved");
        else if (!doc.shuttingDown)
            l_.screens.notify("Project auto-saved", l_.project.name, 1200);
        return;
    case AutoSaver::End::stale:
        doc.keptAsideFolder.clear();
        // The same file was loaded again meanwhile: the copy of what was
        // dropped waits for that file's next load, as any older auto-save does.
        if (doc.autoSaver.runPath() == doc.projectFile)
            doc.keepOlderAutoSave();
        return;
    default:
        return;
    }
    if (doc.shuttingDown || !l_.prefs.autoSave.on || doc.projectFile.empty())
        return;
    if (!doc.unsaved())
        return;
    if (static_cast<std::int32_t>(now - l_.prefs.autoSaveDueMs) < 0)
        return;
    bool const modal = l_.calls.stackHolds([](IScreen const& s) { return s.modal(); });
    // Under another screen too: its MERGE or DELETE must find the folder it asks about.
    bool const asking = l_.calls.stackHolds([](IScreen const& s) { return s.id() == kRecoveryScreenId; });
    if (l_.calls.status().state == 2 || l_.sampleRecArmed.load(std::memory_order_relaxed) || modal || asking) {
        l_.prefs.autoSaveDueMs = now + kRetryMs;
        return;
    }
    {
        Lock hold(l_.locks);
        l_.screens.undoCommit();
    }
    if (!doc.changed()) {
        l_.prefs.autoSaveDueMs = now;  // a step that changed nothing: the next change is due at once
        return;
    }
    if (doc.olderAutoSave == ProjectDocument::OlderAutoSave::kept) {
        // Both keep a copy: the older auto-save, whole, beside the project,
        // and this run's work in the auto-save folder.
        std::string error;
        if (!keepAutoSaveAside(doc.projectFile, doc.keptAsideFolder, error)) {
            logLine("auto save: could not move the older auto-save of %s aside: %s", doc.projectFile.c_str(),
                    error.c_str());
            l_.screens.notify(kOlderAutoSaveStuckTitle, kOlderAutoSaveStuck, kOlderAutoSaveKeptMs);
            l_.prefs.autoSaveDueMs = now + interval;
            return;
        }
        if (!doc.keptAsideFolder.empty())
            logLine("auto save: the older auto-save of %s is kept in %s", doc.projectFile.c_str(),
                    doc.keptAsideFolder.c_str());
        doc.olderAutoSave = ProjectDocument::OlderAutoSave::movedAside;
    }
    l_.prefs.autoSaveDueMs = now + interval;
    prepareSave();
    doc.autoSaver.start(l_.project, l_.pool, doc.projectFile, doc.editCount(), doc.projectGeneration);
}

void AppFiles::tellKeptAside(char const* title) {
    ProjectDocument& doc = l_.document;
    std::string const name = std::filesystem::path(doc.keptAsideFolder).filename().string();
    bool const tell = !name.empty() && !doc.shuttingDown;
    doc.keptAsideFolder.clear();  // named at the end of the run that moved it, never at a later one
    if (tell)
        l_.screens.notify(title, std::string(kOlderAutoSaveKept) + " \"" + name + "\".", kOlderAutoSaveKeptMs);
}

bool AppFiles::offerRecovery(std::string const& file) {
    std::error_code ec;
    if (file.empty() || !std::filesystem::is_regular_file(autoSaveFile(file), ec))
        return false;
    Lock hold(l_.locks);
    l_.document.keepOlderAutoSave();  // whatever the answer, until it is merged, deleted or saved over
    IScreen* const shown = l_.screens.topScreen();
    if (!shown)
        return false;
    l_.screens.pushScreen(std::make_unique<AutoSaveFoundScreenA>(l_.screens, *shown, file));
    l_.screens.setEditing(false);
    return true;
}

bool App::autoSaveDue() const {
    if (document.shuttingDown || !prefs.autoSave.on || document.projectFile.empty())
        return false;
    return document.unsaved() && static_cast<std::int32_t>(nowMs() - prefs.autoSaveDueMs) >= 0;
}

}  // namespace orvl
