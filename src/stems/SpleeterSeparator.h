#pragma once
// The Spleeter separator (StemModel::Spleeter): four U-Net stem networks on
// the magnitude spectrogram at 44100 Hz, ratio masks that add up to one, and
// the stems rebuilt by inverse transform and overlap-add.

#include <memory>

#include "stems/SpleeterWeights.h"
#include "stems/StemSeparator.h"

namespace orvl {

class SpleeterSeparator final : public StemSeparator {
public:
    SpleeterSeparator();
    ~SpleeterSeparator() override;

    StemModel model() const override { return StemModel::Spleeter; }
    bool load(std::string const& path, std::string* error) override;
    bool loaded() const override;
    bool separate(SampleAudio const& in, std::array<SampleAudio, kStemCount>& out,
                  std::array<bool, kStemCount> const& wanted, std::function<bool(float)> const& progress,
                  int threads) override;

private:
    std::unique_ptr<spleeter::Weights> weights_;
};

}  // namespace orvl
