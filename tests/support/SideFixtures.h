#pragma once
// Small pieces the SD-card and side-thread tests share: environment
// variables set for one test, whole-file reads and writes, and the wait for a
// condition another thread makes true.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ScopedEnv.h"
#include "WaitUntil.h"

namespace orvl::test {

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
