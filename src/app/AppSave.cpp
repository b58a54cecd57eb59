// Saving the running project: the disk-job runner, the project save's job,
// the default template and the SAVE PREVIEW window.
// UI thread; the jobs run on the disk job's thread with their own copies.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <utility>

#include "app/App.h"
#include "screens/sample/Install.h"
#include "screens/sample/PreviewRenderScreen.h"
#include "screens/DiskJob.h"
#include "screens/sequence/MainScreen.h"
#include "files/xpj/ProjectFiles.h"
#include "settings/Storage.h"

namespace orvl {

namespace fs = std::filesystem;

void AppFiles::runDiskJob(std::string title, DiskWork work, DiskDone done) {
    Lock hold(app_.locks_);
    IScreen* const back = app_.topScreen();
    DiskJobScreenA::Done onHost;
    if (done)
        onHost = [this, done = std::move(done)](ScreenHost&, bool ok, std::string const& error) { done(app_, ok, error); };
    app_.pushScreen(std::make_unique<DiskJobScreenA>(back, std::move(title), std::move(work), std::move(onHost)));
    app_.ui.editing = false;
}

bool AppFiles::saveInProgress() const {
    if (autoSaveRunning())
        return true;
    return std::any_of(app_.screenStack.begin(), app_.screenStack.end(), [](std::unique_ptr<IScreen> const& s) {
        return s && (s->id() == ScreenId::diskJob || s->id() == ScreenId::render);
    });
}

void AppFiles::prepareSave() {
    Lock hold(app_.locks_);
    app_.captureFxForSave();
    // The Main screen keeps the time-correct settings while the program runs.
    if (MainScreenA const* m = app_.mainScreen())
        m->nav.giveProjectSettings();
}

ProjectSaveJob AppFiles::projectSave(std::string const& path) {
    Lock hold(app_.locks_);
    app_.undoCommit();
    prepareSave();
    ProjectDocument::SaveJob job = document_.saveJob(path, app_.pool_);
    return {std::move(job.write), std::move(job.land)};
}

void AppFiles::saveDefaultTemplate() {
    Lock hold(app_.locks_);
    app_.undoCommit();
    prepareSave();
    auto project = std::make_shared<Project>(app_.project_);
    project->name = "Default";
    auto const pool = std::make_shared<AudioPool const>(app_.pool_);
    ProjectExportFn const exporter = document_.autoSaver.exporter;
    FolderRename const rename = document_.renameFolder;

    auto work = [project, pool, exporter, rename](std::atomic<float>& progress, std::string& error) {
        return saveTemplateFolder(exporter, rename, *project, *pool, storage::userTemplateDir(), error, progress);
    };
    auto done = [](App& app, bool ok, std::string const& error) {
        if (ok)
            app.notify("Default template saved", "New projects start from it", 1500);
        else
            app.showMessage("SAVE AS DEFAULT", failedText("Save as default", error));
    };
    runDiskJob("Saving default template", std::move(work), std::move(done));
}

void AppFiles::clearDefaultTemplate() {
    std::error_code ec;
    fs::remove_all(storage::userTemplateDir(), ec);
    if (ec)
        app_.showMessage("CLEAR DEFAULT", failedText("Clear default", ec.message()));
    else
        app_.notify("Default template cleared", "New projects start from the factory template", 1500);
}

void AppFiles::openSavePreview() {
    ReadLock hold(app_.locks_);
    orvl::openSavePreview(app_.host(), app_.sampleFamily().preview);
}

}  // namespace orvl
