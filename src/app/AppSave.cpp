// Saving the running project: the disk-job runner, the project save's job,
// the default template and the SAVE PREVIEW window.
// UI thread; the jobs run on the disk job's thread with their own copies.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <utility>

#include "app/AppFiles.h"
#include "screens/sample/Install.h"
#include "screens/sample/PreviewRenderScreen.h"
#include "screens/DiskJob.h"
#include "files/xpj/ProjectFiles.h"
#include "files/xpj/SaveLeftovers.h"
#include "platform/Log.h"
#include "settings/Storage.h"

namespace orvl {

namespace fs = std::filesystem;

// The pushed screen takes over title, work and done. When a reboot hold refuses the job, neither
// work nor done is run.
void AppFiles::runDiskJob(std::string title, DiskWork work, JobDone done) {
    Lock hold(l_.locks);
    if (refusedForReboot(title))
        return;
    // Taken before the push, since afterwards the top screen would be the job's own.
    IScreen* const back = l_.screens.topScreen();
    l_.screens.pushScreen(
        std::make_unique<DiskJobScreenA>(l_.screens, back, std::move(title), std::move(work), std::move(done)));
    l_.screens.setEditing(false);
}

// An auto-save is asked about directly; other saves are known by their disk job or render screen,
// wherever it lies in the stack.
bool AppFiles::saveInProgress() const {
    if (autoSaveRunning())
        return true;
    return l_.calls.stackHolds([](IScreen const& s) { return s.id() == ScreenId::diskJob || s.id() == ScreenId::render; });
}

void AppFiles::holdSavesForReboot(std::string const& reboot) {
    // Holds are kept by reboot name: several can stand at once, and a repeated name starts its
    // time again.
    rebootHolds_.insert_or_assign(reboot, nowMs());
    logLine("remote reboot %s: no new save starts", reboot.c_str());
}

void AppFiles::releaseRebootHold(std::string const& reboot) {
    // A name that is unknown or has already run out erases nothing, and so logs nothing.
    if (rebootHolds_.erase(reboot) != 0)
        logLine("remote reboot %s did not go: saves start again", reboot.c_str());
}

// A reboot reported started may never come (the command's success does not
// take the unit down), and its call-off may be lost: the hold has a bound.
bool AppFiles::savesHeld() const {
    std::uint32_t const now = nowMs();
    return std::any_of(rebootHolds_.begin(), rebootHolds_.end(),
                       [now](auto const& hold) { return now - hold.second < kRebootHoldMs; });
}

// savesHeld() already passes over a hold that has run out; this step drops the entry and logs it
// once.
void AppFiles::rebootHoldsTick() {
    std::uint32_t const now = nowMs();
    for (auto at = rebootHolds_.begin(); at != rebootHolds_.end();) {
        if (now - at->second < kRebootHoldMs) {
            ++at;
            continue;
        }
        logLine("remote reboot %s did not come within %u s: saves start again", at->first.c_str(),
                static_cast<unsigned>(kRebootHoldMs / 1000));
        // erase() makes the old iterator invalid and returns the next one, so the loop steps
        // forward only in the other branch.
        at = rebootHolds_.erase(at);
    }
}

// Not a plain query: a refusal also logs and shows a message, so ask only when something is about
// to start.
bool AppFiles::refusedForReboot(std::string const& what) {
    if (!savesHeld())
        return false;
    logLine("remote reboot: %s not started", what.c_str());
    l_.screens.showMessage(kRebootTitle, kRebootText);
    return true;
}

// projectSave() and saveDefaultTemplate() call this with the lock already held, so the lock must
// let the same thread take it again.
void AppFiles::prepareSave() {
    Lock hold(l_.locks);
    l_.calls.captureFxForSave();
}

ProjectSaveJob AppFiles::projectSave(std::string const& path) {
    Lock hold(l_.locks);
    // The open undo step is closed and the effects captured before the job is made, so that both
    // are in the document it is made from.
    l_.screens.undoCommit();
    prepareSave();
    ProjectDocument::SaveJob job = l_.document.saveJob(path, l_.pool);
    return {std::move(job.write), std::move(job.land)};
}

void AppFiles::saveDefaultTemplate() {
    Lock hold(l_.locks);
    l_.screens.undoCommit();
    prepareSave();
    // A copy, so naming it "Default" leaves the running project's name alone.
    auto project = std::make_shared<Project>(l_.project);
    project->name = "Default";
    auto const pool = std::make_shared<AudioPool const>(l_.pool);
    ProjectExportFn const exporter = l_.document.autoSaver.exporter;
    FolderRename const rename = l_.document.renameFolder;

    // Captures only copies and shared pointers, not this, because it runs on the job's thread
    // while editing goes on.
    auto work = [project, pool, exporter, rename](std::atomic<float>& progress, std::string& error) {
        return saveTemplateFolder(exporter, rename, *project, *pool, storage::userTemplateDir(), error, progress);
    };
    auto done = [&host = l_.screens](bool ok, std::string const& error) {
        if (ok)
            host.notify("Default template saved", "New projects start from it", 1500);
        else
            host.showMessage("SAVE AS DEFAULT", failedText("Save as default", error));
    };
    runDiskJob("Saving default template", std::move(work), std::move(done));
}

void AppFiles::clearDefaultTemplate() {
    // A folder that does not exist is no error for remove_all, so clearing twice reports success
    // both times.
    std::error_code ec;
    fs::remove_all(storage::userTemplateDir(), ec);
    if (ec)
        l_.screens.showMessage("CLEAR DEFAULT", failedText("Clear default", ec.message()));
    else
        l_.screens.notify("Default template cleared", "New projects start from the factory template", 1500);
}

void AppFiles::openSaveLeftovers() {
    // The path is kept so that closeSaveLeftovers() names the same file.
    leftoversFile_ = storage::saveLeftoversPath();
    saveLeftovers().open(leftoversFile_);
}

void AppFiles::closeSaveLeftovers() {
    saveLeftovers().close(leftoversFile_);
}

// Due at once if no check was made yet. The unsigned difference survives the clock's wrap: checked
// at 0xFFFFFF00 and now at 0x100 gives 512 ms.
bool AppFiles::leftoversCheckDue() const {
    return saveLeftovers().pending() &&
           (!leftoversCheckedMs_ || static_cast<std::uint32_t>(nowMs() - *leftoversCheckedMs_) >= kLeftoversCheckMs);
}

void AppFiles::leftoversTick() {
    if (!leftoversCheckDue())
        return;
    leftoversCheckedMs_ = nowMs();
    saveLeftovers().sweep(false);  // a save's thread at the record sweeps it itself
}

void AppFiles::openSavePreview() {
    ReadLock hold(l_.locks);
    // The orvl:: is needed: inside the member, the plain name would find the member itself and not
    // the free function.
    orvl::openSavePreview(l_.screens, l_.screens, l_.screens, l_.calls.sampleFamily().preview);
}

}  // namespace orvl
