// The segment driver with a stand-in forward pass: the segment plans, the
// placement and blending of the segments, the normalisation and its way
// back, the reports and a cancel, on one worker.

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "DemucsFakePass.h"

namespace demucs {
namespace {

using test::DemucsDriver;

constexpr int kSegment = 343980;
// Three quarters of a segment, so neighbouring segments share 343980 - 257985 = 85995 columns,
// which is where blending happens.
constexpr int kStride = 257985;
constexpr int kExtra = 18017;  // the shifted signal's columns beyond the input

// Sets DEMUCS_EVERY_SEGMENT for its life (or clears it), then puts it back.
class EverySegment {
public:
    // An empty value is enough to switch it on: the tests count on the variable being present, not
    // on its content.
    explicit EverySegment(bool set) {
        if (char const* old = std::getenv("DEMUCS_EVERY_SEGMENT"))
            saved_ = old, had_ = true;
        if (set)
            ::setenv("DEMUCS_EVERY_SEGMENT", "", 1);
        else
            ::unsetenv("DEMUCS_EVERY_SEGMENT");
    }
    ~EverySegment() {
        if (had_)
            ::setenv("DEMUCS_EVERY_SEGMENT", saved_.c_str(), 1);
        else
            ::unsetenv("DEMUCS_EVERY_SEGMENT");
    }

private:
    std::string saved_;
    // Kept apart from saved_, because a variable set to an empty string must be put back as set,
    // not cleared.
    bool had_ = false;
};

TEST(DemucsSegmentPlan, OffsetsWithAndWithoutEverySegment) {
    struct Case {
        char const* what;
        int shifted;
        std::vector<int> pruned, every;
    } const cases[] = {
        {"one second", 44100 + kExtra, {0}, {0}},
        {"exactly one segment", kSegment, {0}, {0, kStride}},
        {"one column more", kSegment + 1, {0, kStride}, {0, kStride}},
        {"one stride and one segment", kStride + kSegment, {0, kStride}, {0, kStride, 2 * kStride}},
        {"and one column more", kStride + kSegment + 1, {0, kStride, 2 * kStride}, {0, kStride, 2 * kStride}},
        {"a single column", 1, {0}, {0}},
    };
    // The pruned plan stops at the first segment that reaches the end of the signal, while the
    // full plan takes each stride that starts inside it. At exactly 343980 columns the first
    // segment covers everything, yet 257985 still lies inside, so the plans have one and two
    // entries.
    for (Case const& c : cases) {
        EXPECT_EQ(detail::segment_offsets(c.shifted, false), c.pruned) << c.what;
        EXPECT_EQ(detail::segment_offsets(c.shifted, true), c.every) << c.what;
    }
}

// Largest difference from (s + 1) (x - mean) + mean, the linear stand-in's
// sources denormalised, over the largest expected magnitude.
double linearError(Eigen::Tensor<float, 3> const& r, Eigen::MatrixXf const& x) {
    // The mean is that of the mono mix, one value for both channels, summed in double so that the
    // reference adds little rounding of its own.
    double sum = 0;
    for (long t = 0; t < x.cols(); ++t)
        sum += 0.5 * (static_cast<double>(x(0, t)) + x(1, t));
    // With no columns this is 0/0, but the loops below do not run then, so the value is not used
    // and the result is 0.
    double const mean = sum / static_cast<double>(x.cols());
    // The tiny starting peak keeps the final division defined when every expected value is zero,
    // as for silence.
    double worst = 0, peak = 1e-30;
    for (long t = 0; t < x.cols(); ++t)
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 4; ++s) {
                // The deviation cancels: it divides before the pass and multiplies after it. For x
                // = 0.5, mean = 0.1 and s = 1 this gives 2 * 0.4 + 0.1 = 0.9.
                double const e = (s + 1) * (x(c, t) - mean) + mean;
                worst = std::max(worst, std::abs(r(s, c, t) - e));
                peak = std::max(peak, std::abs(e));
            }
    return worst / peak;
}

// The fake pass works on each column alone, so overlapping segments agree where they meet and
// their weighted average equals the plain formula. A segment put at the wrong offset would not.
// Lengths are chosen after adding kExtra: 325963 input columns make a shifted signal of exactly
// 343980.
TEST_F(DemucsDriver, TheSegmentsArePlacedBlendedAndDenormalised) {
    struct Case {
        char const* what;
        long n;
        bool every;
        int segments;
    } const cases[] = {
        {"one second, placed in the middle of its segment", 44100, false, 1},
        {"a shifted signal of one segment", kSegment - kExtra, false, 1},
        {"the same with every segment", kSegment - kExtra, true, 2},
        {"two segments, the second one column long past the first", kSegment - kExtra + 1, false, 2},
        {"three segments", kStride + kSegment - kExtra + 1, false, 3},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        EverySegment every(c.every);
        // The fixture lives through all the cases, so the count has to start again for each.
        calls = 0;
        Eigen::MatrixXf const x = test::stereo(c.n, 0.8f, 0.05f);
        Eigen::Tensor<float, 3> const r = demucs_inference(test::fourSourceModel(), x, {});
        // Fatal on a mismatch, because linearError indexes the result by the input's size.
        ASSERT_EQ(r.dimensions(), (Eigen::array<long, 3>{4, 2, c.n}));
        EXPECT_EQ(calls.load(), c.segments);
        EXPECT_LE(linearError(r, x), 2e-6);
    }
}

TEST_F(DemucsDriver, ThreeSegmentsBlendAtAThirdTwoThirdsAndOne) {
    EverySegment every(false);
    std::vector<std::pair<float, std::string>> reports;
    std::thread::id const caller = std::this_thread::get_id();
    // Shared by both runs of the loop, so a single report from another thread in either run leaves
    // it false.
    bool onCaller = true;
    int inits = 0;
    for (int threads : {0, 1}) {
        reports.clear();
        demucs_inference_mt(
            test::fourSourceModel(), test::stereo(kStride + kSegment - kExtra + 1), [&](float f, std::string const& t) {
                reports.emplace_back(f, t);
                onCaller = onCaller && std::this_thread::get_id() == caller;
            },
            threads, {}, [&] { ++inits; });
        std::vector<float> blends;
        for (std::size_t i = 0; i < reports.size(); ++i) {
            if (reports[i].second == "Blend")
                blends.push_back(reports[i].first);
            // The fractions must not go backwards, neither within a pass nor from one segment to
            // the next.
            if (i > 0) {
                EXPECT_GE(reports[i].first, reports[i - 1].first) << reports[i].second;
            }
        }
        EXPECT_EQ(blends, (std::vector<float>{1.0f / 3.0f, 2.0f / 3.0f, 1.0f})) << threads;
        // Three segments with four reports each: start, half, end and "Blend". Index 5 is
        // therefore the second segment's half, at 1/3 + 0.5/3 = 0.5.
        ASSERT_EQ(reports.size(), 12u);
        EXPECT_FLOAT_EQ(reports[5].first, 1.5f / 3.0f) << "a pass's reports within its third, text unchanged";
        EXPECT_EQ(reports[5].second, "pass half");
    }
    EXPECT_TRUE(onCaller) << "one worker runs on the calling thread";
    EXPECT_EQ(inits, 0) << "and gets no start-up hook";
}

// The input plus kExtra is 361997 columns, more than one segment, so there is a second segment
// that could be taken. The cancel is polled at the first pass's opening report and thrown before
// that report reaches the caller, which is why one pass was entered but no report counted.
TEST_F(DemucsDriver, ACancelFromTheStartStopsAtTheFirstReport) {
    int reports = 0, polls = 0;
    EXPECT_THROW(demucs_inference_mt(
                     test::fourSourceModel(), test::stereo(kSegment), [&](float, std::string const&) { ++reports; }, 1,
                     [&] { return ++polls > 0; }, {}),
                 Cancelled);
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(polls, 1);
    EXPECT_EQ(calls.load(), 1) << "no second segment is taken";
}

// Doubling the input doubles its mean and deviation, so the normalised signal the pass sees stays
// the same and the way back doubles the result. The curved pass is needed here because a linear
// one would scale along and hide a missed normalisation.
TEST_F(DemucsDriver, TwiceTheInputGivesTwiceTheResult) {
    curved = true;  // the scale reaches the pass only if the normalisation misses it
    Eigen::MatrixXf const x = test::stereo(kSegment, 0.7f, 0.1f);
    Eigen::Tensor<float, 3> const once = demucs_inference(test::fourSourceModel(), x, {});
    // eval() turns the product into a plain matrix before the call.
    Eigen::Tensor<float, 3> const twice = demucs_inference(test::fourSourceModel(), (2.0f * x).eval(), {});
    double worst = 0, peak = 0;
    for (long i = 0; i < once.size(); ++i) {
        worst = std::max(worst, std::abs(2.0 * once.data()[i] - twice.data()[i]));
        peak = std::max(peak, std::abs(2.0 * once.data()[i]));
    }
    EXPECT_LE(worst, 2e-6 * peak);
}

// These inputs have a mono mix without spread, so there is no usable deviation to divide by. The
// expected values are still those of linearError, as the scale cancels: a constant 0.25 comes back
// as 0.25 in all four sources.
TEST_F(DemucsDriver, NoDeviationIsNormalisedWithOne) {
    struct Case {
        char const* what;
        Eigen::MatrixXf x;
    };
    Eigen::MatrixXf silence = Eigen::MatrixXf::Zero(2, 3000), constant = Eigen::MatrixXf::Constant(2, 3000, 0.25f),
                    one(2, 1), opposite(2, 500);
    // Filled row by row, so the left channel is 0.5 and the right -0.25, with a mono mean of
    // 0.125. Source 3 of the left channel is then expected at 4 * 0.375 + 0.125 = 1.625.
    one << 0.5f, -0.25f;
    opposite.row(0) = test::stereo(500).row(0);
    opposite.row(1) = -opposite.row(0);  // a silent mono mix of channels that are not
    Case const cases[] = {{"silence", silence}, {"a constant", constant}, {"one sample", one},
                          {"channels that cancel", opposite}, {"no samples", Eigen::MatrixXf(2, 0)}};
    for (Case const& c : cases) {
        Eigen::Tensor<float, 3> const r = demucs_inference(test::fourSourceModel(), c.x, {});
        // The length is checked first, since linearError reads as many columns as the input has;
        // for no samples it compares nothing.
        ASSERT_EQ(r.dimension(2), c.x.cols()) << c.what;
        EXPECT_LE(linearError(r, c.x), 1e-6) << c.what;
    }
}

}  // namespace
}  // namespace demucs
