#pragma once
// The result of reading one sequence file: a plain value moved from the
// loader thread to the UI thread.

#include <cstdint>
#include <string>
#include <vector>

#include "model/Sequence.h"

namespace orvl {

enum class SeqFormat : std::int32_t {
    None = 0,
    Sxq = 1,          // MPC (.sxq)
    Mpc2000xlMid = 2, // MPC2000XL (.MID)
    Mpc1000Seq = 3,   // MPC1000/2500 (.SEQ)
    Midi = 4,         // MIDI (.mid)
    Mpc3000Seq = 5,   // MPC3000 (.SEQ)
};

// The save formats' display names and file extensions ("" for the others).
inline char const* seqFormatName(SeqFormat f) {
    switch (f) {
    case SeqFormat::Sxq: return "MPC (.sxq)";
    case SeqFormat::Mpc2000xlMid: return "MPC2000XL (.MID)";
    case SeqFormat::Mpc1000Seq: return "MPC1000/2500 (.SEQ)";
    default: return "";
    }
}
inline char const* seqFormatExt(SeqFormat f) {
    switch (f) {
    case SeqFormat::Sxq: return ".sxq";
    case SeqFormat::Mpc2000xlMid: return ".MID";
    case SeqFormat::Mpc1000Seq: return ".SEQ";
    default: return "";
    }
}

// What writing one sequence file gave: the notes the format could not hold are counted.
struct SeqSaveResult {
    bool ok = false;
    std::string message;
    int notesLeftOut = 0;
};

struct SequenceFile {
    bool ok = false;
    std::string error;
    SeqFormat format = SeqFormat::None;
    Sequence sequence;
    std::vector<std::string> trackPrograms;  // per track: the program it asks for, "" = none
    std::vector<bool> trackPads;             // per track: note values below 0x4000 are pad indices
    bool fromMpc = false;
    std::vector<std::int32_t> trackDrums;
    std::vector<std::int32_t> trackChannels;
    bool useCurrentProgram = false;

    SequenceFile() = default;
    SequenceFile(SequenceFile&&) noexcept = default;
    SequenceFile& operator=(SequenceFile&&) noexcept = default;
    SequenceFile(SequenceFile const&) = delete;
    SequenceFile& operator=(SequenceFile const&) = delete;
};

}  // namespace orvl
