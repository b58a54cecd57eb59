/*
 * Turns the kernel's text files and statvfs into plain figures, with a fallback value for a source
 * that can't be read: kUnknown, an invalid CpuTimes, an all-zero Memory, -1 or false. The audio
 * memory figure has the system's reserve taken off, whether it came from the hook or from a file.
 * The CPU counts run from boot, so a load is the difference of two readings. The hook is the one
 * thing kept between calls.
 */
#include "platform/SystemProbes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/SysRoot.h"

namespace orvl {

namespace {
// unique_ptr skips its deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

unsigned long lessReserve(unsigned long bytes) {
    // kUnknown passes through whole, so it still compares equal to kUnknown in the caller. Below
    // the reserve the unsigned subtraction would wrap to a huge figure: 100 MiB gives 0, 200 MiB
    // gives 50 MiB.
    if (bytes == mem::kUnknown)
        return bytes;
    return bytes < mem::kReserve ? 0UL : bytes - mem::kReserve;
}
}  // namespace

namespace mem {

std::function<unsigned long()>& freeHook() {
    static std::function<unsigned long()> hook;
    return hook;
}

unsigned long availableFrom(char const* path) {
    File f(std::fopen(path, "r"));
    if (!f)
        return kUnknown;
    char name[64];
    unsigned long long kib = 0;
    for (;;) {
        // The unit ("kB") is skipped and not counted, so a good line yields 2. The first line of
        // another form, or the end of the file, gives kUnknown.
        if (std::fscanf(f.get(), "%63s %llu %*s", name, &kib) != 2)
            return kUnknown;
        if (std::strcmp(name, "MemAvailable:") == 0)
            break;
    }
    // A figure too large to shift is as good as unknown.
    if (kib > (kUnknown >> 10))
        return kUnknown;
    // KiB to bytes: 1048576 becomes 1 GiB, and 874 MiB after the reserve.
    return lessReserve(static_cast<unsigned long>(kib) << 10);
}

unsigned long available() {
    if (auto const& hook = freeHook())
        return lessReserve(hook());
    return availableFrom("/proc/meminfo");
}

}  // namespace mem

namespace res {

CpuTimes cpuTimesFrom(char const* path) {
    CpuTimes t;
    File f(std::fopen(path, "r"));
    if (!f)
        return t;
    char line[256];
    while (std::fgets(line, sizeof line, f.get())) {
        // "cpu%d" would skip the blanks of the all-cores line and take its first counter as a core.
        if (std::strncmp(line, "cpu", 3) != 0 || line[3] < '0' || line[3] > '9')
            continue;
        int core = -1;
        unsigned long long v[8] = {};
        int const items = std::sscanf(line, "cpu%d %llu %llu %llu %llu %llu %llu %llu %llu", &core, &v[0], &v[1],
                                      &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
        // A line longer than the buffer leaves its rest for the next read; that rest starts with no "cpu".
        if (items < 5 || core < 0 || core > 3)
            continue;
        // Four counters are enough; later ones the line lacks stay 0. v[3] is idle and v[4]
        // iowait: "cpu1 100 0 50 800 50" gives total 1000 and busy 150.
        std::uint64_t sum = 0;
        for (unsigned long long x : v)
            sum += x;
        t.valid = true;
        t.total[static_cast<std::size_t>(core)] = sum;
        t.busy[static_cast<std::size_t>(core)] = sum - v[3] - v[4];
    }
    return t;
}

CpuTimes cpuTimes() {
    return cpuTimesFrom(sys::path("/proc/stat").c_str());
}

Memory memory(std::uint64_t sampleBytes, std::int64_t pluginBytes) {
    Memory m;
    unsigned long long total = 0, available = 0;
    if (File f{std::fopen(sys::path("/proc/meminfo").c_str(), "r")}) {
        char key[64];
        unsigned long long value = 0;
        while (std::fscanf(f.get(), "%63s %llu %*s", key, &value) == 2) {
            if (std::strcmp(key, "MemTotal:") == 0)
                total = value * 1024;
            else if (std::strcmp(key, "MemAvailable:") == 0)
                available = value * 1024;
        }
    }
    if (total == 0)
        return m;
    std::uint64_t used = 0;
    // With no MemAvailable line, available is 0 and all of the total counts as used. A figure at
    // or above the total is cut to it, leaving used at 0.
    if (available < total)
        used = total - available;
    else
        available = total;
    std::uint64_t resident = 0;
    if (File f{std::fopen(sys::path("/proc/self/statm").c_str(), "r")}) {
        unsigned long long size = 0, pages = 0;
        if (std::fscanf(f.get(), "%llu %llu", &size, &pages) == 2)
            resident = pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    }
    m.total = total;
    m.available = available;
    // Each share is capped by what the earlier ones left, so the subtractions can't wrap: resident
    // 300, samples 200 and plug-ins 150 give 200, 100 and app 0.
    m.samples = std::min(resident, sampleBytes);
    std::uint64_t const left = resident - m.samples;
    m.plugins = std::min<std::uint64_t>(left, pluginBytes > 0 ? static_cast<std::uint64_t>(pluginBytes) : 0);
    m.app = left - m.plugins;
    // The resident size includes shared pages and can exceed used; other is then 0.
    m.other = used > resident ? used - resident : 0;
    return m;
}

int temperature() {
    File f(std::fopen(sys::path("/sys/class/thermal/thermal_zone0/temp").c_str(), "r"));
    long milli = 0;
    if (!f || std::fscanf(f.get(), "%ld", &milli) != 1)
        return -1;
    // 48499 gives 48, 48500 gives 49.
    return static_cast<int>((milli + 500) / 1000);
}

bool freeBytes(std::string const& path, std::uint64_t& bytes) {
    struct statvfs st {};
    if (::statvfs(path.c_str(), &st) != 0)
        return false;
    // f_bavail counts blocks of f_frsize bytes; the widening comes before the product so that it
    // can't overflow 32 bits.
    bytes = static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
    return true;
}

}  // namespace res

}  // namespace orvl
