/*
 * Decodes one sequence block held in memory into a Sequence with its tracks. The size of the whole
 * block is worked out from the header's counts and checked first, so the table reads that follow
 * need no checks of their own. Header, tempo table and track table come next; then the event ring
 * is turned to its start and walked once, with a running tick that stamps the notes. Notes are
 * gathered by track number and joined with the track table at the end.
 */
#include "files/legacy/Mpc3000Seq.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "files/legacy/SeqBytes.h"

namespace orvl {

namespace {

constexpr std::size_t kHeadBytes = 337;
constexpr std::size_t kTrackRecordBytes = 24;
constexpr std::size_t kTempoRecordBytes = 6;

struct TrackEntry {
    bool present = false;
    bool mute = false;
    bool drum = false;
    std::uint8_t output = 0;
    std::string name;
};

// An attack or decay value as a fraction of the 30-second log scale.
float envelopeFraction(int v) {
    if (v == 0)
        return 0.0f;
    // 10.308952 is ln 30000, 30 seconds in milliseconds. A value of 50 gives tau = 70.7 and a
    // fraction of 0.413; 100 gives 5000 and 0.826.
    double const tau = std::pow(5000.0, v / 100.0);
    if (tau < 1.0)
        return 0.0f;
    return static_cast<float>(std::min(1.0, std::log(tau) / 10.308952));
}

// Reads a 7-byte note event. The length is two 7-bit halves, low half first: 0x40, 0x01 is 64 +
// 128 = 192 ticks. The status decides what byte 4 means: tuning for 0x98 (65 gives 0.2), decay for
// 0x99, attack for 0x9A; otherwise it is ignored. A velocity of 0 is raised to 1.
NoteEvent noteOf(std::uint8_t const* e, std::uint64_t tick) {
    NoteEvent n;
    n.t = ticksOfLegacy(tick);
    n.n = e[2] & 0x7F;
    n.v = static_cast<std::uint8_t>(std::max(e[3] & 0x7F, 1));
    n.d = ticksOfLegacy(static_cast<std::uint64_t>((e[5] & 0x7F) + 128 * (e[6] & 0x7F)));
    int const v = e[4] & 0x7F;
    if (e[0] == 0x98 && v != 64)
        n.tu = static_cast<float>(2 * v - 128) / 10.0f;
    else if (e[0] == 0x99 && v <= 100)
        n.de = envelopeFraction(v);
    else if (e[0] == 0x9A && v <= 100)
        n.at = envelopeFraction(v);
    return n;
}

// Length of an event with its status byte, or 0 for a byte that starts no known event.
int eventBytes(std::uint8_t status) {
    if (status == 0x88)
        return 3;
    if (status == 0xA8)
        return 5;
    if (status == 0x90 || (status >= 0x98 && status <= 0x9B))
        return 7;
    return 0;
}

bool powerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

}  // namespace

bool readMpc3000Sequence(std::vector<std::uint8_t> const& b, std::size_t offset, SequenceFile& out,
                         std::size_t& next) {
    out.error = "MPC3000 sequence is cut short";
    std::uint64_t const n = b.size();
    // The offset is tested first because the unsigned `n - offset` would wrap if it lay past the
    // end.
    if (offset > n || n - offset < kHeadBytes)
        return false;
    std::uint8_t const* h = b.data() + offset;
    std::uint64_t const tracks = h[336];
    std::uint64_t const tempos = h[335];
    std::uint64_t const events = le24(h + 1);
    std::uint64_t const end = offset + kHeadBytes + kTrackRecordBytes * tracks + kTempoRecordBytes * tempos + events;
    if (n < end)
        return false;
    out.error.clear();
    next = static_cast<std::size_t>(end);

    Sequence& s = out.sequence;
    s.name = trimField(std::string(reinterpret_cast<char const*>(h + 9), 16));
    int const bars = std::clamp<int>(le16(h + 29), 1, kMaxBars);
    s.bars = static_cast<std::uint16_t>(bars);
    // The header tempo is in tenths: 1200 is 120.0. Out of range, the sequence keeps the tempo it
    // had.
    double const t = le16(h + 35) / 10.0;
    if (t >= 20 && t <= 999)
        s.bpm = t;
    s.loop = h[26] & 1;
    s.loopStart = static_cast<std::uint32_t>(std::clamp<int>(le16(h + 27) - 1, 0, bars - 1));
    s.loopEnd = static_cast<std::uint32_t>(bars);

    std::uint8_t const* trackTable = h + kHeadBytes;
    std::uint8_t const* tempoTable = trackTable + kTrackRecordBytes * tracks;
    if (t >= 20) {
        for (std::uint64_t i = 0; i < tempos; ++i) {
            std::uint8_t const* r = tempoTable + kTempoRecordBytes * i;
            std::uint32_t const ratio = le16(r + 4);
            if (ratio == 0)
                continue;
            // Ratios are in 4096ths of the header tempo, not of the previous change: at 120, a
            // ratio of 2048 gives 60. That is why `t` stays untouched when an entry at tick 0
            // replaces the starting tempo.
            double const bpm = std::clamp(t * ratio / 4096.0, 20.0, 999.0);
            std::uint64_t const at = le32(r);
            if (at == 0)
                s.bpm = bpm;
            else
                s.setTempoChange(ticksOfLegacy(at), bpm);
        }
    }

    std::array<TrackEntry, 255> table;
    int highest = 0;
    for (std::uint64_t i = 0; i < tracks; ++i) {
        std::uint8_t const* r = trackTable + kTrackRecordBytes * i;
        // Track numbers index `table` directly; 255 would fall just past its end.
        if (r[0] == 0 || r[0] == 255)
            continue;
        table[r[0]] = {true, (r[2] & 1) != 0, (r[2] & 4) != 0, r[3],
                       trimField(std::string(reinterpret_cast<char const*>(r + 5), 16))};
        highest = std::max<int>(highest, r[0]);
    }

    // The ring starts at its first event.
    std::vector<std::uint8_t> ring(tempoTable + kTempoRecordBytes * tempos,
                                   tempoTable + kTempoRecordBytes * tempos + events);
    // Turning the ring also joins an event that wrapped round the end. With 100 bytes and a start
    // of 60, bytes 60 to 99 come first, then 0 to 59.
    std::uint64_t const ringStart = le24(h + 5);
    if (ringStart > 0 && ringStart < events)
        std::rotate(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(ringStart), ring.end());

    std::vector<TimeSignature> sigs(static_cast<std::size_t>(bars), TimeSignature{4, 4});
    std::vector<bool> sigSet(static_cast<std::size_t>(bars), false);
    std::array<std::vector<NoteEvent>, 128> notes;
    std::uint64_t tick = 0;
    std::size_t pos = 0;
    while (pos < ring.size()) {
        std::uint8_t const* e = ring.data() + pos;
        if (e[0] == 0xFF)
            break;
        std::size_t const len = static_cast<std::size_t>(eventBytes(e[0]));
        // The second test stops an event that runs past the data from being read. The skip below
        // moves on by at least one byte, so the loop must end.
        if (len == 0 || len > ring.size() - pos) {
            // A byte that starts no event: go on at the next status byte.
            for (++pos; pos < ring.size() && ring[pos] < 0x80; ++pos) {
            }
            continue;
        }
        if (e[0] == 0x88) {
            // Time moves only here, so a note takes the sum of the steps before it and each
            // track's list comes out in time order.
            tick += (e[1] & 0x7F) + 128u * (e[2] & 0x7F);
        } else if (e[0] == 0xA8) {
            int const bar = (e[1] & 0x7F) + 128 * (e[2] & 0x7F);
            int const num = e[3] & 0x7F;
            int const den = e[4] & 0x7F;
            if (bar >= 1 && bar <= bars && num >= 1 && num <= 32 && den <= 32 && powerOfTwo(den)) {
                sigs[static_cast<std::size_t>(bar - 1)] = {static_cast<std::uint8_t>(num), static_cast<std::uint8_t>(den)};
                sigSet[static_cast<std::size_t>(bar - 1)] = true;
            }
        } else if (int const track = e[1] & 0x7F; track != 0) {
            notes[static_cast<std::size_t>(track)].push_back(noteOf(e, tick));
        }
        pos += len;
    }
    // A signature holds until the next one: 3/4 set at bar 3 fills the bars after it too. Bar 1
    // starts as 4/4 if none is given.
    for (std::size_t i = 1; i < sigs.size(); ++i)
        if (!sigSet[i])
            sigs[i] = sigs[i - 1];
    setBarSigs(s, sigs);

    // Tracks that have notes but no table entry must count too, or their notes would be dropped.
    for (std::size_t i = 1; i < notes.size(); ++i)
        if (!notes[i].empty())
            highest = std::max(highest, static_cast<int>(i));
    // Makes at least one track and fills gaps in the numbering, so that track i lands at index i -
    // 1. The two lists in `out` grow in step with the tracks.
    for (int i = 1; i <= std::max(highest, 1); ++i) {
        Track tr;
        TrackEntry const& entry = table[static_cast<std::size_t>(i)];
        if (entry.present) {
            tr.mute = entry.mute;
            tr.name = entry.name;
            if (!entry.drum) {
                tr.type = 2;
                if (entry.output <= 31)
                    tr.midiCh = (entry.output & 15) + 1;
            }
        }
        if (tr.name.empty())
            tr.name = numberedName("Track", i);
        // Table numbers reach 254, but events can address only tracks up to 127.
        if (i < static_cast<int>(notes.size()))
            tr.events = SharedList<NoteEvent>(std::move(notes[static_cast<std::size_t>(i)]));
        s.tracks.push_back(std::move(tr));
        out.trackPrograms.emplace_back();
        out.trackPads.push_back(false);
    }
    out.useCurrentProgram = true;
    return true;
}

}  // namespace orvl
