#include "stems/DemucsSeparator.h"

namespace orvl {

namespace {

// The Demucs network is not part of this build yet: the separator exists so
// that callers can hold and choose it, and every use fails honestly.
class DemucsSeparator final : public StemSeparator {
public:
    StemModel model() const override { return StemModel::Demucs; }

    bool load(std::string const&, std::string* error) override {
        if (error)
            *error = "Demucs model: not built yet";
        return false;
    }

    bool loaded() const override { return false; }

    bool separate(SampleAudio const&, std::array<SampleAudio, kStemCount>&, std::array<bool, kStemCount> const&,
                  std::function<bool(float)> const&, int) override {
        return false;
    }
};

}  // namespace

std::unique_ptr<StemSeparator> makeDemucsSeparator() { return std::make_unique<DemucsSeparator>(); }

}  // namespace orvl
