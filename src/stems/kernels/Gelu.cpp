#include "stems/kernels/Gelu.h"

#include <algorithm>

#include "stems/kernels/MachineCode.h"

namespace demucs {

namespace {

// The rational erf of Eigen's array module, written out so that every element
// gets the same result on every path and on both machines: Eigen's NEON packets
// fuse the multiply-adds that its scalar path and its SSE packets keep apart.
[[gnu::always_inline]] inline float erf_approx(float v) {
    float const x = std::max(std::min(v, 4.f), -4.f);
    float const x2 = x * x;
    float p = x2 * -2.72614225801306e-10f + 2.77068142495902e-08f;
    p = x2 * p + -2.10102402082508e-06f;
    p = x2 * p + -5.69250639462346e-05f;
    p = x2 * p + -7.34990630326855e-04f;
    p = x2 * p + -2.95459980854025e-03f;
    p = x2 * p + -1.60960333262415e-02f;
    p = x * p;
    float q = x2 * -1.45660718464996e-05f + -2.13374055278905e-04f;
    q = x2 * q + -1.68282697438203e-03f;
    q = x2 * q + -7.37332916720468e-03f;
    q = x2 * q + -1.42647390514189e-02f;
    return p / q;
}

// Built for every machine code up to AVX-512 (16 lanes at a time where the
// processor has it): the same operations in the same order, so the same values.
[[gnu::always_inline]] inline void gelu_loop(float* data, long count) {
    // 0.70710677 is 1/sqrt(2) rounded to single precision.
    for (long i = 0; i < count; ++i) {
        float const x = data[i];
        data[i] = (erf_approx(x * 0.70710677f) + 1.f) * (x * 0.5f);
    }
}

}  // namespace

void gelu_inplace(float* data, long count) {
    detail::pick_loop<&gelu_loop, detail::machine_code::avx512>()(data, count);
}

}  // namespace demucs
