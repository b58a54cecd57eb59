// Auto-save: the main loop's timer step. The copy itself is the auto-saver's.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/App.h"
#include "files/ProjectPaths.h"
#include "screens/browse/AutoSaveFoundScreen.h"

namespace orvl {

namespace {

constexpr ScreenId kRecoveryScreenId = AutoSaveFoundScreenA::kId;
constexpr std::uint32_t kRetryMs = 5000;

}  // namespace

void AppFiles::autoSaveTick() {
    std::uint32_t const now = app_.nowMs();
    ProjectDocument& doc = document_;
    switch (doc.autoSaver.poll(doc.savedEditCount, doc.projectFile, doc.projectGeneration)) {
    case AutoSaver::End::none:
        break;
    case AutoSaver::End::failed:
        app_.prefs.autoSaveDueMs = now + kRetryMs;
        return;
    case AutoSaver::End::saved:
        doc.autoSavedEditCount = doc.autoSaver.runCount();
        if (!doc.shuttingDown)
            app_.notify("Project auto-saved", app_.project_.name, 1200);
        return;
    default:
        return;
    }
    if (doc.shuttingDown || !app_.prefs.autoSave.on || doc.projectFile.empty())
        return;
    if (!app_.undo_.openStep() && !doc.changed())
        return;
    if (static_cast<std::int32_t>(now - app_.prefs.autoSaveDueMs) < 0)
        return;
    IScreen const* top = app_.topScreen();
    bool const modal = std::any_of(app_.screenStack.begin(), app_.screenStack.end(),
                                   [](std::unique_ptr<IScreen> const& s) { return s && s->modal(); });
    if (app_.status().state == 2 || app_.sampleRecArmed.load(std::memory_order_relaxed) || modal ||
        (top && top->id() == kRecoveryScreenId)) {
        app_.prefs.autoSaveDueMs = now + kRetryMs;
        return;
    }
    {
        Lock hold(app_.locks_);
        app_.undoCommit();
    }
    app_.prefs.autoSaveDueMs = now + static_cast<std::uint32_t>(app_.prefs.autoSave.minutes) * 60000u;
    if (!doc.changed())
        return;
    prepareSave();
    doc.autoSaver.start(app_.project_, app_.pool_, doc.projectFile, app_.editCount(), doc.projectGeneration);
}

bool AppFiles::offerRecovery(std::string const& file) {
    std::error_code ec;
    if (file.empty() || !std::filesystem::is_regular_file(autoSaveFile(file), ec))
        return false;
    Lock hold(app_.locks_);
    IScreen* const shown = app_.topScreen();
    if (!shown)
        return false;
    app_.pushScreen(std::make_unique<AutoSaveFoundScreenA>(*shown, file));
    app_.ui.editing = false;
    return true;
}

bool App::autoSaveDue() const {
    if (document.shuttingDown || !prefs.autoSave.on || document.projectFile.empty())
        return false;
    return (undo_.openStep() || document.changed()) && static_cast<std::int32_t>(nowMs() - prefs.autoSaveDueMs) >= 0;
}

}  // namespace orvl
