// Saving the running project: the disk-job runner, the save and Save As jobs
// with their completions, the default template and the SAVE PREVIEW window.
// UI thread; the jobs run on the disk job's thread with their own copies.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/App.h"
#include "screens/sample/Install.h"
#include "screens/sample/PreviewRenderScreen.h"
#include "screens/DiskJob.h"
#include "screens/sequence/MainScreen.h"
#include "files/SafeWrite.h"
#include "files/xpj/XpjExport.h"
#include "settings/Storage.h"

namespace orvl {

namespace fs = std::filesystem;

namespace {

constexpr ScreenId kProjectWindowId = ScreenId::projectWindow;

App::ExportFn exporterOf(App::ExportFn const& seam) {
    if (seam)
        return seam;
    return [](Project const& project, AudioPool const& pool, std::string const& path, std::string* error,
              std::atomic<float>* progress, XpjSampleSkip const& skip, XpjWritten* written) {
        return exportXpj(project, pool, path, error, progress, skip, written);
    };
}

using RenameFn = std::function<void(std::string const&, std::string const&, std::error_code&)>;

RenameFn renamerOf(RenameFn const& seam) {
    if (seam)
        return seam;
    return [](std::string const& from, std::string const& to, std::error_code& ec) { fs::rename(from, to, ec); };
}

void popProjectWindow(App& app) {
    if (IScreen* top = app.topScreen(); top && top->id() == kProjectWindowId && !app.screenStack.empty())
        app.popScreen();
}

}  // namespace

bool App::runExport(Project const& project, AudioPool const& pool, std::string const& path, std::string* error,
                    std::atomic<float>* progress, XpjSampleSkip const& skip, XpjWritten* written) const {
    return exporterOf(exportProject)(project, pool, path, error, progress, skip, written);
}

void App::runDiskJob(std::string title, DiskWork work, DiskDone done) {
    Lock hold(locks_);
    IScreen* const back = topScreen();
    DiskJobScreenA::Done onHost;
    if (done)
        onHost = [this, done = std::move(done)](ScreenHost&, bool ok, std::string const& error) { done(*this, ok, error); };
    pushScreen(std::make_unique<DiskJobScreenA>(back, std::move(title), std::move(work), std::move(onHost)));
    editing = false;
}

bool App::saveInProgress() const {
    if (autoSaveRunning())
        return true;
    return std::any_of(screenStack.begin(), screenStack.end(), [](std::unique_ptr<IScreen> const& s) {
        return s && (s->id() == ScreenId::diskJob || s->id() == ScreenId::render);
    });
}

void App::prepareSave() {
    Lock hold(locks_);
    captureFxForSave();
    // The Main screen keeps the time-correct settings while the program runs.
    if (MainScreenA const* m = mainScreen())
        m->nav.giveProjectSettings();
}

void App::renameSavedSamples(XpjWritten const& renames) {
    for (auto const& [id, path] : renames) {
        auto rename = [&, id = id, &path = path](Sample& s) {
            if (s.id == id)
                s.file = path;
        };
        for (Sample& s : project_.samples)
            rename(s);
        undo_.forEachStepSample(rename);
        if (UndoHistory::OpenStep* open = undo_.openStep())
            if (Sample* s = open->project.findSample(id))
                s->file = path;
    }
}

void App::saveProjectAsync(std::string const& path, std::function<void(App&)> done) {
    Lock hold(locks_);
    undoCommit();
    prepareSave();
    auto const project = std::make_shared<Project const>(project_);
    auto const pool = std::make_shared<AudioPool const>(pool_);
    auto const renames = std::make_shared<XpjWritten>();
    std::string const previous = projectFile;
    std::uint64_t const count = editCount();
    ExportFn const exporter = exporterOf(exportProject);

    auto work = [project, pool, renames, path, previous, exporter](std::atomic<float>& progress, std::string& error) {
        std::error_code ec;
        fs::create_directories(fs::path(path).parent_path(), ec);
        bool const ok = exporter(*project, *pool, path, &error, &progress, XpjSampleSkip{}, renames.get());
        if (!ok || previous.empty())
            return ok;
        if (previous != path) {
            std::string const preview = storage::findProjectPreview(previous);
            if (!preview.empty()) {
                std::string const target = projectPreviewPath(path);
                fs::create_directories(fs::path(target).parent_path(), ec);
                fs::copy_file(preview, target, fs::copy_options::overwrite_existing, ec);
            }
        }
        return true;
    };
    auto completion = [path, done = std::move(done), renames, count](App& app, bool ok, std::string const& error) {
        if (!ok) {
            app.showMessage("SAVE", failedText("Save", error));
            return;
        }
        Lock edit(app.locks_);
        app.renameSavedSamples(*renames);
        app.project_.name = fs::path(path).stem().string();
        app.projectOnCard = storage::homeFromPath(path).onCard;
        app.projectFile = path;
        app.savedEditCount = std::max(app.savedEditCount, count);
        std::error_code ec;
        fs::remove_all(autoSaveFolder(path), ec);
        app.autoSaved.clear();
        if (done)
            done(app);
    };
    runDiskJob("Saving project", std::move(work), std::move(completion));
}

void App::saveProject() {
    ReadLock hold(locks_);
    if (projectFile.empty()) {
        host().open(ScreenId::projectSave);  // with no request: the project's Save As
        return;
    }
    saveProjectAsync(projectFile, [](App& app) {
        popProjectWindow(app);
        app.notify("Project saved", app.project().name, 1500);
    });
}

void App::saveProjectAs(std::string const& path, int) {
    saveProjectAsync(path, [stem = fs::path(path).stem().string()](App& app) {
        app.popScreen();  // the save screen
        popProjectWindow(app);
        app.notify("Project saved", stem, 1500);
    });
}

void App::saveDefaultTemplate() {
    Lock hold(locks_);
    undoCommit();
    prepareSave();
    auto project = std::make_shared<Project>(project_);
    project->name = "Default";
    auto const pool = std::make_shared<AudioPool const>(pool_);
    ExportFn const exporter = exporterOf(exportProject);
    RenameFn const rename = renamerOf(renameFolder);

    auto work = [project, pool, exporter, rename](std::atomic<float>& progress, std::string& error) {
        std::string const folder = storage::userTemplateDir();
        std::string const staging = folder + ".new";
        std::string const aside = folder + ".old";
        std::error_code ec;
        fs::remove_all(staging, ec);
        fs::create_directories(staging, ec);
        if (!exporter(*project, *pool, staging + "/Default.xpj", &error, &progress, XpjSampleSkip{}, nullptr)) {
            fs::remove_all(staging, ec);
            return false;
        }
        // A template an earlier failed swap could not move back is the only
        // copy: it goes back in place rather than away.
        if (!fs::exists(fs::symlink_status(folder, ec)) && fs::exists(fs::symlink_status(aside, ec)))
            rename(aside, folder, ec);
        fs::remove_all(aside, ec);
        bool movedAside = false;
        if (fs::exists(fs::symlink_status(folder, ec))) {
            std::error_code moveError;
            rename(folder, aside, moveError);
            if (moveError) {
                error = moveError.message();
                fs::remove_all(staging, ec);
                return false;
            }
            movedAside = true;
        }
        std::error_code inError;
        rename(staging, folder, inError);
        if (inError) {
            error = inError.message();
            if (movedAside)
                rename(aside, folder, ec);
            return false;
        }
        syncCard(folder);
        fs::remove_all(aside, ec);
        return true;
    };
    auto done = [](App& app, bool ok, std::string const& error) {
        if (ok)
            app.notify("Default template saved", "New projects start from it", 1500);
        else
            app.showMessage("SAVE AS DEFAULT", failedText("Save as default", error));
    };
    runDiskJob("Saving default template", std::move(work), std::move(done));
}

void App::clearDefaultTemplate() {
    std::error_code ec;
    fs::remove_all(storage::userTemplateDir(), ec);
    if (ec)
        showMessage("CLEAR DEFAULT", failedText("Clear default", ec.message()));
    else
        notify("Default template cleared", "New projects start from the factory template", 1500);
}

void App::openSavePreview() {
    ReadLock hold(locks_);
    if (projectFile.empty()) {
        showMessage("SAVE PREVIEW", "Save the project first.");
        return;
    }
    if (!topScreen())
        return;
    std::vector<int> songs;
    for (std::size_t i = 0; i < project_.songs.size(); ++i) {
        Song const& s = project_.songs[i];
        if (!s.steps.empty() && s.steps.front().rep != SongStep::kEnd)
            songs.push_back(static_cast<int>(i));
    }
    if (project_.sequences.empty()) {
        showMessage("SAVE PREVIEW", "There is no sequence to play.");
        return;
    }
    OverlayModel m;
    m.title = "SAVE PREVIEW";
    OverlayField from;
    from.key = "from";
    from.label = "From";
    from.options = {"Sequence"};
    if (!songs.empty())
        from.options.push_back("Song");
    from.allowNone = false;
    m.fields.push_back(std::move(from));

    OverlayField seq;
    seq.key = "seq";
    seq.label = "Sequence";
    seq.allowNone = false;
    std::uint32_t const current = status().currentSequenceId;
    for (std::size_t i = 0; i < project_.sequences.size(); ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%d ", static_cast<int>(i) + 1);
        seq.options.push_back(number + project_.sequences[i].name);
        if (project_.sequences[i].id == current)
            seq.index = static_cast<std::int32_t>(i);
    }
    seq.shownWhen = [](OverlayModel const& model) { return model.listIndex("from") <= 0; };
    m.fields.push_back(std::move(seq));

    if (!songs.empty()) {
        OverlayField song;
        song.key = "song";
        song.label = "Song";
        song.allowNone = false;
        for (int i : songs) {
            char number[16];
            std::snprintf(number, sizeof number, "%02d ", i + 1);
            song.options.push_back(number + project_.songs[static_cast<std::size_t>(i)].name);
        }
        song.shownWhen = [](OverlayModel const& model) { return model.listIndex("from") != 0; };
        m.fields.push_back(std::move(song));
    }
    m.softKeys = {"CANCEL", "", "DO IT"};
    m.setFocusFirst();
    openOverlay(std::move(m), [songs](OverlayModel const& model, App& app) { startSavePreview(app.host(), app.sampleFamily().preview, model, songs);
    });
}

}  // namespace orvl
