#pragma once
// The sound engine: an event sink that turns notes into voices and renders
// them, block by block, through the track channels, submixes, returns and
// output pairs into the main output. Everything the audio thread touches is
// allocated here or by syncFx under the engine mutex; a block allocates
// nothing and waits for nothing.

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/AudioWorkers.h"
#include "engine/FileStream.h"
#include "engine/FlexBeat.h"
#include "engine/FxCache.h"
#include "engine/FxRack.h"
#include "engine/LevelMeter.h"
#include "engine/MainCompDsp.h"
#include "engine/MixTapRing.h"
#include "engine/Voice.h"
#include "engine/VoiceManager.h"
#include "engine/WarpStretch.h"
#include "model/AudioPool.h"
#include "model/FxTargets.h"
#include "model/Project.h"
#include "settings/PlaySettings.h"
#include "sequencer/EventSink.h"

namespace orvl {

class Sampler final : public EventSink {
public:
    static constexpr int kBlock = 256;
    static_assert(kBlock <= MixTapRing::kMaxBlock, "a block goes into the mix tap in one write");
    static constexpr int kWaitingMax = 256;
    static constexpr std::size_t kInstNotesMax = 512;
    static constexpr int kMaxLayers = 16;
    static constexpr std::uint32_t kChokeFrames = VoiceManager::kChokeFrames;
    static constexpr std::uint8_t kNoTrack = 255;
    static constexpr int kWarpUnits = 16;
    static Pad const kKeygroupPad;

    struct Buf {
        float l[kBlock] = {};
        float r[kBlock] = {};
        bool touched = false;
        void clear() {
            if (!touched)
                return;
            std::fill(std::begin(l), std::end(l), 0.0f);
            std::fill(std::begin(r), std::end(r), 0.0f);
            touched = false;
        }
    };
    using StripMeter = LevelMeter;

    struct ChanBus {
        Buf buf;
        float level = 1.0f;
        float pan = 0.0f;
        float sends[4] = {};
        std::uint8_t outDest = 2;
        std::uint8_t outSub = 0;
        std::uint8_t outBits = 3;
        bool active = false;
        bool flex = false;
        LevelMeter meters[2];  // before the inserts and after the strip
        LevelMeter sides[2];   // left and right after the strip
        FxRack<4> rack;
    };
    struct SubBus {
        Buf buf;
        float level = 1.0f;
        float pan = 0.0f;
        float gain = 1.0f;
        std::uint8_t outSub = 0;
        std::uint8_t outBits = 3;
        bool muted = false;
        bool flexFed = false;
        float muteGain = 1.0f;
        bool muteGainSet = false;
        LevelMeter meters[2];  // before the inserts and after the strip
        LevelMeter sides[2];   // left and right after the strip
        FxRack<4> rack;
    };
    struct OutBus {
        Buf buf;
        float level = 1.0f;
        float pan = 0.0f;
        LevelMeter meters[2];  // before the inserts and after the strip
        LevelMeter sides[2];   // left and right after the strip
        FxRack<4> rack;
    };
    struct ReturnBus {
        Buf buf;
        float level = 1.0f;
        float pan = 0.0f;
        float gain = 1.0f;
        bool muted = false;
        std::uint8_t destKind = 2;
        std::uint8_t destSub = 0;
        std::uint8_t destBits = 3;
        float muteGain = 1.0f;
        bool muteGainSet = false;
        LevelMeter meters[2];  // before the inserts and after the strip
        LevelMeter sides[2];   // left and right after the strip
        FxRack<2> rack;
    };
    struct ProgBus;
    struct PadBus {
        Buf buf;
        std::uint32_t programId = 0;
        std::int32_t pad = -1;
        std::uint8_t track = kNoTrack;
        std::uint8_t outDest = 0;
        std::uint8_t outSub = 0;
        std::uint8_t outBits = 3;
        float level = 1.0f;
        float pan = 0.0f;
        float sends[4] = {};
        bool seen = true;
        bool flexOut = false;
        ProgBus* progBus = nullptr;
        bool ran = false;
        float peak = 0.0f;
        FxRack<4> rack;
    };
    struct ProgBus {
        Buf buf;
        std::uint8_t track = kNoTrack;
        bool seen = true;
        float level = 1.0f;
        float pan = 0.0f;
        float sends[4] = {};
        bool ran = false;
        LevelMeter meters[2];  // before the inserts and after the strip
        LevelMeter sides[2];   // left and right after the strip
        FxRack<4> rack;
    };
    // A plug-in program's instrument: its own block, added with a 5 ms mute
    // fade into the program bus (`dest`) or later into a channel or the main mix.
    struct InstBus {
        Buf out;
        std::unique_ptr<ClapFx> inst;
        std::string id;
        std::vector<std::pair<std::uint32_t, double>> sent;
        bool seen = false;
        float gain = 1.0f;
        std::string preset;
        std::uint32_t rate = 0;
        std::string state;
        std::deque<std::uint64_t> known;
        Buf* dest = nullptr;
        std::int8_t trackIndex = -1;
        bool audible = false;
        bool stickyMuted = false;
    };
    // An instrument made ahead of a publish, outside the engine lock.
    struct ReadyInst {
        std::string id;
        std::unique_ptr<ClapFx> inst;
        std::string preset;
        std::uint32_t rate = 0;
    };
    struct ProgState {
        std::uint32_t programId = 0;
        Program const* program = nullptr;
        bool anyPadSolo = false;
        bool muted = false;
    };
    // A Note Off hit held until its key-up. It names its program by id: a
    // publish may swap in a new project copy and free the one it was hit in.
    struct Waiting {
        std::uint32_t owner = 0;
        std::uint32_t programId = 0;
        NoteEvent event;
        std::uint64_t serial = 0;
        std::uint32_t cycle = 0;
    };
    struct InstNote {
        std::uint32_t trackId = 0;
        std::uint32_t programId = 0;
        std::uint16_t note = 0;
    };
    struct Beep {
        float frequency = 1000.0f;
        float amplitude = 0.0f;
        float phase = 0.0f;
        std::int32_t length = 1;
        std::int32_t remaining = 0;
        std::int32_t delay = 0;
    };
    // The metronome click the sequencer asked for.
    struct Click {
        float hz = 0.0f;
        float phase = 0.0f;
        std::uint32_t startFrame = 0;
        float level = 0.0f;
        std::uint32_t length = 0;
        std::uint32_t remaining = 0;
    };
    // The program buses a project needs and a few facts per track index.
    struct BusPlan {
        std::vector<std::pair<std::uint8_t, std::uint32_t>> pairs;
        std::map<std::uint32_t, std::uint8_t> trackIds;
        std::map<std::uint32_t, std::uint8_t> progTracks;
        std::array<bool, 128> used{};
        std::array<bool, 128> flexSel{};
    };
    // Where a voice's frames go, found when it starts and again whenever the
    // buses change, so that no block looks it up: its pad bus, program bus,
    // track channel or the main mix, and the job of its program (-1: the
    // block renders it itself).
    struct VoiceRoute {
        Buf* buf = nullptr;
        std::int32_t job = -1;
    };
    // One program's share of a block, run by the audio thread or a worker.
    struct ProgJob {
        std::uint32_t programId = 0;
        std::vector<PadBus*> jobPads;
        std::vector<ProgBus*> jobProgs;
        std::vector<std::pair<Voice*, Buf*>> jobVoices;  // capacity: the voice count
        InstBus* jobInst = nullptr;
    };

    static std::uint64_t padBusKey(unsigned track, std::uint32_t programId, unsigned tag) {
        return static_cast<std::uint64_t>(track) << 56 | static_cast<std::uint64_t>(programId) << 16 | tag;
    }
    static std::uint64_t progBusKey(unsigned track, std::uint32_t programId) {
        return static_cast<std::uint64_t>(track) << 32 | programId;
    }

    // The pool map must outlive the engine (the App swaps in newer copies).
    Sampler(AudioPool const& pool, unsigned rate, int voices);
    Sampler(AudioPool::Map const& pool, unsigned rate, int voices);
    Sampler(Sampler const&) = delete;
    Sampler& operator=(Sampler const&) = delete;

    // --- event sink (the rendering thread) --------------------------------------
    void noteOn(Track const& track, Program const* program, NoteEvent const& event) noexcept override;
    void noteOff(Track const& track, Program const* program, unsigned short note) noexcept override;
    void setEventFrame(unsigned frame) noexcept override { eventFrame = frame; }
    void playPad(std::uint32_t owner, Program const* program, Pad const& pad, NoteEvent const& event,
                 bool fromRelease, bool keygroup, int index) noexcept;
    void playKeygroups(std::uint32_t owner, Program const* program, NoteEvent const& event, bool fromRelease) noexcept;
    void release(std::uint32_t owner, unsigned short note) noexcept;
    // Plays a region of a pool sample outside any program; the previous audition fades.
    void auditionRegion(std::uint32_t sampleId, PlayRegion const& region, bool hold, bool reverse, float level) noexcept;
    // Audition voices: a 192-frame fade, a new level, or an end at once.
    void stopAudition() noexcept;
    void setAuditionLevel(float level) noexcept;
    void killAudition() noexcept;
    bool muted(Voice& v) noexcept;

    // --- rendering (the rendering thread, under the engine mutex) ---------------
    void renderBlock(float* left, float* right, int frames, float* const* usbOut) noexcept;
    void voiceStep(Voice& voice, Buf& buf, int frames) noexcept;
    // voiceStep for each pair of a list; by runs, the filters of voices of
    // one type run side by side (see renderVoices) and the buses sum in the
    // list's order all the same.
    void voiceSteps(std::pair<Voice*, Buf*> const* list, std::size_t count, int frames) noexcept;
    // A stretched voice's frames; the frames rendered (the voice may end and free its unit).
    int stretchStep(Voice& voice, float* left, float* right, int frames, float gainLeft, float gainRight) noexcept;
    // A strip's insert rack over its buffer; false when the rack left the block alone
    // because it is empty or its tail has rung out and its input was silent.
    template <std::size_t N>
    bool runInserts(FxRack<N>& rack, Buf& buf, int frames, bool inputLive) noexcept {
        if (!inputLive && rack.idle())
            return false;
        rack.process(buf.l, buf.r, frames, fxCtx, inputLive);
        buf.touched = buf.touched || rack.anyActive;
        return rack.anyActive;
    }
    void runMainInserts(float* left, float* right, int frames) noexcept;

    // Per-program jobs of a block.
    void buildJobs();
    void jobRun(ProgJob& job, int frames) noexcept;
    void padStep(PadBus& bus, int frames) noexcept;
    void progStep(ProgBus& bus, int frames) noexcept;
    static void runJob(void* engine, int index) noexcept;

    // --- structure (the UI thread; syncFx under the engine mutex) ---------------
    // Which program buses a project needs: reads the project only.
    static BusPlan planBuses(Project const& project);
    void prepareFx(Project const& project);
    void syncFx(Project const& project, double tempo);
    // Project replacement: every instance retires and every bus goes.
    void resetFx();
    // Instances given up by racks and the cache join `handover`, which the audio
    // side stops at its next block; those it stopped move to `stopped`.
    void retireToAudio();
    // Audio side, before a block: stops what the UI thread handed over.
    void stopHandover() noexcept;
    // UI thread, outside the engine lock: destroys what the audio side stopped.
    void freeStopped() { stopped.clear(); }
    // Before a save: the running plug-ins' states into the project's slots.
    // The UI thread, without the engine mutex: a plug-in may take long to save
    // while the audio thread keeps rendering it. Only the UI thread changes the
    // racks and buses this reads, and the audio side never reads what it writes.
    void captureFxState(Project& project) const;
    // Instrument buses: the UI thread under the engine lock (sync, own), the
    // rendering thread (step, into, programMuted).
    void syncInstrument(Program const& program);
    static void ownState(InstBus& bus, std::string const& text);
    void instStep(InstBus& bus, std::uint32_t programId, int frames) noexcept;
    void instInto(InstBus& bus, std::uint32_t programId, Buf& into, int frames) noexcept;
    bool programMuted(std::uint32_t programId, bool& stickyMuted) const noexcept;
    // Every strip's level, pan and sends from the project (the running buses keep everything else).
    void copyLevels(Project const& project) noexcept;
    // Every sound stops at once.
    void stopAll() noexcept;
    void setMuteType(TrackMuteType type) noexcept { muteType = type; }
    // The programs the mute view reads, from `project`: each block renews it, and
    // whoever points the sampler at another project renews it at once, since the
    // notes started before the next block would read the old project's programs.
    void refreshProgramTable() noexcept;
    // A rate of 0 would give voices that never end: refused.
    bool setOutputRate(unsigned hz) noexcept;
    // Counts the voices; under the engine mutex, since a replace of the project stops them under it.
    int activeVoices() const noexcept;

    // --- members, in the order the engine builds them ---------------------------
    std::array<ProgState, 64> progStates{};
    std::uint64_t progStateCount = 0;
    bool anyTrackSolo = false;
    bool anyProgSolo = false;
    std::atomic<FileStream*> fileStream{nullptr};
    std::array<std::pair<std::uint32_t, std::uint64_t>, 128> sampleIndexCache{};
    bool usesMultiOut = false;
    std::int32_t soloReturn = -1;
    flex::Processor flex;
    Buf flexBuf;
    Buf mainBuf;
    bool flexTracks = false;
    bool playing = false;
    double songBeats = 0.0;
    std::uint8_t sigNum = 4, sigDen = 4;
    std::vector<ChanBus> chanBuses;
    std::array<SubBus, 8> subBuses{};
    std::array<OutBus, 8> outBuses{};
    LevelMeter mixMeters[2];
    float mainLevel = 1.0f, mainPan = 0.0f;
    std::array<StripMeter, 128> chanMetersA{};
    BusPlan pendingPlan;
    BusPlan appliedPlan;
    Project const* pendingFor = nullptr;
    std::unordered_map<std::uint32_t, std::uint8_t> trackIndex;
    std::unordered_map<std::uint32_t, std::uint8_t> progFirstTrack;
    std::set<std::uint64_t> liveKeys;
    std::vector<Waiting> waiting;
    std::uint64_t noteSerial = 0;
    std::int64_t cycleOverride = -1;
    std::uint32_t shownProgram = 0;
    std::array<StripMeter, 128> chanMetersB{};
    LevelMeter outMeters[2];
    MixTapRing mixTap;
    AudioPool::Map const* pool;  // not owned
    Project* project = nullptr;  // not owned
    MainCompDsp mainComp;
    std::uint32_t compRate = 0;
    Sequence const* sequence = nullptr;  // the sequencer's current one
    TrackMuteType muteType = 0;
    std::uint32_t bendProgram = 0;
    double bendSemitones = 0.0;
    std::uint32_t rate;
    std::vector<Voice> voices;
    std::vector<std::unique_ptr<WarpStretch>> warpPool;  // lent to voices that warp by stretching
    std::uint64_t voiceSerial = 0;
    std::uint32_t rng = 0x2545F491u;
    std::array<std::int32_t, 256> noteCycle{};
    bool noteCycleFlag = false;
    std::vector<std::pair<Voice*, Buf*>> directVoices;  // a block's voices outside the jobs; capacity: the voice count
    std::vector<VoiceRoute> routes;                      // one per voice
    std::vector<std::pair<Voice*, Buf*>> blockVoices;    // the jobs' voices when they all run here; the same capacity
    Beep beep;
    std::uint32_t eventFrame = 0;
    VoiceManager voiceChoice;  // over voices, at eventFrame
    double tempo = 120.0;  // the effect context's tempo
    std::map<std::uint64_t, std::unique_ptr<PadBus>> padBuses;
    std::map<std::uint64_t, std::unique_ptr<ProgBus>> progBuses;
    std::vector<PadBus*> padOrder;
    std::vector<std::pair<std::uint32_t, ProgBus*>> progOrder;
    std::vector<ProgJob> jobs;
    std::unordered_map<std::uint32_t, std::size_t> jobIndex;
    bool jobsFlag = false;
    std::int32_t jobFrames = 0;
    std::int32_t jobHelpers = 2;
    AudioWorkers* workers = nullptr;  // the process's pool for the live engine; null offline
    std::array<float, 128> padPeaks{};
    std::array<float, 128> padBusPeaks{};
    std::array<bool, 128> padLit{};
    std::array<ReturnBus, 4> returnBuses{};
    std::vector<InstNote> instNotes;
    SidechainBuses scBuses;
    FxCache fxCache;
    FxCtx fxCtx;
    FxRack<4> mainRack;
    std::map<std::uint32_t, std::unique_ptr<InstBus>> instBuses;
    std::map<std::uint32_t, ReadyInst> readyInsts;  // the UI thread's alone
    std::vector<std::unique_ptr<ClapFx>> instRetired;
    std::vector<std::unique_ptr<ClapFx>> handover;
    std::atomic<std::uint64_t> handoverAsked{0};
    std::atomic<std::uint64_t> handoverDone{0};
    std::vector<std::unique_ptr<ClapFx>> stopped;  // the UI thread's alone

    // What the App reads and sets besides the engine's own members.
    std::atomic<unsigned> outputRate{44100};
    Click click;
    std::atomic<bool> flexSwitch[2] = {false, true};
    std::atomic<int> flexSlot[2] = {0, 0};
    std::atomic<float> flexAmount{1.0f};
    std::atomic<std::uint64_t> voiceStarts{0};
    // Voices frame by frame (Voice::renderFrames, emitFrames) instead of by
    // runs: the reference the tests and benchmarks hold the runs to.
    bool voicesByFrames = false;
    std::atomic<std::uint64_t> stopAllCount{0};
    // The main compressor's meters in dB: input left and right, output left and right, gain reduction.
    float meters[5] = {-100.0f, -100.0f, -100.0f, -100.0f, 0.0f};

private:
    int flexSlotSeen_[2] = {0, 0};
    // Sends the slot's values the bus has not sent, and the default of one the slot dropped.
    static void sendValues(InstBus& bus, FxSlot const& slot);
    // Adds the bus's block with the mute fade toward the program's current state.
    void instAdd(InstBus& bus, std::uint32_t programId, Buf& into, int frames) noexcept;
    void runFlex(float* left, float* right, int frames) noexcept;
    // A voice's block around its frames: mute, warp sync, start delay and
    // gains (the frames to render, 0 for none, from `offset` of the buffer);
    // then the event frames moved on by those done (done < 0: none rendered),
    // the buffer touched and the pad's peak.
    int stepBegin(Voice& v, int frames, int& offset, float& gainLeft, float& gainRight) noexcept;
    void stepEnd(Voice& v, Buf& buf, int done) noexcept;
    // The neutral pad and layer of auditions, made once: building them per
    // call would allocate on the audio thread.
    Pad auditionPad_;
    Layer auditionLayer_;

    VoiceRoute routeOf(Voice const& v) noexcept;
    // Every voice's route anew, after the buses or jobs changed.
    void reroute() noexcept;
    void route(std::uint8_t kind, std::uint8_t number, std::uint8_t sides, Buf const& from, int frames) noexcept;
    Buf& channelOrMain(unsigned track) noexcept;
    Sample const* findSample(std::uint32_t id) noexcept;
    // Pan law, a 5 ms mute ramp toward `target`, sends; the block's output peak.
    // With `sides` the left and right peaks too.
    float mixStrip(Buf& buf, float level, float pan, float const* sends, int frames, float& gain, bool& gainSet,
                   float target, float* sides = nullptr) noexcept;
    // One metered strip of the block: a rack still ringing wakes it; a silent or held strip
    // meters silence and answers false, else its inserts and mixStrip run, metered before and after.
    template <class Strip>
    bool meteredStrip(Strip& strip, float const* sends, float& gain, bool& gainSet, float target, bool held,
                      int frames, unsigned meterRate) noexcept;
};

// A mixer automation event reaches the running strips at once; the project
// already holds the value. trackIndex is the event's track in its sequence.
void automateMixer(Sampler& engine, Project const& project, FxTargets const* targets, int trackIndex,
                   AutoEvent const& event) noexcept;

}  // namespace orvl
