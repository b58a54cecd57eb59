#pragma once
// Sample conversions shared by the WAV reader and the comparison with a file
// on disk: both must decode bit for bit alike.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "platform/LittleEndian.h"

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

// Sample i of a block of the form. The scale factors are powers of two, so
// multiplying is the same as dividing, bit for bit.
template <Form F>
inline float sampleAt(unsigned char const* in, std::size_t i) {
    if constexpr (F == Form::Pcm8) {
        return static_cast<float>(static_cast<int>(in[i]) - 128) * (1.0f / 128.0f);
    } else if constexpr (F == Form::Pcm16) {
        return static_cast<float>(static_cast<std::int16_t>(le16(in + 2 * i))) * (1.0f / 32768.0f);
    } else if constexpr (F == Form::Pcm24) {
        unsigned char const* p = in + 3 * i;
        auto const u = (static_cast<std::uint32_t>(p[0]) << 8) | (static_cast<std::uint32_t>(p[1]) << 16) |
                       (static_cast<std::uint32_t>(p[2]) << 24);
        return static_cast<float>(static_cast<std::int32_t>(u) >> 8) * (1.0f / 8388608.0f);
    } else if constexpr (F == Form::Pcm32) {
        return static_cast<float>(static_cast<std::int32_t>(le32(in + 4 * i))) * (1.0f / 2147483648.0f);
    } else {
        float const x = std::bit_cast<float>(le32(in + 4 * i));
        return std::isfinite(x) ? std::clamp(x, -8.0f, 8.0f) : 0.0f;
    }
}

template <Form F>
inline void decodeAs(unsigned char const* in, float* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        out[i] = sampleAt<F>(in, i);
}

// Converts n samples of the form into floats.
inline void decode(Form form, unsigned char const* in, float* out, std::size_t n) {
    switch (form) {
    case Form::Pcm8: decodeAs<Form::Pcm8>(in, out, n); break;
    case Form::Pcm16: decodeAs<Form::Pcm16>(in, out, n); break;
    case Form::Pcm24: decodeAs<Form::Pcm24>(in, out, n); break;
    case Form::Pcm32: decodeAs<Form::Pcm32>(in, out, n); break;
    case Form::Float32: decodeAs<Form::Float32>(in, out, n); break;
    case Form::None: break;
    }
}

}  // namespace orvl::wav_detail
