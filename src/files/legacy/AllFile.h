#pragma once
// ALL files: every sequence and song of one of the maker's older machines.
// The MPC3000's is a row of sequence blocks followed by song records, the
// MPC1000/2500's a fixed directory of 99 embedded .SEQ files and 20 songs.
// Read into a plain record on a loader thread; the UI thread adopts it.

#include <cstdint>
#include <string>
#include <vector>

#include "files/legacy/SequenceFile.h"

namespace orvl {

struct AllFile {
    struct Entry {
        std::uint32_t number = 0;  // what song steps call the sequence
        SequenceFile file;
    };
    struct SongSteps {
        struct Step {
            std::uint32_t sequence = 0;
            std::uint32_t repeats = 1;  // at least 1
        };
        std::string name;
        std::vector<Step> steps;
        bool loop = false;
        std::int32_t loopStep = 0;  // from 0
    };

    bool ok = false;
    std::string error;
    std::vector<Entry> sequences;   // file order
    std::vector<SongSteps> songs;   // file order, each with a step at least
};

// Smallest MPC1000/2500 ALL file: the directory, the songs and one sequence's room.
inline constexpr std::size_t kMpc1000AllMinBytes = 33668;

// The file's first 16 bytes say it is an ALL file of either kind.
bool isSequencesAll(std::string const& path);
// ... of the MPC1000/2500.
bool isMpc1000All(std::string const& path);

// Either reader by the file's head (the MPC3000's when the file cannot be read).
AllFile readSequencesAll(std::string const& path);
AllFile readMpc3000All(std::string const& path);
AllFile readMpc1000All(std::string const& path);

}  // namespace orvl
