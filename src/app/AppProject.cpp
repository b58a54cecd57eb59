// Putting another project in place: the replacement itself, loading a
// project file, a new project from the default or the factory template, the
// project path, and rewriting sample paths after a folder moved.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

#include "app/App.h"
#include "files/FileKinds.h"
#include "files/FileNames.h"
#include "files/legacy/LegacyProject.h"
#include "files/xpj/XpjExport.h"
#include "files/xpj/XpjImport.h"
#include "files/xpj/XpjLoad.h"
#include "platform/Log.h"
#include "plugins/NewProject.h"
#include "settings/Storage.h"

namespace orvl {

namespace fs = std::filesystem;

namespace {

std::size_t noteCount(Project const& p) {
    std::size_t n = 0;
    for (Sequence const& s : p.sequences)
        for (Track const& t : s.tracks)
            n += t.events.size();
    return n;
}

void logProject(Project const& p, AudioPool const& pool) {
    std::size_t withAudio = 0;
    for (Sample const& s : p.samples)
        if (pool.frames(s.id) > 0)
            ++withAudio;
    logLine("project '%s': %zu samples (%zu with audio), %zu programs, %zu sequences, %zu notes",
            p.name.c_str(), p.samples.size(), withAudio, p.programs.size(), p.sequences.size(), noteCount(p));
    for (Program const& prog : p.programs)
        for (std::size_t pad = 0; pad < prog.pads.size(); ++pad)
            for (std::size_t l = 0; l < prog.pads[pad].layers.size(); ++l) {
                Layer const& layer = prog.pads[pad].layers[l];
                if (layer.semitone == 0 && layer.cents == 0)
                    continue;
                logLine("  '%s' %c%02zu layer %zu: tune %+d fine %+d", prog.name.c_str(),
                        static_cast<char>('A' + pad / 16), pad % 16 + 1, l + 1, layer.semitone, layer.cents);
            }
}

// A new project in memory: one drum program and a two-bar sequence with one track.
Project factoryProject() {
    Project p = newProject();
    p.bpm = 120.0;
    Program& prog = p.addProgram("Program 01", ProgramType::Drum);
    Sequence& s = p.addSequence("Sequence 01");
    s.bars = 2;
    s.loop = true;
    s.loopStart = 0;
    s.loopEnd = 2;
    Track& t = s.tracks.emplace_back();
    t.id = p.newId();
    t.name = "Track 01";
    t.program = prog.id;
    return p;
}

// A private scratch folder, removed with the object.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "orvelin-factory-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data()))
            path_ = made;
        else
            error_ = std::strerror(errno);
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!path_.empty())
            fs::remove_all(path_, ec);
    }
    ScratchFolder(ScratchFolder const&) = delete;
    ScratchFolder& operator=(ScratchFolder const&) = delete;
    std::string const& path() const { return path_; }
    std::string const& error() const { return error_; }

private:
    std::string path_;
    std::string error_;
};

}  // namespace

void App::clearEngineForReplace() {
    if (transport_.state != 0)
        stopBody(false);  // closes the take at the stop tick, ends the song
    else
        endSong();
    sampler_.stopAll();
    for (Voice& v : sampler_.voices)
        v.audio = nullptr;
    sampler_.resetFx();
    recorder_.open.clear();
    recorder_.sequenceId = 0;
    pads_.releaseAll();
    sequencer_.flushPending(routing_);
    sequencer_.repeats.clear();
    sequencer_.setSequence(0);
    sequencer_.next = nullptr;
    sampler_.sequence = nullptr;
    // What the engine reported of the old project is dropped with it.
    eventRead_.store(eventWrite_.load(std::memory_order_acquire), std::memory_order_release);
    appliedSerial_ = journalCount_.load(std::memory_order_acquire);
}

void App::replaceProject(Project&& project, AudioPool&& pool) {
    Lock hold(locks_);
    {
        std::optional<RenderLock> render;
        if (asyncEngine_)
            render.emplace(locks_);
        clearEngineForReplace();
    }
    undo_.clear();
    currentSequenceId = 0;
    currentTrack = 0;
    chosenProgramId = 0;
    recArmed = false;
    recArmKind = false;
    startAudio_ = SampleAudio{};
    startSampleId = 0;

    std::optional<OpenOverlay> power;
    if (overlay && overlay->model.title == "SHUTDOWN")
        power = std::move(overlay);
    closeOverlay();

    EngineIds const ids = asyncEngine_ ? EngineIds{} : noteEngineIds();
    Project oldProject = std::move(project_);
    AudioPool oldPool = std::move(pool_);
    project_ = std::move(project);
    pool_ = std::move(pool);
    // Before the old project's screens go: a browser left open restores nothing into the new one.
    ++projectGeneration;
    if (!asyncEngine_) {
        repointEngine(project_, &pool_.map(), ids);
        sequencer_.indexProject = nullptr;
    }

    applyQLinkDefault();
    if (qlinkBank > 9 || qlinkBank < 0 || (qlinkBank > 0 && !((project_.qlinkBanksOn >> qlinkBank) & 1u)))
        qlinkBank = 0;
    qlinkValues.fill(-1);

    for (Sequence& s : project_.sequences)
        for (Track& t : s.tracks) {
            if (t.id == 0)
                t.id = project_.newId();
            auto const before = [](NoteEvent const& a, NoteEvent const& b) { return a.t != b.t ? a.t < b.t : a.n < b.n; };
            auto const& events = std::as_const(t.events);
            if (!std::is_sorted(events.begin(), events.end(), before))
                std::stable_sort(t.events.begin(), t.events.end(), before);
        }
    if (asyncEngine_)
        publish();
    logProject(project_, pool_);

    while (!screenStack.empty())
        popScreen();
    closeOverlay();
    baseScreen = nullptr;
    screenMap.clear();
    build();
    goTo(ScreenId::main);

    applyEngineEvents();
    if (asyncEngine_ && locks_.edited.load(std::memory_order_acquire) && nowUs() - lastPublishUs_ > kPublishGapUs - 1)
        publish();
    sendParams();
    if (power)
        overlay = std::move(power);
}

bool App::loadProjectFile(std::string const& path, std::string* error) {
    Project project;
    AudioPool pool;
    std::string file;
    if (legacyProjectKind(path) != 0) {
        LegacyProject r = importLegacyProject(path, nullptr);
        if (!r.ok) {
            if (error)
                *error = r.error;
            return false;
        }
        // An older project has no file of its own to save into.
        project = std::move(r.project);
        pool = std::move(r.audio);
    } else {
        XpjImport r = importXpj(path);
        if (!r.ok) {
            if (error)
                *error = r.error;
            return false;
        }
        loadProjectAudio(r.project, r.sampleFolder, pool, nullptr, nullptr, 0);
        r.project.name = fs::path(path).stem().string();
        project = std::move(r.project);
        file = path;
    }
    installLoadedProject(std::move(project), std::move(pool), std::move(file));
    return true;
}

void App::installLoadedProject(Project&& project, AudioPool&& pool, std::string path) {
    Lock hold(locks_);
    replaceProject(std::move(project), std::move(pool));
    projectFile = std::move(path);
    undo_.resetEditCount();
    savedEditCount = 0;
    autoSavedEditCount = 0;
    autoSaved.clear();
    autoSaveDueMs = nowMs() + static_cast<std::uint32_t>(autoSave.minutes) * 60000u;
}

void App::newProject() {
    std::error_code ec;
    fs::remove(storage::internalRoot() + "/Orvelin/Templates/Template.xpj", ec);
    std::string templateError;
    bool templateFailed = false;
    bool loaded = false;
    std::string const userTemplate = storage::userTemplateDir() + "/Default.xpj";
    if (fs::exists(userTemplate, ec)) {
        loaded = loadProjectFile(userTemplate, &templateError);
        templateFailed = !loaded;
    }
    if (!loaded) {
        std::string error;
        ScratchFolder const folder;
        if (folder.path().empty()) {
            error = folder.error();
        } else {
            std::string const file = folder.path() + "/Factory.xpj";
            AudioPool const empty;
            if (runExport(factoryProject(), empty, file, &error, nullptr, XpjSampleSkip{}, nullptr))
                loaded = loadProjectFile(file, &error);
        }
        if (!loaded) {
            showMessage("NEW PROJECT", error);
            return;
        }
    }
    {
        Lock hold(locks_);
        project_.name.clear();
        projectFile.clear();
        project_.mainComp = MainComp{};
        // The mute mode and the SEQ hold are cleared here once those buttons are in.
        while (!screenStack.empty())
            popScreen();
        goTo(ScreenId::main);
    }
    if (templateFailed)
        showMessage("NEW PROJECT",
                    "Your default template did not load (" + templateError + "). Started from the factory template.");
}

void App::setProjectPath(std::string path) {
    Lock hold(locks_);
    projectFile = std::move(path);
}

std::string App::projectPath() const {
    ReadLock hold(const_cast<AppLocks&>(locks_));
    return projectFile;
}

void App::moveSourcePaths(std::string const& from, std::string const& to) {
    Lock hold(locks_);
    std::string const card = storage::externalRoot();
    bool const fold = !card.empty() && from.compare(0, card.size(), card) == 0;
    auto const same = [fold](std::string const& a, std::string const& b) {
        return fold ? foldFileName(a) == foldFileName(b) : a == b;
    };
    auto const move = [&](Sample& s) {
        std::string& p = s.file;
        if (same(p, from))
            p = to;
        else if (p.size() > from.size() && p[from.size()] == '/' && same(p.substr(0, from.size()), from))
            p = to + p.substr(from.size());
    };
    for (Sample& s : project_.samples)
        move(s);
    undo_.forEachStepSample(move);
    if (UndoHistory::OpenStep* open = undo_.openStep())
        for (Sample& s : open->project.samples)
            move(s);
}

}  // namespace orvl
