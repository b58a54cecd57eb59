/*
 * A xorshift generator supplies the numbers, and the helpers allocate an Eigen tensor or matrix
 * and fill it in storage order, one draw per element. The generator is passed by reference and
 * moves on with each draw, so the contents depend on the seed and on the order of the calls
 * before.
 */
#pragma once
// Random tensors and matrices for the kernel tests: a fixed-seed generator
// fast enough to fill the largest weight tensors.

#include <cstdint>

#include <Eigen/Core>
#include <unsupported/Eigen/CXX11/Tensor>

namespace demucs::test {

class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    // Uniform in [-1, 1).
    float next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        // Keeps the top 24 bits, which a float holds exactly: 0 gives -1, 2^23 gives 0 and 2^24 -
        // 1 gives just under 1.
        return static_cast<float>(static_cast<std::int64_t>(state_ >> 40) - (1 << 23)) / float(1 << 23);
    }
    template <typename T>
    void fill(T& t) {
        float* p = t.data();
        for (long i = 0, n = static_cast<long>(t.size()); i < n; ++i)
            p[i] = next();
    }

private:
    std::uint64_t state_;
};

inline Eigen::Tensor<float, 3> random3(Random& r, long a, long b, long c) {
    Eigen::Tensor<float, 3> t(a, b, c);
    r.fill(t);
    return t;
}
inline Eigen::Tensor<float, 4> random4(Random& r, long a, long b, long c, long d) {
    Eigen::Tensor<float, 4> t(a, b, c, d);
    r.fill(t);
    return t;
}
inline Eigen::Tensor<float, 1> random1(Random& r, long a) {
    Eigen::Tensor<float, 1> t(a);
    r.fill(t);
    return t;
}
inline Eigen::MatrixXf random_matrix(Random& r, long rows, long cols) {
    Eigen::MatrixXf m(rows, cols);
    r.fill(m);
    return m;
}

}  // namespace demucs::test
