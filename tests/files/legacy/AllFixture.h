#pragma once
// MPC1000/2500 ALL files built byte by byte: the directory of embedded .SEQ
// files with their names and offsets, the sequences and the songs.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "files/legacy/AllFile.h"
#include "files/legacy/Mpc1000Seq.h"
#include "files/legacy/SeqFixture.h"

namespace orvl::test {

// An MPC1000/2500 ALL file: directory names and offsets, embedded sequences and songs.
struct All1000 {
    Bytes b = Bytes(kMpc1000AllMinBytes, 0);
    All1000() { std::memcpy(b.data() + 4, "MPC1000 ALL", 11); }
    void entry(int slot, std::string const& name, std::uint32_t offset) {
        std::size_t const at = 24 + 24 * static_cast<std::size_t>(slot);
        std::memcpy(b.data() + at, name.data(), std::min<std::size_t>(name.size(), 16));
        put32(b, at + 20, offset);
    }
    // Appends a .SEQ of one bar with one note and gives its offset.
    std::uint32_t append(std::uint32_t sizeField = 0) {
        Project project;
        Sequence& seq = project.addSequence("x");
        seq.bars = 1;
        seq.loopEnd = 1;
        Track& track = seq.tracks.emplace_back();
        track.events = SharedList<NoteEvent>(std::vector<NoteEvent>{note(0, 3, 100, 96)});
        SeqSaveResult r;
        Bytes seqBytes = writeMpc1000Sequence(project, seq, r);
        if (sizeField)
            put32(seqBytes, 0, sizeField);
        auto const at = static_cast<std::uint32_t>(b.size());
        b.insert(b.end(), seqBytes.begin(), seqBytes.end());
        return at;
    }
    void song(int j, std::string const& name, std::vector<std::pair<int, int>> const& steps) {
        std::size_t const at = 23028 + 532 * static_cast<std::size_t>(j);
        std::memcpy(b.data() + at, name.data(), std::min<std::size_t>(name.size(), 16));
        for (std::size_t i = 0; i < steps.size(); ++i) {
            b[at + 20 + i] = static_cast<std::uint8_t>(steps[i].first);
            b[at + 276 + i] = static_cast<std::uint8_t>(steps[i].second);
        }
    }
};

}  // namespace orvl::test
