#pragma once
// A page drawing while its processor runs on another thread: the audio side
// keeps going until twenty draws overlapped it (and for at least 200 blocks),
// so the two meet however the threads are scheduled, with no wall-clock
// wait. For the ThreadSanitizer tests of what pages read.

#include <atomic>
#include <functional>
#include <thread>

namespace orvl::fx::test {

// `block(k)` runs blocks 0, 1, ... on a second thread; `draw` runs on this one.
inline void drawWhileProcessing(std::function<void(int)> const& block, std::function<void()> const& draw) {
    std::atomic<bool> started{false}, done{false};
    std::atomic<int> drawsWhileRunning{0};
    std::thread audio([&] {
        for (int k = 0; k < 200 || drawsWhileRunning.load() < 20; ++k) {
            block(k);
            started = true;
        }
        done = true;
    });
    while (!done.load()) {
        bool const running = started.load();
        draw();
        if (running)
            drawsWhileRunning.fetch_add(1);
    }
    audio.join();
}

}  // namespace orvl::fx::test
