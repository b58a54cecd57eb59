/*
 * Little-endian appenders pack sample lists into byte vectors, and WavBuilder strings those
 * together as chunks in the order of the calls, adding the RIFF head only when the whole image is
 * asked for. Separate helpers make "smpl" and "slic" bodies, to be handed to WavBuilder::chunk.
 * Nothing here checks that the fields agree, so a test can build a broken file as easily as a good
 * one. Reading back goes from a file to bytes and from bytes to a list of chunks.
 */
#pragma once
// Builds WAV files byte by byte for the tests and the fuzz seeds, so that
// every quirk (odd chunks, truncation, chunk order) can be shown in a line.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvl::test {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, as RIFF stores numbers; bits above the sixteenth are dropped, so -2, passed as
// 0xFFFFFFFE, gives FE FF.
inline void append16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void append24(Bytes& b, std::uint32_t v) {
    append16(b, v);
    b.push_back(static_cast<std::uint8_t>(v >> 16));
}
inline void append32(Bytes& b, std::uint32_t v) {
    append16(b, v);
    append16(b, v >> 16);
}

inline Bytes pcm8(std::initializer_list<int> values) {
    Bytes b;
    for (int v : values)
        b.push_back(static_cast<std::uint8_t>(v));
    return b;
}
inline Bytes pcm16(std::initializer_list<int> values) {
    Bytes b;
    for (int v : values)
        append16(b, static_cast<std::uint32_t>(v));
    return b;
}
// Takes a value as a signed number or as its 24-bit pattern: -8388608 and 0x800000 both give 00 00
// 80.
inline Bytes pcm24(std::initializer_list<int> values) {
    Bytes b;
    for (int v : values)
        append24(b, static_cast<std::uint32_t>(v));
    return b;
}
// The list is 64 bits wide so that -2147483648 and unsigned patterns up to 0xFFFFFFFF both fit
// without narrowing.
inline Bytes pcm32(std::initializer_list<std::int64_t> values) {
    Bytes b;
    for (auto v : values)
        append32(b, static_cast<std::uint32_t>(v));
    return b;
}
inline Bytes float32(std::initializer_list<float> values) {
    Bytes b;
    for (float v : values) {
        std::uint32_t u;
        // Copies the bit pattern unchanged, so NaN and infinities reach the file as they are.
        std::memcpy(&u, &v, 4);
        append32(b, u);
    }
    return b;
}

struct WavBuilder {
    Bytes body;  // everything after "WAVE"

    // A chunk; `declared` overrides the size field, `pad` adds the odd-size pad byte.
    WavBuilder& chunk(char const* id, Bytes const& bytes, std::optional<std::uint32_t> declared = {},
                      bool pad = true) {
        body.insert(body.end(), id, id + 4);
        append32(body, declared.value_or(static_cast<std::uint32_t>(bytes.size())));
        body.insert(body.end(), bytes.begin(), bytes.end());
        // Padding follows the real length, not `declared`, so a false size moves no bytes.
        if (pad && bytes.size() % 2 != 0)
            body.push_back(0);
        return *this;
    }
    WavBuilder& fmt(unsigned tag, unsigned channels, std::uint32_t rate, unsigned bits) {
        Bytes b;
        append16(b, tag);
        append16(b, channels);
        append32(b, rate);
        // Whole bytes per sample: 12 bits count as 1 and 0 bits as 0, which lets tests write
        // formats the reader must refuse.
        append32(b, rate * channels * (bits / 8));
        append16(b, channels * (bits / 8));
        append16(b, bits);
        return chunk("fmt ", b);
    }
    // WAVE_FORMAT_EXTENSIBLE with the sub-format tag at the start of the GUID.
    WavBuilder& fmtExtensible(unsigned subTag, unsigned channels, std::uint32_t rate, unsigned bits) {
        Bytes b;
        append16(b, 0xFFFE);
        append16(b, channels);
        append32(b, rate);
        append32(b, rate * channels * (bits / 8));
        append16(b, channels * (bits / 8));
        append16(b, bits);
        // 22 bytes follow this field: 2 of valid bits, 4 of channel mask and 16 of GUID, for a
        // body of 40.
        append16(b, 22);
        append16(b, bits);
        append32(b, 3);
        append16(b, subTag);
        static std::uint8_t const rest[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                              0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        b.insert(b.end(), rest, rest + 14);
        return chunk("fmt ", b);
    }
    WavBuilder& data(Bytes const& bytes, std::optional<std::uint32_t> declared = {}) {
        return chunk("data", bytes, declared);
    }

    Bytes bytes() const {
        Bytes out{'R', 'I', 'F', 'F'};
        // Counts "WAVE" and the chunks but not the 8 bytes before; a false chunk size does not
        // change it.
        append32(out, static_cast<std::uint32_t>(4 + body.size()));
        out.insert(out.end(), {'W', 'A', 'V', 'E'});
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }
    std::string save(std::filesystem::path const& path) const { return writeBytes(path, bytes()); }

    static std::string writeBytes(std::filesystem::path const& path, Bytes const& b) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<char const*>(b.data()), static_cast<std::streamsize>(b.size()));
        return path.string();
    }
};

// A "smpl" body with one loop.
inline Bytes smplLoop(std::uint32_t start, std::uint32_t end) {
    Bytes b(36, 0);
    // The loop count, at offset 28. The 24-byte loop record begins at 36, with its start at 36 + 8
    // = 44 and its end at 48.
    b[28] = 1;
    Bytes loop(24, 0);
    b.insert(b.end(), loop.begin(), loop.end());
    for (int i = 0; i < 4; ++i) {
        b[44 + i] = static_cast<std::uint8_t>(start >> (8 * i));
        b[48 + i] = static_cast<std::uint8_t>(end >> (8 * i));
    }
    return b;
}

// A "smpl" body carrying the maker's sampler data: a region (inclusive end)
// and slice pairs.
inline Bytes smplMaker(std::uint32_t regionStart, std::uint32_t regionLast,
                       std::vector<std::pair<std::uint32_t, std::uint32_t>> const& pairs) {
    Bytes data(20, 0);  // sampler data from body offset 36
    for (int i = 0; i < 4; ++i) {
        data[10 + i] = static_cast<std::uint8_t>(regionStart >> (8 * i));
        data[14 + i] = static_cast<std::uint8_t>(regionLast >> (8 * i));
    }
    for (auto [s, e] : pairs) {
        append32(data, s);
        append32(data, e);
    }
    Bytes b;
    append32(b, 0x01000047);
    // Zeroes the rest of the head, including the loop count at 28, so the sampler data follows
    // directly at 36. The region then lies at body offsets 46 and 50 and the pairs from 56.
    b.resize(32, 0);
    append32(b, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// A "slic" body: version 1, the count and 14-byte records.
inline Bytes slicBody(std::vector<std::pair<std::uint32_t, std::uint32_t>> const& records,
                      std::optional<std::uint32_t> count = {}) {
    Bytes b;
    append16(b, 1);
    append32(b, count.value_or(static_cast<std::uint32_t>(records.size())));
    for (auto [s, e] : records) {
        append32(b, s);
        append32(b, e);
        append32(b, s);
        append16(b, 0);
    }
    return b;
}

// Gives an empty vector for a file that cannot be opened.
inline Bytes readBytes(std::filesystem::path const& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The chunks of a RIFF/WAVE image in file order: identifier and body.
inline std::vector<std::pair<std::string, Bytes>> chunksOf(Bytes const& file) {
    std::vector<std::pair<std::string, Bytes>> out;
    for (std::size_t at = 12; at + 8 <= file.size();) {
        std::uint32_t const size = file[at + 4] | (file[at + 5] << 8) | (file[at + 6] << 16) |
                                   (static_cast<std::uint32_t>(file[at + 7]) << 24);
        // A body declared past the end is capped at the bytes present.
        std::size_t const end = std::min(file.size(), at + 8 + size);
        out.emplace_back(std::string(file.begin() + at, file.begin() + at + 4), Bytes(file.begin() + at + 8, file.begin() + end));
        // An odd body has a pad byte: size 3 moves on by 8 + 3 + 1 = 12.
        at += 8 + size + (size & 1);
    }
    return out;
}

}  // namespace orvl::test
