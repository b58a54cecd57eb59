#pragma once
// MIDI clock and MIDI time code arithmetic: the messages of one audio block,
// full frames and quarter frames out, time code and clock intervals in.
// Everything here runs on the audio thread: nothing allocates (lists only
// grow into room reserved by their owner).

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvl {

// One message of the block, stamped with its frame inside the block.
struct TimedBytes {
    std::uint32_t offset = 0;
    std::uint8_t bytes[10] = {};
    std::uint8_t length = 0;
    std::uint8_t zero = 0;
};
static_assert(sizeof(TimedBytes) == 16);

// Appends when the list has room left; a full list drops the message rather than grow.
bool appendTimed(std::vector<TimedBytes>& out, std::uint32_t offset, std::uint8_t const* bytes, int length);

// Frames per second of a rate code: 0 24, 1 25, 2 29.97 drop-frame, 3 and above 30.
double mtcFps(std::uint32_t rateCode);

struct MtcIn {
    static double seconds(int h, int m, int s, int f, int rateCode);
};

struct MtcOut {
    double quarterFrame = 0;   // index of the next quarter frame, counted from 00:00:00:00
    double startSeconds = 0;   // added to the sequence position
    std::uint32_t rateCode = 3;
    bool started = false;      // a full frame went out: quarter frames may follow

    // A full frame for sequence position `seconds`; quarter frames resume at the next even frame.
    void fullFrame(double seconds, std::vector<TimedBytes>& out);
    // The quarter frames of a block that starts at sequence position `seconds`; a position more
    // than four frames from the count (a jump, a wrap, a locate) gets a full frame instead.
    void quarterFrames(double seconds, unsigned frames, unsigned sampleRate, std::vector<TimedBytes>& out);
};

// The incoming clock as the MIDI input measures it: the two latest accepted
// intervals, the clocks since Start (or song position × 6 after Continue).
struct ClockFollow {
    // Intervals kept for the tempo shown: a second's worth up to 240 BPM.
    static constexpr std::size_t kShownIntervals = 96;
    // The fewest intervals the shown tempo is a mean of, once there are that many: a beat.
    static constexpr std::size_t kShownAtLeast = 24;

    double lastClockTime = 0;  // seconds; 0 = none yet
    std::array<double, 2> intervals{};
    std::uint64_t kept = 0;    // intervals measured since the slots were last emptied
    // The accepted intervals since the measurement last started afresh, newest at recentNext - 1.
    std::array<double, kShownIntervals> recent{};
    std::size_t recentCount = 0;
    std::size_t recentNext = 0;
    int rejected = 0;
    std::int64_t count = 0;
    bool startPending = false;
    bool running = false;

    // One Timing Clock at `now` seconds; true when it is the first clock after Start or Continue.
    bool clock(double now);
    // The master's tempo from the two slots, 0 when fewer than two intervals are kept.
    double tempo() const;
    // The master's tempo to show: the mean of the latest intervals that lie within a
    // second, at least a beat's worth, so that a clock's jitter of a millisecond moves
    // it by a fraction of a BPM while a change of the master's tempo shows within a
    // second or two. tempo() while fewer than two intervals are kept.
    double shownTempo() const;
    void reset() { *this = ClockFollow(); }
};

// Quarter frames assembled into a time; full frames decoded.
struct MtcReader {
    std::array<std::uint8_t, 8> values{};
    std::uint8_t mask = 0;
    double fps = 30;

    // One quarter-frame data byte; true with `seconds` set when piece 7 completes a time.
    bool quarterFrame(std::uint8_t data, double& seconds);
    // A full-frame SysEx (F0 7F dev 01 01 hh mm ss ff ...); false when the bytes are not one.
    bool fullFrame(std::uint8_t const* bytes, int count, double& seconds);
};

}  // namespace orvl
