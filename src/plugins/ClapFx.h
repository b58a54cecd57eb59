#pragma once
// One running instance of a listed plug-in, as racks, instrument buses and
// offline renders own it: fed parameter and note events, run block by block
// on the thread that renders it, stopped on failure, bad output or overload.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugins/ClapHost.h"
#include "plugins/FxPlugin.h"
#include "plugins/PortScratch.h"

namespace orvl {

// The queue of events for the next block: fixed capacity, never grows.
class ClapEvents {
public:
    static constexpr std::size_t kSlotBytes = 56;
    static constexpr std::size_t kReserve = 128;  // slots kept for note-offs

    explicit ClapEvents(std::size_t capacity);

    void setValue(std::uint32_t paramId, double value);
    void noteOn(int key, float velocity, std::uint32_t frame);
    void noteOff(int key, std::uint32_t frame);

    // Retimes note-offs ahead of re-strikes, sorts by time (stable) and
    // clamps every time below `frames`.
    void prepare(std::uint32_t frames);
    void toMidi();
    void clear() { count_ = 0; }
    // Moves the parameter values out of the queue (the rest keeps its order)
    // into a list of their own, for a flush; the list holds until the next
    // prepare or take.
    clap_input_events_t const* takeValues();
    std::size_t taken() const { return taken_; }
    bool holdsValues() const;

    std::size_t size() const { return count_; }
    std::size_t capacity() const { return capacity_; }
    clap_event_header_t header(std::size_t i) const;
    clap_input_events_t const* list() const { return &list_; }

private:
    unsigned char* slot(std::size_t i) { return bytes_.data() + i * kSlotBytes; }
    unsigned char const* slot(std::size_t i) const { return bytes_.data() + i * kSlotBytes; }
    std::size_t free() const { return capacity_ - count_; }

    std::vector<unsigned char> bytes_;
    std::vector<unsigned char> swap_;
    std::vector<std::uint64_t> order_;
    std::size_t capacity_;
    std::size_t count_ = 0;
    std::size_t taken_ = 0;
    clap_input_events_t list_{};
    clap_input_events_t takenList_{};
};

class ClapFx {
public:
    static std::unique_ptr<ClapFx> create(FxPlugin const& plugin, double sampleRate, int maxFrames);
    ~ClapFx();
    ClapFx(ClapFx const&) = delete;
    ClapFx& operator=(ClapFx const&) = delete;

    void process(float* left, float* right, int frames, SongPos const& pos, float const* sideLeft,
                 float const* sideRight);
    void setValue(std::uint32_t paramId, double value) { events->setValue(paramId, value); }
    void noteOn(int key, float velocity, std::uint32_t frame) { events->noteOn(key, velocity, frame); }
    void noteOff(int key, std::uint32_t frame) { events->noteOff(key, frame); }
    void allNotesOff() { events->noteOff(-1, 0); }
    bool loadState(std::string const& blob);
    bool saveState(std::string& out) const;
    // On the thread that renders the instance.
    std::uint32_t tailFrames() const;
    void stopProcessing();

    FxPlugin const* plugin = nullptr;
    clap_plugin_t const* instance = nullptr;
    bool active = false;
    bool processing = false;
    bool stopped = false;
    bool notesAsMidi = false;
    bool stateLoadFailed = false;
    bool valuesSent = false;  // the values it was made with reached it, ahead of or in its first block
    double sampleRate = 48000.0;
    std::unique_ptr<PortScratch> ports;
    std::unique_ptr<ClapEvents> events;
    std::vector<float> inL, inR;
    std::vector<float> monoIn;
    std::vector<float> sideL, sideR;
    double guardBusy = 0.0, guardSpan = 0.0;
    double shareBusy = 0.0, shareSpan = 0.0;
    // Written on the audio side, read by the running-plug-ins report.
    std::atomic<float> cpuShare{0.0f};
    std::atomic<std::int32_t> cpuEpoch{0};
    std::atomic<bool> cpuValid{false};
    std::uint64_t memBytes = 0;

private:
    ClapFx() = default;
    void passBlock(float* left, float* right, int frames) const;
    // The values queued for a new instance through the plug-in's flush, ahead of its
    // first block; true when they must ride in that block instead (no flush).
    bool sendFirstValues();
    void account(double seconds, int frames);

    int maxFrames_ = 0;
    clap_plugin_params_t const* params_ = nullptr;
};

}  // namespace orvl
