// The v3 segment loop and driver with a stand-in forward pass: the segments
// and their placement, the triangular weights, the progress spans, the
// random shift and the way back from the normalisation.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>

#include "stems/DemucsV3Inference.h"

namespace demucs_v3 {
namespace {

constexpr int kSegment = 343980;
constexpr int kStride = 257985;

// A model the stand-in does not read.
demucs_v3_model const& unusedModel() {
    static std::unique_ptr<demucs_v3_model> const model = std::make_unique<demucs_v3_model>();
    return *model;
}

struct Call {
    float base, span;
    Eigen::MatrixXf mix;
};

// Puts a stand-in pass in place for its life: source s of a segment is
// (s + 1) times its mix plus the segment's number times `marks`, with a
// report at the start and one at the end of its span.
class StandIn {
public:
    explicit StandIn(float marks = 0.0f) {
        detail::forward_pass_seam() = [this, marks](demucs_v3_model const&, demucs_v3_segment_buffers& b,
                                                    demucs::stft_buffers&,
                                                    std::function<void(float, std::string const&)> progress,
                                                    float base, float span) {
            progress(base, "in");
            float const mark = marks * static_cast<float>(calls.size() + 1);
            calls.push_back({base, span, b.mix});
            for (long t = 0; t < b.segment_length; ++t)
                for (int c = 0; c < 2; ++c)
                    for (int s = 0; s < 4; ++s)
                        b.sources_out(s, c, t) = static_cast<float>(s + 1) * b.mix(c, t) + mark;
            progress(base + span, "out");
        };
    }
    ~StandIn() { detail::forward_pass_seam() = nullptr; }
    std::vector<Call> calls;
};

Eigen::MatrixXf ramp(long n) {
    Eigen::MatrixXf m(2, n);
    for (long t = 0; t < n; ++t) {
        m(0, t) = 1.0f + 0.001f * static_cast<float>(t % 1000);
        m(1, t) = -1.0f - 0.002f * static_cast<float>(t % 777);
    }
    return m;
}

std::string captured(std::function<void()> const& run) {
    ::testing::internal::CaptureStdout();
    run();
    return ::testing::internal::GetCapturedStdout();
}

TEST(DemucsV3SegmentLoop, SegmentsTheirPlacesAndTheirProgress) {
    struct Case {
        char const* what;
        long length;
        std::vector<long> offsets;
    } const cases[] = {
        {"one second", 44100, {0}},
        {"a stride exactly", kStride, {0}},
        {"one column more", kStride + 1, {0, kStride}},
        {"a segment exactly", kSegment, {0, kStride}},
        {"past two strides", 2 * kStride + 5, {0, kStride, 2 * kStride}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        StandIn pass;
        Eigen::MatrixXf const in = ramp(c.length);
        std::vector<std::pair<float, std::string>> reports;
        Eigen::Tensor<float, 3> out;
        std::string const lines = captured([&] {
            out = apply_model_split(unusedModel(), in, [&](float f, std::string const& t) { reports.push_back({f, t}); });
        });
        ASSERT_EQ(pass.calls.size(), c.offsets.size());
        float const step = 1.0f / static_cast<float>(c.offsets.size());
        std::ostringstream expected;
        for (std::size_t i = 0; i < c.offsets.size(); ++i) {
            long const m = c.offsets[i];
            long const chunk = std::min<long>(c.length - m, kSegment);
            expected << "2., apply model w/ split, offset: " << m << ", chunk shape: (2, " << chunk << ")\n";
            Call const& call = pass.calls[i];
            EXPECT_FLOAT_EQ(call.base, step * static_cast<float>(i));
            EXPECT_FLOAT_EQ(call.span, step);
            // The chunk centred in zero margins.
            long const left = (kSegment - chunk) / 2;
            EXPECT_EQ(call.mix.leftCols(left).cwiseAbs().sum(), 0.0f);
            EXPECT_EQ(call.mix.rightCols(kSegment - left - chunk).cwiseAbs().sum(), 0.0f);
            EXPECT_EQ(call.mix.middleCols(left, chunk), in.middleCols(m, chunk));
        }
        EXPECT_EQ(lines, expected.str());
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.front().first, 0.0f);
        EXPECT_FLOAT_EQ(reports.back().first, 1.0f);
        // Blending one pass's sources gives them back.
        EXPECT_EQ(out.dimensions(), (Eigen::array<long, 3>{4, 2, c.length}));
        float worst = 0;
        for (long t = 0; t < c.length; ++t)
            for (int ch = 0; ch < 2; ++ch)
                for (int s = 0; s < 4; ++s)
                    worst = std::max(worst, std::abs(out(s, ch, t) - static_cast<float>(s + 1) * in(ch, t)));
        EXPECT_LE(worst, 1e-5f);
    }
}

TEST(DemucsV3SegmentLoop, AShortLastChunkWeighsItsSamplesByTheRisingWindow) {
    // Segment k's sources carry k: where two overlap, the blend shows their weights.
    StandIn pass(1.0f);
    long const length = kStride + 100000;
    Eigen::MatrixXf const in = Eigen::MatrixXf::Zero(2, length);
    Eigen::Tensor<float, 3> out;
    captured([&] { out = apply_model_split(unusedModel(), in, [](float, std::string const&) {}); });
    ASSERT_EQ(pass.calls.size(), 2u);
    for (long t : {0L, 1L, 1000L, 85994L}) {
        // The first segment's weight at column kStride + t falls from (85995 - t) / 171990,
        // the second's rises from (t + 1) / 171990.
        double const w1 = (85995.0 - static_cast<double>(t)) / 171990.0, w2 = (static_cast<double>(t) + 1) / 171990.0;
        double const expected = (w1 * 1.0 + w2 * 2.0) / (w1 + w2);
        EXPECT_NEAR(out(2, 1, kStride + t), expected, 2e-5) << t;
    }
    // Past the first segment only the second counts; before the second only the first.
    EXPECT_NEAR(out(0, 0, kSegment + 10), 2.0f, 1e-6);
    EXPECT_NEAR(out(3, 0, kStride - 1), 1.0f, 1e-6);
    EXPECT_NEAR(out(3, 0, 0), 1.0f, 1e-6);
}

int shiftOf(std::string const& lines) {
    std::string const head = "1., apply model w/ shift, offset: ";
    EXPECT_EQ(lines.rfind(head, 0), 0u) << lines;
    return std::atoi(lines.c_str() + head.size());
}

TEST(DemucsV3Driver, ShiftsNormalisesAndComesBack) {
    struct Case {
        char const* what;
        long length;
        unsigned seed;
    } const cases[] = {
        {"a second", 44100, 1},
        {"another shift", 44100, 12345},
        {"three segments", 2 * kStride + 1000, 7},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        StandIn pass;
        Eigen::MatrixXf const audio = ramp(c.length) * 0.5f;
        std::vector<float> fractions;
        Eigen::Tensor<float, 3> out;
        std::srand(c.seed);
        std::string const lines = captured([&] {
            out = demucs_v3_inference(unusedModel(), audio, [&](float f, std::string const&) { fractions.push_back(f); });
        });
        std::srand(c.seed);
        int const offset = std::rand() % 22050;
        EXPECT_EQ(shiftOf(lines), offset);
        // The segment loop saw L = N + 22050 - offset columns, starting with
        // the 22050 - offset zeros left of the normalised signal.
        long const length = c.length + 22050 - offset;
        long const chunk = std::min<long>(length, kSegment);
        long const left = (kSegment - chunk) / 2;
        ASSERT_FALSE(pass.calls.empty());
        Eigen::MatrixXf const& first = pass.calls[0].mix;
        EXPECT_EQ(first.middleCols(left, 22050 - offset).cwiseAbs().sum(), 0.0f);
        // Mean 0 and deviation 1 after the normalisation (its sums run in
        // single precision, one sample after another).
        Eigen::VectorXf const mono = audio.colwise().mean();
        float const mean = mono.mean();
        float const dev = std::sqrt((mono.array() - mean).square().sum() / static_cast<float>(c.length - 1));
        EXPECT_NEAR(first(0, left + 22050 - offset), (audio(0, 0) - mean) / dev, 1e-3);
        EXPECT_NE(lines.find("2., apply model w/ split, offset: 0, chunk shape: (2, " + std::to_string(chunk) + ")\n"),
                  std::string::npos)
            << lines;
        // Output sample t from sample 22050 - offset + t: (s + 1) (x - mean) + mean.
        ASSERT_EQ(out.dimensions(), (Eigen::array<long, 3>{4, 2, c.length}));
        float worst = 0;
        for (long t = 0; t < c.length; ++t)
            for (int ch = 0; ch < 2; ++ch)
                for (int s = 0; s < 4; ++s)
                    worst = std::max(worst, std::abs(out(s, ch, t) - (static_cast<float>(s + 1) * (audio(ch, t) - mean) + mean)));
        EXPECT_LE(worst, 2e-5f);
        EXPECT_EQ(fractions.front(), 0.0f);
        EXPECT_FLOAT_EQ(fractions.back(), 1.0f);
    }
}

TEST(DemucsV3Driver, NoDeviationIsNormalisedWithOne) {
    struct Case {
        char const* what;
        Eigen::MatrixXf audio;
        float value;  // of every input sample
    } const cases[] = {
        {"silence", Eigen::MatrixXf::Zero(2, 1000), 0.0f},
        {"a constant", Eigen::MatrixXf::Constant(2, 1000, 0.25f), 0.25f},
        {"one sample", Eigen::MatrixXf::Constant(2, 1, -0.5f), -0.5f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        StandIn pass;
        Eigen::Tensor<float, 3> out;
        std::srand(3);
        captured([&] { out = demucs_v3_inference(unusedModel(), c.audio, [](float, std::string const&) {}); });
        // (s + 1) (x - mean) + mean, with x the mean: the mean itself, finite.
        for (long i = 0; i < out.size(); ++i)
            ASSERT_EQ(out.data()[i], c.value) << i;
    }
}

TEST(DemucsV3Driver, AnEmptyProgressCallbackThrowsAtTheFirstMessage) {
    // The real pass: its first message has nobody to go to.
    Eigen::Tensor<float, 3> out;
    std::string const lines = captured([&] {
        EXPECT_THROW(out = demucs_v3_inference(unusedModel(), ramp(1000), nullptr), std::bad_function_call);
    });
    EXPECT_NE(lines.find("2., apply model w/ split, offset: 0, chunk shape: (2, "), std::string::npos) << lines;
}

}  // namespace
}  // namespace demucs_v3
