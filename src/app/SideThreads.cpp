#include "app/SideThreads.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <juce_graphics/juce_graphics.h>

#include "app/App.h"
#include "app/MidiDevices.h"
#include "engine/AudioLoop.h"
#include "platform/Log.h"
#include "platform/display/Display.h"
#include "platform/SysRoot.h"
#include "platform/ThreadPolicy.h"
#include "platform/UsbChannels.h"
#include "ui/Bands.h"
#include "ui/Dialog.h"
#include "ui/Theme.h"

namespace orvl {

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kBlock = 65536;

// Millisecond-counter arithmetic that survives the counter's wrap.
std::int32_t later(std::int32_t now, std::uint32_t ms) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) + ms);
}
bool reached(std::int32_t now, std::int32_t at) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(at)) >= 0;
}

char const* backWord(bool back) { return back ? "back" : "not back"; }

void stopOverlay(BusyOverlay& overlay) {
    {
        std::lock_guard lock(overlay.mutex);
        overlay.active = false;
    }
    overlay.cv.notify_all();
    if (overlay.thread.joinable())
        overlay.thread.join();
}

void sleepResuming(std::chrono::seconds duration) {
    timespec left{static_cast<time_t>(duration.count()), 0};
    while (::nanosleep(&left, &left) != 0) {
        if (errno != EINTR)
            return;
    }
}

// Opens for reading without following a symbolic link in the path's last part.
std::FILE* openNoFollow(std::string const& path) {
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return nullptr;
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f)
        ::close(fd);
    return f;
}

// Creates or truncates for writing, never through a symbolic link.
std::FILE* createNoFollow(std::string const& path) {
    int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return nullptr;
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f)
        ::close(fd);
    return f;
}

void appendFile(std::FILE* to, std::string const& path, std::vector<char>& block) {
    std::FILE* from = openNoFollow(path);
    if (!from)
        return;
    for (std::size_t n; (n = std::fread(block.data(), 1, block.size(), from)) > 0;)
        std::fwrite(block.data(), 1, n, to);
    std::fclose(from);
}

}  // namespace

// ---- the busy overlay --------------------------------------------------------

BusyOverlay::~BusyOverlay() { stopOverlay(*this); }

Theme const& busyOverlayTheme() {
    static Theme const colours = mkTheme(0xFF000000, 0xFF0A0A0A, 0xFF000000, 0xFF2A2A2A, 0xFFFFFFFF, 0xFF808080,
                                         0xFF3794FF, 0xFF33CC77, 0xFFD04040, 0xFF007ACC, 0xFF007ACC);
    return colours;
}

void onPluginLoadNotice(juce::Image& frame, Display& display, BusyOverlay& overlay, std::string const& name,
                        bool done) {
    stopOverlay(overlay);
    if (done)
        return;
    {
        std::lock_guard lock(overlay.mutex);
        overlay.active = true;
    }
    overlay.thread = std::thread(busyOverlayLoop, std::ref(frame), std::ref(display), std::ref(overlay), name);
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
            double o = f - 2.0 * std::floor(f / 2.0);
            if (o > 1.0)
                o = 2.0 - o;
            double const s = o * o * (3.0 - 2.0 * o);
            int const y = top + textHeight + 10;
            g.setColour(colours.line);
            g.fillRect(30, y, 260, 12);
            g.setColour(colours.accent);
            g.fillRect(30 + static_cast<int>(std::lround(s * 195.0)), y, 65, 12);
        }
        if (display.flipPending() && display.fd() >= 0) {
            pollfd p{display.fd(), POLLIN, 0};
            if (::poll(&p, 1, 50) > 0 && (p.revents & POLLIN))
                display.handleEvent();
        }
        display.present(frame);
        if (pause(80ms))
            return;
        f += 0.12;
    }
}

// ---- SD card lending ------------------------------------------------------------

void sdDeviceSwitch(SdLending& lending, bool closing) {
    if (!closing) {
        std::int32_t const now = lending.millis();
        lending.reopenNextTry = later(now, 500);
        lending.reopenDeadline = later(now, 10000);
        if (lending.reopenDeadline == 0)  // 0 would read as nothing to reopen
            lending.reopenDeadline = 1;
        return;
    }
    closeLentUsb(lending);
    logTo(lending.log, "usb: audio + MIDI closed for SD card access");
}

void closeLentUsb(SdLending& lending) {
    lending.reopenDeadline = 0;
    if (LentUsbAudio* audio = lending.audio) {
        AudioLoop& loop = audio->loop();
        audio->setUsbPaused(true);
        audio->setUsb(false);
        loop.usbOutActive.store(false, std::memory_order_release);
        // No lock on the audio thread: two more passes (or its end) mean none still uses the PCM.
        std::uint64_t const passes = loop.passes.load(std::memory_order_acquire);
        auto const settled = [&] {
            return !loop.running.load(std::memory_order_acquire) ||
                   loop.passes.load(std::memory_order_acquire) >= passes + 2;
        };
        bool done = settled();
        for (int i = 0; !done && i < lending.passWaits; ++i) {
            std::this_thread::sleep_for(1ms);
            done = settled();
        }
        if (done)
            audio->closeUsbOut();
        else
            logTo(lending.log,
                  "audio: the audio thread didn't finish a pass in 2 s; the device is closed at exit instead");
    }
    if (lending.midiIn)
        lending.midiIn->close_();
    if (lending.midiOut)
        lending.midiOut->close_();
}

void sdReturnStep(SdLending& lending) {
    if (lending.reopenDeadline == 0 || !reached(lending.millis(), lending.reopenNextTry))
        return;
    bool audioBack = false;
    if (LentUsbAudio* audio = lending.audio) {
        audio->setUsbPaused(false);
        if (!audio->usbOutOpen())
            audio->openUsbOut();
        audioBack = audio->usbOutOpen();
        audio->loop().usbOutActive.store(audioBack, std::memory_order_release);
    }
    auto const midiOutBack = [&] { return lending.midiOut && lending.midiOut->usb; };
    auto const midiInBack = [&] { return lending.midiIn && lending.midiIn->usb; };
    auto const report = [&] {
        logTo(lending.log, "usb: audio %s, MIDI out %s, MIDI in %s", backWord(audioBack), backWord(midiOutBack()),
              backWord(midiInBack()));
        lending.reopenDeadline = 0;
    };
    if (!(midiOutBack() && midiInBack()) && lending.midiIn && lending.midiOut && lending.midi) {
        lending.midiIn->close_();
        lending.midiOut->close_();
        lending.midiOut->open(*lending.midi);
        lending.midiIn->open(*lending.midi, lending.app);
    }
    if (audioBack && midiOutBack() && midiInBack())
        return report();
    std::int32_t const now = lending.millis();
    if (!reached(now, lending.reopenDeadline))
        lending.reopenNextTry = later(now, 1000);
    else
        report();
}

// ---- the USB host --------------------------------------------------------------

bool waitHostConfigured(int polls, std::chrono::milliseconds gap) {
    for (int i = 0; i < polls; ++i) {
        if (usbch::hostConfigured())
            return true;
        std::this_thread::sleep_for(gap);  // resumed after signals
    }
    return usbch::hostConfigured();
}

bool waitHostConfigured() { return waitHostConfigured(80, 100ms); }

// ---- start-up confirmation -------------------------------------------------------

bool confirmStartup(std::string const& cardDir, StartupCheck const& check) {
    prio::background();
    if (check.sleep)
        check.sleep(check.after);
    else
        sleepResuming(check.after);

    std::string const program = cardDir + "/orvelin";
    struct stat st{};
    if (::stat(program.c_str(), &st) != 0)
        return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> self(std::fopen(check.self.c_str(), "rbe"), std::fclose);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> card(std::fopen(program.c_str(), "rbe"), std::fclose);
    if (!self || !card)
        return false;
    std::vector<char> a(kBlock), b(kBlock);
    for (;;) {
        std::size_t const n = std::fread(a.data(), 1, kBlock, self.get());
        std::size_t const m = std::fread(b.data(), 1, kBlock, card.get());
        if (n != m || std::memcmp(a.data(), b.data(), n) != 0)
            return false;
        if (n == 0)
            break;
    }

    std::string const mark = cardDir + "/orvelin.ok";
    std::string const fresh = mark + ".new";
    std::FILE* out = createNoFollow(fresh);
    if (!out)
        return false;
    std::fprintf(out, "%lld %lld\n", static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec));
    bool const written = std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0;
    if (std::fclose(out) != 0 || !written || std::rename(fresh.c_str(), mark.c_str()) != 0)
        return false;
    ::sync();
    logLine("confirmed good: %s", program.c_str());
    return true;
}

// ---- before power-off --------------------------------------------------------------

void prepareShutdown(App& app) {
    {
        App::ReadLock hold(app.locks());
        app.recArmed = false;
        app.transportStop();  // leaves the sample record screen too
    }
    char const* card = std::getenv("ORVL_CARD_DIR");
    if (card == nullptr || *card == '\0')  // never "/orvelin.log" at the root
        return;
    std::fflush(stderr);
    std::string const log = sys::path("/tmp/orvelin.log");
    if (::access(log.c_str(), R_OK) == 0) {
        if (std::FILE* to = createNoFollow(std::string(card) + "/orvelin.log")) {
            std::vector<char> block(kBlock);
            appendFile(to, log + ".1", block);
            appendFile(to, log, block);
            std::fclose(to);
        }
    }
    ::sync();
}

// ---- the remote screen stream ---------------------------------------------------------

std::string encodeStreamFrame(std::vector<std::uint8_t> const& rgb, int width, int height, int scale) {
    constexpr long long kLargest = 8192;  // per side, after scaling
    if (width <= 0 || height <= 0 || scale < 1)
        return {};
    long long const outW = static_cast<long long>(width) * scale;
    long long const outH = static_cast<long long>(height) * scale;
    if (outW > kLargest || outH > kLargest ||
        rgb.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)
        return {};
    juce::Image image(juce::Image::RGB, static_cast<int>(outW), static_cast<int>(outH), false);
    {
        juce::Image::BitmapData bits(image, juce::Image::BitmapData::writeOnly);
        std::size_t const rowBytes = static_cast<std::size_t>(bits.pixelStride) * static_cast<std::size_t>(outW);
        for (int i = 0; i < image.getHeight(); ++i) {
            std::uint8_t* to = bits.getLinePointer(i);
            if (i % scale != 0) {  // the rows of one input row are alike
                std::memcpy(to, bits.getLinePointer(i - 1), rowBytes);
                continue;
            }
            std::uint8_t const* row = rgb.data() + static_cast<std::size_t>(i / scale) * static_cast<std::size_t>(width) * 3;
            for (int j = 0; j < image.getWidth(); ++j) {
                std::uint8_t const* px = row + static_cast<std::size_t>(j / scale) * 3;
                reinterpret_cast<juce::PixelRGB*>(to + j * bits.pixelStride)->setARGB(255, px[0], px[1], px[2]);
            }
        }
    }
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality(0.92f);
    juce::MemoryOutputStream out(256);
    if (!jpeg.writeImageToStream(image, out))
        return {};
    return std::string(static_cast<char const*>(out.getData()), out.getDataSize());
}

}  // namespace orvl
