#pragma once
// Background work (disk jobs, auto-save, renders) asks for SCHED_IDLE, which
// runs only on a CPU that nothing else wants: on a machine busy with other
// builds a job that a test waits for would hardly move. Test programs that
// wait for such jobs grant that request without applying it; every other
// scheduling request goes to the system as before.

#include <pthread.h>
#include <sched.h>

#include "platform/ThreadPolicy.h"

namespace orvl::test {

inline int idleAsNormal(pthread_t thread, int policy, sched_param const* param) {
    return policy == SCHED_IDLE ? 0 : pthread_setschedparam(thread, policy, param);
}

// Installed once and kept for the rest of the program, so that no job thread
// still starting reads the hook while it changes.
inline void keepBackgroundThreadsRunning() {
    prio::SetScheduler& hook = prio::schedulerHook();
    if (hook != &idleAsNormal)
        hook = &idleAsNormal;
}

}  // namespace orvl::test
