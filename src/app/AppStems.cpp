#include "app/AppStems.h"

#include "stems/StemSeparator.h"

namespace orvl {

std::shared_ptr<StemSeparator> AppStems::separator(StemModel model) {
    AppReadLock hold(locks_);  // the separator is no part of the project
    if (!kept_ || kept_->model() != model) {
        kept_.reset();  // the old one goes when its last run lets go of it
        std::unique_ptr<StemSeparator> made = make ? make(model) : StemSeparator::create(model);
        kept_ = std::move(made);
    }
    return kept_;
}

}  // namespace orvl
