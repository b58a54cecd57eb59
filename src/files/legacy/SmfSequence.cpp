/*
 * Turns a parsed MIDI file into a sequence and its per-track lists. smfToSequence sets the tick
 * scale and tempos, reads name, loop and bar count from the first chunk in the manner of the given
 * kind, converts the chunks that count as tracks, and sets the bars and then the loop last. That
 * order matters: the bar count can depend on the latest tick met in the chunks, and the loop is
 * limited by the bar count. Results gather in the caller's SequenceFile, where append keeps the
 * lists in step.
 */
#include "files/legacy/SmfSequence.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "model/Sequence.h"

namespace orvl {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kKindSettings = 0x00;
constexpr std::uint8_t kKindTrack = 0x10;

// File ticks to sequence ticks, saturating.
struct TickScale {
    double scale;
    std::uint32_t operator()(std::uint64_t t) const {
        double const v = std::round(static_cast<double>(t) * scale);
        // Limited before the cast, because converting a double too large for the integer type is
        // undefined.
        return v >= kSmfMaxTick ? kSmfMaxTick : static_cast<std::uint32_t>(v);
    }
};

bool startsWith(std::string const& s, char const* head) {
    std::size_t const n = std::strlen(head);
    return s.size() >= n && s.compare(0, n, head) == 0;
}

// The decimal number at `at`, saturating; 0 when there is none.
std::int64_t decimalAt(std::string const& s, std::size_t at) {
    std::int64_t v = 0;
    for (; at < s.size() && s[at] >= '0' && s[at] <= '9'; ++at)
        v = std::min<std::int64_t>(v * 10 + (s[at] - '0'), 0x7FFFFFFF);
    return v;
}

// Two characters read as hexadecimal up to the first that is not a digit.
int hexPair(std::string const& s, std::size_t at) {
    int v = 0;
    for (std::size_t i = at; i < at + 2 && i < s.size(); ++i) {
        // tolower is undefined for negative values, hence the step through unsigned char.
        char const c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
        int const d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0)
            break;
        v = v * 16 + d;
    }
    return v;
}

// What the first chunk says about loop and length. Loop bars count from 0 with the end exclusive,
// and stay unchecked until smfToSequence limits them; a loopEnd left at 0 is never past the start,
// so the loop then runs to the last bar.
struct Found {
    bool loop = true;
    std::int64_t loopStart = 0;
    std::int64_t loopEnd = 0;
    int bars = 0;  // 0: none given
};

void sxqSettings(SmfTrack const& first, Sequence& s, Found& f) {
    if (!first.name.empty())
        s.name = first.name;
    for (Bytes const& p : first.payloads) {
        // The parser keeps no empty payload, so the kind byte can be read before the size is
        // checked.
        if (p[0] != kKindSettings || p.size() < 9)
            continue;
        // Low part first: 8 followed by 1 gives 1 * 128 + 8 = 136. Zero leaves the bar count to be
        // worked out from the music.
        int const bars = p[3] * 128 + p[2];
        if (bars != 0)
            f.bars = bars;
        f.loop = p[8] != 0;
        // Stored bars count from 1: start 1 and end 5 become 0 and 4, which is the first four
        // bars.
        f.loopStart = p[5] * 128 + p[4] - 1;
        f.loopEnd = p[7] * 128 + p[6] - 1;
    }
}

void mpc2000Settings(SmfTrack const& first, Sequence& s, Found& f) {
    // The name is what follows the first 16 characters; with nothing there, the caller's name
    // stays.
    if (first.name.size() >= 17)
        s.name = trimField(first.name.substr(16));
    for (std::string const& text : first.texts) {
        if (!startsWith(text, "LOOP="))
            continue;
        f.loop = text.compare(4, 3, "=ON") == 0;
        if (std::size_t const at = text.find("START="); at != std::string::npos)
            f.loopStart = decimalAt(text, at + 6);
        // The digit is checked here because decimalAt gives 0 both for no number and for a real
        // zero.
        if (std::size_t const at = text.find("END="); at != std::string::npos && at + 4 < text.size() &&
                                                      text[at + 4] >= '0' && text[at + 4] <= '9')
            f.loopEnd = decimalAt(text, at + 4);
    }
}

struct TrackLists {
    std::string program;
    std::int32_t drum = -1;
    std::int32_t channel = -1;
};

// Tracks are added through here alone, so one index fits all the lists. The pad flag is false
// because the notes are MIDI keys, not pad indices.
void append(SequenceFile& out, Track&& t, TrackLists const& l) {
    out.sequence.tracks.push_back(std::move(t));
    out.trackPrograms.push_back(l.program);
    out.trackPads.push_back(false);
    out.trackDrums.push_back(l.drum);
    out.trackChannels.push_back(l.channel);
}

// The program name at the end of a track settings payload, and the mute flag
// before it.
void programAndMute(Bytes const& p, Track& t, TrackLists& l) {
    std::size_t const size = p.size();
    // A zero last byte is taken as an empty name; program and mute then stay as they were.
    if (p.back() == 0)
        return;
    // The name is found from the end, by trying lengths until the byte before the name equals its
    // length: for 3 'K' 'i' 't', n = 3 finds the 3 at size - 4. The shortest fit of printable
    // characters wins, and n + 2 <= size keeps the kind byte from being taken for a length.
    for (std::size_t n = 1; n <= 63 && n + 2 <= size; ++n) {
        if (p[size - 1 - n] != n)
            continue;
        if (!std::all_of(p.end() - static_cast<std::ptrdiff_t>(n), p.end(), [](std::uint8_t c) { return c >= 32 && c <= 126; }))
            continue;
        l.program.assign(p.end() - static_cast<std::ptrdiff_t>(n), p.end());
        // The flag lies 11 bytes before the length byte; the size check keeps the index within the
        // payload.
        if (size >= n + 13)
            t.mute = p[size - (n + 12)] & 1;
        return;
    }
}

// Needs at least five bytes, which convertChunk checks. p[1] tells two layouts apart: 0 has the
// channel at a fixed place, 2 has it behind a run of counted texts, and others change nothing.
// Stored channels count from 0 and midiCh from 1; a stored value of 16 or more leaves midiCh
// alone.
void channelAndPort(Bytes const& p, Track& t) {
    if (p[1] == 0) {
        if (p[4] < 16)
            t.midiCh = p[4] + 1;
        t.midiPort = -1;
        return;
    }
    if (p[1] != 2 || p.size() < 6 || std::size_t{6} + p[5] > p.size())
        return;
    std::size_t pos = std::size_t{6} + p[5];
    std::string port;
    // The third text is the port name, and two bytes before it are skipped. The chain stops at the
    // first text that does not fit, and since readCountedText checks `pos` first, a skip past the
    // end fails instead of reading there.
    bool const ok = readCountedText(p, pos, nullptr) && readCountedText(p, pos, nullptr) &&
                    (pos += 2, readCountedText(p, pos, &port)) && readCountedText(p, pos, nullptr) &&
                    readCountedText(p, pos, nullptr) && pos < p.size();
    if (!ok)
        return;
    if (p[pos] < 16)
        t.midiCh = p[pos] + 1;
    t.midiPort = port == "<none>" ? -1 : port.size() >= 13 && startsWith(port, "USB MIDI Port") ? 2 : 0;
}

// Merges the channel messages and the maker's automation events of a chunk into one list ordered
// by time. Channel message values are scaled to 0 to 1: a centred pitch bend, 64 and 0, gives 8192
// / 16383, about 0.5.
std::vector<AutoEvent> automationOf(SmfTrack const& c, TickScale const& conv) {
    std::vector<AutoEvent> out;
    out.reserve(c.channelEvents.size() + c.automation.size());
    for (SmfChannelEvent const& e : c.channelEvents) {
        AutoEvent a;
        a.t = conv(e.tick);
        a.ty = 1;
        a.tg = -1;
        switch (e.status & 0xF0) {
        case 0xD0: a.p = autotarget::kChannelPressure, a.v = e.data1 / 127.0f; break;
        case 0xE0: a.p = autotarget::kPitchBend, a.v = (e.data2 * 128 + e.data1) / 16383.0f; break;
        case 0xB0: a.p = e.data1, a.v = e.data2 / 127.0f; break;
        case 0xC0: a.p = autotarget::kProgramChange, a.v = e.data1 / 127.0f; break;
        default: continue;  // polyphonic aftertouch has no target
        }
        out.push_back(a);
    }
    for (SmfPayloadAt const& m : c.automation) {
        // Bytes up to p[13] are read unchecked: the parser puts only payloads of more than 13
        // bytes into `automation`.
        Bytes const& p = m.payload;
        AutoEvent a;
        a.t = conv(m.tick);
        a.ty = static_cast<std::int8_t>(p[2] == 0 ? 2 : p[2] == 1 ? 1 : p[2] == 255 ? 255 : p[2] + 1);
        // p[8] is shared: its bits 4 to 6 are the high part of this number and its low four bits
        // the top of the target below. 2 and 0 give 256, stored as -1; 2 and 1 give 257, stored as
        // -2.
        int const h = ((p[8] >> 4) & 7) * 128 + (p[3] & 0x7F);
        a.tg = static_cast<std::int16_t>(h == 256 ? -1 : h == 257 ? -2 : h);
        std::uint64_t const target = (p[4] & 0x7F) | (p[5] & 0x7F) << 7 | (p[6] & 0x7F) << 14 |
                                     static_cast<std::uint64_t>(p[7] & 0x7F) << 21 |
                                     static_cast<std::uint64_t>(p[8] & 0x0F) << 28;
        a.p = static_cast<std::uint32_t>(target);
        std::uint64_t value = 0;
        for (int g = 0; g < 5; ++g)
            value |= static_cast<std::uint64_t>(p[9 + static_cast<std::size_t>(g)] & 0x7F) << (7 * g);
        // Full scale is 2147483647: 0x40000000 gives about 0.5, and anything larger than full
        // scale is held at 1.
        a.v = static_cast<float>(std::min(1.0, static_cast<double>(value & 0xFFFFFFFFu) / 2147483647.0));
        out.push_back(a);
    }
    // Stable, so at equal ticks channel messages stay before the maker's events and each group
    // keeps its file order.
    std::stable_sort(out.begin(), out.end(), [](AutoEvent const& a, AutoEvent const& b) { return a.t < b.t; });
    return out;
}

void trackData(SmfTrack const& c, Track& t, TrackLists& l) {
    for (std::string const& text : c.texts) {
        // 27 is the 11 characters of the heading and the 16 of data needed for the pair at offset
        // 14.
        if (text.size() < 27 || !startsWith(text, "TRACK DATA:"))
            continue;
        std::string const s = text.substr(11);
        bool const c0 = s.compare(2, 2, "C0") == 0;
        int const x = hexPair(s, 2);
        // One pair holds both channel and mute: "E1" is 225, so channel 225 - 223 = 2, and its set
        // top bit means not muted. Values below 223 give channel 0.
        l.channel = c0 ? 0 : x >= 223 ? x - 223 : 0;
        t.mute = !(x & 0x80);
        int const drum = hexPair(s, 14);
        l.drum = drum > 4 ? -1 : drum;
    }
}

// Builds one track from a chunk and appends it, raising `maxEnd` to the end of its last-sounding
// note. Later sources overrule earlier ones: an "MSpt" port replaces the one from the settings
// payload, and a "TRACK DATA:" text replaces the mute flag.
void convertChunk(SmfTrack const& c, SeqFormat kind, TickScale const& conv, SequenceFile& out,
                  std::uint64_t& maxEnd) {
    Track t;
    t.name = trimField(c.name);
    if (t.name.empty())
        t.name = numberedName("Track", static_cast<int>(out.sequence.tracks.size()) + 1);
    TrackLists l;
    for (Bytes const& p : c.payloads)
        if (p[0] == kKindTrack && p.size() >= 3)
            programAndMute(p, t, l);
    if (kind == SeqFormat::Sxq) {
        for (Bytes const& p : c.payloads)
            if (p[0] == kKindTrack && p.size() >= 5)
                channelAndPort(p, t);
        if (c.port != 0)
            t.midiPort = c.port;
        t.automation = SharedList<AutoEvent>(automationOf(c, conv));
    }
    std::vector<NoteEvent> notes;
    notes.reserve(c.notes.size());
    for (SmfNote const& n : c.notes) {
        NoteEvent e;
        e.t = conv(n.tick);
        e.n = n.note;
        // The maker's note events carry a whole byte of velocity, so values above 127 can arrive
        // here.
        e.v = static_cast<std::uint8_t>(std::clamp<int>(n.velocity, 1, 127));
        e.d = conv(n.length);
        e.tu = n.tune;
        e.pr = static_cast<std::int8_t>(n.probability);
        e.ra = static_cast<std::int8_t>(n.ratchet);
        maxEnd = std::max(maxEnd, std::uint64_t{e.t} + e.d);
        notes.push_back(e);
    }
    // The parser stores paired notes as they end, so a long note can come after later, shorter
    // ones.
    std::stable_sort(notes.begin(), notes.end(), [](NoteEvent const& a, NoteEvent const& b) { return a.t < b.t; });
    t.events = SharedList<NoteEvent>(std::move(notes));
    trackData(c, t, l);
    append(out, std::move(t), l);
}

bool hasTrackSettings(SmfTrack const& c) {
    return std::any_of(c.payloads.begin(), c.payloads.end(), [](Bytes const& p) { return p[0] == kKindTrack; });
}

// The placeholders before a track written under a higher number.
void placeholdersFor(SmfTrack const& c, SequenceFile& out) {
    // p[2] is the track's index from 0: with one track so far and an index of 3, two empty tracks
    // are added and the chunk itself becomes index 3. When the list is already that long, nothing
    // is added.
    for (Bytes const& p : c.payloads) {
        if (p[0] != kKindTrack || p.size() < 3 || p[1] != 2)
            continue;
        std::size_t const want = std::min<std::size_t>(p[2], 127);
        while (out.sequence.tracks.size() < want) {
            Track t;
            t.name = numberedName("Track", static_cast<int>(out.sequence.tracks.size()) + 1);
            append(out, std::move(t), {});
        }
    }
}

void tempos(SmfFile const& file, TickScale const& conv, Sequence& s) {
    // One pass with a sort gives what setting each change in turn would (the
    // last at a tick wins) without inserting into the middle again and again.
    std::vector<TempoChange> changes(s.tempo.begin(), s.tempo.end());
    for (SmfTempo const& t : file.tempos) {
        double const bpm = std::clamp(t.bpm, 20.0, 999.0);
        std::uint32_t const at = conv(t.tick);
        // A tempo at tick 0 becomes the sequence's own tempo instead of an entry in the list; of
        // several, the last in the file wins.
        if (at == 0)
            s.bpm = bpm;
        else
            changes.push_back({at, bpm, SharedText()});
    }
    // Must be stable: the loop below keeps the last entry at a tick, which has to be the last in
    // file order.
    std::stable_sort(changes.begin(), changes.end(),
                     [](TempoChange const& a, TempoChange const& b) { return a.t < b.t; });
    std::vector<TempoChange> kept;
    kept.reserve(changes.size());
    for (TempoChange& c : changes) {
        if (!kept.empty() && kept.back().t == c.t)
            kept.back() = std::move(c);
        else
            kept.push_back(std::move(c));
    }
    s.tempo = SharedList<TempoChange>(std::move(kept));
}

// Lays bars one after another to find the signature of each. A given bar count is used up to
// kMaxBars; otherwise bars are added until they cover `maxEnd`, at least one, so music of four and
// a half bars gets five.
void barsAndSignatures(SmfFile const& file, TickScale const& conv, int givenBars, std::uint64_t maxEnd,
                       Sequence& s) {
    std::vector<SmfSignature> sigs = file.signatures;
    std::stable_sort(sigs.begin(), sigs.end(),
                     [](SmfSignature const& a, SmfSignature const& b) { return a.tick < b.tick; });
    for (SmfSignature& g : sigs) {
        g.tick = conv(g.tick);
        g.numerator = std::clamp(g.numerator, 1, 32);
        g.denominator = std::clamp(g.denominator, 1, 32);
    }
    std::vector<TimeSignature> perBar;
    TimeSignature sig{4, 4};
    std::size_t next = 0;
    std::uint64_t start = 0;
    std::size_t const limit = givenBars > 0 ? static_cast<std::size_t>(std::min(givenBars, kMaxBars)) : kMaxBars;
    while (perBar.size() < limit && (givenBars > 0 || perBar.empty() || start < maxEnd)) {
        // A signature change inside a bar waits for the next bar line; when several are due by
        // then, the last one holds.
        for (; next < sigs.size() && sigs[next].tick <= start; ++next)
            sig = {static_cast<std::uint8_t>(sigs[next].numerator), static_cast<std::uint8_t>(sigs[next].denominator)};
        perBar.push_back(sig);
        start += barTicks(sig);
    }
    int const bars = givenBars > 0 ? std::clamp(givenBars, 1, kMaxBars) : static_cast<int>(perBar.size());
    s.bars = static_cast<std::uint16_t>(bars);
    if (!sigs.empty()) {
        // back() is valid here, as the loop lays at least one bar in either case.
        perBar.resize(static_cast<std::size_t>(bars), perBar.back());
        setBarSigs(s, perBar);
    }
}

}  // namespace

// Reads a length byte and that many characters, and moves `pos` past them. On failure `pos` and
// `text` stay unchanged; a null `text` just skips.
bool readCountedText(std::vector<std::uint8_t> const& bytes, std::size_t& pos, std::string* text) {
    if (pos >= bytes.size())
        return false;
    std::size_t const n = bytes[pos];
    // Written as a subtraction, which cannot go below zero because `pos` is inside the data.
    if (n > bytes.size() - pos - 1)
        return false;
    if (text)
        text->assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos + 1),
                     bytes.begin() + static_cast<std::ptrdiff_t>(pos + 1 + n));
    pos += 1 + n;
    return true;
}

void smfToSequence(SmfFile const& file, SeqFormat kind, std::string const& name, SequenceFile& out) {
    Sequence& s = out.sequence;
    s.name = name;
    s.num = 4;
    s.den = 4;
    s.tsig.clear();
    // One quarter note of the file becomes kTicksPerQuarter: with a division of 96, file tick 96
    // lands there.
    TickScale const conv{static_cast<double>(kTicksPerQuarter) / (file.division == 0 ? 1 : file.division)};
    tempos(file, conv, s);

    Found found;
    if (!file.tracks.empty()) {
        SmfTrack const& first = file.tracks.front();
        if (kind == SeqFormat::Sxq)
            sxqSettings(first, s, found);
        else if (kind == SeqFormat::Mpc2000xlMid)
            mpc2000Settings(first, s, found);
        else if (!first.name.empty())
            s.name = trimField(first.name);
    }

    std::uint64_t maxEnd = 0;
    // In these two kinds the first chunk gives settings and no track; in the others it can hold
    // notes and is converted like the rest.
    bool const conductor = kind == SeqFormat::Sxq || kind == SeqFormat::Mpc2000xlMid;
    for (std::size_t k = 0; k < file.tracks.size(); ++k) {
        SmfTrack const& c = file.tracks[k];
        // Taken before any chunk is skipped, so a chunk that gives no track can still lengthen the
        // sequence.
        maxEnd = std::max<std::uint64_t>(maxEnd, conv(c.endTick));
        if (conductor && k == 0)
            continue;
        if (kind == SeqFormat::Sxq) {
            if (!hasTrackSettings(c))
                continue;  // the program-name chunks
            placeholdersFor(c, out);
        } else if (c.notes.empty()) {
            continue;
        }
        convertChunk(c, kind, conv, out, maxEnd);
    }

    barsAndSignatures(file, conv, kind == SeqFormat::Sxq ? found.bars : 0, maxEnd, s);
    s.loop = found.loop;
    std::int64_t const bars = s.bars;
    // barsAndSignatures leaves at least one bar, so the upper limit is never below 0, as clamp
    // requires.
    std::int64_t const start = std::clamp<std::int64_t>(found.loopStart, 0, bars - 1);
    s.loopStart = static_cast<std::uint32_t>(start);
    // Against the start as kept: a stored start of bar 0 and end of bar 0 makes no empty loop.
    s.loopEnd = static_cast<std::uint32_t>(start < found.loopEnd && found.loopEnd <= bars ? found.loopEnd : bars);
}

}  // namespace orvl
