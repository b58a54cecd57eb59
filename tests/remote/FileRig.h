#pragma once
// A remote server with scratch storage: a card root holding the program's
// folder Orvelin, an internal root, and a place outside both for links that
// try to escape. The card check names the card root (ORVL_EXTERNAL) while the
// rig lives; a test moves or empties it through env.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ScopedEnv.h"
#include "ServerRig.h"
#include "TempRoots.h"

namespace orvl::test {

struct FileRig {
    FileRig() {
        std::filesystem::create_directories(card() / "Orvelin");
        std::filesystem::create_directories(internal());
        std::filesystem::create_directories(outside());
        env.set("ORVL_EXTERNAL", card().string());
        rig.changeFolders([&](RemoteServer::Folders& f) { f.cardDir = (card() / "Orvelin").string(); });
        rig.change([&](RemoteServer::Settings& s) { s.internalRoot = internal().string(); });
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

    // One whole PUT; the reply.
    std::string put(std::string const& target, std::string const& body) {
        return rig.request("PUT " + target + " HTTP/1.0\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                           body);
    }
    // A PUT whose head announces length bytes but whose body stops after sent: the client
    // ends its side and waits for the reply.
    std::string putShort(std::string const& target, std::uint64_t length, std::string const& sent) {
        Client c(rig.port);
        if (!c.ok() || !c.send("PUT " + target + " HTTP/1.0\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n" + sent))
            return "(no connection)";
        ::shutdown(c.fd(), SHUT_WR);
        return c.readAll();
    }

    // Put back after the server has stopped.
    ScopedEnv env;
    TempDir dir;
    ServerRig rig;
};

// An ELF file's bytes: the magic, the class, and the machine field's low byte.
inline std::string elf(unsigned char machine, unsigned char elfClass, std::size_t size, char fill) {
    std::string b(size, fill);
    b[0] = 0x7F;
    b[1] = 'E';
    b[2] = 'L';
    b[3] = 'F';
    b[4] = static_cast<char>(elfClass);
    b[5] = 1;
    b[18] = static_cast<char>(machine);
    b[19] = 0;
    return b;
}

// A body the program upload takes for an AArch64 program.
inline std::string arm64(char fill = 'p') { return elf(183, 2, 1024, fill); }

}  // namespace orvl::test
