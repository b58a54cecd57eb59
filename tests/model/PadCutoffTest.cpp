#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

#include "model/PadCutoff.h"

using namespace orvl;

namespace {

// The scale as each caller wrote it before it had one home: renders and saved
// values depend on every bit, so the shared forms must give exactly these.
float voiceStartPosition(float fc) {
    return std::clamp(static_cast<float>(std::log(std::max(fc, 20.0f) / 20.0f) / 6.9077554), 0.0f, 1.0f);
}
float qlinkNotePosition(float fc) {
    return std::clamp(std::log(std::max(fc, 20.0f) / 20.0f) / 6.9077554f, 0.0f, 1.0f);
}
double qlinkKnobPosition(float fc) {
    double const v = std::log(std::max(20.0, static_cast<double>(fc)) / 20.0) / 6.9077554;
    return v < 0 ? 0.0 : (v > 1 ? 1.0 : v);
}
double fileValue(float hz) {
    return std::clamp(std::log(std::max(static_cast<double>(hz), 20.0) / 20.0) / 6.9077554, 0.0, 1.0);
}
float classicPosition(float hz) {
    float const f = std::isnan(hz) ? 20.0f : std::max(hz, 20.0f);
    return std::clamp(std::log(f / 20.0f) / 6.9077554f, 0.0f, 1.0f);
}
float voiceHz(float p) { return 20.0f * std::pow(1000.0f, p); }
double qlinkHz(double p) { return 20.0 * std::pow(1000.0, p); }
float fileHz(double v) { return static_cast<float>(20.0 * std::pow(1000.0, std::clamp(v, 0.0, 1.0))); }

float floatOf(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

template <class T>
bool sameBits(T a, T b) {
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::vector<float> edgeFloats() {
    float const inf = std::numeric_limits<float>::infinity();
    float const nan = std::numeric_limits<float>::quiet_NaN();
    float const tiny = std::numeric_limits<float>::denorm_min();
    float const least = std::numeric_limits<float>::min();
    return {0.0f, -0.0f, tiny, -tiny, least - tiny, least, 1.0f, 19.999998f, 20.0f, 20.000002f, 20000.0f,
            1e30f, std::numeric_limits<float>::max(), inf, -inf, nan, -nan, -20.0f, -1.0f, 0.5f};
}

// Every cutoff a pad can hold, sampled: edges, a stride over all bit patterns, and runs of
// neighbouring floats at both ends of the audible range, where rounding differs most.
std::vector<float> cutoffInputs() {
    std::vector<float> in = edgeFloats();
    for (std::uint64_t bits = 0; bits <= 0xffffffffu; bits += 1021)
        in.push_back(floatOf(static_cast<std::uint32_t>(bits)));
    for (float start : {20.0f, 2000.0f, 19000.0f}) {
        float f = start;
        for (int i = 0; i < 200000; ++i, f = std::nextafter(f, 1e9f))
            in.push_back(f);
    }
    return in;
}

// Positions: 0..1 in fine even steps, a stride over the floats inside it, and the edges.
std::vector<float> positionInputs() {
    std::vector<float> in = edgeFloats();
    for (int i = 0; i <= 1000000; ++i)
        in.push_back(static_cast<float>(i / 1000000.0));
    std::uint32_t const one = 0x3f800000u;
    for (std::uint32_t bits = 0; bits <= one; bits += 997)
        in.push_back(floatOf(bits));
    return in;
}

// A caller's old formula and the shared form it calls now.
template <class Out, class In>
struct Form {
    char const* name;
    Out (*before)(In);
    Out (*now)(In);
};

// Every input gives the same bits both ways; the first few misses are named.
template <class Out, class In>
void expectSameBits(std::initializer_list<Form<Out, In>> forms, std::vector<In> const& inputs) {
    for (Form<Out, In> const& f : forms) {
        int wrong = 0;
        for (In x : inputs)
            if (!sameBits(f.before(x), f.now(x)) && ++wrong <= 3)
                ADD_FAILURE() << f.name << " at " << x << ": " << f.before(x) << " became " << f.now(x);
        EXPECT_EQ(wrong, 0) << f.name;
    }
}

}  // namespace

TEST(PadCutoff, PositionKeepsEveryCallersBits) {
    std::vector<float> const inputs = cutoffInputs();
    expectSameBits<float, float>(
        {
            {"voice start", voiceStartPosition, [](float fc) { return cutoffPosition<float, double>(fc); }},
            {"note-on Q-Link", qlinkNotePosition, [](float fc) { return cutoffPosition(fc); }},
            {"classic file", classicPosition, [](float fc) { return cutoffPosition(std::isnan(fc) ? 0.0f : fc); }},
        },
        inputs);
    expectSameBits<double, float>(
        {
            // The knob reads a NaN cutoff as the bottom; the shared form passes the NaN on.
            {"Q-Link knob", qlinkKnobPosition,
             [](float fc) { return cutoffPosition(std::max(kCutoffLowHz, static_cast<double>(fc))); }},
            {"program file", fileValue, [](float fc) { return cutoffPosition(static_cast<double>(fc)); }},
        },
        inputs);
    EXPECT_EQ(cutoffPosition(std::max(kCutoffLowHz, std::nan(""))), 0.0);
    EXPECT_TRUE(std::isnan(cutoffPosition(std::nanf(""))));
    EXPECT_TRUE(std::isnan(cutoffPosition<float, double>(std::nanf(""))));
}

TEST(PadCutoff, HzKeepsEveryCallersBits) {
    std::vector<float> const inputs = positionInputs();
    expectSameBits<float, float>({{"voice", voiceHz, [](float p) { return cutoffHz(p); }}}, inputs);
    // The Q-Link setter and its text, and the program files' readers, take a double position.
    std::vector<double> wide;
    for (float p : inputs) {
        wide.push_back(p);
        wide.push_back(p + 1e-12);
    }
    expectSameBits<double, double>({{"Q-Link", qlinkHz, [](double p) { return cutoffHz(p); }}}, wide);
    expectSameBits<float, double>(
        {{"file reader", fileHz, [](double v) { return static_cast<float>(cutoffHz(std::clamp(v, 0.0, 1.0))); }}},
        wide);
}

TEST(PadCutoff, ScaleEnds) {
    struct Case {
        double hz, position;
    };
    Case const cases[] = {{20.0, 0.0}, {0.0, 0.0}, {-5.0, 0.0}, {20000.0, 1.0}, {1e9, 1.0}};
    for (Case const& c : cases)
        EXPECT_NEAR(cutoffPosition(c.hz), c.position, 1e-7) << c.hz;
    EXPECT_NEAR(cutoffHz(0.0), 20.0, 1e-9);
    EXPECT_NEAR(cutoffHz(1.0), 20000.0, 1e-6);
    EXPECT_NEAR(cutoffHz(cutoffPosition(632.45553)), 632.45553, 1e-3);  // the middle is the geometric mean
}
