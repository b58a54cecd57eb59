#pragma once
// Byte-level pieces of JSON's grammar that the project's readers and checkers
// share: they step past a token and leave its value to the caller.

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <system_error>

namespace orvl::jsonread {

// Length of the well-formed UTF-8 sequence at p (its first byte 0x80 or above), or 0:
// no overlong forms, no surrogates, nothing above U+10FFFF, as the JSON library takes.
inline std::size_t utf8Length(unsigned char const* p, unsigned char const* end) {
    auto in = [](unsigned char c, int lo, int hi) { return c >= lo && c <= hi; };
    std::size_t const left = static_cast<std::size_t>(end - p);
    unsigned char const c = p[0];
    if (in(c, 0xC2, 0xDF))
        return left >= 2 && in(p[1], 0x80, 0xBF) ? 2 : 0;
    if (in(c, 0xE0, 0xEF)) {
        if (left < 3)
            return 0;
        int const lo = c == 0xE0 ? 0xA0 : 0x80;
        int const hi = c == 0xED ? 0x9F : 0xBF;
        return in(p[1], lo, hi) && in(p[2], 0x80, 0xBF) ? 3 : 0;
    }
    if (in(c, 0xF0, 0xF4)) {
        if (left < 4)
            return 0;
        int const lo = c == 0xF0 ? 0x90 : 0x80;
        int const hi = c == 0xF4 ? 0x8F : 0xBF;
        return in(p[1], lo, hi) && in(p[2], 0x80, 0xBF) && in(p[3], 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

// Moves p past the well-formed multi-byte UTF-8 sequence standing there; false
// (p unmoved) when there is none.
inline bool skipUtf8(char const*& p, char const* end) {
    std::size_t const n =
        utf8Length(reinterpret_cast<unsigned char const*>(p), reinterpret_cast<unsigned char const*>(end));
    p += n;
    return n != 0;
}

// Moves p past the number standing there; false (p unmoved) where it breaks
// the grammar: no digit, a leading zero, no digit after '.' or in the
// exponent. `whole` says whether it has neither fraction nor exponent.
inline bool skipNumber(char const*& at, char const* end, bool& whole) {
    char const* p = at;
    auto digits = [&] {
        char const* const from = p;
        while (p != end && *p >= '0' && *p <= '9')
            ++p;
        return static_cast<std::size_t>(p - from);
    };
    if (p != end && *p == '-')
        ++p;
    char const* const lead = p;
    std::size_t const n = digits();
    if (n == 0 || (n > 1 && *lead == '0'))
        return false;
    whole = p == end || (*p != '.' && *p != 'e' && *p != 'E');
    if (!whole) {
        if (*p == '.') {
            ++p;
            if (digits() == 0)
                return false;
        }
        if (p != end && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p != end && (*p == '+' || *p == '-'))
                ++p;
            if (digits() == 0)
                return false;
        }
    }
    at = p;
    return true;
}

// Reads the whole number [first, last) as the JSON library types it: a negative
// one as std::int64_t, any other as std::uint64_t, handed to `take`, whose answer
// it returns; false without calling `take` when it does not fit 64 bits.
template <class Take>
bool readWhole(char const* first, char const* last, Take&& take) {
    if (*first == '-') {
        std::int64_t v = 0;
        auto const r = std::from_chars(first, last, v);
        return r.ec == std::errc() && r.ptr == last && take(v);
    }
    std::uint64_t v = 0;
    auto const r = std::from_chars(first, last, v);
    return r.ec == std::errc() && r.ptr == last && take(v);
}

// Reads the number [first, last) whole as a finite double.
inline bool readFinite(char const* first, char const* last, double& v) {
    auto const r = std::from_chars(first, last, v);
    return r.ec == std::errc() && r.ptr == last && std::isfinite(v);
}

}  // namespace orvl::jsonread
