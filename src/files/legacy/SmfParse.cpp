/*
 * Splits a standard MIDI file into its track chunks and decodes each in one pass. parseSmf walks
 * the chunks by their stated lengths and hands each "MTrk" to parseTrack, which keeps the tick and
 * the running status, pairs note-ons with note-offs through OpenNotes and passes meta events to
 * meta and from there to makerPayload. Tempos and signatures go straight into the common SmfFile,
 * the rest into the chunk's own SmfTrack.
 */
#include "files/legacy/SmfParse.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvl {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Big-endian, without a bounds check: the caller makes sure that four bytes exist from `at` on.
std::uint32_t be32(Bytes const& b, std::uint64_t at) {
    return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
           static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

// A variable-length number; false when the chunk ends inside it. Held in 64
// bits and saturating, so a long run of continuation bytes cannot wrap.
bool readVlq(Bytes const& b, std::size_t& pos, std::size_t end, std::uint64_t& out) {
    out = 0;
    while (pos < end) {
        std::uint8_t const c = b[pos++];
        // The high group comes first: 0x81 0x00 gives 1 << 7 | 0 = 128. A saturated value stays
        // saturated to the end of the number.
        out = out > (UINT64_MAX >> 7) ? UINT64_MAX : (out << 7) | (c & 0x7F);
        if (!(c & 0x80))
            return true;
    }
    return false;
}

// 7-bit groups, least significant first.
std::uint64_t groups7(std::uint8_t const* p, int count) {
    std::uint64_t v = 0;
    for (int g = 0; g < count; ++g)
        v |= static_cast<std::uint64_t>(p[g] & 0x7F) << (7 * g);
    return v;
}

// Open notes per channel and key, oldest first. One set serves every chunk
// of a file; only the keys a chunk touched are cleared after it.
class OpenNotes {
public:
    struct Open {
        std::uint32_t tick;
        std::uint8_t velocity;
    };

    void open(int key, Open o) {
        Queue& q = queues_[static_cast<std::size_t>(key)];
        // The list is also empty once all its notes were taken, so a key can stand in touched_
        // more than once; clear() does no harm by emptying it twice.
        if (q.items.empty())
            touched_.push_back(key);
        q.items.push_back(o);
    }
    // The oldest unmatched note of the key, if any.
    bool take(int key, Open& o) {
        Queue& q = queues_[static_cast<std::size_t>(key)];
        if (q.head >= q.items.size())
            return false;
        // Moving the head spares erasing the front of the vector at each take.
        o = q.items[q.head++];
        if (q.head == q.items.size()) {
            q.items.clear();
            q.head = 0;
        }
        return true;
    }
    // Notes still open at the end of a chunk are dropped.
    void clear() {
        for (int key : touched_) {
            queues_[static_cast<std::size_t>(key)].items.clear();
            queues_[static_cast<std::size_t>(key)].head = 0;
        }
        touched_.clear();
    }

private:
    struct Queue {
        std::vector<Open> items;
        std::size_t head = 0;
    };
    // Indexed by channel * 128 + key, the channel counted from 0: key 60 on channel 2 is queue
    // 316.
    std::vector<Queue> queues_ = std::vector<Queue>(16 * 128);
    std::vector<int> touched_;
};

// `p` starts at the kind byte, so `size` must be at least 1. A note or automation payload too
// short for its fields ends in t.payloads, whose readers must therefore check sizes themselves.
void makerPayload(std::uint8_t const* p, std::size_t size, std::uint32_t tick, SmfTrack& t) {
    std::uint8_t const kind = p[0];
    if (kind == 0x11 && size > 12) {
        if (p[3] == 0)
            return;
        SmfNote n;
        n.tick = tick;
        n.note = p[2] & 0x7F;
        n.velocity = p[3];
        // Five groups carry 35 bits, of which the low 32 are kept.
        n.length = static_cast<std::uint32_t>(groups7(p + 8, 5) & 0xFFFFFFFFu);
        if (p[1] == 2 && size > 17) {
            n.ratchet = static_cast<std::uint8_t>((p[16] & 7) + 1);
            n.probability = std::min<std::uint8_t>(p[17], 100);
        }
        // A 14-bit value centred on 8192: 12288 gives 4096 * 1200 / 8192 = 600 cents, stored as
        // 6.0 semitones. The centre leaves `tune` at its value for none.
        int const v = (p[7] & 0x7F) * 128 + (p[6] & 0x7F);
        if (p[5] == 1 && v != 8192)
            n.tune = std::roundf(static_cast<float>(v - 8192) * 1200.0f / 8192.0f) / 100.0f;
        t.notes.push_back(n);
    } else if (kind == 0x14 && size > 13) {
        t.automation.push_back({tick, Bytes(p, p + size)});
    } else {
        t.payloads.emplace_back(p, p + size);
    }
}

void meta(std::uint8_t type, std::uint8_t const* d, std::size_t size, std::uint32_t tick, SmfTrack& t,
          std::uint32_t& endOfTrack, SmfFile& file) {
    switch (type) {
    case 0x03: t.name.assign(reinterpret_cast<char const*>(d), std::find(d, d + size, 0) - d); break;
    case 0x01: t.texts.emplace_back(reinterpret_cast<char const*>(d), size); break;
    case 0x2F: endOfTrack = tick; break;
    case 0x51:
        if (size == 3) {
            // Microseconds per quarter note to beats per minute, rounded to three decimals: 500000
            // gives 120, 461538 gives 130. Zero would divide by zero and is skipped.
            std::uint32_t const us = static_cast<std::uint32_t>(d[0]) << 16 | d[1] << 8 | d[2];
            if (us != 0)
                file.tempos.push_back({tick, std::round(60000000.0 / us * 1000.0) / 1000.0});
        }
        break;
    case 0x58:
        // The denominator is stored as a power of two: 3 means 8. The cap keeps it at 64 or less.
        if (size >= 2)
            file.signatures.push_back({tick, d[0], 1 << std::min<int>(d[1], 6)});
        break;
    case 0x7F:
        // At least one byte must follow the two id bytes, so that each payload has a kind byte.
        if (size >= 3 && d[0] == 0x47 && d[1] == 0x61)
            makerPayload(d + 2, size - 2, tick, t);
        else if (size > 4 && std::memcmp(d, "MSpt", 4) == 0 && d[4] >= 1 && d[4] <= 3)
            t.port = d[4];
        break;
    default: break;
    }
}

SmfTrack parseTrack(Bytes const& b, std::size_t pos, std::size_t end, SmfFile& file, OpenNotes& open) {
    SmfTrack t;
    std::uint32_t tick = 0;
    std::uint32_t endOfTrack = 0;
    int running = -1;
    while (pos < end) {
        std::uint64_t delta;
        if (!readVlq(b, pos, end, delta) || pos >= end)
            break;
        // Compared by subtraction, so the sum cannot wrap; the tick stops at kSmfMaxTick.
        tick = delta >= kSmfMaxTick - tick ? kSmfMaxTick : tick + static_cast<std::uint32_t>(delta);
        int status;
        if (b[pos] & 0x80) {
            status = b[pos++];
            // Statuses from 0xF0 up leave the running status alone, so channel data can go on
            // after a meta event without repeating it.
            if (status < 0xF0)
                running = status;
        } else if (running >= 0) {
            status = running;  // the byte is the event's first data byte
        } else {
            ++pos;  // a data byte with nothing to belong to
            continue;
        }
        int const kind = status & 0xF0;
        if (status < 0xF0) {
            std::size_t const need = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
            if (end - pos < need)
                break;
            std::uint8_t const d1 = b[pos] & 0x7F;
            std::uint8_t const d2 = need == 2 ? b[pos + 1] & 0x7F : 0;
            pos += need;
            if (kind == 0x80 || kind == 0x90) {
                int const key = (status & 0x0F) * 128 + d1;
                OpenNotes::Open o;
                // A note-on with velocity 0 counts as a note-off. A pair is stored when it closes,
                // so t.notes is not in order of start.
                if (kind == 0x90 && d2 != 0)
                    open.open(key, {tick, d2});
                else if (open.take(key, o))
                    t.notes.push_back({o.tick, tick - o.tick, d1, o.velocity, 1, 100, -1000.0f});
            } else {
                t.channelEvents.push_back({tick, static_cast<std::uint8_t>(status), d1, d2});
            }
        } else if (status == 0xF0 || status == 0xF7) {
            std::uint64_t length;
            if (!readVlq(b, pos, end, length) || length > end - pos)
                break;
            pos += static_cast<std::size_t>(length);
        } else if (status == 0xFF) {
            if (pos >= end)
                break;
            std::uint8_t const type = b[pos++];
            std::uint64_t length;
            if (!readVlq(b, pos, end, length))
                break;
            // Meta data running past the chunk is cut to what is left, while a system exclusive
            // message doing so ends the chunk.
            std::size_t const size = static_cast<std::size_t>(std::min<std::uint64_t>(length, end - pos));
            meta(type, b.data() + pos, size, tick, t, endOfTrack, file);
            pos += size;
        } else {
            if (pos >= end)
                break;
            ++pos;  // system common and real-time bytes take the byte after them along
        }
    }
    open.clear();
    t.endTick = std::max(endOfTrack, tick);
    return t;
}

}  // namespace

SmfFile parseSmf(std::vector<std::uint8_t> const& b) {
    SmfFile file;
    if (b.size() < 14)
        return file;
    std::uint16_t const division = static_cast<std::uint16_t>(b[12] << 8 | b[13]);
    // With the top bit set the division counts time-code frames, not ticks per quarter note; that
    // and zero fall back to 96.
    file.division = (division & 0x8000) || division == 0 ? 96 : division;
    OpenNotes open;
    std::uint64_t const n = b.size();
    // The header's stated length is honoured, so a longer header is stepped over whole.
    std::uint64_t pos = 8 + std::uint64_t{be32(b, 4)};
    while (pos + 8 <= n) {
        // Added in 64 bits, so a huge length cannot wrap, and cut at the end of the file. `end` is
        // at least pos + 8, so each turn moves forward.
        std::uint64_t const end = std::min<std::uint64_t>(pos + 8 + be32(b, pos + 4), n);
        if (std::memcmp(b.data() + pos, "MTrk", 4) == 0)
            file.tracks.push_back(parseTrack(b, static_cast<std::size_t>(pos + 8), static_cast<std::size_t>(end),
                                             file, open));
        pos = end;
    }
    return file;
}

}  // namespace orvl
