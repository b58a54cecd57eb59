/*
 * Writes small WAV files and checks what comes back from readWav, takeWavSlices, wavHoldsAudio and
 * the size estimate. The file tests build an image with WavBuilder, save it under a fresh number
 * in the test's folder and read it into a SampleAudio, whose samples, slices, loop and region are
 * compared with values worked out by hand. The slice test skips the files and fills a SampleAudio
 * directly. Refused files are told by the result of the read, and files cut inside their audio by
 * a separate flag.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <random>

#include "TempRoots.h"
#include "WavFixture.h"
#include "files/Wav.h"

namespace orvl {
namespace {

using test::Bytes;
using test::WavBuilder;

class WavRead : public ::testing::Test {
protected:
    test::TempDir dir;
    // Numbers the files, so that a second save in one test does not overwrite the first; the count
    // starts again at 0 with each test.
    int n = 0;

    std::string save(WavBuilder const& wav) { return wav.save(nextPath()); }
    std::string saveBytes(Bytes const& b) { return WavBuilder::writeBytes(nextPath(), b); }
    std::filesystem::path nextPath() {
        std::string name = std::to_string(n++);
        name += ".wav";
        return dir / name;
    }
    // Reads a file; `ok` is the result, `cut` whether its data was cut short.
    SampleAudio read(std::string const& path, bool* ok = nullptr, bool* cut = nullptr) {
        SampleAudio audio;
        // `cut` goes through as given, null included, while a null `ok` only drops the result. The
        // audio is returned even after a failed read, so a caller that needs it must look at `ok`
        // first.
        bool const r = readWav(path, audio, cut);
        if (ok)
            *ok = r;
        return audio;
    }
};

// Integers are divided by 2^(bits - 1): 8-bit 255 is (255 - 128) / 128 and 24-bit 0xFFFFFF is -1 /
// 8388608. Floats are limited to the range -8 to 8, so 12 becomes 8 and -20 becomes -8, and NaN
// and both infinities become 0.
TEST_F(WavRead, DecodesEveryAcceptedForm) {
    float const inf = std::numeric_limits<float>::infinity();
    struct Case {
        char const* name;
        WavBuilder wav;
        std::vector<float> want;
    } const cases[] = {
        {"8-bit", WavBuilder().fmt(1, 1, 8000, 8).data(test::pcm8({0, 128, 255})), {-1.0f, 0.0f, 127.0f / 128}},
        {"16-bit", WavBuilder().fmt(1, 1, 44100, 16).data(test::pcm16({-32768, 0, 32767, 1})),
         {-1.0f, 0.0f, 32767.0f / 32768, 1.0f / 32768}},
        {"24-bit", WavBuilder().fmt(1, 1, 48000, 24).data(test::pcm24({0x800000, 0x7FFFFF, 0xFFFFFF})),
         {-1.0f, 8388607.0f / 8388608, -1.0f / 8388608}},
        {"32-bit", WavBuilder().fmt(1, 1, 96000, 32).data(test::pcm32({-2147483648LL, 1 << 30})), {-1.0f, 0.5f}},
        {"float", WavBuilder().fmt(3, 1, 44100, 32).data(test::float32({0.25f, 12.0f, -20.0f, NAN, inf, -inf})),
         {0.25f, 8.0f, -8.0f, 0.0f, 0.0f, 0.0f}},
        {"extensible float", WavBuilder().fmtExtensible(3, 1, 44100, 32).data(test::float32({-0.5f, 2.0f})),
         {-0.5f, 2.0f}},
        {"extensible 24-bit", WavBuilder().fmtExtensible(1, 1, 44100, 24).data(test::pcm24({0x400000})), {0.5f}},
    };
    for (auto const& c : cases) {
        bool ok = false;
        SampleAudio const a = read(save(c.wav), &ok);
        ASSERT_TRUE(ok) << c.name;
        EXPECT_EQ(a.data, c.want) << c.name;
        EXPECT_EQ(a.channels, 1) << c.name;
    }
}

TEST_F(WavRead, KeepsRateChannelsAndWholeFramesOnly) {
    // A stereo 16-bit file whose data chunk ends in an odd byte: two whole frames.
    Bytes data = test::pcm16({1, 2, 3, 4});
    // Nine bytes at 4 a frame leave one over. The length is odd, so a pad byte comes before
    // "LIST".
    data.push_back(0x7F);
    bool ok = false;
    SampleAudio const a = read(save(WavBuilder().fmt(1, 2, 22050, 16).data(data).chunk("LIST", {1, 2})), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(a.rate, 22050u);
    EXPECT_EQ(a.channels, 2);
    EXPECT_EQ(a.frames(), 2u);

    // Three channels, seven samples: the partial frame at the end is dropped.
    SampleAudio const b = read(save(WavBuilder().fmt(1, 3, 8000, 16).data(test::pcm16({1, 2, 3, 4, 5, 6, 7}))), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(b.data.size(), 6u);
}

TEST_F(WavRead, SkipsOddChunksAndTheirPadBytes) {
    // Odd-sized chunks before and after "fmt ", a second "fmt " that wins, a second "data" that is skipped.
    WavBuilder w;
    // Under the first format the six audio bytes would be six 8-bit samples; under the second they
    // are three of 16 bits.
    w.chunk("junk", {1, 2, 3}).fmt(1, 1, 8000, 8).chunk("bext", {9}).fmt(1, 1, 44100, 16);
    w.data(test::pcm16({100, -100, 7})).chunk("odd ", {5, 5, 5}).data(test::pcm16({1}));
    bool ok = false;
    SampleAudio const a = read(save(w), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(a.rate, 44100u);
    EXPECT_EQ(a.data, (std::vector<float>{100.0f / 32768, -100.0f / 32768, 7.0f / 32768}));
}

TEST_F(WavRead, RefusesWhatItCannotDecode) {
    Bytes const pcm = test::pcm16({1, 2, 3, 4});
    // 12 bytes, while a plain format body has 16. A case below puts it after good audio, and the
    // file is still refused.
    Bytes shortFmt(12, 0);
    struct Case {
        char const* name;
        // Whole images, because some cases damage bytes that WavBuilder writes itself. Two to
        // note: 65535 channels of 16 bits make a frame of 131070 bytes against 8 bytes of audio,
        // and the short extensible body is 22 bytes long, enough for the 16 plain ones but ending
        // before the sub-format tag at offset 24.
        Bytes file;
    } const cases[] = {
        {"12-bit", WavBuilder().fmt(1, 1, 44100, 12).data(pcm).bytes()},
        {"ADPCM", WavBuilder().fmt(2, 1, 44100, 16).data(pcm).bytes()},
        {"64-bit float", WavBuilder().fmt(3, 1, 44100, 64).data(pcm).bytes()},
        {"16-bit float", WavBuilder().fmt(3, 1, 44100, 16).data(pcm).bytes()},
        {"zero bits", WavBuilder().fmt(1, 1, 44100, 0).data(pcm).bytes()},
        {"data before fmt", WavBuilder().data(pcm).fmt(1, 1, 44100, 16).bytes()},
        {"no channels", WavBuilder().fmt(1, 0, 44100, 16).data(pcm).bytes()},
        {"no rate", WavBuilder().fmt(1, 1, 0, 16).data(pcm).bytes()},
        {"no data", WavBuilder().fmt(1, 1, 44100, 16).chunk("LIST", {1, 2}).bytes()},
        {"zero frames", WavBuilder().fmt(1, 1, 44100, 16).data({}).bytes()},
        {"less than a frame", WavBuilder().fmt(1, 2, 44100, 16).data(test::pcm16({5})).bytes()},
        {"absurd channel count", WavBuilder().fmt(1, 65535, 44100, 16).data(pcm).bytes()},
        {"short fmt", WavBuilder().chunk("fmt ", shortFmt).data(pcm).bytes()},
        {"short fmt after the audio", WavBuilder().fmt(1, 1, 44100, 16).data(pcm).chunk("fmt ", shortFmt).bytes()},
        {"short extensible fmt", WavBuilder().chunk("fmt ", test::pcm16({0xFFFE, 1, 0x5622, 0, 0, 0, 2, 16, 0, 0, 0}))
                                     .data(pcm)
                                     .bytes()},
        {"not RIFF", [] {
             Bytes b = WavBuilder().fmt(1, 1, 44100, 16).data(test::pcm16({1})).bytes();
             // The file identifier is at offset 0 and the form type at 8; changing one letter of
             // either is enough for a refusal.
             b[0] = 'X';
             return b;
         }()},
        {"not WAVE", [] {
             Bytes b = WavBuilder().fmt(1, 1, 44100, 16).data(test::pcm16({1})).bytes();
             b[8] = 'A';
             return b;
         }()},
        {"header only", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0}},
        {"empty", Bytes{}},
    };
    for (auto const& c : cases) {
        bool ok = true;
        read(saveBytes(c.file), &ok);
        EXPECT_FALSE(ok) << c.name;
    }
    bool ok = true;
    read((dir / "missing.wav").string(), &ok);
    EXPECT_FALSE(ok);
}

// Only a file that ends inside its data is told as cut short; one cut after
// its audio holds all the audio its header declares.
TEST_F(WavRead, CutOffFilesGiveTheFramesPresent) {
    // Data declared as 1000 samples, the file ends after 5 and a half.
    Bytes file = WavBuilder().fmt(1, 1, 44100, 16).data(test::pcm16({1, 2, 3, 4, 5, 6}), 2000).bytes();
    // Twelve bytes were written; one less leaves 11 of the 2000 declared, five samples and half a
    // sixth.
    file.pop_back();
    bool ok = false;
    bool cut = false;
    SampleAudio const a = read(saveBytes(file), &ok, &cut);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(cut);
    EXPECT_EQ(a.data, (std::vector<float>{1.0f / 32768, 2.0f / 32768, 3.0f / 32768, 4.0f / 32768, 5.0f / 32768}));

    // A "smpl" or "slic" chunk running past the end ends the walk; the audio stays.
    for (char const* id : {"smpl", "slic"}) {
        Bytes after = WavBuilder().fmt(1, 1, 44100, 16).data(test::pcm16({9, 9})).chunk(id, test::smplLoop(0, 1)).bytes();
        // The body was 60 bytes and 50 are left, so the loop end at offsets 48 to 51 is
        // incomplete.
        after.resize(after.size() - 10);
        // Set to true first, so the false expected below shows that readWav writes the flag and
        // does not just leave it.
        cut = true;
        SampleAudio const b = read(saveBytes(after), &ok, &cut);
        EXPECT_TRUE(ok) << id;
        EXPECT_FALSE(cut) << id;
        EXPECT_EQ(b.frames(), 2u) << id;
        EXPECT_EQ(b.fileLoopStart, -1) << id;
    }
    // A chunk header cut in half after the audio, and an odd data chunk whose pad byte is missing.
    Bytes half = WavBuilder().fmt(1, 1, 44100, 8).data(test::pcm8({1, 2})).bytes();
    half.insert(half.end(), {'L', 'I', 'S'});
    Bytes odd = WavBuilder().fmt(1, 1, 44100, 8).data(test::pcm8({1, 2, 3})).bytes();
    odd.pop_back();
    // A streaming writer's sizes left at their placeholder: the data runs to the end.
    Bytes streamed = WavBuilder().fmt(1, 1, 44100, 16).data(test::pcm16({1, 2, 3}), 0xFFFFFFFFu).bytes();
    Bytes streamedRiff = streamed;
    // Bytes 4 to 7 are the RIFF size, so here both that and the data size are at their highest
    // value. Unlike the 2000 above, a data size of 0xFFFFFFFF past the end does not count as a
    // cut.
    for (std::size_t i = 4; i < 8; ++i)
        streamedRiff[i] = 0xFF;
    for (Bytes const& whole : {half, odd, streamed, streamedRiff}) {
        cut = true;
        EXPECT_GE(read(saveBytes(whole), &ok, &cut).frames(), 2u);
        EXPECT_TRUE(ok);
        EXPECT_FALSE(cut);
    }
    // A file that does not read says nothing of a cut.
    cut = true;
    read(saveBytes(Bytes{}), &ok, &cut);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(cut);
}

// Only the start is held against the frame count: 100 to 5000 is kept with 2000 frames, and so is
// the one-frame loop 1999 to 1999. A refused loop gives -1 for both ends. The chunk stands before
// the data here, so it is met before the audio it refers to.
TEST_F(WavRead, TakesTheFirstSmplLoopWhenItLiesInTheAudio) {
    Bytes const audio(4000, 0);  // 2000 frames of 16-bit mono
    struct Case {
        std::uint32_t start, end;
        std::int64_t wantStart, wantEnd;
    } const cases[] = {
        {100, 2000, 100, 2000},     // the end is not capped
        {100, 5000, 100, 5000},
        {1999, 1999, 1999, 1999},
        {2000, 2100, -1, -1},       // starts at the frame count
        {500, 400, -1, -1},         // ends before it starts
    };
    for (auto const& c : cases) {
        SampleAudio const a = read(save(WavBuilder().fmt(1, 1, 44100, 16).chunk("smpl", test::smplLoop(c.start, c.end)).data(audio)));
        EXPECT_EQ(a.fileLoopStart, c.wantStart) << c.start << "-" << c.end;
        EXPECT_EQ(a.fileLoopEnd, c.wantEnd) << c.start << "-" << c.end;
    }
}

TEST_F(WavRead, ReadsTheMakersSamplerData) {
    Bytes const audio(2000, 0);  // 1000 frames of 16-bit mono
    auto readMaker = [&](std::uint32_t rs, std::uint32_t rl, std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs) {
        return read(save(WavBuilder().fmt(1, 1, 44100, 16).data(audio).chunk("smpl", test::smplMaker(rs, rl, pairs))));
    };
    // The region's last frame is inclusive in the file, so 899 becomes the exclusive end 900. Of
    // the pairs, the second 600 to 1200 stops the list and {700, 800} is not taken, while 1200 is
    // capped to 1000.
    SampleAudio const a = readMaker(10, 899, {{0, 300}, {300, 600}, {600, 1200}, {600, 1200}, {700, 800}});
    EXPECT_EQ(a.fileRegionStart, 10);
    EXPECT_EQ(a.fileRegionEnd, 900);
    // The repeated pair ends the list; the last end is capped at the frame count.
    EXPECT_EQ(a.fileSliceStarts, (std::vector<std::uint64_t>{0, 300, 600}));
    EXPECT_EQ(a.fileSliceEnds, (std::vector<std::uint64_t>{300, 600, 1000}));
    EXPECT_TRUE(a.slicesFromSmpl());

    // A single pair is not taken as slices.
    SampleAudio const one = readMaker(0, 10, {{0, 500}});
    EXPECT_TRUE(one.fileSliceStarts.empty());
    // Starting at 1000, the frame count, is already outside; the good pair before it is not kept
    // on its own either.
    SampleAudio const beyond = readMaker(0, 10, {{0, 500}, {1000, 1500}});
    EXPECT_TRUE(beyond.fileSliceStarts.empty());
    // An empty pair in the middle leaves no slices at all, although a good one follows.
    SampleAudio const backwards = readMaker(0, 10, {{0, 500}, {500, 500}, {600, 700}});
    EXPECT_TRUE(backwards.fileSliceStarts.empty());
    // A region outside the audio is dropped.
    SampleAudio const far = readMaker(1000, 2000, {});
    EXPECT_EQ(far.fileRegionStart, -1);
    EXPECT_EQ(far.fileRegionEnd, -1);
}

TEST_F(WavRead, ReadsTheFirstSlicChunk) {
    Bytes const audio(6000, 0);  // 3000 frames of 16-bit mono
    // Count 5, but only three whole records (and half a fourth) in the body.
    Bytes body = test::slicBody({{0, 1000}, {1000, 2000}, {2000, 2999}, {1, 2}}, 5);
    // The body shrinks from 6 + 4 * 14 = 62 bytes to 56. That leaves 8 bytes of the fourth record,
    // which hold its start and end, and so {1, 2} is read too. The declared count of 5 does not
    // make the reader go past the bytes present.
    body.resize(body.size() - 6);
    SampleAudio const a = read(save(WavBuilder()
                                        .fmt(1, 1, 44100, 16)
                                        .chunk("slic", body)
                                        .data(audio)
                                        .chunk("slic", test::slicBody({{5, 6}}))
                                        .chunk("smpl", test::smplMaker(0, 10, {{0, 10}, {10, 20}}))));
    EXPECT_EQ(a.fileSliceStarts, (std::vector<std::uint64_t>{0, 1000, 2000, 1}));
    EXPECT_EQ(a.fileSliceEnds, (std::vector<std::uint64_t>{1000, 2000, 2999, 2}));
    EXPECT_TRUE(a.slicChunk);
    // The maker's pairs in the later "smpl" chunk do not replace slices from "slic".
    EXPECT_FALSE(a.slicesFromSmpl());

    // An empty "slic" chunk still hides later ones; slice ends past the audio are clamped.
    SampleAudio const b = read(save(WavBuilder()
                                        .fmt(1, 1, 44100, 16)
                                        .data(audio)
                                        .chunk("slic", test::slicBody({}))
                                        .chunk("slic", test::slicBody({{5, 6}}))));
    EXPECT_TRUE(b.fileSliceStarts.empty());
    SampleAudio const c = read(save(WavBuilder().fmt(1, 1, 44100, 16).data(audio).chunk("slic", test::slicBody({{0, 9000}}))));
    EXPECT_EQ(c.fileSliceEnds, (std::vector<std::uint64_t>{3000}));

    // A "slic" chunk too short to hold its head is passed over.
    SampleAudio const d = read(save(
        WavBuilder().fmt(1, 1, 44100, 16).data(audio).chunk("slic", {1, 0, 1}).chunk("slic", test::slicBody({{7, 8}}))));
    // Three bytes do not hold the 6-byte head, so that chunk does not count as the first one,
    // unlike the complete but empty chunk above.
    EXPECT_EQ(d.fileSliceStarts, (std::vector<std::uint64_t>{7}));
}

TEST_F(WavRead, RecordsWhereTheAudioCameFrom) {
    std::string const path = save(WavBuilder().fmt(1, 1, 44100, 16).data(test::pcm16({1, -1, 5})));
    SampleAudio const a = read(path);
    // writeSampleWav goes back to this file by its path, size and time to decide whether it can
    // copy it instead of encoding.
    EXPECT_EQ(a.sourcePath, path);
    EXPECT_EQ(a.contentHash, contentHashOf(a.data));
    EXPECT_EQ(a.sourceSize, std::filesystem::file_size(path));
    EXPECT_EQ(a.sourceTime, std::filesystem::last_write_time(path).time_since_epoch().count());
}

TEST_F(WavRead, HashesExactlyTheSamplesItKeeps) {
    // Sizes across the reader's blocks, odd sample counts and partial last frames.
    struct Case {
        unsigned tag, bits, channels;
        // Counts single values over all channels, not frames: 40001 in stereo keep 40001 / 2 * 2 =
        // 40000.
        std::size_t samples;
    } const cases[] = {
        {1, 8, 1, 65537}, {1, 16, 1, 16385}, {1, 16, 2, 40001}, {1, 24, 2, 21845},
        {1, 24, 3, 30001}, {1, 32, 1, 8193},  {3, 32, 2, 20000}, {1, 24, 1, 1},
    };
    std::mt19937 rng(3);
    for (auto const& c : cases) {
        Bytes data(c.samples * (c.bits / 8));
        for (auto& byte : data)
            byte = static_cast<std::uint8_t>(rng());
        SampleAudio const a = read(save(WavBuilder().fmt(c.tag, c.channels, 44100, c.bits).data(data)));
        EXPECT_EQ(a.data.size(), c.samples / c.channels * c.channels);
        // Random bytes in the float case can hold NaN and values beyond 8, so the hash has to be
        // taken over the samples as stored, not as found in the file.
        EXPECT_EQ(a.contentHash, contentHashOf(a.data)) << c.bits << " bits, " << c.samples;
    }
}

// Ends are kept only if they add something to the starts. With 3000 samples, a last end of 2998
// still counts as running to the end and gives Lock with no ends, while 2997 is taken as a real
// end and gives Unlock. A list of ends whose length differs from the starts is dropped and the
// starts are used alone.
TEST(WavSlices, TakesStartsAndEndsOnlyWhenTheEndsSayMore) {
    struct Case {
        char const* name;
        std::vector<std::uint64_t> starts, ends;
        std::vector<std::uint64_t> wantEnds;
        Sample::SliceLink wantLink;
    } const cases[] = {
        {"ends at the next start, last near the end", {0, 1000, 2000}, {1000, 2000, 2998}, {}, Sample::SliceLink::Lock},
        {"last ends at the end", {0, 1000, 2000}, {1000, 2000, 3000}, {}, Sample::SliceLink::Lock},
        {"a gap", {0, 1000, 2000}, {900, 2000, 3000}, {900, 2000, 3000}, Sample::SliceLink::Unlock},
        {"last ends early", {0, 1000}, {1000, 2997}, {1000, 2997}, Sample::SliceLink::Unlock},
        {"ends of another length", {0, 1000}, {1000}, {}, Sample::SliceLink::Lock},
    };
    for (auto const& c : cases) {
        SampleAudio audio;
        audio.data.resize(3000);
        audio.fileSliceStarts = c.starts;
        audio.fileSliceEnds = c.ends;
        Sample s;
        // Old values are put in first, so the checks show that taking slices clears the ends,
        // loops and chop end and sets the link anew.
        s.sliceEnds = {1, 2, 3};
        s.sliceLoops.resize(2);
        s.sliceLink = Sample::SliceLink::Thru;
        s.chopEnd = 55;
        takeWavSlices(s, audio);
        EXPECT_EQ(s.slices, c.starts) << c.name;
        EXPECT_EQ(s.sliceEnds, c.wantEnds) << c.name;
        EXPECT_EQ(s.sliceLink, c.wantLink) << c.name;
        EXPECT_TRUE(s.sliceLoops.empty()) << c.name;
        EXPECT_EQ(s.chopEnd, 0u) << c.name;
    }
    // No slices in the file: the sample keeps its own.
    Sample s;
    s.slices = {4, 5};
    takeWavSlices(s, SampleAudio{});
    EXPECT_EQ(s.slices, (std::vector<std::uint64_t>{4, 5}));
}

TEST_F(WavRead, HoldsAudioOnlyForExactlyTheSamples) {
    std::string const path = save(WavBuilder().fmt(1, 2, 44100, 24).data(test::pcm24({1, 2, 3, 4, 5, 6})));
    std::vector<float> const exact = read(path).data;
    EXPECT_TRUE(wavHoldsAudio(path, exact, 2));
    EXPECT_FALSE(wavHoldsAudio(path, std::vector<float>(exact.begin(), exact.end() - 2), 2));
    std::vector<float> changed = exact;
    // The last of the six samples, so a compare that stops early would miss it.
    changed[5] = 0.0f;
    EXPECT_FALSE(wavHoldsAudio(path, changed, 2));
    std::vector<float> longer = exact;
    longer.insert(longer.end(), {0.0f, 0.0f});
    EXPECT_FALSE(wavHoldsAudio(path, longer, 2));
    EXPECT_FALSE(wavHoldsAudio(path, exact, 1));
    EXPECT_FALSE(wavHoldsAudio(path, exact, 0));
    EXPECT_FALSE(wavHoldsAudio((dir / "missing.wav").string(), exact, 2));

    // Every form, through the extensible header and past odd chunks.
    std::string const f = save(WavBuilder().chunk("x   ", {1}).fmtExtensible(3, 1, 8000, 32).data(test::float32({NAN, 9.0f, -0.25f})));
    // The compare is made on decoded values: NaN counts as 0 and 9 as 8.
    EXPECT_TRUE(wavHoldsAudio(f, {0.0f, 8.0f, -0.25f}, 1));
    std::string const e = save(WavBuilder().fmt(1, 1, 8000, 8).data(test::pcm8({0, 255, 128})));
    EXPECT_TRUE(wavHoldsAudio(e, read(e).data, 1));
    // A data chunk before the format proves nothing.
    EXPECT_FALSE(wavHoldsAudio(save(WavBuilder().data(test::pcm16({0})).fmt(1, 1, 8000, 16)), {0.0f}, 1));
}

// The estimate is in bytes of decoded floats, 4 a sample: 1000000 bytes of 24-bit audio are 333333
// samples, or 1333332 bytes. A data size past the end is held to the file size, 44 + 100 = 144
// bytes, each counted as an 8-bit sample. The 300-byte older file packs two 12-bit samples into 3
// bytes, 200 in all. Without a data chunk or a known format the result is twice the file size, and
// a missing file gives 0.
TEST_F(WavRead, EstimatesDecodedSizeBeforeLoading) {
    Bytes const megabyte(1000000, 0);
    Bytes older{1, 130};
    older.resize(300, 0);
    struct Case {
        char const* name;
        Bytes file;
        std::uint64_t want;
    } const cases[] = {
        {"16-bit", WavBuilder().fmt(1, 2, 44100, 16).data(megabyte).bytes(), 2000000},
        {"24-bit", WavBuilder().fmt(1, 2, 44100, 24).data(megabyte).bytes(), 1333332},
        {"8-bit, data declared past the end",
         WavBuilder().fmt(1, 1, 8000, 8).data(Bytes(100, 0), 5000).bytes(), (44 + 100) * 4},
        {"older 12-bit sample", older, 800},
        {"no data chunk", WavBuilder().fmt(1, 1, 8000, 16).bytes(), 36 * 2},
        {"not a WAV", Bytes(50, 'x'), 100},
        {"tiny", Bytes{1, 1}, 4},
    };
    for (auto const& c : cases)
        EXPECT_EQ(mem::fileAudioBytes(saveBytes(c.file)), c.want) << c.name;
    EXPECT_EQ(mem::fileAudioBytes((dir / "missing.wav").string()), 0u);
}

}  // namespace
}  // namespace orvl
