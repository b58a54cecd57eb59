/*
 * Converts between ticks, bars and seconds under a sequence's signature and tempo changes,
 * quantizes ticks with swing, and measures songs. The walks rely on change lists sorted by
 * position and carry each value on until the next change. startTempo() gives the tempo they begin
 * with; when the project's tempo is master, the sequence's tempo changes are ignored altogether.
 * Only the atomic swing setting lasts between calls.
 */
#include "sequencer/TimeBase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvl {

std::atomic<int>& swingAlgorithmSetting() {
    static std::atomic<int> setting{0};
    return setting;
}

// Takes and returns tens of ticks: 2.5 becomes 3 by rounding, but 2 under setting 1. The small
// addition there keeps a value just below a whole number from losing a full unit.
long swingOffsetTens(double tens) {
    if (swingAlgorithmSetting().load(std::memory_order_relaxed) == 1)
        return static_cast<long>(std::floor(tens + 0.0001));
    return std::lround(tens);
}

std::string bbtText(int bar, int beat, unsigned tick) {
    char buf[24];
    // The last field is in tens of ticks, cut and not rounded: 239 prints as 23.
    std::snprintf(buf, sizeof buf, "%03d.%02d.%02d", bar, beat, tick / 10);
    return buf;
}

// Counts bars from 0 and does not stop at the sequence's end. With bars of 400 ticks, and of 300
// from bar 2 on, tick 1150 is 350 past the change at 800, so it lies in bar 3.
unsigned barAt(Sequence const& s, double x) {
    if (x <= 0)
        return 0;
    double start = 0;
    unsigned b = 0;
    std::uint32_t len = barTicks(s.num, s.den);
    for (SigChange const& c : s.tsig) {
        double const end = start + static_cast<double>(c.bar - b) * len;
        if (x < end)
            break;
        start = end;
        b = c.bar;
        len = barTicks(c.num, c.den);
    }
    return b + static_cast<unsigned>((x - start) / len);
}

double startTempo(Project const& project, Sequence const* s) {
    if (project.bpmIsMaster || !s || s->bpm <= 0)
        return project.bpm;
    return s->bpm;
}

namespace {

double tickSeconds(double ticks, double bpm) {
    // A tempo below 1 counts as 1, here and in ticksAt(), which avoids a division by zero and
    // keeps the two conversions consistent.
    return ticks * 60.0 / (std::max(bpm, 1.0) * kTicksPerQuarter);
}

}  // namespace

double tempoAt(Project const& project, Sequence const* s, double x) {
    double bpm = startTempo(project, s);
    if (project.bpmIsMaster || !s)
        return bpm;
    for (TempoChange const& c : s->tempo) {
        // A change exactly at x is already in force.
        if (c.t > x)
            break;
        bpm = c.bpm;
    }
    return bpm;
}

double secondsTo(Project const& project, Sequence const* s, double x) {
    double bpm = startTempo(project, s);
    if (project.bpmIsMaster || !s)
        return tickSeconds(x, bpm);
    double sum = 0;
    double c = 0;
    for (TempoChange const& change : s->tempo) {
        if (change.t >= x)
            break;
        sum += tickSeconds(change.t - c, bpm);
        bpm = change.bpm;
        c = change.t;
    }
    return sum + tickSeconds(x - c, bpm);
}

double ticksAt(Project const& project, Sequence const* s, double seconds) {
    // Not ticksPerSecond(bpm) * secs: that order rounds differently, and recorded positions keep these bits.
    auto ticksIn = [](double secs, double bpm) { return secs * std::max(bpm, 1.0) * kTicksPerQuarter / 60.0; };
    double bpm = startTempo(project, s);
    if (seconds <= 0)
        return 0;
    if (project.bpmIsMaster || !s)
        return ticksIn(seconds, bpm);
    double sum = 0;
    double c = 0;
    for (TempoChange const& change : s->tempo) {
        // Uses up the time segment by segment. At 120 bpm with a change to 60 after two quarters,
        // 3 seconds take 1 second for those two and leave 2 seconds for two more: four quarters.
        double const span = tickSeconds(change.t - c, bpm);
        if (sum + span >= seconds)
            break;
        sum += span;
        bpm = change.bpm;
        c = change.t;
    }
    return c + ticksIn(seconds - sum, bpm);
}

std::uint32_t quantizeTickIn(std::uint32_t tick, std::uint32_t grid, float strength, float swing, std::uint64_t limit) {
    if (grid == 0)
        return tick;
    double const st = std::clamp(static_cast<double>(strength), 0.0, 1.0);
    double const k = std::round(static_cast<double>(tick) / grid);
    double q = k * grid;
    if (swing > 0 && std::fmod(k, 2.0) != 0.0) {
        double const s = grid / 10.0 * 0.5 * std::min(static_cast<double>(swing), 1.0);
        q += static_cast<double>(swingOffsetTens(s)) * 10.0;
    }
    double target = q;
    double const t = tick;
    // A tick before the limit is never aimed past it, and the limit attracts like a grid line:
    // with grid 240 and limit 1000, tick 985 is 25 from 960 but 15 from the limit, so it goes to
    // 1000.
    if (tick < limit) {
        double const lim = static_cast<double>(limit);
        if (lim < q || lim - t <= std::fabs(q - t))
            target = lim;
    }
    double p = t * (1.0 - st) + st * target;
    // Tips an exact half towards the target before rounding to tens: 245 becomes 250 on the way up
    // and 240 on the way down.
    if (t < target)
        p += 0.001;
    else if (t > target)
        p -= 0.001;
    if (p <= 0)
        return 0;
    double const r = std::round(p / 10.0) * 10.0;
    return r >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(r);
}

double songOneTempo(Project const& project, int n) {
    if (n < 0 || static_cast<std::size_t>(n) >= project.songs.size())
        return 0;
    Song const& song = project.songs[static_cast<std::size_t>(n)];
    // A result of 0 tells the caller that no single tempo applies.
    if (!song.ignoreTempo)
        return 0;
    for (SongStep const& step : song.steps)
        if (Sequence const* s = project.findSequence(step.seq))
            return startTempo(project, s);
    return project.bpm;
}

double songSeconds(Project const& project, int n, double* oneTempo) {
    if (oneTempo)
        *oneTempo = 0;
    if (n < 0 || static_cast<std::size_t>(n) >= project.songs.size())
        return 0;
    Song const& song = project.songs[n];
    double one = 0;
    if (song.ignoreTempo) {
        if (song.steps.empty())
            return 0;
        // The one tempo is that of the first step whose sequence exists: a missing one has none.
        Sequence const* first = nullptr;
        for (SongStep const& step : song.steps)
            if ((first = project.findSequence(step.seq)) != nullptr)
                break;
        one = startTempo(project, first);
        if (oneTempo)
            *oneTempo = one;
    }
    double sum = 0;
    for (SongStep const& step : song.steps) {
        if (step.rep == SongStep::kEnd)
            break;
        Sequence const* s = project.findSequence(step.seq);
        if (!s)
            continue;
        std::uint32_t const length = barStart(*s, s->bars);
        // HOLD has no fixed number of passes and is counted once.
        double const count = step.rep == SongStep::kHold ? 1.0 : step.rep;
        // With one tempo for the whole song, the tempo changes inside the sequences do not count.
        if (one > 0)
            sum += tickSeconds(length, one) * count;
        else
            sum += secondsTo(project, s, length) * count;
    }
    return sum;
}

}  // namespace orvl
