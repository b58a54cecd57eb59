// Start-up, the main loop and the shutdown, in their fixed orders.

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <juce_graphics/juce_graphics.h>

#include "app/App.h"
#include "app/Audio.h"
#include "app/Entry.h"
#include "app/MidiDevices.h"
#include "app/PanelInput.h"
#include "app/PanelLights.h"
#include "app/PanelRoutes.h"
#include "engine/AudioWorkers.h"
#include "engine/PcmSystem.h"
#include "files/OrvlFile.h"
#include "files/xpj/XpjImport.h"
#include "files/xpj/XpjLoad.h"
#include "model/AudioPool.h"
#include "platform/Display.h"
#include "platform/Keyboard.h"
#include "platform/Mcu.h"
#include "platform/Power.h"
#include "platform/RawMidi.h"
#include "platform/SysRoot.h"
#include "platform/ThreadPolicy.h"
#include "platform/UsbChannels.h"
#include "plugins/FxCatalog.h"
#include "plugins/PluginLoading.h"
#include "plugins/TestCache.h"
#include "screens/browse/Storage.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"

namespace orvl {
namespace {

// Set before main from the environment, as the input log must be known before anything is read.
bool const gLogInput = logInputFrom(std::getenv("ORVL_LOG_INPUT"));

void say(char const* format, ...) __attribute__((format(printf, 1, 2)));
void say(char const* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fflush(stderr);
}

double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

struct RenderTarget {
    juce::Image* image = nullptr;
    App* app = nullptr;
    Display* display = nullptr;
    bool* redraw = nullptr;
    std::uint64_t* frameCount = nullptr;
};

void renderFrame(RenderTarget const& t) {
    {
        juce::Graphics g(*t.image);
        // The App's render (its controller's) takes this place; until then the frame is its paint.
        App::ReadLock hold(t.app->locks());
        t.app->paint(g, t.image->getWidth(), t.image->getHeight());
    }
    t.display->present(*t.image);
    *t.redraw = false;
    ++*t.frameCount;
}

// The USB channel set-up of the unit (only with ORVL_DEVICE).
void setUpUsbChannels() {
    // Up to 80 polls 100 ms apart for a computer to configure the gadget again.
    auto waitHost = [] {
        for (int i = 0; i < 80; ++i) {
            if (usbch::hostConfigured())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return usbch::hostConfigured();
    };
    if (usbch::mask() == 0) {
        say("[orvelin] usb channels: no USB audio function\n");
        return;
    }
    usbch::Config const now = usbch::current();
    bool const atSixteen = now.chmask == 0xFFFF && now.ssize == 4 && now.reqNumber == 16 &&
                           (now.terminalType == 0x603 || now.terminalType == 0);
    bool const identityFits =
        usbch::ourIdentity() || usbch::readLine(sys::path(std::string(usbch::kGadget) + "/strings/0x409/serialnumber")).empty();
    if (atSixteen && identityFits && !usbch::hostAddrLocal()) {
        say("[orvelin] usb channels: already 16\n");
        usbch::boostUsbIrq();
    } else {
        bool const attached = usbch::hostConfigured();
        std::string error;
        if (!usbch::setConfig(usbch::kSixteen, error)) {
            say("[orvelin] usb channels: 16 refused (%s); stereo\n", error.c_str());
        } else if (!attached) {
            say("[orvelin] usb channels: 16 (computer %s)\n", "not attached");
            usbch::boostUsbIrq();
        } else if (waitHost()) {
            say("[orvelin] usb channels: 16 (computer %s)\n", "took it");
            usbch::boostUsbIrq();
        } else {
            say("[orvelin] usb channels: the computer didn't take 16 in %d ms; back to stereo\n", 8000);
            usbch::setConfig(usbch::kStockStereo, error);
            waitHost();
        }
    }
    if (usbch::mask() != 0)
        usbch::startGuard();
}

// What the lights show this pass, read under the UI lock.
PanelSnapshot snapshotOf(App& app) {
    App::ReadLock hold(app.locks());
    EngineStatus const& st = app.status();
    PanelSnapshot s;
    s.running = st.state != 0;
    s.recording = st.recording != 0;
    s.positionTicks = st.position;
    s.tempo = st.tempo;
    s.ledBank = app.padBank;
    s.overlayShown = app.overlay.has_value();
    s.recArmed = app.recArmed;
    s.shiftHeld = app.shiftHeld;
    s.screenPushed = !app.screenStack.empty();
    s.baseScreen = app.baseScreen != nullptr ? app.baseScreen->id() : -1;
    IScreen const* top = app.topScreen();
    s.topScreen = top != nullptr ? top->id() : -1;
    Sequence const* seq = app.project().findSequence(app.currentSequenceId);
    s.sequenceLoops = seq != nullptr ? (seq->loop ? 1 : 0) : -1;
    return s;
}

}  // namespace

int runEntry(int argc, char** argv) {
    using Clock = std::chrono::steady_clock;

    // 1-3: the log and the crash handler.
    setvbuf(stderr, nullptr, _IONBF, 0);
    installCrashHandler();
    // 4-6.
    say("[orvelin] Orvelin %s (built %s)\n", kVersionText, buildStamp(__DATE__, __TIME__).c_str());
    say("[orvelin] startup rc=0 argc=%d\n", argc);
    Clock::time_point const started = Clock::now();
    prio::offAudioCore();
    // 7-9.
    prepareEnvironment();
    std::string const home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    say("[orvelin] home: %s (plugins' folders under it)\n", home.c_str());
    // 10.
    say("[orvelin] fonts: installing bundled DejaVu typefaces\n");
    fonts::installBundledFonts();
    say("[orvelin] fonts: ok (sans=%p mono=%p)\n", static_cast<void*>(fonts::sans().get()),
        static_cast<void*>(fonts::mono().get()));
    // 11.
    std::unique_ptr<Display> display = makeDisplay();
    say("[orvelin] drm: opening /dev/dri/card0\n");
    if (!display->open()) {
        say("[orvelin] DRM open failed (need /dev/dri + master; stop ac50)\n");
        fatalExit();
    }
    say("[orvelin] drm: open ok, mode %ux%u\n", static_cast<unsigned>(display->width()),
        static_cast<unsigned>(display->height()));
    // 12.
    juce::Image image(juce::Image::RGB, display->width(), display->height(), true);
    {
        juce::Graphics g(image);
        drawSplash(g, image.getWidth(), image.getHeight());
    }
    display->present(image);
    Clock::time_point const splashUp = Clock::now();
    double const splashAfter = secondsSince(started);
    say("[orvelin] splash: up %.2f s after start\n", splashAfter);
    // 13. The plug-in folders' scan (14) and the busy overlay (16) join here with the plug-in host.
    setPluginTestCache(storage::internalRoot() + "/Orvelin/plugin-tests.cache");
    // 15.
    if (std::getenv("ORVL_DEVICE") != nullptr)
        setUpUsbChannels();

    // 17. The project.
    auto project = std::make_unique<Project>();
    AudioPool pool;
    std::string loadError;
    say("[orvelin] sizes: App %zu, Project %zu, Sampler %zu bytes\n", sizeof(App), sizeof(Project), sizeof(Sampler));
    ProjectArg const kind = projectArgKind(argc, argv);
    std::string const arg = kind == ProjectArg::none ? std::string() : std::string(argv[1]);
    if (kind == ProjectArg::none) {
        say("[orvelin] project: building tiny built-in demo (no arg given)\n");
        Program& kit = project->addProgram("Kit", ProgramType::Drum);
        Sequence& seq = project->addSequence("Seq 1");
        Track& track = seq.tracks.emplace_back();
        track.name = "Drums";
        track.program = kit.id;
    } else if (kind == ProjectArg::own) {
        if (!loadProject(arg, *project, &loadError)) {
            say("load: %s\n", loadError.c_str());
            fatalExit();
        }
        loadProjectAudio(*project, projectFolder(arg), pool, nullptr, nullptr, 0);
    } else {
        XpjImport imported = importXpj(arg);
        if (!imported.ok) {
            say("import: %s\n", imported.error.c_str());
            fatalExit();
        }
        *project = std::move(imported.project);
        loadProjectAudio(*project, imported.sampleFolder, pool, nullptr, nullptr, 0);
    }
    say("[orvelin] project: ready (%zu programs, %zu sequences)\n", project->programs.size(),
        project->sequences.size());
    // 18.
    say("[orvelin] app: constructing App router...\n");
    auto app = std::make_unique<App>(*project);
    {
        App::Lock edit(app->locks());
        for (auto const& [id, audio] : pool.map())
            app->pool().put(id, audio);
        pool = AudioPool();
    }
    // 19. The MIDI output lives to the process's end, the ports' system with it.
    static std::unique_ptr<RawMidiSystem> midiSystem =
        sys::headless() ? makeHeadlessRawMidi(sys::runDir()) : makeAlsaRawMidi();
    static DeviceMidiOut midiOut;
    midiOut.open(*midiSystem);
    app->setMidiOut(&midiOut);
    DeviceMidiIn midiIn;
    midiIn.open(*midiSystem, app.get());
    say("[orvelin] app: constructed\n");
    // 20. With a maker's project the path is remembered (the App's setProjectPath) and without one the
    // user's template is loaded (the App's newProject), both with saving; until then the demo stays.
    // 21. The App's rejected-effects notice joins with the mixer screens.
    // 22. The pre-shutdown action (prepareShutdown) joins with the side threads.
    say("[orvelin] power: installing device power hook\n");
    installDevicePowerHook();
    // 23.
    std::this_thread::sleep_until(splashUp + std::chrono::seconds(2));
    bool redraw = true;
    std::uint64_t frameCount = 0;
    RenderTarget const target{&image, app.get(), display.get(), &redraw, &frameCount};
    say("[orvelin] juce: first render (this is where font/graphics init can crash)\n");
    renderFrame(target);
    say("[orvelin] juce: first render ok\n");
    // 24.
    AudioWorkers workers;
    workers.start({1, 2}, 80, true);
    app->sampler().workers = &workers;
    say("[orvelin] audio cores: %d (setting), %d real-time workers on cpus 1, 2\n", app->audioCores,
        workers.workers());
    // 25. On the unit ALSA; in a headless run ORVL_AUDIO picks ("alsa", "wav", unset: ALSA when it opens).
    std::unique_ptr<SoundSystem> alsaSound = makeAlsaSound();
    std::unique_ptr<SoundSystem> pacedSound;
    std::unique_ptr<Audio> audio;
    bool const headless = sys::headless();
    std::string const mode = headless && std::getenv("ORVL_AUDIO") != nullptr ? std::getenv("ORVL_AUDIO") : "";
    std::string const note =
        mode.empty() || mode == "alsa" || mode == "wav" ? "" : " (ORVL_AUDIO='" + mode + "' is not alsa or wav; taken as unset)";
    say("[orvelin] alsa: opening default PCM\n");
    bool opened = false;
    std::string choice;
    if (!headless || mode != "wav") {
        audio = std::make_unique<Audio>(*alsaSound);
        opened = audio->open(app.get());
        choice = opened ? "ALSA playback" : "no ALSA playback device";
    }
    if (!opened && headless && mode != "alsa") {
        std::string const wav = sys::runDir() + "/audio.wav";
        audio.reset();
        pacedSound = makePacedSound(wav);
        audio = std::make_unique<Audio>(*pacedSound);
        opened = audio->open(app.get());
        choice = opened ? "paced playback into " + wav : "paced playback can't write " + wav;
    }
    say("[orvelin] audio: %s%s\n", choice.c_str(), note.c_str());
    if (!opened) {
        say("[orvelin] ALSA open failed on all probed names\n");
        display->close();
        fatalExit();
    }
    say("[orvelin] alsa: open ok, starting thread\n");
    {
        App::Lock edit(app->locks());
        app->engineRate.store(audio->rate);
        app->sizeInputHistory();
        app->setOutputRate(audio->rate);
    }
    app->startAsyncEngine();
    audio->start();
    // 26. The SD card's device switch joins with the card lending.
    // 27. A headless run takes no keyboard: it would read the desktop's own.
    Keyboard keyboard;
    if (headless)
        say("[orvelin] input: no keyboard in a headless run\n");
    else
        keyboard.open();
    // 28.
    say("[orvelin] input: opening /dev/input/event0 (power key)\n");
    std::string const powerKeyPath = sys::path("/dev/input/event0");
    int powerFd = -1;
    if (headless) {
        // A FIFO stands in for the key's event device; scripts/panel writes its records.
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(powerKeyPath).parent_path(), ec);
        powerFd = openHeldFifo(powerKeyPath);
    } else {
        powerFd = ::open(powerKeyPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    if (powerFd < 0)
        say("[orvelin] warn: /dev/input/event0 open failed (power key disabled)\n");
    // 29.
    McuWriter writer;
    PanelLights lights(writer);
    AppPanel panelApp(*app, audio.get(), &lights);
    say("[orvelin] input: timerfd_create (long-press)\n");
    PanelInput panel(panelApp, 500, gLogInput);
    if (panel.timerFd() < 0)
        say("[orvelin] warn: timerfd_create failed (long-press disabled)\n");
    // 30.
    McuReader reader;
    say("[orvelin] mcu: locating Control Surface rawmidi port...\n");
    std::string const inPort = findControlSurfacePort(*midiSystem, MidiStream::input);
    if (inPort.empty()) {
        say("[orvelin] mcu: NO MATCHING CARD (pads/buttons won't work; only power key will)\n");
    } else {
        say("[orvelin] mcu: opening '%s'\n", inPort.c_str());
        if (!reader.open(*midiSystem)) {
            say("[orvelin] mcu: open failed: %s (pads/buttons disabled)\n", reader.error.c_str());
        } else {
            say("[orvelin] mcu: opened; starting reader thread\n");
            App* a = app.get();
            reader.fastPath = [a](McuEvent const& e, bool probe) { return fastPadRoute(*a, e, probe); };
            reader.onPressure = [a](std::uint8_t note, std::uint8_t pressure) { storePadPressure(*a, note, pressure); };
            app->flushToEngine();
            reader.start();
        }
    }
    // 31.
    bool lightsOn = false;
    say("[orvelin] mcu-out: locating Control Surface OUTPUT port...\n");
    std::string const outPort = findControlSurfacePort(*midiSystem, MidiStream::output);
    if (outPort.empty()) {
        say("[orvelin] mcu-out: NO MATCHING CARD (LEDs won't be driven)\n");
    } else {
        say("[orvelin] mcu-out: opening '%s'\n", outPort.c_str());
        if (!writer.open(*midiSystem)) {
            say("[orvelin] mcu-out: open failed; LEDs disabled\n");
        } else {
            say("[orvelin] mcu-out: opened; blanking pads, bank letters, meter LEDs\n");
            lights.startup(app->padBank);
            lightsOn = true;
        }
    }
    // 32.
    ::signal(SIGTERM, onStopSignal);
    ::signal(SIGINT, onStopSignal);
    // 33. The remote server joins with its issue. 34.
    say("[orvelin] entering event loop\n");
    std::string markerError;
    if (!writeStartedMarker(sys::path("/tmp/orvelin.started"), ::getpid(), markerError))
        say("[orvelin] started marker: %s\n", markerError.c_str());
    // 35. The start-up confirmation joins with the side threads. 36.
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    CPU_SET(0, &cpus);
    pthread_setaffinity_np(pthread_self(), sizeof cpus, &cpus);
    if (::mlockall(MCL_CURRENT | MCL_FUTURE) != 0)
        say("[orvelin] mlockall FAILED\n");

    // 37. The main loop.
    std::vector<McuEvent> batch;
    batch.reserve(McuReader::kQueueLimit);
    std::uint32_t lastUnloadMs = 0;
    std::uint32_t nextUsbScanMs = 0;
    bool usbHostConnected = false;  // for the program screens' route texts when they read it
    std::uint64_t dropsReported = 0;
    std::uint64_t lastPublishUs = 0;
    while (keepRunning().load() != 0) {
        // 1.
        enum Role { wake, drm, keys, power, timer };
        pollfd fds[5];
        Role roles[5];
        nfds_t count = 0;
        auto add = [&](int fd, Role role) {
            if (fd < 0)
                return;
            fds[count] = pollfd{fd, POLLIN, 0};
            roles[count++] = role;
        };
        add(reader.wakeFd, wake);
        add(display->fd(), drm);
        add(keyboard.fd(), keys);
        add(powerFd, power);
        if (panel.longArmed)
            add(panel.timerFd(), timer);
        int const ready = ::poll(fds, count, 20);
        // 2.
        std::uint32_t const nowMs = juce::Time::getMillisecondCounter();
        if (nowMs - lastUnloadMs > 999) {
            FxCatalog::get().unloadIdle();
            lastUnloadMs = nowMs;
        }
        // 3.
        if (ready > 0)
            for (nfds_t i = 0; i < count; ++i) {
                if ((fds[i].revents & POLLIN) == 0)
                    continue;
                switch (roles[i]) {
                case wake: {
                    std::uint64_t value = 0;
                    if (::read(fds[i].fd, &value, sizeof value) < 0) {
                    }
                    break;
                }
                case drm:
                    display->handleEvent();
                    break;
                case keys:
                    keyboard.dispatch([&panel](int code, bool pressed) { panel.keyboardKey(code, pressed); });
                    break;
                case power:
                    panel.powerKeyReady(fds[i].fd);
                    break;
                case timer:
                    panel.timerReady();
                    break;
                }
            }
        // 4.
        panel.setNowMs(nowMs);
        batch.clear();
        reader.drain(batch);
        panel.dispatch(batch);
        batch.clear();
        // 5. (The pads' routing, padRouteFast, joins with the pad screens; until then pads go through here.)
        {
            App::ReadLock hold(app->locks());
            app->applyEngineEvents();
            std::uint64_t const us = static_cast<std::uint64_t>(
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count());
            if (app->asyncEngine() && app->locks().edited.load() && us - lastPublishUs > 19999) {
                app->publish();
                lastPublishUs = us;
            }
            app->sendParams();
            app->fastPadsOn.store(0);
        }
        // 6.
        reader.finishBatch(dropsReported);
        // 7.
        int source = 0;
        {
            App::ReadLock hold(app->locks());
            source = app->sampleRecord.input;
        }
        InputRoute const route = recordInputRoute(source, audio->usbPaused);
        audio->setCodecInput(route.codecInput);
        audio->setUsb(route.usb);
        // 8, 9.
        audio->drainLog(stderr);
        audio->performPitchRequests();
        // 10.
        if (static_cast<std::int32_t>(nowMs - nextUsbScanMs) >= 0) {
            nextUsbScanMs = nowMs + 1000;
            usbHostConnected = usbHostConfiguredNow();
        }
        // 11. The SD card's return joins with the card lending. 12.
        PanelSnapshot const shown = snapshotOf(*app);
        if (lightsOn)
            lights.pass(shown, static_cast<std::uint64_t>(
                                   std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
                                       .count()));
        // 13, 16, 17: the remote server's jobs and screen stream join with it. 14: the held buttons join
        // with the App's button handlers. 15.
        if (shown.running || panel.redraw)
            redraw = true;
        panel.redraw = false;
        if (redraw && !display->flipPending())
            renderFrame(target);
    }
    (void)usbHostConnected;

    // Shutdown, in its order.
    audio->close();
    say("[orvelin] shutdown: audio closed\n");
    reader.stop();
    writer.stop();
    say("[orvelin] shutdown: control surface closed\n");
    if (powerFd >= 0)
        ::close(powerFd);
    keyboard.close();
    setPluginLoadNotice({});
    display->close();
    say("[orvelin] shutdown: display closed\n");
    audio.reset();
    workers.stop();
    midiIn.close_();
    app.reset();
    project.reset();
    say("[orvelin] shutdown: done (status 0)\n");
    return 0;
}

}  // namespace orvl
