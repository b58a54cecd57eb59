#pragma once
// The App's stem separator, kept between separations so that the next one of
// the same kind skips loading. Main thread.

#include <functional>
#include <memory>
#include <string>

#include "app/AppLocks.h"
#include "screens/sample/StemCalls.h"

namespace orvl {

class AppStems final : public StemCalls {
public:
    explicit AppStems(AppLocks& locks) : locks_(locks) {}

    // The separator kept between separations, made anew when there is none or it is of
    // another kind (null when the maker gives none). Under the UI lock.
    std::shared_ptr<StemSeparator> separator(StemModel model) override;
    std::string weightsPath(StemModel model) override { return stemWeightsPath(model); }
    std::shared_ptr<StemSeparator> const& kept() const { return kept_; }

    // Makes a separator of a kind; empty: StemSeparator::create. Tests put a scripted one here.
    std::function<std::unique_ptr<StemSeparator>(StemModel)> make;

private:
    AppLocks& locks_;
    std::shared_ptr<StemSeparator> kept_;  // a running separation holds its own copy
};

}  // namespace orvl
