/*
 * Turns sequence file bytes into a Sequence and back. Reading checks the size once, which makes
 * the fixed offsets valid, then takes the header and bar table and walks the events twice: first
 * to learn whether the notes carry pad numbers, then to sort them by track. Writing fills a zeroed
 * fixed part, gathers the notes of all tracks, sorts them by tick and appends them with an end
 * record. The two directions share the offsets below and must agree on them, and the writer picks
 * some values for how the reader takes them.
 */
#include "files/legacy/Mpc1000Seq.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "files/legacy/SeqBytes.h"
#include "files/legacy/SmfWrite.h"

namespace orvl {

namespace {

// One 4-byte entry per bar: three bytes of start tick and one of ticks per beat.
constexpr std::size_t kBarTableAt = 48;
constexpr std::size_t kTracksAt = 4096;
constexpr std::size_t kTrackBytes = 48;
// The regions join up: 4096 + 64 * 48 = 7168, where the fixed bytes start, and 16 more give 7184,
// where the events start.
constexpr std::size_t kTrackCount = 64;
constexpr std::size_t kFixedAt = 7168;
constexpr std::size_t kEventsAt = 7184;
constexpr std::size_t kEventBytes = 16;
constexpr std::uint32_t kEndTick = 0x7FFFFFFF;
constexpr std::uint8_t kNoPad = 0xFF;

// Calls `take(event)` for each whole event before the end marker.
template <class Take>
void eachEvent(std::vector<std::uint8_t> const& b, Take&& take) {
    // Needs at least kEventsAt bytes, or the unsigned difference would wrap. It steps only past
    // whole events, so a file without an end marker stops at its last whole one.
    for (std::size_t at = kEventsAt; b.size() - at >= kEventBytes && le32(&b[at]) != kEndTick; at += kEventBytes)
        take(&b[at]);
}

bool isNote(std::uint8_t const* e) { return (e[5] >> 4) == 9; }

// A bar's length is the distance to the next entry's start, so the entry after the last bar is
// read too. With starts 0 and 336 and a beat of 48 ticks, 336 / 48 = 7 and 384 / 48 = 8 give 7/8.
// Testing `c` first keeps a zero beat out of the divisions; an entry that does not divide evenly
// falls back to 4/4, or 4/8 for a beat of 48.
TimeSignature barSignature(std::vector<std::uint8_t> const& b, int bar) {
    std::uint8_t const* e = &b[kBarTableAt + 4 * static_cast<std::size_t>(bar)];
    std::uint32_t const start = le24(e);
    std::uint32_t const c = e[3];
    std::uint32_t const next = le24(e + 4);
    if (c > 0 && next > start && (next - start) % c == 0 && kLegacyTicksPerBar4 % c == 0)
        return {static_cast<std::uint8_t>(std::min<std::uint32_t>((next - start) / c, 32)),
                static_cast<std::uint8_t>(std::min<std::uint32_t>(kLegacyTicksPerBar4 / c, 32))};
    return {4, static_cast<std::uint8_t>(c == 48 ? 8 : 4)};
}

NoteEvent noteOf(std::uint8_t const* e, bool pads) {
    NoteEvent n;
    n.t = ticksOfLegacy(le32(e));
    n.v = static_cast<std::uint8_t>(std::clamp<int>(e[7], 1, 127));
    n.d = ticksOfLegacy(le16(e + 8));
    // A pad number is stored as it is; otherwise the note number is stored with bit 0x4000 set, so
    // note 60 becomes 0x403C and cannot be taken for pad 60.
    n.n = static_cast<std::uint16_t>(pads && e[13] <= 63 ? e[13] : (e[6] & 0x7F) | 0x4000);
    // The kind in byte 10 says how byte 11 is read. Tune is signed tenths, so 0xF4 is -12 and
    // gives -1.2. Attack and decay are hundredths, and values above 100 are ignored.
    if (e[10] == 1)
        n.tu = static_cast<float>(static_cast<std::int8_t>(e[11])) / 10.0f;
    else if (e[10] == 4 && e[11] <= 100)
        n.at = e[11] / 100.0f;
    else if (e[10] == 5 && e[11] <= 100)
        n.de = e[11] / 100.0f;
    return n;
}

std::string textUpToNul(std::uint8_t const* p, std::size_t n) {
    auto const* c = reinterpret_cast<char const*>(p);
    return std::string(c, std::find(c, c + n, '\0'));
}

void putText(std::vector<std::uint8_t>& b, std::size_t at, std::string const& text, std::size_t width, char fill) {
    for (std::size_t i = 0; i < width; ++i)
        b[at + i] = static_cast<std::uint8_t>(i < text.size() ? text[i] : fill);
}

// Relies on the buffer being zeroed: the byte after the 16 program characters stays 0 and ends a
// full-length name.
void putTrackRecord(std::vector<std::uint8_t>& b, std::size_t i, std::string const& name, std::string const& program,
                    bool on) {
    std::size_t const at = kTracksAt + kTrackBytes * i;
    putText(b, at, name, 12, ' ');
    b[at + 12] = 0xFF;
    b[at + 13] = 0xFF;
    b[at + 14] = ' ';
    b[at + 15] = ' ';
    putText(b, at + 17, program, 16, '\0');
    b[at + 34] = 2;
    b[at + 35] = on ? 2 : 0;
    b[at + 40] = 30;
}

// The tick is kept beside the bytes so that sorting need not decode it.
struct Event {
    std::uint32_t tick;
    std::array<std::uint8_t, kEventBytes> bytes;
};

// The variation byte pair: tune first, then decay, then attack.
void putVariation(NoteEvent const& n, std::uint8_t* e) {
    // The event has room for one variation, so a tuned note loses its decay and attack. The range
    // of -120..120 fits a signed byte, and a tune that is not finite is written as 0.
    if (n.tu != NoteEvent::kTu.def) {
        long const tune = std::isfinite(n.tu) ? std::clamp<long>(std::lround(n.tu * 10.0), -120, 120) : 0;
        e[10] = 1;
        e[11] = static_cast<std::uint8_t>(static_cast<std::int8_t>(tune));
    } else if (n.de >= 0) {
        e[10] = 5;
        e[11] = static_cast<std::uint8_t>(std::clamp<long>(std::lround(n.de * 100.0), 0, 100));
    } else if (n.at >= 0) {
        e[10] = 4;
        e[11] = static_cast<std::uint8_t>(std::clamp<long>(std::lround(n.at * 100.0), 0, 100));
    }
}

}  // namespace

bool readMpc1000Sequence(std::vector<std::uint8_t> const& b, std::string const& name, SequenceFile& out) {
    if (b.size() < kMpc1000SeqMinBytes) {
        out.error = "MPC1000 sequence is cut short";
        return false;
    }
    Sequence& s = out.sequence;
    s.name = name;
    int const bars = std::clamp<int>(le16(&b[28]), 1, kMaxBars);
    s.bars = static_cast<std::uint16_t>(bars);
    double const tempo = le32(&b[32]) / 10.0;
    if (tempo >= 20 && tempo <= 999)
        s.bpm = tempo;
    int const first = static_cast<int>(le16(&b[24]));
    int const last = static_cast<int>(le16(&b[26]));
    // The last bar is counted from 1 and included, which equals an end counted from 0 and
    // excluded. With 8 bars, first 3 and last 6 give a loop from 2 to 6; a last of 1000 means all
    // 8 bars.
    int const loopEnd = last >= 1 && last <= 999 && first <= last ? std::min(bars, last) : bars;
    s.loopEnd = static_cast<std::uint32_t>(loopEnd);
    s.loopStart = static_cast<std::uint32_t>(std::max(0, std::min({first - 1, bars - 1, loopEnd - 1})));

    std::vector<TimeSignature> sigs;
    sigs.reserve(static_cast<std::size_t>(bars));
    for (int i = 0; i < bars; ++i)
        sigs.push_back(barSignature(b, i));
    setBarSigs(s, sigs);

    bool pads = false;
    // Has to finish before the second walk, because one note with a pad byte set decides how all
    // notes are read.
    eachEvent(b, [&](std::uint8_t const* e) { pads = pads || (isNote(e) && (e[12] != 0 || e[13] != 0)); });
    std::array<std::vector<NoteEvent>, kTrackCount + 1> notes;
    std::size_t highest = 0;
    eachEvent(b, [&](std::uint8_t const* e) {
        // Track numbers count from 1, so slot 0 of `notes` stays empty and 64 still fits.
        if (!isNote(e) || e[4] < 1 || e[4] > kTrackCount)
            return;
        notes[e[4]].push_back(noteOf(e, pads));
        highest = std::max<std::size_t>(highest, e[4]);
    });

    // Tracks without notes below the highest used one are kept, so the numbering holds. Without
    // any notes there is one track, and its record is not read.
    for (std::size_t i = 1; i <= std::max<std::size_t>(highest, 1); ++i) {
        Track t;
        std::string program;
        if (highest > 0) {
            std::uint8_t const* r = &b[kTracksAt + kTrackBytes * (i - 1)];
            t.name = trimField(std::string(reinterpret_cast<char const*>(r), 12));
            t.mute = r[35] == 0;
            program = trimField(textUpToNul(r + 17, 16));
            if (program == "OFF")
                program.clear();
        }
        if (t.name.empty())
            t.name = numberedName("Track", static_cast<int>(i));
        // The three lists grow together, so one index serves the track, its program name and its
        // pad flag.
        t.events = SharedList<NoteEvent>(std::move(notes[i]));
        s.tracks.push_back(std::move(t));
        out.trackPrograms.push_back(std::move(program));
        out.trackPads.push_back(pads);
    }
    return true;
}

std::vector<std::uint8_t> writeMpc1000Sequence(Project const& project, Sequence const& s, SeqSaveResult& result) {
    std::vector<std::uint8_t> b(kEventsAt, 0);
    std::memcpy(&b[4], "MPC1000 ", 8);
    std::memcpy(&b[12], "SEQ 1.00", 8);
    b[21] = b[22] = b[23] = 1;
    int const bars = std::clamp<int>(s.bars, 1, kMaxBars);
    putLe(b, 24, std::min<std::uint64_t>(std::uint64_t{s.loopStart} + 1, 0xFFFF), 2);
    // 1000 lies outside the 1..999 the reader accepts as a last bar, so it reads back as a loop to
    // the end.
    putLe(b, 26, s.loopEnd < s.bars ? s.loopEnd : 1000, 2);
    putLe(b, 28, static_cast<std::uint64_t>(bars), 2);
    bool const own = !project.bpmIsMaster && s.bpm > 0;
    double const tempo = std::clamp(own ? s.bpm : project.bpm, 20.0, 999.0);
    putLe(b, 32, static_cast<std::uint64_t>(std::lround(tempo * 10.0)), 4);

    std::uint64_t start = 0;
    // Writes one entry more than there are bars, since the reader needs the start of the next bar
    // for the last length.
    for (int bar = 0; bar <= bars; ++bar) {
        TimeSignature const sig = sigAt(s, static_cast<unsigned>(bar));
        std::uint32_t const length = barTicks(sig);
        std::size_t const at = kBarTableAt + 4 * static_cast<std::size_t>(bar);
        putLe(b, at, legacyTicksOf(start) & 0xFFFFFF, 3);
        // A beat of a whole note (kLegacyTicksPerBar4) has no byte; held where it reads back as no signature.
        b[at + 3] = static_cast<std::uint8_t>(std::min<std::uint64_t>(legacyTicksOf(length) / (sig.num ? sig.num : 1), 255));
        // The sum runs in project ticks and is converted for each bar, so rounding does not add
        // up.
        start += length;
    }

    for (std::size_t i = 0; i < kTrackCount; ++i) {
        if (i >= s.tracks.size()) {
            putTrackRecord(b, i, "(unused)", "OFF", true);
            continue;
        }
        Track const& t = s.tracks[i];
        Program const* p = project.findProgram(t.program);
        putTrackRecord(b, i, t.name, p && !p->name.empty() ? p->name : "OFF", !t.mute);
    }
    std::uint8_t const fixed[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    std::memcpy(&b[kFixedAt], fixed, sizeof fixed);

    std::vector<Event> events;
    for (std::size_t i = 0; i < s.tracks.size(); ++i) {
        Track const& t = s.tracks[i];
        if (i >= kTrackCount) {
            result.notesLeftOut += static_cast<int>(t.events.size());
            continue;
        }
        Program const* p = project.findProgram(t.program);
        bool const padNotes = t.type != 2 && !playsNotes(p);
        for (NoteEvent const& n : t.events) {
            // Without a pad number 0..63 the note cannot be written for a pad track and is counted
            // instead.
            if (padNotes && n.n > 63) {
                ++result.notesLeftOut;
                continue;
            }
            Event ev{static_cast<std::uint32_t>(legacyTicksNearest(n.t)), {}};
            std::uint8_t* e = ev.bytes.data();
            putLe(e, ev.tick, 4);
            e[4] = static_cast<std::uint8_t>(i + 1);
            e[5] = 0x90;
            e[6] = padNotes ? tableNoteOfPad(p, n.n) : static_cast<std::uint8_t>(n.n & 0x7F);
            e[7] = static_cast<std::uint8_t>(std::clamp<int>(n.v, 1, 127));
            putLe(e + 8, static_cast<std::uint64_t>(std::min<long>(legacyTicksNearest(n.d), 65535)), 2);
            putVariation(n, e);
            // Not zero, so the reader sees that pad bytes are in use; the 0xFF of kNoPad is above
            // 63 and sends it to the note number.
            e[12] = 0xFF;
            e[13] = padNotes ? static_cast<std::uint8_t>(n.n) : kNoPad;
            e[14] = e[15] = 0xFF;
            events.push_back(ev);
        }
    }
    // Stable, so notes on the same tick stay in track order.
    std::stable_sort(events.begin(), events.end(), [](Event const& a, Event const& c) { return a.tick < c.tick; });
    b.reserve(b.size() + kEventBytes * (events.size() + 1));
    for (Event const& ev : events)
        b.insert(b.end(), ev.bytes.begin(), ev.bytes.end());
    // The first four bytes are kEndTick in little-endian order, where eachEvent stops.
    std::uint8_t const end[16] = {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF,
                                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    b.insert(b.end(), end, end + sizeof end);
    putLe(b, 0, b.size(), 4);
    return b;
}

}  // namespace orvl
