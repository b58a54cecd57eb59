// Auto-save: the main loop's timer step. The copy itself is the auto-saver's.

#include <filesystem>
#include <memory>
#include <system_error>

#include "app/App.h"
#include "screens/ScreenHost.h"
#include "files/ProjectPaths.h"
#include "screens/browse/AutoSaveFoundScreen.h"

namespace orvl {

namespace {

constexpr ScreenId kRecoveryScreenId = AutoSaveFoundScreenA::kId;
constexpr std::uint32_t kRetryMs = 5000;

}  // namespace

void AppFiles::autoSaveTick() {
    std::uint32_t const now = nowMs();
    ProjectDocument& doc = l_.document;
    switch (doc.autoSaver.poll(doc.savedEditCount, doc.projectFile, doc.projectGeneration)) {
    case AutoSaver::End::none:
        break;
    case AutoSaver::End::failed:
        l_.prefs.autoSaveDueMs = now + kRetryMs;
        return;
    case AutoSaver::End::saved:
        doc.autoSavedEditCount = doc.autoSaver.runCount();
        if (!doc.shuttingDown)
            l_.screens.notify("Project auto-saved", l_.project.name, 1200);
        return;
    case AutoSaver::End::stale:
        // The same file was loaded again meanwhile: the copy of what was
        // dropped waits for that file's next load, as any older auto-save does.
        if (doc.autoSaver.runPath() == doc.projectFile)
            doc.keepOlderAutoSave();
        return;
    default:
        return;
    }
    using Older = ProjectDocument::OlderAutoSave;
    if (doc.shuttingDown || !l_.prefs.autoSave.on || doc.projectFile.empty() || doc.olderAutoSave == Older::told)
        return;
    if (!doc.unsaved())
        return;
    if (static_cast<std::int32_t>(now - l_.prefs.autoSaveDueMs) < 0)
        return;
    IScreen const* top = l_.screens.topScreen();
    bool const modal = l_.calls.stackHolds([](IScreen const& s) { return s.modal(); });
    if (l_.calls.status().state == 2 || l_.sampleRecArmed.load(std::memory_order_relaxed) || modal ||
        (top && top->id() == kRecoveryScreenId)) {
        l_.prefs.autoSaveDueMs = now + kRetryMs;
        return;
    }
    if (doc.olderAutoSave == Older::kept) {
        // Said once, when this auto-save would have come; then nothing is due
        // until the older one is dealt with.
        doc.olderAutoSave = Older::told;
        l_.screens.notify(kAutoSavePaused, kAutoSavePausedWhy, kAutoSavePausedMs);
        return;
    }
    {
        Lock hold(l_.locks);
        l_.screens.undoCommit();
    }
    l_.prefs.autoSaveDueMs = now + static_cast<std::uint32_t>(l_.prefs.autoSave.minutes) * 60000u;
    if (!doc.changed())
        return;
    prepareSave();
    doc.autoSaver.start(l_.project, l_.pool, doc.projectFile, doc.editCount(), doc.projectGeneration);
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
    if (document.shuttingDown || !prefs.autoSave.on || document.projectFile.empty() ||
        document.olderAutoSave == ProjectDocument::OlderAutoSave::told)
        return false;
    return document.unsaved() && static_cast<std::int32_t>(nowMs() - prefs.autoSaveDueMs) >= 0;
}

}  // namespace orvl
