#pragma once
// The engine face: one object owns what plays (the sampler, the pad player,
// the sequencer with its recorder, transport and song player, the routing of
// their events, the MIDI sync and the input taps) and is reached through
// commands in and status out.
//
// Threads: the audio entries (advance, renderPeriod, feedInput, writeStatus)
// run on the audio thread under the engine mutex and are noexcept; commands
// run there, first in each advance, with the engine as their argument. The
// UI side pushes commands (EngineLink), takes the status and the engine
// events, and, under the engine mutex, repoints the engine at a new copy of
// the project. Before the copies start the engine plays the UI's own project
// in place, the UI's parameters and events taken each pass under the UI lock.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/AppLocks.h"
#include "app/AudioPassState.h"
#include "app/EngineLink.h"
#include "app/EraseSink.h"
#include "engine/EngineParams.h"
#include "engine/EngineStatus.h"
#include "engine/InputTaps.h"
#include "engine/PadPlayer.h"
#include "engine/Sampler.h"
#include "model/AudioPool.h"
#include "model/Project.h"
#include "platform/Clock.h"
#include "platform/MidiInParser.h"
#include "platform/MidiOutRef.h"
#include "sequencer/AutomationSink.h"
#include "sequencer/EngineIds.h"
#include "sequencer/MidiSink.h"
#include "sequencer/MidiSyncState.h"
#include "sequencer/Recorder.h"
#include "sequencer/RoutingSink.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SongPlayer.h"
#include "sequencer/Transport.h"

namespace orvl {

class SampleRecorder;

class Engine {
public:
    using Cmd = EngineLink::Cmd;

    // What the engine reads and feeds outside itself.
    struct Links {
        Project& uiProject;  // played in place until the copies start
        AudioPool const& pool;
        AppLocks& locks;
        Clock const& clock;
        SampleRecorder& takes;             // the sample recorder the input (or the output) feeds
        std::atomic<bool> const& takeArmed;  // while set, the frames go to it
        // In place only, under the UI lock: the UI's parameters before a pass
        // and its taking in of the engine's events after it.
        std::function<EngineParams()> inPlaceParams;
        std::function<void()> inPlaceEvents;
    };

    explicit Engine(Links links);
    Engine(Engine const&) = delete;
    Engine& operator=(Engine const&) = delete;

    // --- the audio entries ----------------------------------------------------------
    // The commands, the pad hits and MIDI input, then the sequencer's block.
    void advance(unsigned frames, unsigned rate) noexcept;
    // The sampler's blocks of at most 256 frames into left and right (and the
    // 16 USB channels when given), the input heard through, the peaks, the status.
    void renderPeriod(float* left, float* right, int frames, float* const* usbOut) noexcept;
    // One read of an input: the history, the monitor and the sample recorder.
    void feedInput(std::uint8_t source, float const* left, float const* right, int frames) noexcept;
    // The status for the UI, once per period after the period was rendered.
    void writeStatus() noexcept;
    // The voices sounding when the last status was written, counted under the
    // engine mutex: the audio loop reads it after the period has let go of it,
    // while a replace of the project may be stopping the voices under it.
    int renderedVoices() const noexcept { return renderedVoices_.load(std::memory_order_relaxed); }

    // --- engine side (in commands and the entries) -----------------------------------
    EngineStatus makeStatus() const;
    // The MIDI sync's block and its messages sent.
    void syncBlock(unsigned frames, unsigned sampleRate);
    // Stop to the previous ports, the follower reset.
    void resetMidiSync(bool stopClock, bool resetSync, int previousPorts);
    // One chunk of MIDI input bytes of the ports in `ports`.
    void midiInputChunk(std::uint8_t ports, std::uint8_t const* bytes, int count, std::uint64_t timeUs);
    void restartFromTop();
    void stopBody(bool first);
    void engineStop() { stopBody(false); }
    void endSong();
    Project& engineSide() { return asyncEngine_ ? *engineProject_ : uiProject_; }
    Project const& engineSide() const { return asyncEngine_ ? *engineProject_ : uiProject_; }
    // A Q-Link slot's value as the engine plays it (its copy, its parameters), -1 when
    // it has none; under the engine mutex.
    double qlinkValue(int slot) const;
    std::uint64_t nowUs() const { return clock_.nowMicros(); }

    // --- UI side ---------------------------------------------------------------------------
    // The latest status: taken from the triple buffer once the copies run, made now before.
    EngineStatus const& status() const;
    bool pushCmd(Cmd const& cmd) { return link_.pushCmd(cmd); }
    // Reader threads: a chunk of MIDI input, a pad hit.
    bool pushMidiIn(std::uint8_t portMask, std::uint8_t const* bytes, int count, std::uint64_t timeUs) {
        return link_.pushMidiIn(portMask, bytes, count, timeUs);
    }
    bool pushPadHit(PadHit const& hit) { return link_.padHits.push(hit); }
    void setPadPressure(int pad, std::uint8_t value) { padPressure_[pad & 15].store(value, std::memory_order_relaxed); }
    std::uint8_t padPressure(int pad) const { return padPressure_[pad & 15].load(std::memory_order_relaxed); }
    // 25 seconds of input history at the engine's rate.
    void sizeInputHistory();
    // Under the engine mutex (or in place): the engine's ids of its sequences, and
    // the engine pointed at a project and pool with them found again.
    EngineIds noteEngineIds() const;
    void repointEngine(Project& target, AudioPool::Map const* pool, EngineIds const& ids);
    // A song that plays at one tempo takes the tempo its project holds now, so
    // that a change of it is heard without a restart.
    void followSongTempo();
    // The copies start: the engine's own project and pool from now on.
    void startCopies(std::unique_ptr<Project> project, std::unique_ptr<AudioPool::Map> pool);
    // Under the engine mutex: the next copy in, the previous one out (kept
    // for the caller to free outside the mutex).
    std::unique_ptr<Project> swapCopy(std::unique_ptr<Project> project, std::unique_ptr<AudioPool::Map> pool,
                                      SequencerIndex& index);
    // The copies let go of, before the App's parts are.
    void dropCopies();
    void setParams(EngineParams const& p) { params_ = p; }

    // --- the parts ---------------------------------------------------------------------------
    Sampler& sampler() { return sampler_; }
    Sampler const& sampler() const { return sampler_; }
    Sequencer& sequencer() { return sequencer_; }
    Sequencer const& sequencer() const { return sequencer_; }
    Recorder& recorder() { return recorder_; }
    Transport& transport() { return transport_; }
    Transport const& transport() const { return transport_; }
    SongPlayer& songPlayer() { return songPlayer_; }
    PadPlayer& pads() { return pads_; }
    PadPlayer const& pads() const { return pads_; }
    RoutingSink& routing() { return routing_; }
    AutomationSink& automationSink() { return automationSink_; }
    EraseSink& eraseSink() { return eraseSink_; }
    MidiSink& midiSink() { return midiSink_; }
    MidiOutRef& midiOut() { return midiOutRef_; }
    MidiSyncState& midiSync() { return sync_; }
    InputTaps const& inputTaps() const { return taps; }
    EngineLink& link() { return link_; }
    EngineLink const& link() const { return link_; }
    EngineParams const& params() const { return params_; }
    bool const& asyncEngine() const { return asyncEngine_; }  // the copies run: the engine has its own thread
    Project const* engineProject() const { return engineProject_.get(); }
    std::uint64_t lastMidiInUs() const { return lastMidiInUs_.load(std::memory_order_relaxed); }

    AudioPassState audioPass;  // the device's latencies, the output peaks and the period count
    std::atomic<unsigned> engineRate{44100};
    std::atomic<int> programChangeRequest{-1};  // a program change the MIDI input asked for
    InputTaps taps;  // filled by feedInput; the thru frames are added by the next render

private:
    static std::uint64_t midiDue(void* engine);
    void installCallbacks();
    void runCommands() noexcept;
    void drainPadHits();
    void drainMidiIn();
    void deliverMidi(std::uint8_t const* bytes, int count);
    void sendTrackMidi(Track const& track, std::uint8_t const* bytes, int count);
    void postEvent(EngineEvent const& event) { link_.postEvent(event); }
    double loopLength(Sequence const& s) const;
    // The hit serial of the oldest sounding voice; the largest value when none sounds.
    std::uint64_t oldestVoiceSerial() const;

    Project& uiProject_;
    AppLocks& locks_;
    Clock const& clock_;
    SampleRecorder& takes_;
    std::atomic<bool> const& takeArmed_;
    std::function<EngineParams()> inPlaceParams_;
    std::function<void()> inPlaceEvents_;

    bool asyncEngine_ = false;
    std::unique_ptr<Project> engineProject_;
    std::unique_ptr<AudioPool::Map> enginePool_;
    EngineParams params_;

    mutable EngineLink link_;  // mutable: status() takes from its triple buffer
    mutable EngineStatus uiStatus_;

    Sampler sampler_;
    SongPlayer songPlayer_;
    MidiOutRef midiOutRef_;
    MidiSink midiSink_;
    RoutingSink routing_;
    EraseSink eraseSink_;
    AutomationSink automationSink_;
    alignas(64) Sequencer sequencer_;  // from a line of its own: the pass reads it for every event
    Recorder recorder_;
    Transport transport_;

    std::uint64_t blockTime_ = 0;
    double midiMessageTime_ = 0;
    std::atomic<std::uint64_t> lastMidiInUs_{0};
    std::atomic<int> renderedVoices_{0};
    MidiInParser midiParser_;
    MidiSyncState sync_;
    std::array<std::atomic<std::uint8_t>, 16> padPressure_{};


    std::uint32_t peakRate_ = 0;
    float peakFall_ = 0.0f;

    PadPlayer pads_;
};

}  // namespace orvl
