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

// The formats' display names and file extensions; "?" and ".mid" for a value
// that is none of them.
inline char const* seqFormatName(SeqFormat f) {
    switch (f) {
    case SeqFormat::Sxq: return "MPC (.sxq)";
    case SeqFormat::Mpc2000xlMid: return "MPC2000XL (.MID)";
    case SeqFormat::Mpc1000Seq: return "MPC1000/2500 (.SEQ)";
    case SeqFormat::Midi: return "MIDI (.mid)";
    case SeqFormat::Mpc3000Seq: return "MPC3000 (.SEQ)";
    default: return "?";
    }
}
inline char const* seqFormatExt(SeqFormat f) {
    switch (f) {
    case SeqFormat::Sxq: return ".sxq";
    case SeqFormat::Mpc2000xlMid: return ".MID";
    case SeqFormat::Mpc1000Seq:
    case SeqFormat::Mpc3000Seq: return ".SEQ";
    default: return ".mid";
    }
}

// Sequence files above this are not read.
inline constexpr std::uint64_t kSeqMaxFileBytes = 67108863;

// The whole file; empty when it cannot be opened, is empty, is larger than
// kSeqMaxFileBytes or cannot be read to the end.
std::vector<std::uint8_t> readFileBytes(char const* path);

// A fixed-width name field as text: trailing blanks and NUL bytes removed,
// then leading blanks; a NUL in the middle stays.
std::string trimField(std::string field);

// What writing one sequence file gave: the notes the format could not hold
// are counted; `message` says why a write failed.
struct SeqSaveResult {
    bool ok = false;
    std::string message;
    int notesLeftOut = 0;
};

// The record's sequence starts as a default one: 4 bars of 4/4, tempo 0 (the
// project's), the loop on over the four bars, no tracks.
struct SequenceFile {
    bool ok = false;
    std::string error;
    SeqFormat format = SeqFormat::None;
    Sequence sequence;
    std::vector<std::string> trackPrograms;  // per track: the program it asks for, "" = none
    std::vector<bool> trackPads;             // per track: note values below 0x4000 are pad indices
    bool fromMpc = false;                    // note numbers follow an MPC's pad layout
    std::vector<std::int32_t> trackDrums;     // per track of a MIDI-based file: MPC2000XL drum, -1 none
    std::vector<std::int32_t> trackChannels;  // and its MIDI channel number, -1 none
    bool useCurrentProgram = false;          // tracks naming no program play the caller's

    SequenceFile() = default;
    SequenceFile(SequenceFile&&) noexcept = default;
    SequenceFile& operator=(SequenceFile&&) noexcept = default;
    SequenceFile(SequenceFile const&) = delete;
    SequenceFile& operator=(SequenceFile const&) = delete;
};

// Limits a sequence read from disk to the most tracks a sequence holds
// (and every per-track list with it) before a project adopts it.
void clampTracks(SequenceFile& file);

}  // namespace orvl
