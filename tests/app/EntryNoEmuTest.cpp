// The program itself as a child process in a headless run: start-up, the front panel's FIFOs (through
// scripts/panel too), the WAV of the paced codec, the power key, the stop signal, and the start-up failures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ChildRun.h"
#include "DemoProject.h"
#include "ScopedEnv.h"
#include "TempRoots.h"
#include "WaitUntil.h"
#include "files/OrvlFile.h"
#include "files/Wav.h"
#include "files/xpj/XpjExport.h"

namespace orvl::test {
namespace {

// The frames a headless run presents before its main loop runs: the splash and the first render.
constexpr unsigned long long kStartFrames = 2;

// Waits until the run's screen.png holds a frame its main loop drew (the count the display writes
// beside the picture has passed the start's frames); false when the program ended first.
bool waitForLoopFrame(ChildRun& run, std::string const& folder) {
    auto drawn = [&] { return std::strtoull(readAll(folder + "/screen.frames").c_str(), nullptr, 10) > kStartFrames; };
    waitUntil([&] { return drawn() || run.exited(); });
    return drawn();
}

TEST(EntryRun, PlayFromThePanelLightsPlayAndLoopsTheSampleUntilTheStopSignal) {
    TempDir dir;
    std::string const folder = dir.path().string();
    std::string error;
    ASSERT_TRUE(writeDemoProject(folder, error)) << error;
    ChildRun run(folder, headlessEnv(folder), {folder + "/" + kDemoFile});
    ASSERT_TRUE(run.waitForLine("[orvelin] entering event loop\n")) << run.log();
    EXPECT_TRUE(inOrder(run.log(), {
                                       "[orvelin] Orvelin 1.0 Beta 2 (built ",
                                       "[orvelin] startup rc=0 argc=2\n",
                                       "[orvelin] home: " + folder + "/home (plugins' folders under it)\n",
                                       "[orvelin] fonts: ok (sans=",
                                       "[orvelin] drm: open ok, mode 320x240\n",
                                       "[orvelin] splash: up ",
                                       "[orvelin] project: ready (1 programs, 1 sequences)\n",
                                       "[orvelin] app: constructed\n",
                                       "[orvelin] juce: first render ok\n",
                                       "[orvelin] alsa: using 'plughw:0,0'\n",
                                       "[orvelin] audio: paced playback into " + folder + "/audio.wav\n",
                                       "[orvelin] alsa: open ok, starting thread\n",
                                       "[orvelin] mcu: opened; starting reader thread\n",
                                       "[orvelin] mcu-out: opened; blanking pads, bank letters, meter LEDs\n",
                                       "[orvelin] entering event loop\n",
                                   }));
    // The marker follows the line.
    std::string const started = std::to_string(run.pid()) + "\n";
    waitUntil([&] { return readAll(folder + "/root/tmp/orvelin.started") == started; });
    EXPECT_EQ(readAll(folder + "/root/tmp/orvelin.started"), started);

    int const lights = ::open((folder + "/panel-lights").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(lights, 0);
    std::string seen;
    auto readLights = [&] {
        char bytes[4096];
        for (ssize_t n; (n = ::read(lights, bytes, sizeof bytes)) > 0;)
            seen.append(bytes, static_cast<std::size_t>(n));
    };
    // The main loop's first pass sends its lights before it draws: those go before PLAY is pressed.
    ASSERT_TRUE(waitForLoopFrame(run, folder)) << run.log();
    readLights();
    seen.clear();
    int const panel = ::open((folder + "/panel").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(panel, 0);
    unsigned char const play[] = {0x90, 82, 0x7F, 0x80, 82, 0x00};
    ASSERT_EQ(::write(panel, play, sizeof play), static_cast<ssize_t>(sizeof play));
    ::close(panel);
    std::string const playLit("\xB0\x52\x03", 3);  // PLAY (82) lit
    waitUntil([&] {
        readLights();
        return seen.find(playLit) != std::string::npos;
    });
    ::close(lights);
    EXPECT_NE(seen.find(playLit), std::string::npos);

    // Two bars and some after the first hit.
    EXPECT_TRUE(waitUntil([&] { return playedSinceFirstSound(folder + "/audio.wav") > 2 * kDemoBarFrames + 4410; }));
    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.wait(), 0) << run.log();
    EXPECT_TRUE(inOrder(run.log(), {"[orvelin] shutdown: audio closed\n", "[orvelin] shutdown: control surface closed\n",
                                    "[orvelin] shutdown: display closed\n", "[orvelin] shutdown: done (status 0)\n"}));
    EXPECT_TRUE(std::ifstream(folder + "/screen.png").good());

    SampleAudio wav;
    ASSERT_TRUE(readWav(folder + "/audio.wav", wav));
    ASSERT_EQ(wav.channels, 2);
    std::size_t const frames = wav.data.size() / 2;
    auto sounds = [&](std::size_t f) { return f < frames && wav.data[2 * f] != 0.0f; };
    std::size_t first = 0;
    while (first < frames && !sounds(first))
        ++first;
    ASSERT_LT(first + 2 * kDemoBarFrames, frames) << "the sample never sounded twice";
    EXPECT_NEAR(wav.data[2 * (first + 100)], kDemoLevel, 0.001f);
    for (std::size_t bar = 1; bar <= 2; ++bar) {
        std::size_t const at = first + bar * kDemoBarFrames;
        EXPECT_TRUE(sounds(at)) << "bar " << bar;
        EXPECT_FALSE(sounds(at - 1)) << "bar " << bar;
    }
}

// scripts/panel WORDS against the run folder; true when it ended with 0.
bool panel(std::string const& folder, std::string const& words) {
    std::string const command = "ORVL_RUN_DIR='" + folder + "' python3 '" ORVL_PANEL_SCRIPT "' " + words;
    int const status = std::system(command.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Raw bytes into the panel's FIFO: a press the test releases itself once it has
// seen what the press shows (the script releases 30 ms later, which a loaded
// machine's frames can miss).
bool panelBytes(std::string const& folder, std::vector<unsigned char> const& bytes) {
    int const fd = ::open((folder + "/panel").c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    bool const ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    return ok;
}

// Waits for screen.png to hold a picture that passes the check; returns the last one read.
template <class Check>
std::string waitForShot(std::string const& folder, Check check) {
    std::string shot;
    waitUntil([&] {
        shot = readAll(folder + "/screen.png");
        return !shot.empty() && check(shot);
    });
    return shot;
}

// How many times part stands in text.
std::size_t occurrences(std::string const& text, std::string const& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// The first frame holding a sample other than zero in a stereo WAV, or its frame count.
std::size_t firstSound(SampleAudio const& wav) {
    std::size_t f = 0;
    while (2 * f < wav.data.size() && wav.data[2 * f] == 0.0f)
        ++f;
    return f;
}

TEST(EntryRun, PowerKeyAsksAndShutDownEndsWithStatusZeroAfterThePreparation) {
    TempDir dir;
    std::string const folder = dir.path().string();
    std::string error;
    ASSERT_TRUE(writeDemoProject(folder, error)) << error;
    std::filesystem::create_directories(folder + "/root/tmp");
    std::filesystem::create_directories(folder + "/sdcard");
    auto env = headlessEnv(folder);
    env["ORVL_CARD_DIR"] = folder + "/sdcard";
    env["ORVL_LOG_INPUT"] = "1";  // the panel's keys in the log, so a step can wait for them to be handled
    // The log where the unit's launcher keeps it, so the preparation copies it to the card.
    ChildRun run(folder, env, {folder + "/" + kDemoFile}, folder + "/root/tmp/orvelin.log");
    ASSERT_TRUE(run.waitForLine("[orvelin] entering event loop\n")) << run.log();
    ASSERT_TRUE(waitForLoopFrame(run, folder)) << run.log();
    std::string const idle = waitForShot(folder, [](std::string const&) { return true; });
    ASSERT_FALSE(idle.empty());

    // The question, then CANCEL: the program runs on with the frame it had.
    ASSERT_TRUE(panel(folder, "power"));
    std::string const asked = waitForShot(folder, [&](std::string const& s) { return s != idle; });
    EXPECT_NE(asked, idle) << "the power key drew no question";
    ASSERT_TRUE(panel(folder, "soft1"));
    EXPECT_EQ(waitForShot(folder, [&](std::string const& s) { return s == idle; }), idle) << "CANCEL left the question up";
    // Asked and cancelled within one frame interval: the picture still ends as it began. The
    // picture shows that frame already, so first the wait for both keys to be handled: the power
    // key's record is read before the control surface's keys that came after it.
    ASSERT_TRUE(panel(folder, "power soft1"));
    std::string const softUp = "[orvelin] mcu: SoftKey0 up ";
    waitUntil([&] { return occurrences(run.log(), softUp) >= 2 || run.exited(); });
    EXPECT_EQ(occurrences(run.log(), softUp), 2u) << run.log();
    EXPECT_EQ(waitForShot(folder, [&](std::string const& s) { return s == idle; }), idle)
        << "the last frame never reached the picture";
    EXPECT_FALSE(run.exited()) << run.log();

    // Asked again, SHUT DOWN.
    ASSERT_TRUE(panel(folder, "power"));
    EXPECT_EQ(waitForShot(folder, [&](std::string const& s) { return s == asked; }), asked);
    ASSERT_TRUE(panel(folder, "soft3"));
    EXPECT_EQ(run.wait(), 0) << run.log();
    std::string const log = run.log();
    EXPECT_TRUE(inOrder(log, {"[orvelin] entering event loop\n",
                              "[orvelin] power: not the unit; stopping the program instead of powering off\n",
                              "[orvelin] shutdown: audio closed\n", "[orvelin] shutdown: control surface closed\n",
                              "[orvelin] shutdown: display closed\n", "[orvelin] shutdown: done (status 0)\n"}));
    // The card's copy was taken before the power-off action: the log up to then, without its line.
    std::string const copy = readAll(folder + "/sdcard/orvelin.log");
    EXPECT_NE(copy.find("[orvelin] entering event loop\n"), std::string::npos) << copy;
    EXPECT_EQ(copy.find("[orvelin] power: not the unit"), std::string::npos) << copy;
    EXPECT_EQ(copy, log.substr(0, copy.size()));
}

TEST(EntryRun, PadsAndTheEncoderThroughThePanelReachTheSoundAndTheScreen) {
    TempDir dir;
    std::string const folder = dir.path().string();
    std::string error;
    ASSERT_TRUE(writeDemoProject(folder, error)) << error;
    ChildRun run(folder, headlessEnv(folder), {folder + "/" + kDemoFile});
    ASSERT_TRUE(run.waitForLine("[orvelin] entering event loop\n")) << run.log();
    ASSERT_TRUE(waitForLoopFrame(run, folder)) << run.log();
    std::string const idle = waitForShot(folder, [](std::string const&) { return true; });
    // A quarter of a second of silence in the file first, so sound before it
    // can only be sound before the strike.
    ASSERT_TRUE(waitUntil([&] { return playedSoFar(folder + "/audio.wav").size() > 44100u / 4; }));
    ASSERT_TRUE(panel(folder, "pad 1 127"));
    ASSERT_TRUE(panel(folder, "pad 2 127"));  // a pad with no sample stays silent
    // With PAD BANK held (and no SHIFT) the turn still reaches the screen: the frame changes.
    ASSERT_TRUE(panel(folder, "hold pad-bank turn +1"));
    EXPECT_NE(waitForShot(folder, [&](std::string const& s) { return s != idle; }), idle) << "the turn changed nothing";
    // The strike and a tenth of a second of the silence after it.
    EXPECT_TRUE(waitUntil([&] { return playedSinceFirstSound(folder + "/audio.wav") > 2205 + 4410; }));
    ::kill(run.pid(), SIGTERM);
    ASSERT_EQ(run.wait(), 0) << run.log();

    SampleAudio wav;
    ASSERT_TRUE(readWav(folder + "/audio.wav", wav));
    ASSERT_EQ(wav.channels, 2);
    std::size_t const frames = wav.data.size() / 2;
    std::size_t const first = firstSound(wav);
    ASSERT_LT(first, frames) << "the pad never sounded";
    EXPECT_GT(first, 44100u / 4) << "sound before the pad was struck";
    // One strike of the 50 ms sample, then silence to the end.
    std::size_t last = frames;
    while (last > first && wav.data[2 * (last - 1)] == 0.0f)
        --last;
    EXPECT_GT(last - first, 2205u / 2);
    EXPECT_LT(last - first, 2u * 2205u);
}

// scripts/panel lights as a child printing into `out`; its pid.
pid_t panelLights(std::string const& folder, std::string const& out) {
    pid_t const pid = ::fork();
    if (pid == 0) {
        int const fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::setenv("ORVL_RUN_DIR", folder.c_str(), 1);
        ::execlp("python3", "python3", ORVL_PANEL_SCRIPT, "lights", static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// 16 LEVELS twice opens Pad Perform: the pads show the map's colours, and a
// struck pad lights green while its note's other octaves light dim green.
TEST(EntryRun, SixteenLevelsTwiceShowsPadPerformsColoursWithTheStruckPadGreen) {
    TempDir dir;
    std::string const folder = dir.path().string();
    std::string error;
    ASSERT_TRUE(writeDemoProject(folder, error)) << error;
    ChildRun run(folder, headlessEnv(folder), {folder + "/" + kDemoFile});
    ASSERT_TRUE(run.waitForLine("[orvelin] entering event loop\n")) << run.log();
    // Keys pressed while the splash is up are not the Main screen's.
    ASSERT_TRUE(waitForLoopFrame(run, folder)) << run.log();
    std::string const printed = folder + "/lights.txt";
    pid_t const lights = panelLights(folder, printed);
    ASSERT_GT(lights, 0);
    // The reader's first lines: the panel it found.
    ASSERT_TRUE(waitUntil([&] { return readAll(printed).find("PLAY ") != std::string::npos; })) << readAll(printed);
    ASSERT_TRUE(panel(folder, "16-levels 16-levels"));
    // The Notes layout in C major: roots red, other scale notes yellow (halved for the device, doubled back).
    std::string const red = "rgb 254   0   0", yellow = "rgb 254 254   0";
    EXPECT_TRUE(waitUntil([&] {
        std::string const t = readAll(printed);
        return t.find("pad 1          " + red) != std::string::npos && t.find("pad 2          " + yellow) != std::string::npos;
    })) << readAll(printed);
    ASSERT_TRUE(panelBytes(folder, {0x99, 37, 127}));  // pad 1 down
    EXPECT_TRUE(waitUntil([&] {
        std::string const t = readAll(printed);
        return t.find("pad 1          rgb   0 254   0") != std::string::npos &&
               t.find("pad 8          rgb   0  84  34") != std::string::npos;
    })) << readAll(printed);
    ASSERT_TRUE(panelBytes(folder, {0x89, 37, 0}));
    ::kill(lights, SIGINT);
    ::waitpid(lights, nullptr, 0);
    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.wait(), 0) << run.log();
}

TEST(EntryRun, StartUpFailuresEndWithStatusOneAndTheirLine) {
    TempDir dir;
    std::string const folder = dir.path().string();
    {
        std::ofstream(folder + "/bad.orvl") << "not a project";
        std::ofstream(folder + "/empty.conf") << "";
        float const silence[8] = {};
        ASSERT_TRUE(writeWav16(folder + "/tone.wav", silence, 8, 1, 44100));
        std::filesystem::create_directories(folder + "/real/sub");
        std::ofstream(folder + "/real/Beat.orvl") << "not a project";
        std::filesystem::create_directory_symlink("real/sub", folder + "/lnk");
    }
    InFolder in(folder);  // a relative name is taken from here
    struct Case {
        char const* name;
        std::map<std::string, std::string> env;
        std::vector<std::string> args;
        std::string line;
    };
    auto env = headlessEnv(folder);
    auto noCards = env;
    noCards["ORVL_AUDIO"] = "alsa";
    noCards["ALSA_CONFIG_PATH"] = folder + "/empty.conf";  // no "default", no cards' devices
    std::map<std::string, std::string> unit = {{"ORVL_SYSROOT", folder + "/root"},
                                               {"ORVL_INTERNAL", folder + "/internal"},
                                               {"ORVL_EXTERNAL", folder + "/card"},
                                               {"HOME", folder + "/home"}};
    for (Case const& c : {Case{"not an own project", env, {folder + "/bad.orvl"},
                               "\n[orvelin] can't open " + folder + "/bad.orvl: not a project (bad magic)\n"},
                          Case{"a sample for a project", env, {folder + "/tone.wav"},
                               "\n[orvelin] can't open " + folder + "/tone.wav: not a project (xml parse failed)\n"},
                          Case{"no project there", env, {folder + "/Beat5.xpj"},
                               "\n[orvelin] can't open " + folder + "/Beat5.xpj: no such file\n"},
                          Case{"no own project there", env, {folder + "/Beat5.orvl"},
                               "\n[orvelin] can't open " + folder + "/Beat5.orvl: no such file\n"},
                          Case{"a link, then ..", env, {"lnk/../Beat.orvl"},
                               "\n[orvelin] can't open lnk/../Beat.orvl: not a project (bad magic)\n"},
                          Case{"no playback device", noCards, {},
                               "\n[orvelin] audio: no ALSA playback device: default -> No such file or directory "
                               "(Unknown PCM default)\n[orvelin] ALSA open failed on all probed names\n"},
                          Case{"no display", unit, {}, "[orvelin] DRM open failed (need /dev/dri + master; stop ac50)\n"}}) {
        ChildRun run(folder, c.env, c.args);
        EXPECT_EQ(run.wait(), 1) << c.name << "\n" << run.log();
        std::string const log = run.log();
        // ALSA's own lines stay out of the log: the program's lines say what they held.
        EXPECT_EQ(log.find("ALSA lib"), std::string::npos) << c.name << "\n" << log;
        if (std::string(c.name) == "no playback device" && log.find("[orvelin] alsa: using '") != std::string::npos)
            continue;  // this machine has a sound card ALSA finds without its configuration
        EXPECT_NE(log.find(c.line), std::string::npos) << c.name << "\n" << log;
    }
}

// A plug-in file the scan refuses is named on the screen once the program is up; OK closes the message.
TEST(EntryRun, ARefusedPluginFileEndsTheStartWithTheMessageOpen) {
    TempDir dir;
    std::string const folder = dir.path().string();
    std::string error;
    ASSERT_TRUE(writeDemoProject(folder, error)) << error;
    std::filesystem::create_directories(folder + "/plugins");
    std::ofstream(folder + "/plugins/broken.clap") << "not a plug-in";
    auto env = headlessEnv(folder);
    env["ORVL_PLUGINS_DIR"] = folder + "/plugins";
    ChildRun run(folder, env, {folder + "/" + kDemoFile});
    ASSERT_TRUE(run.waitForLine("[orvelin] entering event loop\n")) << run.log();
    std::string const log = run.log();
    EXPECT_TRUE(inOrder(log, {"[orvelin] plugins: broken.clap : can't run here",
                              "[orvelin] plugins: 1 not loaded, listed on the screen\n",
                              "[orvelin] entering event loop\n"}))
        << log;
    ASSERT_TRUE(waitForLoopFrame(run, folder)) << run.log();
    std::string const shown = waitForShot(folder, [](std::string const&) { return true; });
    ASSERT_TRUE(panel(folder, "soft3"));  // OK
    EXPECT_NE(waitForShot(folder, [&](std::string const& s) { return s != shown; }), shown) << "OK left the message up";
    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.wait(), 0) << run.log();
}

// A project named at start whose auto-save is there (a crash or a stop came
// before its save) gets the question Load Project asks; one without does not.
TEST(EntryRun, AProjectNamedAtStartWithAnAutoSaveAsksWhichToKeep) {
    for (bool autoSaved : {true, false}) {
        SCOPED_TRACE(autoSaved);
        TempDir dir;
        std::string const folder = dir.path().string();
        std::string const project = folder + "/card/Beat5.xpj";
        std::string const xml = "<?xml version=\"1.0\"?><Project><BPM>96</BPM></Project>";
        std::filesystem::create_directories(folder + "/card/Beat5_[AutoSave]");
        std::ofstream(project) << xml;
        if (autoSaved)
            std::ofstream(folder + "/card/Beat5_[AutoSave]/Beat5.xpj") << xml;
        ChildRun run(folder, headlessEnv(folder), {project});
        ASSERT_TRUE(run.waitForLine("[orvelin] entering event loop\n")) << run.log();
        std::string const asked = "[orvelin] project: " + project + " has auto-saved changes; asking which to keep\n";
        if (autoSaved)
            EXPECT_TRUE(inOrder(run.log(), {"[orvelin] app: constructed\n", asked, "[orvelin] juce: first render ok\n"}));
        else
            EXPECT_EQ(run.log().find(asked), std::string::npos) << run.log();
        ::kill(run.pid(), SIGTERM);
        EXPECT_EQ(run.wait(), 0) << run.log();
    }
}

// A project named at start whose sample files are gone opens on the Main
// screen with the box Load Project shows; the log names the files. OK closes
// the box. One whose files are all there opens without it.
TEST(EntryRun, AProjectNamedAtStartWithoutItsSampleFilesSaysHowManyWereNotFound) {
    struct Case {
        char const* name;
        bool own;                          // the demo's .orvl, else the demo saved as an .xpj
        std::vector<std::string> removed;  // from the samples' folder
        char const* named;                 // the log line after "not found in <file>: ", "" none
    };
    Case const cases[] = {
        {"own, one missing", true, {"hit.wav"}, "1 sample file not found in %: hit.wav"},
        {"xpj, one missing", false, {"hit.wav"}, "1 sample file not found in %: hit.wav"},
        {"own, none missing", true, {}, ""},
    };
    ScopedEnv env;
    env.set("ORVL_XPJ_SKELETON", ORVL_SKELETON_FILE);  // for the test's own save
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string const folder = dir.path().string();
        std::string error;
        ASSERT_TRUE(writeDemoProject(folder, error)) << error;
        std::string file = folder + "/" + kDemoFile;
        std::string samples = folder;
        if (!c.own) {
            Project p;
            ASSERT_TRUE(loadProject(file, p, &error)) << error;
            SampleAudio hit;
            ASSERT_TRUE(readWav(folder + "/hit.wav", hit));
            AudioPool pool;
            pool.set(p.samples.at(0).id, std::move(hit));
            file = folder + "/card/Demo.xpj";
            std::filesystem::create_directories(folder + "/card");
            ASSERT_TRUE(exportXpj(p, pool, file, &error, nullptr, XpjSampleSkip{}, nullptr)) << error;
            samples = folder + "/card/Demo_[ProjectData]";
        }
        for (std::string const& f : c.removed)
            ASSERT_TRUE(std::filesystem::remove(samples + "/" + f)) << f;
        auto childEnv = headlessEnv(folder);
        childEnv["ORVL_LOG_INPUT"] = "1";  // the screens' trail shows the box
        ChildRun run(folder, childEnv, {file});
        ASSERT_TRUE(run.waitForLine("[orvelin] entering event loop\n")) << run.log();
        std::string const box = "[orvelin] trail: window \"PROJECT LOADED\" keys \"\" \"\" \"OK\"\n";
        std::string named = c.named;
        if (std::size_t const at = named.find('%'); at != std::string::npos)
            named.replace(at, 1, file);
        if (named.empty()) {
            EXPECT_EQ(run.log().find(box), std::string::npos) << run.log();
            EXPECT_EQ(run.log().find("not found in"), std::string::npos) << run.log();
        } else {
            ASSERT_TRUE(inOrder(run.log(), {"[orvelin] project: " + named + "\n",
                                            "[orvelin] project: ready (1 programs, 1 sequences)\n",
                                            "[orvelin] trail: screen main", box, "[orvelin] entering event loop\n"}))
                << run.log();
            ASSERT_TRUE(waitForLoopFrame(run, folder)) << run.log();
            ASSERT_TRUE(panel(folder, "soft3"));  // OK
            EXPECT_TRUE(run.waitForLine("[orvelin] trail: window \"PROJECT LOADED\" closed\n")) << run.log();
        }
        ::kill(run.pid(), SIGTERM);
        EXPECT_EQ(run.wait(), 0) << run.log();
    }
}

// The CPUs listed in a thread's status ("Cpus_allowed_list: 2-3,6").
std::set<int> allowedCpus(std::string const& status) {
    std::set<int> cpus;
    std::string const key = "Cpus_allowed_list:";
    std::size_t const at = status.find(key);
    if (at == std::string::npos)
        return cpus;
    std::istringstream list(status.substr(at + key.size(), status.find('\n', at) - at - key.size()));
    std::string part;
    while (std::getline(list, part, ',')) {
        int first = 0, last = 0;
        if (std::sscanf(part.c_str(), "%d-%d", &first, &last) == 2) {
            for (int c = first; c <= last; ++c)
                cpus.insert(c);
        } else if (std::sscanf(part.c_str(), "%d", &first) == 1) {
            cpus.insert(first);
        }
    }
    return cpus;
}

// Started with taskset on a desktop, every thread of the run (the main loop,
// the audio thread, its workers, the panel's and MIDI's readers) stays on the
// CPUs it was given.
TEST(EntryRun, EveryThreadKeepsToTheCpusTheRunWasStartedWith) {
    cpu_set_t own;
    ASSERT_EQ(sched_getaffinity(0, sizeof own, &own), 0);
    std::vector<int> mine;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &own))
            mine.push_back(c);
    if (mine.size() < 3)
        GTEST_SKIP() << "needs three CPUs to give the run two that leave out the first";
    std::set<int> const given{mine[mine.size() - 2], mine.back()};
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : given)
        CPU_SET(c, &set);
    TempDir dir;
    std::string const folder = dir.path().string();
    std::string error;
    ASSERT_TRUE(writeDemoProject(folder, error)) << error;
    // The child takes this thread's CPUs, as a shell's taskset would give them.
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof set, &set), 0);
    ChildRun run(folder, headlessEnv(folder), {folder + "/" + kDemoFile});
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof own, &own), 0);
    ASSERT_TRUE(run.waitForLine("[orvelin] entering event loop\n")) << run.log();
    ASSERT_TRUE(waitForLoopFrame(run, folder)) << run.log();
    std::string const tasks = "/proc/" + std::to_string(run.pid()) + "/task";
    int threads = 0;
    for (auto const& task : std::filesystem::directory_iterator(tasks)) {
        std::string const status = readAll(task.path().string() + "/status");
        std::set<int> const cpus = allowedCpus(status);
        if (cpus.empty())
            continue;  // the thread ended meanwhile
        ++threads;
        std::string name = readAll(task.path().string() + "/comm");
        name.erase(name.find_last_not_of('\n') + 1);
        for (int c : cpus)
            EXPECT_TRUE(given.count(c)) << "thread " << name << " may run on cpu " << c;
    }
    EXPECT_GT(threads, 3);
    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.wait(), 0) << run.log();
}

}  // namespace
}  // namespace orvl::test
