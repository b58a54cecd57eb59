#pragma once
// What a screen sees of the running instrument, split by concern: the project
// and its edits, what is picked, the panel, navigation and notices, files,
// the transport and the settings. `ScreenHost` is all of them; the App
// implements it once (app/AppScreenHost.h); a screen test can use a small
// fake of its own.
//
// Every call comes on the main thread. The App's handlers hold the UI lock
// while they call a screen; a screen that runs outside one (a job's
// completion, a timer of its own) takes it with a UiHold.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>

#include "engine/EngineStatus.h"
#include "engine/MixTapRing.h"
#include "model/AudioPool.h"
#include "model/Project.h"
#include "screens/ScreenRegistry.h"
#include "settings/PlaySettings.h"
#include "settings/SettingsFiles.h"
#include "settings/Storage.h"
#include "sequencer/StepRecordSettings.h"
#include "ui/Overlay.h"
#include "screens/Screen.h"

struct clap_plugin;

namespace orvl {

class FileStream;
struct ProgramFile;
struct SequenceFile;

// The input an edit came from; with the screen it keys the undo steps that merge.
enum class UndoInput : int {
    kEncoder = 0,
    kKnob = 1,
    kStep = 2,
    kPush = 4,
    kLongPush = 5,
    kErase = 6,
    kPad = 7,
    kButton = 8,
};

// The mixer's pages.
enum class MixPage : std::int32_t { pads = 0, programs = 1, tracks = 2, returns = 3, outputs = 4 };

// The song player as the UI last saw it.
struct SongState {
    bool playing = false;
    int step = -1;
    int pass = 1;
    int repeats = 1;
    bool next = false;
    std::uint32_t position = 0;
    int song = -1;
};

// The engine's tap of the mixed output and the engine's rate.
struct MixTap {
    MixTapRing const* ring = nullptr;  // null: there is no tap
    unsigned rate = 1;
};

class ScreenHost;

// The project and its edits: the UI lock, undo steps, the project's file.
class ProjectHost {
public:
    virtual ~ProjectHost() = default;

    virtual Project& project() = 0;
    virtual AudioPool& pool() = 0;
    // The UI lock (recursive). The release of the outermost hold hands an
    // edited project to the engine.
    virtual void lockUi() = 0;
    virtual void unlockUi() = 0;
    // The project was changed under the current hold (the handlers' holds
    // say so themselves; a screen's own hold says it here).
    virtual void markEdited() = 0;
    // An edit hold: the UI lock, the project counted as edited when it ends,
    // and engine commands given under it go after the edited project.
    virtual void lockEdit() { lockUi(); }
    virtual void unlockEdit() {
        markEdited();
        unlockUi();
    }

    // Deletes that silence the engine too; each says so with the name it was asked about.
    virtual void deleteCurrentTrack(std::string const& name) = 0;
    virtual void deleteCurrentSequence(std::string const& name) = 0;
    virtual void deleteProgram(std::uint32_t id, std::string const& name) = 0;

    // The open project's file (empty: never saved) and the sample paths that
    // follow a file or folder when it is renamed (the kept undo copies too).
    virtual std::string projectPath() const = 0;
    // Raised whenever another project is put in place (a load, a new project), before the
    // screens of the old one go: what a screen keeps of the old project must not reach the new.
    virtual std::uint64_t projectGeneration() const = 0;
    virtual void setProjectPath(std::string path) = 0;
    virtual void moveSourcePaths(std::string const& from, std::string const& to) = 0;

    virtual std::uint64_t undoKey(UndoInput input, int index) const = 0;
    // Opens a step (or keeps the open one when the key matches); its edits are
    // recorded when it is committed.
    virtual void undoBegin(std::string name, std::uint64_t key, bool force) = 0;
    virtual void undoCommit() = 0;

    // A UI-lock hold of a screen.
    class UiHold {
    public:
        explicit UiHold(ProjectHost& host) : host_(&host) { host.lockUi(); }
        ~UiHold() { host_->unlockUi(); }
        UiHold(UiHold const&) = delete;
        UiHold& operator=(UiHold const&) = delete;

    private:
        ProjectHost* host_;
    };

    // An edit hold of a screen (lockEdit).
    class EditHold {
    public:
        explicit EditHold(ProjectHost& host) : host_(&host) { host.lockEdit(); }
        ~EditHold() { host_->unlockEdit(); }
        EditHold(EditHold const&) = delete;
        EditHold& operator=(EditHold const&) = delete;

    private:
        ProjectHost* host_;
    };
};

// What is picked: the current sequence, track, program and pad, and their mutes.
class SelectionHost {
public:
    virtual ~SelectionHost() = default;

    virtual std::uint32_t currentSequenceId() const = 0;
    virtual int currentTrack() const = 0;  // a position in the current sequence
    virtual void armTrack(std::uint32_t sequenceId, int track) = 0;
    virtual Track* armedTrack() = 0;
    virtual Program* armedProgram() = 0;
    // The program the program screens show: the one picked there while one
    // of them is the base screen, else the armed track's (0: none).
    virtual std::uint32_t currentProgramId() {
        Program* p = armedProgram();
        return p ? p->id : 0;
    }
    virtual int selectedPad() const = 0;  // the pad last played or picked, 0..127
    // Flips a track's mute or solo in the current sequence, a pad's in the armed program.
    virtual void toggleTrackMute(int track, bool solo) = 0;
    virtual void togglePadMute(int pad, bool solo) = 0;
};

// The front panel as the screens read it.
class PanelHost {
public:
    virtual ~PanelHost() = default;

    virtual std::uint32_t millis() const = 0;  // the 32-bit millisecond counter
    // The being-changed state of the field at the cursor (toggled by a short push).
    virtual bool editing() const = 0;
    virtual void setEditing(bool on) = 0;
    virtual bool shiftHeld() const = 0;
    virtual int padBank() const = 0;  // 0..7
    virtual bool softKeyHeld(int key) const = 0;
    virtual std::uint32_t softKeyDownMs(int key) const = 0;
    virtual std::uint8_t lastVelocity() const = 0;
    virtual bool fullLevel() const = 0;
    // An encoder turn as the App routes it (to the overlay or the top screen).
    virtual void onEncoder(int steps) = 0;
};

// Screens, overlays, notices and the jobs behind the progress screen.
class NavHost {
public:
    using OverlayDone = std::function<void(OverlayModel const&)>;
    using DiskWork = std::function<bool(std::atomic<float>& progress, std::string& error)>;
    using JobDone = std::function<void(bool ok, std::string const& error)>;

    virtual ~NavHost() = default;

    virtual IScreen* topScreen() const = 0;
    // The base screen shown under the stacked ones, or null.
    virtual IScreen* currentBaseScreen() const = 0;
    // The base screen kept for a kind, or null.
    virtual IScreen* baseScreen(ScreenId id) const = 0;
    virtual void goTo(ScreenId id) = 0;
    virtual void pushScreen(std::unique_ptr<IScreen> screen) = 0;
    // Deletes the top stacked screen (a screen may pop itself as its last act).
    virtual void popScreen() = 0;
    // Closes the overlay and deletes every stacked screen, top first; nothing is being changed after it.
    virtual void clearStack() = 0;
    // The openers the screen families fill; `open` runs one (false: none for that kind).
    virtual ScreenRegistry& screens() = 0;
    // The overlay's action runs on DO IT, with a copy of the model.
    virtual void openOverlay(OverlayModel model, OverlayDone done) = 0;
    virtual void closeOverlay() = 0;
    // The App's ways into the mixer and the tempo window (each checks that no modal screen is up).
    virtual void openMixer(MixPage page, bool mainComp) = 0;
    virtual void openTempoWindow(bool closeOnSoftKeyUp) = 0;
    // Closes the overlay and every stacked screen and goes back to the mode before this one.
    virtual void backToPreviousMode() = 0;

    virtual void notify(std::string title, std::string text, std::uint32_t ms = 1500) = 0;
    virtual void showMessage(std::string const& title, std::string const& text) = 0;
    // Runs the work on a thread of its own behind the modal progress screen;
    // `done` runs on the main thread afterwards, under the UI lock.
    virtual void runDiskJob(std::string title, DiskWork work, JobDone done) = 0;
    // A job failed: a waiting power-off stays on.
    virtual void markSaveFailed() = 0;
};

// Files: loaded projects, programs and sequences, and the browsers' preview.
class FilesHost {
public:
    virtual ~FilesHost() = default;

    // Puts a loaded project in place of the current one: every stacked screen
    // is destroyed (the caller's too), the screens are built anew on the Main
    // screen, the project's file becomes `path` (empty: it has no file of this
    // program's own form) and auto-save starts afresh.
    virtual void replaceProject(Project&& project, AudioPool&& pool, std::string path) = 0;
    // A read program joins the project on the current track; its messages are shown.
    virtual void adoptProgramFile(ProgramFile&& file, std::string const& path) = 0;
    // A read sequence is added and selected, or the reason it cannot be is shown.
    virtual void adoptSequence(SequenceFile&& file) = 0;
    // The question before an ALL file replaces every sequence and song.
    virtual void confirmLoadAll(std::string const& path) = 0;
    // An auto-save is being written or waits to be collected.
    virtual bool autoSaveRunning() const = 0;

    // Where a browser was when a file was pushed in it: reopened there.
    struct BrowseSpot {
        std::string folder;     // the folder listed
        std::string selection;  // the full path of the file pushed
        bool onCard = false;
    };
    // Silences the audition voices and plays the file through the preview
    // stream at the preview volume.
    virtual void playFile(std::string const& path) = 0;
    // Silences the audition voices and ends the preview stream's file.
    virtual void stopFile() = 0;
    // The preview stream, for its request numbers; null when there is none.
    virtual FileStream const* previewStream() const = 0;
    // Auto preview and the preview volume; saveBrowserSettings writes them
    // now, or 600 ms after the last change.
    virtual storage::BrowserSettings& browserSettings() = 0;
    virtual void saveBrowserSettings(bool now) = 0;
    // The gain of the sounding audition voices and of the preview stream.
    virtual void setPreviewGain(float gain) = 0;
    // Stores a home folder and says so.
    virtual void setHome(storage::HomeKind kind, std::string const& folder) = 0;
};

// Where the tempo the musician sees and turns comes from.
enum class TempoOwner { project, song, midiClock };
struct ShownTempo {
    double bpm = 120.0;
    TempoOwner owner = TempoOwner::project;
};

// The transport and the engine commands screens give.
class TransportHost {
public:
    virtual ~TransportHost() = default;

    virtual EngineStatus const& status() const = 0;
    // The tempo that plays, as the engine last reported it.
    virtual double tempo() const = 0;
    // The tempo the tempo window and the Main screen show and a turn steps from:
    // the master's, measured steadily, while a MIDI clock is followed; the song's
    // while a song plays at one tempo; else the project's at the status's
    // sequence and position (time code's chase corrects the master's speed, it
    // is no tempo). Read from the project where the project holds it, so a
    // turn shows before the engine plays it.
    virtual ShownTempo shownTempo() const = 0;
    // A tempo turned from shownTempo, written where that tempo comes from;
    // under a followed MIDI clock nothing changes and a notice says why (false).
    virtual bool turnTempo(double bpm) = 0;
    // Moves NOW to a tick and the engine's play position with it.
    virtual void locate(std::uint32_t tick) = 0;
    virtual SongState songState() const = 0;
    virtual void songNext() = 0;
    virtual void songSudden() = 0;
    // Recorded as automation of the track while the sequencer records.
    virtual void recordUiAutomation(Track& track, std::uint32_t target, float value) = 0;
    virtual void auditionNote(NoteEvent const& note) = 0;
    virtual void releaseAudition(int slot) = 0;
    virtual MixTap mixTap() const = 0;
    // The engine's running instance of a slot of the project, when the engine
    // runs that very slot with the same effect; null otherwise (a host
    // without an engine answers null, and the plug-in's idle instance serves).
    virtual clap_plugin const* runningInstance(FxSlot const& slot) const {
        (void)slot;
        return nullptr;
    }
};

// The settings the screens show and change.
class SettingsHost {
public:
    virtual ~SettingsHost() = default;

    virtual MetroSettings const& metroSettings() const = 0;
    // Renews the metronome on the engine; stored now or after a pause.
    virtual bool setMetroSettings(MetroSettings const& settings, bool saveNow) = 0;
    virtual StepRecordSettings& stepSettings() = 0;
    // The stored default pad colour and hit mode, written at once.
    virtual void applyThemePadColors(std::uint32_t colour, int hitMode) = 0;
    // Where the pads take their colours from (the pad lights read it).
    virtual storage::PadColorSettings const& padColors() const = 0;
};

// All of them: what a screen is given. A function that needs one concern
// takes that one.
class ScreenHost : public ProjectHost,
                   public SelectionHost,
                   public PanelHost,
                   public NavHost,
                   public FilesHost,
                   public TransportHost,
                   public SettingsHost {
public:
    ~ScreenHost() override = default;

    bool open(ScreenId id, OpenArgs const& args = {}) { return screens().open(id, *this, args); }
    template <class R>
    bool open(OpenKey<R> key, std::type_identity_t<R> const& request, OpenArgs const& args = {}) {
        return screens().open(key, *this, request, args);
    }

    void clearStack() override {
        closeOverlay();
        while (topScreen() != currentBaseScreen())
            popScreen();
        setEditing(false);
    }

    // The state a screen family keeps between its screens (where a sequence
    // was last saved, a gesture under way): one object of each type, made on
    // first use and kept as long as the host.
    template <class T>
    T& kept() {
        std::shared_ptr<void>& slot = keptSlot(typeid(T));
        if (!slot)
            slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

protected:
    virtual std::shared_ptr<void>& keptSlot(std::type_index type) = 0;
};

}  // namespace orvl
