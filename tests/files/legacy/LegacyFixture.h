#pragma once
// Older project folders built by the tests: text files, MPC2000XL .MID files
// written by hand (conductor, track data texts, program names, notes) and
// .aps files around MPC2000XL program records.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/legacy/ClassicFixture.h"
#include "files/legacy/SeqFixture.h"

namespace orvl::test {

inline void writeTextFile(std::filesystem::path const& path, std::string const& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The text padded with blanks (or cut) to `n` bytes.
inline std::string padded(std::string text, std::size_t n) {
    text.resize(n, ' ');
    return text;
}

// One track of an MPC2000XL .MID file.
struct Mid2000Track {
    std::string name;
    int drum = 1;              // 0 a MIDI track, 1 to 4 DRUM 1 to 4
    std::string channel = "C0";  // the track data's channel pair: C0 none, E1 channel 2, F0 channel 17
    std::string program;       // a program name the track carries, "" none
    std::vector<std::uint8_t> notes;  // note numbers, one a quarter note apart
};

inline Bytes mid2000Track(Mid2000Track const& t) {
    Bytes b = hexBytes("00 FF 03 10") + hexBytes("'" + padded(t.name, 16) + "'");
    std::string const data = "TRACK DATA:00" + t.channel + "006403  000" + std::to_string(t.drum) + "07   ";
    b = b + hexBytes("00 FF 01") + Bytes{static_cast<std::uint8_t>(data.size())} + Bytes(data.begin(), data.end());
    if (!t.program.empty()) {
        Bytes p = hexBytes("47 61 10 00") + Bytes{static_cast<std::uint8_t>(t.program.size())} +
                  Bytes(t.program.begin(), t.program.end());
        b = b + hexBytes("00 FF 7F") + Bytes{static_cast<std::uint8_t>(p.size())} + p;
    }
    for (std::uint8_t n : t.notes)
        b = b + Bytes{0x00, 0x90, n, 0x64, 0x60, 0x80, n, 0x00};
    return b + hexBytes("00 FF 2F 00");
}

// A whole MPC2000XL .MID file of a 4-bar sequence at 120 BPM.
inline Bytes mid2000(std::string const& name, std::vector<Mid2000Track> const& tracks) {
    std::string const title = "MPC2000XL 1.00  " + padded(name, 16);
    Bytes conductor = hexBytes("00 FF 03") + Bytes{static_cast<std::uint8_t>(title.size())} +
                      Bytes(title.begin(), title.end()) + hexBytes("00 FF 51 03 07 A1 20 | 00 FF 2F 00");
    Bytes file = smfHead(1, static_cast<unsigned>(tracks.size() + 1), 96) + mtrk(conductor);
    for (Mid2000Track const& t : tracks)
        file = file + mtrk(mid2000Track(t));
    return file;
}

// An .aps file: `names` sample names, the drum buses' programs and the
// records (each the record's first byte and the MPC2000XL program image it
// comes from, whose note records' sample numbers are widened to 16 bits).
struct ApsBuilder {
    std::size_t n;
    Bytes b;
    explicit ApsBuilder(std::vector<std::string> const& names, std::array<int, 4> drums = {0, 0, 0, 0})
        : n(names.size()), b(17 * names.size() + 1683, 0) {
        b[0] = 0x0A;
        b[1] = 0x05;
        put16(b, 2, static_cast<unsigned>(n));
        for (std::size_t k = 0; k < n; ++k) {
            std::string const field = padded(names[k], 16);
            std::copy(field.begin(), field.end(), b.begin() + static_cast<std::ptrdiff_t>(4 + 17 * k));
        }
        for (std::size_t k = 0; k < 4; ++k)
            b[17 * n + 491 + 396 * k] = static_cast<std::uint8_t>(drums[k]);
    }
    // Appends the record of a program image of the same sample-name count;
    // `sampleOverride` replaces note record 0's sample number when not negative.
    ApsBuilder& record(int number, ClassicImage const& image, int sampleOverride = -1) {
        Bytes r(2354, 0);
        r[0] = static_cast<std::uint8_t>(number);
        std::size_t const base = 17 * n;
        std::copy_n(image.b.begin() + static_cast<std::ptrdiff_t>(6 + base), 32, r.begin() + 6);
        for (std::size_t p = 0; p < 64; ++p) {
            put16(r, 38 + 26 * p, image.b[38 + base + 25 * p]);
            std::copy_n(image.b.begin() + static_cast<std::ptrdiff_t>(39 + base + 25 * p), 24,
                        r.begin() + static_cast<std::ptrdiff_t>(40 + 26 * p));
        }
        if (sampleOverride >= 0)
            put16(r, 38, static_cast<unsigned>(sampleOverride));
        std::copy_n(image.b.begin() + static_cast<std::ptrdiff_t>(1638 + base), 652, r.begin() + 1702);
        b.insert(b.end(), r.begin(), r.end());
        return *this;
    }
};

}  // namespace orvl::test
