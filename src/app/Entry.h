#pragma once
// The program's entry: start-up in one fixed order on the main thread, the
// main loop, and the shutdown in its order. Its device-level steps are in
// platform/Startup.h; runEntry is main.

#include <cstdint>
#include <string>
#include <vector>

#include "files/xpj/XpjLoad.h"
#include "model/AudioPool.h"
#include "model/Project.h"
#include "platform/Startup.h"

namespace orvl {

// The home folder: on the card when one is in, else in internal storage.
std::string chooseHome();

// The program's build stamp, the one the start's log line, the remote page
// and SETTINGS > About show (one file's compile time, so they agree).
std::string const& programBuildStamp();

// The reading of a project named at start, besides the project itself.
struct StartRead {
    bool ok = false;
    std::string error;
    std::uint64_t skippedForMemory = 0;
    std::vector<MissingFile> missing;  // named in the log too
};

// Reads the program's own project (ProjectArg::own) or a maker's at `path`
// into `project`, and its samples' audio into `pool`.
StartRead readStartProject(ProjectArg kind, std::string const& path, Project& project, AudioPool& pool);

// main: start-up, the loop, the shutdown; the exit status.
int runEntry(int argc, char** argv);

}  // namespace orvl
