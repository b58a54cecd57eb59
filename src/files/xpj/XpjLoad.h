#pragma once
// Loading the audio of a project's samples from its sample folder, after
// putting back the files of a save that was cut off.

#include <atomic>
#include <cstdint>
#include <string>

#include "model/AudioPool.h"
#include "model/Project.h"

namespace orvl {

// Decodes every sample's file into the pool; returns how many were stored.
// Files that would not fit available memory plus `allowance` are counted in
// *skipped and left out.
std::uint64_t loadProjectAudio(Project& project, std::string const& folder, AudioPool& pool,
                               std::atomic<float>* progress, std::uint64_t* skipped, std::uint64_t allowance);

namespace snd {
// A whole .SND file into `audio`.
bool readFile(std::string const& path, SampleAudio& audio);
}  // namespace snd

}  // namespace orvl
