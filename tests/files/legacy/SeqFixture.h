#pragma once
// Sequence files written out by hand for the tests: bytes from a short text
// ("FF 03 04 'Bass' 31*3": hex pairs, quoted text, a hex byte repeated), MIDI
// file heads and chunks, the chunks of a written file, and a small project.

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/legacy/ClassicFixture.h"
#include "model/Project.h"

namespace orvl::test {

inline Bytes hexBytes(std::string const& text) {
    Bytes out;
    std::size_t i = 0;
    while (i < text.size()) {
        char const c = text[i];
        if (std::isspace(static_cast<unsigned char>(c)) || c == '|') {
            ++i;
        } else if (c == '\'') {
            std::size_t const close = text.find('\'', i + 1);
            if (close == std::string::npos)
                throw std::invalid_argument("unclosed text in " + text);
            out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(i + 1),
                       text.begin() + static_cast<std::ptrdiff_t>(close));
            i = close + 1;
        } else {
            auto const byte = static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16));
            i += 2;
            std::size_t times = 1;
            if (i < text.size() && text[i] == '*') {
                std::size_t used = 0;
                times = std::stoul(text.substr(i + 1), &used);
                i += 1 + used;
            }
            out.insert(out.end(), times, byte);
        }
    }
    return out;
}

inline Bytes operator+(Bytes a, Bytes const& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes be(std::uint64_t v, int bytes) {
    Bytes out;
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return out;
}

inline Bytes smfHead(unsigned format, unsigned tracks, unsigned division) {
    return hexBytes("'MThd' 00 00 00 06") + be(format, 2) + be(tracks, 2) + be(division, 2);
}

inline Bytes mtrk(Bytes const& events) { return hexBytes("'MTrk'") + be(events.size(), 4) + events; }

// The data of each chunk of a written file, in order.
inline std::vector<Bytes> chunksOf(Bytes const& file) {
    std::vector<Bytes> out;
    std::size_t at = 14;
    while (at + 8 <= file.size()) {
        std::size_t const n = static_cast<std::size_t>(file[at + 4]) << 24 | file[at + 5] << 16 | file[at + 6] << 8 |
                              file[at + 7];
        out.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                         file.begin() + static_cast<std::ptrdiff_t>(std::min(at + 8 + n, file.size())));
        at += 8 + n;
    }
    return out;
}

// Where two byte strings first differ, for a readable failure.
inline std::string firstDifference(Bytes const& got, Bytes const& want) {
    std::size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        ++i;
    if (i == got.size() && i == want.size())
        return "";
    auto at = [](Bytes const& b, std::size_t k) { return k < b.size() ? std::to_string(b[k]) : std::string("end"); };
    return "byte " + std::to_string(i) + ": got " + at(got, i) + ", want " + at(want, i) + " (sizes " +
           std::to_string(got.size()) + " and " + std::to_string(want.size()) + ")";
}

// Two byte strings alike, or where they first differ.
#define EXPECT_BYTES(got, want) EXPECT_EQ(::orvl::test::firstDifference(got, want), "")

inline NoteEvent note(std::uint32_t tick, std::uint16_t n, std::uint8_t velocity, std::uint32_t length) {
    NoteEvent e;
    e.t = tick;
    e.n = n;
    e.v = velocity;
    e.d = length;
    return e;
}

inline AutoEvent autoEvent(std::uint32_t tick, int type, int pad, std::uint32_t target, float value) {
    AutoEvent a;
    a.t = tick;
    a.ty = static_cast<std::int8_t>(type);
    a.tg = static_cast<std::int16_t>(pad);
    a.p = target;
    a.v = value;
    return a;
}

}  // namespace orvl::test
