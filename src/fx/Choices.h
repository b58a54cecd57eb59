/*
 * Fixed lists of names, held as constant string vectors. A list carries no numbers beside its
 * names, so a name is tied to a value only by its position, counted from 0. Adding, removing or
 * moving an entry shifts the positions of those after it. The inline variables are one object each
 * for the whole program, built at startup, and an ordinary global defined below the include finds
 * them ready.
 */
#pragma once
// Lists of choice names that several effects share.

#include <string>
#include <vector>

namespace orvl::fx {

using Choices = std::vector<std::string>;

// Grouped by note value as triplet, plain, dotted, so it isn't sorted by length: 1/16D (3/32)
// stands before the shorter 1/8T (1/12).
inline Choices const kDelayDivisions{"1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8",
                                     "1/8D", "1/4T",  "1/4",  "1/4D",  "1/2",  "1/1"};

inline Choices const kAmpCabinets{"D.I.",     "Brit",     "1x8\"",      "1x12\"",      "2x10\"", "2x12\"",
                                  "4x10\"",   "4x12\"",   "1x15\" Bass", "4x10\" Bass", "Radio"};

// Position p stands for (p + 1) * 6 dB, so 18 dB is at 2.
inline Choices const kEqSlopes{"6 dB", "12 dB", "18 dB", "24 dB"};

inline Choices const kEqBandShapes{"Shelf", "Bell"};

// Sorted by length, shortest first, unlike kDelayDivisions, so positions don't carry over: 1/4 is
// at 9 here and at 8 there.
inline Choices const kStockDelayDivisions{"1/32", "1/16T", "1/32D", "1/16", "1/8T", "1/16D", "1/8",
                                          "1/4T", "1/8D",  "1/4",   "2/4T", "1/4D", "2/4",   "5/8",
                                          "3/4",  "7/8",   "4/4",   "5/4",  "6/4",  "8/4"};

// Also shortest first, but with other entries: 1/4 is at 10.
inline Choices const kDiffDelayDivisions{"1/64", "1/32", "1/16T", "1/32D", "1/16", "1/8T",
                                         "1/16D", "1/8", "1/4T",  "1/8D",  "1/4",  "1/2T",
                                         "1/4D", "2/4",  "4/4T",  "3/4",   "4/4"};

inline Choices const kFilterTypes{"LP4",     "LP3",     "LP2",     "LP1",     "BP2",     "BP4",
                                  "HP2_LP1", "HP3_LP1", "HP4",     "HP3",     "HP2",     "HP1",
                                  "BR2",     "BR4",     "BR2_LP1", "BR2_LP2", "HP1_BR2", "BP2_BR2",
                                  "HP1_LP2", "HP1_LP3", "AP3",     "AP3_LP1", "HP1_AP3"};

inline Choices const kFilterEffectModes{"Resample", "Bit Crush", "Rectify", "Hard Clip", "Distort", "Overdrive"};

// Three blocks of five, dotted, plain and triplet, each longest first. The position is 5 * block +
// length: 1/8 note is at 5 * 1 + 2 = 7.
inline Choices const kGateNoteValues{"1/2 dotted",   "1/4 dotted",   "1/8 dotted",   "1/16 dotted", "1/32 dotted",
                                     "1/2 note",     "1/4 note",     "1/8 note",     "1/16 note",   "1/32 note",
                                     "1/2 triplet",  "1/4 triplet",  "1/8 triplet",  "1/16 triplet",
                                     "1/32 triplet"};

inline Choices const kGateFilterModes{"Off", "LP", "BP", "HP", "Phaser"};

// Positions 1 to 11 hold position + 1 steps. After that the counts jump, so 16 steps is at 12 and
// 256 steps at 20.
inline Choices const kGateStepChoices{"Random",    "2 steps",   "3 steps",   "4 steps",   "5 steps",
                                      "6 steps",   "7 steps",   "8 steps",   "9 steps",   "10 steps",
                                      "11 steps",  "12 steps",  "16 steps",  "24 steps",  "32 steps",
                                      "48 steps",  "64 steps",  "96 steps",  "128 steps", "192 steps",
                                      "256 steps"};

inline Choices const kFreqShiftModes{"Up", "Down", "Up & Down", "Stereo"};

inline Choices const kHalfSpeedLengths{"1/16", "1/8T", "1/16D", "1/8",   "1/4T",     "1/8D",   "1/4",   "1/2T",
                                       "1/4D", "1/2",  "3/4",   "1 Bar", "1.5 Bars", "2 Bars", "4 Bars"};

inline Choices const kHalfSpeedFactors{"*1.5", "*2", "*4"};

// Note lengths start at position 2, after the two named fades.
inline Choices const kHalfSpeedFades{"Hard", "Soft", "1/16", "1/8", "1/4", "1/2", "1 Bar", "2 Bars", "4 Bars"};

inline Choices const kLofiDivisions{"8/4", "4/4", "2/4", "1/4", "1/8", "1/16", "1/32"};

inline Choices const kNonlinModes{"Gated", "Reverse"};

inline Choices const kPhaserModels{"Vibe", "Stone", "Ninety", "Tron"};

inline Choices const kPitchShifterModes{"Vocal", "Bass", "Beats", "Chords", "Textures"};

inline Choices const kPumperDivisions{"Bar", "1/2", "1/2T", "1/4", "1/4T", "1/8", "1/8T", "1/16", "1/16T", "1/32",
                                      "1/32T"};

inline Choices const kReverbRooms{"Off",          "Booth",        "Club",          "Room",
                                  "Small Chamber", "Medium Chamber", "Large Chamber", "Small Studio",
                                  "Large Studio", "Scoring Stage", "Philharmonic",  "Concert Hall",
                                  "Church",       "Opera House",  "Vintage 1",     "Vintage 2"};

}  // namespace orvl::fx
