#pragma once
// The records that program-file readers and writers share: the formats with
// their names and extensions, the result of reading one program file and the
// result of writing one. Results are plain values moved from the loader or
// disk-job thread to the UI thread.

#include <cstdint>
#include <string>
#include <vector>

#include "model/AudioPool.h"
#include "model/Project.h"

namespace orvl {

enum class ProgramFormat : std::uint8_t {
    Xpm = 0,        // the maker's current software
    Mpc2000xl = 1,  // classic programs of the MPC2000XL (the MPC2000's read as this too)
    Mpc3000 = 2,
    Mpc1000 = 3,    // MPC1000 and MPC2500
    None = 4,       // not a program file, or no format chosen
};

// "MPC (.xpm)", "MPC2000XL", "MPC3000", "MPC1000/2500"; "?" for any other value.
char const* programFormatName(ProgramFormat format);
// ".xpm" for Xpm, ".PGM" for every other value.
char const* programFormatExt(ProgramFormat format);

// One program file as read: a scratch project whose first program is the
// file's and whose samples are the ones it names, with their audio.
struct ProgramFile {
    bool ok = false;
    std::string error;  // lower case, no full stop; empty on success
    ProgramFormat format = ProgramFormat::None;
    Project project;
    AudioPool::Map audio;  // by sample id of `project`; a sample without an entry has no audio
    std::vector<std::string> missing;  // sample names not found or unreadable, in the order met
    std::vector<std::string> cutShort;  // file names of samples cut short, loaded as far as they hold
    bool lowMemory = false;  // a sample was left unloaded for lack of memory

    ProgramFile() { audio.max_load_factor(1.0f); }
    ProgramFile(ProgramFile&&) noexcept = default;
    ProgramFile& operator=(ProgramFile&&) noexcept = default;
    ProgramFile(ProgramFile const&) = delete;
    ProgramFile& operator=(ProgramFile const&) = delete;
    ~ProgramFile() = default;
};

// What writing one program gave.
struct ProgramSaveResult {
    bool ok = false;
    std::string error;
    std::vector<std::string> written;  // full paths in the order written: samples, then the program
    std::int32_t padsLeftOut = 0;      // pads the format cannot hold
    std::int32_t layersLeftOut = 0;    // sample layers the format cannot hold
};

}  // namespace orvl
