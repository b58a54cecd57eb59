/*
 * Checks the files made by writeSampleWav, writeWav16, writeWav24 and makeSlicChunk, byte by byte
 * or through readWav. writeSampleWav has three ways to go, and the tests tell them apart from
 * outside: it leaves the target alone when that is the unchanged source, copies the source's
 * chunks with a new "slic" chunk when the audio still matches, or encodes from memory at the depth
 * asked for. Chunks such as "smpl" survive only a copy, and a new inode or time shows a rewrite.
 * Failure tests cover both ways of writing, which use different temporary names.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <random>

#include "TempRoots.h"
#include "WavFixture.h"
#include "files/Wav.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::WavBuilder;

std::uint32_t u32At(Bytes const& b, std::size_t at) {
    // Little-endian; the top byte is widened first because shifting a value of 128 or more by 24
    // would not fit an int. Four bytes must exist from `at` on.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::vector<std::int32_t> pcmValues(Bytes const& data, unsigned bytes) {
    std::vector<std::int32_t> out;
    for (std::size_t i = 0; i + bytes <= data.size(); i += bytes) {
        std::uint32_t u = 0;
        for (unsigned k = 0; k < bytes; ++k)
            u |= static_cast<std::uint32_t>(data[i + k]) << (8 * k);
        // Moves the sample's sign bit to bit 31 and back down, so it is extended: 0x8001 in 2
        // bytes becomes 0x80010000 and then -32767.
        out.push_back(static_cast<std::int32_t>(u << (32 - 8 * bytes)) >> (32 - 8 * bytes));
    }
    return out;
}

// Gives the first chunk with this identifier. A missing chunk and an empty one look the same, an
// empty vector.
Bytes chunkBody(Bytes const& file, char const* id) {
    for (auto const& [name, body] : test::chunksOf(file))
        if (name == id)
            return body;
    return {};
}

std::vector<std::string> chunkIds(Bytes const& file) {
    std::vector<std::string> ids;
    for (auto const& c : test::chunksOf(file))
        ids.push_back(c.first);
    return ids;
}

// The identity of a file on disk: a rewrite through a rename changes the inode.
struct FileStamp {
    ino_t inode = 0;
    // In nanoseconds, so that a rewrite in place within the same second can show too.
    std::int64_t mtime = 0;
    bool operator==(FileStamp const&) const = default;
};
FileStamp stampOf(std::string const& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return {st.st_ino, static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Encoding writes through a ".part" file and copying through a ".tmp" file next to the target;
// both must be gone afterwards.
bool leftTemporaries(fs::path const& folder) {
    for (auto const& e : fs::directory_iterator(folder)) {
        std::string const name = e.path().filename().string();
        if (name.ends_with(".part") || name.ends_with(".tmp"))
            return true;
    }
    return false;
}

class WavWrite : public ::testing::Test {
protected:
    test::TempDir dir;

    std::string path(char const* name) const { return (dir / name).string(); }
    static SampleAudio read(std::string const& p) {
        SampleAudio a;
        EXPECT_TRUE(readWav(p, a)) << p;
        return a;
    }
    // A 3000-frame mono sample with three slices, made in memory.
    static std::pair<Sample, SampleAudio> slicedSample() {
        SampleAudio audio;
        // No source path is set, so writeSampleWav has nothing to copy and must encode.
        audio.data.assign(3000, 0.25f);
        Sample s;
        s.slices = {0, 1000, 2000};
        return {s, audio};
    }
    // A 16-bit source file with chunks the writer does not know, read back.
    std::string sourceWith(WavBuilder const& wav, char const* name = "source.wav") {
        // Two calls with the same name in one test replace the file, which some tests use to
        // change the source behind audio already read.
        return wav.save(dir / name);
    }
};

TEST(WavSlicChunk, LaysOutOneRecordPerSlice) {
    EXPECT_EQ(makeSlicChunk({}, 100), (Bytes{1, 0, 0, 0, 0, 0}));
    // An end at the frame count is stored as the last frame, 3000 as 2999; the inner ends stay as
    // they are.
    EXPECT_EQ(makeSlicChunk({{0, 1000}, {1000, 2000}, {2000, 3000}}, 3000),
              test::slicBody({{0, 1000}, {1000, 2000}, {2000, 2999}}));
    EXPECT_EQ(makeSlicChunk({{5, 9}}, 0), test::slicBody({{5, 9}}));  // no frame count: the end as given
    // Only the low 32 bits are stored.
    EXPECT_EQ(makeSlicChunk({{0x100000005ull, 0x100000009ull}}, 0), test::slicBody({{5, 9}}));
}

TEST_F(WavWrite, EncodesSixteenBitsWithTheSliceChunkBeforeTheData) {
    auto [sample, audio] = slicedSample();
    ASSERT_TRUE(writeSampleWav(sample, audio, path("out.wav"), true));
    Bytes const file = test::readBytes(path("out.wav"));
    // 36 is "WAVE", the 24-byte format chunk and the 8-byte data header; 6000 is 3000 samples of 2
    // bytes; 48 is the 6-byte slice head and three records of 14. The file is 8 longer, for "RIFF"
    // and this size.
    EXPECT_EQ(u32At(file, 4), 36u + 6000 + 8 + 48);
    EXPECT_EQ(file.size(), 8u + 36 + 6000 + 8 + 48);
    EXPECT_EQ(chunkIds(file), (std::vector<std::string>{"fmt ", "slic", "data"}));
    Bytes const fmt = chunkBody(file, "fmt ");
    // 44100 is 0xAC44 and the byte rate 88200 is 0x15888, both low byte first.
    EXPECT_EQ(fmt, (Bytes{1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0}));
    EXPECT_EQ(chunkBody(file, "slic"), test::slicBody({{0, 1000}, {1000, 2000}, {2000, 2999}}));
    EXPECT_EQ(chunkBody(file, "data").size(), 6000u);

    SampleAudio const back = read(path("out.wav"));
    Sample again;
    takeWavSlices(again, back);
    EXPECT_EQ(again.slices, sample.slices);
    EXPECT_TRUE(again.sliceEnds.empty());  // the clamped last end still runs to the end
}

TEST_F(WavWrite, TwentyFourBitsPadOddData) {
    float const three[] = {0.5f, -0.5f, 0.0f};
    ASSERT_TRUE(writeWav24(path("odd.wav"), three, 3, 1, 48000));
    Bytes const file = test::readBytes(path("odd.wav"));
    // Three samples of 3 bytes are 9, so one pad byte follows. The RIFF size counts it and the
    // data size at offset 40 does not.
    EXPECT_EQ(u32At(file, 4), 36u + 9 + 1);
    EXPECT_EQ(file.size(), 8u + 36 + 9 + 1);
    EXPECT_EQ(file.back(), 0);
    EXPECT_EQ(u32At(file, 40), 9u);
    EXPECT_EQ(chunkIds(file), (std::vector<std::string>{"fmt ", "data"}));
}

// Values are limited to -1 to 1, multiplied by 32767 or 8388607 and cut towards zero: 0.49999 *
// 32767 is about 16383.2 and gives 16383. Full scale is the same both ways, so -1 gives -32767 and
// not -32768. Infinity becomes 0 like NaN and is not limited to 1.
TEST_F(WavWrite, TruncatesWithoutDither) {
    float const inf = std::numeric_limits<float>::infinity();
    std::vector<float> const in{1.5f, -1.5f, NAN, 0.49999f, -1.0f, inf, -inf, -0.49999f};
    ASSERT_TRUE(writeWav16(path("a.wav"), in.data(), in.size(), 1, 44100));
    ASSERT_TRUE(writeWav24(path("b.wav"), in.data(), in.size(), 1, 44100));
    EXPECT_EQ(pcmValues(chunkBody(test::readBytes(path("a.wav")), "data"), 2),
              (std::vector<std::int32_t>{32767, -32767, 0, 16383, -32767, 0, 0, -16383}));
    EXPECT_EQ(pcmValues(chunkBody(test::readBytes(path("b.wav")), "data"), 3),
              (std::vector<std::int32_t>{8388607, -8388607, 0, 4194219, -8388607, 0, 0, -4194219}));
}

// Decoding divides by 2^15 (2^23) and encoding multiplies by 2^15 - 1
// (2^23 - 1), so a value read from a file and written again loses exactly one
// step towards zero, and a float written and read back is within two steps.
TEST_F(WavWrite, RoundTripsWithinOneStepOfTheFormat) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> in(4099 * 2);
    for (float& x : in)
        x = dist(rng);
    in[0] = 1.0f;
    in[1] = -1.0f;
    struct Format {
        bool sixteen;
        double step;
        unsigned bytes;
    } const formats[] = {{true, 1.0 / 32768, 2}, {false, 1.0 / 8388608, 3}};
    for (auto const& f : formats) {
        std::string const first = path(f.sixteen ? "1-16.wav" : "1-24.wav");
        std::string const second = path(f.sixteen ? "2-16.wav" : "2-24.wav");
        // A call through a pointer has no default arguments, so the last one is passed as nullptr.
        auto const write = f.sixteen ? writeWav16 : writeWav24;
        ASSERT_TRUE(write(first, in.data(), in.size() / 2, 2, 44100, nullptr));
        SampleAudio const once = read(first);
        ASSERT_EQ(once.data.size(), in.size());
        // Truncation costs up to a step, the smaller decode scale up to another.
        for (std::size_t i = 0; i < in.size(); ++i)
            ASSERT_LT(std::abs(static_cast<double>(once.data[i]) - in[i]), (1.0 + std::abs(in[i])) * f.step) << i;

        ASSERT_TRUE(write(second, once.data.data(), once.frames(), 2, 44100, nullptr));
        auto const a = pcmValues(chunkBody(test::readBytes(first), "data"), f.bytes);
        auto const b = pcmValues(chunkBody(test::readBytes(second), "data"), f.bytes);
        for (std::size_t i = 0; i < a.size(); ++i) {
            // 16384 is read as 0.5 and written as 0.5 * 32767 = 16383.5, cut to 16383; 1 becomes
            // 0, and 0 stays.
            std::int32_t const shrink = a[i] > 0 ? 1 : a[i] < 0 ? -1 : 0;
            ASSERT_EQ(b[i], a[i] - shrink) << i;
        }
    }
}

// No slices, the file's own slices, and those with another link setting all count as unchanged.
// The depth makes no difference either: asking for 24 bits does not re-encode a 16-bit source. The
// stamp shows that the file was not even replaced by an equal one.
TEST_F(WavWrite, LeavesAnUnchangedSourceAlone) {
    std::string const src = sourceWith(WavBuilder()
                                           .fmt(1, 1, 44100, 16)
                                           .chunk("slic", test::slicBody({{0, 2}, {2, 4}}))
                                           .data(test::pcm16({1, 2, 3, 4, 5}))
                                           .chunk("smpl", test::smplLoop(1, 3))
                                           .chunk("LIST", {7, 7, 7}));
    Bytes const before = test::readBytes(src);
    FileStamp const stamp = stampOf(src);
    SampleAudio const audio = read(src);

    Sample none;
    Sample same;
    takeWavSlices(same, audio);
    Sample sameButThru = same;
    sameButThru.sliceLink = Sample::SliceLink::Thru;
    for (Sample const* s : {&none, &same, &sameButThru}) {
        EXPECT_TRUE(writeSampleWav(*s, audio, src, true));
        EXPECT_TRUE(writeSampleWav(*s, audio, src, false));
        EXPECT_EQ(stampOf(src), stamp);
        EXPECT_EQ(test::readBytes(src), before);
    }
    EXPECT_FALSE(leftTemporaries(dir.path()));
}

// The new chunk takes the place of the first "slic" before the data; if there is none there, it
// goes right before the data. Other "slic" chunks are dropped, so two become one, and one that
// stood after the data moves forward.
TEST_F(WavWrite, ReplacesOnlyTheSliceChunkWhenTheSlicesChanged) {
    Bytes const audio16 = test::pcm16({1, 2, 3, 4, 5, 6, 7, 8});
    Bytes const list{1, 2, 3};
    Bytes const smpl = test::smplLoop(1, 5);
    Bytes const oldSlic = test::slicBody({{0, 4}});
    // The first slice ends at the next start, 2; the last runs to frame 8, stored as 7.
    Bytes const newSlic = test::slicBody({{0, 2}, {2, 7}});
    struct Case {
        char const* name;
        WavBuilder source;
        std::vector<std::string> wantIds;
    } const cases[] = {
        {"before the data", WavBuilder().fmt(1, 1, 8000, 16).chunk("LIST", list).chunk("slic", oldSlic).data(audio16).chunk("smpl", smpl),
         {"fmt ", "LIST", "slic", "data", "smpl"}},
        {"after the data", WavBuilder().fmt(1, 1, 8000, 16).chunk("LIST", list).data(audio16).chunk("slic", oldSlic).chunk("smpl", smpl),
         {"fmt ", "LIST", "slic", "data", "smpl"}},
        {"none", WavBuilder().fmt(1, 1, 8000, 16).chunk("LIST", list).data(audio16).chunk("smpl", smpl),
         {"fmt ", "LIST", "slic", "data", "smpl"}},
        {"two before the data", WavBuilder().fmt(1, 1, 8000, 16).chunk("slic", oldSlic).chunk("LIST", list).chunk("slic", oldSlic).data(audio16),
         {"fmt ", "slic", "LIST", "data"}},
    };
    for (auto const& c : cases) {
        std::string const src = sourceWith(c.source);
        SampleAudio const audio = read(src);
        Sample s;
        s.slices = {0, 2};
        ASSERT_TRUE(writeSampleWav(s, audio, src, false)) << c.name;
        Bytes const out = test::readBytes(src);
        EXPECT_EQ(chunkIds(out), c.wantIds) << c.name;
        EXPECT_EQ(chunkBody(out, "slic"), newSlic) << c.name;
        EXPECT_EQ(chunkBody(out, "data"), audio16) << c.name;  // copied, not re-encoded at 24 bits
        EXPECT_EQ(chunkBody(out, "LIST"), list) << c.name;
        if (c.wantIds.back() == "smpl") {
            EXPECT_EQ(chunkBody(out, "smpl"), smpl) << c.name;
        }
        // The size field must be worked out anew, as the new slice chunk changes the length.
        EXPECT_EQ(u32At(out, 4), out.size() - 8) << c.name;
        EXPECT_FALSE(leftTemporaries(dir.path())) << c.name;
    }
}

TEST_F(WavWrite, CopiesElsewhereInTheSourceEncodingAndMendsItsChunks) {
    // 8-bit audio, an odd chunk without its pad byte at the end, declared longer than the file.
    Bytes src = WavBuilder().fmt(1, 1, 8000, 8).data(test::pcm8({10, 20, 30})).bytes();
    // "tail" declares 9 bytes but 3 are present. The copy writes the true size 3 and adds the pad
    // byte.
    src.insert(src.end(), {'t', 'a', 'i', 'l', 9, 0, 0, 0, 1, 2, 3});
    std::string const from = WavBuilder::writeBytes(dir / "src.wav", src);
    SampleAudio const audio = read(from);
    // 16 bits are asked for, but a copy stays at 8.
    ASSERT_TRUE(writeSampleWav(Sample{}, audio, path("copy.wav"), true));

    Bytes want = WavBuilder().fmt(1, 1, 8000, 8).data(test::pcm8({10, 20, 30})).chunk("tail", {1, 2, 3}).bytes();
    EXPECT_EQ(test::readBytes(path("copy.wav")), want);
    EXPECT_EQ(test::readBytes(from), src);

    // A format chunk cut off after the audio is left out: capped, it would be too short to read.
    Bytes cut = WavBuilder().fmt(1, 1, 8000, 8).data(test::pcm8({10, 20, 30})).bytes();
    cut.insert(cut.end(), {'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1});
    std::string const cutFrom = WavBuilder::writeBytes(dir / "cut.wav", cut);
    ASSERT_TRUE(writeSampleWav(Sample{}, read(cutFrom), path("cut-copy.wav"), true));
    EXPECT_EQ(chunkIds(test::readBytes(path("cut-copy.wav"))), (std::vector<std::string>{"fmt ", "data"}));
    EXPECT_EQ(read(path("cut-copy.wav")).data, read(cutFrom).data);
}

TEST_F(WavWrite, EncodesWhenTheAudioOrItsFileNoLongerMatch) {
    Bytes const smpl = test::smplLoop(1, 2);
    auto makeSource = [&](std::initializer_list<int> values) {
        return sourceWith(WavBuilder().fmt(1, 1, 8000, 16).data(test::pcm16(values)).chunk("smpl", smpl));
    };
    // An encoded file has no "smpl" chunk, so finding one proves that the chunks were copied.
    auto copied = [&](std::string const& out) { return !chunkBody(test::readBytes(out), "smpl").empty(); };

    {   // The audio was edited after it was read: encoded, at the depth asked for.
        SampleAudio audio = read(makeSource({1, 2, 3}));
        // The file on disk stays the same, so only the samples in memory tell that a copy would be
        // wrong.
        audio.data[0] = 0.5f;
        ASSERT_TRUE(writeSampleWav(Sample{}, audio, path("e16.wav"), true));
        ASSERT_TRUE(writeSampleWav(Sample{}, audio, path("e24.wav"), false));
        EXPECT_FALSE(copied(path("e16.wav")));
        // The bit depth is 2 bytes at 12 + 8 + 14 = 34; the mask removes the 2 bytes after it.
        EXPECT_EQ(u32At(test::readBytes(path("e16.wav")), 34) & 0xFFFF, 16u);
        EXPECT_EQ(u32At(test::readBytes(path("e24.wav")), 34) & 0xFFFF, 24u);
        // 0.5 * 8388607 is 4194303.5, cut to 4194303.
        EXPECT_EQ(read(path("e24.wav")).data[0], 4194303.0f / 8388608);
    }
    {   // The file was touched but still holds the audio: copied.
        std::string const src = makeSource({1, 2, 3});
        SampleAudio const audio = read(src);
        // A new time alone does not rule out a copy, as long as the samples in the file are the
        // same.
        fs::last_write_time(src, fs::last_write_time(src) + std::chrono::seconds(5));
        ASSERT_TRUE(writeSampleWav(Sample{}, audio, path("t.wav"), true));
        EXPECT_TRUE(copied(path("t.wav")));
    }
    {   // The file now holds other audio: encoded from memory.
        std::string const src = makeSource({1, 2, 3});
        SampleAudio const audio = read(src);
        // Overwrites the same source.wav, now with four samples; the output must hold the three in
        // memory.
        makeSource({1, 2, 4, 5});
        ASSERT_TRUE(writeSampleWav(Sample{}, audio, path("o.wav"), true));
        EXPECT_FALSE(copied(path("o.wav")));
        EXPECT_EQ(read(path("o.wav")).data.size(), 3u);
    }
    {   // Without a recorded size and time the file is compared in full.
        std::string const src = makeSource({1, 2, 3});
        SampleAudio audio = read(src);
        audio.sourceSize = 0;
        audio.sourceTime = 0;
        ASSERT_TRUE(writeSampleWav(Sample{}, audio, path("n1.wav"), true));
        EXPECT_TRUE(copied(path("n1.wav")));
        // Same length as before, so only comparing the samples shows the difference.
        makeSource({9, 9, 9});
        ASSERT_TRUE(writeSampleWav(Sample{}, audio, path("n2.wav"), true));
        EXPECT_FALSE(copied(path("n2.wav")));
    }
    {   // The source is gone.
        SampleAudio const audio = read(makeSource({1, 2, 3}));
        fs::remove(audio.sourcePath);
        ASSERT_TRUE(writeSampleWav(Sample{}, audio, path("g.wav"), true));
        EXPECT_FALSE(copied(path("g.wav")));
    }
    {   // A source named by the caller is trusted without the file checks.
        std::string const src = makeSource({1, 2, 3});
        SampleAudio audio = read(src);
        // Without the path in the audio, only the last argument can name the file to copy.
        audio.sourcePath.clear();
        fs::last_write_time(src, fs::last_write_time(src) + std::chrono::seconds(5));
        ASSERT_TRUE(writeSampleWav(Sample{}, audio, path("named.wav"), true, &src));
        EXPECT_TRUE(copied(path("named.wav")));
    }
}

TEST_F(WavWrite, StoresTheFilesOwnSlicesButNotTheMakers) {
    Bytes const audio(200, 0);  // 100 frames of 16-bit mono
    {   // Slices from a "slic" chunk travel into an encoded file, an end not above its start falling back.
        std::string const src = sourceWith(WavBuilder().fmt(1, 1, 8000, 16).chunk("slic", test::slicBody({{0, 30}, {40, 40}, {60, 70}})).data(audio));
        SampleAudio a = read(src);
        a.data[0] = 0.5f;  // edited: encoded
        ASSERT_TRUE(writeSampleWav(Sample{}, a, path("own.wav"), true));
        // The second end becomes the next start, 60; the last keeps its own end, 70, as it lies
        // above 60.
        EXPECT_EQ(chunkBody(test::readBytes(path("own.wav")), "slic"), test::slicBody({{0, 30}, {40, 60}, {60, 70}}));
    }
    {   // The maker's slices are not written back, neither when encoding nor as a kept chunk.
        std::string const src = sourceWith(WavBuilder().fmt(1, 1, 8000, 16).data(audio).chunk("smpl", test::smplMaker(0, 99, {{0, 50}, {50, 100}})));
        SampleAudio a = read(src);
        ASSERT_TRUE(a.slicesFromSmpl());
        Sample s;
        // Once taken into the sample, the maker's slices are the sample's own and are written as a
        // "slic" chunk; left only in the audio, as in the encode below, they are not stored. The
        // end 100 is stored as 99.
        takeWavSlices(s, a);
        ASSERT_TRUE(writeSampleWav(s, a, path("maker-copy.wav"), true));
        EXPECT_EQ(chunkBody(test::readBytes(path("maker-copy.wav")), "slic"), test::slicBody({{0, 50}, {50, 99}}));
        a.data[0] = 0.5f;
        ASSERT_TRUE(writeSampleWav(Sample{}, a, path("maker-encoded.wav"), true));
        EXPECT_EQ(chunkIds(test::readBytes(path("maker-encoded.wav"))), (std::vector<std::string>{"fmt ", "data"}));
    }
}

TEST_F(WavWrite, FailuresLeaveTheTargetAndNoTemporary) {
    // This pair has no source and goes through encoding, while `fromFile` goes through copying, so
    // the disk and folder failures are tried both ways.
    auto [sample, audio] = slicedSample();
    Bytes const old{'o', 'l', 'd'};
    std::string const target = WavBuilder::writeBytes(dir / "t.wav", old);
    std::string const copySource = WavBuilder().fmt(1, 1, 8000, 16).data(test::pcm16({1, 2})).save(dir / "src.wav");
    SampleAudio const fromFile = read(copySource);

    // The disk fills up while the temporary file is written.
    fs::create_symlink("/dev/full", target + ".part");
    EXPECT_FALSE(writeSampleWav(sample, audio, target, true));
    EXPECT_FALSE(fs::exists(fs::symlink_status(target + ".part")));
    fs::create_symlink("/dev/full", target + ".tmp");
    EXPECT_FALSE(writeSampleWav(Sample{}, fromFile, target, true));
    EXPECT_FALSE(fs::exists(fs::symlink_status(target + ".tmp")));
    EXPECT_EQ(test::readBytes(target), old);

    // The target is a folder: the rename fails.
    fs::create_directory(dir / "folder.wav");
    // The file inside shows that the folder was neither replaced nor emptied.
    fs::path const inside = dir / "folder.wav" / "keep";
    WavBuilder::writeBytes(inside, old);
    EXPECT_FALSE(writeSampleWav(sample, audio, path("folder.wav"), true));
    EXPECT_FALSE(writeSampleWav(Sample{}, fromFile, path("folder.wav"), true));
    EXPECT_EQ(test::readBytes(inside), old);

    // The target's folder is a file.
    EXPECT_FALSE(writeSampleWav(sample, audio, target + "/x.wav", true));
    EXPECT_FALSE(writeSampleWav(Sample{}, fromFile, target + "/x.wav", true));

    // Audio too long for a 32-bit RIFF size is refused before anything is read.
    float const one = 0.0f;
    // 3000000000 samples of 2 bytes are 6000000000 bytes, above the limit of 4294967295. Only one
    // float stands behind the pointer, so the length must be checked first.
    EXPECT_FALSE(writeWav16(path("huge.wav"), &one, 3000000000ull, 1, 44100));
    EXPECT_FALSE(fs::exists(path("huge.wav")));

    EXPECT_EQ(test::readBytes(target), old);
    EXPECT_FALSE(leftTemporaries(dir.path()));
}

}  // namespace
}  // namespace orvl
