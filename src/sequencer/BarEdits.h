#pragma once
// Whole-sequence edits that change bars: the bar count, doubling, spreading
// or squeezing note times, inserting bars, cutting a tick range out of an
// event list and giving bars a new time signature. UI thread; each refusal
// returns false and leaves the sequence untouched. Bars count from 0.

#include <cstdint>
#include <vector>

#include "model/Sequence.h"

namespace orvl {

// Clamps to 1..999; a loop that ran to the end keeps running to the new end. Events are not touched.
void setSequenceBars(Sequence& sequence, int bars);
// Note ticks and lengths times the factor (2 "Half Speed", 0.5 "Double Speed"); lengths stay at least 1.
void scaleSequenceEvents(Sequence& sequence, double factor);
// Appends a copy of every bar and its notes; refused at 500 bars or more.
bool doubleSequence(Sequence& sequence);

namespace seqedit {

// Inserts `count` bars in front of bar `at` (the bar count means after the last
// bar) with the given signature, or the one of the bar before.
bool insertBars(Sequence& sequence, int at, int count, TimeSignature const* signature);
// Bars a..b (either order) get the signature; events keep their bar and their
// place in it, and those past a shortened bar's new end are removed.
bool changeTimeSig(Sequence& sequence, int a, int b, TimeSignature signature);

namespace detail {

// Removes the events in [from, to) and moves the later ones earlier by the gap.
template <class List>
void cut(List& events, std::uint32_t from, std::uint32_t to) {
    if (to <= from)
        return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].t >= from && events[i].t < to)
            continue;
        if (kept != i)
            events[kept] = std::move(events[i]);
        if (events[kept].t >= to)
            events[kept].t -= to - from;
        ++kept;
    }
    events.resize(kept);
}

// Moves every event at or after `from` later by `shift` ticks (capped at the
// largest tick): the notes and automation of every track, tempo changes and
// sequence events.
void shiftEventsFrom(Sequence& sequence, std::uint32_t from, std::uint64_t shift);
// The loop bars after `count` bars were inserted at `at` into a sequence of `oldBars` bars.
void moveLoopForInsert(Sequence& sequence, std::uint32_t at, std::uint32_t count, std::uint32_t oldBars);

}  // namespace detail
}  // namespace seqedit
}  // namespace orvl
