/*
 * Turns one sequence into the bytes of a .sxq file. writeSxq places a conductor chunk with tempo,
 * signatures and loop first, then one chunk per track, then one per distinct program name. Each
 * chunk is gathered as a list of timed events whose order numbers settle what comes first within a
 * tick, and smfTrackChunk sorts and encodes it. Notes and most settings go into maker events,
 * while controller automation of the whole track becomes plain channel messages. Nothing is kept
 * between calls.
 */
#include "files/legacy/SxqWrite.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "files/legacy/SmfWrite.h"

namespace orvl {

namespace {

// The largest 24-bit number. automationEvent refuses targets above it, so those left fit the four
// 7-bit groups it writes.
constexpr std::uint32_t kMaxWrittenTarget = 16777215;

// The length takes one byte, so the text must not pass 255 bytes; programNameOf keeps names to 63.
void appendCounted(SmfBytes& out, std::string const& text) {
    out.push_back(static_cast<std::uint8_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// An empty result stands for no program, and writeSxq makes no program chunk for it.
std::string programNameOf(Project const& project, Track const& track) {
    Program const* p = project.findProgram(track.program);
    return p ? p->name.substr(0, 63) : std::string();
}

SmfBytes signatureData(unsigned num, unsigned den) {
    return {static_cast<std::uint8_t>(num), smfDenominatorPower(den), 0x01, 0x04};
}

// Orders 0 to 5 fix the opening events at tick 0; later ones count on from 6, so changes at tick 0
// follow the starting tempo and signature and can override them.
SmfBytes conductor(Project const& project, Sequence const& s) {
    std::vector<SmfOutEvent> ev;
    SmfBytes header(16, 0x00);
    header[1] = 0x06;
    ev.push_back({0, smfMakerMeta(0x0A, header), 0});
    std::string name = s.name;
    // The closing zero becomes part of the string, so it is counted in the event's length and
    // written out.
    name.push_back('\0');
    ev.push_back({0, smfTextMeta(3, name.data(), name.size()), 1});
    ev.push_back({0, smfMeta(0x59, {0x00, 0x00}), 2});
    // The sequence's tempo counts only when the project's is not the master and it is above zero;
    // otherwise the project's is written.
    bool const own = !project.bpmIsMaster && s.bpm > 0;
    ev.push_back({0, smfTempo(own ? s.bpm : project.bpm), 3});
    // Loop bounds are stored one higher than in the model, then split like the bar count into
    // 7-bit halves, low half first: 200 bars become 72 and 1.
    std::uint32_t const loopStart = s.loopStart + 1;
    std::uint32_t const loopEnd = s.loopEnd + 1;
    SmfBytes settings{0x00,
                      static_cast<std::uint8_t>(s.bars & 0x7F),
                      static_cast<std::uint8_t>((s.bars >> 7) & 0x7F),
                      static_cast<std::uint8_t>(loopStart & 0x7F),
                      static_cast<std::uint8_t>((loopStart >> 7) & 0x7F),
                      static_cast<std::uint8_t>(loopEnd & 0x7F),
                      static_cast<std::uint8_t>((loopEnd >> 7) & 0x7F),
                      static_cast<std::uint8_t>(s.loop ? 1 : 0),
                      0x00,
                      0x00,
                      0x00,
                      0x00};
    ev.push_back({0, smfMakerMeta(0x00, settings), 4});
    ev.push_back({0, smfMeta(0x58, signatureData(s.num, s.den)), 5});
    std::int32_t order = 6;
    for (SigChange const& c : s.tsig)
        ev.push_back({barStart(s, c.bar), smfMeta(0x58, signatureData(c.num, c.den)), order++});
    ev.push_back({0, smfMeta(0x7F, {'T', 'f', 'l', 'g', 0xAF, 0xF9}), order++});
    for (TempoChange const& c : s.tempo)
        ev.push_back({c.t, smfTempo(c.bpm), order++});
    return smfTrackChunk(std::move(ev), 0);
}

SmfBytes trackSettings(Track const& t, std::size_t index, std::string const& program) {
    SmfBytes p{0x02, static_cast<std::uint8_t>(index & 0x7F), 0x00, 0x00};
    p.reserve(206 + 13 + program.size());
    appendCounted(p, "All Ports");
    appendCounted(p, "");
    appendCounted(p, "Linux");
    p.insert(p.end(), {0x00, 0x01});
    // Port 3 shares its text with the other external ports; trackChunk tells it apart by an extra
    // event.
    appendCounted(p, t.midiPort < 0 ? "<none>" : t.midiPort == 2 ? "USB MIDI Port" : "External MIDI");
    appendCounted(p, "");
    appendCounted(p, "Linux");
    // Channels count from 1 in the model and from 0 in the file, so both 0 and 1 are written as 0.
    p.push_back(static_cast<std::uint8_t>(std::clamp(t.midiCh - 1, 0, 15)));
    p.push_back(0x02);
    appendCounted(p, "2147483647");
    p.insert(p.end(), {0xFF, 0x00, 0x7F, 0x80});
    p.insert(p.end(), 128, 0x31);
    p.push_back(0x11);
    p.insert(p.end(), 17, 0x30);
    // The base value 6 is even, so a muted track sets just the lowest bit and gives 7.
    p.push_back(static_cast<std::uint8_t>(6 + (t.mute ? 1 : 0)));
    p.insert(p.end(), {0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x7F, 0x40});
    appendCounted(p, program);
    return p;
}

SmfBytes notePayload(Project const& project, Track const& t, NoteEvent const& n) {
    SmfBytes p;
    p.reserve(17);
    p.push_back(0x02);
    p.push_back(outNote(project, t, n));
    p.push_back(static_cast<std::uint8_t>(std::clamp<int>(n.v, 1, 127)));
    p.push_back(0x00);
    bool const tuned = n.tu != NoteEvent::kTu.def;
    // Tuning is a 14-bit number with 8192 as its centre and 12 units of tu to either end: 6 gives
    // 12288, and 12 gives 16384, which is held to 16383. A value that is not finite keeps the
    // centre.
    long tune = 8192;
    if (tuned && std::isfinite(n.tu))
        tune = std::clamp<long>(std::lround(n.tu * 8192.0 / 12.0 + 8192.0), 0, 16383);
    p.push_back(tuned ? 1 : 0);
    p.push_back(static_cast<std::uint8_t>(tune & 0x7F));
    p.push_back(static_cast<std::uint8_t>((tune >> 7) & 0x7F));
    // A length of 960 becomes 64, 7, 0, 0, 0, as 7 * 128 + 64 is 960. Five groups carry 35 bits.
    appendGroups7(p, n.d, 5);
    p.insert(p.end(), 3, 0x00);
    // Stored one lower, with 0 and 1 both written as 0 and 8 as 7.
    p.push_back(static_cast<std::uint8_t>(n.ra == 0 ? 0 : std::clamp<int>(n.ra, 1, 8) - 1));
    p.push_back(static_cast<std::uint8_t>(std::clamp<int>(n.pr, 0, 100)));
    return p;
}

// The pad code and its byte of a maker automation event.
void padCode(Project const& project, Track const& t, AutoEvent const& a, int& h, int& e) {
    // The byte e carries the low seven bits of the code, and automationEvent takes the next three
    // from h. Targets -1 and -2 both give 0x20 there and differ only in e, 0 against 1. A target
    // of 200 used directly gives e = 72 and 0x10.
    Program const* p = project.findProgram(t.program);
    if (a.tg == -1) {
        h = 256, e = 0;
    } else if (a.tg == -2) {
        h = 257, e = 1;
    } else if ((a.p >= 8192 && a.p <= 24575) || playsNotes(p)) {
        h = a.tg, e = a.tg & 0x7F;
    } else {
        h = e = tableNoteOfPad(p, a.tg);
    }
}

// Channel messages for the MIDI controller kinds, the maker's event for the rest.
bool automationEvent(Project const& project, Track const& t, AutoEvent const& a, SmfBytes& out) {
    if (a.p > kMaxWrittenTarget)
        return false;
    // NaN would pass through clamp and reach the rounding below, so it is written as 0.
    float const v = std::isnan(a.v) ? 0.0f : std::clamp(a.v, 0.0f, 1.0f);
    auto const c = static_cast<std::uint8_t>(std::clamp(t.midiCh - 1, 0, 15));
    auto const byte7 = static_cast<std::uint8_t>(std::lroundf(v * 127.0f));
    if (a.ty == 1 && a.tg == -1 && a.p < 132) {
        if (a.p < 128) {
            out = {static_cast<std::uint8_t>(0xB0 + c), static_cast<std::uint8_t>(a.p), byte7};
        } else if (a.p == autotarget::kPitchBend) {
            // Bend uses the full 14 bits: 0.5 gives 8191.5, which rounds to 8192, the middle
            // position, sent as 0x00 0x40.
            long const bend = std::lroundf(v * 16383.0f);
            out = {static_cast<std::uint8_t>(0xE0 + c), static_cast<std::uint8_t>(bend & 0x7F),
                   static_cast<std::uint8_t>((bend >> 7) & 0x7F)};
        } else if (a.p == autotarget::kChannelPressure) {
            out = {static_cast<std::uint8_t>(0xD0 + c), byte7};
        } else if (a.p == autotarget::kProgramChange) {
            out = {static_cast<std::uint8_t>(0xC0 + c), byte7};
        } else {
            return false;  // 131 has no channel message
        }
        return true;
    }
    int h = 0;
    int e = 0;
    padCode(project, t, a, h, e);
    SmfBytes p{0x00, static_cast<std::uint8_t>(a.ty != 2 ? 1 : 0), static_cast<std::uint8_t>(e)};
    appendGroups7(p, a.p, 4);
    p.push_back(static_cast<std::uint8_t>(((h >> 7) & 7) << 4));
    // The product is formed as a double because a float cannot hold 2147483647 exactly; a value of
    // 1.0 thus gives just that number, which fits the five groups.
    appendGroups7(p, static_cast<std::uint64_t>(std::lround(static_cast<double>(v) * 2147483647.0)), 5);
    out = smfMakerMeta(0x14, p);
    return true;
}

SmfBytes trackChunk(Project const& project, Track const& t, std::size_t index, std::string const& program) {
    std::vector<SmfOutEvent> ev;
    ev.reserve(t.events.size() + t.automation.size() + 5);
    std::string name = t.name;
    name.push_back('\0');
    ev.push_back({0, smfTextMeta(3, name.data(), name.size()), 0});
    ev.push_back({0, smfMakerMeta(0x10, trackSettings(t, index, program)), 1});
    SmfBytes extra(11, 0x7F);
    extra[0] = static_cast<std::uint8_t>(index & 0x7F);
    extra[10] = 0x00;
    ev.push_back({0, smfMakerMeta(0x15, extra), 2});
    ev.push_back({0, smfMeta(0x70, {0x00}), 3});
    // One counter runs through notes and then automation, so at equal ticks the notes come first
    // and each list keeps its own order.
    std::int32_t order = 4;
    std::uint32_t end = 0;
    for (NoteEvent const& n : t.events) {
        ev.push_back({n.t, smfMakerMeta(0x11, notePayload(project, t, n)), order++});
        // Only the start counts towards the end of the track; the note's length travels in its
        // payload and needs no later event.
        end = std::max(end, n.t);
    }
    if (t.midiPort == 3)
        ev.push_back({0, smfMeta(0x7F, {'M', 'S', 'p', 't', 0x03}), order++});
    for (AutoEvent const& a : t.automation) {
        SmfBytes bytes;
        // An event with no written form is left out and does not move the end of the track.
        if (!automationEvent(project, t, a, bytes))
            continue;
        ev.push_back({a.t, std::move(bytes), order++});
        end = std::max(end, a.t);
    }
    return smfTrackChunk(std::move(ev), end);
}

}  // namespace

std::vector<std::uint8_t> writeSxq(Project const& project, Sequence const& s) {
    std::vector<SmfBytes> chunks;
    chunks.reserve(s.tracks.size() * 2 + 1);
    chunks.push_back(conductor(project, s));
    std::vector<std::string> programs;  // in order of first use
    for (std::size_t i = 0; i < s.tracks.size(); ++i) {
        std::string const program = programNameOf(project, s.tracks[i]);
        chunks.push_back(trackChunk(project, s.tracks[i], i, program));
        // A linear search keeps the names in order of first use and drops repeats, so tracks
        // sharing a program lead to one chunk.
        if (!program.empty() && std::find(programs.begin(), programs.end(), program) == programs.end())
            programs.push_back(program);
    }
    for (std::string const& name : programs) {
        SmfBytes p(name.size() + 3, 0x00);
        // The first byte counts the bytes after it, the name and two zeros: "Kit" gives 5 in a
        // payload of 6 bytes.
        p[0] = static_cast<std::uint8_t>(std::min<std::size_t>(name.size() + 2, 127));
        std::copy(name.begin(), name.end(), p.begin() + 1);
        chunks.push_back(smfTrackChunk({{0, smfMakerMeta(0x13, p), 0}}, 0));
    }
    return smfFile(chunks, static_cast<std::uint16_t>(kTicksPerQuarter));
}

}  // namespace orvl
