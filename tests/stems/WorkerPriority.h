#pragma once
// The separators' worker threads ask for background priority. On a loaded
// build machine a thread at SCHED_IDLE may wait a long time for a CPU, so
// these tests grant the request without changing the scheduling, and count it.

#include <atomic>

#include "platform/ThreadPolicy.h"

namespace orvl::test {

class GrantedPriority {
public:
    GrantedPriority() : saved_(prio::schedulerHook()) {
        idleRequests().store(0);
        prio::schedulerHook() = [](pthread_t, int policy, sched_param const*) {
            if (policy == SCHED_IDLE)
                idleRequests().fetch_add(1);
            return 0;
        };
    }
    ~GrantedPriority() { prio::schedulerHook() = saved_; }
    GrantedPriority(GrantedPriority const&) = delete;
    GrantedPriority& operator=(GrantedPriority const&) = delete;

    // Threads that asked for background priority since the object was made.
    int requests() const { return idleRequests().load(); }

private:
    static std::atomic<int>& idleRequests() {
        static std::atomic<int> n{0};
        return n;
    }
    prio::SetScheduler saved_;
};

}  // namespace orvl::test
