#pragma once
// News of plug-ins stopped on an audio thread, carried to the main thread
// without locks, and the main thread's pump that prints it.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "plugins/FxPlugin.h"

namespace orvl {

namespace notice {

constexpr std::int32_t kFailed = -2;  // the process call failed
constexpr std::int32_t kNaN = -1;     // a non-finite value in the output
// 0 or more: stopped for CPU overload, the share in percent.

// From any thread; never blocks. Dropped when 32 notices wait.
void post(FxPlugin const* plugin, std::int32_t code);

}  // namespace notice

struct FxNotice {
    std::string name;
    bool badAudio = false;
};

// Main thread, once per frame: prints the notices and the plug-ins' log
// lines, and answers main-thread callbacks.
std::vector<FxNotice> printFxNotices();

}  // namespace orvl
