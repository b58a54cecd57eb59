/*
 * Builds program images in memory and writes small sample files for tests. ClassicImage and
 * Mpc1000Image each fill a byte vector b with a complete default program when constructed; a test
 * then changes single fields through their methods, which work out the offsets, and can store b
 * with writeBytes. Numbers wider than a byte go through put16 and put32, low byte first. The
 * sample writers instead hand a generated waveform to the program's own SND and WAV writers.
 */
#pragma once
// Classic .PGM images built byte by byte from the layouts' tables (no
// machine's files exist here), and the sample files that sit beside them.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/Wav.h"
#include "files/legacy/Snd.h"
#include "model/AudioPool.h"

namespace orvl::test {

using Bytes = std::vector<std::uint8_t>;

// Low byte first: 0x1234 is stored as 34 12, and higher bits of v are dropped. The vector does not
// grow, so at + 1 must already lie inside it.
inline void put16(Bytes& b, std::size_t at, unsigned v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}
// The result is unsigned, so get32 can shift the upper half by 16 without running into a sign bit.
inline unsigned get16(Bytes const& b, std::size_t at) { return b[at] | b[at + 1] << 8; }
inline std::uint32_t get32(Bytes const& b, std::size_t at) { return get16(b, at) | get16(b, at + 2) << 16; }

// Byte offsets within a 24-byte note record.
enum NoteByte : std::size_t {
    // Byte 10 has no name because the tuning takes two bytes, 9 and 10; that is why kAttackByte is
    // set to 11 by hand.
    kSampleByte = 0, kModeByte, kVelocity1Byte, kNote1Byte, kVelocity2Byte, kNote2Byte, kOverlapByte,
    kMuteNote1Byte, kMuteNote2Byte, kTuneByte, kAttackByte = 11, kDecayByte, kDecayModeByte, kCutoffByte,
    kResonanceByte, kFilterAttackByte, kFilterDecayByte, kFilterEnvByte, kVelToLevelByte, kVelToAttackByte,
    kVelToStartByte, kVelToCutoffByte
};

// An MPC2000, MPC2000XL or MPC3000 program: every note record empty
// (sample 255 and the machines' defaults), pad k on note 35 + k.
struct ClassicImage {
    enum Kind { Mpc2000, Mpc2000xl, Mpc3000 };
    Kind kind;
    std::size_t n = 0;  // sample names of the MPC2000XL
    std::size_t m = 6;  // mixer entry size of the MPC2000
    Bytes b;

    // Images are made through these three functions, as the constructor is private. Each sets the
    // size that does not apply to its kind to 0.
    static ClassicImage mpc3000() { return ClassicImage(Mpc3000, 0, 0); }
    static ClassicImage mpc2000xl(std::size_t names) { return ClassicImage(Mpc2000xl, names, 0); }
    static ClassicImage mpc2000(std::size_t mixerEntry = 6) { return ClassicImage(Mpc2000, 0, mixerEntry); }

    // The name table has n entries of 17 bytes and pushes everything behind it back. With two
    // names that is 34, so the first note record starts at 34 + 38 = 72.
    std::size_t base() const { return 17 * n; }
    // Here k is the note minus 35, from 0 to 63. Records are 24 bytes apart on the MPC3000 and 25
    // on the other two, so note 36 of an MPC2000 starts at 2205 + 25 = 2230.
    std::size_t record(int k) const {
        switch (kind) {
        case Mpc3000: return 2752 + 24 * static_cast<std::size_t>(k);
        case Mpc2000xl: return base() + 38 + 25 * static_cast<std::size_t>(k);
        default: return 2205 + 25 * static_cast<std::size_t>(k);
        }
    }
    // Mixer entries use the same k as the records. On the MPC2000 their spacing is m, which the
    // constructor also stores in the image at 3805, right before the first entry.
    std::size_t level(int k) const {
        switch (kind) {
        case Mpc3000: return 4288 + 4 * static_cast<std::size_t>(k);
        case Mpc2000xl: return base() + 1640 + 6 * static_cast<std::size_t>(k);
        default: return 3807 + m * static_cast<std::size_t>(k);
        }
    }
    std::size_t padNote(int pad) const {
        switch (kind) {
        case Mpc3000: return 4544 + static_cast<std::size_t>(pad);
        case Mpc2000xl: return base() + 2026 + static_cast<std::size_t>(pad);
        default: return 3809 + 64 * m + static_cast<std::size_t>(pad);
        }
    }
    // Names start at 4 on the MPC2000XL because their 16-bit count sits at 2.
    std::size_t sampleName(std::size_t k) const { return (kind == Mpc2000xl ? 4 : 2) + 17 * k; }
    std::size_t programName() const {
        switch (kind) {
        case Mpc3000: return 2690;
        case Mpc2000xl: return base() + 6;
        default: return 2178;
        }
    }

    // Field `byte` of the record of note 35..98.
    std::uint8_t& at(int note, std::size_t byte) { return b[record(note - 35) + byte]; }
    // Negative tunings are stored as two's complement: -15 becomes 0xFFF1, the bytes F1 FF.
    void tune(int note, int tenths) { put16(b, record(note - 35) + kTuneByte, static_cast<std::uint16_t>(tenths)); }
    void mix(int note, int lvl, int pan) {
        b[level(note - 35)] = static_cast<std::uint8_t>(lvl);
        b[level(note - 35) + 1] = static_cast<std::uint8_t>(pan);
    }
    // Takes a pad index from 0 to 63, unlike tune and mix, which take a note from 35 to 98.
    void padOn(int pad, int note) { b[padNote(pad)] = static_cast<std::uint8_t>(note); }
    // A name field: the text padded with spaces to 16 bytes, then a 0.
    void name(std::size_t at, std::string const& text) {
        std::memset(&b[at], ' ', 16);
        // Up to 17 characters are copied, so a text of 17 or more also fills the last byte and
        // leaves the field without its closing 0.
        std::memcpy(&b[at], text.data(), std::min<std::size_t>(text.size(), 17));
        if (text.size() < 17)
            b[at + 16] = 0;
    }
    void sample(std::size_t k, std::string const& text) { name(sampleName(k), text); }

private:
    // kind, n and m are set before the body runs, which the offset methods need, and b must have
    // its full size before the first field is written. An MPC2000 image with 6-byte mixer entries
    // has 3873 + 384 = 4257 bytes.
    ClassicImage(Kind k, std::size_t names, std::size_t mixer) : kind(k), n(names), m(mixer) {
        std::size_t const size = k == Mpc3000 ? 4608 : k == Mpc2000xl ? 17 * n + 2290 : 3873 + 64 * m;
        b.assign(size, 0);
        b[0] = 7;
        b[1] = k == Mpc3000 ? 0 : k == Mpc2000xl ? 4 : 1;
        if (k == Mpc2000xl)
            put16(b, 2, static_cast<unsigned>(n));
        if (k == Mpc2000)
            put16(b, 3805, static_cast<unsigned>(m));
        for (int note = 35; note <= 98; ++note) {
            at(note, kSampleByte) = 255;
            at(note, kVelocity1Byte) = 44;
            at(note, kVelocity2Byte) = 88;
            at(note, kDecayByte) = 5;
            at(note, kCutoffByte) = 100;
            at(note, kVelToLevelByte) = 100;
            mix(note, 100, 50);
            padOn(note - 35, note);
        }
    }
};

// An MPC1000/2500 program: 64 pads without layers on notes 37.., version "1.00".
struct Mpc1000Image {
    Bytes b = Bytes(10756, 0);

    Mpc1000Image() {
        put16(b, 0, 10756);
        std::memcpy(&b[4], "MPC1000 PGM 1.00", 16);
        // The 64 pads of 164 bytes start at 24 and end at 10520, exactly where the table of pad
        // notes begins.
        for (int i = 0; i < 64; ++i) {
            for (int s = 0; s < 4; ++s) {
                // Level 100 and a range from 0 to 127. The name stays all zero, which makes the
                // layer an empty one.
                b[slot(i, s) + 17] = 100;
                b[slot(i, s) + 19] = 127;
            }
            pad(i, 143) = 100;
            pad(i, 144) = 50;
            b[10520 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(37 + i);
        }
    }
    static std::size_t padAt(int i) { return 24 + 164 * static_cast<std::size_t>(i); }
    // Four layers of 24 bytes open each pad, so fields of the pad itself start at offset 96. Layer
    // 2 of pad 1 is at 24 + 164 + 48 = 236.
    static std::size_t slot(int i, int s) { return padAt(i) + 24 * static_cast<std::size_t>(s); }
    std::uint8_t& pad(int i, std::size_t offset) { return b[padAt(i) + offset]; }
    void layer(int i, int s, std::string const& name, int level = 100, int lo = 0, int hi = 127, int cents = 0,
               int playMode = 0) {
        std::size_t const at = slot(i, s);
        // Clears the old name first, so a shorter new one leaves no tail behind. A name of 16
        // characters has no closing 0.
        std::memset(&b[at], 0, 16);
        std::memcpy(&b[at], name.data(), std::min<std::size_t>(name.size(), 16));
        b[at + 17] = static_cast<std::uint8_t>(level);
        b[at + 18] = static_cast<std::uint8_t>(lo);
        b[at + 19] = static_cast<std::uint8_t>(hi);
        put16(b, at + 20, static_cast<std::uint16_t>(cents));
        b[at + 22] = static_cast<std::uint8_t>(playMode);
    }
};

// A .SND file of form 4 (form 2 with `shortForm`) written by the landed writer.
inline void writeSnd(std::filesystem::path const& path, std::string const& headerName, std::uint64_t frames,
                     int level = 100, int tune = 0, std::uint32_t rate = 44100, std::uint16_t channels = 1,
                     snd::Info info = {}) {
    SampleAudio a;
    a.rate = rate;
    a.channels = channels;
    a.data.resize(frames * channels);
    // A repeating pattern between -0.25 and just under 0.25, the same on every run; value 10 is
    // 170 / 400 - 0.25 = 0.175.
    for (std::size_t i = 0; i < a.data.size(); ++i)
        a.data[i] = static_cast<float>((i * 37) % 200) / 400.0f - 0.25f;
    // info is the function's own copy. The name, level and tune arguments replace whatever the
    // caller set in it; its other fields are passed on.
    info.name = headerName;
    info.level = level;
    info.tune = tune;
    snd::write(path.string(), a, info);
}

inline void writeMonoWav(std::filesystem::path const& path, std::uint64_t frames, std::uint32_t rate = 44100) {
    std::vector<float> data(frames);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<float>((i * 13) % 100) / 200.0f - 0.25f;
    writeWav16(path.string(), data.data(), frames, 1, rate);
}

inline void writeBytes(std::filesystem::path const& path, Bytes const& b) {
    // Binary mode keeps bytes such as 0A from being translated on some platforms. An existing file
    // is replaced.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<char const*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline Bytes bytesOf(std::filesystem::path const& path) {
    // Reads raw bytes without skipping white space. A file that cannot be opened gives an empty
    // vector.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace orvl::test
