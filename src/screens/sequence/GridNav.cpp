/*
 * Converts between ticks and grid steps, finds notes by cell and moves the cursor with the
 * selected note in tow. The track, sequence and step size come from callbacks and may change
 * between calls, so cursor and pageStart are clamped again when read through cursorInUse and
 * pageInUse. beginFrame files the track's notes in the frame map for a drawing; while frameValid
 * is false, noteAt searches the events instead. Moving the cursor can also turn the page, and it
 * rewrites the selected note's time.
 */
#include "screens/sequence/GridNav.h"

#include <algorithm>
#include <cstdlib>

#include "sequencer/TimeBase.h"

namespace orvl {

namespace {

bool ownLength(Track const* t) { return t && !t->lenFollows && t->len != 0; }

}  // namespace

// Only the low bits pick a slot, while the note sits from bit 32 up, so the shifts fold the high
// bits down; without them notes on the same step would collide.
std::size_t GridFrameMap::hash(std::uint64_t key) {
    key ^= key >> 29;
    key *= 0xBF58476D1CE4E5B9ull;
    key ^= key >> 32;
    return static_cast<std::size_t>(key);
}

void GridFrameMap::clear() {
    count_ = 0;
    if (++stamp_ == 0) {  // stamps wrapped: forget every slot for real
        for (Slot& s : slots_)
            s.stamp = 0;
        stamp_ = 1;
    }
}

void GridFrameMap::reserve(std::size_t n) {
    std::size_t want = 16;
    // Keeps a power of two, as the probes wrap by mask, and at least half the slots free: 20
    // entries give 64.
    while (want < 2 * n)
        want *= 2;
    if (want <= slots_.size())
        return;
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(want, Slot{});
    // Read before stamp_ restarts, since it tells the live old slots from the free ones; the new
    // slots carry stamp 0.
    std::uint32_t const live = stamp_;
    stamp_ = 1;
    count_ = 0;
    for (Slot const& s : old)
        if (s.stamp == live)
            tryEmplace(s.key, s.value);
}

void GridFrameMap::tryEmplace(std::uint64_t key, std::size_t value) {
    // Growing first also covers the empty table and leaves a free slot for the probe to stop at.
    if (2 * (count_ + 1) > slots_.size())
        reserve(count_ + 1);
    std::size_t const mask = slots_.size() - 1;
    for (std::size_t i = hash(key) & mask;; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (s.stamp != stamp_) {
            s = Slot{key, static_cast<std::uint32_t>(value), stamp_};
            ++count_;
            return;
        }
        if (s.key == key)
            return;
    }
}

std::optional<std::size_t> GridFrameMap::find(std::uint64_t key) const {
    if (slots_.empty())
        return std::nullopt;
    std::size_t const mask = slots_.size() - 1;
    for (std::size_t i = hash(key) & mask;; i = (i + 1) & mask) {
        Slot const& s = slots_[i];
        if (s.stamp != stamp_)
            return std::nullopt;
        if (s.key == key)
            return s.value;
    }
}

unsigned GridNav::step() const {
    unsigned const s = stepTicksFn ? stepTicksFn() : 0u;
    return s == 0 ? 240u : s;
}

float GridNav::swing() const {
    float const s = swingFn ? swingFn() : 0.0f;
    return s > 0.0f ? std::min(s, 1.0f) : 0.0f;  // NaN counts as straight
}

unsigned GridNav::tickOf(int s) const {
    unsigned const st = step();
    std::int64_t t = static_cast<std::int64_t>(s) * st;
    if (s % 2 != 0)
        t += 10 * swingOffsetTens(static_cast<double>(st) / 10.0 * 0.5 * swing());
    return static_cast<unsigned>(std::clamp<std::int64_t>(t, 0, 0xFFFFFFFFll));
}

std::uint64_t GridNav::wrapLen() const {
    Track const* t = track();
    if (ownLength(t))
        return t->len;
    if (Sequence const* seq = sequence()) {
        std::uint32_t const len = barStart(*seq, seq->bars);
        return len == 0 ? 1 : len;
    }
    // The raw step size is read here, because step() would hide a missing one behind 240; without
    // one the length is kTicksPerBar4.
    unsigned const raw = stepTicksFn ? stepTicksFn() : 0u;
    return raw != 0 ? 16ull * raw : std::uint64_t{kTicksPerBar4};
}

unsigned GridNav::seqLen() const {
    return static_cast<unsigned>(std::min<std::uint64_t>(wrapLen(), 0xFFFFFFFFull));
}

int GridNav::totalSteps() const {
    if (!sequence() && !ownLength(track()))
        return kPageSteps;
    std::uint64_t const st = step();
    // Rounds up, so a last part step counts: 1000 ticks at 240 make 5 steps.
    std::uint64_t const n = (static_cast<std::uint64_t>(seqLen()) + st - 1) / st;
    return static_cast<int>(std::clamp<std::uint64_t>(n, 1, 0x7FFFFFFF));
}

GridNav::Grid GridNav::grid() const {
    Grid g{};
    g.step = step();
    g.swingTicks = tickOf(1) - g.step;
    g.total = totalSteps();
    g.len = seqLen();
    return g;
}

// Picks the nearest step start, trying the neighbours because swing moves the odd ones: with
// starts at 0 and 300, tick 140 gives 0 and tick 160 gives 1. A tie between s and a neighbour
// stays with s.
int GridNav::stepOf(unsigned tick, Grid const& g) {
    std::int64_t const s = std::min<unsigned>(tick / g.step, 0x7FFFFFFEu);
    std::int64_t const t = tick;
    std::int64_t best = s;
    std::int64_t bestDist = std::llabs(g.tickOf(s) - t);
    if (s >= 1) {
        std::int64_t const d = std::llabs(g.tickOf(s - 1) - t);
        if (d < bestDist) {
            best = s - 1;
            bestDist = d;
        }
    }
    std::int64_t const next = std::llabs(g.tickOf(s + 1) - t);
    if (next < bestDist) {
        best = s + 1;
        bestDist = next;
    }
    if (best >= g.total)
        return 0;
    // The loop's end is step 0 again. At length 1000 and step 240, tick 990 is 30 from step 4 but
    // 10 from the end, so it belongs to 0.
    if (tick < g.len && static_cast<std::int64_t>(g.len - tick) < bestDist)
        return 0;
    return static_cast<int>(best);
}

int GridNav::stepOf(unsigned tick) const { return stepOf(tick, grid()); }

// An early offset on step 0 wraps to the end: -20 in a length of 3840 gives 3820.
unsigned GridNav::placeAt(int s, int offset) const {
    std::int64_t v = static_cast<std::int64_t>(tickOf(s)) + offset;
    if (v >= 0)
        return static_cast<unsigned>(std::min<std::int64_t>(v, 0xFFFFFFFFll));
    v += static_cast<std::int64_t>(wrapLen());
    return static_cast<unsigned>(std::clamp<std::int64_t>(v, 0, 0xFFFFFFFFll));
}

int GridNav::playingStep(unsigned tick) const {
    int s = static_cast<int>(std::min<unsigned>(tick / step(), 0x7FFFFFFEu));
    // Not the nearest step but the one already begun: with step 1 swung to 300, tick 270 still
    // plays step 0.
    if (s >= 1 && tick < tickOf(s))
        --s;
    return std::min(s, totalSteps() - 1);
}

int GridNav::lastPageStart() const {
    int const last = totalSteps() - 1;
    return last - last % kPageSteps;
}

int GridNav::pageInUse() const { return std::clamp(pageStart, 0, lastPageStart()); }

int GridNav::cursorInUse() const { return std::clamp(cursor, 0, totalSteps() - 1); }

void GridNav::followPage() {
    int const page = pageInUse();
    if (cursor < page || cursor > page + kPageSteps - 1)
        pageStart = cursor - cursor % kPageSteps;
}

void GridNav::moveSelectionToCursor() {
    Track* t = track();
    if (!t || !selection || *selection >= t->events.size())
        return;
    NoteEvent& note = t->events[*selection];
    unsigned const len = seqLen();
    int const from = stepOf(note.t);
    std::int64_t offset = static_cast<std::int64_t>(note.t) - tickOf(from);
    // A note just before the loop's end rounds to step 0, so its offset is counted back from the
    // end: 3820 of 3840 is -20, and moving it to a step at tick 960 puts it at 940.
    if (from == 0 && note.t >= len / 2)
        offset = static_cast<std::int64_t>(note.t) - len;
    std::int64_t v = static_cast<std::int64_t>(tickOf(cursor)) + offset;
    if (v < 0)
        v = std::max<std::int64_t>(v + len, 0);
    note.t = static_cast<std::uint32_t>(std::min<std::int64_t>(v, 0xFFFFFFFFll));
}

void GridNav::moveCursor(int n) {
    if (n == 0)
        return;
    cursor = static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(cursorInUse()) + n, 0,
                                                       totalSteps() - 1));
    followPage();
    moveSelectionToCursor();
}

void GridNav::page(int n) {
    int const old = pageInUse();
    int const now = static_cast<int>(
        std::clamp<std::int64_t>(old + static_cast<std::int64_t>(kPageSteps) * n, 0, lastPageStart()));
    if (now == old)
        return;
    // The column is kept where the length allows: with 20 steps, cursor 10 goes to 19, not 26.
    cursor = std::clamp(cursorInUse() + (now - old), 0, totalSteps() - 1);
    followPage();
    moveSelectionToCursor();
    // Set last, so that the page asked for stands even where followPage chose another.
    pageStart = now;
}

void GridNav::beginFrame() {
    frameMap.clear();
    frameValid = true;
    Track const* t = track();
    if (!t)
        return;
    Grid const g = grid();
    auto const& events = std::as_const(t->events);
    frameMap.reserve(events.size());
    // The first note of a cell wins here, as in noteAt's own search.
    for (std::size_t i = 0; i < events.size(); ++i)
        frameMap.tryEmplace(key(events[i].n, stepOf(events[i].t, g)), i);
}

int GridNav::noteAt(int r, int s) const {
    std::uint16_t const n = rowNote(r);
    if (frameValid) {
        auto const found = frameMap.find(key(n, s));
        return found ? static_cast<int>(*found) : -1;
    }
    Track const* t = track();
    if (!t)
        return -1;
    Grid const g = grid();
    auto const& events = std::as_const(t->events);
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i].n == n && stepOf(events[i].t, g) == s)
            return static_cast<int>(i);
    return -1;
}

// A selection past the end of the list falls through to the note under the cursor. The pointer
// goes into the track's events, so it lasts only until that list changes.
NoteEvent* GridNav::selected() const {
    Track* t = track();
    if (!t)
        return nullptr;
    if (selection && *selection < t->events.size())
        return &t->events[*selection];
    int const i = noteAt(row, cursorInUse());
    return i < 0 ? nullptr : &t->events[static_cast<std::size_t>(i)];
}

void GridNav::erase(std::size_t index) {
    Track* t = track();
    if (!t || index >= t->events.size())
        return;
    t->events.erase(t->events.begin() + static_cast<std::ptrdiff_t>(index));
    // Erasing index 3 empties a slot holding 3, turns 5 into 4 and leaves 2.
    auto fix = [index](std::optional<std::size_t>& slot) {
        if (!slot)
            return;
        if (*slot == index)
            slot.reset();
        else if (*slot > index)
            --*slot;
    };
    fix(selection);
    for (auto& p : padEvents)
        fix(p);
    frameValid = false;  // the map's indexes are stale now
}

std::string GridNav::copyFromText() const {
    if (!clip)
        return {};
    unsigned const st = step();
    std::uint64_t const t = static_cast<std::uint64_t>(std::max(clipStep, 0)) * st;
    std::uint64_t bar = 0;
    std::uint64_t r = 0;
    std::uint64_t beat = kTicksPerQuarter;
    if (Sequence const* seq = sequence()) {
        unsigned const b = barAt(*seq, static_cast<double>(t));
        bar = b;
        r = t - std::min<std::uint64_t>(t, barStart(*seq, b));
        unsigned den = seq->den;
        // The last listed change at or before the bar wins, so this relies on tsig being in bar
        // order.
        for (SigChange const& c : seq->tsig)
            if (c.bar <= b)
                den = c.den;
        beat = kTicksPerBar4 / (den ? den : 1u);
    } else {
        bar = t / kTicksPerBar4;
        r = t % kTicksPerBar4;
    }
    if (beat == 0)
        beat = 1;
    // Counted from one: in 4/4 with four steps to a beat, clipStep 6 reads 1.2.3.
    return std::to_string(bar + 1) + "." + std::to_string(r / beat + 1) + "." + std::to_string((r % beat) / st + 1);
}

}  // namespace orvl
