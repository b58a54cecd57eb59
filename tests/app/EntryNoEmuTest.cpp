// The program itself as a child process in a headless run: start-up, the front panel's FIFOs, the
// WAV of the paced codec, the stop signal, and the start-up failures.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DemoProject.h"
#include "TempRoots.h"
#include "files/Wav.h"

extern char** environ;

namespace orvl::test {
namespace {

using namespace std::chrono_literals;

std::string readAll(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One run of the program: its environment (ORVL_* and ALSA_* of the test's own are dropped first),
// its log, its exit.
class ChildRun {
public:
    ChildRun(std::string folder, std::map<std::string, std::string> env, std::vector<std::string> args)
        : folder_(std::move(folder)) {
        std::vector<std::string> vars;
        for (char** e = environ; *e != nullptr; ++e) {
            std::string const v = *e;
            std::string const key = v.substr(0, v.find('='));
            if (key.rfind("ORVL_", 0) == 0 || key.rfind("ALSA_", 0) == 0 || key == "XDG_RUNTIME_DIR" || env.count(key))
                continue;
            vars.push_back(v);
        }
        for (auto const& [k, v] : env)
            vars.push_back(k + "=" + v);
        std::vector<char*> envp;
        for (auto& v : vars)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        std::string program = ORVL_PROGRAM;
        std::vector<char*> argv{program.data()};
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        logPath_ = folder_ + "/orvelin.log";
        int const log = ::open(logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(log, 1);
            ::dup2(log, 2);
            ::execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        ::close(log);
    }
    ~ChildRun() {
        if (pid_ > 0 && !done_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    std::string log() const { return readAll(logPath_); }
    // Waits up to 30 s for the text in the log.
    bool waitForLine(std::string const& text) {
        for (int i = 0; i < 3000; ++i) {
            if (log().find(text) != std::string::npos)
                return true;
            if (exited())
                return log().find(text) != std::string::npos;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    bool exited() {
        if (done_)
            return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            done_ = true;
            status_ = status;
        }
        return done_;
    }
    // The exit status (-1 when it died by a signal or did not end within 30 s).
    int wait() {
        for (int i = 0; i < 3000 && !exited(); ++i)
            std::this_thread::sleep_for(10ms);
        if (!done_)
            return -1;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    pid_t pid() const { return pid_; }

private:
    std::string folder_;
    std::string logPath_;
    pid_t pid_ = -1;
    bool done_ = false;
    int status_ = 0;
};

std::map<std::string, std::string> headlessEnv(std::string const& folder) {
    return {{"ORVL_PLATFORM", "headless"},
            {"ORVL_RUN_DIR", folder},
            {"ORVL_INTERNAL", folder + "/internal"},
            {"ORVL_EXTERNAL", folder + "/card"},
            {"ORVL_AUDIO", "wav"},
            {"HOME", folder + "/home"}};
}

// The positions of the lines holding each text, in the given order; false when one is missing or out of order.
::testing::AssertionResult inOrder(std::string const& log, std::vector<std::string> const& texts) {
    std::size_t at = 0;
    for (std::string const& t : texts) {
        std::size_t const found = log.find(t, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing or out of order: " << t << "\nlog:\n" << log;
        at = found + t.size();
    }
    return ::testing::AssertionSuccess();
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
    EXPECT_EQ(readAll(folder + "/root/tmp/orvelin.started"), std::to_string(run.pid()) + "\n");

    int const lights = ::open((folder + "/panel-lights").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(lights, 0);
    std::string seen;
    auto readLights = [&] {
        char bytes[4096];
        for (ssize_t n; (n = ::read(lights, bytes, sizeof bytes)) > 0;)
            seen.append(bytes, static_cast<std::size_t>(n));
    };
    std::this_thread::sleep_for(200ms);
    readLights();
    seen.clear();
    int const panel = ::open((folder + "/panel").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(panel, 0);
    unsigned char const play[] = {0x90, 82, 0x7F, 0x80, 82, 0x00};
    ASSERT_EQ(::write(panel, play, sizeof play), static_cast<ssize_t>(sizeof play));
    ::close(panel);
    std::string const playLit("\xB0\x52\x03", 3);  // PLAY (82) lit
    for (int i = 0; i < 300 && seen.find(playLit) == std::string::npos; ++i) {
        std::this_thread::sleep_for(10ms);
        readLights();
    }
    ::close(lights);
    EXPECT_NE(seen.find(playLit), std::string::npos);

    std::this_thread::sleep_for(4500ms);  // two bars and some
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

TEST(EntryRun, StartUpFailuresEndWithStatusOneAndTheirLine) {
    TempDir dir;
    std::string const folder = dir.path().string();
    {
        std::ofstream(folder + "/bad.orvl") << "not a project";
        std::ofstream(folder + "/empty.conf") << "";
    }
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
    for (Case const& c : {Case{"bad project", env, {folder + "/bad.orvl"}, "\nload: "},
                          Case{"no playback device", noCards, {}, "[orvelin] ALSA open failed on all probed names\n"},
                          Case{"no display", unit, {}, "[orvelin] DRM open failed (need /dev/dri + master; stop ac50)\n"}}) {
        ChildRun run(folder, c.env, c.args);
        EXPECT_EQ(run.wait(), 1) << c.name << "\n" << run.log();
        std::string const log = run.log();
        if (std::string(c.name) == "no playback device" && log.find("[orvelin] alsa: using '") != std::string::npos)
            continue;  // this machine has a sound card ALSA finds without its configuration
        EXPECT_NE(log.find(c.line), std::string::npos) << c.name << "\n" << log;
    }
}

}  // namespace
}  // namespace orvl::test
