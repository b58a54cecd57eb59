#pragma once
// The one application object: it holds the UI's project and owns everything
// the running instrument needs around it: the pool, the engine (app/Engine.h),
// the MIDI input's entry, the settings read at start and the undo history.
//
// Threads: the main (UI) thread runs the handlers under the UI lock; the
// engine's audio entries run on the audio thread and, once startAsyncEngine()
// has run, play its own copy of the project. Commands go to it through a
// lock-free ring; what it changes comes back through the engine-event ring,
// the automation journal and the status triple buffer.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/AppLocks.h"
#include "app/PendingMessages.h"
#include "app/Engine.h"
#include "app/EraseSink.h"
#include "screens/sequence/MainLink.h"
#include "sequencer/MidiSyncState.h"
#include "sequencer/StepRecorder.h"
#include "engine/EngineEvent.h"
#include "engine/EngineParams.h"
#include "platform/MidiDevices.h"
#include "platform/MidiOutRef.h"
#include "app/StartSettings.h"
#include "app/ScreenStack.h"
#include "app/UiState.h"
#include "engine/InputTaps.h"
#include "engine/PadPlayer.h"
#include "engine/Sampler.h"
#include "files/Progression.h"
#include "files/xpj/ProjectFiles.h"
#include "screens/perform/PerformHost.h"
#include "app/AppFlexBeat.h"
#include "app/AppStems.h"
#include "app/AppSampling.h"
#include "app/AppFileCalls.h"
#include "app/AppFiles.h"
#include "app/AppEngineCalls.h"
#include "app/AppSettings.h"
#include "app/AppTransport.h"
#include "app/AppProgramMode.h"
#include "app/AppPadKeys.h"
#include "sequencer/Transport.h"
#include "model/AudioPool.h"
#include "model/Project.h"
#include "model/UndoHistory.h"
#include "platform/Clock.h"
#include "screens/ScreenHost.h"
#include "screens/mixer/MixerDraw.h"
#include "screens/sample/LoopWindow.h"
#include "settings/Storage.h"
#include "sequencer/AutomationSink.h"
#include "sequencer/EngineIds.h"
#include "sequencer/MidiSink.h"
#include "sequencer/Recorder.h"
#include "sequencer/RoutingSink.h"
#include "sequencer/SongPlayer.h"
#include "sequencer/Sequencer.h"
#include "sequencer/TakeEntry.h"
#include "ui/Notice.h"
#include "ui/Overlay.h"
#include "screens/Screen.h"

namespace juce {
class Graphics;
class Image;
}  // namespace juce

namespace orvl {

class AppBrowseCalls;
class AppSampleCalls;
struct SampleFamilyCalls;
class AppScreenHost;

class MainScreenA;
class ProgramModeScreenA;
struct FxSlotNav;

using RecSource = std::uint8_t;  // 0 the codec input, 1 USB, 3 the codec in its mode 2

// The first track with that id in the project's sequences, or null.
Track* findTrackById(Project& project, std::uint32_t id);

class App {
public:
    using Cmd = Engine::Cmd;
    using ReadLock = AppReadLock;
    using Lock = AppEditLock;
    using RenderLock = AppRenderLock;

    static constexpr std::uint64_t kPublishGapUs = 20000;

    using UndoInput = orvl::UndoInput;
    using SongState = orvl::SongState;

    App(Project& project, Clock const& clock = steadyClock(), SampleAudio audio = SampleAudio{},
        std::string name = "sample");
    ~App();
    App(App const&) = delete;
    App& operator=(App const&) = delete;

    // --- lifecycle and settings -------------------------------------------------
    void build();
    // Audition voices (those of no track): start one, fade them, set their level, end them at once.
    void auditionRegion(std::uint32_t sampleId, PlayRegion const& region, bool hold, float level);
    void stopAudition();
    void setPreviewVolume(float level);
    void killAudition();

    // The App as its screens see it.
    ScreenHost& host();

    // --- notices ----------------------------------------------------------------
    void notify(std::string title, std::string text, std::uint32_t ms = 1500);
    void showNote(std::string text, std::uint32_t ms = 1500);

    // --- screens, overlays and painting (AppScreens.cpp, AppPaint.cpp) ---------
    using OverlayAction = ScreenStack::OverlayAction;
    // Shows the base screen of a kind, with the pad bank, the pad-perform notes
    // and the picked program of the mode left behind seen to.
    void goTo(ScreenId id);
    void onEncoder(int steps);
    void overlaySoftKey(int key);
    void showMessage(std::string const& title, std::string const& text);
    // The message box at once when no window is open, else once the open one
    // is closed (the frame shows it then).
    void showMessageAfterWindow(std::string const& title, std::string const& text);
    // A failure's reason still waits behind a window: a SHUT DOWN now would go before it was read.
    bool failureUnshown() const { return pendingMessages_.holdsFailure(); }
    // Names the plug-ins the start-up scans left out; nothing when none was.
    void showRejectedEffects();
    bool askBeforeLeaving(std::function<void(App&)> then);
    std::string undoNameFor(IScreen const* s) const;
    void paint(juce::Graphics& g, int w, int h);
    std::uint64_t lookNow(juce::Image& image);
    double qlinkValue(int slot) const;
    bool noteRepeatAllowed() const;
    bool startThemePick();
    // PAD BANK released: after SHIFT + PAD BANK, the theme the turns picked is
    // applied, or without a turn the bank steps back one (the press's own step
    // is the pad keys' onPadBank).
    void onPadBankUp();
    // The stored default pad colour and hit mode, written at once.
    void applyThemePadColors(std::uint32_t colour, int hitMode);
    std::uint32_t millis() const { return nowMs(); }  // the 32-bit millisecond counter
    Clock const& clock() const { return *clock_; }

    // The pad-perform screens' host (AppPerformHost.cpp).
    PerformHost& performHost();

    // --- Program mode (AppProgramMode.h) ------------------------------------------
    ProgramModeScreenA* programScreen() const;

    // --- Flex Beat (AppFlexBeat.cpp) ---------------------------------------------------
    // The preset bank, the three settings and the screen's view of them.
    AppFlexBeat& flexBeat();
    // What the sample family's screens ask of the App (AppSampleCalls.cpp).
    SampleFamilyCalls const& sampleFamily() const;

private:
    std::unique_ptr<AppScreenHost> host_;  // before the screens, which keep a reference to it
    std::unique_ptr<PerformHost> performHost_;
    std::unique_ptr<AppBrowseCalls> browseCalls_;  // the browse family's and the sample pick's calls
    std::unique_ptr<AppSampleCalls> sampleCalls_;  // before the screens, which keep pointers into it
    std::unique_ptr<AppFlexBeat> flexBeat_;
    AppEngineCalls engineCalls_{*this};
    AppFileCalls fileCalls_{*this};

public:
    // The UI state (app/UiState.h); before the sections, which are handed parts of it.
    UiState ui;
    // The settings' writers, the metronome, the mute type, the output rate and the MIDI configuration.
    AppSettings settings;  // after the screen host, which it is handed
    // What the program family asks of the App.
    AppProgramMode programMode{AppProgramMode::Links{ui, prefs, settings, locks_, host()}, *this};

public:
    PendingMessages const& pendingMessages() const { return pendingMessages_; }
    // The base screens, the stacked ones and the overlay (ScreenStack.h).
    ScreenStack stack{ScreenStack::Links{ui.editing, ui.shiftHeld}};

    // --- front-panel dispatch, screen stack, power key, frames ---------------------
    // (AppInput.cpp, AppStack.cpp, AppPower.cpp, AppFrame.cpp; main thread. The
    // handlers take the UI lock as an edit hold; goTo, clearStack,
    // backToPreviousMode and modalUp expect it held.)
    void onSoftKey(int key);
    void onSoftKeyUp(int key);
    void onPush();
    void onPushLong();
    void onKnob(int knob, int delta, int value);
    void setShift(bool down);
    void onStep(int delta);
    void onKnobFx();
    void onPadFx();
    void tapDown();
    void tapUp();
    // A touch at a pixel of the 320 x 240 screen, turned into pushes and encoder turns.
    void tapAt(int x, int y);
    int qlinkSlotFor(int knob, IScreen const* screen) const;
    void backToPreviousMode();
    void clearStack();
    bool modalUp() const;
    void openMixer(MixPage page, bool mainComp);
    // A mixer strip's meters in the latest engine status; a pad's only for the metered program.
    StripLevels stripLevels(MixerNav::Strip const& strip, unsigned programId) const;
    // The engine's running instance of a slot of the project, found by the slot's place, when the
    // engine's copy of that place holds the same effect; null otherwise.
    clap_plugin const* runningInstance(FxSlot const& slot) const;
    // The effect browser over the slots the model edits (the integer is not used).
    void openFxBrowse(FxSlotNav& slotNav, int unused);
    // The preset screen of the plug-in in the model's first slot, when it is listed.
    void openFxPresets(FxSlotNav& slotNav, int unused);
    // The effect window on the current plug-in program's instrument.
    void openInstrumentEdit();
    // The effect window on effect slot 0..3 of what the program edit screen edits.
    void openPadFx(int fx);
    void openTempoWindow(bool closeOnSoftKeyUp);
    void openNextSequence();
    void openSequenceLoop();
    void openMetro();
    void onPowerButton();
    // The power key's question is the open overlay.
    bool shutdownAsked() const;
    bool wantsRedraw() const;
    void render(juce::Graphics& g, int w, int h);
    // The folder of ORVL_FIT_SHOTS, read once per run (empty: no shots); a
    // test sets it instead of the environment, which may have been read already.
    static std::string& fitShotsFolder();
    void renderFrame(juce::Graphics& g, int w, int h);
    // A Q-Link knob moves its target; the slider shows its value (AppKnobMove.cpp).
    void qlinkMove(int slot, int knob, int value);
    void sliderNote(int slot);
    // Auto-save is on, the project has a path, something changed and the due time has passed.
    bool autoSaveDue() const;
    // A take is being recorded (AppSampleRecord.cpp).
    bool sampleRecording() const;
    // The capture ends: the recorder drained, its take cleared, its state reset.
    void endSampleCapture();
    // The knobs' takeover in `mode` (0 Pickup, 1 Scaled, 2 Instant): false
    // holds the move back, else out is the value to apply (AppKnobMove.cpp).
    bool knobPass(int knob, int value, int low, int high, std::uintptr_t owner, int mode, int& out);

    // The Main screen as the App reads and drives it (null: there is none);
    // a stand-in, where one is set, takes its place.
    MainLink* mainLink() const;
    std::unique_ptr<MainLink> mainLinkStandIn;


    // --- the engine and what the UI sends it (UI side) ----------------------------
    Engine& engine() { return engine_; }
    Engine const& engine() const { return engine_; }
    bool pushCmd(Cmd const& cmd);
    // The action on the engine: a command once the copies run (the edits
    // published and the parameters sent first), else at once in place.
    template <class F>
    void eng(F const& action);
    template <class F>
    void engNoProject(F const& action);
    void startAsyncEngine();
    void publish();
    // Sampler: the running plug-ins' states into the App's project before a save copies it.
    // Under the UI lock only, which every change of the engine's racks holds: the
    // audio thread waits for nothing while a plug-in saves.
    void captureFxForSave();
    void flushToEngine();
    EngineParams makeParams() const;
    void sendParams();
    // The engine's events into the UI's project.
    void applyEngineEvents();
    EngineStatus const& status() const { return engine_.status(); }

    // --- transport (AppTransport.h) --------------------------------------------------
    // PLAY, STOP and REC, song play, arming, tempo, the UI's automation record.
    AppTransport play;
    void enginePlay();

    // --- MIDI sync and step recording (AppStep.cpp) ------------------
    MidiSyncState& midiSync() { return engine_.midiSync(); }
    // UI thread, under the UI lock the caller (the pad handler) holds.
    void stepRecord(int pad, unsigned char velocity, int heldPad);
    void stepErase(int pad);
    // padUp's hold-to-length and Auto Step for a released panel pad.
    void stepPadUp(int pad);
    HeldStep const& heldStep(int pad) const { return steps_.held(pad); }
    StepRecordSettings stepSettings;
    // --- the Main screen as the App builds and reads it (AppMainScreen.cpp) ---
    MainScreenA* mainScreen() const;
    // afterUndo: the Main screen selects the current sequence again with the noted track.
    void reselectMainAfterUndo(int track);

    // --- undo -------------------------------------------------------------------
    std::uint64_t undoKey(UndoInput kind, int index) const;
    void undoBegin(std::string name, std::uint64_t key, bool force);
    void undoCommit();
    // A fresh key that keeps one gesture's steps (a pad's press and release) together.
    std::uint64_t gestureKey() { return undo_.gestureKey(); }
    void undo();
    void redo();
    void afterUndo();

    // Another project in place: the engine quieted, the undo history and the
    // picks cleared, the screens built anew (AppProject.cpp).
    void replaceProject(Project&& project, AudioPool&& pool);
    // Around an edit that moves the sequences: without the audio thread the
    // engine plays the UI's project itself and is repointed after it.
    EngineIds engineIdsBeforeEdit() const { return engine_.asyncEngine() ? EngineIds{} : engine_.noteEngineIds(); }
    void repointAfterEdit(EngineIds const& ids);
    // The project the engine plays: its own copy once the audio thread runs.
    Project& engineSide() { return engine_.engineSide(); }

    // --- state other parts read ---------------------------------------------------
    Project& project() { return project_; }
    AudioPool& pool() { return pool_; }
    AppLocks& locks() { return locks_; }
    Project const* engineProject() const { return engine_.engineProject(); }
    Sequencer& sequencer() { return engine_.sequencer(); }
    Recorder& recorder() { return engine_.recorder(); }
    Transport& transport() { return engine_.transport(); }
    Sampler& sampler() { return engine_.sampler(); }
    AutomationSink& automationSink() { return engine_.automationSink(); }
    EraseSink& eraseSink() { return engine_.eraseSink(); }
    RoutingSink& routing() { return engine_.routing(); }
    SongPlayer& songPlayer() { return engine_.songPlayer(); }
    MidiOutRef& midiOut() { return engine_.midiOut(); }
    bool const& asyncEngine() const { return engine_.asyncEngine(); }
    EngineParams const& engineParams() const { return engine_.params(); }
    std::vector<UndoHistory::Step> const& undoHistory() const { return undo_.steps(); }
    std::vector<UndoHistory::Step> const& redoHistory() const { return undo_.undone(); }
    std::optional<UndoHistory::OpenStep> const& openStep() const { return undo_.openStep(); }
    std::uint64_t editCount() const { return undo_.editCount(); }
    std::optional<Notice> const& notice() const { return notice_; }
    std::optional<std::string> const& note() const { return note_; }
    std::vector<TakeEntry> const& takeList() const { return takeList_; }
    EngineLink const& link() const { return engine_.link(); }
    std::uint64_t lastMidiInUs() const { return engine_.lastMidiInUs(); }
    InputTaps const& inputTaps() const { return engine_.inputTaps(); }

    StartSettings prefs;  // the settings read at start
    std::atomic<bool> sampleRecArmed{false};  // the capture flag: the input feeds the recorder's ring

    // --- sampling (AppSampling.h) --------------------------------
    // The recorder, the record and keep screens' state, recall and the SAMPLE RECORD key.
    AppSampling sampling{AppSampling::Links{ui, locks_, prefs, engine_.audioPass, engine_.engineRate, engine_.taps, padKeys, settings,
                                            files, host()},
                         *this};

    // --- the remote page's statistics (app/RemoteJobs.h) -------------------------------------
    // What the server's connection threads report, published by every frame:
    // the core setting and the pool's sample bytes as the frame last counted them.
    struct StatsFigures {
        std::atomic<std::int32_t> audioCores{0};
        std::atomic<std::uint64_t> sampleBytes{0};
    };
    StatsFigures statsFigures;

    // --- front panel (app/PanelRoutes.h) --------------------------------------------
    // The fast pad path's gates, read on the panel's reader thread: presses go
    // fast while fastPadsOn is set (the main loop copies the pads' routing into
    // it), a release when its pad's press went fast.
    std::atomic<std::uint8_t> fastPadsOn{0};
    std::array<std::atomic<std::uint8_t>, 16> fastPadHeld{};
    // MIDI ports (platform/MidiDevices.h). One read of an input port (mask 1 TRS,
    // 2 USB): queued for the audio thread on the MIDI-input thread, else an
    // engine command.
    void midiInput(int ports, std::uint8_t const* bytes, int length, unsigned long timeUs);
    // What the input devices feed: midiInput on their reader thread.
    MidiInSink midiInSink();
    // Engine command: the device behind midiOut().
    void setMidiOut(MidiOut* out);
    // The MIDI-configuration command: Stop to the previous ports when the clock
    // output changed, the follower reset when sync input changed, and the
    // engine's MIDI settings renewed.
    void applyMidiConfig(bool stopClock, bool resetSync, int previousPorts);

    // --- SD card lending (screens/browse/SdAccessScreen.h, app/SideThreads.h) -------------------
    // True when the card is lent to a computer, false when its screen closes; start-up sets it.
    std::function<void(bool)> sdDeviceSwitchFn;

    // --- pads: from a press to the sound (AppPads*.cpp, AppPadPerform*.cpp, AppLights*.cpp) ---
    // A press or release and where it goes, the pad keys and buttons, auditions, pad
    // perform's notes and the lights (AppPadKeys.h). UI side, under the UI lock.
    AppPadKeys padKeys;  // given its links in the constructor

    // The engine side of the pads (the audio thread, or in place under the UI lock before it runs).
    PadPlayer& padPlayer() { return engine_.pads(); }
    PadPlayer const& padPlayer() const { return engine_.pads(); }



    // --- saving, auto-save, replacing the project, deletes, loop takes and
    // progressions (AppSave*.cpp, AppProject*.cpp, AppDelete.cpp) ------------------
    ProjectDocument document;  // the project's file, saves and auto-saves
    AppFiles files;

    // --- stem separation (AppStems.h) ---------------------------------------
    AppStems stems{locks_};

private:
    void readStartSettings();
    std::uint32_t nowMs() const { return static_cast<std::uint32_t>(clock_->nowMillis()); }
    std::uint64_t nowUs() const { return clock_->nowMicros(); }
    void clearEngineForReplace();
    // Something on the display that ends or comes by itself: an animating top
    // screen, the notice, the note, the held push's label or the theme pick's
    // name (AppFrame.cpp).
    bool passing(std::uint32_t now) const;
    // The trail's line for a soft key pressed on the window (screen null) or on the screen (AppInput.cpp).
    void tellSoftKey(int key, std::array<std::string, 3> const& labels, IScreen const* screen) const;

    Clock const* clock_;
    // Into the messages that wait for the window to close.
    void waitForWindow(std::string const& title, std::string const& text);
    // The message box, over whatever window is open.
    void openMessage(std::string const& title, std::string const& text);

    // Small UI state.
    PendingMessages pendingMessages_;
    std::optional<Notice> notice_;
    std::optional<std::string> note_;
    bool passingDrawn_ = false;  // the last frame was drawn while something passing showed
    // The engine's transport, position and sequence the last frame was drawn with.
    struct DrawnPlace {
        bool drawn = false;
        std::int32_t state = 0;
        double position = 0;
        std::uint32_t sequenceId = 0;
    };
    DrawnPlace drawnPlace_;

    EngineParams sentParams_;
    std::vector<TakeEntry> takeList_;
    std::uint64_t lastPublishUs_ = 0;

    Project& project_;
    SampleAudio startAudio_;
    std::string startName_;
    AudioPool pool_;
    Engine engine_;
    StepRecorder steps_;
    std::uint32_t recDroppedReported_ = 0;

    // Undo.
    UndoHistory undo_;
    void undoStep(bool back);  // undo (true) or redo, the engine's pads released and repointed around it

    void padParams(EngineParams& p) const;

    AppLocks locks_;
};

template <class F>
void App::eng(F const& action) {
    ReadLock hold(locks_);
    if (engine_.asyncEngine()) {
        if (locks_.edited.load(std::memory_order_acquire) || tEditOpen > 0 || tUiEdit)
            publish();
        sendParams();
        pushCmd(Cmd(action));
    } else {
        sentParams_ = makeParams();
        engine_.setParams(sentParams_);
        action(engine_);
        applyEngineEvents();
    }
}

template <class F>
void App::engNoProject(F const& action) {
    ReadLock hold(locks_);
    if (engine_.asyncEngine())
        pushCmd(Cmd(action));
    else
        action(engine_);
}

}  // namespace orvl
