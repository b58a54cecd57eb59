#include "engine/Fft.h"

#include <cmath>

namespace orvl {

bool RealFft::configure(int size) {
    if (size < 4 || (size & (size - 1)) != 0) return false;
    size_ = size;
    half_ = size / 2;
    int const m = half_;
    bitrev_.assign(static_cast<std::size_t>(m), 0);
    int bits = 0;
    while ((1 << bits) < m) ++bits;
    for (int i = 0; i < m; ++i) {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            if (i & (1 << b)) r |= 1 << (bits - 1 - b);
        bitrev_[static_cast<std::size_t>(i)] = r;
    }
    // Tables in double, stored as float: the same bits on every machine that
    // rounds cos and sin of these arguments the same way, and accurate to the last bit.
    double const pi = 3.14159265358979323846;
    twiddle_.assign(static_cast<std::size_t>(m), 0.0f);
    for (int k = 0; k < m / 2; ++k) {
        double const a = -2.0 * pi * k / m;
        twiddle_[2 * static_cast<std::size_t>(k)] = static_cast<float>(std::cos(a));
        twiddle_[2 * static_cast<std::size_t>(k) + 1] = static_cast<float>(std::sin(a));
    }
    post_.assign(2 * static_cast<std::size_t>(m), 0.0f);
    for (int k = 0; k < m; ++k) {
        double const a = -2.0 * pi * k / size;
        post_[2 * static_cast<std::size_t>(k)] = static_cast<float>(std::cos(a));
        post_[2 * static_cast<std::size_t>(k) + 1] = static_cast<float>(std::sin(a));
    }
    work_.assign(2 * static_cast<std::size_t>(m), 0.0f);
    return true;
}

// In-place radix-2 transform of half_ complex values, input in natural order.
void RealFft::complexFft(float* d, bool inverse) const noexcept {
    int const m = half_;
    for (int i = 0; i < m; ++i) {
        int const j = bitrev_[static_cast<std::size_t>(i)];
        if (j > i) {
            float tr = d[2 * i], ti = d[2 * i + 1];
            d[2 * i] = d[2 * j];
            d[2 * i + 1] = d[2 * j + 1];
            d[2 * j] = tr;
            d[2 * j + 1] = ti;
        }
    }
    for (int i = 0; i < m; i += 2) {
        float const ar = d[2 * i], ai = d[2 * i + 1], br = d[2 * i + 2], bi = d[2 * i + 3];
        d[2 * i] = ar + br;
        d[2 * i + 1] = ai + bi;
        d[2 * i + 2] = ar - br;
        d[2 * i + 3] = ai - bi;
    }
    float const sign = inverse ? -1.0f : 1.0f;
    float const* tw = twiddle_.data();
    for (int len = 4; len <= m; len <<= 1) {
        int const h = len / 2;
        int const stride = m / len;
        for (int start = 0; start < m; start += len) {
            float* a = d + 2 * start;
            float* b = a + 2 * h;
            for (int j = 0; j < h; ++j) {
                float const wr = tw[2 * j * stride];
                float const wi = sign * tw[2 * j * stride + 1];
                float const xr = b[2 * j], xi = b[2 * j + 1];
                float const tr = xr * wr - xi * wi;
                float const ti = xr * wi + xi * wr;
                float const ur = a[2 * j], ui = a[2 * j + 1];
                a[2 * j] = ur + tr;
                a[2 * j + 1] = ui + ti;
                b[2 * j] = ur - tr;
                b[2 * j + 1] = ui - ti;
            }
        }
    }
}

void RealFft::forward(float const* in, std::complex<float>* out) noexcept {
    int const m = half_;
    float* z = work_.data();
    for (int i = 0; i < 2 * m; ++i) z[i] = in[i];  // evens in re, odds in im
    complexFft(z, false);
    float* o = reinterpret_cast<float*>(out);
    // Bin 0: DC and Nyquist, both real.
    o[0] = z[0] + z[1];
    o[1] = z[0] - z[1];
    for (int k = 1; k < m; ++k) {
        int const r = m - k;
        float const zr = z[2 * k], zi = z[2 * k + 1];
        float const cr = z[2 * r], ci = -z[2 * r + 1];  // conj(Z[m-k])
        float const er = 0.5f * (zr + cr), ei = 0.5f * (zi + ci);
        // O = (Z - conj) / 2i
        float const dr = 0.5f * (zr - cr), di = 0.5f * (zi - ci);
        float const orr = di, oi = -dr;
        float const wr = post_[2 * k], wi = post_[2 * k + 1];
        o[2 * k] = er + (orr * wr - oi * wi);
        o[2 * k + 1] = ei + (orr * wi + oi * wr);
    }
}

void RealFft::inverse(std::complex<float> const* in, float* out) noexcept {
    int const m = half_;
    float const* x = reinterpret_cast<float const*>(in);
    float* z = work_.data();
    // Bin 0 from DC (re) and Nyquist (im): E = dc + ny, O = dc - ny.
    z[0] = x[0] + x[1];
    z[1] = x[0] - x[1];
    for (int k = 1; k < m; ++k) {
        int const r = m - k;
        float const xr = x[2 * k], xi = x[2 * k + 1];
        float const cr = x[2 * r], ci = -x[2 * r + 1];  // conj(X[m-k])
        float const er = xr + cr, ei = xi + ci;
        float const dr = xr - cr, di = xi - ci;
        // O = D * conj(w); Z = E + i O
        float const wr = post_[2 * k], wi = -post_[2 * k + 1];
        float const orr = dr * wr - di * wi, oi = dr * wi + di * wr;
        z[2 * k] = er - oi;
        z[2 * k + 1] = ei + orr;
    }
    complexFft(z, true);
    for (int i = 0; i < 2 * m; ++i) out[i] = z[i];
}

}  // namespace orvl
