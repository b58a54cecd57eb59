#pragma once
// Where the devices find the system: the platform switch (real devices or the
// headless stand-ins), the stand-ins' run folder, and the root prefix put
// before every system path the devices touch, so that tests and headless runs
// work on a fixture tree instead of this machine's /sys, /dev, /proc, /run, /tmp.

#include <string>
#include <string_view>

#include <sched.h>
#include <sys/types.h>

namespace orvl::sys {

// ORVL_PLATFORM is exactly "headless": every device is its stand-in.
bool headless();
// The stand-ins' folder: ORVL_RUN_DIR, else "/tmp/orvelin-run".
std::string runDir();
// ORVL_SYSROOT when set; else "root" in the run folder of a headless run;
// else empty (the unit itself).
std::string root();
// The root prefix before an absolute system path ("/sys/class/udc").
std::string path(std::string_view systemPath);

// Fills a headless run's root with what the System pages read: links to this
// machine's memory, processor times, the program's own size and temperature,
// and "tmp/orvelin.log" to the log beside the root ("../../orvelin.log").
// Whatever already stands at a path (a fixture) is kept. Returns the links made.
int linkHostFiles(std::string const& root);
// What linkHostFiles links at a system path ("/tmp/orvelin.log" -> "../../orvelin.log");
// empty for a path it links nothing at.
std::string hostLinkTarget(std::string_view systemPath);
// The same for the root of this run, when it is headless and ORVL_SYSROOT is unset.
int prepareHeadlessRoot();

// Changes the scheduling of another process (pid). With a root prefix the
// pids come from a fixture tree, so nothing reaches the kernel and the change
// counts as refused. Replaceable so that tests record the changes.
using SetProcessScheduler = int (*)(pid_t, int policy, sched_param const*);
SetProcessScheduler& processSchedulerHook();
// Through the hook; true when the change was made.
bool setProcessScheduler(pid_t pid, int policy, int priority);

}  // namespace orvl::sys
