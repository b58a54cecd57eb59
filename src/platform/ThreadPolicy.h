#pragma once
// Scheduling and CPU placement of the calling thread. The unit has four
// cores: CPU 3 belongs to the audio thread, 1 and 2 to the audio workers and
// the device readers, 0 to the main thread; background work stays off CPU 3.

#include <cstddef>

#include <pthread.h>
#include <sched.h>

namespace orvl {

// Set once by the audio thread when it starts.
inline thread_local bool tAudioThread = false;

}  // namespace orvl

namespace orvl::prio {

// SCHED_FIFO at priority for the calling thread, pinned to cpu when it is 0
// or more; one log line on stderr. True when the scheduling change succeeded
// (the pinning is not part of the result).
bool realtime(char const* name, int priority, int cpu);
// SCHED_IDLE, or nice 19 when refused; then off the audio core.
void background();
// Pins the calling thread to every online CPU but the last; nothing with one CPU.
void offAudioCore();

// The log line of realtime() into out (always terminated); its length.
std::size_t realtimeLine(char* out, std::size_t size, char const* name, int priority, int cpu, bool granted);

// The call that changes the scheduling, replaceable so that tests can have
// real time refused or granted whatever the machine allows.
using SetScheduler = int (*)(pthread_t, int, sched_param const*);
SetScheduler& schedulerHook();

}  // namespace orvl::prio
