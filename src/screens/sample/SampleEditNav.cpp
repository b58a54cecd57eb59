/*
 * Reads and moves the marks of a sample, either its own trim points or those of a pad layer, along
 * with its slice table, writing straight into the project. points() picks the storage being
 * edited, the getters clamp stored values on reading, and the setters put the loop point back in
 * range before limiting the crossfade. An encoder event runs through edit(): acceleratedStep()
 * sizes it from the current view, clampTarget() bounds it, snapMove() aligns it and the focused
 * field's setter stores it. Knobs work the other way round: knobPoint() and knobWindow() give a
 * frame and its span, and knobRange() finds the positions that already stand for it.
 */
#include "screens/sample/SampleEditNav.h"

#include <algorithm>
#include <cmath>

namespace orvl {

namespace {

// The sum is signed so that a step below zero stops at 0 instead of wrapping: from 50 with step
// -80 gives 0. The result may equal `frames`, which is a valid end but one past the last start;
// the setters narrow it further.
std::uint64_t clampTarget(std::uint64_t from, std::int64_t step, std::uint64_t frames) {
    std::int64_t const t = static_cast<std::int64_t>(from) + step;
    if (t <= 0)
        return 0;
    return std::min(static_cast<std::uint64_t>(t), frames);
}

// The exclusive upper bound for slice starts. A chopEnd of 0, or one at or past the length, means
// the whole sample.
std::uint64_t capOf(Sample const& s, std::uint64_t frames) {
    return s.chopEnd > 0 && s.chopEnd < frames ? s.chopEnd : frames;
}

}  // namespace

int chopTypeIndex(Project const& project, std::uint32_t sampleId) {
    Sample const* s = project.findSample(sampleId);
    if (!s)
        return 0;
    if (s->chop == 0)
        return 1;
    // Equal chops are grouped by count into the nearest label that covers them, so 6 parts give
    // index 3, "8 equal", and anything above 16 gives index 5.
    if (s->chop == 1)
        return s->chopN < 5 ? 2 : s->chopN < 9 ? 3 : s->chopN <= 16 ? 4 : 5;
    // Other chop values, such as the 3 that cutSliceAt() and split() write, count as Manual.
    return 0;
}

// --- the edited points ---------------------------------------------------------------------------

Pad* SampleEditNav::padPtr() const {
    if (programId == 0)
        return nullptr;
    Program* p = project.findProgram(programId);
    if (!p || pad < 0)
        return nullptr;
    // In a keygroup program `pad` indexes the keygroup list, whose size varies, so the bound is
    // its current size rather than kPads.
    if (p->type == ProgramType::Keygroup)
        return static_cast<std::size_t>(pad) < p->keygroups.size() ? &p->keygroups[static_cast<std::size_t>(pad)]
                                                                   : nullptr;
    return pad < Program::kPads ? &p->pads[static_cast<std::size_t>(pad)] : nullptr;
}

Layer* SampleEditNav::padLayerPtr() const {
    Pad* p = padPtr();
    if (!p || layer < 0 || static_cast<std::size_t>(layer) >= p->layers.size())
        return nullptr;
    return &p->layers[static_cast<std::size_t>(layer)];
}

// The result points into the sample or layer itself, so writes through it change the project at
// once. Fetch it anew for each operation, because a change to the layer list can leave the
// pointers dangling. It is empty, and tests false, when there is no sample or the chosen layer
// plays a different one; the setters then do nothing.
SampleEditNav::Points SampleEditNav::points() const {
    Points r;
    if (programId == 0) {
        if (Sample* s = sample())
            r = {&s->start, &s->end, &s->loopAt, &s->lm, &s->shape.xf};
        return r;
    }
    Layer* l = padLayerPtr();
    if (l && l->sample == sampleId && sample())
        r = {&l->sliceStart, &l->sliceEnd, &l->sliceLoopStart, &l->lm, &l->shape.xf};
    return r;
}

// A project entry alone is not enough: its audio must be in the pool with at least one channel and
// one frame.
bool SampleEditNav::hasSample() const {
    if (!sample())
        return false;
    SampleAudio const* a = pool.get(sampleId);
    return a && a->channels > 0 && a->frames() >= 1;
}

std::uint64_t SampleEditNav::endLimit() const {
    std::uint64_t const f = frames();
    Points const p = points();
    // A stored end of 0 stands for the end of the sample, and so does one at or beyond the length.
    // setEnd() writes 0 by the same rule.
    if (p && *p.end > 0 && *p.end < f)
        return *p.end;
    return f;
}

// The editor's own lock applies in both cases; the pad's lock counts only while a pad layer is
// being edited.
bool SampleEditNav::locked() const {
    if (loopLock)
        return true;
    if (programId == 0)
        return false;
    Pad const* p = padPtr();
    return p && p->loopLock;
}

std::uint64_t SampleEditNav::trimStart() const {
    Points const p = points();
    return p ? std::min(*p.start, endLimit()) : 0;
}

std::uint64_t SampleEditNav::endFrame() const {
    return endLimit();
}

std::uint64_t SampleEditNav::loopPoint() const {
    Points const p = points();
    if (!p)
        return 0;
    std::uint64_t const lim = endLimit();
    // std::clamp needs its lower bound not to exceed the upper one, so a start at or past the end
    // is handled apart and yields the end itself. That empty loop makes clampCrossfade() set the
    // length to 0.
    if (*p.start < lim)
        return std::clamp(*p.loop, *p.start, lim - 1);
    return lim;
}

void SampleEditNav::clampCrossfade() {
    Points const p = points();
    if (!p || *p.xf <= 0)
        return;
    std::uint64_t const l = loopPoint(), e = endFrame();
    if (l < e) {
        // The crossfade must be shorter than both the audio ahead of the loop point and the loop
        // itself. With loop 300 and end 1000 the limit is min(300, 700) - 1 = 299; with the loop
        // at 0 the -1 is raised to 0. The signed cast comes before the subtraction so that it
        // cannot wrap.
        std::int64_t const g = std::max<std::int64_t>(static_cast<std::int64_t>(std::min(l, e - l)) - 1, 0);
        *p.xf = std::min(*p.xf, g);
    } else {
        *p.xf = 0;
    }
}

// Keeps the start at least one frame before the end. A locked loop point follows it exactly; an
// unlocked one is only pushed forward when the start passes it. The crossfade is limited last
// because it depends on the new loop point.
void SampleEditNav::setStart(std::uint64_t x) {
    Points const p = points();
    if (!p)
        return;
    std::uint64_t const lim = endLimit();
    *p.start = lim == 0 ? 0 : std::min(x, lim - 1);
    if (locked())
        *p.loop = *p.start;
    else
        *p.loop = std::max(*p.loop, *p.start);
    clampCrossfade();
}

void SampleEditNav::setEnd(std::uint64_t x) {
    Points const p = points();
    if (!p)
        return;
    std::uint64_t const f = frames();
    // The end stays at least one frame after the start, unless the sample's length stops it. With
    // start 100 and 1000 frames, a request for 50 stores 101, while a request for 1000 stores 0,
    // the mark for "whole sample".
    std::uint64_t const lo = std::min(*p.start + 1, f);
    std::uint64_t const e = x < lo ? lo : std::min(x, f);
    *p.end = e < f ? e : 0;
    // The loop point must lie inside the range, so an end moved onto or before it pulls it back to
    // the last frame before the end.
    if (e > 0 && *p.loop >= e)
        *p.loop = e - 1;
    clampCrossfade();
}

void SampleEditNav::setLoop(std::uint64_t x) {
    Points const p = points();
    if (!p)
        return;
    std::uint64_t const lim = endLimit();
    std::uint64_t const top = lim == 0 ? 0 : lim - 1;
    // Under the lock, start and loop are one point and move together, so the loop may go before
    // the old start. Without it the start is the lower bound, and `top` is applied last so that it
    // wins if the stored start lies beyond it.
    if (locked()) {
        std::uint64_t const v = std::min(x, top);
        *p.loop = v;
        *p.start = v;
    } else {
        *p.loop = std::min(std::max(x, *p.start), top);
    }
    clampCrossfade();
}

// --- focus, selection ------------------------------------------------------------------------------

SEField SampleEditNav::focus() const {
    // The index is clamped on reading because the two modes have different numbers of fields, and
    // a mode change can leave it too high.
    if (mode == 1)
        return std::clamp(focusIndex, 0, 1) == 0 ? SEField::Slice : SEField::SliceStart;
    static constexpr SEField kTrim[] = {SEField::Start, SEField::End, SEField::Loop};
    return kTrim[std::clamp(focusIndex, 0, 2)];
}

void SampleEditNav::setFocus(SEField f) {
    if (mode == 1) {
        if (f == SEField::Slice)
            focusIndex = 0;
        else if (f == SEField::SliceStart)
            focusIndex = 1;
        return;
    }
    // The cast works because Start, End and Loop have the enum values 0, 1 and 2, matching the
    // order of kTrim in focus().
    if (f == SEField::Start || f == SEField::End || f == SEField::Loop)
        focusIndex = static_cast<int>(f);
    knobColumn = f == SEField::End ? 1u : f == SEField::Loop ? 2u : 0u;
}

void SampleEditNav::clampFocus() {
    focusIndex = std::clamp(focusIndex, 0, mode == 1 ? 1 : 2);
}

void SampleEditNav::selectSlice(int index) {
    Sample const* s = sample();
    int next = 0;
    if (s && !s->slices.empty())
        next = std::clamp(index, 0, static_cast<int>(s->slices.size()) - 1);
    // The grabbed knob window belongs to the old slice, so it is dropped only when the selection
    // really changes; a turn against either end of the table keeps it.
    if (next != slice)
        clearGrab();
    slice = next;
}

void SampleEditNav::setSample(std::uint32_t id) {
    sampleId = id;
    focusIndex = 0;
    slice = 0;
    zoom = 0;
    // The grab has to go because its frames refer to the previous sample. The program, pad and
    // layer stay as they are, so points() is empty if that layer does not play the new sample.
    clearGrab();
    Sample const* s = sample();
    slicesStale = !s || s->slices.empty();
}

// --- the view --------------------------------------------------------------------------------------

std::uint64_t SampleEditNav::visibleFrames() const {
    std::uint64_t const f = frames();
    if (f == 0)
        return 0;
    std::uint64_t const w = std::min<std::uint64_t>(f, 200);
    double const ratio = static_cast<double>(f) / static_cast<double>(std::max<std::uint64_t>(w, 1));
    // Zoom is geometric, so each step shrinks the view by the same ratio, from the whole sample at
    // 0 to 200 frames at 59. For 20000 frames, zoom 30 shows about 1900. A sample of 200 frames or
    // fewer has a ratio of 1 and is shown whole at every zoom.
    double const v = static_cast<double>(w) * std::pow(ratio, 1.0 - zoom / 59.0);
    return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::llround(v)));
}

void SampleEditNav::view(std::uint64_t& first, std::uint64_t& last) const {
    std::uint64_t const f = frames();
    if (f == 0) {
        first = last = 0;
        return;
    }
    std::uint64_t const visible = visibleFrames();
    if (visible >= f) {
        first = 0;
        last = f;
        return;
    }
    SEField const fo = focus();
    std::uint64_t c = 0;
    switch (fo) {
        case SEField::Start: c = trimStart(); break;
        case SEField::End: c = endFrame(); break;
        case SEField::Loop: c = loopPoint(); break;
        default:
            if (Sample const* s = sample()) {
                auto const [a, b] = s->slice(slice, f, s->sliceLink);
                // In chop mode the view follows the slice's end while knob column 1 is active,
                // otherwise its start.
                c = knobColumn == 1 ? b : a;
            }
            break;
    }
    // When start and end both fit, the view centres between them so that both marks stay visible.
    // With 1000 visible frames, start 4000 and end 4600, the centre is 4300 and the view is 3800
    // to 4800.
    if (mode == 0 && (fo == SEField::Start || fo == SEField::End)) {
        std::uint64_t const a = trimStart(), b = endFrame();
        if (a <= b && b - a <= visible)
            c = a + (b - a) / 2;
    }
    std::uint64_t const h = visible / 2;
    // At either edge the window is shifted, not shortened, so its width stays equal to
    // visibleFrames(). Testing before the subtraction keeps `first` from wrapping below zero.
    if (c <= h) {
        first = 0;
        last = visible;
        return;
    }
    first = c - h;
    if (first + visible > f) {
        first = f - visible;
        last = f;
    } else {
        last = first + visible;
    }
}

// --- moves -----------------------------------------------------------------------------------------

std::uint64_t SampleEditNav::snapMove(std::uint64_t from, std::uint64_t to) const {
    if (!snap || from == to)
        return pool.snapToZeroCrossing(sampleId, snap, to);
    std::uint64_t const f = frames();
    SampleAudio const* a = pool.get(sampleId);
    std::uint64_t const reach = a && a->rate ? a->rate : 1;
    bool const right = to > from;
    auto search = [&](std::uint64_t h) -> std::uint64_t {
        for (std::uint64_t i = 0; i <= reach; ++i) {
            if (right) {
                if (h + i > f)
                    break;
                if (pool.isZeroCrossing(sampleId, h + i))
                    return h + i;
            } else {
                if (i > h)
                    break;
                if (pool.isZeroCrossing(sampleId, h - i))
                    return h - i;
            }
        }
        return h;
    };
    std::uint64_t r = search(std::min(to, f));
    if (r == from) {
        if (!right && from == 0)
            return 0;
        std::uint64_t const o = right ? std::min(from + 1, f) : std::min(from - 1, f);
        r = search(o);
    }
    return r;
}

std::int64_t SampleEditNav::acceleratedStep(int delta) {
    std::int64_t const now = static_cast<std::int64_t>(clock->nowMicros()) * 1000;
    // Turns less than 50 ms apart multiply the speed by 1.5, giving 1, 1.5, 2.25 and so on up to
    // 8; a longer pause resets it to 1. Each call changes this state, so call it once per encoder
    // event.
    if (lastTurn != 0 && now - lastTurn <= 49'999'999)
        speed = std::min(speed * 1.5, 8.0);
    else
        speed = 1.0;
    // Zero means "no turn yet", so a clock reading of exactly 0 is stored as 1.
    lastTurn = now == 0 ? 1 : now;
    std::uint64_t first = 0, last = 0;
    view(first, last);
    double factor = speed;
    // From 200 visible frames up, a step covers about a hundredth of the view: 20000 frames at
    // speed 1 give 200 frames per unit of delta. Narrower views use the speed alone, for
    // single-frame work.
    if (last - first > 199)
        factor = speed * static_cast<double>((last - first) / 100);
    return std::llround(factor) * delta;
}

void SampleEditNav::edit(int delta) {
    Sample* s = sample();
    if (!s || !hasSample())
        return;
    // The step is taken before anything moves because it depends on the current view. It is also
    // taken for the Slice field, which uses the raw delta, so the turn timing stays up to date.
    std::int64_t const step = acceleratedStep(delta);
    clearGrab();
    std::uint64_t const f = frames();
    switch (focus()) {
        case SEField::Start: {
            std::uint64_t const from = trimStart();
            setStart(snapMove(from, clampTarget(from, step, f)));
            break;
        }
        case SEField::End: {
            std::uint64_t const from = endFrame();
            setEnd(snapMove(from, clampTarget(from, step, f)));
            break;
        }
        case SEField::Loop: {
            std::uint64_t const from = loopPoint();
            setLoop(snapMove(from, clampTarget(from, step, f)));
            break;
        }
        case SEField::Slice: selectSlice(slice + delta); break;
        case SEField::SliceStart:
            if (slice >= 0 && static_cast<std::size_t>(slice) < s->slices.size()) {
                std::uint64_t const from = s->slices[static_cast<std::size_t>(slice)];
                moveSliceStart(*s, slice, snapMove(from, clampTarget(from, step, f)), f);
            }
            break;
    }
}

// --- knobs -----------------------------------------------------------------------------------------

bool SampleEditNav::knobPoint(int knob, std::uint64_t& frame) const {
    Sample const* s = sample();
    if (!s || !hasSample())
        return false;
    if (mode == 0) {
        switch (knob) {
            case 0: frame = trimStart(); return true;
            case 1: frame = endFrame(); return true;
            case 2: frame = loopPoint(); return true;
            default: return false;
        }
    }
    bool const exists = slice >= 0 && static_cast<std::size_t>(slice) < s->slices.size();
    if (knob == 0) {
        if (!exists)
            return false;
        frame = s->slices[static_cast<std::size_t>(slice)];
        return true;
    }
    // A slice's end has a knob of its own only with the link set to Unlock. On a false return
    // `frame` is left untouched.
    if (knob == 1 && s->sliceLink == Sample::SliceLink::Unlock && exists) {
        frame = s->slice(slice, frames(), s->sliceLink).second;
        return true;
    }
    return false;
}

bool SampleEditNav::knobWindow(int knob, std::uint64_t& first, std::uint64_t& last) const {
    // A grabbed knob keeps the window stored for it, so its scale does not slide along with the
    // point it moves. The mode is compared too, since the same knob number means another point in
    // the other mode.
    if (grabValid && grabKnob == knob && grabMode == static_cast<int>(mode)) {
        first = grabStart;
        last = grabEnd;
        return true;
    }
    std::uint64_t p = 0;
    if (!knobPoint(knob, p))
        return false;
    std::uint64_t const f = frames(), visible = visibleFrames();
    if (visible >= f) {
        first = 0;
        last = f;
    } else if (p <= visible / 2) {
        first = 0;
        last = visible;
    } else {
        first = p - visible / 2;
        last = first + visible;
        if (last > f) {
            first = f - visible;
            last = f;
        }
    }
    return true;
}

bool SampleEditNav::knobRange(int knob, bool shift, int& lo, int& hi) const {
    Sample const* s = sample();
    if (!s || !hasSample())
        return false;
    // Positions 0..127 that stand for the current value, else the two around its fraction.
    auto collect = [&](auto valueAt, auto current, double t) {
        lo = -1;
        hi = -1;
        for (int i = 0; i <= 127; ++i)
            if (valueAt(i) == current) {
                if (lo < 0)
                    lo = i;
                hi = i;
            }
        // No position hits the value exactly, so its two neighbours are returned: a fraction of
        // 0.5 gives 63 and 64. The clamp keeps the result within 0..127 when the point lies
        // outside a grabbed window.
        if (lo < 0) {
            t = std::clamp(t, 0.0, 1.0);
            lo = static_cast<int>(std::floor(127.0 * t));
            hi = static_cast<int>(std::ceil(127.0 * t));
        }
        return true;
    };
    if (shift) {
        // Several positions can share one value. Zoom 1, for example, is produced by positions 2
        // and 3, so lo is 2 and hi is 3.
        if (knob == 0)
            return collect([](int i) { return static_cast<int>(std::lround(i / 127.0 * 59)); }, zoom, zoom / 59.0);
        if (mode != 1)
            return false;
        if (knob == 1) {
            int const idx = chopTypeIndex(project, sampleId);
            return collect([](int i) { return static_cast<int>(std::lround(i / 127.0 * 5)); }, idx, idx / 5.0);
        }
        if (knob == 2) {
            int const db = static_cast<int>(s->chopDb);
            return collect([](int i) { return static_cast<int>(std::lround(i / 127.0 * 60 - 60)); }, db,
                           (db + 60) / 60.0);
        }
        return false;
    }
    if (mode == 1 && knob == 2) {
        int const n = static_cast<int>(s->slices.size());
        if (n == 0)
            return false;
        // With a single slice all positions map to slice 0, and the fraction is given as 0 to
        // avoid dividing by zero.
        return collect([n](int i) { return static_cast<int>(std::lround(i / 127.0 * (n - 1))); }, slice,
                       n == 1 ? 0.0 : static_cast<double>(slice) / (n - 1));
    }
    std::uint64_t point = 0, first = 0, last = 0;
    if (knob < 0 || knob > 2 || !knobPoint(knob, point) || !knobWindow(knob, first, last))
        return false;
    double const width = static_cast<double>(last - first);
    // Positions spread evenly over the window. Over frames 0 to 1270 each one is 10 frames, so
    // point 500 gives 50 for both bounds, while 505 falls between 50 and 51.
    auto frameAt = [first, width](int i) {
        return first + static_cast<std::uint64_t>(std::llround(i / 127.0 * width));
    };
    // Both operands become doubles before the subtraction, because a point before the window would
    // wrap in unsigned arithmetic.
    double const t = width > 0 ? (static_cast<double>(point) - static_cast<double>(first)) / width : 0.0;
    return collect(frameAt, point, t);
}

// --- slices ----------------------------------------------------------------------------------------

void SampleEditNav::snapChop(Sample& s) const {
    // Manual tables (chop 3) are left as they were placed; only computed ones are snapped.
    if (!snap || s.chop == 3 || s.slices.empty())
        return;
    std::uint64_t const f = frames();
    SampleAudio const* a = pool.get(sampleId);
    std::uint64_t const reach = a && a->rate ? a->rate : 1;
    std::uint64_t const cap = capOf(s, f);
    std::vector<std::uint64_t> starts(s.slices.begin(), s.slices.end());
    for (std::uint64_t& start : starts) {
        std::uint64_t const c = std::min(start, f);
        std::uint64_t found = c;
        // Looks outwards on both sides for the nearest crossing, taking the later one on a tie.
        // Without one in reach the start stays where it is.
        for (std::uint64_t i = 0; i <= reach; ++i) {
            if (c + i <= f && pool.isZeroCrossing(sampleId, c + i)) {
                found = c + i;
                break;
            }
            if (i <= c && pool.isZeroCrossing(sampleId, c - i)) {
                found = c - i;
                break;
            }
        }
        // A start inside the chopped range must not be snapped to or past its end. If that
        // happens, the search is repeated backwards only, falling back to the unsnapped start.
        if (start < cap && found >= cap) {
            found = c;
            for (std::uint64_t i = 0; i <= reach && i <= c; ++i)
                if (pool.isZeroCrossing(sampleId, c - i)) {
                    found = c - i;
                    break;
                }
        }
        start = found;
    }
    // Neighbouring starts can land on the same crossing and are merged, so the table may get
    // shorter. Sorting comes first because std::unique drops only adjacent duplicates.
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    s.slices = std::move(starts);
}

bool SampleEditNav::cutSliceAt(std::uint64_t x) {
    Sample* s = sample();
    if (!s || !hasSample())
        return false;
    std::uint64_t const c = pool.snapToZeroCrossing(sampleId, snap, x);
    // Checked after snapping, since snapping may move the cut. The table holds at most 128 slices,
    // and a refused cut changes nothing.
    if (c >= capOf(*s, frames()) || s->slices.size() > 127)
        return false;
    // The binary search relies on the starts being sorted; inserting at its result keeps them so.
    // An existing start at the same frame would make an empty slice, so it is refused.
    auto const at = std::lower_bound(s->slices.begin(), s->slices.end(), c);
    if (at != s->slices.end() && *at == c)
        return false;
    std::size_t const k = static_cast<std::size_t>(at - s->slices.begin());
    s->slices.insert(s->slices.begin() + static_cast<std::ptrdiff_t>(k), c);
    // Loops and ends are parallel to the starts, so they get an entry at the same index to keep
    // later slices matched with their own data. Tables that are empty or too short to reach k are
    // left alone.
    if (!s->sliceLoops.empty() && s->sliceLoops.size() >= k)
        s->sliceLoops.insert(s->sliceLoops.begin() + static_cast<std::ptrdiff_t>(k), SliceLoop{});
    if (!s->sliceEnds.empty() && s->sliceEnds.size() >= k)
        s->sliceEnds.insert(s->sliceEnds.begin() + static_cast<std::ptrdiff_t>(k), 0);
    s->chop = 3;
    slice = static_cast<int>(k);
    clampFocus();
    clearGrab();
    return true;
}

void SampleEditNav::split() {
    Sample* s = sample();
    std::size_t const n = s ? s->slices.size() : 0;
    if (s && slice >= 0 && static_cast<std::size_t>(slice) < n && n <= 127) {
        std::size_t const k = static_cast<std::size_t>(slice);
        std::uint64_t const a = s->slices[k];
        std::uint64_t const b = k + 1 < n ? s->slices[k + 1] : capOf(*s, frames());
        // At least two frames are needed, so that the midpoint lies strictly between both starts
        // and the table stays sorted. A slice from 1000 to 1501 is divided at 1250.
        if (a < b && b - a != 1) {
            std::uint64_t const m = a + (b - a) / 2;
            auto const pos = static_cast<std::ptrdiff_t>(k + 1);
            s->slices.insert(s->slices.begin() + pos, m);
            if (s->sliceLoops.size() > k)
                s->sliceLoops.insert(s->sliceLoops.begin() + pos, SliceLoop{});
            if (s->sliceEnds.size() > k) {
                // The stored end belongs to the tail of the old slice, so it passes to the second
                // half, and the first half's entry is cleared to 0.
                std::uint64_t const kept = s->sliceEnds[k];
                s->sliceEnds.insert(s->sliceEnds.begin() + pos, kept);
                s->sliceEnds[k] = 0;
            }
            s->chop = 3;
            // Snapping comes after the insertion because moveSliceStart() works on a slice already
            // in the table. The selection stays on the first half.
            if (snap)
                moveSliceStart(*s, static_cast<int>(k + 1), pool.snapToZeroCrossing(sampleId, true, m), frames());
        }
    }
    clampFocus();
    clearGrab();
}

std::string SampleEditNav::chopTypeText() const {
    return kChopTypeText[static_cast<std::size_t>(std::clamp(chopTypeIndex(project, sampleId), 0, 5))];
}

std::string SampleEditNav::sliceLinkText() const {
    Sample const* s = sample();
    // Without a sample the text is that of link 0, "LOCK".
    int const link = s ? static_cast<int>(s->sliceLink) : 0;
    return kSliceLinkText[static_cast<std::size_t>(std::clamp(link, 0, 2))];
}

}  // namespace orvl
