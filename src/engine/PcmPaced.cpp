/*
 * Imitates a codec by arithmetic on the clock: written_ counts the frames handed over, startNs_
 * marks when frame 0 was due, and their difference gives the room, the delay and the length of
 * each sleep. writeFrames waits for room, copies into the ring and publishes ringWrite_;
 * writerLoop follows with ringRead_ and appends to the file. written_ and startNs_ are plain
 * fields, so the PCM calls must come from one thread at a time. file_ and fileFrames_ are the
 * writer thread's until close has joined it. Capture uses the same clock without ring, file or
 * thread.
 */
#include "engine/PcmPaced.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "files/WavHeader.h"
#include "platform/Log.h"

namespace orvl {
namespace {

std::int64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

// A 16-bit stereo PCM WAV header for the given frame count.
void wavHeader(unsigned char (&h)[44], unsigned rate, std::uint64_t frames) {
    // Whole frames, within the 32 bits of a RIFF size.
    std::uint64_t const bytes = std::min<std::uint64_t>(frames * 4, (0xFFFFFFFFu - 36) & ~3u);
    // The cap is 4294967256 bytes, or 1073741814 frames; a longer recording keeps that figure in
    // its header.
    putWavHeader(h, WavPcmFormat{2, rate, 16}, static_cast<std::uint32_t>(bytes));
}

}  // namespace

PacedPcm::PacedPcm(bool playback, unsigned rate) : playback_(playback), rate_(rate == 0 ? kRate : rate) {}

std::unique_ptr<PacedPcm> PacedPcm::playback(std::string const& wavPath, unsigned rate, std::uint64_t headerEvery) {
    std::unique_ptr<PacedPcm> pcm(new PacedPcm(true, rate));
    pcm->headerEvery_ = headerEvery == 0 ? pcm->rate_ : headerEvery;
    pcm->ring_ = std::make_unique<std::int16_t[]>(std::size_t{kRingFrames} * 2);
    if (!wavPath.empty()) {
        pcm->file_ = std::fopen(wavPath.c_str(), "wb");
        unsigned char h[44];
        // A header for zero frames reserves the first 44 bytes, so the samples can be appended
        // behind it and the sizes filled in later.
        wavHeader(h, pcm->rate_, 0);
        if (pcm->file_ == nullptr || std::fwrite(h, 1, sizeof h, pcm->file_) != sizeof h) {
            logLine("audio: can't write %s: %s", wavPath.c_str(), std::strerror(errno));
            pcm->ok_ = false;
        }
    }
    // Started last, because the loop uses the ring, the file and headerEvery_ at once. The raw
    // pointer stays good since the object lives on the heap and close joins the thread before it
    // is freed.
    pcm->writer_ = std::thread([p = pcm.get()] { p->writerLoop(); });
    return pcm;
}

std::unique_ptr<PacedPcm> PacedPcm::capture(unsigned rate) {
    return std::unique_ptr<PacedPcm>(new PacedPcm(false, rate));
}

PacedPcm::~PacedPcm() { close(); }

// May be called again: the second time there is no thread to join and file_ is null. The join must
// come before the header, as the writer's last pass still adds to fileFrames_.
void PacedPcm::close() {
    stop_.store(true, std::memory_order_release);
    if (writer_.joinable()) writer_.join();
    if (file_ != nullptr) {
        if (!writeHeader())
            logLine("audio: can't complete the WAV header");
        if (std::fclose(file_) != 0) logLine("audio: closing the WAV failed");
        file_ = nullptr;
    }
}

bool PacedPcm::writeHeader() {
    unsigned char h[44];
    wavHeader(h, rate_, fileFrames_);
    // Seeking flushes the frames before the header is rewritten; the flush after it makes both visible.
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, file_) != sizeof h ||
        std::fseek(file_, 0, SEEK_END) != 0 || std::fflush(file_) != 0)
        return false;
    // Published only after the flush, so a thread that reads this count finds a header with at
    // least that many frames in the file.
    headerFrames_.store(fileFrames_, std::memory_order_release);
    return true;
}

void PacedPcm::writerLoop() {
    // Drains the ring; the last pass after stop_ takes what is left.
    for (;;) {
        // stop_ is read before ringWrite_. In the other order, frames published between the two
        // reads could be left behind by the last pass.
        bool const stopping = stop_.load(std::memory_order_acquire);
        std::uint64_t const end = ringWrite_.load(std::memory_order_acquire);
        std::uint64_t pos = ringRead_.load(std::memory_order_relaxed);
        while (pos < end) {
            std::uint64_t const at = pos % kRingFrames;
            // One fwrite can't cross the end of the ring: at index 32760 with 20 frames waiting,
            // the first turn takes 8 and the second takes 12 from index 0.
            std::uint64_t const n = std::min<std::uint64_t>(end - pos, kRingFrames - at);
            if (file_ != nullptr && ok_) {
                if (std::fwrite(ring_.get() + at * 2, 4, n, file_) != n) {
                    logLine("audio: writing the WAV failed: %s", std::strerror(errno));
                    ok_ = false;
                } else {
                    fileFrames_ += n;
                }
            }
            pos += n;
        }
        // Released after the fwrite, because writeFrames may reuse a slot once this count has
        // passed it. The count also advances without a file or after a failed write, so the ring
        // keeps emptying.
        ringRead_.store(pos, std::memory_order_release);
        if (stopping) return;
        // Counted in frames written, not in wall time: a quiet pause leaves the file as it was.
        if (file_ != nullptr && ok_ && fileFrames_ - headerFrames_.load(std::memory_order_relaxed) >= headerEvery_ &&
            !writeHeader()) {
            logLine("audio: updating the WAV header failed: %s", std::strerror(errno));
            ok_ = false;
        }
        timespec pause{0, 2000000};
        nanosleep(&pause, nullptr);
    }
}

int PacedPcm::start() {
    if (startNs_ < 0) startNs_ = monotonicNs();
    return 0;
}

std::int64_t PacedPcm::consumedFrames() {
    if (startNs_ < 0) return 0;
    std::int64_t const ns = monotonicNs() - startNs_;
    // Whole seconds and the rest are scaled apart, since ns * rate_ would overflow 64 bits after
    // about 58 hours at 44100 Hz. 1.5 s gives 44100 + 22050 = 66150 frames.
    std::int64_t const played = ns / 1000000000 * rate_ + ns % 1000000000 * rate_ / 1000000000;
    if (playback_ && played > written_) {
        // Ran dry: the codec idles until new frames come, so the clock restarts from them.
        startNs_ += (played - written_) / rate_ * 1000000000 + (played - written_) % rate_ * 1000000000 / rate_;
        return written_;
    }
    return played;
}

void PacedPcm::waitUntilFrame(std::int64_t frame) {
    if (startNs_ < 0) return;
    // An absolute due time lets an interrupted sleep resume without adding up delays.
    std::int64_t const due = startNs_ + frame / rate_ * 1000000000 + frame % rate_ * 1000000000 / rate_;
    timespec ts{static_cast<time_t>(due / 1000000000), static_cast<long>(due % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

long PacedPcm::writeFrames(std::int16_t const* frames, unsigned long count) {
    if (!playback_) return -EBADFD;
    if (stop_.load(std::memory_order_relaxed)) return static_cast<long>(count);
    long done = 0;
    while (count > 0) {
        // Like a codec in blocking mode: wait for room, starting on the first full period.
        std::int64_t room = kBufferFrames - (written_ - consumedFrames());
        if (room <= 0) {
            // With 384 frames written, none played and 128 to go, this sleeps until frame 128 is
            // due; the room is then worked out afresh.
            waitUntilFrame(written_ - kBufferFrames + std::min<std::int64_t>(count, kPeriodFrames));
            continue;
        }
        std::uint64_t const n = std::min<std::uint64_t>(count, static_cast<std::uint64_t>(room));
        std::uint64_t const w = ringWrite_.load(std::memory_order_relaxed);
        // The ring is separate from the 384-frame pacing: when the writer falls behind, the audio
        // thread drops the excess instead of waiting for the disk.
        std::uint64_t const free = kRingFrames - (w - ringRead_.load(std::memory_order_acquire));
        std::uint64_t const keep = std::min(n, free);
        for (std::uint64_t i = 0; i < keep; ++i) {
            std::uint64_t const at = (w + i) % kRingFrames;
            ring_[at * 2] = frames[i * 2];
            ring_[at * 2 + 1] = frames[i * 2 + 1];
        }
        ringWrite_.store(w + keep, std::memory_order_release);
        if (keep < n) dropped_.fetch_add(n - keep, std::memory_order_relaxed);
        // Dropped frames count as written too, so the timing stays that of a codec that took them
        // all.
        written_ += static_cast<std::int64_t>(n);
        frames += n * 2;
        count -= n;
        done += static_cast<long>(n);
        if (startNs_ < 0 && written_ >= kPeriodFrames) start();
    }
    return done;
}

long PacedPcm::readFrames(std::int16_t* frames, unsigned long count) {
    if (playback_) return -EBADFD;
    // The first read starts the clock, so it usually finds no whole frame yet and gets -EAGAIN.
    start();
    long const ready = avail();
    if (ready <= 0) return -EAGAIN;
    unsigned long const n = std::min<unsigned long>(count, static_cast<unsigned long>(ready));
    std::memset(frames, 0, n * 2 * sizeof(std::int16_t));
    written_ += static_cast<std::int64_t>(n);
    return static_cast<long>(n);
}

long PacedPcm::avail() {
    if (playback_) return static_cast<long>(std::max<std::int64_t>(0, kBufferFrames - (written_ - consumedFrames())));
    // Capture keeps at most a buffer's worth; older frames are overrun and skipped.
    std::int64_t const now = consumedFrames();
    // With 1000 frames elapsed and 500 taken, the position jumps to 616 and 384 frames are ready.
    if (now - written_ > kBufferFrames) written_ = now - kBufferFrames;
    return static_cast<long>(now - written_);
}

int PacedPcm::delay(long& frames) {
    frames = playback_ ? static_cast<long>(std::max<std::int64_t>(0, written_ - consumedFrames())) : avail();
    return 0;
}

long PacedPcm::forward(unsigned long count) {
    long const n = std::min<long>(static_cast<long>(count), avail());
    // On playback this moves the position without touching the ring, so skipped frames never reach
    // the WAV.
    written_ += n;
    return n;
}

long PacedPcm::rewind(unsigned long count) {
    // Played-out frames stay played; only the queued ones can be taken back (not from the WAV).
    long queued = 0;
    delay(queued);
    long const n = playback_ ? std::min<long>(static_cast<long>(count), queued) : 0;
    written_ -= n;
    return n;
}

// Nothing to repair: consumedFrames already moves the clock on when playback runs dry.
int PacedPcm::recover(int /*error*/) { return 0; }

}  // namespace orvl
