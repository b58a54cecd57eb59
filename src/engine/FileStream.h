#pragma once
// Plays a WAV file from the card without loading it: a thread of its own
// reads the file in blocks, converts it to float stereo at the engine's rate
// and fills a single-producer single-consumer ring; the audio thread adds the
// ring's frames into the main output. Requests are numbered, so a newer play
// or stop makes every older one stale on both sides without locks on the
// audio side.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvl {

// The header of a RIFF/WAVE file up to its "data" chunk.
struct WavBlockReader {
    std::uint16_t tag = 0;
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t bits = 0;
    bool haveFormat = false;
    std::uint64_t dataBytes = 0;  // as declared, not beyond the file's end

    // Reads the header from f, leaving it at the first data byte; false when
    // the file is no RIFF/WAVE or has no "data" chunk.
    bool open(std::FILE* f, std::uint64_t fileSize);
    // Tag 1 with 8, 16, 24 or 32 bits, or 3 with 32, and some channels and rate.
    bool playable() const;
    std::uint32_t frameBytes() const { return static_cast<std::uint32_t>(bits / 8u) * channels; }
};

class FileStream {
public:
    static constexpr std::uint64_t kRingFrames = 262144;
    static constexpr int kConvFrames = 4098;
    static constexpr int kPiece = 4096;
    static constexpr std::uint32_t kReadBytes = 32768;

    FileStream();
    ~FileStream();
    FileStream(FileStream const&) = delete;
    FileStream& operator=(FileStream const&) = delete;

    // UI thread. Plays the file at the engine's rate (0 counts as 48000);
    // set gain first.
    void start(std::string const& path, unsigned engineRate);
    // UI thread. Ends the current playback on both sides.
    void stop();
    // A file is being prepared or played.
    bool active() const;
    // Audio thread: adds this block's frames times gain into the first
    // frames of the buffers; the number added (0: the bus stays silent).
    // Takes no lock and allocates nothing.
    int mixInto(float* left, float* right, int frames) noexcept;

    std::vector<float> ringLeft, ringRight;
    std::atomic<std::uint64_t> written{0};
    std::atomic<std::uint64_t> read{0};
    std::atomic<std::uint64_t> startAt{0};  // written when the current file began
    std::atomic<std::int32_t> request{0};
    std::atomic<std::int32_t> play{0};
    std::atomic<std::int32_t> ready{0};
    std::atomic<std::int32_t> ended{0};
    std::atomic<std::int32_t> done{0};
    std::atomic<std::int32_t> failed{0};
    std::atomic<float> gain{1.0f};  // (preview volume / 100)^2
    std::atomic<bool> quit{false};
    std::mutex mutex;  // path, rate and requests
    std::condition_variable wakeUp;
    std::string path;
    std::uint32_t rate = 48000;

private:
    void run();
    void playOne(std::string const& file, unsigned engineRate, std::int32_t number, std::vector<float>& convLeft,
                 std::vector<float>& convRight, std::vector<float>& outLeft, std::vector<float>& outRight);
    bool current(std::int32_t number) const {
        return request.load(std::memory_order_acquire) == number && !quit.load(std::memory_order_acquire);
    }

    std::thread thread_;
    std::int32_t seenReady_ = 0;  // audio thread
};

}  // namespace orvl
