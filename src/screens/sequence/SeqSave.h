#pragma once
// What the sequence save puts into the save screen: the three formats, the
// guess from a picked file's name, the job on the project copy and the texts
// of its outcome; and the questions before deleting a track or a sequence.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "files/legacy/SequenceFile.h"
#include "model/Project.h"

namespace orvl {

struct SeqSaveFormat {
    char const* label;
    SeqFormat format;
    int nameWidth;
};

inline constexpr std::array<SeqSaveFormat, 3> kSeqSaveFormats{{{"MPC (.sxq)", SeqFormat::Sxq, 251},
                                                               {"MPC2000XL", SeqFormat::Mpc2000xlMid, 16},
                                                               {"MPC1000", SeqFormat::Mpc1000Seq, 16}}};

// ".mid" 1, ".seq" 2, anything else 0 (case-blind).
int seqSaveFormatGuess(std::string const& fileName);

using SeqWriter = std::function<SeqSaveResult(Project const&, Sequence const&, std::string const&, SeqFormat)>;

// The disk job's body: writes the kept sequence of the copy; a gone sequence fails.
bool runSeqSave(Project const& copy, std::uint32_t sequenceId, std::string const& path, SeqFormat format,
                SeqWriter const& write, SeqSaveResult& result);

// "3 notes left out (MPC1000/2500 (.SEQ))."
std::string seqLeftOutText(int notes, SeqFormat format);

// "Delete Bass? Its program (Keys) stays."
std::string deleteTrackQuestion(Project const& project, Track const& track);
// "Delete Verse? Its song steps go too." when songs play it.
std::string deleteSequenceQuestion(Project const& project, Sequence const& sequence);

}  // namespace orvl
