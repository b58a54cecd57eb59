#pragma once
// The live sampler as far as the App drives it so far: an event sink that
// sounds nothing yet, with the settings and counters the App hands it or
// reads back. The voices, effects and rendering join it later.

#include <atomic>
#include <cstdint>

#include "model/AudioPool.h"
#include "model/Project.h"
#include "screens/browse/PlaySettings.h"
#include "sequencer/EventSink.h"

namespace orvl {

class Sampler final : public EventSink {
public:
    // The metronome click the sequencer asked for, rendered by the voices.
    struct Click {
        float hz = 0.0f;
        float phase = 0.0f;
        std::uint32_t startFrame = 0;
        float level = 0.0f;
        std::uint32_t length = 0;
        std::uint32_t remaining = 0;
    };

    Sampler(AudioPool& pool, unsigned rate, unsigned block) : pool(&pool.map()), blockFrames(block) {
        outputRate.store(rate, std::memory_order_relaxed);
    }

    void noteOn(Track const&, Program const*, NoteEvent const&) override {}
    void noteOff(Track const&, Program const*, unsigned short) override {}

    // Effect instances for a project: bound to the copy it plays, prepared
    // for a copy about to be handed over, or all dropped.
    void syncFx(Project const&, double /*tempo*/) {}
    void prepareFx(Project const&) {}
    void resetFx() {}
    // Every sound stops.
    void stopAll() { stopAllCount.fetch_add(1, std::memory_order_relaxed); }
    void setMuteType(TrackMuteType type) { muteType = type; }
    void setOutputRate(unsigned rate) {
        if (rate != 0)
            outputRate.store(rate, std::memory_order_relaxed);
    }
    int activeVoices() const { return 0; }

    Project* project = nullptr;                  // not owned
    AudioPool::Map const* pool;                  // not owned
    Sequence const* sequence = nullptr;          // the sequencer's current one
    std::atomic<unsigned> outputRate{44100};
    unsigned blockFrames;
    TrackMuteType muteType = 0;
    Click click;
    std::atomic<bool> flexSwitch[2] = {false, true};
    std::atomic<int> flexSlot[2] = {0, 0};
    std::atomic<float> flexAmount{1.0f};
    std::atomic<std::uint64_t> voiceStarts{0};
    std::atomic<std::uint64_t> stopAllCount{0};
    float meters[4] = {-100.0f, -100.0f, -100.0f, -100.0f};
};

}  // namespace orvl
