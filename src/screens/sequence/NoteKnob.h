#pragma once
// The six editable values of a note: set from a knob position 0..127, shown as
// text, found back as a band of knob positions (takeover) and stepped by the
// encoder. Pure functions of one note.

#include <string>

#include "model/Sequence.h"

namespace orvl::noteknob {

enum Knob : int { Velocity = 0, Length = 1, Ratchet = 2, Tune = 3, Cutoff = 4, Prob = 5, None = 6 };

// Knob labels ("VELOCITY") and value-column names ("Velocity"); "" for None.
char const* name(Knob k);
char const* listName(Knob k);

// Sets one value from a knob position (clamped to 0..127); maxLength is the
// length at the top of the length knob.
void set(NoteEvent& note, Knob k, int value, double maxLength);
std::string text(NoteEvent const& note, Knob k);
// The positions lo..hi that show the note's present value; when none does,
// the one whose value is nearest. False only for None.
bool knobRange(NoteEvent const& note, Knob k, double maxLength, int& lo, int& hi);
// One encoder turn of d detents; lengths move on multiples of 10 ticks.
void step(NoteEvent& note, Knob k, int d);

}  // namespace orvl::noteknob
