/*
 * Shows an animated dialog from a second thread while the calling thread is busy loading. A notice
 * joins any earlier thread before it starts another, so at most one draws at a time. The active
 * flag, guarded by the mutex, carries the stop request, and the condition variable cuts a pause
 * short. Frame and display have no lock here: the join is what hands them back to the caller.
 */
#include "platform/display/BusyOverlay.h"

#include <cmath>

#include <poll.h>

#include <juce_graphics/juce_graphics.h>

#include "platform/display/Display.h"
#include "ui/Bands.h"
#include "ui/Dialog.h"
#include "ui/Theme.h"

namespace orvl {

namespace {

using namespace std::chrono_literals;

// Clears the flag under the mutex so a thread about to wait cannot miss the wake-up. The join
// comes after the lock is released, because the loop needs the mutex to leave its pause.
void stopOverlay(BusyOverlay& overlay) {
    {
        std::lock_guard lock(overlay.mutex);
        overlay.active = false;
    }
    overlay.cv.notify_all();
    if (overlay.thread.joinable())
        overlay.thread.join();
}

}  // namespace

BusyOverlay::~BusyOverlay() { stopOverlay(*this); }

Theme const& busyOverlayTheme() {
    static Theme const colours = mkTheme(0xFF000000, 0xFF0A0A0A, 0xFF000000, 0xFF2A2A2A, 0xFFFFFFFF, 0xFF808080,
                                         0xFF3794FF, 0xFF33CC77, 0xFFD04040, 0xFF007ACC, 0xFF007ACC);
    return colours;
}

void onPluginLoadNotice(juce::Image& frame, Display& display, BusyOverlay& overlay, std::string const& name,
                        bool done) {
    // Also needed before the assignment below: assigning to a std::thread that is still joinable
    // ends the program.
    stopOverlay(overlay);
    if (done)
        return;
    {
        std::lock_guard lock(overlay.mutex);
        // Set before the thread starts, or its first pause would see the load as ended and return
        // at once.
        overlay.active = true;
    }
    overlay.thread = std::thread(busyOverlayLoop, std::ref(frame), std::ref(display), std::ref(overlay), name);
}

int flipWaitMillis(Display const& display) {
    // For example 16667 microseconds give 17 ms; rounding down to 16 would give up just before the
    // flip completes.
    return static_cast<int>((display.refreshMicros() + 999) / 1000);
}

void busyOverlayLoop(juce::Image& frame, Display& display, BusyOverlay& overlay, std::string name) {
    auto const cleared = [&overlay] { return !overlay.active; };
    auto const pause = [&](std::chrono::milliseconds time) {
        std::unique_lock lock(overlay.mutex);
        return overlay.pause ? overlay.pause(lock, time) : overlay.cv.wait_for(lock, time, cleared);
    };
    if (pause(200ms))
        return;
    Theme const& colours = busyOverlayTheme();
    double f = 0.0;
    for (;;) {
        {
            juce::Graphics g(frame);
            drawSoftKeyLabels(g, display.width(), "", "", "");
            int const top = dlg::frame(g, "Loading plugin", display.width(), display.height());
            int const textHeight = dlg::text(g, name, top, 1000);
            // Folds the growing phase into 0..1 and back: f = 2.5 gives 0.5, and f = 1.24 gives
            // 1.24, then 0.76.
            double o = f - 2.0 * std::floor(f / 2.0);
            if (o > 1.0)
                o = 2.0 - o;
            // Smoothstep slows the block at both ends. The 195 below is the bar's 260 less the
            // block's 65, so the block never leaves the bar.
            double const s = o * o * (3.0 - 2.0 * o);
            int const y = top + textHeight + 10;
            g.setColour(colours.line);
            g.fillRect(30, y, 260, 12);
            g.setColour(colours.accent);
            g.fillRect(30 + static_cast<int>(std::lround(s * 195.0)), y, 65, 12);
        }
        // A flip the panel refused sends no event: flipPending then only
        // ends with the refresh, and waiting longer than that is for nothing.
        if (display.flipPending() && display.fd() >= 0) {
            pollfd p{display.fd(), POLLIN, 0};
            int const wait = flipWaitMillis(display);
            int const ready = overlay.pollFlip ? overlay.pollFlip(p, wait) : ::poll(&p, 1, wait);
            if (ready > 0 && (p.revents & POLLIN))
                display.handleEvent();
        }
        display.present(frame);
        if (pause(80ms))
            return;
        f += 0.12;
    }
}

}  // namespace orvl
