/*
 * Sets the scheduling class of the calling thread and the CPUs it may run on. realtime() and
 * background() change the class through schedulerHook() and then place the thread, even when the
 * change was refused. In a headless run hostCpu() maps CPU numbers onto the set the process
 * started with; otherwise they are used as they stand. That set is read once, on first need, so
 * the first placement must happen before anything narrows the thread's affinity.
 */
#include "platform/ThreadPolicy.h"

#include <cstdio>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/SysRoot.h"

namespace orvl::prio {

namespace {

int systemScheduler(pthread_t thread, int policy, sched_param const* param) {
    return pthread_setschedparam(thread, policy, param);
}

void pinSet(cpu_set_t const& set) {
    pthread_setaffinity_np(pthread_self(), sizeof(cpu_set_t), &set);
}

// The CPUs the process had when it first placed a thread: the start's own
// set, since the entry moves the main thread before anything else does.
cpu_set_t const& startedCpus() {
    static cpu_set_t const set = [] {
        cpu_set_t s;
        CPU_ZERO(&s);
        // A failed read leaves the set empty; desktop() is then false and CPU numbers are used
        // unmapped.
        if (sched_getaffinity(0, sizeof s, &s) != 0)
            CPU_ZERO(&s);
        return s;
    }();
    return set;
}

bool desktop() { return sys::headless() && CPU_COUNT(&startedCpus()) > 0; }

}  // namespace

int cpuOf(cpu_set_t const& started, int cpu) {
    int const n = CPU_COUNT(&started);
    if (n == 0 || cpu < 0)
        return cpu;
    // k drops only at CPUs in the set, since && skips k-- for the others. With CPUs 2, 5 and 7,
    // cpu 1 gives 5, and cpu 3 wraps to k = 0 and gives 2.
    int k = cpu % n;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &started) && k-- == 0)
            return c;
    return cpu;
}

cpu_set_t allButLast(cpu_set_t const& started) {
    cpu_set_t set = started;
    // A lone CPU stays, because the kernel refuses an empty affinity set.
    if (CPU_COUNT(&set) <= 1)
        return set;
    for (int c = CPU_SETSIZE - 1; c >= 0; --c)
        if (CPU_ISSET(c, &set)) {
            CPU_CLR(c, &set);
            break;
        }
    return set;
}

int hostCpu(int cpu) { return desktop() ? cpuOf(startedCpus(), cpu) : cpu; }

void pinTo(int cpu) {
    cpu = hostCpu(cpu);
    // A negative cpu means no pinning.
    if (cpu < 0 || cpu >= CPU_SETSIZE)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    pinSet(set);
}

SetScheduler& schedulerHook() {
    static SetScheduler hook = &systemScheduler;
    return hook;
}

std::size_t realtimeLine(char* out, std::size_t size, char const* name, int priority, int cpu, bool granted) {
    if (size == 0)
        return 0;
    // The CPU is named whether or not real time was granted: "on cpu 3 FAILED".
    char where[32] = "";
    if (cpu >= 0)
        std::snprintf(where, sizeof where, " on cpu %d", cpu);
    int const n = std::snprintf(out, size, "[orvelin] thread %s: SCHED_FIFO %d%s%s\n", name ? name : "", priority,
                                where, granted ? "" : " FAILED");
    if (n < 0) {
        out[0] = '\0';
        return 0;
    }
    // snprintf returns the length the full text would have had. Cut to the buffer, it is safe to
    // hand to fwrite: 200 characters into 160 bytes report 159.
    return static_cast<std::size_t>(n) < size ? static_cast<std::size_t>(n) : size - 1;
}

bool realtime(char const* name, int priority, int cpu) {
    sched_param param{};
    param.sched_priority = priority;
    bool const granted = schedulerHook()(pthread_self(), SCHED_FIFO, &param) == 0;
    pinTo(cpu);
    char line[160];
    // The line takes the mapped CPU, the same one pinTo() used.
    std::size_t const n = realtimeLine(line, sizeof line, name, priority, hostCpu(cpu), granted);
    std::fwrite(line, 1, n, stderr);
    return granted;
}

void offAudioCore() {
    if (desktop()) {
        pinSet(allButLast(startedCpus()));
        return;
    }
    long const n = sysconf(_SC_NPROCESSORS_ONLN);
    if (n <= 1)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    // Four online CPUs give the set 0, 1 and 2.
    for (long c = 0; c < n - 1 && c < CPU_SETSIZE; ++c)
        CPU_SET(static_cast<int>(c), &set);
    pinSet(set);
}

void background() {
    sched_param param{};
    // SCHED_IDLE accepts no static priority but 0.
    param.sched_priority = 0;
    if (schedulerHook()(pthread_self(), SCHED_IDLE, &param) != 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
    offAudioCore();
}

}  // namespace orvl::prio
