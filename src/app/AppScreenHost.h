/*
 * Declares the bridge that lets screens work against the ScreenHost interface while the App's
 * parts stay behind it. The host is built from a bundle of references and the App, and the one
 * thing it owns is a map of objects kept by type. Everything it refers to must therefore outlive
 * it. Calls run straight through to those objects, so a getter shows their state at the moment of
 * the call.
 */
#pragma once
// The App as its screens see it.

#include <map>
#include <memory>
#include <typeindex>

#include "screens/ScreenHost.h"

namespace orvl {

// The class holds only references to these types, so declaring them is enough here; the bodies
// that call into them need the full definitions.
class App;
class AppFiles;
class AppPadKeys;
class AppSettings;
class AppTransport;
class ProjectDocument;
struct AppLocks;
struct StartSettings;
struct UiState;

class AppScreenHost final : public ScreenHost {
public:
    // What the host answers from; the App itself still serves the screen
    // stack, the overlay, the undo history and the engine's commands.
    struct Links {
        // Every member is a reference, so each must be bound when a Links is made and none can be
        // pointed elsewhere later.
        UiState& ui;
        Project& project;
        AudioPool& pool;
        AppLocks& locks;  // and the clock they keep
        AppFiles& files;
        ProjectDocument& document;
        AppTransport& play;
        AppPadKeys& padKeys;
        AppSettings& settings;
        // Holds the browser, metronome and pad colour settings the host hands out; writing them to
        // disk is the work of `settings`.
        StartSettings& prefs;
        // A link of its own, not reached through `prefs`; stepSettings() hands it out for writing.
        StepRecordSettings& stepSettings;
    };
    // Copying the links copies references only, so the Links passed in may be a temporary. Nothing
    // is called on `app` here, which lets the host be built while the App is itself still under
    // construction.
    AppScreenHost(Links const& links, App& app) : l_(links), app_(app) {}

    Project& project() override;
    AudioPool& pool() override;
    void lockUi() override;
    void unlockUi() override;
    void markEdited() override;
    void lockEdit() override;
    void unlockEdit() override;
    void deleteCurrentTrack(std::string const& name) override;
    void deleteCurrentSequence(std::string const& name) override;
    void deleteProgram(std::uint32_t id, std::string const& name) override;

    std::string projectPath() const override;
    void setProjectPath(std::string path) override;
    void moveSourcePaths(std::string const& from, std::string const& to) override;

    std::uint64_t undoKey(UndoInput input, int index) const override;
    void undoBegin(std::string name, std::uint64_t key, bool force) override;
    void undoCommit() override;

    std::uint32_t currentSequenceId() const override;
    int currentTrack() const override;
    void armTrack(std::uint32_t sequenceId, int track) override;
    Track* armedTrack() override;
    Program* armedProgram() override;
    std::uint32_t currentProgramId() override;
    int selectedPad() const override;

    std::uint32_t millis() const override;
    bool editing() const override;
    void setEditing(bool on) override;
    bool shiftHeld() const override;
    int padBank() const override;
    bool softKeyHeld(int key) const override;
    // Milliseconds on the same 32-bit count as millis(), so the time held is millis() minus this
    // value, which stays right across a wrap.
    std::uint32_t softKeyDownMs(int key) const override;
    std::uint8_t lastVelocity() const override;
    bool fullLevel() const override;
    void onEncoder(int steps) override;

    IScreen* topScreen() const override;
    IScreen* currentBaseScreen() const override;
    IScreen* baseScreen(ScreenId id) const override;
    void goTo(ScreenId id) override;
    // The host takes the screen over even when it declines to show it.
    void pushScreen(std::unique_ptr<IScreen> screen) override;
    void popScreen() override;
    void clearStack() override;
    ScreenRegistry& screens() override;
    void openOverlay(OverlayModel model, OverlayDone done) override;
    void closeOverlay() override;
    void openMixer(MixPage page, bool mainComp) override;
    void openTempoWindow(bool closeOnSoftKeyUp) override;
    void backToPreviousMode() override;
    void toggleTrackMute(int track, bool solo) override;
    void togglePadMute(int pad, bool solo) override;

    void notify(std::string title, std::string text, std::uint32_t ms) override;
    void showMessage(std::string const& title, std::string const& text) override;
    void runDiskJob(std::string title, DiskWork work, JobDone done) override;
    void markSaveFailed() override;
    void replaceProject(Project&& project, AudioPool&& pool, std::string path) override;
    void adoptProgramFile(ProgramFile&& file, std::string const& path) override;
    void adoptSequence(SequenceFile&& file) override;
    void confirmLoadAll(std::string const& path) override;
    bool autoSaveRunning() const override;
    void playFile(std::string const& path) override;
    void stopFile() override;
    FileStream const* previewStream() const override;
    storage::BrowserSettings& browserSettings() override;
    // With `now` false the write is only scheduled, and a further change before it is due puts it
    // off again.
    void saveBrowserSettings(bool now) override;
    void setPreviewGain(float gain) override;
    void setHome(storage::HomeKind kind, std::string const& folder) override;

    EngineStatus const& status() const override;
    double tempo() const override;
    ShownTempo shownTempo() const override;
    bool turnTempo(double bpm) override;
    void locate(std::uint32_t tick) override;
    SongState songState() const override;
    void songNext() override;
    void songSudden() override;
    void recordUiAutomation(Track& track, std::uint32_t target, float value) override;
    void auditionNote(NoteEvent const& note) override;
    void releaseAudition(int slot) override;
    MixTap mixTap() const override;
    clap_plugin const* runningInstance(FxSlot const& slot) const override;
    std::uint64_t projectGeneration() const override;

    MetroSettings const& metroSettings() const override;
    // False means that an immediate save failed; with `saveNow` false the result is true before
    // anything is written.
    bool setMetroSettings(MetroSettings const& settings, bool saveNow) override;
    StepRecordSettings& stepSettings() override;
    void applyThemePadColors(std::uint32_t colour, int hitMode) override;
    storage::PadColorSettings const& padColors() const override;

protected:
    // The first request for a type creates an empty pointer for the caller to fill; later requests
    // find the same slot. A std::map does not move its entries, so the reference stays valid as
    // other types are added.
    std::shared_ptr<void>& keptSlot(std::type_index type) override { return kept_[type]; }

private:
    Links l_;
    App& app_;
    // Lives as long as the host, so a kept object can outlast the screen that stored it. A
    // shared_ptr<void> remembers how to destroy what it was given, so the types need not be known
    // here.
    std::map<std::type_index, std::shared_ptr<void>> kept_;
};

}  // namespace orvl
