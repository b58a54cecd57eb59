#pragma once
// A naive double-precision convolution to hold every instance against, and
// the harness that runs an instance at several pool sizes and from inside a
// pool piece.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Instances.h"
#include "PoolProbe.h"
#include "TestData.h"
#include "stems/kernels/ThreadPool.h"

namespace demucs::test {

// The operands of one call, as the instance takes them and in the 2-D view
// the reference reads: x2 (I, H, W), w2 (O, I, KH, KW) or (I, O, KH, 1).
struct Operands {
    Eigen::Tensor<float, 3> x;
    Eigen::Tensor<float, 3> w3;  // the 1-D forms' weight
    Eigen::Tensor<float, 4> w4;  // the 2-D forms' weight
    Eigen::Tensor<float, 1> b;
    Eigen::Tensor<float, 3> x2;
    Eigen::Tensor<float, 4> w2;
};

inline bool is_1d(Instance const& s) { return s.form == Form::conv1d || s.form == Form::conv1d_tr; }
inline bool is_tr(Instance const& s) { return s.form == Form::conv2d_tr || s.form == Form::conv1d_tr; }

// An operand of height h and width w (for the 1-D forms: length h and w rows).
inline Operands make_operands(Instance const& s, long h, long w, Random& r) {
    Operands op;
    if (is_tr(s))
        op.w2 = random4(r, s.i, s.o, s.kh, s.kw);
    else
        op.w2 = random4(r, s.o, s.i, s.kh, s.kw);
    op.b = random1(r, s.o);
    op.x2 = random3(r, s.i, h, w);
    if (is_1d(s)) {
        // Written out by hand, apart from the wrappers' own permutations and reshapes.
        op.x = Eigen::Tensor<float, 3>(w, s.i, h);
        for (long a = 0; a < w; ++a)
            for (long c = 0; c < s.i; ++c)
                for (long l = 0; l < h; ++l)
                    op.x(a, c, l) = op.x2(c, l, a);
        // (p, q, k) and (p, q, k, 0) share one storage order.
        op.w3 = Eigen::Tensor<float, 3>(op.w2.dimension(0), op.w2.dimension(1), op.w2.dimension(2));
        std::copy(op.w2.data(), op.w2.data() + op.w2.size(), op.w3.data());
    } else {
        op.x = op.x2;
        op.w4 = op.w2;
    }
    return op;
}

inline Eigen::Tensor<float, 3> call(Instance const& s, Operands const& op) {
    return is_1d(s) ? s.conv1d(op.x, op.w3, op.b) : s.conv2d(op.x, op.w4, op.b);
}

// Height and width of the result in the 2-D view. The forward size rounds up
// and leaves the dilation out.
inline long expected_h(Instance const& s, long h) {
    if (is_tr(s))
        return (h - 1) * s.sh + s.kh;
    return static_cast<long>(std::ceil(double(h + 2 * s.ph - s.kh) / s.sh)) + 1;
}
inline long expected_w(Instance const& s, long w) {
    if (is_tr(s))
        return (w - 1) * s.sw + s.kw;
    return static_cast<long>(std::ceil(double(w + 2 * s.pw - s.kw) / s.sw)) + 1;
}

inline double gelu_exact(double v) { return 0.5 * v * (1.0 + std::erf(v / std::sqrt(2.0))); }

// The O expected outputs of position (oh, ow) of the 2-D view, and the sum of
// the magnitudes of their terms (the scale of the rounding a float product may add).
inline void reference_at(Instance const& s, Operands const& op, long oh, long ow, std::vector<double>& value,
                         std::vector<double>& scale) {
    long const I = s.i, O = s.o, H = op.x2.dimension(1), W = op.x2.dimension(2);
    float const* x = op.x2.data();
    float const* w = op.w2.data();
    value.assign(O, 0.0);
    scale.assign(O, 0.0);
    for (long o = 0; o < O; ++o) {
        value[o] = op.b(o);
        scale[o] = std::fabs(op.b(o));
    }
    auto add = [&](long wbase, long wstride, long ih, long iw, long i) {
        double const xv = x[i + I * (ih + H * iw)];
        for (long o = 0; o < O; ++o) {
            double const t = double(w[wbase + wstride * o]) * xv;
            value[o] += t;
            scale[o] += std::fabs(t);
        }
    };
    if (!is_tr(s)) {
        for (long kw = 0; kw < s.kw; ++kw)
            for (long kh = 0; kh < s.kh; ++kh) {
                long const ih = oh * s.sh - s.ph + kh * s.dh;
                long const iw = ow * s.sw - s.pw + kw * s.dw;
                if (ih < 0 || ih >= H || iw < 0 || iw >= W)
                    continue;
                for (long i = 0; i < I; ++i)
                    add(O * (i + I * (kh + s.kh * kw)), 1, ih, iw, i);  // w(o, i, kh, kw)
            }
    } else {
        for (long kh = 0; kh < s.kh; ++kh) {
            long const d = oh - kh;
            if (d < 0 || d % s.sh != 0 || d / s.sh >= H)
                continue;
            for (long i = 0; i < I; ++i)
                add(i + I * O * kh, I, d / s.sh, ow, i);  // w(i, o, kh, 0)
        }
    }
    if (s.gelu)
        for (long o = 0; o < O; ++o)
            value[o] = gelu_exact(value[o]);
}

// The output positions (oh, ow) to check: all of them, or for a large result
// its ends, the first block boundaries and a spread between.
inline std::vector<std::pair<long, long>> positions_to_check(long h_out, long w_out, long limit) {
    std::vector<std::pair<long, long>> v;
    long const total = h_out * w_out;
    auto add = [&](long p) {
        if (p >= 0 && p < total)
            v.emplace_back(p % h_out, p / h_out);
    };
    if (total <= limit) {
        for (long p = 0; p < total; ++p)
            add(p);
        return v;
    }
    for (long p : {0L, 1L, 2L, 255L, 256L, 257L, 511L, 512L, total - 3, total - 2, total - 1})
        add(p);
    for (long k = 1; k < 24; ++k)
        add(total * k / 24);
    return v;
}

// The reference result: the expected dimensions, and the O values and
// scales of every checked position.
struct Expected {
    long dims[3];
    std::vector<std::pair<long, long>> positions;
    std::vector<double> value, scale;  // O per position
};

inline Expected reference(Instance const& s, Operands const& op, long limit) {
    long const h_out = expected_h(s, op.x2.dimension(1));
    long const w_out = expected_w(s, op.x2.dimension(2));
    Expected e{{is_1d(s) ? w_out : s.o, is_1d(s) ? s.o : h_out, is_1d(s) ? h_out : w_out}, {}, {}, {}};
    e.positions = positions_to_check(h_out, w_out, limit);
    std::vector<double> value, scale;
    for (auto const& [oh, ow] : e.positions) {
        reference_at(s, op, oh, ow, value, scale);
        e.value.insert(e.value.end(), value.begin(), value.end());
        e.scale.insert(e.scale.end(), scale.begin(), scale.end());
    }
    return e;
}

// Empty when got matches the reference (relative error under 1e-4 of the
// terms' magnitude) in shape and at every checked position; else the first fault.
inline std::string compare(Instance const& s, Expected const& e, Eigen::Tensor<float, 3> const& got) {
    for (int k = 0; k < 3; ++k)
        if (got.dimension(k) != e.dims[k])
            return "dimension " + std::to_string(k) + " is " + std::to_string(got.dimension(k)) + ", not " +
                   std::to_string(e.dims[k]);
    for (std::size_t q = 0; q < e.positions.size(); ++q) {
        auto const [oh, ow] = e.positions[q];
        for (long o = 0; o < s.o; ++o) {
            double const g = is_1d(s) ? got(ow, o, oh) : got(o, oh, ow);
            double const v = e.value[q * s.o + o], sc = e.scale[q * s.o + o];
            if (!(std::fabs(g - v) <= 1e-4 * sc + 1e-30)) {
                char text[160];
                std::snprintf(text, sizeof text, "channel %ld at (%ld, %ld): %.9g, expected %.9g (scale %.3g)", o, oh,
                              ow, g, v, sc);
                return text;
            }
        }
    }
    return "";
}

// One shape of an operand: height (length) and width (rows).
struct OperandShape {
    long h, w;
};

// Shapes that exercise an instance: input below the kernel, a height whose
// (H + 2P - K) is no multiple of the stride (4 for the strided layers), W of 1 and 3.
inline std::vector<OperandShape> operand_shapes(Instance const& s) {
    std::vector<OperandShape> v;
    if (s.kh > 1)
        v.push_back({s.kh - 1, 1});
    long const odd = is_tr(s) ? 5 : (s.sh > 1 ? s.kh - 2 * s.ph + 4 * 3 + 1 : 11);
    v.push_back({odd, 1});
    v.push_back({odd, 3});
    return v;
}

// Runs the instance with the pool at 1, 2 and 4 threads and once from inside
// a piece of a pool job, comparing each result with the reference (at one
// thread only under the emulation, which cannot start threads).
inline void check_instance(Instance const& s, OperandShape shape, long limit, std::uint64_t seed) {
    Random r(seed);
    Operands const op = make_operands(s, shape.h, shape.w, r);
    Expected const expected = reference(s, op, limit);
    for (int threads : {1, 2, 4}) {
        if (use_pool(threads) != threads)
            break;
        EXPECT_EQ(compare(s, expected, call(s, op)), "") << threads << " threads";
    }
    if (use_pool(4) != 4)
        return;
    auto& pool = ThreadPool::get();
    Eigen::Tensor<float, 3> inside;
    pool.run(2, [&](int b, int) {
        if (b == 1)
            inside = call(s, op);
    });
    EXPECT_EQ(compare(s, expected, inside), "") << "from inside a piece";
}

}  // namespace demucs::test
