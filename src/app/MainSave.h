#pragma once
// What the sequence save gives the save screen: the formats, the name row,
// the start folder, the guess from a picked file and the save function.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "screens/sequence/SeqSave.h"

namespace orvl {

class App;

struct SequenceSaveRequest {
    static constexpr int kScreenId = 49;  // the save screen opened for a sequence
    std::uint32_t sequenceId = 0;
    std::array<SeqSaveFormat, 3> formats = kSeqSaveFormats;  // the save function takes a position in these
    std::string nameTitle;  // "Sequence Name"
    std::string name;       // the sequence's name
    std::string startFolder;
    std::function<int(std::string const& fileName)> formatOfFile;  // a position in formats
    std::function<void(App&, std::string const& path, unsigned long format)> save;
};

// The save screen's first folder: the folder a sequence was last saved to,
// else the projects home, else the internal root.
std::string sequenceStartDir(App const& app);

}  // namespace orvl
