#pragma once
// Loading the audio of a project's samples from its sample folder, after
// putting back the files of a save that was cut off.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "model/AudioPool.h"
#include "model/Project.h"

namespace orvl {

// A sample file a load got no audio from: not there (or out of reach), or
// there but nothing the program can decode; or one cut short, whose audio ends
// before its header says, of which the load kept what it holds.
struct MissingFile {
    std::string file;  // as the project names it
    bool unreadable = false;
    bool cutShort = false;
    bool operator==(MissingFile const&) const = default;
};

// Decodes every sample's file into the pool; returns how many were stored.
// Files that would not fit available memory plus `allowance` are counted in
// *skipped and left out. A sample whose named file gave no audio is listed in
// *missing (each file once); one that names no file, or was skipped, is not.
// A file cut short is stored and listed too.
std::uint64_t loadProjectAudio(Project& project, std::string const& folder, AudioPool& pool,
                               std::atomic<float>* progress, std::uint64_t* skipped, std::uint64_t allowance,
                               std::vector<MissingFile>* missing = nullptr);

// The log line of a project's missing files: their count and the first names.
// Nothing when none is missing.
void logMissingFiles(std::string const& project, std::vector<MissingFile> const& missing);

namespace snd {
// A whole .SND file into `audio`.
bool readFile(std::string const& path, SampleAudio& audio);
}  // namespace snd

}  // namespace orvl
