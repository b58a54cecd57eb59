// Start-up, the main loop and the shutdown, in their fixed orders.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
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
#include "engine/Audio.h"
#include "platform/Log.h"
#include "screens/DiskJob.h"
#include "app/AppPeriodHost.h"
#include "app/Entry.h"
#include "app/EntryLoop.h"
#include "platform/MidiDevices.h"
#include "platform/PanelInput.h"
#include "platform/PanelLights.h"
#include "app/PanelRoutes.h"
#include "app/RemoteJobs.h"
#include "screens/browse/LoadScreens.h"
#include "screens/browse/SdAccess.h"
#include "app/SideThreads.h"
#include "engine/AudioWorkers.h"
#include "engine/PcmSystem.h"
#include "files/OrvlFile.h"
#include "files/xpj/XpjImport.h"
#include "files/xpj/XpjLoad.h"
#include "model/AudioPool.h"
#include "platform/display/BusyOverlay.h"
#include "platform/display/Display.h"
#include "platform/display/StreamFrame.h"
#include "platform/Keyboard.h"
#include "platform/Mcu.h"
#include "platform/Power.h"
#include "platform/RawMidi.h"
#include "platform/RegularFile.h"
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

// Built on the first call and kept for the life of the process, so the returned reference stays
// valid. The date and time are those of this source file's own compilation.
std::string const& programBuildStamp() {
    static std::string const stamp = buildStamp(__DATE__, __TIME__);
    return stamp;
}

// The card is taken only when the external root is something other than plain "/media" and is a
// directory now. The error_code form of is_directory turns a failed look-up into false instead of
// an exception, so a vanished card falls back to internal storage.
std::string chooseHome() {
    std::string const external = storage::externalRoot();
    std::error_code ec;
    if (external != "/media" && std::filesystem::is_directory(external, ec))
        return storage::cardDataDir() + "/Home";
    return storage::internalRoot() + "/Orvelin/Home";
}

// Fills project and pool and reports through the result. The two branches differ only in where the
// sample folder comes from: derived from the path for an own project, given by the importer for an
// XPJ. A failed XPJ import leaves project untouched, as the move happens only after imported.ok is
// checked.
StartRead readStartProject(ProjectArg kind, std::string const& path, Project& project, AudioPool& pool) {
    StartRead read;
    std::string folder;
    if (kind == ProjectArg::own) {
        if (!loadProject(path, project, &read.error))
            return read;
        folder = projectFolder(path);
    } else {
        XpjImport imported = importXpj(path);
        if (!imported.ok) {
            read.error = imported.error;
            return read;
        }
        project = std::move(imported.project);
        folder = imported.sampleFolder;
    }
    // Samples that are missing or skipped for memory don't fail the read. They are collected in
    // the result, ok still becomes true, and runEntry later turns them into a message on the
    // screen.
    loadProjectAudio(project, folder, pool, nullptr, &read.skippedForMemory, 0, &read.missing);
    logMissingFiles(path, read.missing);
    read.ok = true;
    return read;
}

namespace {

// Set before main from the environment, as the input log must be known before anything is read.
bool const gLogInput = logInputFrom(std::getenv("ORVL_LOG_INPUT"));

// Measured on the steady clock, so setting the wall clock during start-up doesn't bend the figure.
double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The USB channel set-up of the unit (only with ORVL_DEVICE).
void setUpUsbChannels() {
    auto waitHost = [] { return waitHostConfigured(); };
    // Without a USB audio function nothing below is tried: no configuration is read or written and
    // no guard is started.
    if (usbch::mask() == 0) {
        logLine("usb channels: no USB audio function");
        return;
    }
    usbch::Config const now = usbch::current();
    // The mask 0xFFFF has sixteen bits set, one for each channel. All of these fields must match,
    // or the set-up is written anew even though the channel count may already be right.
    bool const atSixteen = now.chmask == 0xFFFF && now.ssize == 4 && now.reqNumber == 16 &&
                           (now.terminalType == 0x603 || now.terminalType == 0);
    // The identity passes when it is ours or when the gadget's serial number reads as empty. A
    // different, non-empty serial number forces the set-up to be written again.
    bool const identityFits =
        usbch::ourIdentity() || usbch::readLine(sys::path(std::string(usbch::kGadget) + "/strings/0x409/serialnumber")).empty();
    if (atSixteen && identityFits && !usbch::hostAddrLocal()) {
        logLine("usb channels: already 16");
        usbch::boostUsbIrq();
    } else {
        // Taken before setConfig, so that it tells whether a computer was there before the change.
        // Only then is it worth waiting for one to accept the sixteen channels.
        bool const attached = usbch::hostConfigured();
        std::string error;
        if (!usbch::setConfig(usbch::kSixteen, error)) {
            logLine("usb channels: 16 refused (%s); stereo", error.c_str());
        } else if (!attached) {
            logLine("usb channels: 16 (computer %s)", "not attached");
            usbch::boostUsbIrq();
        } else if (waitHost()) {
            logLine("usb channels: 16 (computer %s)", "took it");
            usbch::boostUsbIrq();
        } else {
            logLine("usb channels: the computer didn't take 16 in %d ms; back to stereo", 8000);
            // The way back for a computer that was attached but didn't accept the new set-up. The
            // second wait gives it time to take the stereo one, and its result changes nothing.
            usbch::setConfig(usbch::kStockStereo, error);
            waitHost();
        }
    }
    // Asked again instead of reusing the first answer, because the set-up may have been rewritten
    // in between.
    if (usbch::mask() != 0)
        usbch::startGuard();
}

// Why a project named at start cannot be opened at all (missing, a FIFO, no
// permission); empty when it opens.
std::string unopenedProject(std::string const& path) {
    // Opens the file only to learn whether it can be opened and closes it at once;
    // readStartProject later works from the path again.
    int const fd = openRegularFile(path.c_str());
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    // Copied at once, as later library calls may overwrite errno. ENOENT and EINVAL get words of
    // their own, and other codes get the system's text.
    int const e = errno;
    return e == ENOENT ? "no such file" : e == EINVAL ? "not a regular file" : std::strerror(e);
}

// The readers' words for a file that holds none of their projects, as against a damaged one.
bool notAProject(std::string const& error) {
    // Compared with the readers' texts letter for letter. Rewording one of those messages without
    // changing it here turns "not a project" back into the bare error.
    return error == "bad magic" || error == "xml parse failed" || error == "no <Project> root" ||
           error == "no JSON object found";
}

// A project named at start that does not open ends the start, with the file and why in the log.
[[noreturn]] void projectFailed(std::string const& path, std::string const& error) {
    // For example "bad magic" is logged as "not a project (bad magic)", while an error outside
    // that list is logged as it stands.
    std::string const why = notAProject(error) ? "not a project (" + error + ")" : error;
    logLine("can't open %s: %s", path.c_str(), why.c_str());
    fatalExit();
}

// The audio device's USB side as the SD card lending drives it.
class LentAudio : public LentUsbAudio {
public:
    // Keeps only a reference, so the Audio must outlive it. runEntry clears sdDeviceSwitchFn,
    // through which the lending is reached, before it destroys the Audio.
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

// Runs the whole program and returns its exit status. Most parts are locals that hold raw pointers
// or references to each other, so the set-up order decides what may be used when, and the shutdown
// at the end undoes the links by hand before the objects go. A display, named project or sound
// output that can't be opened ends the process through fatalExit and never reaches that shutdown.
int runEntry(int argc, char** argv) {
    using Clock = std::chrono::steady_clock;

    // 1-3: the log and the crash handler.
    setvbuf(stderr, nullptr, _IONBF, 0);
    installCrashHandler();
    ignoreBrokenPipes();
    // 4-6.
    logLine("Orvelin %s (built %s)", kVersionText, programBuildStamp().c_str());
    logLine("startup rc=0 argc=%d", argc);
    Clock::time_point const started = Clock::now();
    prio::offAudioCore();
    // 7-9.
    prepareEnvironment(chooseHome());
    if (int const links = sys::prepareHeadlessRoot(); links > 0)
        logLine("headless: %d links to this machine's figures and the run's log made in %s", links,
                sys::root().c_str());
    // Read back from the environment rather than from chooseHome, so the log shows what the
    // plug-ins will find there. The null check is needed because a std::string can't be made from
    // a null pointer.
    std::string const home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    logLine("home: %s (plugins' folders under it)", home.c_str());
    // 10.
    logLine("fonts: installing bundled DejaVu typefaces");
    // Done before the splash, which is the first drawing of the run.
    fonts::installBundledFonts();
    logLine("fonts: ok (sans=%p mono=%p)", static_cast<void*>(fonts::sans().get()),
            static_cast<void*>(fonts::mono().get()));
    // 11.
    std::unique_ptr<Display> display = makeDisplay();
    logLine("drm: opening /dev/dri/card0");
    if (!display->open()) {
        logLine("DRM open failed (need /dev/dri + master; stop ac50)");
        fatalExit();
    }
    logLine("drm: open ok, mode %ux%u", static_cast<unsigned>(display->width()),
            static_cast<unsigned>(display->height()));
    // 12.
    juce::Image image(juce::Image::RGB, display->width(), display->height(), true);
    {
        // The inner scope ends the Graphics object, and with it the drawing into the image, before
        // present reads the image.
        juce::Graphics g(image);
        drawSplash(g, image.getWidth(), image.getHeight());
    }
    display->present(image);
    // The reference for step 23, which holds the splash for two seconds from here. If the steps
    // between take 1.4 s the sleep lasts another 0.6 s; if they take 3 s it returns at once.
    Clock::time_point const splashUp = Clock::now();
    double const splashAfter = secondsSince(started);
    logLine("splash: up %.2f s after start", splashAfter);
    // 13, 14. The plug-in test cache and the plug-in folders' scans.
    startPlugins(splashAfter, storage::internalRoot());
    // 15.
    if (std::getenv("ORVL_DEVICE") != nullptr)
        setUpUsbChannels();
    // 16. A plug-in file that loads slowly on the main thread gets the busy overlay.
    BusyOverlay busy;
    // The callback holds references to the image, the display and the overlay, all local to this
    // function. The shutdown therefore replaces it with an empty one before the display closes.
    setPluginLoadNotice([&](std::string const& name, bool done) { onPluginLoadNotice(image, *display, busy, name, done); });

    // 17. The project.
    auto project = std::make_unique<Project>(newProject());
    // Holds the project's audio for the time being, because the project is read before there is an
    // App with a pool of its own. Step 18 hands the entries over.
    AudioPool pool;
    StartRead read;
    logLine("sizes: App %zu, Project %zu, Sampler %zu bytes", sizeof(App), sizeof(Project), sizeof(Sampler));
    ProjectArg const kind = projectArgKind(argc, argv);
    // The file as named, for the messages; every use takes the absolute form,
    // so that a relative name still names its card once the folder is renamed.
    std::string const named = kind == ProjectArg::none ? std::string() : std::string(argv[1]);
    std::string const arg = storage::normalPath(named);
    if (kind == ProjectArg::none) {
        logLine("project: building tiny built-in demo (no arg given)");
        // Content for the App to be constructed on when no project is named; step 20 then calls
        // newProject for the same case. The track finds its program by id, so the program has to
        // be added first.
        Program& kit = project->addProgram("Kit", ProgramType::Drum);
        Sequence& seq = project->addSequence("Seq 1");
        Track& track = seq.tracks.emplace_back();
        track.name = "Drums";
        track.program = kit.id;
    } else if (std::string const why = unopenedProject(arg); !why.empty()) {
        // Checked before any reader runs, so a wrong path is reported as "no such file" and not as
        // a parse error. projectFailed doesn't return.
        projectFailed(named, why);
    } else {
        read = readStartProject(kind, arg, *project, pool);
        if (!read.ok)
            projectFailed(named, read.error);
    }
    logLine("project: ready (%zu programs, %zu sequences)", project->programs.size(),
            project->sequences.size());
    // 18.
    logLine("app: constructing App router...");
    auto app = std::make_unique<App>(*project);
    // The input log follows the screens too: the random hands read what they opened from it.
    if (gLogInput)
        app->stack.trail = [](std::string const& line) {
            std::fwrite(line.data(), 1, line.size(), stderr);
            std::fflush(stderr);
        };
    // The Main screen is the base screen (the App's tests keep their own base screens).
    app->goTo(ScreenId::main);
    {
        // The App's pool is changed only under its edit lock. Emptying the local pool afterwards
        // matters because that variable lives until the function returns and would otherwise keep
        // its own hold on the audio.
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
    // Unlike the output this is a local object. It feeds the App's sink, so the shutdown closes it
    // before the App is destroyed.
    DeviceMidiIn midiIn;
    midiIn.open(*midiSystem, app->midiInSink());
    logLine("app: constructed");
    // 20.
    if (kind == ProjectArg::none) {
        logLine("project: loading template %s",
                defaultTemplateExists() ? storage::userTemplatePath().c_str() : "the factory template");
        app->files.newProject();
    } else if (arg.size() > 4 && arg.ends_with(".xpj")) {
        // Only a file ending in .xpj becomes the current project path here. A start with another
        // kind of project file skips both this and the question about auto-saved changes.
        app->files.setProjectPath(arg);
        // After a crash or a stop the auto-save may hold the latest work: asked as Load Project asks.
        if (app->files.offerRecovery(arg))
            logLine("project: %s has auto-saved changes; asking which to keep", arg.c_str());
    }
    // 21. The plug-ins the scans left out; the project's samples it could not load, as Load Project
    // tells them, after that message.
    app->showRejectedEffects();
    if (LoadedMessage const m = projectLoadedMessage(read.skippedForMemory, read.missing); !m.title.empty())
        app->showMessageAfterWindow(m.title, m.text);
    // 22.
    logLine("power: installing device power hook");
    installDevicePowerHook();
    // The hook is held outside this function, so it gets a plain pointer instead of sharing the
    // owner. The shutdown must clear it before app.reset(), or a late power-off would call into a
    // destroyed App.
    App* const appForPower = app.get();
    Power::preShutdown() = [appForPower] { prepareShutdown(*appForPower); };
    // 23.
    std::this_thread::sleep_until(splashUp + std::chrono::seconds(2));
    logLine("juce: first render (this is where font/graphics init can crash)");
    paintAndPresent(*app, *display, image);
    logLine("juce: first render ok");
    // 24.
    AudioWorkers workers;
    workers.start({1, 2}, 80, true);
    // The sampler keeps a plain pointer, so the workers have to be there for as long as audio is
    // rendered. They are stopped only after the Audio object is gone.
    app->sampler().workers = &workers;
    logLine("audio cores: %d (setting), %d real-time workers on cpus %d, %d", app->prefs.audioCores,
            workers.workers(), prio::hostCpu(1), prio::hostCpu(2));
    // 25. On the unit ALSA; in a headless run ORVL_AUDIO picks ("alsa", "wav", unset: ALSA when it opens).
    std::unique_ptr<SoundSystem> alsaSound = makeAlsaSound();
    std::unique_ptr<SoundSystem> pacedSound;
    std::unique_ptr<Audio> audio;
    bool const headless = sys::headless();
    // ORVL_AUDIO counts only in a headless run; on the unit mode stays empty whatever the variable
    // says. An unknown word is kept in note for the log and then acts like an unset variable.
    std::string const mode = headless && std::getenv("ORVL_AUDIO") != nullptr ? std::getenv("ORVL_AUDIO") : "";
    std::string const note =
        mode.empty() || mode == "alsa" || mode == "wav" ? "" : " (ORVL_AUDIO='" + mode + "' is not alsa or wav; taken as unset)";
    logLine("alsa: opening default PCM");
    bool opened = false;
    std::string choice;
    std::string noAlsa;  // why no ALSA device opened, for the line that says what plays instead
    // On the unit only ALSA is tried. In a headless run "alsa" tries only ALSA, "wav" only the
    // paced file, and anything else tries ALSA first and falls back to the file.
    if (!headless || mode != "wav") {
        audio = std::make_unique<Audio>(*alsaSound);
        opened = openAudio(*audio, *app);
        if (!opened)
            noAlsa = "no ALSA playback device: " + audio->openFailure;
        choice = opened ? "ALSA playback" : noAlsa;
    }
    if (!opened && headless && mode != "alsa") {
        std::string const wav = sys::runDir() + "/audio.wav";
        // The Audio whose ALSA open failed is destroyed before its successor is made on the paced
        // sound system. Its reason for failing has already been copied into noAlsa.
        audio.reset();
        pacedSound = makePacedSound(wav);
        audio = std::make_unique<Audio>(*pacedSound);
        opened = openAudio(*audio, *app);
        choice = opened ? "paced playback into " + wav : "paced playback can't write " + wav;
        // When the file replaces a failed ALSA device the line names both, as in "paced playback
        // into .../audio.wav, no ALSA playback device: ...".
        if (!noAlsa.empty())
            choice += ", " + noAlsa;
    }
    logLine("audio: %s%s", choice.c_str(), note.c_str());
    if (!opened) {
        logLine("ALSA open failed on all probed names");
        // Closed by hand because fatalExit doesn't come back, so the regular shutdown below is
        // never reached.
        display->close();
        fatalExit();
    }
    logLine("alsa: open ok, starting thread");
    {
        // The real rate is known only after a device has opened. The engine and the settings take
        // it here, under the lock, before the asynchronous engine and the audio thread start
        // working with it.
        App::Lock edit(app->locks());
        app->engine().engineRate.store(audio->rate);
        app->engine().sizeInputHistory();
        app->settings.setOutputRate(audio->rate);
    }
    app->startAsyncEngine();
    audio->start();
    // 26.
    LentAudio lentAudio(*audio);
    // Gathers plain pointers to locals of this function. Both the App's switch function and the
    // main loop reach it by address, so it must stay in place until the loop has ended and that
    // function has been cleared.
    SdLending lending;
    lending.audio = &lentAudio;
    lending.midiIn = &midiIn;
    lending.midiOut = &midiOut;
    lending.midi = midiSystem.get();
    lending.midiSink = app->midiInSink();
    app->sdDeviceSwitchFn = [&lending](bool closing) { sdDeviceSwitch(lending, closing); };
    // 27. A headless run takes no keyboard: it would read the desktop's own.
    Keyboard keyboard;
    if (headless)
        logLine("input: no keyboard in a headless run");
    else
        keyboard.open();
    // 28.
    logLine("input: opening /dev/input/event0 (power key)");
    std::string const powerKeyPath = sys::path("/dev/input/event0");
    // A negative value means no power key. The main loop is given it as it is, and the shutdown
    // closes only a descriptor that was opened.
    int powerFd = -1;
    if (headless) {
        // A FIFO stands in for the key's event device; scripts/panel writes its records.
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(powerKeyPath).parent_path(), ec);
        powerFd = openHeldFifo(powerKeyPath);
    } else {
        // O_NONBLOCK keeps a read without a waiting key event from blocking the caller, and
        // O_CLOEXEC keeps the descriptor out of programs started by this process.
        powerFd = ::open(powerKeyPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    if (powerFd < 0)
        logLine("warn: /dev/input/event0 open failed (power key disabled)");
    // 29.
    McuWriter writer;
    // Made whether or not the output port opens later, because the AppPanel takes its address now.
    // Only the main loop is told, by a null pointer, that there are no lights.
    PanelLights lights(writer);
    AppPanel panelApp(*app, audio.get(), &lights);
    logLine("input: timerfd_create (long-press)");
    PanelInput panel(panelApp, 500, gLogInput);
    if (panel.timerFd() < 0)
        logLine("warn: timerfd_create failed (long-press disabled)");
    // 30.
    McuReader reader;
    logLine("mcu: locating Control Surface rawmidi port...");
    // The name serves the log and the choice of branch. The reader is given the MIDI system, not
    // this name, when it opens.
    std::string const inPort = findControlSurfacePort(*midiSystem, MidiStream::input);
    if (inPort.empty()) {
        logLine("mcu: NO MATCHING CARD (pads/buttons won't work; only power key will)");
    } else {
        logLine("mcu: opening '%s'", inPort.c_str());
        if (!reader.open(*midiSystem)) {
            logLine("mcu: open failed: %s (pads/buttons disabled)", reader.error.c_str());
        } else {
            logLine("mcu: opened; starting reader thread");
            // Both callbacks hold a plain App pointer, so the reader must be stopped before the
            // App is destroyed. They are set, and the App is flushed to the engine, before start,
            // since the reader thread may call them from then on.
            App* a = app.get();
            reader.fastPath = [a](McuEvent const& e, bool probe) { return fastPadRoute(*a, e, probe); };
            reader.onPressure = [a](std::uint8_t note, std::uint8_t pressure) { storePadPressure(*a, note, pressure); };
            app->flushToEngine();
            reader.start();
        }
    }
    // 31.
    bool lightsOn = false;
    logLine("mcu-out: locating Control Surface OUTPUT port...");
    std::string const outPort = findControlSurfacePort(*midiSystem, MidiStream::output);
    if (outPort.empty()) {
        logLine("mcu-out: NO MATCHING CARD (LEDs won't be driven)");
    } else {
        logLine("mcu-out: opening '%s'", outPort.c_str());
        if (!writer.open(*midiSystem)) {
            logLine("mcu-out: open failed; LEDs disabled");
        } else {
            logLine("mcu-out: opened; blanking pads, bank letters, meter LEDs");
            // Runs only with an open writer, and lightsOn is set only here. A missing or refused
            // port leaves the main loop without lights, but the start goes on.
            lights.startup(app->ui.padBank);
            lightsOn = true;
        }
    }
    // 32.
    ::signal(SIGTERM, onStopSignal);
    ::signal(SIGINT, onStopSignal);
    // 33. The server starts at the first applyRemoteSettings, whatever the switches say.
    // A connection thread that outlives stop must not read a destroyed App.
    StatsFeed stats(*app);
    RemoteServer::Settings remoteSettings;
    remoteSettings.stats = stats.provider();
    remoteSettings.plugins = [] { return pluginReport(storage::cardDataDir()); };
    remoteSettings.encoder = encodeStreamFrame;
    remoteSettings.webFile = webFile;
    remoteSettings.internalRoot = storage::internalRoot();
    remoteSettings.sdBusyPath = sys::path(usb_msc::kBusyMarker);
    remoteSettings.versionText = kVersionText;
    remoteSettings.buildStamp = programBuildStamp();
    char const* addr = std::getenv("ORVL_REMOTE_ADDR");
    if (!headless && (addr == nullptr || *addr == '\0'))
        remoteSettings.addrSource = usbLinkAddress;  // the USB link may come up later
    // The settings are moved into the server, so they have to be complete by now and can't be
    // relied on afterwards.
    std::shared_ptr<RemoteServer> remote = RemoteServer::create(std::move(remoteSettings));
    {
        if (char const* on = std::getenv("ORVL_REMOTE"); on != nullptr && std::string(on) == "1") {
            // Only the exact value "1" gets here; any other leaves the preferences as they are.
            // The lock ends with this block, before applyRemoteSettings is called.
            App::Lock edit(app->locks());
            app->prefs.usbRemote.remote = true;
            app->prefs.usbRemote.stream = true;
        }
        applyRemoteSettings(*remote, *app);
    }
    // 34.
    logLine("entering event loop");
    std::string markerError;
    if (!writeStartedMarker(sys::path("/tmp/orvelin.started"), ::getpid(), markerError))
        logLine("started marker: %s", markerError.c_str());
    // 35.
    if (char const* card = std::getenv("ORVL_CARD_DIR"); card != nullptr && *card != '\0')
        std::thread([dir = std::string(card)] { confirmStartup(dir); }).detach();
    // 36.
    prio::pinTo(0);
    // Keeps present and future pages in memory, so that real-time work isn't held up by page
    // faults. A refusal, for example by the process's memory-lock limit, is logged and the start
    // goes on.
    if (::mlockall(MCL_CURRENT | MCL_FUTURE) != 0)
        logLine("mlockall FAILED");

    // 37. The main loop.
    MainLoop loop(*app, *audio, *display, image, reader, panel);
    loop.lights = lightsOn ? &lights : nullptr;
    loop.keyboard = &keyboard;
    loop.powerFd = powerFd;
    loop.lending = &lending;
    loop.panelApp = &panelApp;
    loop.remote = remote.get();
    // Blocks until the loop is told to stop. All pointers given to it above must stay valid until
    // it returns.
    loop.run();

    // Shutdown, in its order.
    audio->close();
    logLine("shutdown: audio closed");
    // Ends the calls into the App from the reader thread, long before the App itself goes.
    reader.stop();
    writer.stop();
    logLine("shutdown: control surface closed");
    if (powerFd >= 0)
        ::close(powerFd);
    keyboard.close();
    // From here to the switch function, the callbacks that hold addresses of this function's
    // objects are emptied, so none can be called once those objects are gone.
    setPluginLoadNotice({});
    Power::preShutdown() = {};
    app->sdDeviceSwitchFn = {};
    display->close();
    logLine("shutdown: display closed");
    remote->stop();
    // Comes after the server's stop and before app.reset(): a connection thread that is still
    // running may ask for figures, and must then no longer reach the App.
    stats.letGo();
    remote.reset();
    audio.reset();
    workers.stop();
    // The input delivers into the App's sink, so it closes first. The project goes last because
    // the App was built on it.
    midiIn.close_();
    app.reset();
    project.reset();
    // Status 75 tells whoever started the program that a remote reload was asked for; an ordinary
    // stop gives 0.
    int const status = loop.reloadAsked ? 75 : 0;
    logLine("shutdown: done (status %d)", status);
    return status;
}

}  // namespace orvl
