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
    if (app_.transport_.state != 0)
        app_.stopBody(false);  // closes the take at the stop tick, ends the song
    else
        app_.endSong();
    app_.sampler_.stopAll();
    for (Voice& v : app_.sampler_.voices)
        v.audio = nullptr;
    app_.sampler_.resetFx();
    app_.recorder_.open.clear();
    app_.recorder_.sequenceId = 0;
    app_.pads_.releaseAll();
    app_.sequencer_.flushPending(app_.routing_);
    app_.sequencer_.repeats.clear();
    app_.sequencer_.setSequence(0);
    app_.sequencer_.next = nullptr;
    app_.sampler_.sequence = nullptr;
    // What the engine reported of the old project is dropped with it.
    app_.link_.dropReports();
}

void AppFiles::replaceProject(Project&& project, AudioPool&& pool) {
    Lock hold(app_.locks_);
    {
        std::optional<RenderLock> render;
        if (app_.asyncEngine_)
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

    std::optional<ScreenStack::OpenOverlay> power;
    if (app_.stack.overlay && app_.stack.overlay->model.title == "SHUTDOWN")
        power = std::move(app_.stack.overlay);
    app_.stack.closeOverlay();

    EngineIds const ids = app_.asyncEngine_ ? EngineIds{} : app_.noteEngineIds();
    Project oldProject = std::move(app_.project_);
    AudioPool oldPool = std::move(app_.pool_);
    app_.project_ = std::move(project);
    app_.pool_ = std::move(pool);
    // Before the old project's screens go: a browser left open restores nothing into the new one.
    ++document_.projectGeneration;
    if (!app_.asyncEngine_) {
        app_.repointEngine(app_.project_, &app_.pool_.map(), ids);
        app_.sequencer_.indexProject = nullptr;
    }

    app_.settings.applyQLinkDefault();
    if (app_.ui.qlinkBank > 9 || app_.ui.qlinkBank < 0 ||
        (app_.ui.qlinkBank > 0 && !((app_.project_.qlinkBanksOn >> app_.ui.qlinkBank) & 1u)))
        app_.ui.qlinkBank = 0;
    app_.ui.qlinkValues.fill(-1);

    tidyTracks(app_.project_);
    if (app_.asyncEngine_)
        app_.publish();
    logProject(app_.project_, app_.pool_);

    while (app_.stack.pushed())
        app_.stack.pop();
    app_.stack.closeOverlay();
    app_.stack.dropBases();
    app_.build();
    app_.goTo(ScreenId::main);

    app_.applyEngineEvents();
    if (app_.asyncEngine_ && app_.locks_.edited.load(std::memory_order_acquire) &&
        app_.nowUs() - app_.lastPublishUs_ > App::kPublishGapUs - 1)
        app_.publish();
    app_.sendParams();
    if (power)
        app_.stack.overlay = std::move(power);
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
        while (app_.stack.pushed())
            app_.stack.pop();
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
