#include "platform/AlsaErrors.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace orvl::alsa {
namespace {

// Fixed per-thread storage: the audio thread's device re-open reaches the handler too, and may not allocate.
thread_local char tFirst[192];
thread_local bool tKept = false;

void keepFirst(char const*, int, char const*, int, char const* format, ...) {
    if (tKept || format == nullptr)
        return;
    std::va_list args;
    va_start(args, format);
    int const n = std::vsnprintf(tFirst, sizeof tFirst, format, args);
    va_end(args);
    tKept = n > 0;
}

}  // namespace

void quietErrors() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(keepFirst); });
}

void forgetErrors() { tKept = false; }

std::string errorText(int code) {
    std::string text = snd_strerror(code);
    if (tKept)
        text += std::string(" (") + tFirst + ")";
    tKept = false;
    return text;
}

}  // namespace orvl::alsa
