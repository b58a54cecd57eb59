/*
 * Builds small WAV files byte by byte, plays them through a FileStream and checks the samples its
 * audio side hands out. A test writes a file, calls start, then pulls blocks with mixInto, mostly
 * through listen, until the request's number turns up in done or failed. The test thread thus
 * stands in for the audio thread, except where one test runs that side on a thread of its own. The
 * expected lengths count two silent frames after the file's last one.
 */
#include "engine/FileStream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include "AllocGuard.h"
#include "TempRoots.h"
#include "WaitUntil.h"

namespace {

using orvl::FileStream;

// The cases fill this by position, so reordering the fields would silently change what they write.
// The defaults describe 16-bit mono PCM at 48 kHz.
struct WavSpec {
    std::uint16_t tag = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 48000;
    std::uint16_t bits = 16;
    bool extensible = false;
    bool oddChunkFirst = false;  // an odd-sized chunk before "fmt " (padded)
};

void put16(std::vector<unsigned char>& v, unsigned x) {
    v.push_back(static_cast<unsigned char>(x));
    v.push_back(static_cast<unsigned char>(x >> 8));
}
void put32(std::vector<unsigned char>& v, std::uint32_t x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}
void putId(std::vector<unsigned char>& v, char const* id) {
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<unsigned char>(id[i]));
}

std::string writeWav(orvl::test::TempDir const& dir, char const* name, WavSpec const& w,
                     std::vector<unsigned char> const& data) {
    std::vector<unsigned char> v;
    putId(v, "RIFF");
    // The RIFF size stays 0, so the cases that must play also require a reader that does not
    // depend on it.
    put32(v, 0);
    putId(v, "WAVE");
    if (w.oddChunkFirst) {
        putId(v, "LIST");
        // The declared size is 3 but four bytes follow, because RIFF pads odd chunks to an even
        // length. A reader skipping just 3 would look for "fmt " one byte too early.
        put32(v, 3);
        v.insert(v.end(), {'a', 'b', 'c', 0});
    }
    putId(v, "fmt ");
    // The extensible form takes 16 basic bytes, 2 for the extension's size and 22 of extension, 40
    // in all. Its own tag is the marker 0xFFFE, and the real one comes later.
    put32(v, w.extensible ? 40 : 16);
    put16(v, w.extensible ? 0xFFFE : w.tag);
    put16(v, w.channels);
    put32(v, w.rate);
    put32(v, w.rate * w.channels * (w.bits / 8u));
    put16(v, w.channels * (w.bits / 8u));
    put16(v, w.bits);
    if (w.extensible) {
        // The 22 bytes are 2 of valid bits, 4 of channel mask, 2 of real tag and 14 zeros that
        // fill the rest of the sub-format.
        put16(v, 22);
        put16(v, w.bits);
        put32(v, 0);
        put16(v, w.tag);
        v.insert(v.end(), 14, 0);
    }
    putId(v, "data");
    put32(v, static_cast<std::uint32_t>(data.size()));
    v.insert(v.end(), data.begin(), data.end());
    std::string const path = (dir / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<char const*>(v.data()),
                                                static_cast<std::streamsize>(v.size()));
    return path;
}

// No clamping, so samples must stay within -1 to 1. 0.5 becomes 16383.5, which lround takes away
// from zero to 16384, exactly half of 32768.
std::vector<unsigned char> pcm16(std::vector<float> const& samples) {
    std::vector<unsigned char> d;
    for (float x : samples)
        put16(d, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(x * 32767.0f))));
    return d;
}

// Plays the current request through the audio side, block by block, until it
// is done or failed (or the last guard passed).
struct Heard {
    std::vector<float> left, right;
    bool failed = false;
};

Heard listen(FileStream& s) {
    Heard h;
    // done and failed hold request numbers. Comparing them with the number read here keeps the end
    // of an earlier file on the same stream from ending this loop; start must have been called
    // before.
    std::int32_t const number = s.request.load();
    auto const until = std::chrono::steady_clock::now() + orvl::test::kLastGuard;
    while (std::chrono::steady_clock::now() < until) {
        if (s.failed.load() == number) {
            h.failed = true;
            break;
        }
        if (s.done.load() == number)
            break;
        float l[256] = {}, r[256] = {};
        // Only the frames taken count: the streaming thread may fall behind a block.
        int const k = s.mixInto(l, r, 256);
        h.left.insert(h.left.end(), l, l + k);
        h.right.insert(h.right.end(), r, r + k);
        if (k < 256)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return h;
}

TEST(FileStream, PlaysEverySupportedFormatAndFailsTheRest) {
    orvl::test::TempDir dir;
    struct Case {
        char const* what;
        WavSpec format;
        std::vector<unsigned char> data;
        bool plays;
        float firstLeft, firstRight;
    };
    std::vector<unsigned char> f32;
    for (float x : {0.5f, 9.0f}) {
        std::uint32_t u;
        std::memcpy(&u, &x, 4);
        put32(f32, u);
    }
    // The first frame of a playing row can be worked out by hand. 8-bit 192 gives (192 - 128) /
    // 128 = 0.5, the 24-bit bytes 00 00 C0 give -4194304 / 8388608 = -0.5, and mono sounds equally
    // on both sides. The last row has 2 bytes where a stereo 16-bit frame needs 4.
    Case const cases[] = {
        {"8-bit is unsigned", {1, 1, 48000, 8}, {192, 64}, true, 0.5f, 0.5f},
        {"16-bit stereo", {1, 2, 48000, 16}, {0x00, 0x40, 0x00, 0xC0}, true, 0.5f, -0.5f},
        {"24-bit is sign-extended", {1, 1, 48000, 24}, {0x00, 0x00, 0xC0}, true, -0.5f, -0.5f},
        {"32-bit", {1, 1, 48000, 32}, {0, 0, 0, 0x40}, true, 0.5f, 0.5f},
        {"float clamped to 8", {3, 2, 48000, 32}, f32, true, 0.5f, 8.0f},
        {"extensible 16-bit after a padded chunk", {1, 1, 48000, 16, true, true}, {0x00, 0x20}, true, 0.25f, 0.25f},
        {"three channels keep the first two", {1, 3, 48000, 16}, {0x00, 0x20, 0x00, 0x10, 0xFF, 0x7F}, true, 0.25f,
         0.125f},
        {"ADPCM", {2, 1, 48000, 4}, {1, 2, 3, 4}, false, 0, 0},
        {"12-bit", {1, 1, 48000, 12}, {1, 2}, false, 0, 0},
        {"64-bit float", {3, 1, 48000, 64}, std::vector<unsigned char>(8, 0), false, 0, 0},
        {"no channels", {1, 0, 48000, 16}, {1, 2}, false, 0, 0},
        {"empty data", {1, 1, 48000, 16}, {}, false, 0, 0},
        {"less than a frame", {1, 2, 48000, 16}, {1, 2}, false, 0, 0},
    };
    FileStream s;
    for (Case const& c : cases) {
        s.start(writeWav(dir, "x.wav", c.format, c.data), 48000);
        Heard const h = listen(s);
        EXPECT_EQ(!h.failed, c.plays) << c.what;
        if (!c.plays || h.left.empty()) {
            EXPECT_FALSE(c.plays && h.left.empty()) << c.what << ": nothing heard";
            continue;
        }
        EXPECT_FLOAT_EQ(h.left[0], c.firstLeft) << c.what;
        EXPECT_FLOAT_EQ(h.right[0], c.firstRight) << c.what;
        EXPECT_FALSE(s.active()) << c.what;
    }
    std::ofstream((dir / "text.wav").string()) << "not a wave file at all";
    for (std::string const& bad : {(dir / "text.wav").string(), (dir / "missing.wav").string()}) {
        s.start(bad, 48000);
        EXPECT_TRUE(listen(s).failed) << bad;
        EXPECT_FALSE(s.active());
    }
}

TEST(FileStream, ConvertsTheRateAtTheRightLength) {
    orvl::test::TempDir dir;
    std::vector<float> tone(44100);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * std::sin(2.0f * 3.14159265f * 441.0f * static_cast<float>(i) / 44100.0f);
    FileStream s;
    s.gain = 1.0f;
    s.start(writeWav(dir, "tone.wav", {1, 1, 44100, 16}, pcm16(tone)), 48000);
    Heard const h = listen(s);
    ASSERT_FALSE(h.failed);
    // 44100 frames at 44.1 kHz last one second, which is 48000 frames at the new rate; the
    // tolerance takes in a few extra frames at the end.
    EXPECT_NEAR(static_cast<double>(h.left.size()), 48000.0, 4.0);
    // The converted tone still follows the sine at the new rate.
    for (std::size_t i = 100; i < 47000; i += 997)
        EXPECT_NEAR(h.left[i], 0.5f * std::sin(2.0f * 3.14159265f * 441.0f * static_cast<float>(i) / 48000.0f),
                    0.003f)
            << i;

    std::vector<float> const shortClip(1000, 0.25f);  // far below a quarter second: ready at its end
    s.gain = 0.25f;
    s.start(writeWav(dir, "short.wav", {1, 1, 48000, 16}, pcm16(shortClip)), 48000);
    Heard const c = listen(s);
    ASSERT_EQ(c.left.size(), 1002u) << "at the same rate every frame, then the two silent ones";
    EXPECT_NEAR(c.left[999], 0.25f * 0.25f, 1e-4f);
    EXPECT_EQ(c.left[1000], 0.0f);
}

TEST(FileStream, ASecondPlaySwitchesAtOnceAndStopSilences) {
    orvl::test::TempDir dir;
    // Ten seconds long, so it is still playing when the second request comes. The two levels
    // differ in sign, so a leftover of the old file would show.
    std::string const a = writeWav(dir, "a.wav", {1, 1, 48000, 16}, pcm16(std::vector<float>(480000, 0.5f)));
    std::string const b = writeWav(dir, "b.wav", {1, 1, 48000, 16}, pcm16(std::vector<float>(48000, -0.25f)));
    FileStream s;
    s.start(a, 48000);
    float l[256] = {}, r[256] = {};
    orvl::test::waitUntil([&] { return s.mixInto(l, r, 256) != 0; });
    ASSERT_NEAR(l[0], 0.5f, 1e-4f);
    s.start(b, 48000);
    std::fill(l, l + 256, 0.0f);
    EXPECT_EQ(s.mixInto(l, r, 256), 0) << "the old file is not heard after the new request";
    Heard const h = listen(s);
    ASSERT_FALSE(h.left.empty());
    ASSERT_EQ(h.left.size(), 48002u);
    for (std::size_t i = 0; i < 48000; ++i)
        ASSERT_NEAR(h.left[i], -0.25f, 1e-4f) << i;

    s.start(a, 48000);
    orvl::test::waitUntil([&] { return s.mixInto(l, r, 256) != 0; });
    EXPECT_TRUE(s.active());
    s.stop();
    std::fill(l, l + 256, 0.0f);
    EXPECT_EQ(s.mixInto(l, r, 256), 0);
    EXPECT_EQ(l[0], 0.0f);
    EXPECT_FALSE(s.active());
}

TEST(FileStream, AudioSideNeverWaitsForTheMutexNorAllocates) {
    orvl::test::TempDir dir;
    FileStream s;
    s.start(writeWav(dir, "a.wav", {1, 2, 48000, 16}, pcm16(std::vector<float>(96000, 0.1f))), 48000);
    ASSERT_TRUE(orvl::test::waitUntil([&] { return s.ready.load() == s.request.load(); }));
    // With the mutex held here the streaming thread may not refill, so the 20 blocks, 5120 frames,
    // have to come from what was buffered when the request became ready.
    std::unique_lock<std::mutex> held(s.mutex);
    auto audio = std::async(std::launch::async, [&s] {
        // Set up inside the task, after std::async has made its own allocations, so the count
        // covers just the mixing.
        orvl::test::AllocGuard guard;
        float l[256] = {}, r[256] = {};
        int added = 0;
        for (int i = 0; i < 20; ++i)
            added += s.mixInto(l, r, 256) == 256 ? 1 : 0;
        return std::make_pair(added, guard.count());
    });
    ASSERT_EQ(audio.wait_for(orvl::test::kLastGuard), std::future_status::ready) << "the audio side waited";
    auto const [added, allocations] = audio.get();
    EXPECT_EQ(added, 20);
    EXPECT_EQ(allocations, 0u);
}

// A frame wider than the read size used to read 0 frames forever.
TEST(FileStream, FramesWiderThanOneReadStillPlay) {
    orvl::test::TempDir dir;
    std::uint16_t const channels = 9000;  // 36,000-byte frames at 32 bits
    std::vector<unsigned char> data;
    // Three frames of 9000 * 4 = 36000 bytes, with 0x40000000 / 2^31 = 0.5 in the first channel
    // and silence in the others.
    for (int f = 0; f < 3; ++f)
        for (int c = 0; c < channels; ++c)
            put32(data, c == 0 ? 0x40000000u : 0u);
    FileStream s;
    s.start(writeWav(dir, "wide.wav", {1, channels, 48000, 32}, data), 48000);
    Heard const h = listen(s);
    ASSERT_FALSE(h.failed);
    EXPECT_EQ(s.done.load(), s.request.load()) << "played to the end";
    ASSERT_EQ(h.left.size(), 5u);
    EXPECT_FLOAT_EQ(h.left[2], 0.5f);
}

}  // namespace
