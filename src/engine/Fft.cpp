/*
 * Turns size real samples into a complex transform of half that length: even samples become real
 * parts, odd ones imaginary parts, and a last step separates the two mixed spectra. configure
 * builds the tables and the work arrays re_ and im_; both directions then load those arrays in
 * bit-reversed order, run the butterfly passes in place and unpack the result. The passes must run
 * in index order, from 0 to passes() - 1, between the begin and the finish of the same direction.
 */
#include "engine/Fft.h"

#include <cmath>

#include "engine/Float4.h"

namespace orvl {

// For size 16 the inner transform has 8 points and 3 stages, with 1 + 2 + 4 = 7 stage factors and
// 8 factors for the unpacking step.
bool RealFft::configure(int size) {
    // The check comes before any write, so a rejected size leaves an earlier configuration as it
    // was. Subtracting 1 and masking lets only powers of two through: 12 & 11 is 8 and fails, 16 &
    // 15 is 0 and passes.
    if (size < 4 || (size & (size - 1)) != 0) return false;
    size_ = size;
    half_ = size / 2;
    int const m = half_;
    stages_ = 0;
    while ((1 << stages_) < m) ++stages_;
    bitrev_.assign(static_cast<std::size_t>(m), 0);
    // Bit b of i moves to bit stages_ - 1 - b. With 3 stages, 1 (001) goes to 4 (100) and 3 (011)
    // to 6 (110).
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
        // The start is the number of factors stored so far, which gives 0, 1, 3 and 7 for the
        // first four stages.
        twAt_[static_cast<std::size_t>(s)] = static_cast<int>(twRe_.size());
        for (int j = 0; j < h; ++j) {
            // Each angle is computed afresh, so no rounding error builds up along a stage. Stage 1
            // has the angles 0 and -pi/2, that is the factors 1 and -i, which is why the loops for
            // the early stages can do without the table.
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
    // The zeros only give the arrays their size: either begin call overwrites every entry.
    re_.assign(static_cast<std::size_t>(m), 0.0f);
    im_.assign(static_cast<std::size_t>(m), 0.0f);
    return true;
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
    // The only factor of the first stage is 1, so neighbours are just added and subtracted. pass
    // comes here when the stage count is odd.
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
    // A group is four quarters of h points each. For index 2, h is 4 and a group spans 16 points.
    int const h = 1 << index;
    float* __restrict re = re_.data();
    float* __restrict im = im_.data();
    float const* __restrict w1r = twRe_.data() + twAt_[static_cast<std::size_t>(index)];
    float const* __restrict w1i = twIm_.data() + twAt_[static_cast<std::size_t>(index)];
    // Of this stage's 2h factors only the first h are read: the factor at j + h equals the one at
    // j times -i, which a swap of parts and a sign change can do without a multiplication.
    float const* __restrict w2r = twRe_.data() + twAt_[static_cast<std::size_t>(index + 1)];
    float const* __restrict w2i = twIm_.data() + twAt_[static_cast<std::size_t>(index + 1)];
    float const sign = inverse ? -1.0f : 1.0f;
    // With h = 1 there is a single j, so nothing can be vectorised along j and the vectors run
    // across groups instead, 16 values a step. pass gets here with an even stage count, where m is
    // 4, 16, 64 and so on; only m = 4 goes on to the scalar loop.
    if (h == 1 && m % 16 == 0) {
        // The same butterflies four groups at a time: each group's four
        // values gathered into the lanes of four vectors, and back.
        for (int i = 0; i < m; i += 16) {
            Float4 x0r = load4(re + i), x1r = load4(re + i + 4), x2r = load4(re + i + 8), x3r = load4(re + i + 12);
            Float4 x0i = load4(im + i), x1i = load4(im + i + 4), x2i = load4(im + i + 8), x3i = load4(im + i + 12);
            // After the transpose x0r holds the first value of each of the four groups, x1r the
            // second, and so on, so each lane works on a group of its own.
            transpose4(x0r, x1r, x2r, x3r);
            transpose4(x0i, x1i, x2i, x3i);
            Float4 const b0r = x0r + x1r, b0i = x0i + x1i;
            Float4 const b1r = x0r - x1r, b1i = x0i - x1i;
            Float4 const b2r = x2r + x3r, b2i = x2i + x3i;
            Float4 const b3r = x2r - x3r, b3i = x2i - x3i;
            // Multiplying by -i swaps the parts and negates one: (a + bi)(-i) = b - ai. For the
            // inverse, sign turns both results round, which is the product with +i.
            Float4 const u3r = sign * b3i, u3i = -sign * b3r;
            Float4 y0r = b0r + b2r, y0i = b0i + b2i;
            Float4 y2r = b0r - b2r, y2i = b0i - b2i;
            Float4 y1r = b1r + u3r, y1i = b1i + u3i;
            Float4 y3r = b1r - u3r, y3i = b1i - u3i;
            // Transposing again undoes the gathering, so each group's four results return to
            // neighbouring places.
            transpose4(y0r, y1r, y2r, y3r);
            transpose4(y0i, y1i, y2i, y3i);
            store4(re + i, y0r);
            store4(re + i + 4, y1r);
            store4(re + i + 8, y2r);
            store4(re + i + 12, y3r);
            store4(im + i, y0i);
            store4(im + i + 4, y1i);
            store4(im + i + 8, y2i);
            store4(im + i + 12, y3i);
        }
        return;
    }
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
    // h is a power of two, so every h from 4 up passes this test and the steps of four cover it
    // without a remainder.
    if (h % 4 == 0) {
        // The loop below, four j at a time.
        for (int start = 0; start < m; start += 4 * h) {
            float* const r0 = re + start;
            float* const i0 = im + start;
            float* const r1 = r0 + h;
            float* const i1 = i0 + h;
            float* const r2 = r0 + 2 * h;
            float* const i2 = i0 + 2 * h;
            float* const r3 = r0 + 3 * h;
            float* const i3 = i0 + 3 * h;
            for (int j = 0; j < h; j += 4) {
                // Negating the imaginary part conjugates the factor, so one table serves both
                // directions.
                Float4 const ar = load4(w1r + j), ai = sign * load4(w1i + j);
                Float4 const x0r = load4(r0 + j), x0i = load4(i0 + j);
                Float4 const x1r = load4(r1 + j), x1i = load4(i1 + j);
                Float4 const x2r = load4(r2 + j), x2i = load4(i2 + j);
                Float4 const x3r = load4(r3 + j), x3i = load4(i3 + j);
                Float4 const t1r = x1r * ar - x1i * ai, t1i = x1r * ai + x1i * ar;
                Float4 const t3r = x3r * ar - x3i * ai, t3i = x3r * ai + x3i * ar;
                Float4 const b0r = x0r + t1r, b0i = x0i + t1i;
                Float4 const b1r = x0r - t1r, b1i = x0i - t1i;
                Float4 const b2r = x2r + t3r, b2i = x2i + t3i;
                Float4 const b3r = x2r - t3r, b3i = x2i - t3i;
                Float4 const cr = load4(w2r + j), ci = sign * load4(w2i + j);
                // Both halves of the second stage are multiplied by the same w2 here; the odd one
                // then gets its extra quarter turn by the swap in u3.
                Float4 const u2r = b2r * cr - b2i * ci, u2i = b2r * ci + b2i * cr;
                Float4 const v3r = b3r * cr - b3i * ci, v3i = b3r * ci + b3i * cr;
                Float4 const u3r = sign * v3i, u3i = -sign * v3r;
                // All values at this j were loaded before the first store, so the results can go
                // back into the same arrays.
                store4(r0 + j, b0r + u2r);
                store4(i0 + j, b0i + u2i);
                store4(r2 + j, b0r - u2r);
                store4(i2 + j, b0i - u2i);
                store4(r1 + j, b1r + u3r);
                store4(i1 + j, b1i + u3i);
                store4(r3 + j, b1r - u3r);
                store4(i3 + j, b1i - u3i);
            }
        }
        return;
    }
    // Called from pass, this loop runs for h = 2 alone: the pair of stages 1 and 2 that follows a
    // single first stage.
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

// With 5 stages, index 0 does stage 0, index 1 stages 1 and 2, index 2 stages 3 and 4. With 4
// stages, index 0 does 0 and 1, index 1 does 2 and 3. Each step works on what the one before left
// in re_ and im_, and an index of passes() or more would reach beyond the factor tables.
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

// Reads size samples, which the later steps no longer need. Since it fills the work arrays
// completely, a transform given up halfway leaves no trace in the next one.
void RealFft::beginForward(float const* in) noexcept {
    // Evens as real parts, odds as imaginary parts, each straight to its
    // bit-reversed place (the permutation the butterflies start from).
    int const* rev = bitrev_.data();
    float* re = re_.data();
    float* im = im_.data();
    for (int i = 0; i < half_; ++i) {
        re[rev[i]] = in[2 * i];
        im[rev[i]] = in[2 * i + 1];
    }
}

// Only reads the work arrays and writes half_ complex bins to out, addressed as pairs of floats,
// which the layout of std::complex allows.
void RealFft::finishForward(std::complex<float>* out) const noexcept {
    int const m = half_;
    float const* re = re_.data();
    float const* im = im_.data();
    float const* pr = postRe_.data();
    float const* pi = postIm_.data();
    float* o = reinterpret_cast<float*>(out);
    // Bin 0 of the inner transform holds the sum of the even samples and, as its imaginary part,
    // the sum of the odd ones. For samples 1, 2, 3, 4 these are 4 and 6, so DC is 10 and Nyquist
    // is -2. Both are real, so they fit into one bin.
    o[0] = re[0] + im[0];  // DC
    o[1] = re[0] - im[0];  // Nyquist
    // E = (Z[k] + conj Z[m-k]) / 2, O = (Z[k] - conj Z[m-k]) / 2i, X = E + w O.
    auto const one = [&](int k) {
        // k runs from 1 to m - 1, so the partner stays in that range too; at k = m / 2 a bin is
        // its own partner.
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
    // With m = 16 and k = 4 the partners 12, 11, 10, 9 are loaded as the run starting at 9 and
    // turned round. The loop then takes k = 8 and leaves bins 12 to 15 to the scalar loop.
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

// Undoes finishForward but leaves out its factors of one half, so the values come out doubled.
// Together with the factor half_ from the passes this gives the round-trip scale: for size 8, 2
// times 4.
void RealFft::beginInverse(std::complex<float> const* in) noexcept {
    int const m = half_;
    float const* x = reinterpret_cast<float const*>(in);
    int const* rev = bitrev_.data();
    float const* pr = postRe_.data();
    float const* pi = postIm_.data();
    float* re = re_.data();
    float* im = im_.data();
    // The sum and difference give twice the even and twice the odd total: DC 10 and Nyquist -2
    // become 8 and 12.
    re[0] = x[0] + x[1];  // bin 0 stays in place
    im[0] = x[0] - x[1];
    // E = X[k] + conj X[m-k], O = (X[k] - conj X[m-k]) conj w, Z = E + i O;
    // Z[k] goes straight to its bit-reversed place.
    auto const one = [&](int k) {
        int const r = m - k;
        float const er = x[2 * k] + x[2 * r], ei = x[2 * k + 1] - x[2 * r + 1];
        float const dr = x[2 * k] - x[2 * r], di = x[2 * k + 1] + x[2 * r + 1];
        // The conjugate factor turns the odd part back by the angle finishForward turned it.
        float const wr = pr[k], wi = -pi[k];
        float const orr = dr * wr - di * wi, oi = dr * wi + di * wr;
        // i times (orr + i oi) is -oi + i orr, so the parts of O cross over when added to E.
        re[rev[k]] = er - oi;
        im[rev[k]] = ei + orr;
    };
    int k = 1;
    for (; k < 4 && k < m; ++k)
        one(k);
    for (; k + 4 <= m - 3; k += 4) {
        Float4 const a = load4(x + 2 * k), b = load4(x + 2 * k + 4);
        // The bins lie in memory as real and imaginary in turn, so eight floats are sorted into
        // one vector of each.
        Float4 const xr = evens4(a, b), xi = odds4(a, b);
        Float4 const c = load4(x + 2 * (m - k - 3)), d = load4(x + 2 * (m - k - 3) + 4);
        Float4 const yr = reversed4(evens4(c, d)), yi = reversed4(odds4(c, d));
        Float4 const er = xr + yr, ei = xi - yi;
        Float4 const dr = xr - yr, di = xi + yi;
        Float4 const wr = load4(pr + k), wi = -load4(pi + k);
        Float4 const orr = dr * wr - di * wi, oi = dr * wi + di * wr;
        Float4 const zr = er - oi, zi = ei + orr;
        // Neighbouring bins have bit-reversed places far apart, so the lanes are stored one by
        // one.
        for (int q = 0; q < 4; ++q) {
            re[rev[k + q]] = zr[q];
            im[rev[k + q]] = zi[q];
        }
    }
    for (; k < m; ++k)
        one(k);
}

// Reverses the packing of beginForward: real parts become the even samples, imaginary parts the
// odd ones. out receives size floats.
void RealFft::finishInverse(float* out) const noexcept {
    float const* re = re_.data();
    float const* im = im_.data();
    int i = 0;
    for (; i + 4 <= half_; i += 4) {
        Float4 const r = load4(re + i), m = load4(im + i);
        store4(out + 2 * i, interleaveLow4(r, m));
        store4(out + 2 * i + 4, interleaveHigh4(r, m));
    }
    // half_ is a power of two, so a remainder exists only for size 4, where half_ is 2.
    for (; i < half_; ++i) {
        out[2 * i] = re[i];
        out[2 * i + 1] = im[i];
    }
}

// The input is used up before finishForward writes, so in and out may share memory.
void RealFft::forward(float const* in, std::complex<float>* out) noexcept {
    beginForward(in);
    for (int s = 0; s < passes(); ++s) pass(s, false);
    finishForward(out);
}

// As in forward, the input is read completely before out is written. A caller that wants the
// original level back divides by size().
void RealFft::inverse(std::complex<float> const* in, float* out) noexcept {
    beginInverse(in);
    for (int s = 0; s < passes(); ++s) pass(s, true);
    finishInverse(out);
}

}  // namespace orvl
