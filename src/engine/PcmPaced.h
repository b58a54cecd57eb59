#pragma once
// The sound device of headless runs: a stereo 16-bit codec at 44.1 kHz whose
// playback writes block until the frames are due on CLOCK_MONOTONIC, as a real
// codec's would. Played frames go through a ring to a writer thread that
// streams them into a WAV file, so the audio thread does no file I/O; the
// writer keeps the file's sizes current as it goes, so the file plays while
// the program runs.
// The capture direction delivers silence.

#include "engine/Pcm.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace orvl {

class PacedPcm final : public Pcm {
public:
    static constexpr unsigned kRate = 44100;
    static constexpr unsigned kPeriodFrames = 128;
    static constexpr unsigned kBufferFrames = 384;
    static constexpr unsigned kRingFrames = 1u << 15;  // about 0.74 s of slack for the writer

    // Playback into wavPath (empty: played frames are discarded). The header's
    // sizes are brought up to date after every headerEvery frames written
    // (0: a second's worth).
    static std::unique_ptr<PacedPcm> playback(std::string const& wavPath, unsigned rate = kRate,
                                              std::uint64_t headerEvery = 0);
    static std::unique_ptr<PacedPcm> capture(unsigned rate = kRate);
    ~PacedPcm() override;
    PacedPcm(PacedPcm const&) = delete;
    PacedPcm& operator=(PacedPcm const&) = delete;

    // False when the WAV file could not be created.
    bool ok() const { return ok_; }
    unsigned rate() const { return rate_; }
    // Frames the writer could not take in time (the ring was full); they are lost.
    std::uint64_t droppedFrames() const { return dropped_.load(std::memory_order_relaxed); }
    // The frame count the WAV header holds now.
    std::uint64_t headerFrames() const { return headerFrames_.load(std::memory_order_acquire); }
    // Stops the writer and completes the WAV header; later writes are discarded.
    void close();

    long readFrames(std::int16_t* frames, unsigned long count) override;
    long writeFrames(std::int16_t const* frames, unsigned long count) override;
    long avail() override;
    int delay(long& frames) override;
    long forward(unsigned long count) override;
    long rewind(unsigned long count) override;
    int recover(int error) override;
    int start() override;

private:
    PacedPcm(bool playback, unsigned rate);
    std::int64_t consumedFrames();  // frames the imagined hardware has played by now
    void waitUntilFrame(std::int64_t frame);
    void writerLoop();
    bool writeHeader();  // the sizes of fileFrames_, the file position left at its end

    bool playback_;
    unsigned rate_;
    bool ok_ = true;
    std::int64_t startNs_ = -1;
    std::int64_t written_ = 0;  // frames handed to the device (playback) or taken (capture)
    std::unique_ptr<std::int16_t[]> ring_;
    std::atomic<std::uint64_t> ringWrite_{0}, ringRead_{0};  // frame counters
    std::atomic<std::uint64_t> dropped_{0};
    std::atomic<bool> stop_{false};
    std::FILE* file_ = nullptr;
    std::uint64_t fileFrames_ = 0;
    std::uint64_t headerEvery_ = 0;
    std::atomic<std::uint64_t> headerFrames_{0};
    std::thread writer_;
};

}  // namespace orvl
