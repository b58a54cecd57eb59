#pragma once
// The program itself as a child process in a headless run: its environment
// (ORVL_* and ALSA_* of the test's own are dropped first), its log, its exit.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "WaitUntil.h"

extern char** environ;

namespace orvl::test {

inline std::string readAll(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The address every run's remote server takes unless the test gives its own: a free port, so runs
// side by side, and a program already running on the machine, never meet.
inline constexpr char const* kRunRemoteAddr = "127.0.0.1:0";

// One run of the program: its environment (ORVL_* and ALSA_* of the test's own are dropped first),
// its log, its exit.
class ChildRun {
public:
    // The log goes to logPath, else to "orvelin.log" in the folder.
    ChildRun(std::string folder, std::map<std::string, std::string> env, std::vector<std::string> args,
             std::string logPath = {})
        : folder_(std::move(folder)), logPath_(std::move(logPath)) {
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
        if (env.count("ORVL_REMOTE_ADDR") == 0)
            vars.push_back(std::string("ORVL_REMOTE_ADDR=") + kRunRemoteAddr);
        std::vector<char*> envp;
        for (auto& v : vars)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        std::string program = ORVL_PROGRAM;
        std::vector<char*> argv{program.data()};
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (logPath_.empty())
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
    // Waits for the text in the log; false when the program ended without it.
    bool waitForLine(std::string const& text) {
        waitUntil([&] { return log().find(text) != std::string::npos || exited(); });
        return log().find(text) != std::string::npos;
    }
    // The port the remote server says it listens on at addr, once that line is whole; 0 when
    // the program ended without it.
    int remotePort(std::string const& addr = "127.0.0.1") {
        std::string const line = "[orvelin] remote: listening on http://" + addr + ":";
        std::string digits;
        auto whole = [&] {
            std::string const text = log();
            std::size_t const at = text.find(line);
            std::size_t const end = at == std::string::npos ? at : text.find('\n', at);
            if (end == std::string::npos)
                return false;
            digits = text.substr(at + line.size(), end - at - line.size());
            return true;
        };
        waitUntil([&] { return whole() || exited(); });
        if (!whole() || digits.empty() || digits.size() > 5 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return 0;
        return std::stoi(digits);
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
    // The exit status (-1 when it died by a signal or never ended).
    int wait() {
        waitUntil([&] { return exited(); });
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

inline std::map<std::string, std::string> headlessEnv(std::string const& folder) {
    return {{"ORVL_PLATFORM", "headless"},
            {"ORVL_RUN_DIR", folder},
            {"ORVL_INTERNAL", folder + "/internal"},
            {"ORVL_EXTERNAL", folder + "/card"},
            {"ORVL_AUDIO", "wav"},
            {"HOME", folder + "/home"}};
}

// The left channel of the paced codec's WAV as far as it is written: the file
// grows while the program runs; its header catches up once a second of frames.
inline std::vector<std::int16_t> playedSoFar(std::string const& path) {
    std::string const bytes = readAll(path);
    std::vector<std::int16_t> left;
    for (std::size_t at = 44; at + 4 <= bytes.size(); at += 4)
        left.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) |
                                                 static_cast<unsigned char>(bytes[at + 1]) << 8));
    return left;
}

// Frames played after the first sound (0 while there was none).
inline std::size_t playedSinceFirstSound(std::string const& path) {
    std::vector<std::int16_t> const left = playedSoFar(path);
    auto const first = std::find_if(left.begin(), left.end(), [](std::int16_t v) { return v != 0; });
    return first == left.end() ? 0 : static_cast<std::size_t>(left.end() - first);
}

// The positions of the lines holding each text, in the given order; false when one is missing or out of order.
inline ::testing::AssertionResult inOrder(std::string const& log, std::vector<std::string> const& texts) {
    std::size_t at = 0;
    for (std::string const& t : texts) {
        std::size_t const found = log.find(t, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing or out of order: " << t << "\nlog:\n" << log;
        at = found + t.size();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace orvl::test
