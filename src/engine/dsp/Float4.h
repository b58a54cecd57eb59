#pragma once
// Four floats as one value of the compilers' generic vector type (GCC and
// Clang alike, one source for x86_64 and AArch64, no intrinsics). Its
// operators are the float operators lane by lane, rounding as the scalar
// ones do, so code written with it gives the bits the same code on floats
// gives; it is for the inner loops the compiler leaves scalar when written
// with plain floats.

#include <cstring>

namespace orvl {

typedef float Float4 __attribute__((vector_size(16)));
// What comparing two Float4 gives: all ones in a lane where it holds, else 0.
typedef int Int4 __attribute__((vector_size(16)));

inline Float4 load4(float const* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store4(float* p, Float4 v) { std::memcpy(p, &v, sizeof v); }

inline Float4 splat4(float x) { return Float4{x, x, x, x}; }

// std::max(a, b) and std::fabs lane by lane: max4 keeps a where b is not
// above it (a NaN in b included), as std::max does.
inline Float4 max4(Float4 a, Float4 b) { return a < b ? b : a; }
inline Float4 abs4(Float4 v) {
    typedef unsigned Bits4 __attribute__((vector_size(16)));
    Bits4 bits;
    std::memcpy(&bits, &v, sizeof v);
    bits &= 0x7FFFFFFFu;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Lanes 3, 2, 1, 0.
inline Float4 reversed4(Float4 v) { return __builtin_shufflevector(v, v, 3, 2, 1, 0); }

// a0 b0 a1 b1 and a2 b2 a3 b3.
inline Float4 interleaveLow4(Float4 a, Float4 b) { return __builtin_shufflevector(a, b, 0, 4, 1, 5); }
inline Float4 interleaveHigh4(Float4 a, Float4 b) { return __builtin_shufflevector(a, b, 2, 6, 3, 7); }

// The even and the odd lanes of a, then b: a0 a2 b0 b2 and a1 a3 b1 b3.
inline Float4 evens4(Float4 a, Float4 b) { return __builtin_shufflevector(a, b, 0, 2, 4, 6); }
inline Float4 odds4(Float4 a, Float4 b) { return __builtin_shufflevector(a, b, 1, 3, 5, 7); }

// Rows to columns of the 4 x 4 matrix whose rows are a, b, c, d.
inline void transpose4(Float4& a, Float4& b, Float4& c, Float4& d) {
    Float4 const t0 = interleaveLow4(a, b), t1 = interleaveHigh4(a, b);
    Float4 const t2 = interleaveLow4(c, d), t3 = interleaveHigh4(c, d);
    a = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    b = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    c = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    d = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

}  // namespace orvl
