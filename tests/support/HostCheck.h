#pragma once
// The host-checking fixture plug-in for one test: a fresh copy in a scratch
// folder (a file nothing in the process has opened yet, so every load, init
// and unload the test sees is the host's own), and what it wrote to its log,
// from this process and from every test child started meanwhile.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TempRoots.h"

namespace orvl::test {

class HostCheck {
public:
    // What one process did with the file, in the fixture's words.
    struct Process {
        int loads = 0, unloads = 0, inits = 0, deinits = 0;
        std::vector<std::string> lines;  // everything else, in order
    };

    // `state*`: how the slow plug-in's state save behaves (see the fixture).
    explicit HostCheck(long stateMs = 2000, long stateBlocks = 0) {
        std::filesystem::create_directories(dir_ / "FX");
        std::filesystem::copy_file(std::string(ORVL_FIXTURE_PLUGIN_DIR) + "/orvl_fixture_hostcheck.clap", file());
        ::setenv("ORVL_HOSTCHECK_LOG", (dir_ / "log").c_str(), 1);
        ::setenv("ORVL_HOSTCHECK_STATE_MS", std::to_string(stateMs).c_str(), 1);
        ::setenv("ORVL_HOSTCHECK_STATE_BLOCKS", std::to_string(stateBlocks).c_str(), 1);
    }
    ~HostCheck() {
        ::unsetenv("ORVL_HOSTCHECK_LOG");
        ::unsetenv("ORVL_HOSTCHECK_STATE_MS");
        ::unsetenv("ORVL_HOSTCHECK_STATE_BLOCKS");
    }
    HostCheck(HostCheck const&) = delete;
    HostCheck& operator=(HostCheck const&) = delete;

    std::string folder() const { return (dir_ / "FX").string(); }
    std::string file() const { return (dir_ / "FX" / "hostcheck.clap").string(); }

    // The log so far; `forget` starts the next read after it.
    std::string log() const {
        std::ifstream in(dir_ / "log");
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return all.substr(std::min(all.size(), seen_));
    }
    void forget() {
        std::ifstream in(dir_ / "log", std::ios::ate);
        seen_ = in ? static_cast<std::size_t>(in.tellg()) : 0;
    }

    // Every rule broken since the last `forget`, one per line.
    std::string breaches() const {
        std::string out;
        for (auto const& [pid, p] : processes())
            for (std::string const& line : p.lines)
                if (line.rfind("BREACH ", 0) == 0)
                    out += std::to_string(pid) + (pid == ::getpid() ? " (here) " : " (child) ") + line.substr(7) + "\n";
        return out;
    }

    // Per process id, since the last `forget`.
    std::map<int, Process> processes() const {
        std::map<int, Process> out;
        std::istringstream lines(log());
        std::string line;
        while (std::getline(lines, line)) {
            std::size_t const space = line.find(' ');
            if (space == std::string::npos)
                continue;
            Process& p = out[std::atoi(line.substr(0, space).c_str())];
            std::string const what = line.substr(space + 1);
            if (what == "load")
                ++p.loads;
            else if (what == "unload")
                ++p.unloads;
            else if (what == "init")
                ++p.inits;
            else if (what == "deinit")
                ++p.deinits;
            else
                p.lines.push_back(what);
        }
        return out;
    }
    Process here() const {
        auto all = processes();
        auto it = all.find(::getpid());
        return it == all.end() ? Process{} : it->second;
    }
    // How many lines of this process start with the text.
    int count(std::string const& head) const {
        int n = 0;
        for (std::string const& line : here().lines)
            n += line.rfind(head, 0) == 0 ? 1 : 0;
        return n;
    }

private:
    TempDir dir_;
    std::size_t seen_ = 0;
};

}  // namespace orvl::test
