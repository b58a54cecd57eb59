/*
 * Moves a track's notes to the grid, adds a fixed shift, wraps the result into the track's length
 * and then removes doubled notes. Cleaning comes last because notes that were apart can land on
 * the same tick.
 */
#include "screens/sequence/TimeCorrect.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "sequencer/TimeBase.h"
#include "sequencer/TimeGrid.h"

namespace orvl {

namespace {

// The remainder in C++ keeps the sign, so a negative one gets a length added: with length 3840,
// tick -20 becomes 3820. Without a length, negative ticks stop at 0.
std::uint32_t wrapped(std::int64_t t, std::uint64_t length) {
    if (length > 0) {
        std::int64_t const l = static_cast<std::int64_t>(length);
        t %= l;
        if (t < 0)
            t += l;
    } else if (t < 0) {
        t = 0;
    }
    return static_cast<std::uint32_t>(std::min<std::int64_t>(t, 0xFFFFFFFFll));
}

// Of notes that share a tick and number only the last in the list stays; the order is kept.
void dropDuplicates(Track& track) {
    std::size_t const n = track.events.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    auto const& ev = track.events;
    // Equal notes end up side by side in list order, so flagging each one that has an equal
    // successor spares the last. Equal notes at 2, 5 and 9 leave 9.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (ev[a].t != ev[b].t)
            return ev[a].t < ev[b].t;
        if (ev[a].n != ev[b].n)
            return ev[a].n < ev[b].n;
        return a < b;
    });
    std::vector<bool> drop(n, false);
    bool any = false;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (ev[order[i]].t == ev[order[i + 1]].t && ev[order[i]].n == ev[order[i + 1]].n) {
            drop[order[i]] = true;
            any = true;
        }
    }
    if (!any)
        return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (drop[i])
            continue;
        if (kept != i)
            track.events[kept] = track.events[i];
        ++kept;
    }
    track.events.resize(kept);
}

}  // namespace

// A track with its own length uses that; otherwise the tick where the sequence's last bar ends.
std::uint64_t correctionLength(Sequence const* sequence, Track const& track) {
    if (!track.lenFollows && track.len > 0)
        return track.len;
    return sequence ? barStart(*sequence, sequence->bars) : 0;
}

void timeCorrectTrack(Project const& project, Sequence const* sequence, Track& track,
                      TimeCorrectSettings const& settings, std::bitset<128> const& pads) {
    std::uint64_t const length = correctionLength(sequence, track);
    std::bitset<128> notes;
    if (pads.any()) {
        bool const noteProgram = playsNotes(project.findProgram(track.program));
        // Pads are translated to note numbers once, since events store notes.
        for (int p = 0; p < 128; ++p)
            if (pads[static_cast<std::size_t>(p)])
                notes.set(static_cast<std::size_t>(noteProgram ? pitchedNoteOfPad(p) : p));
    }
    auto chosen = [&](NoteEvent const& e) { return pads.none() || (e.n <= 127 && notes[e.n]); };

    std::int64_t const shift = static_cast<std::int64_t>(settings.shiftTiming) * 10;
    int const tc = settings.timeCorrect;
    std::uint32_t const grid = tc == 0 ? 0u : timeCorrectTicks(tc) > 0 ? timeCorrectTicks(tc) : 1u;
    float const strength = static_cast<float>(std::clamp(settings.strength / 100.0, 0.0, 1.0));
    // Maps 50 to 75 percent onto 0 to 1; lower values count as no swing below.
    float const swing = static_cast<float>((settings.swing - 50) / 25.0);

    if (grid != 0 || shift != 0) {
        for (NoteEvent& e : track.events) {
            if (!chosen(e))
                continue;
            std::int64_t x = e.t;
            if (grid != 0)
                x = quantizeTickIn(e.t, grid, strength, swing > 0 ? swing : 0.0f, length);
            // The shift is added after quantizing, so strength does not scale it.
            e.t = wrapped(x + shift, length);
        }
    }
    // Runs even with grid and shift off, and over the whole track, not just the chosen pads.
    dropDuplicates(track);
}

}  // namespace orvl
