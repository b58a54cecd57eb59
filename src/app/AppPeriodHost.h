#pragma once
// The engine as the audio thread's period loop sees it.

#include "app/App.h"
#include "app/Engine.h"
#include "engine/AudioLoop.h"

namespace orvl {

class Audio;

// Opens the audio device for the App: its engine's period host, and the
// speaker's check of the live microphone under the UI lock.
bool openAudio(Audio& audio, App& app);

class AppPeriodHost final : public PeriodHost {
public:
    AppPeriodHost(Engine& engine, AppLocks& locks) : engine_(engine), locks_(locks) {}

    std::uint8_t recordSource() override { return engine_.params().recordInput; }
    void feedInput(std::uint8_t source, float const* left, float const* right, int frames) override {
        engine_.feedInput(source, left, right, frames);
    }
    void setLatency(long outDelay, long roundTrip) override {
        engine_.audioPass.outputDelayFrames.store(static_cast<int>(outDelay), std::memory_order_relaxed);
        engine_.audioPass.roundTripFrames.store(static_cast<int>(roundTrip), std::memory_order_relaxed);
    }
    void advance(unsigned frames, unsigned rate) override { engine_.advance(frames, rate); }
    void renderPeriod(float* left, float* right, int frames, float* const* usbOut) override {
        engine_.renderPeriod(left, right, frames, usbOut);
    }
    int activeVoices() override { return engine_.renderedVoices(); }
    LockFigures takeLockFigures() override {
        LockFigures f;
        f.waitMaxUs = locks_.renderWaitMaxUs.exchange(0, std::memory_order_relaxed);
        f.longHolds = locks_.longHolds.exchange(0, std::memory_order_relaxed);
        f.holdMaxUs = locks_.longHoldMaxUs.exchange(0, std::memory_order_relaxed);
        f.copies = locks_.copies.exchange(0, std::memory_order_relaxed);
        f.copyMaxUs = locks_.copyMaxUs.exchange(0, std::memory_order_relaxed);
        f.swapMaxUs = locks_.swapMaxUs.exchange(0, std::memory_order_relaxed);
        return f;
    }
    double tempo() override {
        locks_.lockEngineTimed();
        double const t = engine_.sequencer().currentBpm();
        locks_.engineMutex.unlock();
        return t;
    }

private:
    Engine& engine_;
    AppLocks& locks_;
};

}  // namespace orvl
