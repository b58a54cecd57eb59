#include "engine/Fft.h"

#include <cmath>

namespace orvl {

bool RealFft::configure(int size) {
    if (size < 4 || (size & (size - 1)) != 0) return false;
    size_ = size;
    half_ = size / 2;
    int const m = half_;
    stages_ = 0;
    while ((1 << stages_) < m) ++stages_;
    bitrev_.assign(static_cast<std::size_t>(m), 0);
    for (int i = 0; i < m; ++i) {
        int r = 0;
        for (int b = 0; b < stages_; ++b)
            if (i & (1 << b)) r |= 1 << (stages_ - 1 - b);
        bitrev_[static_cast<std::size_t>(i)] = r;
    }
    // Factors in double, stored as float.
    double const pi = 3.14159265358979323846;
    twRe_.clear();
    twIm_.clear();
    twAt_.assign(static_cast<std::size_t>(stages_), 0);
    for (int s = 0; s < stages_; ++s) {
        int const h = 1 << s;
        twAt_[static_cast<std::size_t>(s)] = static_cast<int>(twRe_.size());
        for (int j = 0; j < h; ++j) {
            double const a = -pi * j / h;
            twRe_.push_back(static_cast<float>(std::cos(a)));
            twIm_.push_back(static_cast<float>(std::sin(a)));
        }
    }
    postRe_.assign(static_cast<std::size_t>(m), 0.0f);
    postIm_.assign(static_cast<std::size_t>(m), 0.0f);
    for (int k = 0; k < m; ++k) {
        double const a = -2.0 * pi * k / size;
        postRe_[static_cast<std::size_t>(k)] = static_cast<float>(std::cos(a));
        postIm_[static_cast<std::size_t>(k)] = static_cast<float>(std::sin(a));
    }
    re_.assign(static_cast<std::size_t>(m), 0.0f);
    im_.assign(static_cast<std::size_t>(m), 0.0f);
    return true;
}

void RealFft::permute() noexcept {
    float* re = re_.data();
    float* im = im_.data();
    for (int i = 0; i < half_; ++i) {
        int const j = bitrev_[static_cast<std::size_t>(i)];
        if (j > i) {
            float const tr = re[i], ti = im[i];
            re[i] = re[j];
            im[i] = im[j];
            re[j] = tr;
            im[j] = ti;
        }
    }
}

// One radix-2 stage of the inner transform (the inverse uses conjugate factors).
void RealFft::stage2(int index, bool inverse) noexcept {
    int const m = half_;
    int const h = 1 << index;
    float* __restrict re = re_.data();
    float* __restrict im = im_.data();
    float const* __restrict wr = twRe_.data() + twAt_[static_cast<std::size_t>(index)];
    float const* __restrict wiBase = twIm_.data() + twAt_[static_cast<std::size_t>(index)];
    float const sign = inverse ? -1.0f : 1.0f;
    if (h == 1) {
        for (int i = 0; i < m; i += 2) {
            float const ar = re[i], ai = im[i], br = re[i + 1], bi = im[i + 1];
            re[i] = ar + br;
            im[i] = ai + bi;
            re[i + 1] = ar - br;
            im[i + 1] = ai - bi;
        }
        return;
    }
    if (h == 2) {  // factors 1 and -i (+i inverse)
        for (int i = 0; i < m; i += 4) {
            float const ar0 = re[i], ai0 = im[i], br0 = re[i + 2], bi0 = im[i + 2];
            re[i] = ar0 + br0;
            im[i] = ai0 + bi0;
            re[i + 2] = ar0 - br0;
            im[i + 2] = ai0 - bi0;
            float const ar1 = re[i + 1], ai1 = im[i + 1];
            float const tr = sign * im[i + 3], ti = -sign * re[i + 3];
            re[i + 1] = ar1 + tr;
            im[i + 1] = ai1 + ti;
            re[i + 3] = ar1 - tr;
            im[i + 3] = ai1 - ti;
        }
        return;
    }
    for (int start = 0; start < m; start += 2 * h) {
        float* __restrict ar = re + start;
        float* __restrict ai = im + start;
        float* __restrict br = ar + h;
        float* __restrict bi = ai + h;
        for (int j = 0; j < h; ++j) {
            float const wi = sign * wiBase[j];
            float const tr = br[j] * wr[j] - bi[j] * wi;
            float const ti = br[j] * wi + bi[j] * wr[j];
            float const ur = ar[j], ui = ai[j];
            ar[j] = ur + tr;
            ai[j] = ui + ti;
            br[j] = ur - tr;
            bi[j] = ui - ti;
        }
    }
}

// Stages index and index + 1 at once: half the trips through memory.
void RealFft::stage4(int index, bool inverse) noexcept {
    int const m = half_;
    int const h = 1 << index;
    float* __restrict re = re_.data();
    float* __restrict im = im_.data();
    float const* __restrict w1r = twRe_.data() + twAt_[static_cast<std::size_t>(index)];
    float const* __restrict w1i = twIm_.data() + twAt_[static_cast<std::size_t>(index)];
    float const* __restrict w2r = twRe_.data() + twAt_[static_cast<std::size_t>(index + 1)];
    float const* __restrict w2i = twIm_.data() + twAt_[static_cast<std::size_t>(index + 1)];
    float const sign = inverse ? -1.0f : 1.0f;
    if (h == 1) {  // all factors 1 but the -i (+i inverse) of the second stage
        for (int i = 0; i < m; i += 4) {
            float const b0r = re[i] + re[i + 1], b0i = im[i] + im[i + 1];
            float const b1r = re[i] - re[i + 1], b1i = im[i] - im[i + 1];
            float const b2r = re[i + 2] + re[i + 3], b2i = im[i + 2] + im[i + 3];
            float const b3r = re[i + 2] - re[i + 3], b3i = im[i + 2] - im[i + 3];
            float const u3r = sign * b3i, u3i = -sign * b3r;
            re[i] = b0r + b2r;
            im[i] = b0i + b2i;
            re[i + 2] = b0r - b2r;
            im[i + 2] = b0i - b2i;
            re[i + 1] = b1r + u3r;
            im[i + 1] = b1i + u3i;
            re[i + 3] = b1r - u3r;
            im[i + 3] = b1i - u3i;
        }
        return;
    }
    for (int start = 0; start < m; start += 4 * h) {
        float* __restrict r0 = re + start;
        float* __restrict i0 = im + start;
        float* __restrict r1 = r0 + h;
        float* __restrict i1 = i0 + h;
        float* __restrict r2 = r0 + 2 * h;
        float* __restrict i2 = i0 + 2 * h;
        float* __restrict r3 = r0 + 3 * h;
        float* __restrict i3 = i0 + 3 * h;
        for (int j = 0; j < h; ++j) {
            float const ar = w1r[j], ai = sign * w1i[j];
            // first stage: (0, 1) and (2, 3) with w1
            float const t1r = r1[j] * ar - i1[j] * ai, t1i = r1[j] * ai + i1[j] * ar;
            float const t3r = r3[j] * ar - i3[j] * ai, t3i = r3[j] * ai + i3[j] * ar;
            float const b0r = r0[j] + t1r, b0i = i0[j] + t1i;
            float const b1r = r0[j] - t1r, b1i = i0[j] - t1i;
            float const b2r = r2[j] + t3r, b2i = i2[j] + t3i;
            float const b3r = r2[j] - t3r, b3i = i2[j] - t3i;
            // second stage: (0, 2) with w2 and (1, 3) with w2 times -i (+i inverse)
            float const cr = w2r[j], ci = sign * w2i[j];
            float const u2r = b2r * cr - b2i * ci, u2i = b2r * ci + b2i * cr;
            float const v3r = b3r * cr - b3i * ci, v3i = b3r * ci + b3i * cr;
            float const u3r = sign * v3i, u3i = -sign * v3r;
            r0[j] = b0r + u2r;
            i0[j] = b0i + u2i;
            r2[j] = b0r - u2r;
            i2[j] = b0i - u2i;
            r1[j] = b1r + u3r;
            i1[j] = b1i + u3i;
            r3[j] = b1r - u3r;
            i3[j] = b1i - u3i;
        }
    }
}

void RealFft::pass(int index, bool inverse) noexcept {
    // An odd stage count starts with one single stage; the rest go in pairs.
    bool const odd = (stages_ & 1) != 0;
    if (odd && index == 0) {
        stage2(0, inverse);
        return;
    }
    int const first = odd ? 2 * index - 1 : 2 * index;
    stage4(first, inverse);
}

void RealFft::beginForward(float const* in) noexcept {
    for (int i = 0; i < half_; ++i) {  // evens as real parts, odds as imaginary parts
        re_[static_cast<std::size_t>(i)] = in[2 * i];
        im_[static_cast<std::size_t>(i)] = in[2 * i + 1];
    }
    permute();
}

void RealFft::finishForward(std::complex<float>* out) const noexcept {
    int const m = half_;
    float const* re = re_.data();
    float const* im = im_.data();
    float* o = reinterpret_cast<float*>(out);
    o[0] = re[0] + im[0];  // DC
    o[1] = re[0] - im[0];  // Nyquist
    for (int k = 1; k < m; ++k) {
        int const r = m - k;
        // E = (Z[k] + conj Z[m-k]) / 2, O = (Z[k] - conj Z[m-k]) / 2i, X = E + w O.
        float const er = 0.5f * (re[k] + re[r]), ei = 0.5f * (im[k] - im[r]);
        float const orr = 0.5f * (im[k] + im[r]), oi = -0.5f * (re[k] - re[r]);
        float const wr = postRe_[static_cast<std::size_t>(k)], wi = postIm_[static_cast<std::size_t>(k)];
        o[2 * k] = er + (orr * wr - oi * wi);
        o[2 * k + 1] = ei + (orr * wi + oi * wr);
    }
}

void RealFft::beginInverse(std::complex<float> const* in) noexcept {
    int const m = half_;
    float const* x = reinterpret_cast<float const*>(in);
    float* re = re_.data();
    float* im = im_.data();
    re[0] = x[0] + x[1];
    im[0] = x[0] - x[1];
    for (int k = 1; k < m; ++k) {
        int const r = m - k;
        // E = X[k] + conj X[m-k], O = (X[k] - conj X[m-k]) conj w, Z = E + i O.
        float const er = x[2 * k] + x[2 * r], ei = x[2 * k + 1] - x[2 * r + 1];
        float const dr = x[2 * k] - x[2 * r], di = x[2 * k + 1] + x[2 * r + 1];
        float const wr = postRe_[static_cast<std::size_t>(k)], wi = -postIm_[static_cast<std::size_t>(k)];
        float const orr = dr * wr - di * wi, oi = dr * wi + di * wr;
        re[k] = er - oi;
        im[k] = ei + orr;
    }
    permute();
}

void RealFft::finishInverse(float* out) const noexcept {
    for (int i = 0; i < half_; ++i) {
        out[2 * i] = re_[static_cast<std::size_t>(i)];
        out[2 * i + 1] = im_[static_cast<std::size_t>(i)];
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
