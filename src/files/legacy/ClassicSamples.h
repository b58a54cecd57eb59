#pragma once
// The samples a classic program names: .SND or WAV files in the program's
// folder, found by a short name whose letter case, length or spelling may
// differ from the file's (it may be the name inside a .SND header instead).
// Runs on the loader thread that reads the program.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "files/legacy/ProgramFile.h"

namespace orvl {

// The program's folder, listed once per program.
struct ClassicSampleIndex {
    std::unordered_map<std::string, std::string> files;     // lower-cased file name to full path
    std::unordered_map<std::string, std::string> sndNames;  // lower-cased .SND header name to full path
    bool sndNamesRead = false;                              // sndNames is filled
};

// What the layer that plays a loaded sample takes from it.
struct ClassicSampleRef {
    std::uint32_t sampleId = 0;
    std::int32_t tune = 0;  // the .SND header's, in tenths of a semitone
    float gain = 1.0f;      // the .SND header's level / 100
};

// Every byte through tolower.
std::string toLower(std::string s);

// The regular files of the folder (links followed, no sub-folders; "" is the
// current folder); a later name that folds the same replaces an earlier one.
// A folder that cannot be listed gives an empty index.
ClassicSampleIndex indexSampleFolder(std::string const& folder);

// Adds a sample named `name` to the file's project and loads its audio when
// its file is found and fits in memory; a name without a readable file goes
// into `missing`, one that does not fit sets `lowMemory`. Always a new id.
ClassicSampleRef loadClassicSample(ProgramFile& file, ClassicSampleIndex& index, std::string const& name);

}  // namespace orvl
