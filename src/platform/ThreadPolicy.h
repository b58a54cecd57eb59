#pragma once
// Scheduling and CPU placement of the calling thread. The unit has four
// cores: CPU 3 belongs to the audio thread, 1 and 2 to the audio workers and
// the device readers, 0 to the main thread; background work stays off CPU 3.
// A headless run on a desktop keeps to the CPUs it was started with (taskset):
// the unit's CPU n is the n-th of those, counted round.

#include <cstddef>

#include <pthread.h>
#include <sched.h>

namespace orvl {

// Set once by the audio thread when it starts.
inline thread_local bool tAudioThread = false;

}  // namespace orvl

namespace orvl::prio {

// SCHED_FIFO at priority for the calling thread, pinned to the unit's cpu
// when it is 0 or more; one log line on stderr, naming the CPU it runs on.
// True when the scheduling change succeeded (the pinning is not part of the
// result).
bool realtime(char const* name, int priority, int cpu);
// SCHED_IDLE, or nice 19 when refused; then off the audio core.
void background();
// Pins the calling thread to every online CPU but the last (on a desktop,
// every CPU it was started with but the last); nothing with one CPU.
void offAudioCore();
// Pins the calling thread to the unit's cpu.
void pinTo(int cpu);
// The CPU the unit's cpu stands for here: itself on the unit; in a headless
// run, its place among the CPUs the process was started with.
int hostCpu(int cpu);

// The same two rules on a given start set: the cpu-th CPU of the set,
// counted round (cpu itself for an empty set); every CPU of the set but its
// last (the set itself when it holds one).
int cpuOf(cpu_set_t const& started, int cpu);
cpu_set_t allButLast(cpu_set_t const& started);

// The log line of realtime() into out (always terminated); its length.
std::size_t realtimeLine(char* out, std::size_t size, char const* name, int priority, int cpu, bool granted);

// The call that changes the scheduling, replaceable so that tests can have
// real time refused or granted whatever the machine allows.
using SetScheduler = int (*)(pthread_t, int, sched_param const*);
SetScheduler& schedulerHook();

}  // namespace orvl::prio
