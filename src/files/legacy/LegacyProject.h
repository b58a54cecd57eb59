#pragma once
// Whole projects of the maker's older machines and older software, read into
// a project of our own: MPC2000XL folders (.aps or loose .pgm files with .mid
// sequences), MPC1000/2500 folders (.prj list or .all file) and the older XML
// .xpj form with its "_[ProjectData]" folder. Runs on a loader thread and
// touches nothing shared but the progress value; the UI thread adopts the
// result with AppFiles::replaceProject.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "model/AudioPool.h"
#include "model/Project.h"

namespace orvl {

struct LegacyProject {
    bool ok = false;            // true only when the import completed
    std::string error;          // lower case, no full stop; empty on success
    std::int32_t kind = 0;      // legacyProjectKind of the path
    Project project;            // every program, sample, sequence and song read
    AudioPool audio;            // the samples' audio, by sample id
    std::vector<std::string> missing;   // files named but absent or unreadable, samples not found
    std::vector<std::string> cutShort;  // sample files cut short, each once, loaded as far as they hold
    std::uint64_t lowMemorySkipped = 0; // samples left out for lack of memory

    LegacyProject() = default;
    LegacyProject(LegacyProject&&) noexcept = default;
    LegacyProject& operator=(LegacyProject&&) noexcept = default;
    LegacyProject(LegacyProject const&) = delete;
    LegacyProject& operator=(LegacyProject const&) = delete;
};

// Reads the older project at `path` (whose whole folder is imported).
// `progress`, when set, rises to at most 0.99 while the files are read and
// becomes exactly 1.0 when the import completes.
LegacyProject importLegacyProject(std::string const& path, std::atomic<float>* progress);

}  // namespace orvl
