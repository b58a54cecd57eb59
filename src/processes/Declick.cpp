/*
 * Finds short bursts that a linear prediction of the signal cannot explain and fills them with
 * values that fit their surroundings. run copies one channel out of the interleaved audio, has
 * detect list the spans, passes each to repair and copies the channel back. Both steps build their
 * model the same way, from Correlator sums turned into a filter by levinson. Detection of a
 * channel is complete before its first repair, so repairs do not influence what is marked, though
 * a later repair can read samples that an earlier one rewrote.
 */
#include "processes/Declick.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace orvl::declick {

namespace {

constexpr int kOrder = 24;
// The coefficients include the leading 1, so there is one more than the order.
constexpr int kCoeffs = kOrder + 1;
constexpr std::int64_t kBlock = 2048;
constexpr std::int64_t kContext = 1024;  // analysis margin and repair context
constexpr std::int64_t kJoin = 8;        // marks at most this far apart join one span
constexpr std::int64_t kEdge = 2;        // samples kept around the marks of a span

// Hann-windowed autocorrelations r[0..24] of one stretch, added into r. The
// window over the last length asked for is kept, as most stretches share it.
class Correlator {
public:
    // Adds to r without clearing it, which lets repair combine the two sides of a span without
    // multiplying samples across the gap. A stretch shorter than 25 samples adds nothing.
    void add(float const* x, std::int64_t len, double* r) {
        if (len < kCoeffs)
            return;
        auto const n = static_cast<std::size_t>(len);
        // The window depends on the length alone. Inner blocks share 1024 + 2048 + 1024 = 4096
        // samples, so it is worked out again mainly near the ends.
        if (window_.size() != n) {
            window_.resize(n);
            for (std::size_t t = 0; t < n; ++t)
                window_[t] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (static_cast<double>(t) + 0.5) /
                                                  static_cast<double>(len));
        }
        y_.resize(n);
        for (std::size_t t = 0; t < n; ++t)
            y_[t] = static_cast<double>(x[t]) * window_[t];
        for (std::size_t j = 0; j < static_cast<std::size_t>(kCoeffs); ++j) {
            double sum = 0.0;
            // Starts at the lag so that t - j stays at or above 0.
            for (std::size_t t = j; t < n; ++t)
                sum += y_[t] * y_[t - j];
            r[j] += sum;
        }
    }

private:
    std::vector<double> window_;
    std::vector<double> y_;
};

}  // namespace

std::vector<double> levinson(std::vector<double> const& r, int order) {
    if (order < 0)
        order = 0;
    // Lags beyond the given ones read as 0, so a short r is allowed.
    auto const at = [&](int i) { return static_cast<std::size_t>(i) < r.size() ? r[static_cast<std::size_t>(i)] : 0.0; };
    std::vector<double> a(static_cast<std::size_t>(order) + 1, 0.0);
    a[0] = 1.0;
    double e = at(0);
    // Without energy there is nothing to predict from: the filter is a 1 followed by zeros, and
    // the division by e below is avoided.
    if (e <= 1e-12)
        return a;
    std::vector<double> prev(a.size());
    for (int i = 1; i <= order; ++i) {
        double acc = at(i);
        for (int j = 1; j < i; ++j)
            acc += a[static_cast<std::size_t>(j)] * at(i - j);
        // For r = {1, 0.5} and order 1, kappa is -0.5, the filter becomes {1, -0.5} and the
        // remaining error e is 0.75.
        double const kappa = -acc / e;
        // The update reads coefficients from both ends, so it needs the values from before this
        // round.
        prev = a;
        for (int j = 1; j < i; ++j)
            a[static_cast<std::size_t>(j)] = prev[static_cast<std::size_t>(j)] + kappa * prev[static_cast<std::size_t>(i - j)];
        a[static_cast<std::size_t>(i)] = kappa;
        e *= 1.0 - kappa * kappa;
        // A signal already predicted completely stops here, before e could divide the next round;
        // the coefficients not reached stay 0.
        if (e <= 1e-12)
            break;
    }
    return a;
}

// Takes its own copy, because the values are made positive and reordered. {1, -2, 3, -4} gives 3,
// the element at index 2.
double medianAbs(std::vector<double> v) {
    if (v.empty())
        return 0.0;
    for (double& d : v)
        d = std::fabs(d);
    auto const mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

std::vector<std::pair<std::int64_t, std::int64_t>> detect(std::vector<float> const& x, double k, unsigned rate) {
    std::vector<std::pair<std::int64_t, std::int64_t>> spans;
    auto const n = static_cast<std::int64_t>(x.size());
    if (n == 0)
        return spans;
    std::vector<char> marked(x.size(), 0);
    std::vector<double> fwd, bwd;
    Correlator corr;
    for (std::int64_t b = 0; b < n; b += kBlock) {
        std::int64_t const e = std::min(b + kBlock, n);
        // The model sees up to 1024 samples more on either side than the block it judges, so a
        // block's edges are not faded out by the window.
        std::int64_t const w0 = std::max<std::int64_t>(b - kContext, 0);
        std::int64_t const w1 = std::min(e + kContext, n);
        std::vector<double> r(kCoeffs, 0.0);
        corr.add(x.data() + w0, w1 - w0, r.data());
        // A silent block has no model and gets no marks.
        if (r[0] <= 1e-12)
            continue;
        // Raises the zero lag slightly, which keeps the recursion stable for signals that are
        // almost perfectly predictable.
        r[0] *= 1.000001;
        std::vector<double> const a = levinson(r, kOrder);
        fwd.assign(static_cast<std::size_t>(e - b), 0.0);
        bwd.assign(static_cast<std::size_t>(e - b), 0.0);
        for (std::int64_t i = b; i < e; ++i) {
            double f = 0.0, g = 0.0;
            // Near the ends of the channel the filter uses the neighbours that exist, so the
            // errors there come from fewer terms.
            std::int64_t const back = std::min<std::int64_t>(kOrder, i);
            std::int64_t const ahead = std::min<std::int64_t>(kOrder, n - 1 - i);
            for (std::int64_t j = 0; j <= back; ++j)
                f += a[static_cast<std::size_t>(j)] * static_cast<double>(x[static_cast<std::size_t>(i - j)]);
            for (std::int64_t j = 0; j <= ahead; ++j)
                g += a[static_cast<std::size_t>(j)] * static_cast<double>(x[static_cast<std::size_t>(i + j)]);
            fwd[static_cast<std::size_t>(i - b)] = f;
            bwd[static_cast<std::size_t>(i - b)] = g;
        }
        // The median absolute error scaled to a standard deviation, with a floor.
        double const sf = 1.4826 * medianAbs(fwd) + 1e-9;
        double const sb = 1.4826 * medianAbs(bwd) + 1e-9;
        // A click disturbs the forward error for up to 24 samples after it and the backward error
        // for up to 24 before it. Asking for both narrows the marks to the click itself.
        for (std::int64_t i = b; i < e; ++i)
            if (std::fabs(fwd[static_cast<std::size_t>(i - b)]) > k * sf &&
                std::fabs(bwd[static_cast<std::size_t>(i - b)]) > k * sb)
                marked[static_cast<std::size_t>(i)] = 1;
    }

    // At 44100 Hz this is 220 samples. At rate 0 it is 0, so every span is too long and nothing is
    // repaired.
    auto const maxLen = static_cast<std::int64_t>(std::floor(static_cast<double>(rate) * 5.0 / 1000.0));
    for (std::int64_t i = 0; i < n;) {
        if (!marked[static_cast<std::size_t>(i)]) {
            ++i;
            continue;
        }
        std::int64_t last = i;
        // The limit moves along with last, so marks can chain: 100, 106 and 113 join, although 113
        // is more than 8 from 100. With two samples kept on either side the span is 98 to 116.
        for (std::int64_t j = i + 1; j < n && j <= last + kJoin; ++j)
            if (marked[static_cast<std::size_t>(j)])
                last = j;
        std::int64_t const s = std::max<std::int64_t>(i - kEdge, 0);
        std::int64_t const e = std::min(last + kEdge + 1, n);
        if (e - s <= maxLen)
            spans.emplace_back(s, e);
        // The next mark is at least 9 past last, so even after widening, the next span starts
        // behind this one's end.
        i = last + 1;
    }
    return spans;
}

void repair(std::vector<float>& x, std::int64_t start, std::int64_t end) {
    auto const n = static_cast<std::int64_t>(x.size());
    std::int64_t const s = std::max<std::int64_t>(start, 0);
    std::int64_t const e = std::min(end, n);
    std::int64_t const count = e - s;
    if (count < 1)
        return;

    std::vector<double> r(kCoeffs, 0.0);
    Correlator corr;
    std::int64_t const b0 = std::max<std::int64_t>(s - kContext, 0);
    // The two sides are measured separately and summed, leaving the damaged samples out of the
    // model.
    corr.add(x.data() + b0, s - b0, r.data());
    std::int64_t const a1 = std::min(e + kContext, n);
    corr.add(x.data() + e, a1 - e, r.data());
    if (r[0] <= 1e-12) {
        std::fill(x.begin() + s, x.begin() + e, 0.0f);  // silence around: silence within
        return;
    }
    r[0] *= 1.0001;
    std::vector<double> const a = levinson(r, kOrder);
    // Correlation of the filter with itself; c[m] links two unknown samples that lie m apart.
    double c[kCoeffs];
    for (int m = 0; m < kCoeffs; ++m) {
        double sum = 0.0;
        for (int j = m; j < kCoeffs; ++j)
            sum += a[static_cast<std::size_t>(j)] * a[static_cast<std::size_t>(j - m)];
        c[m] = sum;
    }

    // Normal equations of the prediction errors that involve a sample of the
    // span: A y = v, A banded (c[|p - q|] within the model order).
    auto const g = static_cast<std::size_t>(count);
    std::vector<double> v(g, 0.0);
    // Errors up to 24 samples past the span still contain samples from it, so they count as well.
    std::int64_t const last = std::min(e + kOrder - 1, n - 1);
    for (std::int64_t t = s; t <= last; ++t) {
        // The part of this error that comes from known samples; moved to the right-hand side, it
        // is what the unknown ones have to cancel.
        double h = 0.0;
        for (int i = 0; i < kCoeffs; ++i) {
            std::int64_t const q = t - i;
            if (q >= 0 && (q < s || q >= e))
                h += a[static_cast<std::size_t>(i)] * static_cast<double>(x[static_cast<std::size_t>(q)]);
        }
        for (int i = 0; i < kCoeffs; ++i) {
            std::int64_t const q = t - i;
            if (q >= s && q < e)
                v[static_cast<std::size_t>(q - s)] -= h * a[static_cast<std::size_t>(i)];
        }
    }

    // Cholesky factor of the band, L[i][i - d] at band[i * 25 + d]; outside the
    // band the factor is zero, so only band terms enter the sums.
    std::vector<double> band(g * kCoeffs, 0.0);
    // Valid for i >= j with at most 24 between them; anything else would land in another row's
    // storage.
    auto const L = [&](std::size_t i, std::size_t j) -> double& { return band[i * kCoeffs + (i - j)]; };
    for (std::size_t j = 0; j < g; ++j) {
        std::size_t const iEnd = std::min(g, j + kCoeffs);
        for (std::size_t i = j; i < iEnd; ++i) {
            double sum = c[i - j];
            // Earlier columns lie outside row i's band and must not be read.
            std::size_t const k0 = i >= static_cast<std::size_t>(kOrder) ? i - kOrder : 0;
            for (std::size_t k = k0; k < j; ++k)
                sum -= L(i, k) * L(j, k);
            if (i == j) {
                if (sum <= 1e-15)
                    return;  // singular: the span stays as it was
                L(j, j) = std::sqrt(sum);
            } else {
                L(i, j) = sum / L(j, j);
            }
        }
    }
    // Solves with the factor from the top down, then below with its transpose from the bottom up,
    // in place.
    std::vector<double> y(g);
    for (std::size_t i = 0; i < g; ++i) {
        double sum = v[i];
        std::size_t const k0 = i >= static_cast<std::size_t>(kOrder) ? i - kOrder : 0;
        for (std::size_t k = k0; k < i; ++k)
            sum -= L(i, k) * y[k];
        y[i] = sum / L(i, i);
    }
    // Tests before it decrements, so the unsigned index stops after 0 without wrapping.
    for (std::size_t i = g; i-- > 0;) {
        double sum = y[i];
        std::size_t const kEnd = std::min(g, i + kCoeffs);
        for (std::size_t k = i + 1; k < kEnd; ++k)
            sum -= L(k, i) * y[k];
        y[i] = sum / L(i, i);
    }
    // x has not been touched yet, so a failed solution leaves the span as it was.
    for (double const d : y)
        if (!std::isfinite(d))
            return;
    for (std::size_t p = 0; p < g; ++p)
        x[static_cast<std::size_t>(s) + p] = static_cast<float>(std::clamp(y[p], -1.0, 1.0));
}

void run(SampleAudio& audio, int strength) {
    // The clamp keeps the index inside the three-entry table.
    double const k = kK[std::clamp(strength, 0, 2)];
    std::size_t const channels = audio.channels;
    std::size_t const frames = channels ? audio.data.size() / channels : 0;
    std::vector<float> x(frames);
    for (std::size_t c = 0; c < channels; ++c) {
        for (std::size_t f = 0; f < frames; ++f)
            x[f] = audio.data[f * channels + c];
        // The list of spans is made once, before the loop body first changes x.
        for (auto const& [s, e] : detect(x, k, audio.rate))
            repair(x, s, e);
        for (std::size_t f = 0; f < frames; ++f)
            audio.data[f * channels + c] = x[f];
    }
}

}  // namespace orvl::declick
