/*
 * Builds .snd files byte by byte, reads them back as audio and header values, and checks written
 * files both as raw bytes and through the reader. A header helper makes the fixed part, operator+
 * appends the sample data, and the fixture stores the result under a new name in its own temporary
 * folder. Multi-byte numbers are stored low byte first. The helpers write at fixed offsets, so a
 * header has to have its full size before its fields are set.
 */
#include "files/legacy/Snd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "TempRoots.h"

namespace orvl {
namespace {

using Bytes = std::vector<unsigned char>;
using test::TempDir;

// The low byte comes first. The vector is not grown, so both bytes have to lie inside it already.
void put16(Bytes& b, std::size_t at, unsigned v) {
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}
void put32(Bytes& b, std::size_t at, unsigned v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// A header of form 2, 130 or 4 with its name, stereo flag and frame count.
Bytes header(int form, unsigned frames, bool stereo = false, char const* name = "KICK") {
    // Sample data starts right behind the header, so the size has to be exact. Form 4 has 4 bytes
    // more, with the rate in the last two; it stays 0 here, which reads as 44100.
    Bytes h(form == 4 ? 42 : 38, 0);
    h[0] = 1;
    h[1] = static_cast<unsigned char>(form);
    // The name is padded with blanks, not zeros, and may take 16 characters at most; longer ones
    // would run into the level at byte 19.
    std::memset(&h[2], ' ', 16);
    std::memcpy(&h[2], name, std::strlen(name));
    h[19] = 100;
    h[21] = stereo ? 1 : 0;
    put32(h, 30, frames);
    return h;
}

Bytes form1(unsigned frames, unsigned start40, unsigned end40) {
    // Form 1 has its own layout: the frame count is at 19 instead of 30, and start and end are
    // 16-bit counts of 40 frames. The name is closed by a zero byte instead of being padded.
    Bytes h(39, 0);
    h[0] = 1;
    h[1] = 1;
    std::memcpy(&h[2], "OLD", 3);
    put32(h, 19, frames);
    put16(h, 23, start40);
    put16(h, 25, end40);
    h[31] = 80;
    h[32] = 0xF6;  // -10
    return h;
}

Bytes operator+(Bytes a, Bytes const& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class SndFiles : public ::testing::Test {
protected:
    // The counter gives each call a new file, so one test can hold several. The stream is a
    // temporary and closes at the end of its statement, so the bytes are written out before the
    // path is returned.
    std::string file(Bytes const& bytes) {
        std::string const path = (dir / ("f" + std::to_string(++count) + ".snd")).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<char const*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    TempDir dir;
    int count = 0;
};

// Stereo needs 2 x 2 x 2 = 8 bytes for two frames. Packed data puts two values in 3 bytes; form
// 130 stores a single last value in 2, so 3 values take 5 bytes, while form 1 stores whole pairs
// and takes 6.
TEST_F(SndFiles, SizesAndFormsAreCheckedBeforeAnyData) {
    struct Case {
        char const* what;
        Bytes bytes;
        bool ok;
    };
    Bytes rate3999 = header(4, 1) + Bytes{0, 0};
    put16(rate3999, 40, 3999);
    Bytes bad0 = header(2, 1) + Bytes{0, 0};
    bad0[0] = 2;
    Case const cases[] = {
        {"form 4, no frames", header(4, 0), false},
        {"form 4, one mono frame short", header(4, 1) + Bytes{0}, false},
        {"form 4, one mono frame", header(4, 1) + Bytes{0, 0}, true},
        {"form 2, stereo short", header(2, 2, true) + Bytes(7, 0), false},
        {"form 2, stereo", header(2, 2, true) + Bytes(8, 0), true},
        {"form 130, 3 values short", header(130, 3) + Bytes(4, 0), false},
        {"form 130, 3 values", header(130, 3) + Bytes(5, 0), true},
        {"form 1, 3 frames short", form1(3, 0, 0) + Bytes(5, 0), false},
        {"form 1, 3 frames", form1(3, 0, 0) + Bytes(6, 0), true},
        {"form 3", [] { Bytes b = header(2, 1) + Bytes{0, 0}; b[1] = 3; return b; }(), false},
        {"first byte 2", bad0, false},
        {"37 bytes", Bytes(37, 1), false},
        {"rate 3999", rate3999, true},
    };
    for (Case const& c : cases) {
        SampleAudio audio;
        // 7 is no rate the reader would set, so it shows whether a refused file touched the audio.
        audio.rate = 7;
        EXPECT_EQ(snd::read(file(c.bytes), audio), c.ok) << c.what;
        if (!c.ok) {
            EXPECT_EQ(audio.rate, 7u) << c.what << ": left as it was";
        }
        // The layout check has to agree with the full read on which files are accepted.
        std::FILE* f = std::fopen(file(c.bytes).c_str(), "rb");
        snd::Layout layout;
        EXPECT_EQ(snd::layoutOf(f, layout), c.ok) << c.what;
        std::fclose(f);
    }
}

TEST_F(SndFiles, RatesOfForm4) {
    // A rate under 4000 is replaced by 44100 and does not make the file fail; 4000 itself is kept.
    for (auto [field, rate] : {std::pair{3999u, 44100u}, {4000u, 4000u}, {22050u, 22050u}, {0u, 44100u}}) {
        Bytes b = header(4, 1) + Bytes{0, 0};
        put16(b, 40, field);
        SampleAudio audio;
        ASSERT_TRUE(snd::read(file(b), audio));
        EXPECT_EQ(audio.rate, rate) << field;
    }
}

TEST_F(SndFiles, PlanarDataReadsAsInterleavedFrames) {
    // Left 1, 2, 3 then right -1, -2, -3 (in units of 1/32768).
    Bytes data;
    for (int v : {1, 2, 3, -1, -2, -3})
        data.push_back(static_cast<unsigned char>(v & 0xFF)), data.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
    Bytes b = header(2, 3, true, "STEREO LOOP") + data;
    b[20] = 0xEC;  // tune -20
    put32(b, 22, 1);
    put32(b, 26, 2);
    SampleAudio audio;
    snd::Info info;
    ASSERT_TRUE(snd::read(file(b), audio, &info));
    EXPECT_EQ(audio.channels, 2);
    EXPECT_EQ(audio.rate, 44100u);
    float const u = 1.0f / 32768;
    // Frame by frame the two halves are woven together: the first left value, then the first right
    // one.
    EXPECT_EQ(audio.data, (std::vector<float>{u, -u, 2 * u, -2 * u, 3 * u, -3 * u}));
    EXPECT_EQ(info.form, 2);
    EXPECT_EQ(info.name, "STEREO LOOP");
    EXPECT_EQ(info.tune, -20);
    EXPECT_EQ(info.level, 100);
    EXPECT_EQ(info.start, 1u);
    EXPECT_EQ(info.end, 2u);
}

// The low four bits of the middle byte belong to the first value and the high four to the second.
// Form 130 is form 2 with bit 7 set for packed data, so the info reports 2.
TEST_F(SndFiles, PackedValuesAndTheShortLastPair) {
    // 3 mono values: bytes 80 0F 7F make -2048 + 15 and 2032 + 0; the third
    // takes 10 02 only: 16 * 16 + 2.
    SampleAudio audio;
    snd::Info info;
    ASSERT_TRUE(snd::read(file(header(130, 3) + Bytes{0x80, 0x0F, 0x7F, 0x10, 0x02}), audio, &info));
    EXPECT_EQ(info.form, 2);
    EXPECT_EQ(audio.data, (std::vector<float>{-0.99267578125f, 0.9921875f, 258.0f / 2048}));

    // Form 1, 3 frames at 40 kHz, with its 40-frame start and end units.
    ASSERT_TRUE(snd::read(file(form1(3, 0, 0) + Bytes{0x80, 0x0F, 0x7F, 0x10, 0x02, 0x00}), audio, &info));
    EXPECT_EQ(audio.rate, 40000u);
    EXPECT_EQ(audio.channels, 1);
    EXPECT_EQ(audio.data.size(), 3u);
    EXPECT_EQ(info.form, 1);
    EXPECT_EQ(info.name, "OLD");
    EXPECT_EQ(info.level, 80);
    EXPECT_EQ(info.tune, -10);
    EXPECT_EQ(info.end, 0u);

    // The end is 2 x 40 = 80, before the start, and so becomes 0. With the start at 40, in the
    // next read, the same 80 is kept.
    ASSERT_TRUE(snd::read(file(form1(100, 5, 2) + Bytes(150, 0)), audio, &info));
    EXPECT_EQ(info.start, 99u);  // 200 frames in: held to the last frame
    EXPECT_EQ(info.end, 0u);
    ASSERT_TRUE(snd::read(file(form1(100, 1, 2) + Bytes(150, 0)), audio, &info));
    EXPECT_EQ(info.start, 40u);
    EXPECT_EQ(info.end, 80u);
}

// A name that fills all 17 bytes has no zero byte behind it, so the reader has to stop by count.
// Blanks at the front stay, unlike in trimField.
TEST(SndNames, NameField) {
    struct Case {
        char const* field;  // 17 bytes
        char const* name;
    };
    Case const cases[] = {{"KICK             ", "KICK"},
                          {"BIG KICK\0xxxxxxxx", "BIG KICK"},
                          {"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPQ"},
                          {"  A B            ", "  A B"}};
    for (Case const& c : cases)
        EXPECT_EQ(snd::nameField(reinterpret_cast<unsigned char const*>(c.field)), c.name);
}

// Four channels cannot be stored, so only the first is written and the nines must not appear: 3
// frames of 2 bytes follow the 42-byte header. Form 1 is written as form 4, and values out of
// range are held: level 300 to 200, tune -500 to -120, beats 0 to 1.
TEST_F(SndFiles, WrittenFilesReadBack) {
    SampleAudio quad;
    quad.channels = 4;
    quad.rate = 22050;
    quad.data = {1.5f, 9, 9, 9, -1.5f, 9, 9, 9, 0.5f, 9, 9, 9};
    snd::Info info;
    info.form = 1;
    info.name = "ABCDEFGHIJKLMNOPQRST";
    info.level = 300;
    info.tune = -500;
    info.beats = 0;
    std::string const path = (dir / "out.snd").string();
    ASSERT_TRUE(snd::write(path, quad, info));
    std::ifstream in(path, std::ios::binary);
    Bytes const b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(b.size(), 42u + 6);
    EXPECT_EQ(b[1], 4);
    EXPECT_EQ(std::string(b.begin() + 2, b.begin() + 18), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(b[19], 200);
    EXPECT_EQ(static_cast<signed char>(b[20]), -120);
    EXPECT_EQ(b[21], 0);
    EXPECT_EQ(b[39], 1);
    EXPECT_EQ(b[40] | b[41] << 8, 22050);
    EXPECT_EQ(b[26] | b[27] << 8, 3);  // end 0 is written as the frame count
    Bytes const pcm(b.begin() + 42, b.end());
    // Samples are held to -1 and 1 and multiplied by 32767, so 0.5 gives 16383.5 and rounds to
    // 16384.
    EXPECT_EQ(pcm, (Bytes{0xFF, 0x7F, 0x01, 0x80, 0x00, 0x40}));  // 32767, -32767, 16384 (rounded up)

    SampleAudio stereo;
    stereo.channels = 2;
    stereo.data = {0.25f, -0.25f, std::nanf(""), 1.0f};
    info.form = 2;
    ASSERT_TRUE(snd::write(path, stereo, info));
    SampleAudio back;
    snd::Info backInfo;
    ASSERT_TRUE(snd::read(path, back, &backInfo));
    EXPECT_EQ(backInfo.form, 2);
    EXPECT_EQ(back.rate, 44100u);
    EXPECT_EQ(back.channels, 2);
    // Writing scales by 32767 and reading by 32768, so 1.0 comes back slightly lower. A NaN is
    // written as silence.
    EXPECT_EQ(back.data, (std::vector<float>{8192.0f / 32768, -8192.0f / 32768, 0.0f, 32767.0f / 32768}));
    EXPECT_EQ(backInfo.name, "ABCDEFGHIJKLMNOP");
    // No partly written file may stay beside the finished one.
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
}

// The parent folder does not exist, so the write has to fail without creating it or leaving
// anything else behind.
TEST_F(SndFiles, AFailedWriteLeavesTheOldFile) {
    std::string const path = (dir / "missing" / "x.snd").string();
    SampleAudio a;
    a.data = {0.1f};
    EXPECT_FALSE(snd::write(path, a, snd::Info{}));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace orvl
