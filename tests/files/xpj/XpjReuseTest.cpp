/*
 * Checks when a WAV file on disk still matches a sample. The slice ranges worked out from the
 * sample are compared with those found in the file, and the file itself must be the one the audio
 * was read from, with the same content. A changed path or time stamp alone doesn't rule a file
 * out.
 */
#include "files/xpj/XpjReuse.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TempRoots.h"
#include "files/Wav.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;
using Pairs = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

TEST(XpjReuse, OwnSlicesFollowTheLinkRules) {
    struct Case {
        std::vector<std::uint64_t> starts;
        Sample::SliceLink link;
        std::vector<std::uint64_t> ends;
        std::uint64_t chopEnd;
        Pairs expected;  // for 100 frames
    };
    using L = Sample::SliceLink;
    // A slice without its own end runs to the next start, and the last one to frame 100 or to
    // chopEnd, as in {40, 70}. Unlock takes the given ends, limited to the frame count, so 200
    // becomes 100. In the last case the next start, 20, lies before 50, which leaves the empty
    // slice {50, 50}; the order of the starts is kept.
    Case const cases[] = {
        {{0, 40}, L::Lock, {}, 0, {{0, 40}, {40, 100}}},
        {{0, 40}, L::Unlock, {30, 90}, 0, {{0, 30}, {40, 90}}},
        {{0, 40}, L::Unlock, {0, 200}, 0, {{0, 40}, {40, 100}}},  // an end not above its start is unset
        {{0, 40}, L::Thru, {}, 70, {{0, 40}, {40, 70}}},
        {{0, 40}, L::Lock, {}, 120, {{0, 40}, {40, 100}}},        // a cap past the end is no cap
        {{50, 20}, L::Lock, {}, 0, {{50, 50}, {20, 100}}},
    };
    for (Case const& c : cases) {
        Sample s;
        s.slices = c.starts;
        s.sliceLink = c.link;
        s.sliceEnds = c.ends;
        s.chopEnd = c.chopEnd;
        EXPECT_EQ(detail::ownSlices(s, 100), c.expected);
    }
}

TEST(XpjReuse, FileSlicesCountOnlyWhenTheyAreTheSamplesOwn) {
    SampleAudio a;
    a.data.assign(100, 0.0f);
    Sample none;
    Sample two;
    two.slices = {0, 40};
    struct Case {
        char const* what;
        Sample const* sample;
        std::vector<std::uint64_t> fileStarts, fileEnds;
        bool slic;
        bool kept;
    };
    // Slices must agree in both directions, so extra ones on either side fail. Equal slices are
    // still refused when slicChunk is false.
    Case const cases[] = {
        {"no slices either side", &none, {}, {}, false, true},
        {"cleared slices, the file still has some", &none, {0, 40}, {40, 100}, true, false},
        {"the same slices", &two, {0, 40}, {40, 100}, true, true},
        {"ends implied, the last within 2 frames", &two, {0, 40}, {40, 98}, true, true},
        {"other slices", &two, {0, 50}, {50, 100}, true, false},
        {"from the maker's sampler chunk", &two, {0, 40}, {40, 100}, false, false},
        {"the file has none", &two, {}, {}, false, false},
    };
    for (Case const& c : cases) {
        a.fileSliceStarts = c.fileStarts;
        a.fileSliceEnds = c.fileEnds;
        a.slicChunk = c.slic;
        EXPECT_EQ(detail::fileSlicesKept(*c.sample, a, detail::ownSlices(*c.sample, 100)), c.kept) << c.what;
    }
}

TEST(XpjReuse, TheSourceIsRecognisedThroughLinksAndByContent) {
    test::TempDir dir;
    std::string const file = (dir / "a.wav").string();
    std::vector<float> const v = {0.5f, -0.5f, 0.25f};
    ASSERT_TRUE(writeWav16(file, v.data(), 3, 1, 44100));
    SampleAudio audio;
    // The audio has to come from readWav; a default SampleAudio has no source and is refused at
    // the end.
    ASSERT_TRUE(readWav(file, audio));
    Sample s;
    fs::create_symlink(file, dir / "link.wav");
    EXPECT_TRUE(sampleWavInPlace(s, audio, (dir / "link.wav").string()));
    EXPECT_FALSE(sampleWavInPlace(s, audio, (dir / "other.wav").string()));
    SampleAudio edited = audio;  // edited since it was read
    edited.data[0] = 0.0f;
    EXPECT_FALSE(sampleWavInPlace(s, edited, file));

    // A new time but the same audio still counts; other audio does not.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
    EXPECT_TRUE(sourceStillThere(audio));
    // Same length and format as before, so the file size can't tell them apart; the last sample
    // differs.
    std::vector<float> const w = {0.5f, -0.5f, 0.0f};
    ASSERT_TRUE(writeWav16(file, w.data(), 3, 1, 44100));
    EXPECT_FALSE(sourceStillThere(audio));
    EXPECT_FALSE(sampleWavInPlace(s, audio, file));

    EXPECT_FALSE(sourceStillThere(SampleAudio{}));
}

}  // namespace
}  // namespace orvl
