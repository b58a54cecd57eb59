// Writes a generated Demucs v4 weights file (see DemucsModelFiles.h), for
// trying the program's Demucs separator without trained weights:
//   orvl_demucs_weights 4|6 SEED FILE
// Seed 1 gives the tests' files; the 4-source one is pinned by its SHA-256.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "DemucsModelFiles.h"
#include "Sha256.h"
#include "StemModelFiles.h"

int main(int argc, char** argv) {
    int const sources = argc == 4 ? std::atoi(argv[1]) : 0;
    if (sources != 4 && sources != 6) {
        std::fprintf(stderr, "usage: %s 4|6 SEED FILE\n", argv[0]);
        return 2;
    }
    try {
        std::string const bytes = orvl::test::demucsModelBytes(sources, std::strtoull(argv[2], nullptr, 10));
        orvl::test::writeModelFile(argv[3], bytes);
        std::printf("%s: %zu bytes, SHA-256 %s\n", argv[3], bytes.size(), orvl::test::sha256Hex(bytes).c_str());
    } catch (std::exception const& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
