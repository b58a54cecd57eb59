#pragma once
// SAVE SEQ on the Main screen: what the save screen is given for the current
// sequence (the formats, the name row, the start folder, the guess from a
// picked file and the save function) and the save job itself.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "files/legacy/SequenceDispatch.h"
#include "screens/sequence/SeqSave.h"
#include "ui/ScreenId.h"
#include "screens/ScreenRegistry.h"

namespace orvl {

class ScreenHost;

struct SequenceSaveRequest {
    static constexpr ScreenId kScreenId = ScreenId::sequenceSave;  // the save screen opened for a sequence
    std::uint32_t sequenceId = 0;
    std::array<SeqSaveFormat, 3> formats = kSeqSaveFormats;  // the save function takes a position in these
    std::string nameTitle;  // "Sequence Name"
    std::string name;       // the sequence's name
    std::string startFolder;
    std::function<int(std::string const& fileName)> formatOfFile;  // a position in formats
    std::function<void(std::string const& path, unsigned long format)> save;
};
inline constexpr OpenKey<SequenceSaveRequest> kOpenSequenceSave{SequenceSaveRequest::kScreenId};

// What the sequence saves keep between saves (in the host's kept state).
struct SequenceFiles {
    SeqWriter write = writeSequenceFile;  // tests put a fake here
    std::string lastFolder;               // where a sequence was last saved or loaded
};

// The save screen's first folder: the folder a sequence was last saved to,
// else the projects home, else the internal root.
std::string sequenceStartDir(ScreenHost& host);

// SAVE SEQ: the save screen (the registry's sequenceSave entry) for the
// current sequence; "SAVE" / "There is no sequence." without one.
void openSequenceSave(ScreenHost& host);
// The save screen's save function: the kept sequence to `path` in the format at `format`.
void saveSequence(ScreenHost& host, std::uint32_t sequenceId, std::string const& path, unsigned long format);

}  // namespace orvl
