// Auto-save: the main loop's timer step. The copy itself is the auto-saver's.

#include <cctype>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/App.h"
#include "screens/ScreenHost.h"
#include "files/ProjectPaths.h"
#include "platform/Log.h"
#include "settings/Storage.h"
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
        if (tellKeptAside("Auto-save failed", true))  // that notice says it failed
            autoSaveTrouble(doc.autoSaver.lastError(), std::string(), interval);
        else
            autoSaveTrouble(doc.autoSaver.lastError(), notSavedText(doc.autoSaver.lastError()), interval);
        return;
    case AutoSaver::End::superseded:
        trouble_ = {};  // the save holds the work
        tellKeptAside("Project saved", false);
        return;
    case AutoSaver::End::saved: {
        doc.autoSavedEditCount = doc.autoSaver.runCount();
        if (doc.olderAutoSave == ProjectDocument::OlderAutoSave::movedAside)
            doc.olderAutoSave = ProjectDocument::OlderAutoSave::none;  // this run's work is written beside it
        bool const back = trouble_.failing;
        if (back)
            logLine("auto save: %s is auto-saved again", doc.projectFile.c_str());
        trouble_ = {};
        if (!doc.keptAsideFolder.empty())
            tellKeptAside("Project auto-saved", false);
        else if (!doc.shuttingDown)
            l_.screens.notify("Project auto-saved", back ? std::string(kAutoSaveBack) : l_.project.name,
                              back ? kOlderAutoSaveKeptMs : 1200);
        return;
    }
    case AutoSaver::End::stale:
        doc.keptAsideFolder.clear();
        trouble_ = {};
        // The same file was loaded again meanwhile: the copy of what was
        // dropped waits for that file's next load, as any older auto-save does.
        if (doc.autoSaver.runPath() == doc.projectFile)
            doc.keepOlderAutoSave();
        return;
    default:
        return;
    }
    if (doc.shuttingDown || savesHeld() || !l_.prefs.autoSave.on || doc.projectFile.empty() || !doc.unsaved()) {
        gestureHeld_.reset();  // nothing waits: a later gesture gets its whole wait
        return;
    }
    // A hold's start belongs to the due time it held back: moved on (an
    // interval change, another project), the next gesture gets its whole wait.
    if (gestureHeld_ && gestureHeld_->dueMs != l_.prefs.autoSaveDueMs)
        gestureHeld_.reset();
    if (static_cast<std::int32_t>(now - l_.prefs.autoSaveDueMs) < 0)
        return;
    // A knob still turning: its step closes whole, and is then written whole,
    // unless it goes on so long that the auto-save would wait for good.
    if (doc.gestureOpen(now, l_.pool)) {
        if (!gestureHeld_)
            gestureHeld_ = GestureHold{l_.prefs.autoSaveDueMs, now};
        if (gestureHolds(now))
            return;
    }
    gestureHeld_.reset();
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
            autoSaveTrouble("could not move the older auto-save aside: " + error, kOlderAutoSaveStuck, 0);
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

std::string AppFiles::notSavedText(std::string const& reason) {
    std::string text = reason.empty() ? std::string("The copy could not be written") : reason;
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.pop_back();
    return text + ". " + kKeepYourWork;
}

void AppFiles::autoSaveTrouble(std::string const& reason, std::string const& text, std::uint32_t every) {
    std::uint32_t const now = nowMs();
    ProjectDocument& doc = l_.document;
    // Once for each kind of failure, not at every retry.
    if (!trouble_.failing || reason != trouble_.logged)
        logLine("auto save failed: %s (%s)", reason.c_str(), doc.projectFile.c_str());
    // A shutdown that waited for this auto-save is called off: the reason stays
    // up until OK, whenever it was last told.
    bool const waited = l_.ui.screenUi.powerOffPending;
    bool const tell = waited || !trouble_.failing || static_cast<std::uint32_t>(now - trouble_.toldMs) >= every;
    if (!text.empty() && tell && (waited || !doc.shuttingDown)) {
        tellFailure(kNotAutoSavedTitle, text);
        trouble_.toldMs = now;
    } else if (!trouble_.failing) {
        trouble_.toldMs = now;  // told by the notice beside it
    }
    trouble_.failing = true;
    trouble_.logged = reason;
}

bool AppFiles::tellKeptAside(char const* title, bool failed) {
    ProjectDocument& doc = l_.document;
    std::string const name = std::filesystem::path(doc.keptAsideFolder).filename().string();
    doc.keptAsideFolder.clear();  // named at the end of the run that moved it, never at a later one
    if (name.empty())
        return false;
    std::string const text = std::string(kOlderAutoSaveKept) + " \"" + name + "\".";
    if (failed && (l_.ui.screenUi.powerOffPending || !doc.shuttingDown))
        tellFailure(title, text);
    else if (!doc.shuttingDown)
        l_.screens.notify(title, text, kOlderAutoSaveKeptMs);
    return true;
}

void AppFiles::tellFailure(char const* title, std::string const& text) {
    // Where the musician may be about to power off (a shutdown waits for this
    // work, or its question is open), the reason stays up until OK and the
    // SHUT DOWN answer that comes first only clears the mark; otherwise a
    // notice, and SHUT DOWN stays free.
    if (l_.ui.screenUi.powerOffPending || l_.calls.shutdownAsked()) {
        l_.ui.screenUi.powerOffCancel = true;
        l_.screens.showMessage(title, text);  // waits behind the open question
    } else {
        l_.screens.notify(title, text, kOlderAutoSaveKeptMs);
    }
}

bool AppFiles::offerRecovery(std::string const& given) {
    std::string const file = storage::normalPath(given);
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

bool AppFiles::gestureHolds(std::uint32_t now) const {
    if (!l_.document.gestureOpen(now, l_.pool))
        return false;
    return !gestureHeld_ || gestureHeld_->dueMs != l_.prefs.autoSaveDueMs ||
           static_cast<std::uint32_t>(now - gestureHeld_->sinceMs) < kGestureWaitMs;
}

bool App::autoSaveDue() const {
    if (document.shuttingDown || files.savesHeld() || !prefs.autoSave.on || document.projectFile.empty())
        return false;
    std::uint32_t const now = nowMs();
    return document.unsaved() && static_cast<std::int32_t>(now - prefs.autoSaveDueMs) >= 0 &&
           !files.gestureHolds(now);
}

}  // namespace orvl
