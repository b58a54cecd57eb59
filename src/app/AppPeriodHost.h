#pragma once
// The App as the audio thread's period loop sees it.

#include "app/App.h"
#include "engine/AudioLoop.h"

namespace orvl {

class Audio;

// Opens the audio device for the App: its period host, and the speaker's
// check of the live microphone under the UI lock.
bool openAudio(Audio& audio, App& app);

class AppPeriodHost final : public PeriodHost {
public:
    explicit AppPeriodHost(App& app) : app_(app) {}

    std::uint8_t recordSource() override { return app_.engineParams().recordInput; }
    void feedInput(std::uint8_t source, float const* left, float const* right, int frames) override {
        app_.feedInput(source, left, right, frames);
    }
    void setLatency(long outDelay, long roundTrip) override {
        app_.audioPass.outputDelayFrames.store(static_cast<int>(outDelay), std::memory_order_relaxed);
        app_.audioPass.roundTripFrames.store(static_cast<int>(roundTrip), std::memory_order_relaxed);
    }
    void advance(unsigned frames, unsigned rate) override { app_.advance(frames, rate); }
    void renderPeriod(float* left, float* right, int frames, float* const* usbOut) override {
        app_.renderPeriod(left, right, frames, usbOut);
    }
    int activeVoices() override { return app_.sampler().activeVoices(); }
    LockFigures takeLockFigures() override {
        AppLocks& l = app_.locks();
        LockFigures f;
        f.waitMaxUs = l.renderWaitMaxUs.exchange(0, std::memory_order_relaxed);
        f.longHolds = l.longHolds.exchange(0, std::memory_order_relaxed);
        f.holdMaxUs = l.longHoldMaxUs.exchange(0, std::memory_order_relaxed);
        f.copies = l.copies.exchange(0, std::memory_order_relaxed);
        f.copyMaxUs = l.copyMaxUs.exchange(0, std::memory_order_relaxed);
        f.swapMaxUs = l.swapMaxUs.exchange(0, std::memory_order_relaxed);
        return f;
    }
    double tempo() override {
        app_.locks().lockEngineTimed();
        double const t = app_.sequencer().currentBpm();
        app_.locks().engineMutex.unlock();
        return t;
    }

private:
    App& app_;
};

}  // namespace orvl
