#pragma once
// Click and pop removal. Each channel on its own: an order-24 autoregressive
// model per 2048-sample block marks samples whose prediction error is an
// outlier both forwards and backwards; marks close together make a span, and
// each span is rewritten by least-squares autoregressive interpolation from
// up to 1024 samples on either side. Arithmetic in double, audio in float.
// Plain functions without state; offline work, never on the audio thread.

#include <cstdint>
#include <utility>
#include <vector>

#include "model/AudioPool.h"

namespace orvl::declick {

// Threshold factor per strength 0 (low sensitivity), 1 and 2 (high): a
// smaller factor marks more samples.
inline constexpr double kK[3] = {9.0, 6.0, 4.5};

// Removes clicks from every channel in place; strength is clamped to 0..2.
void run(SampleAudio& audio, int strength);

// The click spans [start, end) of one channel for threshold factor k at a
// sample rate, in increasing order and never overlapping; groups longer than
// 5 ms are left alone.
std::vector<std::pair<std::int64_t, std::int64_t>> detect(std::vector<float> const& x, double k, unsigned rate);

// Rewrites samples start to end (exclusive; limited to x) from their context.
void repair(std::vector<float>& x, std::int64_t start, std::int64_t end);

// The prediction-error filter of an order from autocorrelations r[0] to
// r[order] (Levinson-Durbin): order + 1 coefficients, the first 1.
std::vector<double> levinson(std::vector<double> const& r, int order);

// The element of rank n / 2 of the absolute values in ascending order (the
// upper middle for an even count); 0 for none.
double medianAbs(std::vector<double> v);

}  // namespace orvl::declick
