#pragma once
// Whole-project edits the controller makes on a musician's command: tracks,
// programs and sequences removed with their references repaired, and a
// project made ready to play after it was read. Take no lock: the callers
// hold the UI lock and quiet the engine first.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/AudioPool.h"
#include "model/Project.h"

namespace orvl {

// Every track has an id and its notes in time order (then by note).
void tidyTracks(Project& project);

// Fresh ids for the sequence's tracks that have none yet.
void giveTrackIds(Project& project, Sequence& sequence);

// The program tracks get when theirs is unknown: the armed program when it is
// a drum program, else the first drum program, else none (0).
std::uint32_t fallbackProgram(Project const& project, Program const* armed);

// Erases the track at `position` of the sequence; a sequence left with none
// gets one default track. False when there is no such track.
bool removeTrack(Project& project, std::uint32_t sequenceId, int position);

// Erases the program; tracks that played it play none.
void removeProgram(Project& project, std::uint32_t id);

// A loop take on a pad of a drum program: the audio becomes a new sample
// (named after `wanted`, made unique) and the pad's only layer; the track's
// notes of that pad give way to `note`. Returns the sample's name.
std::string placeLoopTake(Project& project, AudioPool& pool, Program& program, Track& track, int pad,
                          SampleAudio audio, std::string const& wanted, NoteEvent const& note);

// The steps one song lost with a sequence, in pieces of at most kMaxSteps
// for the engine; positions count after the removals of the earlier pieces.
struct RemovedSongSteps {
    static constexpr std::size_t kMaxSteps = 64;
    std::int32_t song = 0;
    std::array<std::uint16_t, kMaxSteps> positions{};
    std::uint32_t count = 0;

    // Where a player at `step` of this song is once the piece's steps are gone.
    std::int32_t stepAfter(std::int32_t step) const;
};

struct SequenceRemoval {
    bool removed = false;
    std::size_t position = 0;  // where the sequence was
    std::vector<RemovedSongSteps> steps;
};

// Erases the sequence of old's id and its song steps, keeping each song's
// loop on the steps that stay. The last sequence's place is taken by a
// default one of old's length, metre and tempo.
SequenceRemoval removeSequence(Project& project, Sequence const& old);

}  // namespace orvl
