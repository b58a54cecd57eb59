// Putting another project in place: the replacement itself, loading a
// project file, a new project from the default or the factory template, the
// project path, and rewriting sample paths after a folder moved.

#include <filesystem>
#include <optional>
#include <utility>

#include "app/App.h"
#include "screens/ScreenHost.h"
#include "screens/browse/LoadScreens.h"
#include "files/xpj/ProjectFiles.h"
#include "model/ProjectEdits.h"
#include "settings/Storage.h"

namespace orvl {

namespace fs = std::filesystem;

// Cuts the engine loose from the outgoing project while that project still exists: playback is
// ended first, then voices, open notes, pads and repeats are let go, and last the sequence
// pointers are emptied. With an async engine the caller holds the RenderLock, so no audio block
// runs in between.
void App::clearEngineForReplace() {
    if (engine_.transport().state != 0)
        engine_.stopBody(false);  // closes the take at the stop tick, ends the song
    else
        engine_.endSong();
    engine_.sampler().stopAll();
    // A stopped voice could still point at its sample, and the old pool is about to go.
    for (Voice& v : engine_.sampler().voices)
        v.audio = nullptr;
    engine_.sampler().resetFx();
    engine_.recorder().open.clear();
    engine_.recorder().sequenceId = 0;
    engine_.pads().releaseAll();
    engine_.sequencer().flushPending(engine_.routing());
    engine_.sequencer().repeats.clear();
    engine_.sequencer().setSequence(0);
    engine_.sequencer().next = nullptr;
    engine_.sampler().sequence = nullptr;
    // What the engine reported of the old project is dropped with it.
    engine_.link().dropReports();
}

// The order matters: engine cleared, UI ids reset, project and pool swapped, engine pointed at the
// new data, and only then the screens rebuilt from it. The write lock is held throughout.
void App::replaceProject(Project&& project, AudioPool&& pool) {
    Lock hold(locks_);
    {
        // The render lock covers only the clearing and is released at the end of this block, so
        // the audio thread does not wait for the swap and the rebuilt screens.
        std::optional<RenderLock> render;
        if (engine_.asyncEngine())
            render.emplace(locks_);
        clearEngineForReplace();
    }
    undo_.clear();
    ui.currentSequenceId = 0;
    ui.currentTrack = 0;
    ui.chosenProgramId = 0;
    ui.recArmed = false;
    ui.recArmKind = false;
    startAudio_ = SampleAudio{};
    ui.startSampleId = 0;

    // While a shutdown is being asked about, its overlay is set aside here and put back at the
    // very end, as both closeOverlay calls below would otherwise drop it.
    std::optional<ScreenStack::OpenOverlay> power;
    if (shutdownAsked())
        power = std::move(stack.overlay);
    stack.closeOverlay();

    // Must be taken before the swap, while the engine's pointers still match project_;
    // repointEngine uses the ids to find their counterparts in the new project. An async engine
    // gets the project through publish instead.
    EngineIds const ids = engine_.asyncEngine() ? EngineIds{} : engine_.noteEngineIds();
    // The old project and pool live on in these locals until the method returns, which is after
    // the old screens have been popped and dropped.
    Project oldProject = std::move(project_);
    AudioPool oldPool = std::move(pool_);
    project_ = std::move(project);
    pool_ = std::move(pool);
    // Before the old project's screens go: a browser left open restores nothing into the new one.
    ++document.projectGeneration;
    if (!engine_.asyncEngine()) {
        engine_.repointEngine(project_, &pool_.map(), ids);
        engine_.sequencer().indexProject = nullptr;
    }

    settings.applyQLinkDefault();
    // Bank 0 needs no bit, banks 1 to 9 need theirs set: bank 3 stays only if qlinkBanksOn has bit
    // 3 (value 8), else the bank falls back to 0. The range test comes first and keeps the shift
    // valid.
    if (ui.qlinkBank > 9 || ui.qlinkBank < 0 ||
        (ui.qlinkBank > 0 && !((project_.qlinkBanksOn >> ui.qlinkBank) & 1u)))
        ui.qlinkBank = 0;
    ui.qlinkValues.fill(-1);

    // Runs before publish, so an async engine receives the tidied tracks.
    tidyTracks(project_);
    if (engine_.asyncEngine())
        publish();
    logProject(project_, pool_);

    while (stack.pushed())
        stack.pop();
    stack.closeOverlay();
    stack.dropBases();
    build();
    goTo(ScreenId::main);

    applyEngineEvents();
    // Rebuilding the screens may have edited the project again; that goes out now only if the
    // publish gap has passed.
    if (engine_.asyncEngine() && locks_.edited.load(std::memory_order_acquire) &&
        nowUs() - lastPublishUs_ > kPublishGapUs - 1)
        publish();
    sendParams();
    if (power)
        stack.overlay = std::move(power);
}

void AppFiles::replaceProject(Project&& project, AudioPool&& pool) {
    l_.calls.replaceProject(std::move(project), std::move(pool));
}

// For edits that may have moved project data in memory: the caller takes the ids before its edit
// and passes them here afterwards. Does nothing with an async engine.
void App::repointAfterEdit(EngineIds const& ids) {
    if (engine_.asyncEngine())
        return;
    engine_.repointEngine(project_, &pool_.map(), ids);
    engine_.sequencer().indexProject = nullptr;
}

// The whole file is read before anything is replaced, so a failed read leaves the current project
// in place. The error pointer may be null.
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

// The replacement and the document's fresh start happen under one lock, so no other thread sees
// the new project with the old path.
void AppFiles::installLoadedProject(Project&& project, AudioPool&& pool, std::string path) {
    Lock hold(l_.locks);
    replaceProject(std::move(project), std::move(pool));
    l_.document.startAfresh(std::move(path));
    trouble_ = {};  // another project's auto-save starts untold
    // Counts from now, not from the old project's due time: 5 minutes gives now + 300000 ms.
    l_.prefs.autoSaveDueMs = nowMs() + static_cast<std::uint32_t>(l_.prefs.autoSave.minutes) * 60000u;
}

// Tries the user's default template first, then the factory project. If both fail, the current
// project stays open and the factory's error is shown.
void AppFiles::newProject() {
    std::error_code ec;
    // The error code is ignored; a file that is not there is no obstacle.
    fs::remove(storage::internalRoot() + "/Orvelin/Templates/Template.xpj", ec);
    ProjectRead read;
    bool templateFailed = false;
    std::string const userTemplate = storage::userTemplateDir() + "/Default.xpj";
    if (fs::exists(userTemplate, ec)) {
        read = readProjectFile(userTemplate);
        templateFailed = !read.ok;
    }
    // Saved here because the factory read below overwrites read, and the closing message still
    // needs the reason.
    std::string const templateError = read.error;
    if (!read.ok) {
        read = readFactoryProject(l_.document.autoSaver.exporter);
        if (!read.ok) {
            l_.screens.showMessage("NEW PROJECT", read.error);
            return;
        }
    }
    // A template whose samples went missing says so, as a loaded project does.
    LoadedMessage const loaded = projectLoadedMessage(read.skippedForMemory, read.missing);
    installLoadedProject(std::move(read.project), std::move(read.pool), std::move(read.file));
    {
        Lock hold(l_.locks);
        l_.project.name.clear();
        // The install was given the template's path. Emptying it makes this an unsaved project,
        // which is also what startSavePreview checks for.
        l_.document.projectFile.clear();
        l_.document.olderAutoSave = ProjectDocument::OlderAutoSave::none;  // the template's own is no concern
        l_.project.mainComp = MainComp{};
        // The pads of the new project play again.
        l_.ui.padUi.muteMode = 0;
        l_.calls.popAllScreens();
        l_.ui.padUi.seqHeldOnMain = false;
        l_.screens.goTo(ScreenId::main);
    }
    // Only one message is shown, and the failed template takes precedence over missing samples.
    if (templateFailed)
        l_.screens.showMessage("NEW PROJECT", "Your default template did not load (" + templateError +
                                                    "). Started from the factory template.");
    else if (!loaded.title.empty())
        l_.screens.showMessage(loaded.title, loaded.text);
}

void AppFiles::setProjectPath(std::string path) {
    Lock hold(l_.locks);
    l_.document.projectFile = storage::normalPath(path);
}

std::string AppFiles::projectPath() const {
    // Returns a copy made under the lock, so the caller can use it after the lock is gone.
    ReadLock hold(l_.locks);
    return l_.document.projectFile;
}

void AppFiles::moveSourcePaths(std::string const& from, std::string const& to) {
    Lock hold(l_.locks);
    l_.document.editSampleRecords(movedSource(from, to));
}

}  // namespace orvl
