#pragma once
// Display names and stored names of the pad-perform settings. The stored
// names are what project documents hold (shared with the maker's projects),
// so their text and order never change.

#include <cstdint>
#include <span>

#include "pads/PadPerformSettings.h"

namespace orvl {

// Shown on the screens; values past the last one give the last name.
char const* ppTypeName(PPType type);
char const* ppBanksName(PPBanks banks);
char const* ppOrderName(PPOrder order);
char const* ppRollVelName(PPRollVel rollVelocity);

// Stored in documents; values past the last one give the last name.
char const* ppTypeKey(PPType type);
char const* ppBanksKey(PPBanks banks);
char const* ppOrderKey(PPOrder order);
char const* ppRollVelKey(PPRollVel rollVelocity);

// Every stored name of an enumeration, indexed by value.
std::span<char const* const> ppTypeKeys();
std::span<char const* const> ppBanksKeys();
std::span<char const* const> ppOrderKeys();
std::span<char const* const> ppRollVelKeys();

// Names of the rows of the scale, scale-chord and chord tables, in table
// order; the settings hold indices into them and documents store the names.
std::span<char const* const> ppScaleNames();
std::span<char const* const> ppScaleChordNames();
std::span<char const* const> ppChordNames();  // index 10, the custom chord, has no name

// Pitch-class names 0 to 11: sharps (the form written) and flats (read too).
std::span<char const* const> ppSharpNoteNames();
std::span<char const* const> ppFlatNoteNames();

}  // namespace orvl
