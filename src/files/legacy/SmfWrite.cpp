/*
 * Builds a MIDI file from the inside out: the meta helpers return the bytes of one event,
 * smfTrackChunk sorts timed events and turns their absolute ticks into deltas, and smfFile sets
 * the file header before finished chunks. Results are returned by value and no state is kept
 * between calls, so chunks can be built in any order but must be handed over in file order.
 * outNote stands apart and picks the note number for a track.
 */
#include "files/legacy/SmfWrite.h"

#include <algorithm>
#include <cmath>

namespace orvl {

namespace {

// Groups are collected low first and sent high first, with bit 7 set on all but the last: 200
// splits into 0x48 and 0x01 and goes out as 0x81 0x48. Five groups hold any 32-bit value, and zero
// still gives one byte.
void appendVlq(SmfBytes& out, std::uint32_t v) {
    std::uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<std::uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v != 0);
    while (n > 1)
        out.push_back(static_cast<std::uint8_t>(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

void appendBe(SmfBytes& out, std::uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

void appendGroups7(SmfBytes& out, std::uint64_t value, int groups) {
    for (int g = 0; g < groups; ++g)
        out.push_back(static_cast<std::uint8_t>((value >> (7 * g)) & 0x7F));
}

std::uint8_t smfDenominatorPower(unsigned d) {
    return d <= 1 ? 0 : d == 2 ? 1 : d <= 4 ? 2 : d <= 8 ? 3 : d <= 16 ? 4 : d <= 32 ? 5 : 6;
}

SmfBytes smfMeta(std::uint8_t type, SmfBytes const& data) {
    SmfBytes out{0xFF, type};
    out.reserve(data.size() + 7);
    appendVlq(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

SmfBytes smfTextMeta(std::uint8_t type, char const* text, std::size_t length) {
    auto const* p = reinterpret_cast<std::uint8_t const*>(text);
    return smfMeta(type, SmfBytes(p, p + length));
}

SmfBytes smfTempo(double bpm) {
    // NaN is caught first because clamp would let it through to lround. The lower limit of 20
    // gives 3000000 microseconds, which fits the three bytes written below.
    double const b = std::isnan(bpm) ? 120.0 : std::clamp(bpm, 20.0, 999.0);
    auto const us = static_cast<std::uint32_t>(std::lround(60000000.0 / b));
    return smfMeta(0x51, {static_cast<std::uint8_t>(us >> 16), static_cast<std::uint8_t>(us >> 8),
                          static_cast<std::uint8_t>(us)});
}

SmfBytes smfMakerMeta(std::uint8_t kind, SmfBytes const& payload) {
    SmfBytes data(payload.size() + 3);
    data[0] = 0x47;
    data[1] = 0x61;
    data[2] = kind;
    std::copy(payload.begin(), payload.end(), data.begin() + 3);
    return smfMeta(0x7F, data);
}

SmfBytes smfTrackChunk(std::vector<SmfOutEvent> events, std::uint32_t endTick) {
    // The sort puts ticks in rising order, so the delta subtraction below cannot wrap. Being
    // stable, it keeps events of equal tick and order as they were given.
    std::stable_sort(events.begin(), events.end(), [](SmfOutEvent const& a, SmfOutEvent const& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    // An upper bound: five bytes for the longest delta of each event, and eight more for the end
    // event with its delta.
    std::size_t size = 16;
    for (SmfOutEvent const& e : events)
        size += e.bytes.size() + 5;
    SmfBytes data;
    data.reserve(size);
    std::uint32_t last = 0;
    for (SmfOutEvent const& e : events) {
        appendVlq(data, e.tick - last);
        data.insert(data.end(), e.bytes.begin(), e.bytes.end());
        last = e.tick;
    }
    // An end tick before the last event gives a delta of 0 instead of wrapping, so callers may
    // pass 0 to end the track right there.
    appendVlq(data, std::max(last, endTick) - last);
    data.insert(data.end(), {0xFF, 0x2F, 0x00});
    SmfBytes chunk{'M', 'T', 'r', 'k'};
    chunk.reserve(data.size() + 8);
    appendBe(chunk, static_cast<std::uint32_t>(data.size()), 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    return chunk;
}

SmfBytes smfFile(std::vector<SmfBytes> const& chunks, std::uint16_t division) {
    std::size_t size = 14;
    for (SmfBytes const& c : chunks)
        size += c.size();
    SmfBytes out{'M', 'T', 'h', 'd'};
    out.reserve(size);
    appendBe(out, 6, 4);
    appendBe(out, 1, 2);
    appendBe(out, static_cast<std::uint32_t>(chunks.size()), 2);
    appendBe(out, division, 2);
    for (SmfBytes const& c : chunks)
        out.insert(out.end(), c.begin(), c.end());
    return out;
}

std::uint8_t outNote(Project const& project, Track const& track, NoteEvent const& note) {
    Program const* p = project.findProgram(track.program);
    if (playsNotes(p) || track.type == 2)
        return static_cast<std::uint8_t>(note.n & 0x7F);
    return tableNoteOfPad(p, note.n);
}

}  // namespace orvl
