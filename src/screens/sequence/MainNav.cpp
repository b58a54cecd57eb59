/*
 * Keeps the Main screen's selection, focus and cursor, and turns keys and knobs into changes of
 * these or of the project. Selection changes end in armHook, cursor steps in stepHook and
 * signature turns in timeSigHook, and a hook that is not set is skipped. knobAbs maps a knob
 * position to a value, while knobRange goes the other way and finds the positions that match the
 * present value, so the two must change together. view() copies the result into a MainView for
 * drawing.
 */
#include "screens/sequence/MainNav.h"

#include <algorithm>
#include <cmath>

#include "sequencer/BarEdits.h"
#include "sequencer/TimeBase.h"
#include "sequencer/TimeGrid.h"
#include "ui/NameField.h"

namespace orvl {

namespace {

// Sixteen numerators for each denominator, at index d * 16 + n. 6/8 has d 1 and n 5, so it sits at
// 21. The knob code relies on all 64 entries being filled.
std::array<TimeSignature, 64> makeTimeSigTable() {
    std::array<TimeSignature, 64> table{};
    std::uint8_t const dens[4] = {4, 8, 16, 32};
    for (int d = 0; d < 4; ++d)
        for (int n = 0; n < 16; ++n)
            table[static_cast<std::size_t>(d * 16 + n)] = TimeSignature{static_cast<std::uint8_t>(n + 1), dens[d]};
    return table;
}

// The step cursor's grid: off and unknown values step by single ticks.
std::uint32_t cursorGrid(int timeCorrect) {
    std::uint32_t const g = timeCorrectTicks(timeCorrect);
    // Never 0, because stepNow divides by it.
    return g > 0 ? g : 1u;
}

// The start of the bar after the last one is the end of the sequence.
std::uint32_t sequenceLength(Sequence const& s) { return barStart(s, s.bars); }

// Splits 0..127 into nine zones: 0 to 14 give entry 0, 15 starts entry 1 and 127 gives entry 8. A
// position of 128 would already read past the table, so callers clamp first.
int tcAt(int v) { return MainNav::kTcOrder[static_cast<std::size_t>(v * 9 / 128)]; }
// 0 gives 50, 64 gives 62 and 127 gives 75, as the division drops the fraction.
int swingAt(int v) { return 50 + v * 25 / 127; }
// 0 gives -11, 64 gives 0 and 127 gives 11.
int shiftAt(int v) { return static_cast<int>(std::lround(v * 22.0 / 127.0 - 11.0)); }

// First and last knob position whose mapping gives `value`; false when none does.
template <class Map>
bool positionsOf(Map map, int value, int& lo, int& hi) {
    // When nothing matches, lo stays -1 and hi is not written, so the caller has to set both after
    // a false result.
    lo = -1;
    for (int v = 0; v < 128; ++v) {
        if (map(v) != value)
            continue;
        if (lo < 0)
            lo = v;
        hi = v;
    }
    return lo >= 0;
}

// A position between two steps gives both neighbours, so 39.5 becomes 39 and 40; a whole one gives
// the same number twice.
void proportional(double p, int& lo, int& hi) {
    p = std::clamp(p, 0.0, 127.0);
    lo = static_cast<int>(std::floor(p));
    hi = static_cast<int>(std::ceil(p));
}

Track freshTrack(std::uint32_t id, int number) {
    Track t;
    t.id = id;
    t.name = numberedName("Track", number);
    t.level = 1.0f;
    t.midiCh = 1;
    t.colour = 0xFF000000;
    t.lenFollows = true;
    return t;
}

}  // namespace

std::array<TimeSignature, 64> const MainNav::kTimeSigTable = makeTimeSigTable();

int MainNav::timeSigIndex(TimeSignature sig) {
    for (std::size_t i = 0; i < kTimeSigTable.size(); ++i)
        if (kTimeSigTable[i] == sig)
            return static_cast<int>(i);
    return -1;
}

Sequence* MainNav::sequence() { return project.sequenceAt(seqIndex); }
Sequence const* MainNav::sequence() const { return project.sequenceAt(seqIndex); }

Track* MainNav::track() {
    Sequence* s = sequence();
    if (!s || trackIndex < 0 || static_cast<std::size_t>(trackIndex) >= s->tracks.size())
        return nullptr;
    return &s->tracks[static_cast<std::size_t>(trackIndex)];
}

// The cast only shares the bounds check above; that version changes nothing.
Track const* MainNav::track() const { return const_cast<MainNav*>(this)->track(); }

// The stored 0..1 stands for 50 to 75 percent and is rounded to a whole percent: 0.5 is 62.5 and
// reads as 63.
int MainNav::swingOf(Project const& p) {
    return std::clamp(static_cast<int>(std::lround(50.0 + p.tcSwing * 25.0)), 50, 75);
}

int MainNav::strengthOf(Project const& p) {
    return std::clamp(static_cast<int>(std::lround(p.tcStrength * 100.0)), 0, 100);
}

int MainNav::shiftTimingOf(Project const& p) { return std::clamp(p.tcShift, -11, 11); }

void MainNav::setSwing(int percent) { setSwingOf(project, percent); }

void MainNav::setSwingOf(Project& p, int percent) {
    percent = std::clamp(percent, 50, 75);
    // Writes only when the whole percent differs, so a finer stored value survives. A stored 0.5
    // reads as 63, and setting 63 again leaves it at 0.5 instead of making it 0.52.
    if (percent != swingOf(p))
        p.tcSwing = static_cast<float>((percent - 50) / 25.0);
}

void MainNav::setStrength(int percent) {
    percent = std::clamp(percent, 0, 100);
    if (percent != strength())
        project.tcStrength = static_cast<float>(percent / 100.0);
}

void MainNav::setShiftTiming(int steps) {
    steps = std::clamp(steps, -11, 11);
    if (steps != shiftTiming())
        project.tcShift = steps;
}

// Clamps both indices and fires the arm hook even when the selection stays the same. An empty
// project resets both to 0 without firing.
void MainNav::select(int seq, int trk) {
    int const n = static_cast<int>(project.sequences.size());
    if (n <= 0) {
        seqIndex = trackIndex = 0;
        return;
    }
    seqIndex = std::clamp(seq, 0, n - 1);
    int const tracks = static_cast<int>(project.sequences[static_cast<std::size_t>(seqIndex)].tracks.size());
    trackIndex = tracks > 0 ? std::clamp(trk, 0, tracks - 1) : 0;
    fireArmHook();
}

void MainNav::selectSequence(int seq) {
    int const n = static_cast<int>(project.sequences.size());
    // Out of range or already selected does nothing, so the track selection survives picking the
    // same sequence again.
    if (seq < 0 || seq >= n || seq == seqIndex)
        return;
    seqIndex = seq;
    trackIndex = 0;
    fireArmHook();
}

// Unlike selectSequence, this clamps and fires even for the same index, so it also arms correctly
// when another sequence now stands at that index.
void MainNav::reselectSequence(int seq) {
    int const n = static_cast<int>(project.sequences.size());
    if (n <= 0) {
        seqIndex = trackIndex = 0;
        return;
    }
    seqIndex = std::clamp(seq, 0, n - 1);
    trackIndex = 0;
    fireArmHook();
}

void MainNav::fireArmHook() {
    Sequence const* s = sequence();
    if (s && armHook)
        armHook(s->id, trackIndex);
}

void MainNav::moveFocus(int d) {
    int k = 0;
    for (std::size_t i = 0; i < kFocusOrder.size(); ++i)
        if (kFocusOrder[i] == focus)
            k = static_cast<int>(i);
    // Stops at both ends instead of wrapping. A focus that is not in the order counts as the first
    // place.
    k = std::clamp(k + d, 0, 4);
    focus = kFocusOrder[static_cast<std::size_t>(k)];
}

// Works from a count of steps and derives the tick anew each time, so the swing delay never adds
// up from one step to the next.
void MainNav::stepNow(int n) {
    Sequence const* s = sequence();
    if (!s)
        return;
    std::int64_t const grid = cursorGrid(timeCorrect);
    std::int64_t length = sequenceLength(*s);
    if (length == 0)
        length = 1;
    stepCount += n;
    // Rounds up so that a shorter last step counts too: length 1000 with grid 240 gives 5 steps.
    std::int64_t const steps = std::max<std::int64_t>((length + grid - 1) / grid, 1);
    std::int64_t k = stepCount % steps;
    // The remainder keeps the sign in C++, so going back from step 0 of 16 gives -1, which becomes
    // 15.
    if (k < 0)
        k += steps;
    double const sw = std::clamp((swing() - 50) / 25.0, 0.0, 1.0);
    // Swing delays only the odd steps. The amount is half a step at 75 percent and nothing at 50,
    // handed over in tens of ticks: grid 240 at 75 percent passes 12.
    std::int64_t const offsetTens = swingOffsetTens(static_cast<double>(grid) / 10.0 * 0.5 * sw);
    std::int64_t t = (k * grid + (k % 2 != 0 ? offsetTens * 10 : 0)) % length;
    if (t < 0)
        t += length;
    cursorTick = static_cast<std::uint32_t>(t);
    if (stepHook)
        stepHook(cursorTick);
}

// Does not call stepHook, since that would send the play position back to the host as a locate.
// The step count is rounded down, so at tick 500 with grid 240 it is 2 and one step forward goes
// to step 3.
void MainNav::followPlay(std::uint32_t tick) {
    cursorTick = tick;
    std::uint32_t const grid = timeCorrectTicks(timeCorrect);
    stepCount = grid > 0 ? static_cast<std::int64_t>(tick / grid) : tick;
}

void MainNav::knobAbs(int knob, int value, bool shift) {
    int const v = std::clamp(value, 0, 127);
    switch (knob) {
    case 0:
        if (Sequence* s = sequence())
            setSequenceBars(*s, shift ? v + 1 : kBarLadder[static_cast<std::size_t>(v / 16)]);
        break;
    case 1:
        if (!shift) {
            timeCorrect = tcAt(v);
        } else {
            // Two knob positions per signature, so 42 and 43 both pick entry 21, which is 6/8.
            TimeSignature const sig = kTimeSigTable[static_cast<std::size_t>(v / 2)];
            if (timeSigHook) {
                // The hook does the whole edit itself. Without one, only the sequence's own num
                // and den change.
                timeSigHook(sig);
            } else if (Sequence* s = sequence()) {
                s->num = sig.num;
                s->den = sig.den;
            }
        }
        break;
    case 2:
        if (shift)
            setShiftTiming(shiftAt(v));
        else
            setSwing(swingAt(v));
        break;
    default:
        break;
    }
}

// Gives the knob positions that stand for the present value, and false when there is no sequence
// to read or the knob is unknown.
bool MainNav::knobRange(int knob, bool shift, int& lo, int& hi) const {
    Sequence const* s = sequence();
    switch (knob) {
    case 0: {
        if (!s)
            return false;
        int const bars = s->bars;
        if (shift) {
            // The inverse of v + 1; more than 128 bars ends up at 127.
            proportional(bars - 1, lo, hi);
            return true;
        }
        for (std::size_t i = 0; i < kBarLadder.size(); ++i) {
            if (kBarLadder[i] == bars) {
                lo = static_cast<int>(i) * 16;
                hi = lo + 15;
                return true;
            }
        }
        // A bar count off the ladder gets the border between two rungs: 12 bars give (3 + 1) * 16
        // - 0.5 = 63.5, so 63 and 64.
        double const p = bars > 64 ? 127.0 : (std::floor(std::log2(std::max(bars, 1))) + 1.0) * 16.0 - 0.5;
        proportional(p, lo, hi);
        return true;
    }
    case 1:
        if (!shift) {
            if (!positionsOf(tcAt, timeCorrect, lo, hi))
                lo = hi = 0;
            return true;
        } else {
            if (!s)
                return false;
            // Reads the signature of the bar under the cursor, limited to the last bar. The test
            // on bars avoids an unsigned wrap when there are none.
            int const i = timeSigIndex(sigAt(*s, std::min<unsigned>(barAt(*s, cursorTick), s->bars ? s->bars - 1u : 0u)));
            // A signature the knob cannot pick (read from a file) has no takeover position.
            lo = hi = 0;
            if (i >= 0) {
                lo = 2 * i;
                hi = 2 * i + 1;
            }
            return true;
        }
    case 2:
        if (shift) {
            if (!positionsOf(shiftAt, shiftTiming(), lo, hi))
                proportional((shiftTiming() + 11) / 22.0 * 127.0, lo, hi);
        } else {
            if (!positionsOf(swingAt, swing(), lo, hi))
                proportional((swing() - 50) / 25.0 * 127.0, lo, hi);
        }
        return true;
    default:
        return false;
    }
}

// Starts from the last entry not above the present swing, so a value between two entries steps on
// from the lower one. The double remainder wraps in both directions, even for negative d.
void MainNav::cycleSwingOf(Project& p, int d) {
    int const now = swingOf(p);
    int k = 0;
    for (std::size_t i = 0; i < kSwings.size(); ++i)
        if (kSwings[i] <= now)
            k = static_cast<int>(i);
    int const n = static_cast<int>(kSwings.size());
    setSwingOf(p, kSwings[static_cast<std::size_t>(((k + d) % n + n) % n)]);
}

// Adds a sequence with the current one's bars, signatures, tempo and tracks but without events or
// automation, then selects it. Returns its index, or -1 when the list is full.
int MainNav::addSequence() {
    int const n = static_cast<int>(project.sequences.size());
    if (n >= kMaxSequences)
        return -1;
    // The current sequence, copied before the list grows (a deque keeps it, but its position may be -1).
    Sequence const* from = sequence();
    Sequence source;
    bool const copyFrom = from != nullptr;
    if (copyFrom)
        source = *from;
    Sequence& s = project.addSequence(numberedName("Sequence", n + 1));
    if (copyFrom) {
        s.bars = source.bars;
        s.num = source.num;
        s.den = source.den;
        s.tsig = source.tsig;
        s.bpm = source.bpm;
        s.loop = source.loop;
        s.loopStart = 0;
        // The loop covers the whole new sequence, whatever range the source had.
        s.loopEnd = source.bars;
        for (Track const& t : source.tracks) {
            Track copy = t;
            // Each copied track needs its own id, or two tracks would share one.
            copy.id = project.newId();
            copy.events.clear();
            copy.automation.clear();
            s.tracks.push_back(std::move(copy));
        }
    }
    // Guarantees at least one track, also when there was no sequence to copy from.
    if (s.tracks.empty())
        s.tracks.push_back(freshTrack(project.newId(), 1));
    // n was the size before adding, hence the index of the new last entry.
    seqIndex = n;
    trackIndex = 0;
    if (armHook)
        armHook(s.id, 0);
    return n;
}

int MainNav::addTrack() {
    Sequence* s = sequence();
    if (!s || s->tracks.size() >= static_cast<std::size_t>(kMaxTracks))
        return -1;
    int const count = static_cast<int>(s->tracks.size());
    Track t = freshTrack(project.newId(), count + 1);
    // trackIndex still points at the old selection here, so the new track takes over its type and
    // program. The selection moves only after the track is added.
    if (Track const* cur = track()) {
        t.type = cur->type;
        t.program = cur->program;
    }
    s->tracks.push_back(std::move(t));
    trackIndex = count;
    if (armHook)
        armHook(s->id, trackIndex);
    return trackIndex;
}

// Without a sequence it returns early, with only the navigation values, the time-correct label and
// the tempo filled in.
MainView MainNav::view() const {
    MainView v;
    v.focus = focus;
    v.panelPage = panelPage;
    v.swing = swing();
    v.shiftTiming = shiftTiming();
    v.timeSigScope = timeSigScope;
    v.seqIndex = seqIndex;
    v.trackIndex = trackIndex;
    v.tcLabel = timeCorrectLabel(timeCorrect);
    Sequence const* s = sequence();
    v.tempo = tempoAt(project, s, cursorTick);
    if (!s)
        return v;
    v.seqName = s->name;
    if (Track const* t = track()) {
        v.trackName = t->name.empty() ? numberedName("Track", trackIndex + 1) : t->name;
        if (Program const* p = project.findProgram(t->program)) {
            v.programName = p->name;
            v.isDrum = p->type == ProgramType::Drum;
            if (v.isDrum) {
                for (int i = 0; i < 16; ++i) {
                    // Bank and pad together index the program's pads: bank 2, pad 5 is 2 * 16 + 5
                    // = 37.
                    Pad const& pad = p->pads[static_cast<std::size_t>(std::clamp(padBank, 0, 7) * 16 + i)];
                    v.padHasSound[static_cast<std::size_t>(i)] =
                        std::any_of(pad.layers.begin(), pad.layers.end(), [](Layer const& l) { return l.sample != 0; });
                }
            }
        }
    } else {
        v.trackName = numberedName("Track", trackIndex + 1);
    }
    unsigned const bar = barAt(*s, cursorTick);
    TimeSignature const sig = sigAt(*s, bar);
    v.sigNum = sig.num;
    v.sigDen = sig.den;
    v.bars = s->bars;
    v.loopOn = s->loop;
    v.bar = static_cast<int>(bar) + 1;
    std::uint32_t const perBeat = sig.den ? kTicksPerBar4 / sig.den : 960u;
    // The min keeps the unsigned subtraction from wrapping if the bar starts after the cursor.
    std::uint32_t const offset = cursorTick - std::min(cursorTick, barStart(*s, bar));
    // With 960 ticks per beat, offset 1000 shows as beat 2, tick 40. The max keeps the divisor
    // above 0.
    v.beat = static_cast<int>(offset / std::max(perBeat, 1u)) + 1;
    v.tick = offset % std::max(perBeat, 1u);
    // At least 1, so that the remainder on the next line is defined; a cursor past the end wraps
    // round to the start.
    v.seqLength = std::max(sequenceLength(*s), 1u);
    v.seqPos = cursorTick % v.seqLength;
    return v;
}

}  // namespace orvl
