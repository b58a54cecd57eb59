#pragma once
// The audio thread's period loop: once per device period it reads the
// captures, lets the host advance and render the period, converts the result
// to 16-bit samples for the codec and the USB output, writes them, keeps the
// USB streams in step with the computer's clock, recovers from device errors
// and keeps load figures. Nothing in a pass allocates, locks (besides what the
// host takes) or prints: log lines go into a ring the main loop drains.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "engine/AudioLoad.h"
#include "engine/Pcm.h"

namespace orvl {

// What the loop asks of the program around it (the App on the unit).
class PeriodHost {
public:
    struct LockFigures {
        std::uint64_t waitMaxUs = 0, longHolds = 0, holdMaxUs = 0, copies = 0, copyMaxUs = 0, swapMaxUs = 0;
    };
    virtual ~PeriodHost() = default;
    virtual std::uint8_t recordSource() = 0;  // 0 line, 1 USB, 2 the engine's output, 3 microphone
    virtual void feedInput(std::uint8_t source, float const* left, float const* right, int frames) = 0;
    virtual void setLatency(long outDelayFrames, long inLatencyFrames) = 0;
    virtual void advance(unsigned frames, unsigned rate) = 0;
    virtual void renderPeriod(float* left, float* right, int frames, float* const* usbOut) = 0;
    virtual int activeVoices() = 0;
    // Taken and zeroed by the two-second report.
    virtual LockFigures takeLockFigures() = 0;
    virtual double tempo() = 0;
};

// A ring of 16 log lines of up to 511 characters; a full ring drops lines.
class LogRing {
public:
    static constexpr int kSlots = 16;
    static constexpr int kChars = 512;
    // Audio thread: formats and queues one line.
    void line(char const* format, ...) __attribute__((format(printf, 2, 3)));
    // Main loop: the next line into out (at least kChars), false when empty.
    bool take(char* out);
    std::uint32_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    std::array<std::array<char, kChars>, kSlots> slots_{};
    std::atomic<std::uint32_t> write_{0};
    std::atomic<std::uint32_t> read_{0};
    std::atomic<std::uint32_t> dropped_{0};
};

class AudioLoop {
public:
    static constexpr float kSpeakerGain = 0.5957f;          // about -4.5 dB
    static constexpr float kGainGlide = 0.0011337869f;      // 1/882 per frame
    static constexpr std::int64_t kNominalPitch = 1000000;  // parts per million
    static constexpr std::int64_t kReportNs = 2000000000;

    // Everything the thread reads, set before it starts.
    PeriodHost* host = nullptr;
    Pcm* out = nullptr;
    PcmOpener* opener = nullptr;
    char const* deviceName = "default";
    unsigned periodFrames = 128;
    unsigned rate = 44100;
    bool usbInPitchControl = false;
    bool usbOutPitchControl = false;
    AudioLoad* load = &res::audio();

    std::atomic<bool> running{false};
    std::atomic<bool> threadAlive{false};
    std::atomic<Pcm*> captureLive{nullptr};
    std::atomic<Pcm*> usbCaptureLive{nullptr};
    std::atomic<Pcm*> usbOut{nullptr};
    std::atomic<bool> usbOutActive{false};
    std::atomic<int> usbOutChannels{2};
    std::atomic<float> outputGain{1.0f};
    std::atomic<bool> speakerOn{false};
    std::atomic<int> codecInput{0};
    std::atomic<std::uint64_t> passes{0};
    LogRing log;

    // USB clock tracking.
    // The pitch requests the main loop takes (exchange against 0) and writes to the controls.
    std::atomic<std::int64_t> usbInPitchWanted{0}, usbOutPitchWanted{0};
    std::int64_t usbInPitchLast = kNominalPitch;
    double usbInWaiting = -1.0, usbInIntegral = 0.0;
    std::int32_t usbInTicks = 0;
    std::int64_t usbOutPitchLast = kNominalPitch;
    double usbOutWaiting = -1.0, usbOutIntegral = 0.0;
    std::int32_t usbOutTicks = 0, usbOutSettle = 0;
    std::uint64_t usbOutDropped = 0, usbOutUnderruns = 0, usbOutResets = 0;
    std::int64_t usbOutDelayMin = 0x40000000, usbOutDelayMax = -1;
    std::int32_t usbOutLastError = 0;

    // Pass statistics, reset by each report (but the failed recoveries in a row).
    struct Stats {
        std::uint64_t passes = 0;
        double sumMs[4] = {}, maxMs[4] = {};  // inputs, engine, USB and output, total
        int voicesMax = 0;
        long nans = 0, writes = 0, shortWrites = 0, failedWrites = 0;
        int lastError = 0;
        long framesWritten = 0;
        long failedRecoveries = 0;
        float peak = 0.0f;
        long inLatency = 0;
    };
    Stats stats;
    float gain = 1.0f;  // the running output gain

    // The thread body: the start, passes while running, the end.
    void run();
    // Before the loop: buffers for the period in force, two silent periods queued.
    void begin();
    // One pass.
    void pass();
    void end();

    // The conversions of a pass, shared with tests.
    static std::int16_t toPcm(float x) {
        if (x > 1.0f)
            return 32767;
        if (x < -1.0f)
            return -32767;
        return static_cast<std::int16_t>(x * 32767.0f);
    }
    // Bad samples as silence (NaN never reaches the device).
    static std::int16_t toUsbPcm(float x) {
        if (x != x)
            return 0;
        if (x < -1.0f)
            return -32767;
        return static_cast<std::int16_t>((x < 1.0f ? x : 1.0f) * 32767.0f);
    }

    std::vector<float> outL, outR, capL, capR;
    std::vector<std::int16_t> outPcm, usbPcm, capPcm;
    std::array<std::vector<float>, 16> usbChannels;

private:
    long readCapture(Pcm& pcm, std::uint8_t source);
    void usbInput(Pcm& pcm, std::uint8_t recordSource, long& waitingIn);
    void usbOutput(Pcm& pcm);
    bool writeOut();
    void report(std::chrono::steady_clock::time_point now);
    std::chrono::steady_clock::time_point lastReport_{};
};

}  // namespace orvl
