#pragma once
// A remote server with scratch storage: a card root holding the program's
// folder Orvelin, an internal root, and a place outside both for links that
// try to escape.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ServerRig.h"
#include "TempRoots.h"

namespace orvl::test {

struct FileRig {
    FileRig() {
        std::filesystem::create_directories(card() / "Orvelin");
        std::filesystem::create_directories(internal());
        std::filesystem::create_directories(outside());
        rig.server->cardRoot_ = card().string();
        rig.server->cardDir_ = (card() / "Orvelin").string();
        rig.server->internalRoot_ = internal().string();
    }
    std::filesystem::path card() const { return dir / "card"; }
    std::filesystem::path internal() const { return dir / "internal"; }
    std::filesystem::path outside() const { return dir / "outside"; }
    static void write(std::filesystem::path const& p, std::string const& bytes) {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    static std::string read(std::filesystem::path const& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TempDir dir;
    ServerRig rig;
};

}  // namespace orvl::test
