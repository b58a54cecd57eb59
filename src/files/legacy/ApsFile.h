#pragma once
// The MPC2000XL's .aps project file as far as an import reads it: the sample
// names, the program of each of the four drum buses and the program records,
// each rebuilt into the bytes of an MPC2000XL .PGM so the classic program
// reader can read it.

#include <array>
#include <cstdint>
#include <vector>

namespace orvl {

// .aps files above this are not read.
inline constexpr std::uint64_t kApsMaxFileBytes = 1048576;

struct ApsFile {
    struct Program {
        std::int32_t number = 0;          // 0 to 23
        std::vector<std::uint8_t> image;  // an MPC2000XL .PGM file
    };
    std::vector<Program> programs;                 // file order
    std::array<std::int32_t, 4> drumPrograms{};    // DRUM 1 to DRUM 4
};

// False when the bytes are no .aps file; true also when no program follows.
bool parseAps(std::vector<std::uint8_t> const& bytes, ApsFile& out);

}  // namespace orvl
