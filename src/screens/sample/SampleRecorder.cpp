/*
 * Carries input audio from the audio thread to a finished take. write fills the ring and moves the
 * write index; drain, on the UI thread, walks the frames up to it, feeding meters, overview
 * columns and, while recording, the take's blocks. arm and start only set state that drain then
 * acts on frame by frame, so a take can begin or end inside a batch. After stop, takeAudio copies
 * the blocks into one buffer and reset frees them.
 */
#include "screens/sample/SampleRecorder.h"

#include <algorithm>
#include <cmath>

#include "platform/SystemProbes.h"

namespace orvl {

namespace {
constexpr std::uint32_t kRingMask = SampleRecorder::kRingFrames - 1;
// A power of two divides 2^32, so the slot stays continuous when a counter overflows: 4294967295
// maps to slot 524287 and the next value, 0, to slot 0.
static_assert((SampleRecorder::kRingFrames & kRingMask) == 0, "the ring's index wraps with the 32-bit counters");
}  // namespace

char const* recInputName(RecInput input) {
    static char const* const names[kRecInputs] = {"REAR L+R",     "REAR L",     "REAR R",     "USB L+R", "USB L",
                                                  "USB R",        "MAIN OUT L+R", "MAIN OUT L", "MAIN OUT R", "MIC"};
    auto const i = static_cast<unsigned>(input);
    return names[i < kRecInputs ? i : 0];
}

SampleRecorder::SampleRecorder() : ring_(new float[2 * std::size_t{kRingFrames}]()) {}

SampleRecorder::~SampleRecorder() = default;

// --- audio thread -------------------------------------------------------------------

int SampleRecorder::write(float const* left, float const* right, int frames, std::uint64_t nowUs) {
    if (!left || frames <= 0)
        return 0;
    std::uint32_t const w = write_.load(std::memory_order_relaxed);
    // Both counters run freely and the sum wraps with them: read 1000 and write 500000 leave 25288
    // frames. The acquire pairs with drain's store, so a slot is reused only after it was read.
    std::uint32_t const room = read_.load(std::memory_order_acquire) + kRingFrames - w;
    auto const n = static_cast<std::uint32_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(frames), room));
    float* const ring = ring_.get();
    float const* second = right ? right : left;
    for (std::uint32_t f = 0; f < n; ++f) {
        std::size_t const at = 2 * std::size_t{(w + f) & kRingMask};
        ring[at] = left[f];
        ring[at + 1] = second[f];
    }
    // When the ring is full the newest frames are lost; what waits for drain stays intact.
    if (n < static_cast<std::uint32_t>(frames))
        dropped_.fetch_add(static_cast<std::uint32_t>(frames) - n, std::memory_order_relaxed);
    // Stored after the samples, so a reader that sees the new index also sees the frames below it.
    write_.store(w + n, std::memory_order_seq_cst);
    stamp_.store(std::uint64_t{w + n} << 32 | (nowUs & 0xFFFFFFFFu), std::memory_order_release);
    return static_cast<int>(n);
}

void SampleRecorder::sequenceStarted(std::uint32_t offset) {
    // The first report wins: until the UI thread clears started, a further start can't move
    // startIndex.
    if (!waitingForStart.load(std::memory_order_acquire) || started.load(std::memory_order_relaxed))
        return;
    startIndex.store(write_.load(std::memory_order_relaxed) + offset, std::memory_order_relaxed);
    started.store(true, std::memory_order_release);
}

std::uint32_t SampleRecorder::hitPosition(std::uint64_t stamp, std::uint64_t hitUs, unsigned frameRate,
                                          std::int64_t latencyFrames) {
    auto const index = static_cast<std::uint32_t>(stamp >> 32);
    // The signed difference survives a clock wrap between the two times. A stamp time of 50 and a
    // hit at 4294966346 give -1000 us, which is -48 frames at 48000.
    auto const since = static_cast<std::int32_t>(static_cast<std::uint32_t>(hitUs) - static_cast<std::uint32_t>(stamp));
    double const moved = static_cast<double>(frameRate) * static_cast<double>(since) * 1e-6;
    std::int64_t const offset = std::llround(moved) + latencyFrames;
    return index + static_cast<std::uint32_t>(offset);
}

// --- UI thread ------------------------------------------------------------------------

void SampleRecorder::setRate(unsigned frameRate) {
    rate = frameRate ? frameRate : 44100;
    // 48000 gives 192000 / 312 = 615 frames a column; the minimum of 1 keeps tiny rates from
    // giving zero.
    framesPerColumn = frameRate ? std::max(1u, frameRate * 4 / kColumns) : 565;
}

std::uint64_t SampleRecorder::takeLimit() const { return maxFrames ? maxFrames : std::uint64_t{rate} * 1200; }

void SampleRecorder::append(float l, float r) {
    // Samples enter in pairs and a block holds an even number of floats, so a stereo frame doesn't
    // straddle two blocks. Zero means that the take is empty or its last block is full.
    std::size_t const inBlock = takeFloats_ % kBlockFloats;
    if (inBlock == 0)
        blocks_.emplace_back(new float[kBlockFloats]);
    float* const block = blocks_.back().get();
    block[inBlock] = l;
    block[inBlock + 1] = r;
    takeFloats_ += 2;
}

float SampleRecorder::takeSample(std::uint64_t frame, int channel) const {
    std::uint64_t const at = 2 * frame + (channel ? 1 : 0);
    if (at >= takeFloats_)
        return 0.0f;
    return blocks_[at / kBlockFloats][at % kBlockFloats];
}

void SampleRecorder::meterStep() {
    float const dt = static_cast<float>(kMeterStep) / static_cast<float>(rate ? rate : 1);
    windowCount += kMeterStep;
    // Checked once per 32 frames, so at 44100 the 882-frame window closes after 28 steps, at 896.
    // The new window then starts from this step's peak.
    bool const windowEnds = windowCount >= (rate ? rate : 1) / 50;
    if (windowEnds)
        windowCount = 0;
    for (int c = 0; c < 2; ++c) {
        float const peak = stepPeak_[c];
        stepPeak_[c] = 0.0f;
        blockPeak[c] = peak;
        windowPeak[c] = windowEnds ? peak : std::max(windowPeak[c], peak);
        if (peak >= hold[c]) {
            hold[c] = peak;
            holdTime[c] = 0.4f;
            fall[c] = 0.0f;
        } else if (holdTime[c] > 0.0f) {
            holdTime[c] -= dt;
        } else {
            // The fall accelerates by 90 dB/s each second: about 0.45 dB in the first 0.1 s, about
            // 45 dB after a full second. The hold lands on the window's peak at the lowest.
            fall[c] += 90.0f * dt;
            float const db = (hold[c] <= 1e-6f ? -120.0f : 20.0f * std::log10(hold[c])) - fall[c] * dt;
            hold[c] = db <= -120.0f ? windowPeak[c] : std::max(std::pow(10.0f, db / 20.0f), windowPeak[c]);
        }
    }
    stepFrames_ = 0;
}

void SampleRecorder::pushColumn() {
    columns_[static_cast<std::size_t>(columnHead_)] = current_;
    columnHead_ = (columnHead_ + 1) % kColumns;
    columnCount_ = std::min(columnCount_ + 1, kColumns);
    // Counts the unbroken run of newest columns that hold recorded audio. One recorded frame is
    // enough for a column; a column without any ends the run.
    recordedColumns = currentRecorded_ ? std::min(recordedColumns + 1, kColumns) : 0;
    currentFrames_ = 0;
    currentRecorded_ = false;
}

SampleRecorder::Column SampleRecorder::column(int i) const {
    if (i < 0 || i >= columnCount_)
        return {};
    // Once full, the slot to be overwritten next is the oldest: with the head at 5, column 0 is
    // slot 5 and column 311 is slot 4.
    int const oldest = columnCount_ < kColumns ? 0 : columnHead_;
    return columns_[static_cast<std::size_t>((oldest + i) % kColumns)];
}

void SampleRecorder::drain() {
    // Read once, so frames arriving during the loop wait for the next drain.
    std::uint32_t const w = write_.load(std::memory_order_acquire);
    std::uint32_t i = read_.load(std::memory_order_relaxed);
    float const* const ring = ring_.get();
    bool const anyLevel = thresholdDb <= -96.0f;
    float const level = std::pow(10.0f, thresholdDb / 20.0f);
    std::uint64_t const limit = takeLimit();
    unsigned const perSecond = rate ? rate : 1;
    for (; i != w; ++i) {
        // 1. The sequence's start, as the audio thread saw it.
        if (state == kArmed && syncArmed && started.load(std::memory_order_acquire) &&
            static_cast<std::int32_t>(i - startIndex.load(std::memory_order_relaxed)) >= 0) {
            // Must come before the marks are set, since it empties them.
            clearTake();
            state = kRecording;
            marks = {Mark{0, pad, 0}};
            waitingForStart.store(false, std::memory_order_relaxed);
            started.store(false, std::memory_order_relaxed);
        }
        // 2.
        std::size_t const at = 2 * std::size_t{i & kRingMask};
        float l = ring[at];
        float r = ring[at + 1];
        if (channelMode == 1)
            r = l;
        else if (channelMode == 2)
            l = r;
        // 3.
        float const al = std::fabs(l), ar = std::fabs(r);
        stepPeak_[0] = std::max(stepPeak_[0], al);
        stepPeak_[1] = std::max(stepPeak_[1], ar);
        if (++stepFrames_ == kMeterStep)
            meterStep();
        // 4.
        if (state == kArmed) {
            bool go = false;
            // A running countdown takes precedence over the threshold. The frame that brings it to
            // zero is itself the take's first, because recording is checked below.
            if (countdown > 0)
                go = --countdown == 0;
            else if (!syncArmed && thresholdOn)
                go = anyLevel || std::max(al, ar) > level;
            if (go) {
                clearTake();
                marks = {Mark{0, pad, 0}};
                state = kRecording;
            }
        }
        // 5.
        if (state == kRecording) {
            append(l, r);
            currentRecorded_ = true;
            std::uint64_t const n = takeFrames();
            if (n >= limit) {
                state = kStopped;
            } else if (n % perSecond == 0 && mem::available() < n * 8) {
                state = kStopped;
                stoppedForMemory = true;
            }
        }
        // 6.
        if (currentFrames_ == 0) {
            // The first frame seeds both extremes, so a column lying wholly above or below zero
            // isn't stretched to include it.
            current_ = {l, r, l, r};
        } else {
            current_.minL = std::min(current_.minL, l);
            current_.minR = std::min(current_.minR, r);
            current_.maxL = std::max(current_.maxL, l);
            current_.maxR = std::max(current_.maxR, r);
        }
        if (++currentFrames_ >= framesPerColumn)
            pushColumn();
    }
    read_.store(i, std::memory_order_seq_cst);
}

int SampleRecorder::stop() {
    // Frames already in the ring still count, so an armed take whose trigger is among them starts
    // here and is then stopped instead of disarmed.
    drain();
    countdown = 0;
    waitingForStart.store(false, std::memory_order_relaxed);
    started.store(false, std::memory_order_relaxed);
    if (state == kRecording) {
        state = kStopped;
    } else if (state == kArmed) {
        state = kIdle;
        syncArmed = false;
    }
    return state;
}

void SampleRecorder::clearTake() {
    // The swap also releases the vector's own storage, which clear() would keep.
    std::vector<std::unique_ptr<float[]>>().swap(blocks_);
    takeFloats_ = 0;
    marks.clear();
    recordedColumns = 0;
    stoppedForMemory = false;
}

void SampleRecorder::arm(int forPad, std::uint64_t countdownFrames, bool sync) {
    clearTake();
    pad = forPad;
    countdown = countdownFrames;
    syncArmed = sync;
    // Cleared before waitingForStart is raised; in the other order a start reported in between
    // would be erased.
    started.store(false, std::memory_order_relaxed);
    waitingForStart.store(sync, std::memory_order_release);
    state = kArmed;
}

// Doesn't drain: frames written but not yet read become the take's first ones.
void SampleRecorder::start(int forPad) {
    clearTake();
    pad = forPad;
    countdown = 0;
    syncArmed = false;
    waitingForStart.store(false, std::memory_order_relaxed);
    started.store(false, std::memory_order_relaxed);
    marks = {Mark{0, forPad, 0}};
    state = kRecording;
}

// False when armed with none of these, as drain would then have nothing to start the take on.
bool SampleRecorder::waiting() const { return state == kArmed && (countdown > 0 || syncArmed || thresholdOn); }

bool SampleRecorder::addMark(std::uint32_t position) {
    drain();
    if (state != kRecording)
        return false;
    // After the drain the read index is the take's end. Read index 10000, position 9400 and 5000
    // frames taken put the mark at 4400. A hit ahead of the read index goes to the end, one before
    // the take to frame 0.
    auto const behind = static_cast<std::int32_t>(readIndex() - position);
    std::uint64_t const back = behind > 0 ? static_cast<std::uint64_t>(behind) : 0;
    std::uint64_t const n = takeFrames();
    std::uint64_t const frame = back < n ? n - back : 0;
    if (!marks.empty() && static_cast<double>(frame) < static_cast<double>(marks.back().frame) + rate * 0.07)
        return false;
    marks.push_back(Mark{frame, static_cast<int>(marks.size()), 0});
    return true;
}

SampleAudio SampleRecorder::takeAudio() const {
    SampleAudio audio;
    audio.rate = rate;
    audio.channels = channelMode == 0 ? 2 : 1;
    std::uint64_t const n = takeFrames();
    audio.data.resize(static_cast<std::size_t>(n * audio.channels));
    float* out = audio.data.data();
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
        float const* block = blocks_[b].get();
        // The last block may be partly filled: 300 floats copy as 128, 128 and 44.
        std::size_t const floats = std::min<std::uint64_t>(kBlockFloats, takeFloats_ - b * kBlockFloats);
        if (audio.channels == 2) {
            out = std::copy(block, block + floats, out);
        } else {
            int const c = channelMode == 2 ? 1 : 0;
            for (std::size_t k = static_cast<std::size_t>(c); k < floats; k += 2)
                *out++ = block[k];
        }
    }
    // A lone mark means an unsplit take and yields no slices. Marks at 0 and 4400 in 5000 frames
    // give slices 0 to 4400 and 4400 to 5000.
    if (marks.size() > 1) {
        for (std::size_t m = 0; m < marks.size(); ++m) {
            audio.fileSliceStarts.push_back(std::min(marks[m].frame, n));
            audio.fileSliceEnds.push_back(m + 1 < marks.size() ? std::min(marks[m + 1].frame, n) : n);
        }
    }
    return audio;
}

void SampleRecorder::reset() {
    clearTake();
    state = kIdle;
    countdown = 0;
    syncArmed = false;
    waitingForStart.store(false, std::memory_order_relaxed);
    started.store(false, std::memory_order_relaxed);
}

}  // namespace orvl
