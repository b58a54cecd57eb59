#pragma once
// Sample conversions shared by the WAV reader and the comparison with a file
// on disk: both must decode bit for bit alike.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace orvl::wav_detail {

enum class Form { None, Pcm8, Pcm16, Pcm24, Pcm32, Float32 };

inline Form formOf(unsigned tag, unsigned bits) {
    if (tag == 1) {
        switch (bits) {
        case 8: return Form::Pcm8;
        case 16: return Form::Pcm16;
        case 24: return Form::Pcm24;
        case 32: return Form::Pcm32;
        default: return Form::None;
        }
    }
    if (tag == 3 && bits == 32)
        return Form::Float32;
    return Form::None;
}

inline unsigned bytesOf(Form form) {
    switch (form) {
    case Form::Pcm8: return 1;
    case Form::Pcm16: return 2;
    case Form::Pcm24: return 3;
    case Form::Pcm32:
    case Form::Float32: return 4;
    case Form::None: break;
    }
    return 0;
}

inline std::uint16_t le16(unsigned char const* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t le32(unsigned char const* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Converts n samples of the form into floats. The scale factors are powers of
// two, so multiplying is the same as dividing, bit for bit.
inline void decode(Form form, unsigned char const* in, float* out, std::size_t n) {
    switch (form) {
    case Form::Pcm8:
        for (std::size_t i = 0; i < n; ++i)
            out[i] = static_cast<float>(static_cast<int>(in[i]) - 128) * (1.0f / 128.0f);
        break;
    case Form::Pcm16:
        for (std::size_t i = 0; i < n; ++i) {
            auto const v = static_cast<std::int16_t>(le16(in + 2 * i));
            out[i] = static_cast<float>(v) * (1.0f / 32768.0f);
        }
        break;
    case Form::Pcm24:
        for (std::size_t i = 0; i < n; ++i) {
            unsigned char const* p = in + 3 * i;
            auto const u = (static_cast<std::uint32_t>(p[0]) << 8) | (static_cast<std::uint32_t>(p[1]) << 16) |
                           (static_cast<std::uint32_t>(p[2]) << 24);
            out[i] = static_cast<float>(static_cast<std::int32_t>(u) >> 8) * (1.0f / 8388608.0f);
        }
        break;
    case Form::Pcm32:
        for (std::size_t i = 0; i < n; ++i) {
            auto const v = static_cast<std::int32_t>(le32(in + 4 * i));
            out[i] = static_cast<float>(v) * (1.0f / 2147483648.0f);
        }
        break;
    case Form::Float32:
        for (std::size_t i = 0; i < n; ++i) {
            float const x = std::bit_cast<float>(le32(in + 4 * i));
            out[i] = std::isfinite(x) ? std::clamp(x, -8.0f, 8.0f) : 0.0f;
        }
        break;
    case Form::None:
        break;
    }
}

}  // namespace orvl::wav_detail
