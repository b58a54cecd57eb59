#pragma once
// The running project on disk: the disk-job runner, the project save's job
// (the save screens run it and it lands in the project's document), the
// default template, the auto-save timer, and the progression list with the
// convert screen's saves; putting another project in place, reading files
// into it, the deletes, the loop takes and the browsers' file preview. It is
// handed the project, its document, the picks, the screens and the calls that
// only the rest of the App can answer. UI thread; the jobs copy what they write.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppLocks.h"
#include "app/StartSettings.h"
#include "app/UiState.h"
#include "engine/EngineStatus.h"
#include "engine/FileStream.h"
#include "engine/LoopTake.h"
#include "files/xpj/ProjectDocument.h"
#include "model/AudioPool.h"
#include "model/Project.h"
#include "model/ProjectEdits.h"
#include "pads/Progression.h"
#include "platform/Clock.h"
#include "screens/browse/ProjectWindow.h"
#include "sequencer/EngineIds.h"

namespace orvl {

class AppSampling;
class AppSettings;
class AppTransport;
class MainLink;
class MainScreenA;
class ScreenHost;
struct AllFile;
struct ProgramFile;
struct SampleFamilyCalls;
struct SequenceFile;

// What the file sections ask of the rest of the App: another project put in
// place, the running plug-ins' states before a save, the Main screen, the
// screen stack, and the engine's share of the deletes and the loop takes.
class FileCalls {
public:
    virtual ~FileCalls() = default;
    // The engine quieted, the undo history and the picks cleared, the screens built anew.
    virtual void replaceProject(Project&& project, AudioPool&& pool) = 0;
    virtual void captureFxForSave() = 0;
    virtual MainScreenA* mainScreen() const = 0;
    virtual MainLink* mainLink() const = 0;
    virtual EngineStatus const& status() const = 0;
    virtual bool modalUp() const = 0;
    // A stacked screen passes the test.
    virtual bool stackHolds(bool (*test)(IScreen const&)) const = 0;
    // The power key's question is open.
    virtual bool shutdownAsked() const = 0;
    virtual void popAllScreens() = 0;
    virtual SampleFamilyCalls const& sampleFamily() const = 0;
    virtual void killAudition() = 0;
    // Around an edit that moves the sequences: without the audio thread the
    // engine plays the UI's project itself and is repointed after it.
    virtual EngineIds engineIdsBeforeEdit() const = 0;
    virtual void repointAfterEdit(EngineIds const& ids) = 0;
    // The engine's share of the deletes: a track's voices and pads, everything, the song's step.
    virtual void releaseTrack(std::uint32_t trackId) = 0;
    virtual void releaseAll() = 0;
    virtual void followRemovedSongSteps(RemovedSongSteps const& removed) = 0;
    virtual void startLoopTake(LoopTakeStart const& take) = 0;
};

class AppFiles final : public ProjectSaver {
public:
    struct Links {
        AppLocks& locks;
        Project& project;
        AudioPool& pool;
        ProjectDocument& document;
        StartSettings& prefs;
        Clock const& clock;
        ScreenHost& screens;  // the notices, the overlays, the stack and the undo steps
        AppTransport& play;
        AppSampling& sampling;
        FileCalls& calls;
        UiState& ui;  // the picks the loads and deletes follow, SHIFT, the pads' mute mode
        std::atomic<unsigned> const& engineRate;
        std::atomic<bool> const& sampleRecArmed;
    };
    explicit AppFiles(Links links) : l_(links) {}

    using DiskWork = NavHost::DiskWork;
    using JobDone = NavHost::JobDone;
    void runDiskJob(std::string title, DiskWork work, JobDone done);
    void prepareSave();
    ProjectSaveJob projectSave(std::string const& path) override;
    void saveDefaultTemplate();
    void clearDefaultTemplate();
    void openSavePreview();
    void autoSaveTick();
    // The record of what saves cut off by the card's going left: read at
    // start, forgotten at the end; the frame's check removes them once the
    // card is back, every kLeftoversCheckMs while any are pending.
    void openSaveLeftovers();
    void closeSaveLeftovers();
    void leftoversTick();
    bool leftoversCheckDue() const;
    static constexpr std::uint32_t kLeftoversCheckMs = 5000;
    // The auto-save's notice when it moved an older one aside: the folder's
    // name after the text, in quotes, longer than the plain notice.
    static constexpr char const* kOlderAutoSaveKept = "The older auto-save is kept in";
    static constexpr std::uint32_t kOlderAutoSaveKeptMs = 4000;
    // An auto-save that cannot write says so the first time, then no more
    // often than once an interval while it goes on failing, and once when it
    // writes again.
    static constexpr char const* kNotAutoSavedTitle = "Not auto-saved";
    static constexpr char const* kKeepYourWork = "Save the project to keep your work.";
    static constexpr char const* kAutoSaveBack = "Auto-save works again.";
    // "No SD card. Save the project to keep your work."
    static std::string notSavedText(std::string const& reason);
    // When the older one could not be moved: nothing of this run is auto-saved until it is.
    static constexpr char const* kOlderAutoSaveStuck =
        "The older auto-save could not be moved aside. Save the project to keep your work.";
    // The longest a due auto-save waits for a gesture that goes on (a knob
    // swept for minutes): then the gesture is cut in two and written.
    static constexpr std::uint32_t kGestureWaitMs = 5000;
    // A due auto-save waits for the gesture in the open undo step: it changed
    // the project, may still go on, and has not held it back kGestureWaitMs yet.
    bool gestureHolds(std::uint32_t now) const;
    // A project opened at start that has an auto-save: the question Load
    // Project asks, over the screen shown. False when there is none.
    bool offerRecovery(std::string const& projectFile);
    // A save still running that must not be cut short: the auto-save, a disk job or a render.
    bool saveInProgress() const;
    // A remote reboot on its way: from the answer that no save runs, nothing
    // that saveInProgress waits for may start (the auto-save, a disk job, a
    // render) until each reboot named so is called off (it did not go) or
    // kRebootHoldMs have passed without the unit going down.
    void holdSavesForReboot(std::string const& reboot);
    void releaseRebootHold(std::string const& reboot);
    bool savesHeld() const;
    // Forgets the holds whose reboot did not come in time, logging each; once a frame.
    void rebootHoldsTick();
    // Past systemd's 90 s bound on stopping a service: a reboot that came has
    // ended this program by then.
    static constexpr std::uint32_t kRebootHoldMs = 120000;
    // While saves are held: says why the start called `what` is refused, and true.
    bool refusedForReboot(std::string const& what);
    static constexpr char const* kRebootTitle = "REBOOT";
    static constexpr char const* kRebootText = "The unit is restarting: no save or load starts now.";
    bool autoSaveRunning() const { return l_.document.autoSaver.running(); }
    void loadProgressions();
    void writeProgression(PPProgression const& progression);

    // SHIFT + pad 16: the project window (the registry's projectWindow entry).
    void openProjectWindow();
    // Another project in place, through the App, which rebuilds its screens and repoints its engine.
    void replaceProject(Project&& project, AudioPool&& pool);
    // The file browsers' preview: the audition voices silenced, then the file
    // started (or ended) on the App's preview stream.
    void playFile(std::string const& path);
    void stopFile();
    FileStream& previewStream() { return *preview_; }
    // SAMPLE SELECT (SHIFT: the sample save), through the screens' openers;
    // `loaded` goes to the load that a file pushed in the browser starts.
    void openSampleSelect(std::function<void(std::uint32_t)> loaded = {});
    // A loaded project in place, with its file (empty: none of our own form);
    // the change counts and the auto-save record start afresh.
    void installLoadedProject(Project&& project, AudioPool&& pool, std::string path);
    bool loadProjectFile(std::string const& path, std::string* error);
    // Read files into the running project (UI thread; AppLoadFiles.cpp).
    // A sequence is added and selected; a program is added and given to the
    // Main screen's track, in one undo step; an ALL file replaces every
    // sequence and song, after the question confirmLoadAll asks.
    void adoptSequence(SequenceFile&& file);
    void adoptProgramFile(ProgramFile&& file, std::string const& path);
    void confirmLoadAll(std::string const& path);
    void adoptAllFile(AllFile&& file);
    void newProject();
    void setProjectPath(std::string path);
    std::string projectPath() const;
    void moveSourcePaths(std::string const& from, std::string const& to);
    bool deleteCurrentTrack();
    void deleteProgram(std::uint32_t id);
    bool deleteCurrentSequence();
    // The DO IT handlers of the three delete questions.
    void confirmDeleteTrack(std::string const& name);
    void confirmDeleteProgram(std::uint32_t id, std::string const& name);
    void confirmDeleteSequence(std::string const& name);
    void landLoopTake(SampleAudio audio, int pad);

    std::vector<PPProgression> progressions;  // the built-ins, then the card's
    int progressionMapCount = -1;  // the pad-perform map's cached count; -1 rebuilds it

private:
    friend class App;  // its constructor and destructor hand the preview to the sampler and take it back

    using ReadLock = AppReadLock;
    using Lock = AppEditLock;

    void writeProgressionFile(PPProgression const& p, std::string const& folder, std::string const& file);
    std::uint32_t nowMs() const { return static_cast<std::uint32_t>(l_.clock.nowMillis()); }
    // The end of the auto-save that moved an older one aside names where it went;
    // a `failed` end also while a shutdown waits for it. False when no folder
    // was moved aside (nothing is said).
    bool tellKeptAside(char const* title, bool failed);
    // An auto-save's failure, told as a notice, or as a message until OK with
    // the save-failure mark set while a shutdown waits or its question is open.
    void tellFailure(char const* title, std::string const& text);
    // An auto-save that could not write: logged once for each reason, and
    // `text` shown unless it was shown less than `every` ms ago (or is empty:
    // another notice tells).
    void autoSaveTrouble(std::string const& reason, std::string const& text, std::uint32_t every);

    struct AutoSaveTrouble {
        bool failing = false;     // the last auto-save, or the move before it, did not write
        std::uint32_t toldMs = 0;  // when the musician was last told
        std::string logged;       // the reason last logged
    };

    Links l_;
    AutoSaveTrouble trouble_;
    // When a gesture first held back the auto-save due at dueMs.
    struct GestureHold {
        std::uint32_t dueMs = 0;
        std::uint32_t sinceMs = 0;
    };
    std::optional<GestureHold> gestureHeld_;
    std::map<std::string, std::uint32_t> rebootHolds_;  // the reboots on their way, by the remote's name: when held
    std::string leftoversFile_;                        // the record file opened at start
    std::optional<std::uint32_t> leftoversCheckedMs_;  // the check's last run
    std::unique_ptr<FileStream> preview_;  // in the sampler's fileStream while the App lives
};

}  // namespace orvl
