/*
 * Groups notes into chords in one pass over them sorted by time, each chord anchored at its first
 * note's tick, then names the finished groups.
 */
#include "pads/ChordDetect.h"

#include <algorithm>
#include <cmath>

#include "pads/ChordNaming.h"

namespace orvl {

namespace {

constexpr std::size_t kMaxChords = 32;
constexpr std::uint32_t kEighth = 480;

}  // namespace

std::vector<PPProgChord> ppDetectChords(std::vector<PPNoteAt> notes, unsigned grid) {
    if (grid != 0)
        for (PPNoteAt& n : notes) {
            // With grid 240, tick 350 goes to 240 and 370 to 480; the clamp below keeps a late
            // tick within 32 bits.
            double const q = std::round(static_cast<double>(n.tick) / static_cast<double>(grid));
            n.tick = static_cast<std::uint32_t>(std::min(q * grid, 4294967295.0));
        }
    // Stable, so notes on one tick keep the order they came in.
    std::stable_sort(notes.begin(), notes.end(), [](PPNoteAt const& a, PPNoteAt const& b) { return a.tick < b.tick; });
    std::vector<PPProgChord> chords;
    std::uint32_t start = 0;
    for (PPNoteAt const& n : notes) {
        if (n.note < 0 || n.note > 127)
            continue;
        // Measured from the chord's first note, not the latest: of ticks 0, 300 and 500 without a
        // grid, 500 starts a new chord.
        bool const joins = !chords.empty() && (grid == 0 ? n.tick - start < kEighth : n.tick == start);
        if (!joins) {
            if (chords.size() == kMaxChords)
                break;
            PPProgChord c;
            c.role = chords.empty() ? 0 : 1;
            chords.push_back(std::move(c));
            start = n.tick;
        }
        std::vector<int>& held = chords.back().notes;
        if (std::find(held.begin(), held.end(), n.note) == held.end())
            held.push_back(n.note);
    }
    for (PPProgChord& c : chords)
        c.name = ppChordName(c.notes, nullptr);
    return chords;
}

}  // namespace orvl
