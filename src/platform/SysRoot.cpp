#include "platform/SysRoot.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <unistd.h>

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

struct HostLink {
    char const* at;      // under the root
    char const* target;  // what the link points to
    bool hostFile;       // the target is this machine's own file: only linked when it exists
};
constexpr HostLink kHostLinks[] = {
    {"/proc/meminfo", "/proc/meminfo", true},
    {"/proc/stat", "/proc/stat", true},
    // Resolved when opened, so it reads as the program's own figures.
    {"/proc/self/statm", "/proc/self/statm", true},
    {"/sys/class/thermal/thermal_zone0/temp", "/sys/class/thermal/thermal_zone0/temp", true},
    {"/tmp/orvelin.log", "../../orvelin.log", false},
};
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

int linkHostFiles(std::string const& root) {
    namespace fs = std::filesystem;
    int made = 0;
    for (HostLink const& l : kHostLinks) {
        if (l.hostFile && ::access(l.target, R_OK) != 0)
            continue;
        fs::path const at = fs::path(root).concat(l.at);
        std::error_code ec;
        if (fs::symlink_status(at, ec).type() != fs::file_type::not_found)
            continue;  // a fixture's file, or the link of an earlier run
        fs::create_directories(at.parent_path(), ec);
        fs::create_symlink(l.target, at, ec);
        if (!ec)
            ++made;
    }
    return made;
}

std::string hostLinkTarget(std::string_view systemPath) {
    for (HostLink const& l : kHostLinks)
        if (systemPath == l.at)
            return l.target;
    return {};
}

int prepareHeadlessRoot() {
    if (!headless() || std::getenv("ORVL_SYSROOT") != nullptr)
        return 0;
    return linkHostFiles(root());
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
