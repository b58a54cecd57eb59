#pragma once
// Ticks to bars, beats, seconds and grid points. Pure functions of a sequence
// and, for tempo, of the project; safe on any thread that may read them.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "model/Project.h"
#include "model/Sequence.h"

namespace orvl {

// "%03d.%02d.%02d" of the 1-based bar and beat and the tick within the beat in tens.
std::string bbtText(int bar, int beat, unsigned tick);
// The bar that holds a tick; a tick on a bar line belongs to the bar starting there.
unsigned barAt(Sequence const& sequence, double tick);

// The tempo a sequence starts at: the project's when it is the master tempo,
// when there is no sequence, or when the sequence has none of its own.
double startTempo(Project const& project, Sequence const* sequence);
// The tempo in force at a tick: the start tempo, then the sequence's changes up to the tick.
double tempoAt(Project const& project, Sequence const* sequence, double tick);
double secondsTo(Project const& project, Sequence const* sequence, double tick);
// The tick reached after that many seconds of play from tick 0 (the inverse of secondsTo).
double ticksAt(Project const& project, Sequence const* sequence, double seconds);
// Moves a recorded tick towards the timing-correct grid; `limit` ends the span it wraps in.
std::uint32_t quantizeTickIn(std::uint32_t tick, std::uint32_t grid, float strength, float swing, std::uint64_t limit);
// Running time of song n; *oneTempo gets the one tempo of a song that ignores the sequences' own.
double songSeconds(Project const& project, int song, double* oneTempo);
// The one tempo song n plays at: the start tempo of its first step whose sequence
// exists (the project's when none does); 0 when each step plays at its own tempo.
double songOneTempo(Project const& project, int song);

// The swing algorithm setting, read once from "swing-algorithm.txt": 1 rounds
// swing offsets down, any other value to nearest.
std::atomic<int>& swingAlgorithmSetting();
// A swing offset in tens of ticks, rounded by the swing algorithm setting.
long swingOffsetTens(double tens);

}  // namespace orvl
