#pragma once
// A FIFO named like a user's file, and a watch on it while some code runs: a
// reader that opens it and waits for a writer is let go (the watch opens and
// closes the writing end, so the reader sees an empty file) and counted, so a
// test of "never waits on a FIFO" fails at once instead of hanging.

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvl::test {

inline bool makeFifo(std::string const& path) { return ::mkfifo(path.c_str(), 0644) == 0; }

// Runs body(); the number of times something had one of the FIFOs open for
// reading while it ran (0 when nothing ever waited on them).
template <class Body>
int readersWhile(std::vector<std::string> const& fifos, Body&& body) {
    std::atomic<bool> done{false};
    std::atomic<int> readers{0};
    std::thread watch([&] {
        while (!done.load()) {
            // Opening the writing end without blocking succeeds only while a
            // reader has the FIFO open.
            for (std::string const& fifo : fifos) {
                int const fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    readers.fetch_add(1);
                    ::close(fd);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    body();
    done.store(true);
    watch.join();
    return readers.load();
}

template <class Body>
int readersWhile(std::string const& fifo, Body&& body) {
    return readersWhile(std::vector<std::string>{fifo}, std::forward<Body>(body));
}

}  // namespace orvl::test
