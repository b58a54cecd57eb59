#pragma once
// The program's entry: start-up in one fixed order on the main thread, the
// main loop, and the shutdown in its order. Its device-level steps are in
// platform/Startup.h; runEntry is main.

#include <string>

#include "platform/Startup.h"

namespace orvl {

// The home folder: on the card when one is in, else in internal storage.
std::string chooseHome();

// The program's build stamp, the one the start's log line, the remote page
// and SETTINGS > About show (one file's compile time, so they agree).
std::string const& programBuildStamp();

// main: start-up, the loop, the shutdown; the exit status.
int runEntry(int argc, char** argv);

}  // namespace orvl
