// Putting another project in place: the replacement itself, loading a
// project file, a new project from the default or the factory template, the
// project path, and rewriting sample paths after a folder moved.

#include <filesystem>
#include <optional>
#include <utility>

#include "app/App.h"
#include "files/xpj/ProjectFiles.h"
#include "model/ProjectEdits.h"
#include "settings/Storage.h"

namespace orvl {

namespace fs = std::filesystem;

void AppFiles::clearEngineForReplace() {
    if (app_.engine().transport().state != 0)
        app_.engine().stopBody(false);  // closes the take at the stop tick, ends the song
    else
        app_.engine().endSong();
    app_.engine().sampler().stopAll();
    for (Voice& v : app_.engine().sampler().voices)
        v.audio = nullptr;
    app_.engine().sampler().resetFx();
    app_.engine().recorder().open.clear();
    app_.engine().recorder().sequenceId = 0;
    app_.engine().pads().releaseAll();
    app_.engine().sequencer().flushPending(app_.engine().routing());
    app_.engine().sequencer().repeats.clear();
    app_.engine().sequencer().setSequence(0);
    app_.engine().sequencer().next = nullptr;
    app_.engine().sampler().sequence = nullptr;
    // What the engine reported of the old project is dropped with it.
    app_.engine().link().dropReports();
}

void AppFiles::replaceProject(Project&& project, AudioPool&& pool) {
    Lock hold(app_.locks_);
    {
        std::optional<RenderLock> render;
        if (app_.engine().asyncEngine())
            render.emplace(app_.locks_);
        clearEngineForReplace();
    }
    app_.undo_.clear();
    app_.ui.currentSequenceId = 0;
    app_.ui.currentTrack = 0;
    app_.ui.chosenProgramId = 0;
    app_.ui.recArmed = false;
    app_.ui.recArmKind = false;
    app_.startAudio_ = SampleAudio{};
    app_.ui.startSampleId = 0;

    std::optional<App::OpenOverlay> power;
    if (app_.overlay && app_.overlay->model.title == "SHUTDOWN")
        power = std::move(app_.overlay);
    app_.closeOverlay();

    EngineIds const ids = app_.engine().asyncEngine() ? EngineIds{} : app_.engine().noteEngineIds();
    Project oldProject = std::move(app_.project_);
    AudioPool oldPool = std::move(app_.pool_);
    app_.project_ = std::move(project);
    app_.pool_ = std::move(pool);
    // Before the old project's screens go: a browser left open restores nothing into the new one.
    ++document_.projectGeneration;
    if (!app_.engine().asyncEngine()) {
        app_.engine().repointEngine(app_.project_, &app_.pool_.map(), ids);
        app_.engine().sequencer().indexProject = nullptr;
    }

    app_.settings.applyQLinkDefault();
    if (app_.ui.qlinkBank > 9 || app_.ui.qlinkBank < 0 ||
        (app_.ui.qlinkBank > 0 && !((app_.project_.qlinkBanksOn >> app_.ui.qlinkBank) & 1u)))
        app_.ui.qlinkBank = 0;
    app_.ui.qlinkValues.fill(-1);

    tidyTracks(app_.project_);
    if (app_.engine().asyncEngine())
        app_.publish();
    logProject(app_.project_, app_.pool_);

    while (!app_.screenStack.empty())
        app_.popScreen();
    app_.closeOverlay();
    app_.baseScreen = nullptr;
    app_.screenMap.clear();
    app_.build();
    app_.goTo(ScreenId::main);

    app_.applyEngineEvents();
    if (app_.engine().asyncEngine() && app_.locks_.edited.load(std::memory_order_acquire) &&
        app_.nowUs() - app_.lastPublishUs_ > App::kPublishGapUs - 1)
        app_.publish();
    app_.sendParams();
    if (power)
        app_.overlay = std::move(power);
}

bool AppFiles::loadProjectFile(std::string const& path, std::string* error) {
    ProjectRead read = readProjectFile(path);
    if (!read.ok) {
        if (error)
            *error = read.error;
        return false;
    }
    installLoadedProject(std::move(read.project), std::move(read.pool), std::move(read.file));
    return true;
}

void AppFiles::installLoadedProject(Project&& project, AudioPool&& pool, std::string path) {
    Lock hold(app_.locks_);
    replaceProject(std::move(project), std::move(pool));
    document_.startAfresh(std::move(path));
    app_.prefs.autoSaveDueMs = app_.nowMs() + static_cast<std::uint32_t>(app_.prefs.autoSave.minutes) * 60000u;
}

void AppFiles::newProject() {
    std::error_code ec;
    fs::remove(storage::internalRoot() + "/Orvelin/Templates/Template.xpj", ec);
    ProjectRead read;
    bool templateFailed = false;
    std::string const userTemplate = storage::userTemplateDir() + "/Default.xpj";
    if (fs::exists(userTemplate, ec)) {
        read = readProjectFile(userTemplate);
        templateFailed = !read.ok;
    }
    std::string const templateError = read.error;
    if (!read.ok) {
        read = readFactoryProject(document_.autoSaver.exporter);
        if (!read.ok) {
            app_.showMessage("NEW PROJECT", read.error);
            return;
        }
    }
    installLoadedProject(std::move(read.project), std::move(read.pool), std::move(read.file));
    {
        Lock hold(app_.locks_);
        app_.project_.name.clear();
        document_.projectFile.clear();
        app_.project_.mainComp = MainComp{};
        // The pads of the new project play again.
        app_.ui.padUi.muteMode = 0;
        while (!app_.screenStack.empty())
            app_.popScreen();
        app_.ui.padUi.seqHeldOnMain = false;
        app_.goTo(ScreenId::main);
    }
    if (templateFailed)
        app_.showMessage("NEW PROJECT", "Your default template did not load (" + templateError +
                                            "). Started from the factory template.");
}

void AppFiles::setProjectPath(std::string path) {
    Lock hold(app_.locks_);
    document_.projectFile = std::move(path);
}

std::string AppFiles::projectPath() const {
    ReadLock hold(app_.locks_);
    return document_.projectFile;
}

void AppFiles::moveSourcePaths(std::string const& from, std::string const& to) {
    Lock hold(app_.locks_);
    document_.editSampleRecords(movedSource(from, to));
}

}  // namespace orvl
