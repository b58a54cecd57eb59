// Plug-in files are copied to the card by users: the compatibility check
// reads them as ELF files without loading them.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "plugins/Compat.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    static std::string const path = "/tmp/orvl-elf-fuzz-" + std::to_string(::getpid()) + ".clap";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    for (std::uint16_t machine : {std::uint16_t{62}, std::uint16_t{183}}) {
        auto own = orvl::compat::detail::readOwn(path, machine);
        // A file-level refusal stops the reading with exactly one problem.
        if (own.notRead && (own.problems.size() != 1 || !own.needed.empty())) std::abort();
        orvl::compat::detail::readLib(path, machine);
    }
    std::remove(path.c_str());
    return 0;
}
