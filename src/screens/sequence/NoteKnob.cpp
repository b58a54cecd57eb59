/*
 * Converts single note values between knob positions, display text and encoder steps. Each
 * function picks the field by the same Knob value, and None changes nothing. Takeover is built on
 * the other two conversions: it tries every position through set and compares what text shows, so
 * a change to either also moves the bands it finds. Tune and cutoff have special stored values, a
 * default marker for no tuning and a negative number for off, which each conversion has to
 * respect.
 */
#include "screens/sequence/NoteKnob.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace orvl::noteknob {

namespace {

long roundAway(double x) { return std::lround(x); }

double valueOf(NoteEvent const& note, Knob k) {
    switch (k) {
    case Velocity: return note.v;
    case Length: return note.d;
    case Ratchet: return note.ra;
    // The default marker counts as 0 semitones, so that distances between tunings come out right.
    case Tune: return note.tu == NoteEvent::kTu.def ? 0.0 : note.tu;
    case Cutoff: return note.co;
    case Prob: return note.pr;
    case None: break;
    }
    return 0.0;
}

}  // namespace

char const* name(Knob k) {
    static char const* const kNames[] = {"VELOCITY", "LENGTH", "RATCHET", "TUNE", "CUTOFF", "PROB"};
    return k >= Velocity && k <= Prob ? kNames[k] : "";
}

char const* listName(Knob k) {
    static char const* const kNames[] = {"Velocity", "Length", "Ratchet", "Tune", "Cutoff", "Probability"};
    return k >= Velocity && k <= Prob ? kNames[k] : "";
}

// Each range is spread over the 128 positions and rounded. The two ends are exact: velocity runs
// from 1 to 127, ratchet from 1 to 8 and probability from 0 to 100.
void set(NoteEvent& note, Knob k, int value, double maxLength) {
    int const v = std::clamp(value, 0, 127);
    double const b = v / 127.0;
    switch (k) {
    case Velocity: note.v = static_cast<std::uint8_t>(roundAway(b * 126) + 1); break;
    case Length: {
        // Squaring gives short lengths more of the knob's travel: with maxLength 3840, position 64
        // gives 975 ticks, about a quarter. The result is held within 32 bits before the cast and
        // is at least 1 tick.
        double const len = std::round(b * b * std::max(maxLength, 0.0));
        double const capped = std::min(len, double(std::numeric_limits<std::uint32_t>::max()));
        note.d = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(capped));
        break;
    }
    case Ratchet: note.ra = static_cast<std::int8_t>(roundAway(b * 7) + 1); break;
    case Tune: {
        // Positions 63 and 64 both round to 0, which is stored as the default marker rather than
        // as a number.
        long const t = roundAway(b * 48) - 24;
        note.tu = t == 0 ? NoteEvent::kTu.def : static_cast<float>(t);
        break;
    }
    // Position 0 is reserved for off, so the range 0 to 1 is spread over positions 1 to 127.
    case Cutoff: note.co = v == 0 ? -1.0f : static_cast<float>((v - 1) / 126.0); break;
    case Prob: note.pr = static_cast<std::int8_t>(roundAway(b * 100)); break;
    case None: break;
    }
}

std::string text(NoteEvent const& note, Knob k) {
    char buf[32];
    switch (k) {
    case Velocity: return std::to_string(note.v);
    case Length:
        if (note.d == 0)
            return "0";
        // Lengths are shown in tens of ticks, rounded, but a note of 1 to 4 ticks still reads "1"
        // and not "0".
        return std::to_string(std::max<long>(1, roundAway(note.d / 10.0)));
    case Ratchet: return note.ra < 2 ? "Off" : std::to_string(note.ra);
    case Tune: {
        long const t = note.tu == NoteEvent::kTu.def ? 0 : roundAway(note.tu);
        if (t == 0)
            return "0";
        std::snprintf(buf, sizeof buf, "%+ld", t);
        return buf;
    }
    case Cutoff:
        if (note.co < 0)
            return "Off";
        std::snprintf(buf, sizeof buf, "%d%%", static_cast<int>(roundAway(note.co * 100.0)));
        return buf;
    case Prob: return std::to_string(note.pr) + "%";
    case None: break;
    }
    return {};
}

// Tries all 128 positions on a copy of the note and keeps the first and last whose text matches. A
// ratchet of 1 reads "Off", which positions 0 to 9 produce. Comparing texts rather than values
// makes the band cover whatever looks unchanged to the user.
bool knobRange(NoteEvent const& note, Knob k, double maxLength, int& lo, int& hi) {
    if (k < Velocity || k > Prob)
        return false;
    std::string const shown = text(note, k);
    double const x = valueOf(note, k);
    lo = hi = -1;
    int nearest = 0;
    double best = std::numeric_limits<double>::infinity();
    NoteEvent probe = note;
    probe.x = SharedText();  // the kept record plays no part; copying it would cost a reference each time
    for (int j = 0; j < 128; ++j) {
        set(probe, k, j, maxLength);
        if (text(probe, k) == shown) {
            if (lo < 0)
                lo = j;
            hi = j;
        }
        double const dist = std::fabs(valueOf(probe, k) - x);
        if (dist < best) {
            best = dist;
            nearest = j;
        }
    }
    // Some values are out of the knob's reach, such as a length above maxLength, which lands on
    // the nearest position, 127 for a positive maxLength. On a tie the lowest position wins.
    if (lo < 0)
        lo = hi = nearest;
    return true;
}

void step(NoteEvent& note, Knob k, int d) {
    if (d == 0)
        return;  // a turn of nothing leaves the value as it is
    switch (k) {
    case Velocity: note.v = static_cast<std::uint8_t>(std::clamp<long>(long(note.v) + d, 1, 127)); break;
    case Length: {
        // A zero length stays zero on a left turn, while a right turn starts straight from d tens.
        if (note.d == 0) {
            if (d > 0)
                note.d = static_cast<std::uint32_t>(std::min(d, 9999) * 10);
            break;
        }
        long const n = std::clamp<long>(std::max<long>(1, roundAway(note.d / 10.0)) + d, 1, 9999);
        // A left turn must not lengthen the note: 3 ticks would round up to one step and become
        // 10, so it is left at 3.
        if (d < 0 && note.d < n * 10)
            break;
        note.d = static_cast<std::uint32_t>(n * 10);
        break;
    }
    case Ratchet: {
        long const r = note.ra == 0 ? 1 : note.ra;
        note.ra = static_cast<std::int8_t>(std::clamp<long>(r + d, 1, 8));
        break;
    }
    case Tune: {
        long const t = d + (note.tu == NoteEvent::kTu.def ? 0 : roundAway(note.tu));
        note.tu = t == 0 ? NoteEvent::kTu.def : static_cast<float>(std::clamp<long>(t, -24, 24));
        break;
    }
    case Cutoff: {
        // Off takes the place just below 0%, so one detent right from off gives 0% and one left
        // from 0% gives off.
        long const c = d + (note.co < 0 ? -1 : roundAway(note.co * 100.0));
        note.co = c < 0 ? -1.0f : static_cast<float>(std::min<long>(c, 100) / 100.0);
        break;
    }
    case Prob: note.pr = static_cast<std::int8_t>(std::clamp<long>(long(note.pr) + d, 0, 100)); break;
    case None: break;
    }
}

}  // namespace orvl::noteknob
