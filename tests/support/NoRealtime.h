#pragma once
// For the device threads' tests: real-time scheduling refused while one is in
// scope (whatever the machine allows), and a captured log without the
// scheduling lines the threads write when they start, before the capture ends
// or after it.

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/ThreadPolicy.h"

namespace orvl::test {

struct NoRealtime {
    prio::SetScheduler saved = prio::schedulerHook();
    NoRealtime() {
        prio::schedulerHook() = [](pthread_t, int, sched_param const*) { return EPERM; };
    }
    ~NoRealtime() { prio::schedulerHook() = saved; }
};

inline std::string openLines(std::string const& captured) {
    std::string kept;
    for (std::size_t at = 0; at < captured.size();) {
        std::size_t const end = std::min(captured.find('\n', at), captured.size() - 1) + 1;
        if (captured.compare(at, 17, "[orvelin] thread ") != 0)
            kept += captured.substr(at, end - at);
        at = end;
    }
    return kept;
}

}  // namespace orvl::test
