#pragma once
// Projects built in code for tests and benchmarks.

#include <random>

#include "model/AudioPool.h"
#include "model/Project.h"

namespace orvl::test {

struct LargeProjectSize {
    int programs = 64;
    int sequences = 128;
    int tracks = 16;
    int notesPerTrack = 2000;
};

// Full programs (every pad with a layer) and dense sequences: the size of
// project that every undo step and every publish copies. The forms with a
// base build on it (newProject() where the unit's return effects are wanted),
// the others on a plain Project.
Project largeProject(LargeProjectSize size = {});
Project largeProject(LargeProjectSize size, Project base);

// One 8-bar sequence ("Dense") of 128 tracks over 8 drum programs with
// 100,000 notes and 32 automation events a track (track, effect, Q-Link and
// program targets); every program's first slot holds `fxId` with eight values
// when it is not empty. The playback benchmarks' workload.
Project denseProject(std::string const& fxId = {});
Project denseProject(std::string const& fxId, Project base);

struct RandomProjectSize {
    int samples = 4;
    int programs = 3;
    int sequences = 3;
    int tracks = 4;
    int notes = 24;
};

// A project filled with random values that all lie in their ranges, ids handed
// out by the project's counter; `pool` (when given) gets audio for every sample.
Project randomProject(std::mt19937& rng, RandomProjectSize size = {}, AudioPool* pool = nullptr);

// Small random values, for tests that edit a project at random.
std::string randomName(std::mt19937& rng, std::size_t maxLength = 12);
NoteEvent randomNote(std::mt19937& rng, std::uint32_t maxTick = 4 * 3840);
AutoEvent randomAutoEvent(std::mt19937& rng, std::uint32_t tick);
FxSlot randomFxSlot(std::mt19937& rng);
Pad randomPad(std::mt19937& rng, std::uint32_t sampleId);
Track randomTrack(std::mt19937& rng, std::uint32_t id, std::uint32_t programId, int notes);
SampleAudio randomAudio(std::mt19937& rng, std::uint16_t channels, std::size_t frames);

}  // namespace orvl::test
