/*
 * Turns the bytes of a Standard MIDI File into per-track note lists with a time division and a
 * tempo. The path entry point loads the whole file and hands it to the in-memory reader, which
 * walks the track chunks and has each one decoded event by event. Notes are stored when they end,
 * so a track's list need not be in order of start. The tempo is shared by the tracks: the last
 * usable tempo event read wins.
 */
#include "files/xpj/SmfNotes.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "platform/RegularFile.h"

namespace orvl {

namespace {

using xpjsmf::SmfTrack;

constexpr std::uint64_t kMaxFile = 67108864;
constexpr std::uint32_t kMaxTick = 2147483647u;

// Needs four readable bytes at `at`. The unsigned char casts keep bytes from 0x80 up from
// sign-extending into the higher bits.
std::uint32_t be32(std::string const& b, std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

// A variable-length number; false when the chunk ends inside it. Values are
// held in 64 bits and saturate, so a long run of continuation bytes cannot wrap.
bool readVarLen(std::string const& b, std::size_t& pos, std::size_t end, std::uint64_t& out) {
    out = 0;
    while (pos < end) {
        auto const c = static_cast<unsigned char>(b[pos++]);
        // Seven bits per byte, high group first: 0x83 0x60 gives (3 << 7) | 0x60 = 480.
        out = out > (UINT64_MAX >> 7) ? UINT64_MAX : (out << 7) | (c & 0x7F);
        if (!(c & 0x80))
            return true;
    }
    return false;
}

struct OpenNote {
    std::uint32_t start = 0;
    std::uint8_t velocity = 0;
    bool open = false;
};

// Needs pos <= end <= b.size(). A cut-off event ends the loop, and the notes completed before it
// are kept.
SmfTrack readTrack(std::string const& b, std::size_t pos, std::size_t end, SmfContent& content) {
    SmfTrack track;
    std::vector<std::array<OpenNote, 128>> open(16);
    std::uint32_t tick = 0;
    int running = -1;
    while (pos < end) {
        std::uint64_t delta;
        if (!readVarLen(b, pos, end, delta))
            break;
        // `tick` never passes kMaxTick, so the subtraction cannot wrap: at 2147483600 a delta of
        // 100 exceeds the 47 left and pins the tick there.
        tick = delta >= kMaxTick - tick ? kMaxTick : tick + static_cast<std::uint32_t>(delta);
        if (pos >= end)
            break;
        int status;
        auto const first = static_cast<unsigned char>(b[pos]);
        if (first & 0x80) {
            status = first;
            running = status;
            ++pos;
        } else {
            // Running status: the byte is already data, so `pos` stays on it. Before any status
            // byte this is -1, which falls to the last branch and skips one byte.
            status = running;
        }
        std::size_t const left = end - pos;
        if (status >= 0x80 && status <= 0x9F) {
            if (left < 2)
                break;
            auto const note = static_cast<std::uint8_t>(b[pos] & 0x7F);
            auto const vel = static_cast<std::uint8_t>(b[pos + 1] & 0x7F);
            pos += 2;
            auto const ch = static_cast<std::uint8_t>(status & 0x0F);
            OpenNote& o = open[ch][note];
            // A note-on with velocity 0 counts as a note-off. A repeated note-on replaces the
            // pending start and velocity.
            if (status >= 0x90 && vel > 0) {
                o = {tick, vel, true};
            } else if (o.open) {
                track.notes.push_back({o.start, ch, note, o.velocity, tick - o.start});
                o.open = false;
            }
        } else if ((status >= 0xA0 && status <= 0xBF) || (status >= 0xE0 && status <= 0xEF)) {
            if (left < 2)
                break;
            pos += 2;
        } else if (status >= 0xC0 && status <= 0xDF) {
            if (left < 1)
                break;
            pos += 1;
        } else if (status == 0xFF) {
            if (pos >= end)
                break;
            auto const type = static_cast<unsigned char>(b[pos++]);
            std::uint64_t len;
            // A length saturated by readVarLen also fails here, before `pos` moves.
            if (!readVarLen(b, pos, end, len) || len > end - pos)
                break;
            std::size_t const data = pos;
            pos += static_cast<std::size_t>(len);
            if (type == 0x03 && len >= 1) {
                track.name = b.substr(data, static_cast<std::size_t>(len));
            } else if (type == 0x51 && len == 3) {
                std::uint32_t const us = (static_cast<std::uint32_t>(static_cast<unsigned char>(b[data])) << 16) |
                                         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[data + 1])) << 8) |
                                         static_cast<unsigned char>(b[data + 2]);
                // Microseconds per quarter note become beats per minute, rounded to three
                // decimals: 500000 gives 120, 461538 gives 130. Zero would divide by zero.
                if (us != 0)
                    content.tempo = std::round(60000000.0 / us * 1000.0) / 1000.0;
            } else if (type == 0x7F && len >= 15 && static_cast<unsigned char>(b[data]) == 0x47 &&
                       static_cast<unsigned char>(b[data + 1]) == 0x61 &&
                       static_cast<unsigned char>(b[data + 2]) == 0x11) {
                auto const note = static_cast<std::uint8_t>(b[data + 4] & 0x7F);
                auto const vel = static_cast<std::uint8_t>(b[data + 5] & 0x7F);
                std::uint64_t length = 0;
                // Low group first, unlike readVarLen: 0x60 0x03 0 0 0 gives 96 + 3 * 128 = 480.
                for (int g = 0; g < 5; ++g)
                    length |= static_cast<std::uint64_t>(b[data + 10 + g] & 0x7F) << (7 * g);
                if (vel > 0)
                    track.notes.push_back({tick, 0, note, vel, static_cast<std::uint32_t>(length)});
            }
        } else if (status == 0xF0 || status == 0xF7) {
            std::uint64_t len;
            if (!readVarLen(b, pos, end, len) || len > end - pos)
                break;
            pos += static_cast<std::size_t>(len);
        } else {
            if (left < 1)
                break;
            pos += 1;
        }
    }
    // Notes still open here are not in the list.
    return track;
}

}  // namespace

bool readSmfBytes(std::string const& b, SmfContent& content) {
    if (b.size() < 14 || b.size() >= kMaxFile || b.compare(0, 4, "MThd") != 0)
        return false;
    // Working on a copy keeps the caller's tempo when no track sets one.
    SmfContent out = content;
    out.tracks.clear();
    std::uint16_t const division =
        static_cast<std::uint16_t>((static_cast<unsigned char>(b[12]) << 8) | static_cast<unsigned char>(b[13]));
    // A set top bit marks SMPTE timing, which has no ticks per quarter note.
    out.division = division & 0x8000 ? 480 : division;
    // The header's own length field places the first track: 6 gives offset 14.
    std::uint64_t pos = 8 + static_cast<std::uint64_t>(be32(b, 4));
    while (pos + 8 <= b.size() && b.compare(static_cast<std::size_t>(pos), 4, "MTrk") == 0) {
        std::uint64_t const declared = pos + 8 + be32(b, static_cast<std::size_t>(pos) + 4);
        // A track declared longer than the file is read up to the file's end.
        std::size_t const end = static_cast<std::size_t>(std::min<std::uint64_t>(declared, b.size()));
        out.tracks.push_back(readTrack(b, static_cast<std::size_t>(pos) + 8, end, out));
        pos = end;
    }
    content = std::move(out);
    return true;
}

bool readSmfNotes(std::string const& path, SmfContent& content) {
    std::FILE* f = openRegularStream(path.c_str());
    if (!f)
        return false;
    std::string bytes;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    long const size = ok ? std::ftell(f) : -1;
    ok = ok && size >= 14 && static_cast<std::uint64_t>(size) < kMaxFile && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(size));
        // A short read fails the whole load.
        ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    std::fclose(f);
    return ok && readSmfBytes(bytes, content);
}

}  // namespace orvl
