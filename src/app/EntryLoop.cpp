/*
 * Drives the main loop: each pass waits briefly for input, hands it to the panel, passes edits on
 * to the engine, and then serves audio routing, lights and remote jobs before it paints. Input
 * comes before publishing and painting, so a key press can show its effect in the same pass. The
 * app's data is read under short read locks. A wanted redraw stays noted until a frame has really
 * been painted.
 */
#include "app/EntryLoop.h"
#include "app/PanelRoutes.h"
#include "app/SideThreads.h"

#include <chrono>

#include <poll.h>
#include <unistd.h>

#include <juce_graphics/juce_graphics.h>

#include "app/App.h"
#include "engine/Audio.h"
#include "app/Entry.h"
#include "platform/PanelInput.h"
#include "platform/PanelLights.h"
#include "app/RemoteJobs.h"
#include "platform/display/Display.h"
#include "platform/Keyboard.h"
#include "plugins/FxCatalog.h"
#include "screens/PadParams.h"
#include "ui/Theme.h"

namespace orvl {
namespace {

using Steady = std::chrono::steady_clock;

// The steady clock's starting point is arbitrary, so these numbers are only good for differences.
std::uint64_t sinceEpoch(std::chrono::steady_clock::duration d, bool micros) {
    return static_cast<std::uint64_t>(
        micros ? std::chrono::duration_cast<std::chrono::microseconds>(d).count()
               : std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

}  // namespace

void paintAndPresent(App& app, Display& display, juce::Image& image) {
    {
        juce::Graphics g(image);
        // The theme's ground first: paint leaves it to the screens.
        App::ReadLock hold(app.locks());
        g.fillAll(theme().base);
        app.render(g, image.getWidth(), image.getHeight());
    }
    // The scope above has closed, so the read lock is released and drawing is finished before the
    // image goes to the display.
    display.present(image);
}

void MainLoop::renderFrame() {
    paintAndPresent(app_, display_, image_);
    redraw = false;
    ++frameCount;
}

void MainLoop::run() {
    while (keepRunning().load() != 0)
        pass();
}

void MainLoop::pass() {
    // 1.
    enum Role { wake, drm, keys, power, timer };
    // Absent devices are left out, so an index has no fixed meaning; roles, filled in step with
    // fds, tells what each entry is.
    pollfd fds[5];
    Role roles[5];
    nfds_t count = 0;
    auto add = [&](int fd, Role role) {
        if (fd < 0)
            return;
        fds[count] = pollfd{fd, POLLIN, 0};
        roles[count++] = role;
    };
    add(reader_.wakeFd, wake);
    add(display_.fd(), drm);
    add(keyboard != nullptr ? keyboard->fd() : -1, keys);
    add(powerFd, power);
    if (panel_.longArmed)
        add(panel_.timerFd(), timer);
    // The 20 ms limit keeps the timed steps below going when no input arrives.
    int const ready = ::poll(fds, count, 20);
    // 2.
    std::uint32_t const nowMs = juce::Time::getMillisecondCounter();
    // Unsigned subtraction survives the counter's wrap: from 4294967000 to 704 is 1000 ms, so the
    // step is due.
    if (nowMs - lastUnloadMs_ > 999) {
        FxCatalog::get().unloadIdle();
        lastUnloadMs_ = nowMs;
    }
    // 3. An interrupted poll handles nothing this pass.
    bool longPressDue = false;
    if (ready > 0)
        for (nfds_t i = 0; i < count; ++i) {
            if ((fds[i].revents & POLLIN) == 0)
                continue;
            switch (roles[i]) {
            case wake: {
                // The read uses up the wake-up; left unread, it would make the next poll return at
                // once.
                std::uint64_t value = 0;
                if (::read(fds[i].fd, &value, sizeof value) < 0) {
                }
                break;
            }
            case drm:
                display_.handleEvent();
                break;
            case keys:
                keyboard->dispatch([this](int code, bool pressed) { panel_.keyboardKey(code, pressed); });
                break;
            case power:
                panel_.powerKeyReady(fds[i].fd);
                break;
            case timer:
                longPressDue = true;
                break;
            }
        }
    // 4.
    panel_.setNowMs(nowMs);
    batch_.clear();
    reader_.drain(batch_);
    panel_.dispatch(batch_);
    batch_.clear();
    // After the batch: a release that came in before this pass is a short
    // press, however late the pass runs after the hold ran out.
    if (longPressDue)
        panel_.timerReady();
    // 5.
    {
        App::ReadLock hold(app_.locks());
        app_.applyEngineEvents();
        std::uint64_t const us = sinceEpoch(Steady::now().time_since_epoch(), true);
        // Edits are published at least 20 ms apart. After 15000 microseconds the flag just stays
        // set, and a later pass picks the edit up.
        if (app_.asyncEngine() && app_.locks().edited.load() && us - lastPublishUs_ > 19999) {
            app_.publish();
            lastPublishUs_ = us;
        }
        app_.sendParams();
        app_.padKeys.refreshFastPads();
    }
    // 6.
    reader_.finishBatch(dropsReported_);
    // 7.
    int source = 0;
    {
        // Held only to copy the setting, so the audio calls below run without the lock.
        App::ReadLock hold(app_.locks());
        source = app_.prefs.sampleRecord.input;
    }
    InputRoute const route = recordInputRoute(source, audio_.usbPaused);
    audio_.setCodecInput(route.codecInput);
    audio_.setUsb(route.usb);
    // 8, 9.
    audio_.drainLog(stderr);
    audio_.performPitchRequests();
    // 10.
    if (static_cast<std::int32_t>(nowMs - nextUsbScanMs_) >= 0) {
        // The signed difference also works across the wrap: a scan planned for 4294967290 is 11 ms
        // overdue when the clock reads 5.
        nextUsbScanMs_ = nowMs + 1000;
        pm::usbHostConnected = usbHostConfiguredNow();
    }
    // 11.
    if (lending != nullptr && lending->reopenDeadline != 0)
        sdReturnStep(*lending);
    // 12.
    PanelSnapshot const shown = lightsSnapshot(app_);
    // Lights, remote jobs and the redraw test share this one snapshot, so they agree on the state
    // within a pass.
    if (lights != nullptr)
        lights->pass(shown, sinceEpoch(Steady::now().time_since_epoch(), false));
    // 13.
    answerJobs(shown);
    // 14.
    if (panelApp != nullptr)
        if (HeldAction const action = heldAction(panelApp->holds(), nowMs); action != HeldAction::none)
            panelApp->run(action);
    // 15.
    if (shown.running || panel_.redraw || app_.wantsRedraw())
        redraw = true;
    // The panel's request has been merged into redraw above and can be cleared even if no frame is
    // painted now.
    panel_.redraw = false;
    // While a flip is pending nothing is painted and redraw stays true, so the frame is delayed
    // rather than lost.
    if (redraw && !display_.flipPending())
        renderFrame();
    else
        display_.idle();
    // 16, 17.
    streamFrame();
    if (remote != nullptr)
        applyRemoteSettings(*remote, app_);
}

}  // namespace orvl
