// Start-up, the main loop and the shutdown, in their fixed orders.

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <juce_graphics/juce_graphics.h>

#include "app/App.h"
#include "app/Audio.h"
#include "screens/DiskJob.h"
#include "app/Entry.h"
#include "app/EntryLoop.h"
#include "app/MidiDevices.h"
#include "app/PanelInput.h"
#include "app/PanelLights.h"
#include "app/PanelRoutes.h"
#include "app/RemoteJobs.h"
#include "screens/browse/SdAccess.h"
#include "app/SideThreads.h"
#include "engine/AudioWorkers.h"
#include "engine/PcmSystem.h"
#include "files/OrvlFile.h"
#include "files/xpj/XpjImport.h"
#include "files/xpj/XpjLoad.h"
#include "model/AudioPool.h"
#include "platform/display/Display.h"
#include "platform/Keyboard.h"
#include "platform/Mcu.h"
#include "platform/Power.h"
#include "platform/RawMidi.h"
#include "platform/SysRoot.h"
#include "platform/ThreadPolicy.h"
#include "platform/UsbChannels.h"
#include "plugins/NewProject.h"
#include "plugins/PluginLoading.h"
#include "plugins/PluginReport.h"
#include "plugins/PluginStartup.h"
#include "remote/RemoteServer.h"
#include "remote/WebFile.h"
#include "settings/Storage.h"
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

// The USB channel set-up of the unit (only with ORVL_DEVICE).
void setUpUsbChannels() {
    auto waitHost = [] { return waitHostConfigured(); };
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

// The audio device's USB side as the SD card lending drives it.
class LentAudio : public LentUsbAudio {
public:
    explicit LentAudio(Audio& audio) : audio_(audio) {}
    AudioLoop& loop() override { return audio_.loop; }
    void setUsbPaused(bool paused) override { audio_.usbPaused = paused; }
    void setUsb(bool on) override { audio_.setUsb(on); }
    bool usbOutOpen() const override { return audio_.usbOut != nullptr; }
    void openUsbOut() override { audio_.openUsbOut(); }
    void closeUsbOut() override { audio_.closeUsbOut(); }

private:
    Audio& audio_;
};

}  // namespace

int runEntry(int argc, char** argv) {
    using Clock = std::chrono::steady_clock;

    // 1-3: the log and the crash handler.
    setvbuf(stderr, nullptr, _IONBF, 0);
    installCrashHandler();
    ignoreBrokenPipes();
    // 4-6.
    say("[orvelin] Orvelin %s (built %s)\n", kVersionText, buildStamp(__DATE__, __TIME__).c_str());
    say("[orvelin] startup rc=0 argc=%d\n", argc);
    Clock::time_point const started = Clock::now();
    prio::offAudioCore();
    // 7-9.
    prepareEnvironment();
    if (int const links = sys::prepareHeadlessRoot(); links > 0)
        say("[orvelin] headless: %d links to this machine's figures and the run's log made in %s\n", links,
            sys::root().c_str());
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
    // 13, 14. The plug-in test cache and the plug-in folders' scans.
    startPlugins(splashAfter, storage::internalRoot());
    // 15.
    if (std::getenv("ORVL_DEVICE") != nullptr)
        setUpUsbChannels();
    // 16. A plug-in file that loads slowly on the main thread gets the busy overlay.
    BusyOverlay busy;
    setPluginLoadNotice([&](std::string const& name, bool done) { onPluginLoadNotice(image, *display, busy, name, done); });

    // 17. The project.
    auto project = std::make_unique<Project>(newProject());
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
    // The Main screen is the base screen (the App's tests keep their own base screens).
    app->goTo(ScreenId::main);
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
    // 20.
    if (kind == ProjectArg::none) {
        say("[orvelin] project: loading template %s\n",
            defaultTemplateExists() ? storage::userTemplatePath().c_str() : "the factory template");
        app->newProject();
    } else if (arg.size() > 4 && arg.ends_with(".xpj")) {
        app->setProjectPath(arg);
    }
    // 21.
    app->showRejectedEffects();
    // 22.
    say("[orvelin] power: installing device power hook\n");
    installDevicePowerHook();
    App* const appForPower = app.get();
    Power::preShutdown() = [appForPower] { prepareShutdown(*appForPower); };
    // 23.
    std::this_thread::sleep_until(splashUp + std::chrono::seconds(2));
    say("[orvelin] juce: first render (this is where font/graphics init can crash)\n");
    paintAndPresent(*app, *display, image);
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
    // 26.
    LentAudio lentAudio(*audio);
    SdLending lending;
    lending.audio = &lentAudio;
    lending.midiIn = &midiIn;
    lending.midiOut = &midiOut;
    lending.midi = midiSystem.get();
    lending.app = app.get();
    app->sdDeviceSwitchFn = [&lending](bool closing) { sdDeviceSwitch(lending, closing); };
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
    // 33. The server starts at the first applyRemoteSettings, whatever the switches say.
    // A connection thread that outlives stop must not read a destroyed App.
    struct StatsSource {
        std::mutex mutex;
        App const* app = nullptr;
    };
    auto stats = std::make_shared<StatsSource>();
    stats->app = app.get();
    RemoteServer::Settings remoteSettings;
    remoteSettings.stats = [stats] {
        std::lock_guard<std::mutex> hold(stats->mutex);
        return stats->app != nullptr ? statsJson(*stats->app) : std::string("{}\n");
    };
    remoteSettings.plugins = [] { return pluginReport(storage::cardDataDir()); };
    remoteSettings.encoder = encodeStreamFrame;
    remoteSettings.webFile = webFile;
    remoteSettings.internalRoot = storage::internalRoot();
    remoteSettings.sdBusyPath = sys::path(usb_msc::kBusyMarker);
    remoteSettings.versionText = kVersionText;
    remoteSettings.buildStamp = buildStamp(__DATE__, __TIME__);
    char const* addr = std::getenv("ORVL_REMOTE_ADDR");
    if (!headless && (addr == nullptr || *addr == '\0'))
        remoteSettings.addrSource = usbLinkAddress;  // the USB link may come up later
    std::shared_ptr<RemoteServer> remote = RemoteServer::create(std::move(remoteSettings));
    {
        if (char const* on = std::getenv("ORVL_REMOTE"); on != nullptr && std::string(on) == "1") {
            App::Lock edit(app->locks());
            app->usbRemote.remote = true;
            app->usbRemote.stream = true;
        }
        applyRemoteSettings(*remote, *app);
    }
    // 34.
    say("[orvelin] entering event loop\n");
    std::string markerError;
    if (!writeStartedMarker(sys::path("/tmp/orvelin.started"), ::getpid(), markerError))
        say("[orvelin] started marker: %s\n", markerError.c_str());
    // 35.
    if (char const* card = std::getenv("ORVL_CARD_DIR"); card != nullptr && *card != '\0')
        std::thread([dir = std::string(card)] { confirmStartup(dir); }).detach();
    // 36.
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    CPU_SET(0, &cpus);
    pthread_setaffinity_np(pthread_self(), sizeof cpus, &cpus);
    if (::mlockall(MCL_CURRENT | MCL_FUTURE) != 0)
        say("[orvelin] mlockall FAILED\n");

    // 37. The main loop.
    MainLoop loop(*app, *audio, *display, image, reader, panel);
    loop.lights = lightsOn ? &lights : nullptr;
    loop.keyboard = &keyboard;
    loop.powerFd = powerFd;
    loop.lending = &lending;
    loop.panelApp = &panelApp;
    loop.remote = remote.get();
    loop.run();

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
    Power::preShutdown() = {};
    app->sdDeviceSwitchFn = {};
    display->close();
    say("[orvelin] shutdown: display closed\n");
    remote->stop();
    {
        std::lock_guard<std::mutex> hold(stats->mutex);
        stats->app = nullptr;
    }
    remote.reset();
    audio.reset();
    workers.stop();
    midiIn.close_();
    app.reset();
    project.reset();
    int const status = loop.reloadAsked ? 75 : 0;
    say("[orvelin] shutdown: done (status %d)\n", status);
    return status;
}

}  // namespace orvl
