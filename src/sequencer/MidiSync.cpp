/*
 * Converts between seconds, frame counts and MIDI bytes for time code, and derives a tempo from
 * the spacing of incoming clocks. Outgoing time code starts with a full frame, which sets the
 * quarter-frame index that later blocks advance; a position too far from that index brings another
 * full frame. Incoming quarter frames gather piece by piece until a whole time is known, while
 * incoming clock intervals must pass a plausibility check before they enter the averages.
 */
#include "sequencer/MidiSync.h"

#include <algorithm>
#include <cmath>

namespace orvl {

namespace {

struct TimeCode {
    int h = 0, m = 0, s = 0, f = 0;
};

// A count of frames at the rate's own speed, as the hours, minutes, seconds
// and frames the time code shows (drop-frame skips two numbers a minute).
TimeCode splitFrames(std::uint64_t n, std::uint32_t rateCode) {
    std::uint64_t const perSecond = rateCode == 0 ? 24 : (rateCode == 1 ? 25 : 30);
    // Ten minutes of drop-frame hold 17982 frames, 18 fewer than 18000, and a shortened minute
    // holds 1798. Adding the skipped numbers back lets the plain divisions below work: frame 1800
    // becomes 1802, shown as 00:01:00 frame 2. The test for r < 2 keeps the unsigned subtraction
    // from wrapping.
    if (rateCode == 2) {
        std::uint64_t const r = n % 17982;
        n += 18 * (n / 17982) + (r < 2 ? 0 : 2 * ((r - 2) / 1798));
    }
    TimeCode t;
    t.f = static_cast<int>(n % perSecond);
    std::uint64_t const total = n / perSecond;
    t.s = static_cast<int>(total % 60);
    t.m = static_cast<int>(total / 60 % 60);
    t.h = static_cast<int>(total / 3600 % 24);
    return t;
}

void keepRecent(ClockFollow& f, double interval) {
    f.recent[f.recentNext] = interval;
    f.recentNext = (f.recentNext + 1) % ClockFollow::kShownIntervals;
    f.recentCount = std::min(f.recentCount + 1, ClockFollow::kShownIntervals);
}

std::uint64_t frameCount(double t, double fps) {
    // The small addend keeps a time that lies exactly on a frame from being floored to the one
    // before by rounding; negative times count as frame 0.
    double const n = std::floor(t * fps + 1e-9);
    return n > 0 ? static_cast<std::uint64_t>(n) : 0;
}

}  // namespace

bool appendTimed(std::vector<TimedBytes>& out, std::uint32_t offset, std::uint8_t const* bytes, int length) {
    if (out.size() >= out.capacity() || length < 0 || length > 10)
        return false;
    TimedBytes& b = out.emplace_back();
    b.offset = offset;
    std::copy(bytes, bytes + length, b.bytes);
    b.length = static_cast<std::uint8_t>(length);
    return true;
}

double mtcFps(std::uint32_t rateCode) {
    switch (rateCode) {
    case 0: return 24.0;
    case 1: return 25.0;
    case 2: return 30000.0 / 1001.0;
    default: return 30.0;
    }
}

double MtcIn::seconds(int h, int m, int s, int f, int rateCode) {
    if (rateCode == 2) {
        long const minutes = 60L * h + m;
        // Undoes the drop-frame numbering, two numbers for each minute begun except every tenth:
        // 00:01:00 frame 2 gives 1802 - 2 = 1800 frames, or 60.06 s.
        long const frames = (60L * minutes + s) * 30 + f - 2 * (minutes - minutes / 10);
        return static_cast<double>(frames) * 1001.0 / 30000.0;
    }
    double const fps = mtcFps(rateCode < 0 ? 3u : static_cast<std::uint32_t>(rateCode));
    return 3600.0 * h + 60.0 * m + s + f / fps;
}

void MtcOut::fullFrame(double seconds, std::vector<TimedBytes>& out) {
    double const t = std::max(seconds + startSeconds, 0.0);
    std::uint64_t const n = frameCount(t, mtcFps(rateCode));
    TimeCode const c = splitFrames(n, rateCode);
    std::uint8_t const code = static_cast<std::uint8_t>(std::min<std::uint32_t>(rateCode, 3));
    std::uint8_t const b[10] = {0xF0, 0x7F, 0x7F, 0x01, 0x01, static_cast<std::uint8_t>((code << 5) | c.h),
                                static_cast<std::uint8_t>(c.m), static_cast<std::uint8_t>(c.s),
                                static_cast<std::uint8_t>(c.f), 0xF7};
    appendTimed(out, 0, b, 10);
    started = true;
    // Eight quarter frames spell one time and span two frames, so the index goes to a multiple of
    // 8, at an even frame not before n: n = 5 and n = 6 both give 24, the start of frame 6.
    quarterFrame = static_cast<double>((n + 1) / 2 * 8);
}

void MtcOut::quarterFrames(double seconds, unsigned frames, unsigned sampleRate, std::vector<TimedBytes>& out) {
    double const perSecond = 4.0 * mtcFps(rateCode);
    double const at = seconds + startSeconds;
    if (at * perSecond < quarterFrame - 16 || at * perSecond > quarterFrame + 16) {
        fullFrame(seconds, out);
        return;
    }
    if (frames == 0 || sampleRate == 0)
        return;
    double const end = at + static_cast<double>(frames) / sampleRate;
    std::uint8_t const code = static_cast<std::uint8_t>(std::min<std::uint32_t>(rateCode, 3));
    while (end > quarterFrame / perSecond) {
        double const due = quarterFrame / perSecond;
        std::uint32_t offset = 0;
        if (at < due)
            offset = static_cast<std::uint32_t>(
                std::min(static_cast<double>(frames - 1), (due - at) * static_cast<double>(sampleRate)));
        auto const index = static_cast<std::uint64_t>(quarterFrame);
        unsigned const piece = static_cast<unsigned>(index % 8);
        // All eight pieces name the time at which piece 0 was due, so a receiver does not join
        // digits of two times: indexes 24 to 31 all spell frame 6.
        TimeCode const c = splitFrames(2 * (index / 8), rateCode);
        int nibble = 0;
        switch (piece) {
        case 0: nibble = c.f & 0xF; break;
        case 1: nibble = (c.f >> 4) & 1; break;
        case 2: nibble = c.s & 0xF; break;
        case 3: nibble = (c.s >> 4) & 3; break;
        case 4: nibble = c.m & 0xF; break;
        case 5: nibble = (c.m >> 4) & 3; break;
        case 6: nibble = c.h & 0xF; break;
        default: nibble = (code << 1) | ((c.h >> 4) & 1); break;
        }
        std::uint8_t const b[2] = {0xF1, static_cast<std::uint8_t>((piece << 4) | static_cast<unsigned>(nibble))};
        appendTimed(out, offset, b, 2);
        quarterFrame += 1;
    }
}

bool ClockFollow::clock(double now) {
    if (lastClockTime > 0) {
        double const diff = now - lastClockTime;
        // Clocks this far apart would mean 10 BPM or less, so the gap counts as a pause and the
        // measurement starts over with the next interval.
        if (diff >= 0.25) {
            kept = 0;
            recentCount = 0;
        } else if (diff > 0.002) {
            std::uint64_t const k = std::min<std::uint64_t>(kept, 2);
            double const avg = k == 0 ? 0 : (k == 1 ? intervals[0] : (intervals[0] + intervals[1]) / 2);
            // At 120 BPM clocks come 20.8 ms apart, so about 12.5 to 33.3 ms is accepted; a single
            // interval outside that leaves the averages alone.
            if (k == 0 || avg <= 0 || (0.6 * avg < diff && diff < 1.6 * avg)) {
                intervals[kept % 2] = diff;
                ++kept;
                rejected = 0;
                keepRecent(*this, diff);
            } else if (++rejected > 2) {
                // A steady new rate, not a stray gap: measure from here.
                intervals[0] = diff;
                kept = 1;
                rejected = 0;
                recentCount = 0;
                keepRecent(*this, diff);
            }
        }
    }
    lastClockTime = now;
    // The first clock after Start is counted too, so the position in clocks is count - 1.
    if (running || startPending)
        ++count;
    if (!startPending)
        return false;
    running = true;
    startPending = false;
    return true;
}

double ClockFollow::tempo() const {
    if (kept < 2)
        return 0;
    double const mean = (intervals[0] + intervals[1]) / 2;
    return mean > 0 ? 60.0 / (mean * 24.0) : 0;
}

double ClockFollow::shownTempo() const {
    if (recentCount < 2)
        return tempo();
    double sum = 0;
    std::size_t n = 0;
    for (; n < recentCount; ++n) {
        double const d = recent[(recentNext + kShownIntervals - 1 - n) % kShownIntervals];
        // At 120 BPM the walk back from the newest interval ends after about 48 of them; at 40 BPM
        // it still takes 24, although they span 1.5 s.
        if (n >= kShownAtLeast && sum + d > 1.0)
            break;
        sum += d;
    }
    return sum > 0 ? 60.0 * static_cast<double>(n) / (sum * 24.0) : 0;
}

bool MtcReader::quarterFrame(std::uint8_t data, double& seconds) {
    unsigned const piece = (data >> 4) & 7;
    values[piece] = data & 0xF;
    // Piece 0 restarts the set, so piece 7 completes a time only if all the others came since;
    // joining midway or running backwards yields nothing.
    mask = piece == 0 ? 1 : static_cast<std::uint8_t>(mask | (1u << piece));
    if (piece != 7 || mask != 0xFF)
        return false;
    int const frames = values[0] + 16 * values[1];
    int const secs = values[2] + 16 * values[3];
    int const minutes = values[4] + 16 * values[5];
    int const hours = values[6] + 16 * (values[7] % 2);
    int const rate = (values[7] / 2) % 4;
    fps = mtcFps(static_cast<std::uint32_t>(rate));
    // Piece 7 arrives 1.75 frames after the frame the time names began.
    seconds = MtcIn::seconds(hours, minutes, secs, frames, rate) + 1.75 / fps;
    return true;
}

bool MtcReader::fullFrame(std::uint8_t const* bytes, int count, double& seconds) {
    if (count < 10 || bytes[0] != 0xF0 || bytes[1] != 0x7F || bytes[3] != 0x01 || bytes[4] != 0x01)
        return false;
    int const rate = (bytes[5] / 32) % 4;
    fps = mtcFps(static_cast<std::uint32_t>(rate));
    // Drops the pieces gathered before the jump, so that they are not joined with later ones.
    mask = 0;
    seconds = MtcIn::seconds(bytes[5] % 32, bytes[6], bytes[7], bytes[8], rate);
    return true;
}

}  // namespace orvl
