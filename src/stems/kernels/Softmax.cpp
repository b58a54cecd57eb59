/*
 * Turns a row of scores into weights that add up to 1, in place. softmax_inplace turns away empty
 * rows and passes the others to the kernel picked from kSoftmax. Both kernels take the same path:
 * find the maximum, exponentiate the scaled distances below it while summing, then divide by the
 * sum.
 */
#include "stems/kernels/Softmax.h"

#include <Eigen/Core>

#include "stems/kernels/MachineCode.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace demucs {

namespace {

// Taking the maximum off first makes the largest exponent 0, so nothing overflows and the sum is
// at least about 1. With scale 0.5, {1, 3} becomes {-1, 0}, then {0.368, 1}, then {0.269, 0.731}.
void softmax_packets(float* s, long n, float scale) {
    Eigen::Map<Eigen::ArrayXf> col(s, n);
    float const m = col.maxCoeff();
    col = ((col - m) * scale).exp();
    col /= col.sum();
}

#if defined(__x86_64__)

// e^x for x at most 0: 2^k e^r with k the nearest integer to x / ln 2 and r
// the rest, |r| <= ln 2 / 2, by a degree-7 polynomial (within 2 ulp). Below
// -87 the result is that of -87, a normal number far under any sum's
// rounding.
DEMUCS_AVX2 inline __m256 exp_nonpositive(__m256 x) {
    x = _mm256_max_ps(x, _mm256_set1_ps(-87.0f));
    __m256 const k = _mm256_round_ps(_mm256_mul_ps(x, _mm256_set1_ps(1.44269504088896341f)),
                                     _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    // ln 2 is subtracted in two parts: k times 355/512 is exact, and the small second constant
    // restores the bits that the first lacks.
    __m256 r = _mm256_fnmadd_ps(k, _mm256_set1_ps(0.693359375f), x);
    r = _mm256_fnmadd_ps(k, _mm256_set1_ps(-2.12194440e-4f), r);
    __m256 p = _mm256_set1_ps(1.9875691500e-4f);
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(1.3981999507e-3f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(8.3334519073e-3f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(4.1665795894e-2f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(1.6666665459e-1f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(5.0000001201e-1f));
    p = _mm256_fmadd_ps(p, _mm256_mul_ps(r, r), _mm256_add_ps(r, _mm256_set1_ps(1.0f)));
    // Builds 2^k straight in the exponent bits: k = -1 gives 126 << 23, which is 0.5. The clamp at
    // -87 keeps k at -126 or above, so the exponent field never falls below 1.
    __m256i const e = _mm256_slli_epi32(_mm256_add_epi32(_mm256_cvtps_epi32(k), _mm256_set1_epi32(127)), 23);
    return _mm256_mul_ps(p, _mm256_castsi256_ps(e));
}

DEMUCS_AVX2 void softmax_avx2(float* s, long n, float scale) {
    long const whole = n & ~7L;
    int const tail = static_cast<int>(n - whole);
    __m256i const lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // Selects the lanes of the last, partial vector: n = 13 gives whole = 8 and tail = 5, so lanes
    // 0 to 4 are on.
    __m256i const mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(tail), lanes);

    __m256 mv = _mm256_set1_ps(s[0]);
    for (long j = 0; j < whole; j += 8)
        mv = _mm256_max_ps(mv, _mm256_loadu_ps(s + j));
    // A masked load puts 0 in the lanes that are off, which would beat a row of negative scores;
    // the blend puts the running maximum there instead.
    if (tail)
        mv = _mm256_max_ps(mv, _mm256_blendv_ps(mv, _mm256_maskload_ps(s + whole, mask), _mm256_castsi256_ps(mask)));
    __m128 m4 = _mm_max_ps(_mm256_castps256_ps128(mv), _mm256_extractf128_ps(mv, 1));
    m4 = _mm_max_ps(m4, _mm_movehl_ps(m4, m4));
    m4 = _mm_max_ss(m4, _mm_shuffle_ps(m4, m4, 1));
    __m256 const m = _mm256_set1_ps(_mm_cvtss_f32(m4));
    __m256 const sc = _mm256_set1_ps(scale);

    __m256 sum = _mm256_setzero_ps();
    for (long j = 0; j < whole; j += 8) {
        __m256 const e = exp_nonpositive(_mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(s + j), m), sc));
        _mm256_storeu_ps(s + j, e);
        sum = _mm256_add_ps(sum, e);
    }
    if (tail) {
        __m256 const e = exp_nonpositive(_mm256_mul_ps(_mm256_sub_ps(_mm256_maskload_ps(s + whole, mask), m), sc));
        _mm256_maskstore_ps(s + whole, mask, e);
        // The lanes that are off hold the exponential of a made-up 0 score, so they are cleared
        // before they reach the sum.
        sum = _mm256_add_ps(sum, _mm256_and_ps(e, _mm256_castsi256_ps(mask)));
    }
    __m128 s4 = _mm_add_ps(_mm256_castps256_ps128(sum), _mm256_extractf128_ps(sum, 1));
    s4 = _mm_add_ps(s4, _mm_movehl_ps(s4, s4));
    s4 = _mm_add_ss(s4, _mm_shuffle_ps(s4, s4, 1));
    __m256 const total = _mm256_set1_ps(_mm_cvtss_f32(s4));

    for (long j = 0; j < whole; j += 8)
        _mm256_storeu_ps(s + j, _mm256_div_ps(_mm256_loadu_ps(s + j), total));
    if (tail)
        _mm256_maskstore_ps(s + whole, mask, _mm256_div_ps(_mm256_maskload_ps(s + whole, mask), total));
}

#endif

using SoftmaxKernel = void (*)(float*, long, float);

constexpr detail::variant<SoftmaxKernel> kSoftmax[] = {
    {detail::machine_code::portable, &softmax_packets},
#if defined(__x86_64__)
    {detail::machine_code::avx2, &softmax_avx2},
#endif
};

}  // namespace

void softmax_inplace(float* s, long n, float scale) {
    // softmax_avx2 reads s[0] before looking at n, so an empty row must stop here.
    if (n <= 0)
        return;
    detail::pick(kSoftmax)(s, n, scale);
}

}  // namespace demucs
