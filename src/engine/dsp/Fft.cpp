#include "engine/dsp/Fft.h"

#include <algorithm>
#include <cmath>
#include "engine/dsp/Float4.h"
#include "engine/dsp/SharedTables.h"

namespace orvl {

struct RealFft::Tables {
    // Per radix-4 pass of length n (n0 = n / 4): e^{-2 pi i k p / n} for
    // k = 1, 2, 3 and p < n0, as the rows w1 re, w1 im, w2 re, w2 im, w3 re, w3 im.
    std::vector<float> twiddles;
    std::vector<int> passAt;
    std::vector<float> postRe, postIm;  // e^{-2 pi i k / size}, k < size / 2
};

namespace {

// Factors in double, stored as float.
std::shared_ptr<RealFft::Tables const> makeTables(int size) {
    double const pi = 3.14159265358979323846;
    auto t = std::make_shared<RealFft::Tables>();
    int const m = size / 2;
    for (int n = m; n >= 4; n /= 4) {
        int const n0 = n / 4;
        t->passAt.push_back(static_cast<int>(t->twiddles.size()));
        for (int k = 1; k <= 3; ++k) {
            for (int p = 0; p < n0; ++p) t->twiddles.push_back(static_cast<float>(std::cos(-2.0 * pi * k * p / n)));
            for (int p = 0; p < n0; ++p) t->twiddles.push_back(static_cast<float>(std::sin(-2.0 * pi * k * p / n)));
        }
    }
    t->postRe.resize(static_cast<std::size_t>(m));
    t->postIm.resize(static_cast<std::size_t>(m));
    for (int k = 0; k < m; ++k) {
        double const a = -2.0 * pi * k / size;
        t->postRe[static_cast<std::size_t>(k)] = static_cast<float>(std::cos(a));
        t->postIm[static_cast<std::size_t>(k)] = static_cast<float>(std::sin(a));
    }
    return t;
}

std::shared_ptr<RealFft::Tables const> tablesFor(int size) {
    return sharedTable<RealFft::Tables>(size, makeTables);
}

// The four-point butterfly before its factors: y0 = (a + c) + (b + d),
// y2 = (a + c) - (b + d), y1 and y3 = (a - c) -+ i (b - d) (+- inverse).
template <bool Inverse, typename T>
inline void butterfly4(T ar, T ai, T br, T bi, T cr, T ci, T dr, T di, T* yr, T* yi) {
    T const sr = ar + cr, si = ai + ci, er = ar - cr, ei = ai - ci;
    T const tr = br + dr, ti = bi + di, ur = br - dr, ui = bi - di;
    yr[0] = sr + tr;
    yi[0] = si + ti;
    yr[2] = sr - tr;
    yi[2] = si - ti;
    if constexpr (Inverse) {
        yr[1] = er - ui;
        yi[1] = ei + ur;
        yr[3] = er + ui;
        yi[3] = ei - ur;
    } else {
        yr[1] = er + ui;
        yi[1] = ei - ur;
        yr[3] = er - ui;
        yi[3] = ei + ur;
    }
}

// x times w (times conj w inverse), in place.
template <bool Inverse, typename T>
inline void turn(T& xr, T& xi, T wr, T wi) {
    T const r = xr, i = xi;
    if constexpr (Inverse) {
        xr = r * wr + i * wi;
        xi = i * wr - r * wi;
    } else {
        xr = r * wr - i * wi;
        xi = r * wi + i * wr;
    }
}

}  // namespace

bool RealFft::configure(int size) {
    if (size < 4 || (size & (size - 1)) != 0) return false;
    size_ = size;
    half_ = size / 2;
    stages_ = 0;
    while ((1 << stages_) < half_) ++stages_;
    tables_ = tablesFor(size);
    // Rows a cache line apart beyond their length: rows of a power-of-two
    // length would all share the same cache sets.
    rowStride_ = half_ + 16;
    work_.assign(static_cast<std::size_t>(4 * rowStride_), 0.0f);
    return true;
}

// Pass `index` of the self-sorting radix-4 transform (decimation in
// frequency): length n = half_ / 4^index at stride s = 4^index. For p < n / 4
// and q < s, the points x[q + s (p + j n/4)], j = 0..3, go through one
// butterfly to y[q + s (4 p + k)], each output k turned by w^(k p).
template <bool Inverse>
void RealFft::radix4(int index) noexcept {
    int const m = half_;
    int const s = 1 << (2 * index);
    int const n0 = (m >> (2 * index)) / 4;
    float const* const xr = row(index & 1, 0);
    float const* const xi = row(index & 1, 1);
    float* const yr = row((index + 1) & 1, 0);
    float* const yi = row((index + 1) & 1, 1);
    float const* const w = tables_->twiddles.data() + tables_->passAt[static_cast<std::size_t>(index)];
    float const* const w1r = w;
    float const* const w1i = w + n0;
    float const* const w2r = w + 2 * n0;
    float const* const w2i = w + 3 * n0;
    float const* const w3r = w + 4 * n0;
    float const* const w3i = w + 5 * n0;
    if (s == 1 && n0 % 4 == 0) {
        // Four p side by side; their outputs, four apart, come back in order
        // through a transpose.
        for (int p = 0; p < n0; p += 4) {
            Float4 yR[4], yI[4];
            butterfly4<Inverse>(load4(xr + p), load4(xi + p), load4(xr + p + n0), load4(xi + p + n0), load4(xr + p + 2 * n0),
                                load4(xi + p + 2 * n0), load4(xr + p + 3 * n0), load4(xi + p + 3 * n0), yR, yI);
            turn<Inverse>(yR[1], yI[1], load4(w1r + p), load4(w1i + p));
            turn<Inverse>(yR[2], yI[2], load4(w2r + p), load4(w2i + p));
            turn<Inverse>(yR[3], yI[3], load4(w3r + p), load4(w3i + p));
            transpose4(yR[0], yR[1], yR[2], yR[3]);
            transpose4(yI[0], yI[1], yI[2], yI[3]);
            for (int k = 0; k < 4; ++k) {
                store4(yr + 4 * p + 4 * k, yR[k]);
                store4(yi + 4 * p + 4 * k, yI[k]);
            }
        }
        return;
    }
    if (s % 4 == 0) {
        for (int p = 0; p < n0; ++p) {
            float const* const ar = xr + s * p;
            float const* const ai = xi + s * p;
            int const sn = s * n0;
            float* const outR = yr + s * 4 * p;
            float* const outI = yi + s * 4 * p;
            Float4 const c1r = splat4(w1r[p]), c1i = splat4(w1i[p]);
            Float4 const c2r = splat4(w2r[p]), c2i = splat4(w2i[p]);
            Float4 const c3r = splat4(w3r[p]), c3i = splat4(w3i[p]);
            for (int q = 0; q < s; q += 4) {
                Float4 yR[4], yI[4];
                butterfly4<Inverse>(load4(ar + q), load4(ai + q), load4(ar + q + sn), load4(ai + q + sn), load4(ar + q + 2 * sn),
                                    load4(ai + q + 2 * sn), load4(ar + q + 3 * sn), load4(ai + q + 3 * sn), yR, yI);
                if (p != 0) {  // the factors of p = 0 are all 1
                    turn<Inverse>(yR[1], yI[1], c1r, c1i);
                    turn<Inverse>(yR[2], yI[2], c2r, c2i);
                    turn<Inverse>(yR[3], yI[3], c3r, c3i);
                }
                for (int k = 0; k < 4; ++k) {
                    store4(outR + k * s + q, yR[k]);
                    store4(outI + k * s + q, yI[k]);
                }
            }
        }
        return;
    }
    // The small sizes, one point at a time.
    for (int p = 0; p < n0; ++p)
        for (int q = 0; q < s; ++q) {
            int const at = q + s * p, sn = s * n0;
            float yR[4], yI[4];
            butterfly4<Inverse>(xr[at], xi[at], xr[at + sn], xi[at + sn], xr[at + 2 * sn], xi[at + 2 * sn], xr[at + 3 * sn],
                                xi[at + 3 * sn], yR, yI);
            if (p != 0) {
                turn<Inverse>(yR[1], yI[1], w1r[p], w1i[p]);
                turn<Inverse>(yR[2], yI[2], w2r[p], w2i[p]);
                turn<Inverse>(yR[3], yI[3], w3r[p], w3i[p]);
            }
            for (int k = 0; k < 4; ++k) {
                yr[q + s * (4 * p + k)] = yR[k];
                yi[q + s * (4 * p + k)] = yI[k];
            }
        }
}

// The last pass of an odd stage count: length 2 at stride half_ / 2, no factors.
void RealFft::radix2() noexcept {
    int const m = half_;
    int const s = m / 2;
    int const index = passes() - 1;
    float const* const xr = row(index & 1, 0);
    float const* const xi = row(index & 1, 1);
    float* const yr = row((index + 1) & 1, 0);
    float* const yi = row((index + 1) & 1, 1);
    int q = 0;
    for (; q + 4 <= s; q += 4) {
        Float4 const ar = load4(xr + q), ai = load4(xi + q), br = load4(xr + q + s), bi = load4(xi + q + s);
        store4(yr + q, ar + br);
        store4(yi + q, ai + bi);
        store4(yr + q + s, ar - br);
        store4(yi + q + s, ai - bi);
    }
    for (; q < s; ++q) {
        float const ar = xr[q], ai = xi[q], br = xr[q + s], bi = xi[q + s];
        yr[q] = ar + br;
        yi[q] = ai + bi;
        yr[q + s] = ar - br;
        yi[q + s] = ai - bi;
    }
}

void RealFft::pass(int index, bool inverse) noexcept {
    if (index < stages_ / 2) {
        if (inverse) radix4<true>(index);
        else radix4<false>(index);
    } else {
        radix2();
    }
}

void RealFft::beginForward(float const* in) noexcept {
    // Evens as real parts, odds as imaginary parts.
    float* const re = row(0, 0);
    float* const im = row(0, 1);
    int i = 0;
    for (; i + 4 <= half_; i += 4) {
        Float4 const a = load4(in + 2 * i), b = load4(in + 2 * i + 4);
        store4(re + i, evens4(a, b));
        store4(im + i, odds4(a, b));
    }
    for (; i < half_; ++i) {
        re[i] = in[2 * i];
        im[i] = in[2 * i + 1];
    }
}

void RealFft::finishForward(std::complex<float>* out) const noexcept {
    int const m = half_;
    float const* re = row(passes() & 1, 0);
    float const* im = row(passes() & 1, 1);
    float const* pr = tables_->postRe.data();
    float const* pi = tables_->postIm.data();
    float* o = reinterpret_cast<float*>(out);
    o[0] = re[0] + im[0];  // DC
    o[1] = re[0] - im[0];  // Nyquist
    // E = (Z[k] + conj Z[m-k]) / 2, O = (Z[k] - conj Z[m-k]) / 2i, X = E + w O.
    auto const one = [&](int k) {
        int const r = m - k;
        float const er = 0.5f * (re[k] + re[r]), ei = 0.5f * (im[k] - im[r]);
        float const orr = 0.5f * (im[k] + im[r]), oi = -0.5f * (re[k] - re[r]);
        float const wr = pr[k], wi = pi[k];
        o[2 * k] = er + (orr * wr - oi * wi);
        o[2 * k + 1] = ei + (orr * wi + oi * wr);
    };
    int k = 1;
    for (; k < 4 && k < m; ++k)
        one(k);
    for (; k + 4 <= m - 3; k += 4) {  // Z[m-k] for four k: a reversed run
        Float4 const zr = load4(re + k), zi = load4(im + k);
        Float4 const yr = reversed4(load4(re + m - k - 3)), yi = reversed4(load4(im + m - k - 3));
        Float4 const er = 0.5f * (zr + yr), ei = 0.5f * (zi - yi);
        Float4 const orr = 0.5f * (zi + yi), oi = -0.5f * (zr - yr);
        Float4 const wr = load4(pr + k), wi = load4(pi + k);
        Float4 const xr = er + (orr * wr - oi * wi);
        Float4 const xi = ei + (orr * wi + oi * wr);
        store4(o + 2 * k, interleaveLow4(xr, xi));
        store4(o + 2 * k + 4, interleaveHigh4(xr, xi));
    }
    for (; k < m; ++k)
        one(k);
}

void RealFft::beginInverse(std::complex<float> const* in) noexcept {
    int const m = half_;
    float const* x = reinterpret_cast<float const*>(in);
    float const* pr = tables_->postRe.data();
    float const* pi = tables_->postIm.data();
    float* re = row(0, 0);
    float* im = row(0, 1);
    re[0] = x[0] + x[1];
    im[0] = x[0] - x[1];
    // E = X[k] + conj X[m-k], O = (X[k] - conj X[m-k]) conj w, Z = E + i O.
    auto const one = [&](int k) {
        int const r = m - k;
        float const er = x[2 * k] + x[2 * r], ei = x[2 * k + 1] - x[2 * r + 1];
        float const dr = x[2 * k] - x[2 * r], di = x[2 * k + 1] + x[2 * r + 1];
        float const wr = pr[k], wi = -pi[k];
        float const orr = dr * wr - di * wi, oi = dr * wi + di * wr;
        re[k] = er - oi;
        im[k] = ei + orr;
    };
    int k = 1;
    for (; k < 4 && k < m; ++k)
        one(k);
    for (; k + 4 <= m - 3; k += 4) {
        Float4 const a = load4(x + 2 * k), b = load4(x + 2 * k + 4);
        Float4 const xr = evens4(a, b), xi = odds4(a, b);
        Float4 const c = load4(x + 2 * (m - k - 3)), d = load4(x + 2 * (m - k - 3) + 4);
        Float4 const yr = reversed4(evens4(c, d)), yi = reversed4(odds4(c, d));
        Float4 const er = xr + yr, ei = xi - yi;
        Float4 const dr = xr - yr, di = xi + yi;
        Float4 const wr = load4(pr + k), wi = -load4(pi + k);
        Float4 const orr = dr * wr - di * wi, oi = dr * wi + di * wr;
        store4(re + k, er - oi);
        store4(im + k, ei + orr);
    }
    for (; k < m; ++k)
        one(k);
}

void RealFft::finishInverse(float* out) const noexcept {
    float const* re = row(passes() & 1, 0);
    float const* im = row(passes() & 1, 1);
    int i = 0;
    for (; i + 4 <= half_; i += 4) {
        Float4 const r = load4(re + i), m = load4(im + i);
        store4(out + 2 * i, interleaveLow4(r, m));
        store4(out + 2 * i + 4, interleaveHigh4(r, m));
    }
    for (; i < half_; ++i) {
        out[2 * i] = re[i];
        out[2 * i + 1] = im[i];
    }
}

void RealFft::forward(float const* in, std::complex<float>* out) noexcept {
    beginForward(in);
    for (int s = 0; s < passes(); ++s) pass(s, false);
    finishForward(out);
}

void RealFft::inverse(std::complex<float> const* in, float* out) noexcept {
    beginInverse(in);
    for (int s = 0; s < passes(); ++s) pass(s, true);
    finishInverse(out);
}

}  // namespace orvl
