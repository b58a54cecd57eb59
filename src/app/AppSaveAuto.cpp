// Auto-save: the main loop's timer step. The copy itself is the auto-saver's.

#include <algorithm>
#include <memory>

#include "app/App.h"
#include "screens/browse/AutoSaveFoundScreen.h"

namespace orvl {

namespace {

constexpr ScreenId kRecoveryScreenId = AutoSaveFoundScreenA::kId;
constexpr std::uint32_t kRetryMs = 5000;

}  // namespace

void App::autoSaveTick() {
    std::uint32_t const now = nowMs();
    switch (autoSaver.poll(savedEditCount, projectFile, projectGeneration)) {
    case AutoSaver::End::none:
        break;
    case AutoSaver::End::failed:
        prefs.autoSaveDueMs = now + kRetryMs;
        return;
    case AutoSaver::End::saved:
        autoSavedEditCount = autoSaver.runCount();
        if (!shuttingDown)
            notify("Project auto-saved", project_.name, 1200);
        return;
    default:
        return;
    }
    if (shuttingDown || !prefs.autoSave.on || projectFile.empty())
        return;
    auto const changed = [this] { return editCount() != savedEditCount && editCount() != autoSavedEditCount; };
    if (!undo_.openStep() && !changed())
        return;
    if (static_cast<std::int32_t>(now - prefs.autoSaveDueMs) < 0)
        return;
    IScreen const* top = topScreen();
    bool const modal = std::any_of(screenStack.begin(), screenStack.end(),
                                   [](std::unique_ptr<IScreen> const& s) { return s && s->modal(); });
    if (status().state == 2 || sampleRecArmed.load(std::memory_order_relaxed) || modal ||
        (top && top->id() == kRecoveryScreenId)) {
        prefs.autoSaveDueMs = now + kRetryMs;
        return;
    }
    {
        Lock hold(locks_);
        undoCommit();
    }
    prefs.autoSaveDueMs = now + static_cast<std::uint32_t>(prefs.autoSave.minutes) * 60000u;
    if (!changed())
        return;
    prepareSave();
    autoSaver.start(project_, pool_, projectFile, editCount(), projectGeneration);
}

bool App::autoSaveDue() const {
    if (shuttingDown || !prefs.autoSave.on || projectFile.empty())
        return false;
    bool const changed = editCount() != savedEditCount && editCount() != autoSavedEditCount;
    return (undo_.openStep() || changed) && static_cast<std::int32_t>(nowMs() - prefs.autoSaveDueMs) >= 0;
}

}  // namespace orvl
