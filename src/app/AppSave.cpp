// Saving the running project: the disk-job runner, the save and Save As jobs
// with their completions, the default template and the SAVE PREVIEW window.
// UI thread; the jobs run on the disk job's thread with their own copies.

#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/App.h"
#include "screens/sample/Install.h"
#include "screens/sample/PreviewRenderScreen.h"
#include "screens/DiskJob.h"
#include "screens/sequence/MainScreen.h"
#include "files/xpj/ProjectFiles.h"
#include "settings/Storage.h"

namespace orvl {

namespace fs = std::filesystem;

namespace {

constexpr ScreenId kProjectWindowId = ScreenId::projectWindow;

void popProjectWindow(App& app) {
    if (IScreen* top = app.stack.top(); top && top->id() == kProjectWindowId && app.stack.pushed())
        app.stack.pop();
}

}  // namespace

void AppFiles::runDiskJob(std::string title, DiskWork work, DiskDone done) {
    Lock hold(app_.locks_);
    IScreen* const back = app_.stack.top();
    DiskJobScreenA::Done onHost;
    if (done)
        onHost = [this, done = std::move(done)](ScreenHost&, bool ok, std::string const& error) { done(app_, ok, error); };
    app_.stack.push(std::make_unique<DiskJobScreenA>(back, std::move(title), std::move(work), std::move(onHost)));
    app_.editing = false;
}

bool AppFiles::saveInProgress() const {
    if (autoSaveRunning())
        return true;
    return std::any_of(app_.stack.stacked().begin(), app_.stack.stacked().end(), [](std::unique_ptr<IScreen> const& s) {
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

void AppFiles::editSampleRecords(std::function<void(Sample&)> const& edit) {
    for (Sample& s : app_.project_.samples)
        edit(s);
    app_.undo_.forEachStepSample(edit);
    if (UndoHistory::OpenStep* open = app_.undo_.openStep())
        for (Sample& s : open->project.samples)
            edit(s);
}

void AppFiles::saveProjectAsync(std::string const& path, std::function<void(App&)> done) {
    Lock hold(app_.locks_);
    app_.undoCommit();
    prepareSave();
    auto const project = std::make_shared<Project const>(app_.project_);
    auto const pool = std::make_shared<AudioPool const>(app_.pool_);
    auto const renames = std::make_shared<XpjWritten>();
    std::string const previous = projectFile;
    std::uint64_t const count = app_.editCount();
    ProjectExportFn const exporter = autoSaver.exporter;

    auto work = [project, pool, renames, path, previous, exporter](std::atomic<float>& progress, std::string& error) {
        return saveProjectFile(exporter, *project, *pool, path, previous, error, progress, renames.get());
    };
    auto completion = [path, done = std::move(done), renames, count](App& app, bool ok, std::string const& error) {
        if (!ok) {
            app.showMessage("SAVE", failedText("Save", error));
            return;
        }
        Lock edit(app.locks_);
        app.files.editSampleRecords(renamedBySave(*renames));
        app.project_.name = fs::path(path).stem().string();
        app.files.projectOnCard = storage::homeFromPath(path).onCard;
        app.files.projectFile = path;
        app.files.savedEditCount = std::max(app.files.savedEditCount, count);
        app.files.autoSaver.discard(path);
        if (done)
            done(app);
    };
    runDiskJob("Saving project", std::move(work), std::move(completion));
}

void AppFiles::saveProject() {
    ReadLock hold(app_.locks_);
    if (projectFile.empty()) {
        app_.host().open(ScreenId::projectSave);  // with no request: the project's Save As
        return;
    }
    saveProjectAsync(projectFile, [](App& app) {
        popProjectWindow(app);
        app.notify("Project saved", app.project().name, 1500);
    });
}

void AppFiles::saveProjectAs(std::string const& path, int) {
    saveProjectAsync(path, [stem = fs::path(path).stem().string()](App& app) {
        app.stack.pop();  // the save screen
        popProjectWindow(app);
        app.notify("Project saved", stem, 1500);
    });
}

void AppFiles::saveDefaultTemplate() {
    Lock hold(app_.locks_);
    app_.undoCommit();
    prepareSave();
    auto project = std::make_shared<Project>(app_.project_);
    project->name = "Default";
    auto const pool = std::make_shared<AudioPool const>(app_.pool_);
    ProjectExportFn const exporter = autoSaver.exporter;
    FolderRename const rename = renameFolder;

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
