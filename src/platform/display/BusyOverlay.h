#pragma once
// The busy overlay drawn while a plug-in file loads on the main thread: the
// main loop stands still meanwhile, so a thread of its own draws and shows
// the frames.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

struct pollfd;

namespace juce {
class Image;
}

namespace orvl {

class Display;
struct Theme;

struct BusyOverlay {
    BusyOverlay() = default;
    ~BusyOverlay();  // stops and joins a running overlay
    BusyOverlay(BusyOverlay const&) = delete;
    BusyOverlay& operator=(BusyOverlay const&) = delete;

    std::thread thread;
    std::mutex mutex;
    std::condition_variable cv;
    bool active = false;  // under mutex
    // The overlay's pauses (the grace, then one between frames): waits under
    // the lock up to the time or until the load ends, true when it ended.
    // Empty: a timed wait on cv. Tests step the frames through it.
    std::function<bool(std::unique_lock<std::mutex>&, std::chrono::milliseconds)> pause;
    // The wait for a pending flip's event: poll(2) over the display's descriptor,
    // unless set (tests see how long the overlay would wait).
    std::function<int(pollfd&, int millis)> pollFlip;
};

// The overlay's own colours (the bar's line and accent), made once.
Theme const& busyOverlayTheme();

// The plug-in host's load notice, on the main thread: stops the previous
// overlay and, when a load begins (done false), starts one for the file.
void onPluginLoadNotice(juce::Image& frame, Display& display, BusyOverlay& overlay, std::string const& name,
                        bool done);
// How long the overlay waits for a pending flip before its next frame: one
// refresh of the display in whole milliseconds, rounded up.
int flipWaitMillis(Display const& display);
// The overlay thread: nothing for a load shorter than 200 ms, then the dialog
// "Loading plugin" with the name and a block sweeping to and fro, every 80 ms.
void busyOverlayLoop(juce::Image& frame, Display& display, BusyOverlay& overlay, std::string name);

}  // namespace orvl
