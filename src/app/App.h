#pragma once
// The one application object: it holds the UI's project and owns everything
// the running instrument needs around it: the pool, the live sampler, the
// sequencer, recorder and transport, the MIDI paths, the settings read at
// start, the rings shared with the audio thread and the undo history.
//
// Threads: the main (UI) thread runs the handlers under the UI lock; the
// audio thread runs advance(), feedInput() and writeStatus() under the engine
// mutex and, once startAsyncEngine() has run, plays its own copy of the
// project. Commands go to it through a lock-free ring; what it changes comes
// back through the engine-event ring, the automation journal and the status
// triple buffer.

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/AppLocks.h"
#include "app/AppSync.h"
#include "app/EngineEvent.h"
#include "app/EngineParams.h"
#include "app/EngineStatus.h"
#include "app/InplaceCmd.h"
#include "app/MidiInParser.h"
#include "app/MidiOutRef.h"
#include "engine/Sampler.h"
#include "app/Transport.h"
#include "model/AudioPool.h"
#include "model/Project.h"
#include "model/UndoPatch.h"
#include "platform/Clock.h"
#include "screens/browse/PlaySettings.h"
#include "screens/browse/SettingsFiles.h"
#include "screens/browse/Storage.h"
#include "sequencer/AutomationSink.h"
#include "sequencer/MidiSink.h"
#include "sequencer/Recorder.h"
#include "sequencer/RoutingSink.h"
#include "sequencer/SongPlayer.h"
#include "sequencer/Sequencer.h"
#include "ui/Overlay.h"
#include "ui/Screen.h"
#include "ui/ThemeFiles.h"

namespace juce {
class Graphics;
class Image;
}  // namespace juce

namespace orvl {

class MainScreenA;  // app/MainScreen.h

using RecSource = std::uint8_t;  // 0 the codec input, 1 USB, 3 the codec in its mode 2

// The first track with that id in the project's sequences, or null.
Track* findTrackById(Project& project, std::uint32_t id);

class App {
public:
    using Cmd = InplaceCmd<App, 256>;
    using ReadLock = AppReadLock;
    using Lock = AppEditLock;
    using RenderLock = AppRenderLock;

    static constexpr std::uint32_t kCmdSlots = 1024;
    static constexpr int kPushAttempts = 501;
    static constexpr std::size_t kOverflowMax = 65536;
    static constexpr std::uint32_t kEventSlots = 16384;
    static constexpr std::uint32_t kJournalSlots = 256;
    static constexpr std::uint32_t kMidiInSlots = 512;
    static constexpr int kMidiPacketBytes = 32;
    static constexpr std::uint32_t kPadHitSlots = 256;
    static constexpr std::size_t kMaxUndoSteps = 100;
    static constexpr std::uint64_t kPublishGapUs = 20000;
    static constexpr std::uint64_t kKeepsMerging = std::uint64_t{1} << 62;
    static constexpr std::uint64_t kNeverMerges = std::uint64_t{1} << 63;
    static constexpr int kScopeFrames = 4096;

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

    struct UndoStep {
        std::string name;
        UndoPatch patch;
    };

    struct OpenStep {
        std::string name;
        std::uint64_t key = 0;
        Project project;
        AudioPool audio;  // the pool's entries without the reserved ids; audio shared
        std::uint32_t lastEditMs = 0;
        bool force = false;
    };

    struct Notice {
        std::string title;
        std::string text;
        std::uint32_t deadlineMs = 0;
    };

    struct SongState {
        bool playing = false;
        int step = -1;
        int pass = 1;
        int repeats = 1;
        bool next = false;
        std::uint32_t position = 0;
        int song = -1;
    };

    // One entry of the take: what the current recording wrote, kept from
    // being cut again by the replace recording of the same pass.
    struct TakeEntry {
        std::uint32_t trackId = 0;
        std::uint32_t tick = 0;
        std::uint32_t what = 0;  // note number or target code
        bool automation = false;
    };

    struct MidiPacket {
        std::uint64_t timeUs = 0;
        std::uint8_t portMask = 0;
        std::uint8_t count = 0;
        std::uint8_t bytes[kMidiPacketBytes] = {};
    };

    struct PadHit {
        std::uint8_t pad = 0;
        std::uint8_t velocity = 0;
        bool down = false;
        std::uint64_t timeUs = 0;
    };

    // Plays the sequencer's notes except those of one track that ERASE holds:
    // those are removed from the UI's project instead of being heard.
    class EraseSink final : public EventSink {
    public:
        explicit EraseSink(App& app) : app_(&app) {}
        void noteOn(Track const& track, Program const* program, NoteEvent const& note) override;
        void noteOff(Track const& track, Program const* program, unsigned short note) override;
        void automation(Track& track, AutoEvent const& event) override;
        void seqAutomation(AutoEvent const& event, bool chase) override;
        void setEventFrame(unsigned frame) override;

        std::uint32_t trackId = 0;

    private:
        App* app_;
    };

    // A retired pool map, freed once the audio side has finished a pass after the swap.
    struct RetiredPool {
        std::unique_ptr<AudioPool::Map> map;
        std::uint64_t voiceStarts = 0;
        std::uint64_t pass = 0;
    };

    App(Project& project, Clock const& clock = steadyClock(), SampleAudio audio = SampleAudio{},
        std::string name = "sample");
    ~App();
    App(App const&) = delete;
    App& operator=(App const&) = delete;

    // --- lifecycle and settings -------------------------------------------------
    void build();
    // Writes the deferred settings that are due (all of them with `now`).
    void flushSettings(bool now);
    void setHome(storage::HomeKind kind, std::string const& folder);
    // The settings pages' writers; each creates the settings folder first.
    void saveTextInput() const;
    void saveRecordSettings() const;
    void saveBrowserSettings() const;
    void setInputThru(bool on);
    void setMixdownTails(bool on);
    void setAutoSave(bool on, int minutes);
    void writeSampleEditSettings() const;
    void savePadColors() const;
    static std::vector<std::string> const& systemPaths();
    void applyQLinkDefault();
    void setOutputRate(unsigned rate);
    // Audition voices (those of no track): start one, fade them, set their level, end them at once.
    void auditionRegion(std::uint32_t sampleId, PlayRegion const& region, bool hold, float level);
    void stopAudition();
    void setPreviewVolume(float level);
    void killAudition();
    void setMuteType(TrackMuteType type);
    bool setMetroSettings(MetroSettings const& settings, bool saveNow);

    // --- notices ----------------------------------------------------------------
    void notify(std::string title, std::string text, std::uint32_t ms = 1500);
    void showNote(std::string text, std::uint32_t ms = 1500);

    // --- screens, overlays and painting (AppScreens.cpp, AppPaint.cpp) ---------
    using OverlayAction = std::function<void(OverlayModel const&, App&)>;
    struct OpenOverlay {
        OverlayModel model;
        OverlayAction action;
    };
    // Paint's records for the redraw decision, rewritten every frame.
    struct PaintShown {
        bool charRow = false, themeName = false, notice = false, note = false;
    };
    IScreen* topScreen() const;
    void goTo(ScreenId id);
    void pushScreen(std::unique_ptr<IScreen> screen);
    void popScreen();
    void openOverlay(OverlayModel model, OverlayAction action = {});
    void closeOverlay();
    void onEncoder(int steps);
    void overlaySoftKey(int key);
    void showMessage(std::string const& title, std::string const& text);
    bool askBeforeLeaving(std::function<void(App&)> then);
    std::string undoNameFor(IScreen const* s) const;
    void paint(juce::Graphics& g, int w, int h);
    std::uint64_t lookNow(juce::Image& image);
    double qlinkValue(int slot) const;
    bool noteRepeatAllowed() const;
    bool startThemePick();
    // PAD BANK released: ends a quick theme pick (the bank step itself comes with the pads).
    void onPadBankUp();
    // The stored default pad colour and hit mode, written at once.
    void applyThemePadColors(std::uint32_t colour, int hitMode);
    std::uint32_t millis() const { return nowMs(); }  // the 32-bit millisecond counter

    std::map<ScreenId, std::unique_ptr<IScreen>> screenMap;  // the base screens
    IScreen* baseScreen = nullptr;
    std::vector<std::unique_ptr<IScreen>> screenStack;
    std::optional<OpenOverlay> overlay;
    bool editing = false;
    bool directEdit = false;
    bool encoderHeld = false, pushTurned = false;
    std::uint32_t pushDownMs = 0;
    bool padBankHeld = false;
    int padBank = 0;  // 0..7
    bool noteRepeatHeld = false;
    int noteRepeatRate = 1;  // 1..6
    std::vector<themes::Entry> themePickList;
    int themePickIndex = 0;
    bool themePicking = false;
    std::string themePickName;
    std::uint32_t themePickUntil = 0;
    bool noticeHidden = false;
    std::uint32_t noteDeadlineMs = 0;
    bool leaveConfirmed = false;
    PaintShown paintShown;
    std::optional<std::pair<std::string, std::string>> const& pendingMessage() const { return pendingMessage_; }

    // --- hand-off to the engine -------------------------------------------------
    bool pushCmd(Cmd const& cmd);
    template <class F>
    void eng(F const& action);
    template <class F>
    void engNoProject(F const& action);
    void startAsyncEngine();
    void publish();
    void flushToEngine();
    EngineParams makeParams() const;
    void sendParams();

    // --- status and audio-side feeds --------------------------------------------
    EngineStatus makeStatus() const;
    EngineStatus const& status() const;
    // Audio side, once per period after the period was rendered.
    void writeStatus();
    static std::uint64_t midiDue(void* app);
    // MIDI-in reader thread: one chunk of bytes of an input port (bit 0 or 1).
    bool pushMidiIn(std::uint8_t portMask, std::uint8_t const* bytes, int count, std::uint64_t timeUs);
    void drainMidiIn();
    void feedInput(RecSource source, float const* left, float const* right, int frames);
    void sizeInputHistory();
    // Control-surface reader: one hit for the engine's pad trigger.
    bool pushPadHit(PadHit const& hit);
    // The front panel's pad pressure, read by the engine's aftertouch.
    void setPadPressure(int pad, std::uint8_t value) { padPressure_[pad & 15].store(value, std::memory_order_relaxed); }
    std::uint8_t padPressure(int pad) const { return padPressure_[pad & 15].load(std::memory_order_relaxed); }

    // --- the audio pass ---------------------------------------------------------
    void advance(unsigned frames, unsigned rate);
    // Audio side, once per period after advance: the engine's blocks of at most
    // 256 frames into left and right (and the 16 USB channels when given), then the status.
    void renderPeriod(float* left, float* right, int frames, float* const* usbOut);
    std::uint32_t hitTick(std::uint64_t hitTimeUs) const;
    void applyEngineEvents();

    // --- transport --------------------------------------------------------------
    void setShift(bool down) { shiftHeld = down; }
    void transportPlay();
    void transportStop();
    void onSeqRecordButton();
    void transportRecord(int countBars, int overdub);
    void enginePlay();
    void syncStart();
    double inLoop(double tick) const;
    void armTrack(std::uint32_t sequenceId, int track);
    Track* armedTrack();
    Program* armedProgram();
    Track* engArmedTrack();
    Program* engArmedProgram();
    std::uint32_t currentProgramId();
    void setTempoBpm(double bpm);
    double tempo() const;
    SongState songState() const;
    void songPlay(int song, int step, double songTempo, bool restartIfPlaying);
    // Engine side.
    void restartFromTop();
    void engineStop();
    void endSong();
    void recordUiAutomation(Track& track, std::uint32_t target, float value);

    // --- MIDI sync (AppSync.cpp) and step recording (AppStep.cpp) ------------------
    // Engine side, once per block before the sequencer: follows the clock, stops
    // when time code ceases, sends clock or time code for the block.
    void syncBlock(unsigned frames, unsigned sampleRate);
    void mtcTime(double seconds, bool running);
    // The clock and time-code messages of the MIDI-in handler; false for any other message.
    bool midiSyncIn(unsigned char const* bytes, int count);
    // The sync steps of the MIDI-configuration command: Stop to the previous ports, follower reset.
    void resetMidiSync(bool stopClock, bool resetSync, int previousPorts);
    // An outside clock or time code drives the transport (or a clock Start waits for its first clock).
    bool followsSync() const;
    MidiSyncState& midiSync() { return sync_; }
    // UI thread, under the UI lock the caller (the pad handler) holds.
    void stepRecord(int pad, unsigned char velocity, int heldPad);
    void stepErase(int pad);
    // padUp's hold-to-length and Auto Step for a released panel pad.
    void stepPadUp(int pad);
    HeldStep const& heldStep(int pad) const { return heldSteps_[static_cast<std::size_t>(pad & 15)]; }
    StepRecordSettings stepSettings;
    // Filled by the Main screen: its time-correct choice and NOW (nothing without that screen),
    // and MainNav::stepNow for Auto Step.
    std::function<std::optional<StepPosition>()> stepPosition;
    std::function<void(int)> stepNow;

    // --- the Main screen, its hooks and its action windows (MainHooks.cpp, MainActions.cpp) ---
    // The copy a Time Sig knob gesture starts from, so a sweep applies only its last signature.
    struct TimeSigGesture {
        Sequence copy;
        bool valid = false;
        std::uint32_t lastMs = 0;
        std::uint64_t hash = 0;
    };
    MainScreenA* mainScreen() const;
    void buildMainScreen();
    void changeTimeSigGesture(TimeSignature sig);
    void moveNow(std::uint32_t tick);
    void cycleTimeSigScope();
    void openTimeCorrect();
    void openSequenceActions();
    void openTrackActions();
    // makeParams' time-correct and note-repeat fields from the Main screen's settings.
    void fillMainParams(EngineParams& p) const;
    // afterUndo: the Main screen selects the current sequence again with the noted track.
    void reselectMainAfterUndo(int track);
    TimeSigGesture timeSigGesture;
    std::uint32_t nowTick = 0;

    // --- undo -------------------------------------------------------------------
    std::uint64_t undoKey(UndoInput kind, int index) const;
    void undoBegin(std::string name, std::uint64_t key, bool force);
    void undoCommit();
    void undo();
    void redo();
    void afterUndo();

    // --- state other parts read ---------------------------------------------------
    Project& project() { return project_; }
    AudioPool& pool() { return pool_; }
    AppLocks& locks() { return locks_; }
    Project const* engineProject() const { return engineProject_.get(); }
    Sequencer& sequencer() { return sequencer_; }
    Recorder& recorder() { return recorder_; }
    Transport& transport() { return transport_; }
    Sampler& sampler() { return sampler_; }
    AutomationSink& automationSink() { return automationSink_; }
    EraseSink& eraseSink() { return eraseSink_; }
    RoutingSink& routing() { return routing_; }
    SongPlayer& songPlayer() { return songPlayer_; }
    MidiOutRef& midiOut() { return midiOutRef_; }
    bool asyncEngine() const { return asyncEngine_; }
    EngineParams const& engineParams() const { return engineParams_; }
    std::vector<UndoStep> const& undoHistory() const { return undoHistory_; }
    std::vector<UndoStep> const& redoHistory() const { return redoHistory_; }
    std::optional<OpenStep> const& openStep() const { return openStep_; }
    std::uint64_t lastStepKey() const { return lastStepKey_; }
    std::uint64_t editCount() const { return editCount_; }
    std::optional<Notice> const& notice() const { return notice_; }
    std::optional<std::string> const& note() const { return note_; }
    std::vector<TakeEntry> const& takeList() const { return takeList_; }
    std::uint32_t droppedEvents() const { return eventsDropped_.load(std::memory_order_relaxed); }
    std::uint64_t appliedSerial() const { return appliedSerial_; }
    std::uint64_t passCount() const { return passCounter_.load(std::memory_order_acquire); }
    std::size_t overflowSize() const { return overflow_.size(); }
    std::size_t retiredPoolCount() const { return retiredPools_.size(); }
    std::uint64_t lastMidiInUs() const { return lastMidiInUs_.load(std::memory_order_relaxed); }
    std::uint64_t inputHistoryWritten() const { return historyWrite_.load(std::memory_order_acquire); }
    std::vector<float> const& inputHistory() const { return inputHistory_; }
    int scopeFrames() const { return scopeCount_.load(std::memory_order_acquire); }
    float const* scope(int channel) const { return scope_[channel & 1].data(); }
    std::uint32_t journalCount() const { return journalCount_.load(std::memory_order_acquire); }

    // The settings read at start.
    MidiConfig midiConfig;
    MetroSettings metroSettings;
    bool metroPending = false;
    std::uint32_t metroSaveDueMs = 0;
    std::uint32_t browserSaveDueMs = 0;
    std::uint32_t flexSaveDueMs = 0;
    TrackMuteType muteType = 0;
    bool pixelFont = false;
    storage::BrowserSettings browser;
    bool mixdownTails = true;
    int audioCores = 3;
    int audioWorkers = 2;
    bool inputThru = false;
    storage::KnobTakeover takeoverModes;
    storage::UsbRemote usbRemote;
    storage::PadColorSettings padColors;
    storage::AutoSave autoSave;
    std::uint32_t autoSaveDueMs = 0;
    storage::TextInput textInput;
    storage::SampleEdit sampleEdit;
    storage::SampleRecord sampleRecord;
    std::atomic<bool> sampleRecArmed{false};

    // UI state the transport and the parameter record use.
    bool shiftHeld = false;
    std::uint32_t currentSequenceId = 0;
    std::int32_t currentTrack = 0;
    std::uint32_t chosenProgramId = 0;
    bool recArmed = false;
    bool recArmKind = true;  // overdub; false: replace
    std::int32_t qlinkBank = 0;
    bool qlinkMode = false;
    std::array<std::int32_t, 80> qlinkValues{};
    std::array<std::uint64_t, 2> eraseMask{};
    std::uint64_t autoSaveChanges = 0;
    std::atomic<int> programChangeRequest{-1};
    std::atomic<int> outputDelayFrames{0};  // set by the audio device before each pass
    std::atomic<unsigned> engineRate{44100};
    std::uint32_t startSampleId = 0;

    // --- front panel (app/PanelRoutes.h) --------------------------------------------
    // The fast pad path's gates, read on the panel's reader thread: presses go
    // fast while fastPadsOn is set (the main loop copies the pads' routing into
    // it), a release when its pad's press went fast.
    std::atomic<std::uint8_t> fastPadsOn{0};
    std::array<std::atomic<std::uint8_t>, 16> fastPadHeld{};
    // MIDI ports (app/MidiDevices.h). One read of an input port (mask 1 TRS,
    // 2 USB): queued for the audio thread on the MIDI-input thread, else an
    // engine command.
    void midiInput(int ports, std::uint8_t const* bytes, int length, unsigned long timeUs);
    void midiInputChunk(std::uint8_t ports, std::uint8_t const* bytes, int count, std::uint64_t timeUs);
    // Engine command: the device behind midiOut().
    void setMidiOut(MidiOut* out);
    // The MIDI-configuration command: Stop to the previous ports when the clock
    // output changed, the follower reset when sync input changed, and the
    // engine's MIDI settings renewed.
    void applyMidiConfig(bool stopClock, bool resetSync, int previousPorts);

private:
    struct EngineIds {
        std::uint32_t current = 0;
        std::uint32_t next = 0;
        std::uint32_t samplerSequence = 0;
        std::vector<std::uint32_t> pending;  // per pending entry; 0 = none
        std::vector<std::uint32_t> repeats;
    };

    void installCallbacks();
    void readStartSettings();
    std::uint32_t nowMs() const { return static_cast<std::uint32_t>(clock_->nowMillis()); }
    std::uint64_t nowUs() const { return clock_->nowMicros(); }
    bool ringPush(Cmd const& cmd);
    void feedOverflow();
    void runCommands();
    EngineIds noteEngineIds() const;
    void repointEngine(Project& target, AudioPool::Map const* pool, EngineIds const& ids);
    Project& engineSide() { return asyncEngine_ ? *engineProject_ : project_; }
    Project const& engineSide() const { return asyncEngine_ ? *engineProject_ : project_; }
    void postEvent(EngineEvent const& event);
    void deliverMidi(std::uint8_t const* bytes, int count);
    void sendTrackMidi(Track const& track, std::uint8_t const* bytes, int count);
    void stopBody(bool first);
    void punchOut();
    void playFromPosition();
    void releaseHeldPads();
    double loopLength(Sequence const& s) const;

    Clock const* clock_;

    // Small UI state.
    std::optional<std::pair<std::string, std::string>> pendingMessage_;
    std::optional<Notice> notice_;
    std::optional<std::string> note_;

    // MIDI input ring and parser.
    std::unique_ptr<std::array<MidiPacket, kMidiInSlots>> midiIn_;
    std::atomic<std::uint32_t> midiInWrite_{0};
    std::atomic<std::uint32_t> midiInRead_{0};
    std::atomic<std::uint32_t> midiInDropped_{0};
    std::atomic<std::uint64_t> lastMidiInUs_{0};
    double midiMessageTime_ = 0;
    MidiInParser midiParser_;
    std::function<void(unsigned char const*, int)> midiHandler_;

    // Pad hits from the control surface.
    std::array<PadHit, kPadHitSlots> padHits_{};
    std::atomic<std::uint32_t> padHitWrite_{0};
    std::atomic<std::uint32_t> padHitRead_{0};
    std::atomic<bool> padFastPath_{false};
    std::array<std::atomic<std::uint8_t>, 16> padPressure_{};

    // Engine hand-off.
    bool asyncEngine_ = false;
    std::unique_ptr<Project> engineProject_;
    std::unique_ptr<AudioPool::Map> enginePool_;
    EngineParams engineParams_;
    EngineParams sentParams_;

    std::unique_ptr<std::array<Cmd, kCmdSlots>> cmdRing_;
    std::atomic<std::uint32_t> cmdWrite_{0};
    std::atomic<std::uint32_t> cmdRead_{0};
    std::deque<Cmd> overflow_;  // UI side: what did not fit while the audio side stalled
    std::uint64_t overflowDropped_ = 0;

    std::unique_ptr<std::array<EngineEvent, kEventSlots>> eventRing_;
    std::atomic<std::uint32_t> eventWrite_{0};
    std::atomic<std::uint32_t> eventRead_{0};
    std::atomic<std::uint32_t> eventsDropped_{0};
    std::uint32_t eventsReported_ = 0;

    std::array<EngineStatus, 3> statusSlots_{};
    std::uint32_t statusWriter_ = 0;
    mutable std::uint32_t statusReader_ = 1;
    mutable std::atomic<std::uint32_t> statusState_{2};
    mutable EngineStatus uiStatus_;
    mutable EngineStatus audioStatus_;

    std::atomic<std::uint64_t> passCounter_{0};
    std::array<JournalRecord, kJournalSlots> journal_{};
    std::atomic<std::uint32_t> journalCount_{0};
    std::uint64_t appliedSerial_ = 0;

    std::vector<RetiredPool> retiredPools_;
    std::vector<TakeEntry> takeList_;
    bool pushFailed_ = false;
    std::uint64_t lastPublishUs_ = 0;

    Project& project_;
    SampleAudio startAudio_;
    std::string startName_;
    AudioPool pool_;

    Sampler sampler_;
    SongPlayer songPlayer_;
    MidiOutRef midiOutRef_;
    MidiSink midiSink_;

    std::vector<std::uint8_t> midiSyncBytes_;

    RoutingSink routing_;
    EraseSink eraseSink_;
    AutomationSink automationSink_;

    Sequencer sequencer_;
    Recorder recorder_;
    Transport transport_;
    std::uint64_t blockTime_ = 0;
    MidiSyncState sync_;
    std::array<HeldStep, 16> heldSteps_{};

    // Input history and scope.
    std::vector<float> inputHistory_;  // stereo frames
    std::uint64_t historyFrames_ = 0;
    std::atomic<std::uint64_t> historyWrite_{0};
    std::array<std::array<float, kScopeFrames>, 2> scope_{};
    std::atomic<int> scopeCount_{0};

    // Undo.
    std::vector<UndoStep> undoHistory_;
    std::vector<UndoStep> redoHistory_;
    std::optional<OpenStep> openStep_;
    std::uint64_t lastStepKey_ = 0;
    std::uint64_t editCount_ = 0;
    mutable std::uint64_t keySerial_ = 0;

    AppLocks locks_;
};

template <class F>
void App::eng(F const& action) {
    ReadLock hold(locks_);
    if (asyncEngine_) {
        if (locks_.edited.load(std::memory_order_acquire) || tEditOpen > 0 || tUiEdit)
            publish();
        sendParams();
        pushCmd(Cmd(action));
    } else {
        engineParams_ = sentParams_ = makeParams();
        action(*this);
        applyEngineEvents();
    }
}

template <class F>
void App::engNoProject(F const& action) {
    ReadLock hold(locks_);
    if (asyncEngine_)
        pushCmd(Cmd(action));
    else
        action(*this);
}

}  // namespace orvl
