#pragma once
// The program's log lines: "[orvelin] " + the text + a line end. Each line is
// written in one piece, so lines from different threads do not mix. Header
// only: the folders that use it take the platform's headers, not its library.

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>

namespace orvl {

// Where a part of the program sends its finished lines when it does not write them itself.
using LogSink = std::function<void(std::string const&)>;

namespace logging {

inline std::string vlogText(char const* format, std::va_list args) {
    std::string line("[orvelin] ");
    std::size_t const head = line.size();
    char small[256];
    std::va_list again;
    va_copy(again, args);
    int const n = std::vsnprintf(small, sizeof small, format, args);
    if (n > 0) {
        if (static_cast<std::size_t>(n) < sizeof small) {
            line.append(small, static_cast<std::size_t>(n));
        } else {
            line.resize(head + static_cast<std::size_t>(n) + 1);
            std::vsnprintf(line.data() + head, static_cast<std::size_t>(n) + 1, format, again);
            line.resize(head + static_cast<std::size_t>(n));
        }
    }
    va_end(again);
    line += '\n';
    return line;
}

// Lines that fit are made on the stack: a plug-in's log call may come from its audio thread.
inline void vwrite(std::FILE* stream, char const* format, std::va_list args) {
    constexpr std::size_t kHead = sizeof "[orvelin] " - 1;
    char small[512] = "[orvelin] ";
    std::va_list again;
    va_copy(again, args);
    int const n = std::vsnprintf(small + kHead, sizeof small - kHead - 1, format, args);
    std::size_t const size = n > 0 ? static_cast<std::size_t>(n) : 0;
    if (size < sizeof small - kHead - 1) {
        small[kHead + size] = '\n';
        std::fwrite(small, 1, kHead + size + 1, stream);
    } else {
        std::string const line = vlogText(format, again);
        std::fwrite(line.data(), 1, line.size(), stream);
    }
    va_end(again);
    std::fflush(stream);
}

}  // namespace logging

// The finished line, for a sink.
inline std::string logText(char const* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string logText(char const* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string line = logging::vlogText(format, args);
    va_end(args);
    return line;
}

// Writes the line to stream and flushes it.
inline void logLineTo(std::FILE* stream, char const* format, ...) __attribute__((format(printf, 2, 3)));
inline void logLineTo(std::FILE* stream, char const* format, ...) {
    std::va_list args;
    va_start(args, format);
    logging::vwrite(stream, format, args);
    va_end(args);
}

// Writes the line to standard error and flushes it.
inline void logLine(char const* format, ...) __attribute__((format(printf, 1, 2)));
inline void logLine(char const* format, ...) {
    std::va_list args;
    va_start(args, format);
    logging::vwrite(stderr, format, args);
    va_end(args);
}

// Gives the line to sink when there is one, else writes it to standard error.
inline void logTo(LogSink const& sink, char const* format, ...) __attribute__((format(printf, 2, 3)));
inline void logTo(LogSink const& sink, char const* format, ...) {
    std::va_list args;
    va_start(args, format);
    if (sink)
        sink(logging::vlogText(format, args));
    else
        logging::vwrite(stderr, format, args);
    va_end(args);
}

}  // namespace orvl
