#include "platform/SysRoot.h"

#include <cstdlib>
#include <cstring>

namespace orvl::sys {

namespace {
char const* env(char const* name) {
    char const* v = std::getenv(name);
    return v != nullptr ? v : "";
}

int kernelOrRefuse(pid_t pid, int policy, sched_param const* param) {
    if (!root().empty())
        return -1;  // a fixture pid: never the machine's process of that number
    return ::sched_setscheduler(pid, policy, param);
}
}  // namespace

bool headless() { return std::strcmp(env("ORVL_PLATFORM"), "headless") == 0; }

std::string runDir() {
    std::string dir = env("ORVL_RUN_DIR");
    return dir.empty() ? std::string("/tmp/orvelin-run") : dir;
}

std::string root() {
    if (char const* r = std::getenv("ORVL_SYSROOT"))
        return r;
    return headless() ? runDir() + "/root" : std::string();
}

std::string path(std::string_view systemPath) {
    std::string p = root();
    while (!p.empty() && p.back() == '/')
        p.pop_back();
    p += systemPath;
    return p;
}

SetProcessScheduler& processSchedulerHook() {
    static SetProcessScheduler hook = &kernelOrRefuse;
    return hook;
}

bool setProcessScheduler(pid_t pid, int policy, int priority) {
    sched_param param{};
    param.sched_priority = priority;
    return processSchedulerHook()(pid, policy, &param) == 0;
}

}  // namespace orvl::sys
