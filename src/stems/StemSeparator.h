#pragma once
// A stem separator splits one sample into four stems with a neural network.
// Stems are always indexed 0 vocals, 1 drums, 2 bass, 3 other, for the
// `wanted` flags and for the outputs alike. Separators run offline on a
// background worker, never on the audio thread; one operation at a time on an
// instance.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "model/AudioPool.h"

namespace orvl {

// The separator kinds (the process screen stores the number).
enum class StemModel : int {
    Demucs = 0,    // Hybrid Transformer Demucs, 4 sources
    Spleeter = 1,  // Spleeter U-Net, 4 stems
};

inline constexpr int kStemCount = 4;

class StemSeparator {
public:
    virtual ~StemSeparator() = default;

    // The kind this separator was made for; a caller keeps a separator while
    // the kind the user chose stays the same.
    virtual StemModel model() const = 0;

    // Reads the model file at path completely. False: not loaded afterwards,
    // and *error (when given) replaced by a one-line reason.
    virtual bool load(std::string const& path, std::string* error) = 0;

    // True from a successful load until the next failing one.
    virtual bool loaded() const = 0;

    // Writes every wanted stem into out[index] at the rate of `in`. progress,
    // when it holds a target, gets the fraction done in (0, 1] and answers
    // false to stop; threads bounds the worker threads busy at once. False
    // when not loaded, when `in` holds no whole frame, or when cancelled;
    // `out` is then left as it was.
    virtual bool separate(SampleAudio const& in, std::array<SampleAudio, kStemCount>& out,
                          std::array<bool, kStemCount> const& wanted, std::function<bool(float)> const& progress,
                          int threads) = 0;

    // A separator of that kind, nothing loaded: Spleeter for StemModel::Spleeter,
    // Demucs for every other value. Never null.
    static std::unique_ptr<StemSeparator> create(StemModel kind);
};

}  // namespace orvl
