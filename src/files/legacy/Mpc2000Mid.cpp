/*
 * Writes a sequence as a Standard MIDI File: first a conductor chunk with name, loop, tempo and
 * signatures, then one chunk for each of the first 64 tracks. The chunks share one end tick, the
 * start of the bar after the last. Events are gathered with a time, their bytes and an order
 * number, and smfTrackChunk turns each list into a chunk. Notes that find no place are counted in
 * the result.
 */
#include "files/legacy/Mpc2000Mid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "files/legacy/ClassicFormat.h"
#include "files/legacy/SeqBytes.h"
#include "files/legacy/SmfWrite.h"

namespace orvl {

namespace {

constexpr std::size_t kMaxTracks2000 = 64;

std::uint32_t fileTime(std::uint64_t t) { return static_cast<std::uint32_t>(legacyTicksNearest(static_cast<double>(t))); }

// The format stores the lower number as a power of two: 7/8 gives 7 and 3.
SmfBytes signatureData(unsigned num, unsigned den) {
    return {static_cast<std::uint8_t>(num), smfDenominatorPower(den), 0x18, 0x08};
}

SmfBytes conductor(Project const& project, Sequence const& s, std::uint32_t end) {
    std::vector<SmfOutEvent> ev;
    std::string const name = "MPC2000XL 1.00  " + padName16(s.name);
    ev.push_back({0, smfTextMeta(3, name.data(), name.size()), 0});
    char loop[80];
    // A loop that runs to the last bar is written as END instead of a number.
    std::string const loopEnd = s.loopEnd < s.bars ? std::to_string(s.loopEnd) : "END";
    int const n = std::snprintf(loop, sizeof loop, "LOOP=%s START=%03u END=%s TEMPO=ON ", s.loop ? "ON " : "OFF",
                                static_cast<unsigned>(s.loopStart), loopEnd.c_str());
    // snprintf returns the length it wanted, or a negative value on failure, so it is held to what
    // the buffer can contain.
    ev.push_back({0, smfTextMeta(1, loop, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof loop) - 1))), 1});
    bool const own = !project.bpmIsMaster && s.bpm > 0;
    ev.push_back({0, smfTempo(own ? s.bpm : project.bpm), 2});
    ev.push_back({0, smfMeta(0x54, SmfBytes(5, 0x00)), 3});
    ev.push_back({0, smfMeta(0x58, signatureData(s.num, s.den)), 4});
    std::int32_t order = 5;
    for (SigChange const& c : s.tsig)
        ev.push_back({fileTime(barStart(s, c.bar)), smfMeta(0x58, signatureData(c.num, c.den)), order++});
    for (TempoChange const& c : s.tempo)
        ev.push_back({fileTime(c.t), smfTempo(c.bpm), order++});
    return smfTrackChunk(std::move(ev), end);
}

// Whether the track's pads are written where the machine plays them.
bool machineLayout(Project const& project, Track const& t) {
    if (t.type == 2)
        return false;
    Program const* p = project.findProgram(t.program);
    // A track without a program counts as the machine's layout; a program with changed pad notes
    // does not, and trackChunk then takes its notes from outNote.
    return !p || (!playsNotes(p) && p->padNotes == Program::defaultPadNotes());
}

SmfBytes trackChunk(Project const& project, Track const& t, std::size_t index, std::uint32_t end, int& leftOut) {
    std::vector<SmfOutEvent> ev;
    ev.reserve(2 * t.events.size() + 3);
    std::string const name = padName16(t.name);
    ev.push_back({0, smfTextMeta(3, name.data(), name.size()), 0});
    char data[48];
    int const n = std::snprintf(data, sizeof data, "TRACK DATA:%02u%s006403  0001%s   ", static_cast<unsigned>(index),
                                t.mute ? "40" : "C0", t.mute ? "05" : "07");
    ev.push_back({0, smfTextMeta(1, data, static_cast<std::size_t>(n)), 1});
    ev.push_back({0, smfTextMeta(4, "        ", 8), 2});
    // Channels 1 to 16 give 0x90 to 0x9F; a channel of 0 or less is written as the first.
    auto const c = static_cast<std::uint8_t>(0x90 + std::clamp(t.midiCh - 1, 0, 15));
    bool const layout = machineLayout(project, t);
    std::int32_t order = 3;
    for (NoteEvent const& e : t.events) {
        std::uint8_t note;
        if (!layout) {
            note = outNote(project, t, e);
        } else if (e.n < kMpc2000PadNotes.size()) {
            note = kMpc2000PadNotes[e.n];
        } else {
            ++leftOut;
            continue;
        }
        auto const velocity = static_cast<std::uint8_t>(std::clamp<int>(e.v, 1, 127));
        std::uint32_t const on = fileTime(e.t);
        std::uint32_t const d = fileTime(e.d);
        ev.push_back({on, {c, note, velocity}, order++});
        // A length of 0 becomes one tick, so the note does not end where it starts. The order of
        // -1 is below that of the other events, which sets this end apart from a new note on the
        // same tick.
        ev.push_back({on + (d == 0 ? 1 : d), {c, note, 0x00}, -1});
    }
    return smfTrackChunk(std::move(ev), end);
}

}  // namespace

// Longer names are cut and shorter ones filled with spaces, so the fixed-width text fields keep
// their width.
std::string padName16(std::string const& name) {
    std::string out = name.substr(0, 16);
    out.resize(16, ' ');
    return out;
}

std::vector<std::uint8_t> writeMpc2000Mid(Project const& project, Sequence const& s, SeqSaveResult& result) {
    std::uint32_t const end = fileTime(barStart(s, s.bars));
    std::size_t const written = std::min(s.tracks.size(), kMaxTracks2000);
    std::vector<SmfBytes> chunks;
    chunks.reserve(written + 1);
    chunks.push_back(conductor(project, s, end));
    for (std::size_t i = 0; i < written; ++i)
        chunks.push_back(trackChunk(project, s.tracks[i], i, end, result.notesLeftOut));
    // Notes on tracks past the 64th are not written, only counted.
    for (std::size_t i = written; i < s.tracks.size(); ++i)
        result.notesLeftOut += static_cast<int>(s.tracks[i].events.size());
    return smfFile(chunks, 96);
}

}  // namespace orvl
