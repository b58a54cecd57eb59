#pragma once
// The sample recorder. The audio thread copies the selected input into a
// ring of 524,288 stereo frames; the UI thread drains the ring into the
// meters, a scrolling overview of the last four seconds and, while a take
// runs, the take itself, which grows block by block so that a long take
// never moves what was already recorded. One producer (write), one consumer
// (everything else, under the App's UI lock).

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/AudioPool.h"

namespace orvl {

namespace mem {
inline constexpr char const* kRecordMsg = "Not enough memory to perform audio recording.";
inline constexpr char const* kRecordStop = "Not enough memory to continue recording.\nRecording has stopped.";
}  // namespace mem

// Where a take comes from.
enum class RecInput : std::uint8_t {
    rearLR = 0,
    rearL = 1,
    rearR = 2,
    usbLR = 3,
    usbL = 4,
    usbR = 5,
    mainLR = 6,  // the unit's own main output
    mainL = 7,
    mainR = 8,
    mic = 9,
};
inline constexpr int kRecInputs = 10;

// "REAR L+R" ... "MIC"; an input out of range reads as the first.
char const* recInputName(RecInput input);
// 0 both channels, 1 the left, 2 the right.
inline int recChannelMode(RecInput input) {
    int const i = static_cast<int>(input);
    return i == 9 ? 1 : (i % 3);
}

// The record settings the record screen draws: the input, the monitor
// (0 OFF, 1 AUTO, 2 ON), the pad the last take was started for (0..127) and
// the length mode (0 Free, 1 Seq, 2 Loop).
struct RecordView {
    RecInput input = RecInput::rearLR;
    std::uint8_t monitor = 1;
    int pad = 0;
    std::uint8_t lengthMode = 0;
};

class SampleRecorder {
public:
    static constexpr std::uint32_t kRingFrames = 524288;
    static constexpr int kColumns = 312;
    static constexpr std::size_t kBlockFloats = 128;  // 64 stereo frames
    static constexpr int kMeterStep = 32;

    enum State : int { kIdle = 0, kArmed = 1, kRecording = 2, kStopped = 3 };

    struct Mark {
        std::uint64_t frame = 0;  // offset in the take
        int value = 0;            // the take's pad for the first, else the mark's index
        int unused = 0;
        bool operator==(Mark const&) const = default;
    };
    struct Column {
        float minL = 0, minR = 0, maxL = 0, maxR = 0;
    };

    SampleRecorder();
    ~SampleRecorder();
    SampleRecorder(SampleRecorder const&) = delete;
    SampleRecorder& operator=(SampleRecorder const&) = delete;

    // --- audio thread ---
    // Copies up to the ring's free room (left twice when right is null),
    // counts what did not fit, publishes the write index and then the stamp
    // (write index << 32 | the low 32 bits of nowUs). Returns the frames written.
    int write(float const* left, float const* right, int frames, std::uint64_t nowUs);
    // The sequence started `offset` frames past the write index: a take armed to
    // start with it begins there. Only while waiting for that start.
    void sequenceStarted(std::uint32_t offset);

    std::uint32_t writeIndex() const { return write_.load(std::memory_order_acquire); }
    std::uint32_t readIndex() const { return read_.load(std::memory_order_acquire); }
    std::uint64_t stamp() const { return stamp_.load(std::memory_order_acquire); }
    std::uint32_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

    // The ring position of a hit at hitUs: the stamped write index moved by the
    // time from the stamp to the hit, plus a latency correction in frames. The
    // stamp holds only the clock's low 32 bits, so the time between them is
    // their difference as a signed 32-bit value (the clock wraps every 71.6 minutes).
    static std::uint32_t hitPosition(std::uint64_t stamp, std::uint64_t hitUs, unsigned rate,
                                     std::int64_t latencyFrames);

    // --- UI thread ---
    // The rate and the overview's span (four seconds over 312 columns).
    void setRate(unsigned frameRate);
    // Consumes the ring up to the write index.
    void drain();
    // Drains; a take stops (kStopped), an armed recorder disarms (kIdle). Returns the state.
    int stop();
    // Frees the take, empties the marks, clears recordedColumns and stoppedForMemory.
    void clearTake();
    // Armed for pad: take and marks cleared. countdown > 0 starts the take after
    // that many frames; sync waits for the sequence's start (see sequenceStarted).
    void arm(int forPad, std::uint64_t countdownFrames, bool sync);
    // The take starts now for pad (take cleared, marks = [{0, pad}]).
    void start(int forPad);
    // Armed and waiting for a countdown, the sequence or the threshold.
    bool waiting() const;
    // A split at a ring position (from hitPosition): after a drain its frame in
    // the take; appended when it is the first or lies 70 ms or more after the
    // last. Only while recording; true when a mark was added.
    bool addMark(std::uint32_t position);
    // The take as audio at the recorder's rate: two channels for channel mode
    // 0, else the chosen one; with more than one mark the marks' frames
    // become its slice starts.
    SampleAudio takeAudio() const;
    // After a take was collected (or the capture ends): take freed, marks
    // emptied, idle, no countdown, sync and start flags cleared.
    void reset();

    std::uint64_t takeFrames() const { return takeFloats_ / 2; }
    float takeSample(std::uint64_t frame, int channel) const;
    std::uint64_t takeLimit() const;

    int columnCount() const { return columnCount_; }
    Column column(int i) const;  // 0 the oldest

    // Settings and state (UI thread).
    bool thresholdOn = false;
    float thresholdDb = -40.0f;  // -96 to 0
    std::uint64_t maxFrames = 0;  // 0: twenty minutes
    int channelMode = 0;
    unsigned rate = 44100;
    int state = kIdle;
    int pad = 0;
    std::uint64_t countdown = 0;
    bool syncArmed = false;
    bool stoppedForMemory = false;
    std::vector<Mark> marks;

    // The handshake with the audio thread for a take that starts with the sequence.
    std::atomic<bool> waitingForStart{false};
    std::atomic<bool> started{false};
    std::atomic<std::uint32_t> startIndex{0};

    // Meters, per channel (0 left, 1 right).
    std::array<float, 2> blockPeak{}, windowPeak{}, hold{}, holdTime{}, fall{};
    std::uint32_t windowCount = 0;

    // Overview.
    std::uint32_t framesPerColumn = 565;
    int recordedColumns = 0;

private:
    void append(float l, float r);
    void meterStep();
    void pushColumn();

    std::unique_ptr<float[]> ring_;  // stereo frames
    std::atomic<std::uint32_t> write_{0};
    std::atomic<std::uint32_t> read_{0};
    std::atomic<std::uint64_t> stamp_{0};
    std::atomic<std::uint32_t> dropped_{0};

    std::vector<std::unique_ptr<float[]>> blocks_;
    std::uint64_t takeFloats_ = 0;

    std::array<float, 2> stepPeak_{};
    int stepFrames_ = 0;

    std::array<Column, kColumns> columns_{};
    int columnHead_ = 0;  // where the next column goes
    int columnCount_ = 0;
    Column current_{};
    std::uint32_t currentFrames_ = 0;
    bool currentRecorded_ = false;
};

}  // namespace orvl
