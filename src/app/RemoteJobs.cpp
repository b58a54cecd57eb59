// The remote server's jobs answered on the main thread, the frames handed to
// its screen stream, and the switches and statistics main gives it.

#include "app/RemoteJobs.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <juce_graphics/juce_graphics.h>

#include "app/App.h"
#include "engine/Audio.h"
#include "app/Entry.h"
#include "app/EntryLoop.h"
#include "app/PanelRoutes.h"
#include "platform/PanelLights.h"
#include "app/SideThreads.h"
#include "platform/Log.h"
#include "platform/SysRoot.h"
#include "platform/display/Display.h"
#include "platform/UsbChannels.h"
#include "plugins/NewProject.h"
#include "remote/RemoteServer.h"
#include "remote/RemoteStats.h"
#include "remote/RemoteTouch.h"
#include "ui/Touch.h"

namespace orvl {
namespace {

// What a remote reboot would cut short: the work the power key waits for.
constexpr char const* kSaveRunning = "a save is running";

// The App as the touches move it: the keys, knobs and encoder through the panel's calls.
class AppTouch : public TouchTarget {
public:
    // The panel is built without an audio device or lights, so output gain and pad flashes do
    // nothing through it; keys, knobs and the encoder take the same way as from the real panel.
    explicit AppTouch(App& app) : app_(app), panel_(app) {}
    void softKey(int key) override { panel_.call(PanelCall::onSoftKey, key, 0); }
    void softKeyUp(int key) override { panel_.call(PanelCall::onSoftKeyUp, key, 0); }
    void knob(int knob, int delta, int value) override { panel_.onKnob(knob, delta, value); }
    void tap(int x, int y) override { app_.tapAt(x, y); }
    void encoder(int steps) override { panel_.onEncoder(steps); }
    // Goes by what was last drawn, and an overlay hides the band from touches even if the frame
    // below had it.
    bool knobBand() const override { return touch::drawn().knobBand && !app_.stack.overlay; }
    // Gives the value from 0 to 127 at which a touched knob starts. The middle of the screen's own
    // range is the first choice, 64 if it has none, and a Q-Link slot for the knob overrides both.
    int knobStart(int knob) const override {
        IScreen* const top = app_.stack.top();
        int start = 64;
        int lo = 0, hi = 0;
        if (top != nullptr && top->knobRange(knob, app_.ui.shiftHeld, lo, hi))
            start = (lo + hi) / 2;
        if (int const slot = app_.qlinkSlotFor(knob, top); slot >= 0) {
            double const v = app_.qlinkValue(slot);
            // The slot's value is scaled to 0 to 127 over its range: with lo 0.2, hi 0.6 and value
            // 0.5 it is 0.75 * 127 = 95.25, so 95. A range running downwards works too, as both
            // signs cancel. A range of almost zero would divide by nothing, so it gives 64, as
            // does a negative value.
            QLinkSlot const& q = app_.project().qlinks[static_cast<std::size_t>(slot)];
            double const range = static_cast<double>(q.hi) - static_cast<double>(q.lo);
            start = v >= 0 && std::abs(range) > 1e-9 ? std::clamp(static_cast<int>(std::lround((v - q.lo) / range * 127)), 0, 127)
                                                   : 64;
        }
        return start;
    }

private:
    App& app_;
    AppPanel panel_;
};

char const* const kFailedTransfers[] = {"events/dwc3/dwc3_gadget_giveback/", "events/gadget/usb_gadget_giveback_request/"};
// Holds every event that any trace mode switches on, so going through this list also undoes what
// "on" set up. An event added to a mode belongs here too.
char const* const kRecorder[] = {"events/dwc3/dwc3_event/",         "events/dwc3/dwc3_gadget_giveback/",
                                 "events/dwc3/dwc3_gadget_ep_cmd/", "events/irq/irq_handler_entry/",
                                 "events/irq/irq_handler_exit/",    "events/sched/sched_switch/",
                                 "events/gadget/usb_gadget_giveback_request/"};

}  // namespace

void applyRemoteSettings(RemoteServer& server, App& app) {
    // An unset variable becomes an empty string, because building a std::string from a null
    // pointer is undefined.
    auto env = [](char const* name) {
        char const* v = std::getenv(name);
        return std::string(v != nullptr ? v : "");
    };
    server.applySwitches(app.prefs.usbRemote.remote, app.prefs.usbRemote.stream, remoteAddress(), env("ORVL_CARD_DIR"),
                         sys::path("/tmp/orvelin.log"), env("ORVL_EXTERNAL"));
}

// Reads only two atomics and takes no lock, which lets connection threads call it. The two figures
// may come from different frames.
std::string statsJson(App const& app) {
    App::StatsFigures const& f = app.statsFigures;
    return statsJson(f.audioCores.load(std::memory_order_relaxed), f.sampleBytes.load(std::memory_order_relaxed));
}

// Shared by the feed and every provider it gave out, so the mutex and the pointer outlive the feed
// for as long as a provider is held.
struct StatsFeed::Source {
    std::mutex mutex;
    App const* app = nullptr;
};

StatsFeed::StatsFeed(App const& app) : source_(std::make_shared<Source>()) { source_->app = &app; }

std::function<std::string()> StatsFeed::provider() const {
    // Captures the shared source and not the feed itself, which may be gone by the time of the
    // call. The mutex is held while the report is made, so the App cannot be let go in the middle
    // of it.
    return [source = source_] {
        std::lock_guard<std::mutex> hold(source->mutex);
        return source->app != nullptr ? statsJson(*source->app) : std::string("{}\n");
    };
}

// Waits for a report in progress; once it returns, no provider touches the App again. Calling it
// twice does no harm, so an early call and the destructor can both run.
void StatsFeed::letGo() {
    std::lock_guard<std::mutex> hold(source_->mutex);
    source_->app = nullptr;
}

// A failed write only adds a line and the caller carries on, so one reply can list several
// failures, and an empty one means every write went through.
void writeTraceFile(std::string const& tracing, std::string& reply, std::string const& name, std::string const& value) {
    if (!usbch::writeStr(tracing + name, value))
        reply += name + ": " + std::strerror(errno) + "\n";
}

// Knows "on", "off" and "freeze"; any other text, an empty one included, switches off just the
// events that "on" uses and leaves tracing_on alone.
std::string usbTrace(std::string const& tracing, std::string const& t) {
    std::string errors;
    auto put = [&](std::string const& name, std::string const& value) { writeTraceFile(tracing, errors, name, value); };
    std::string done;
    if (t == "on") {
        for (char const* e : kFailedTransfers) {
            // The filter goes in before the event is enabled, so no unfiltered entries get
            // recorded in between.
            put(std::string(e) + "filter", "status != 0");
            put(std::string(e) + "enable", "1");
        }
        put("events/dwc3/dwc3_gadget_ep_cmd/filter", "name == \"ep2in\" && cmd != 460807");
        put("events/dwc3/dwc3_gadget_ep_cmd/enable", "1");
        put("buffer_size_kb", "2048");
        // The buffer is emptied after the filters and size are set and before recording starts, so
        // it holds nothing from an earlier run.
        put("trace", "");
        put("tracing_on", "1");
        done = "usb trace on (failed transfers only)";
    } else if (t == "off" || t == "freeze") {
        // Recording stops first, then each event loses its enable and its filter. "freeze" shares
        // this part with "off", so it always arms from the same starting state.
        put("tracing_on", "0");
        for (char const* e : kRecorder) {
            put(std::string(e) + "enable", "0");
            put(std::string(e) + "filter", "0");
        }
        // Written directly and not through put, so a failure, as when no such trigger is set,
        // stays out of the answer.
        usbch::writeStr(tracing + "events/dwc3/dwc3_gadget_giveback/trigger", "!traceoff if status == -18");
        // The mask is hexadecimal with one bit per CPU: f is CPUs 0 to 3, 2 is CPU 1 alone.
        put("tracing_cpumask", t == "off" ? "f" : "2");
        if (t == "off") {
            done = "usb trace off";
        } else {
            put("buffer_size_kb", "4096");
            put("events/irq/irq_handler_entry/filter", "irq == 30");
            put("events/irq/irq_handler_exit/filter", "irq == 30");
            put("events/dwc3/dwc3_gadget_ep_cmd/filter", "cmd != 460807");
            for (char const* e : kRecorder)
                put(std::string(e) + "enable", "1");
            // The trigger is in place before tracing_on is written, so the first transfer with
            // this status stops the recording and the events leading up to it stay in the buffer.
            put("events/dwc3/dwc3_gadget_giveback/trigger", "traceoff if status == -18");
            put("trace", "");
            put("tracing_on", "1");
            done = "usb trace armed: CPU 1, stops at the first missed slot";
        }
    } else {
        for (char const* e : kFailedTransfers)
            put(std::string(e) + "enable", "0");
        put("events/dwc3/dwc3_gadget_ep_cmd/enable", "0");
        done = "usb trace off";
    }
    // A single failed write replaces the success text, although the other writes have been made.
    return errors.empty() ? done : errors;
}

// Takes all waiting jobs at once and works through them in order on the main thread. Every path
// through the switch must set the job's answer exactly once; a new early exit has to do so too.
void MainLoop::answerJobs(PanelSnapshot const& shown) {
    if (remote == nullptr)
        return;
    std::vector<std::shared_ptr<RemoteServer::Job>> const jobs = remote->takeJobs();
    using Kind = RemoteServer::Job::Kind;
    for (auto const& job : jobs) {
        std::string const& t = job->arg;
        switch (job->kind) {
        case Kind::Key: {
            bool known = false;
            AppPanel panel(app_);
            AppScriptCalls calls(app_);
            // The prefix presses shift around the rest of the token and lets it go even when the
            // token is unknown. A bare "s_" has nothing after the prefix and is tried as an
            // ordinary token.
            if (t.size() > 2 && t.rfind("s_", 0) == 0) {
                panel.call(PanelCall::setShift, 1, 0);
                known = keys.one(panel, calls, t.substr(2));
                panel.call(PanelCall::setShift, 0, 0);
            } else {
                known = keys.one(panel, calls, t);
            }
            job->answer.set_value(known ? "" : "unknown token");
            logLine("remote: key %s", t.c_str());
            redraw = true;
            break;
        }
        case Kind::Screen: {
            // Draws an outstanding change first so the picture is current. While a flip is pending
            // nothing is drawn, and the image is sent as it stands.
            if ((redraw || app_.wantsRedraw()) && !display_.flipPending())
                renderFrame();
            juce::MemoryOutputStream png(256);
            juce::PNGImageFormat().writeImageToStream(image_, png);
            // The size is passed along because PNG data contains zero bytes, which would end a
            // plain C string early.
            job->answer.set_value(std::string(static_cast<char const*>(png.getData()), png.getDataSize()));
            break;
        }
        case Kind::Reload:
            logLine("remote: reload requested");
            if (usbch::guardFd() >= 0)
                usbch::tellGuardReload();
            keepRunning().store(0);
            reloadAsked = true;
            job->answer.set_value("");
            break;
        case Kind::Leds: {
            // The lights' own cache is preferred, as it can differ from this pass's snapshot;
            // without lights the snapshot is all there is.
            std::array<PanelRgb, 16> const& pads = lights != nullptr ? lights->padCache() : shown.pads;
            std::string report;
            char line[64];
            for (int p = 0; p < 16; ++p) {
                PanelRgb const& c = pads[static_cast<std::size_t>(p)];
                std::snprintf(line, sizeof line, "pad %d: %d,%d,%d\n", p + 1, c.r, c.g, c.b);
                report += line;
            }
            if (!shown.padsDriven)
                report += "(pads: not driven by the screen; a hit pad flashes white)\n";
            // The mask keeps the lower 24 bits, so a set top byte cannot widen the six digits:
            // 0xFF00FF00 prints as 00FF00.
            std::snprintf(line, sizeof line, "slider: %06X\n", static_cast<unsigned>(app_.padKeys.sliderColour() & 0xFFFFFFu));
            report += line;
            job->answer.set_value(report);
            break;
        }
        case Kind::UsbTest: {
            // The test project is built aside at the device's sample rate, and the transport is
            // stopped before it replaces the loaded one.
            Project project;
            AudioPool pool;
            usbtest::build(project, pool, audio_.rate);
            app_.play.transportStop();
            app_.files.installLoadedProject(std::move(project), std::move(pool), {});
            app_.enginePlay();
            // One set bit per channel, so a mask of 0x3 counts as 2.
            int const n = std::popcount(usbch::mask());
            logLine("remote: USB test project playing (USB channels: %d)", n);
            job->answer.set_value(
                "USB test playing: pads A01-A16 -> USB 1-16 (mono), 1 bar at 120 BPM; the device sends " +
                std::to_string(n) + " channels");
            break;
        }
        case Kind::UsbMode: {
            usbch::Config const config = parseUsbMode(t, usbch::current());
            // Answered before the change is made, so the requester does not wait for the host.
            // Whether it worked shows only in the log.
            job->answer.set_value("");
            // The lent USB device is closed before the configuration changes under it, and the
            // times for opening it again are set further down.
            if (lending != nullptr)
                closeLentUsb(*lending);
            std::string error;
            bool const set = usbch::setConfig(config, error);
            waitHostConfigured();
            usbch::boostUsbIrq();
            logLine("usb channels: test config mask=0x%X ssize=%u reqs=%u: %s", config.chmask,
                    static_cast<unsigned>(config.ssize), config.reqNumber, set ? "set" : error.c_str());
            if (lending != nullptr) {
                std::int32_t const now = lending->millis();
                // First try after 500 ms, giving up 10,500 ms from now. The sums are unsigned
                // because the counter may wrap, and signed overflow is undefined.
                lending->reopenNextTry = static_cast<std::int32_t>(static_cast<std::uint32_t>(now) + 500u);
                lending->reopenDeadline = static_cast<std::int32_t>(static_cast<std::uint32_t>(now) + 10500u);
                // Keeps 0 out of the deadline: a counter of -10500 would land exactly there and is
                // moved on by 1 ms.
                if (lending->reopenDeadline == 0)
                    lending->reopenDeadline = 1;
            }
            break;
        }
        case Kind::UsbTrace:
            job->answer.set_value(usbTrace(sys::path(tracing), t));
            break;
        case Kind::Touch: {
            TouchText touch;
            if (!parseTouch(t, touch)) {
                job->answer.set_value("bad touch");
                break;
            }
            // The target lives for this one job, so whatever a drag needs from one touch to the
            // next has to be kept in remoteTouch.
            AppTouch target(app_);
            applyTouch(app_.prefs.remoteTouch, touch, target);
            job->answer.set_value("");
            redraw = true;
            break;
        }
        case Kind::Reboot:
            // Checked and held in one step: no save may start between this
            // answer and the reboot.
            if (app_.files.saveInProgress()) {
                job->answer.set_value(kSaveRunning);
                break;
            }
            // The job's text goes along with the hold, and RebootOff passes its own text when it
            // asks for the release.
            app_.files.holdSavesForReboot(t);
            job->answer.set_value("");
            break;
        case Kind::RebootOff:
            app_.files.releaseRebootHold(t);
            job->answer.set_value("");
            break;
        }
    }
}

void MainLoop::streamFrame() {
    // A frame already sent is skipped unless the server asks for one outright, so an unchanged
    // screen costs no conversion.
    if (remote == nullptr || !remote->wantsFrame() || (streamedFrame == frameCount && !remote->frameWanted()))
        return;
    int const w = image_.getWidth();
    int const h = image_.getHeight();
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    {
        // The bitmap access ends with this block, before the frame is published.
        juce::Image::BitmapData const bits(image_, juce::Image::BitmapData::readOnly);
        bool const argb = image_.getFormat() == juce::Image::ARGB;
        std::uint8_t* out = rgb.data();
        for (int y = 0; y < h; ++y) {
            std::uint8_t const* p = bits.getLinePointer(y);
            // Moves by the image's own pixel stride, and each row asks for its line pointer, since
            // rows may be padded. The output is packed, three bytes per pixel.
            for (int x = 0; x < w; ++x, p += bits.pixelStride) {
                if (argb) {
                    std::uint32_t v = 0;
                    // Copied into an integer because the byte pointer must not be read as one
                    // directly. The shifts then give red, green and blue whatever the byte order,
                    // and alpha is dropped: 0xFF112233 becomes 11, 22, 33.
                    std::memcpy(&v, p, 4);
                    *out++ = static_cast<std::uint8_t>(v >> 16);
                    *out++ = static_cast<std::uint8_t>(v >> 8);
                    *out++ = static_cast<std::uint8_t>(v);
                } else {
                    // An RGB pixel is stored blue, green, red.
                    *out++ = p[2];
                    *out++ = p[1];
                    *out++ = p[0];
                }
            }
        }
    }
    remote->publishFrame(rgb, w, h);
    // Noted only after publishing, so the next pass can tell whether a newer frame has been drawn.
    streamedFrame = frameCount;
}

}  // namespace orvl
