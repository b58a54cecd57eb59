#pragma once
// Small pieces the SD-card and side-thread tests share: environment
// variables set for one test, whole-file reads and writes, and the wait for a
// condition another thread makes true.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "WaitUntil.h"

namespace orvl::test {

class EnvSet {
public:
    EnvSet() = default;
    EnvSet(EnvSet const&) = delete;
    EnvSet& operator=(EnvSet const&) = delete;
    ~EnvSet() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }
    void set(char const* name, std::string const& value) {
        remember(name);
        setenv(name, value.c_str(), 1);
    }
    void unset(char const* name) {
        remember(name);
        unsetenv(name);
    }

private:
    void remember(char const* name) {
        char const* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

inline void writeFile(std::filesystem::path const& p, std::string const& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

inline std::string readFile(std::filesystem::path const& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace orvl::test
