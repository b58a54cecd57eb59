/*
 * Copies ranges of bars as tick ranges: barRange clips the bars, appendMoved appends the shifted
 * events and sortByTick restores the order. copyEvents lays the material over bars that exist and
 * drops what would pass the destination's end, while copyBars first opens a gap with the bar edit
 * helpers and then fills it track by track. Both make their refusals before they change anything.
 */
#include "sequencer/CopyEvents.h"

#include <algorithm>
#include <unordered_set>

#include "sequencer/BarEdits.h"
#include "sequencer/TimeBase.h"

namespace orvl {

namespace {

struct BarRange {
    int lo = 0;
    int hi = -1;
    bool empty() const { return hi < lo; }
};

// Both ends are inclusive and clipped to the bars that exist. Of 8 bars, 10 and 5 give 5..7, while
// 9 and 10 give 9..7, which counts as empty.
BarRange barRange(Sequence const& s, int a, int b) {
    return {std::max(std::min(a, b), 0), std::min(std::max(a, b), static_cast<int>(s.bars) - 1)};
}

// A track with every setting of the source, a new id and no events.
Track trackLike(Project& project, Track const& source) {
    Track t = source;
    t.events = {};
    t.automation = {};
    t.id = project.newId();
    return t;
}

// The sort is stable, so at equal ticks the events already in the track stay ahead of appended
// ones. dedupeNotes keeps the last, and thus the copied note wins in copyEvents.
void sortByTick(Track& t) {
    auto byTick = [](auto const& a, auto const& b) { return a.t < b.t; };
    std::stable_sort(t.events.begin(), t.events.end(), byTick);
    std::stable_sort(t.automation.begin(), t.automation.end(), byTick);
}

// Appends the events of [from, to) moved so that `from` lands at `at`, dropping those at or past `limit`.
template <class List>
void appendMoved(List& into, List const& from, std::uint64_t lo, std::uint64_t hi, std::uint64_t at,
                 std::uint64_t limit) {
    for (auto const& e : from) {
        if (e.t < lo || e.t >= hi)
            continue;
        // With lo 400 and `at` 1200, an event at 450 lands at 1250. The sum is made in 64 bits and
        // checked against the limit before the cast, so no tick wraps around.
        std::uint64_t const t = e.t - lo + at;
        if (t >= limit)
            continue;
        auto copy = e;
        copy.t = static_cast<std::uint32_t>(t);
        into.push_back(std::move(copy));
    }
}

}  // namespace

void dedupeNotes(Track& track) {
    auto& notes = track.events;
    if (notes.size() < 2)
        return;
    std::unordered_set<std::uint64_t> seen;
    seen.reserve(notes.size());
    std::vector<bool> keep(notes.size(), false);
    for (std::size_t i = notes.size(); i-- > 0;) {
        // Walking from the back, the first insert of a key succeeds and earlier twins fail. Tick
        // and number share one key with the number in the low 16 bits: tick 2, number 60 gives
        // 131132.
        std::uint64_t const key = static_cast<std::uint64_t>(notes[i].t) * 65536u + notes[i].n;
        keep[i] = seen.insert(key).second;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (!keep[i])
            continue;
        if (kept != i)
            notes[kept] = std::move(notes[i]);
        ++kept;
    }
    notes.resize(kept);
}

namespace seqedit {

bool copyEvents(Project& project, Sequence const& source, int sourceTrack, int a, int b, Sequence& destination,
                int destinationTrack, int destinationBar, bool replace, int copies) {
    if (sourceTrack < 0 || copies < 1 || static_cast<std::size_t>(sourceTrack) >= source.tracks.size())
        return false;
    BarRange const r = barRange(source, a, b);
    if (r.empty() || destinationTrack < 0)
        return false;
    bool const newTrack = static_cast<std::size_t>(destinationTrack) >= destination.tracks.size();
    if (newTrack && destination.tracks.size() >= static_cast<std::size_t>(kMaxTracks))
        return false;

    // Keeps the events readable even when push_back moves the tracks or replace erases the very
    // range being copied.
    Track const snapshot = source.tracks[static_cast<std::size_t>(sourceTrack)];
    std::uint64_t const from = barStart(source, static_cast<unsigned>(r.lo));
    std::uint64_t const to = barStart(source, static_cast<unsigned>(r.hi) + 1);
    std::uint64_t const len = to - from;
    unsigned const destBar = static_cast<unsigned>(std::clamp(destinationBar, 0, static_cast<int>(destination.bars) - 1));
    std::uint64_t const start = barStart(destination, destBar);
    std::uint64_t const end = barStart(destination, destination.bars);

    if (newTrack) {
        destination.tracks.push_back(trackLike(project, snapshot));
        destinationTrack = static_cast<int>(destination.tracks.size()) - 1;
    }
    // Taken only after push_back, which can move the tracks and would leave an earlier reference
    // dangling.
    Track& target = destination.tracks[static_cast<std::size_t>(destinationTrack)];
    if (replace) {
        // The whole span is cleared once, before the loop, so no copy can erase one placed before
        // it.
        std::uint64_t const clearTo = std::min(end, start + static_cast<std::uint64_t>(copies) * len);
        auto inSpan = [&](auto const& e) { return e.t >= start && e.t < clearTo; };
        erase_if(target.events, inSpan);
        erase_if(target.automation, inSpan);
    }
    for (int k = 0; k < copies; ++k) {
        // With start 400, length 800, end 1800 and 3 copies, the copies start at 400 and 1200. The
        // second loses what would land at 1800 or later, and the third, at 2000, ends the loop.
        std::uint64_t const at = start + static_cast<std::uint64_t>(k) * len;
        if (at >= end)
            break;
        appendMoved(target.events, snapshot.events, from, to, at, end);
        appendMoved(target.automation, snapshot.automation, from, to, at, end);
        sortByTick(target);
    }
    dedupeNotes(target);
    return true;
}

bool copyBars(Project& project, Sequence const& source, int a, int b, Sequence& destination, int destinationBar,
              int copies) {
    BarRange const r = barRange(source, a, b);
    if (r.empty() || copies < 1)
        return false;
    std::int64_t const n = r.hi - r.lo + 1;
    // Counted in 64 bits, so a huge number of copies is refused below instead of overflowing.
    std::int64_t const added = n * copies;
    if (destination.bars + added > kMaxBars)
        return false;

    Sequence const snapshot = source;
    unsigned const at = static_cast<unsigned>(std::clamp(destinationBar, 0, static_cast<int>(destination.bars)));
    std::uint64_t const from = barStart(snapshot, static_cast<unsigned>(r.lo));
    std::uint64_t const to = barStart(snapshot, static_cast<unsigned>(r.hi) + 1);

    // Make room the way inserting bars does, by the copied bars' own length.
    std::vector<TimeSignature> sigs = barSigs(destination);
    // The place of the gap and the loop are worked out in the old layout, so both calls come
    // before the bar count and signatures change.
    detail::shiftEventsFrom(destination, barStart(destination, at), static_cast<std::uint64_t>(copies) * (to - from));
    detail::moveLoopForInsert(destination, at, static_cast<std::uint32_t>(added), destination.bars);
    std::vector<TimeSignature> const sourceSigs = barSigs(snapshot);
    std::vector<TimeSignature> inserted;
    inserted.reserve(static_cast<std::size_t>(added));
    for (int j = 0; j < copies; ++j)
        for (int k = r.lo; k <= r.hi; ++k)
            inserted.push_back(sourceSigs[static_cast<std::size_t>(k)]);
    sigs.insert(sigs.begin() + at, inserted.begin(), inserted.end());
    destination.bars = static_cast<std::uint16_t>(destination.bars + added);
    setBarSigs(destination, sigs);

    for (std::size_t i = 0; i < snapshot.tracks.size(); ++i) {
        Track const& src = snapshot.tracks[i];
        // Tracks pair up by index. Once the destination is full, the remaining source tracks are
        // left out.
        if (i >= destination.tracks.size()) {
            if (destination.tracks.size() >= static_cast<std::size_t>(kMaxTracks))
                break;
            destination.tracks.push_back(trackLike(project, src));
        }
        Track& target = destination.tracks[i];
        for (int j = 0; j < copies; ++j) {
            for (int k = r.lo; k <= r.hi; ++k) {
                std::uint64_t const s = barStart(snapshot, static_cast<unsigned>(k));
                std::uint64_t const e = s + barTicks(sourceSigs[static_cast<std::size_t>(k)]);
                // The start is read from the new layout. Bars 2..3 copied twice to bar 5 put the
                // second copy of bar 3 (j 1, k 3) at bar 5 + 2 + 1 = 8.
                std::uint64_t const d =
                    barStart(destination, at + static_cast<unsigned>(j * n + (k - r.lo)));
                appendMoved(target.events, src.events, s, e, d, 0x100000000ull);
                appendMoved(target.automation, src.automation, s, e, d, 0x100000000ull);
            }
        }
        // The copies were appended behind events that the gap had moved later, so the track must
        // be put in order again.
        sortByTick(target);
    }
    return true;
}

}  // namespace seqedit
}  // namespace orvl
