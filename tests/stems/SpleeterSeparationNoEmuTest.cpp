// Whole separations with generated models: every network runs on full
// 512-frame chunks, too slow for the emulated test run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "StemAudio.h"
#include "TempRoots.h"
#include "WorkerPriority.h"
#include "processes/resample/Resample.h"
#include "stems/SpleeterSeparator.h"

namespace orvl {
namespace {

// Runs complete separations through generated networks and checks properties of the result: stems
// that add up to the input, their rate, length and channels, progress, cancelling, and finite
// output when the networks overflow. The fixture loads a separator before each test, and its
// separate helper makes one run and can collect the progress. worstSumError then measures how far
// the stems together are from a reference. Those comparisons begin some frames in, because the
// opening of a signal comes out quieter.
constexpr std::array<bool, 4> kAll{true, true, true, true};

class SpleeterSeparation : public ::testing::Test {
protected:
    void SetUp() override { sep_ = test::loadedSpleeter(test::tinySpleeterModelPath()); }

    // Writes the same file name on each call, so a second call in one test replaces the earlier
    // model on disk.
    std::string modelFile(test::SpleeterFill fill, float scale) {
        std::string const path = (dir_ / "model.orvlnn").string();
        test::writeModelFile(path, test::spleeterModel(test::tinySpleeterShape(), 3, fill, scale).bytes());
        return path;
    }

    // The separation with all stems wanted; progress values kept.
    std::array<SampleAudio, 4> separate(SampleAudio const& in, std::vector<float>* progress = nullptr,
                                        std::array<bool, 4> wanted = kAll, StemSeparator* sep = nullptr) {
        std::array<SampleAudio, 4> out;
        // Stays empty when no list is passed, which the separator accepts without stopping.
        std::function<bool(float)> report;
        if (progress)
            report = [progress](float f) {
                progress->push_back(f);
                return true;
            };
        // A function that returns a value cannot use the ASSERT macros, so after a failed run the
        // caller still gets out and goes on to its own checks.
        EXPECT_TRUE((sep ? sep : sep_.get())->separate(in, out, wanted, report, 3));
        return out;
    }

    // Declared first, so the scheduler hook is replaced before SetUp loads the separator and put
    // back only after sep_ and dir_ are destroyed.
    test::GrantedPriority priority_;
    test::TempDir dir_;
    std::unique_ptr<StemSeparator> sep_;
};

// The stems' sum against the input from sample `from` on, relative to the input's peak.
double worstSumError(std::array<SampleAudio, 4> const& stems, SampleAudio const& in, std::size_t from) {
    // The peak is the divisor below, so the reference needs at least one non-zero sample.
    float peak = 0.0f;
    for (float v : in.data)
        peak = std::max(peak, std::abs(v));
    double worst = 0.0;
    // from counts frames, not values: 3072 in stereo starts at index 6144. Every stem is read at
    // each index of in, so none may be shorter than in.
    for (std::size_t i = from * in.channels; i < in.data.size(); ++i) {
        float sum = 0.0f;
        for (SampleAudio const& s : stems)
            sum += s.data[i];
        worst = std::max(worst, static_cast<double>(std::abs(sum - in.data[i])) / peak);
    }
    return worst;
}

TEST_F(SpleeterSeparation, TheStemsAddUpToTheInput) {
    SampleAudio const in = test::music(44100, 2, 20000);
    std::vector<float> progress;
    auto const stems = separate(in, &progress);
    for (SampleAudio const& s : stems) {
        EXPECT_EQ(s.rate, 44100u);
        EXPECT_EQ(s.channels, 2);
        EXPECT_EQ(s.frames(), in.frames()) << "no conversion, the input's length";
    }
    // Four networks on one chunk give four reports. Quarters are exact in binary, so comparing
    // floats for equality works.
    EXPECT_EQ(progress, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f})) << "one chunk";
    EXPECT_LE(worstSumError(stems, in, 3072), 1e-5) << "the masks sum to one";
    // A plain even split would also add up to the input. Four copies of stem 0 would then match it
    // as well, so a clear error here shows that the networks shape the stems.
    EXPECT_GT(worstSumError({stems[0], stems[0], stems[0], stems[0]}, in, 3072), 0.01) << "the stems differ";
    for (SampleAudio const& s : stems)
        EXPECT_EQ(s.data[0], 0.0f) << "the first sample lies under the window's zero alone";
    // Fewer than four frames cover the start, so it comes out quieter.
    float sum = 0.0f;
    for (SampleAudio const& s : stems)
        sum += s.data[2 * 1000];
    EXPECT_LT(std::abs(sum), std::abs(in.data[2 * 1000]) * 0.9f);
}

// With all weights zero the four networks cannot differ, so every stem has to be a quarter of the
// input.
TEST_F(SpleeterSeparation, AnAllZeroNetworkSplitsEvenly) {
    auto sep = test::loadedSpleeter(modelFile(test::SpleeterFill::Zeros, 1.0f));
    SampleAudio const in = test::music(44100, 2, 9000);
    auto const stems = separate(in, nullptr, kAll, sep.get());
    for (std::size_t s = 0; s < 4; ++s) {
        auto const one = std::array<SampleAudio, 4>{stems[s], stems[s], stems[s], stems[s]};
        EXPECT_LE(worstSumError(one, in, 3072), 1e-5) << "four times stem " << s << " is the input";
    }
}

// 524289 is 512 * 1024 + 1, so the last sample needs a 513th transform frame and with it a second
// chunk. Four networks on two chunks make eight reports in steps of 0.125, and they all come even
// when no stem is wanted.
TEST_F(SpleeterSeparation, ProgressCountsNetworkRuns) {
    struct Case {
        char const* what;
        std::size_t frames;
        std::array<bool, 4> wanted;
        std::vector<float> progress;
    } const cases[] = {
        {"one frame", 1, kAll, {0.25f, 0.5f, 0.75f, 1.0f}},
        {"513 transform frames in two chunks, no stem wanted", 524289, {false, false, false, false},
         {0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1.0f}},
    };
    for (Case const& c : cases) {
        SampleAudio const in = test::music(44100, 2, c.frames);
        std::vector<float> progress;
        auto const stems = separate(in, &progress, c.wanted);
        EXPECT_EQ(progress, c.progress) << c.what;
        for (std::size_t s = 0; s < 4; ++s) {
            if (c.wanted[s])
                EXPECT_EQ(stems[s].frames(), c.frames) << c.what;
            else
                EXPECT_TRUE(test::emptyMono(stems[s])) << c.what << ": stem " << s;
        }
    }
}

TEST_F(SpleeterSeparation, ACancelLeavesTheOutputsAlone) {
    // 5000 frames fit one chunk, which gives four reports. Stopping at 4 therefore cancels on the
    // very last one, when all networks have run, and the outputs must still be untouched.
    for (int stopAt : {1, 3, 4}) {
        auto out = test::marked();
        int calls = 0;
        EXPECT_FALSE(sep_->separate(test::music(44100, 2, 5000), out, kAll,
                                    [&](float) { return ++calls < stopAt; }, 3));
        EXPECT_EQ(calls, stopAt) << "no report after the cancel";
        EXPECT_TRUE(test::stillMarked(out)) << "stopped at " << stopAt;
    }
}

TEST_F(SpleeterSeparation, OtherRatesComeBackAtTheirRateAndNoLonger) {
    SampleAudio const in = test::music(48000, 2, 15000);
    auto const stems = separate(in);
    for (SampleAudio const& s : stems) {
        EXPECT_EQ(s.rate, 48000u);
        EXPECT_EQ(s.channels, 2);
        // 15000 frames at 48000 Hz are 13781.25 at 44100 Hz, not a whole number, so the way there
        // and back may cost one frame: 14999 and 15000 both pass.
        EXPECT_LE(s.frames(), in.frames());
        EXPECT_GE(s.frames() + 1, in.frames());
    }
    // The sum is the input taken to 44100 Hz and back (the conversion is linear).
    SampleAudio there = proc::resample(proc::resample(in, 44100), 48000);
    // Brings the reference to the stems' length, since worstSumError reads the stems at each of
    // its indices.
    there.data.resize(stems[0].data.size());
    // The quieter opening lasts longer in frames at the higher rate: 3072 at 44100 Hz are about
    // 3344 at 48000 Hz, and 3600 lies beyond that.
    EXPECT_LE(worstSumError(stems, there, 3600), 1e-5);
}

TEST_F(SpleeterSeparation, ChannelLayouts) {
    SampleAudio const mono = test::music(44100, 1, 6000);
    // Copied from mono to keep its rate; the samples are then rebuilt with each value on both
    // sides.
    SampleAudio stereo = mono;
    stereo.channels = 2;
    stereo.data.clear();
    for (float v : mono.data)
        stereo.data.insert(stereo.data.end(), {v, v});
    SampleAudio const three = test::music(44100, 3, 6000);
    SampleAudio firstTwo = three;
    firstTwo.channels = 2;
    firstTwo.data.clear();
    for (std::size_t f = 0; f < three.frames(); ++f)
        firstTwo.data.insert(firstTwo.data.end(), {three.data[3 * f], three.data[3 * f + 1]});

    auto const fromMono = separate(mono);
    auto const fromStereo = separate(stereo);
    auto const fromThree = separate(three);
    auto const fromTwo = separate(firstTwo);
    for (std::size_t s = 0; s < 4; ++s) {
        // These two are fatal checks because the loop below indexes 6000 mono values.
        ASSERT_EQ(fromMono[s].channels, 1);
        ASSERT_EQ(fromMono[s].frames(), 6000u);
        for (std::size_t f = 0; f < 6000; ++f)
            ASSERT_EQ(fromMono[s].data[f], (fromStereo[s].data[2 * f] + fromStereo[s].data[2 * f + 1]) * 0.5f)
                << "mono: the mean of the two sides";
        EXPECT_EQ(fromThree[s].channels, 2);
        EXPECT_EQ(fromThree[s].data, fromTwo[s].data) << "the third channel is ignored";
    }
}

TEST_F(SpleeterSeparation, OnlyTheWantedStemsAreWritten) {
    SampleAudio const in = test::music(44100, 2, 7000);
    auto const all = separate(in);
    // The marks differ from an empty mono stem, so an unwanted output that was merely left alone
    // would fail below: it has to be reset.
    auto out = test::marked();
    EXPECT_TRUE(sep_->separate(in, out, {false, false, true, false}, {}, 3)) << "an empty progress does not stop it";
    EXPECT_EQ(out[2].data, all[2].data) << "the bass as in a run of all four";
    for (std::size_t s : {0u, 1u, 3u})
        EXPECT_TRUE(test::emptyMono(out[s])) << s;
}

TEST_F(SpleeterSeparation, AnOverflowingNetworkStillGivesNumbers) {
    // Weights near the float limit overflow inside the networks: NaN and infinite outputs.
    auto sep = test::loadedSpleeter(modelFile(test::SpleeterFill::Random, 1e18f));
    SampleAudio const in = test::music(44100, 2, 6000);
    auto const stems = separate(in, nullptr, kAll, sep.get());
    for (std::size_t s = 0; s < 4; ++s)
        EXPECT_TRUE(std::all_of(stems[s].data.begin(), stems[s].data.end(), [](float v) { return std::isfinite(v); }))
            << s;
    // All-zero stems would pass the check above too; the sum shows that the signal is still there.
    EXPECT_LE(worstSumError(stems, in, 3072), 1e-5);
}

}  // namespace
}  // namespace orvl
