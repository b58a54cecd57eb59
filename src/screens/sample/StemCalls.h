#pragma once
// What the process screen asks of the App for stem separations: the App keeps
// one separator between runs, so a second separation of the same kind skips
// loading its weights. Main thread, under the UI lock.

#include <memory>
#include <string>

#include "stems/StemSeparator.h"

namespace orvl {

class StemCalls {
public:
    virtual ~StemCalls() = default;
    // The kept separator of that kind, made anew when the kept one is of another kind
    // (null when none can be made). The caller keeps its own copy while it works.
    virtual std::shared_ptr<StemSeparator> separator(StemModel model) = 0;
    // The weights file a separator of that kind loads.
    virtual std::string weightsPath(StemModel model) = 0;
};

}  // namespace orvl
