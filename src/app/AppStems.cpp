// The App's stem separator, kept between separations so that the next one of
// the same kind skips loading. Main thread.

#include "app/App.h"
#include "stems/StemSeparator.h"

namespace orvl {

std::shared_ptr<StemSeparator> App::stemSeparatorFor(StemModel model) {
    ReadLock hold(locks_);  // the separator is no part of the project
    if (!stemSeparator_ || stemSeparator_->model() != model) {
        stemSeparator_.reset();  // the old one goes when its last run lets go of it
        std::unique_ptr<StemSeparator> made = makeStemSeparator ? makeStemSeparator(model) : StemSeparator::create(model);
        stemSeparator_ = std::move(made);
    }
    return stemSeparator_;
}

}  // namespace orvl
