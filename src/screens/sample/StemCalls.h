#pragma once
// What the process screen asks of the App for stem separations: the App keeps
// one separator between runs, so a second separation of the same kind skips
// loading its weights. Main thread, under the UI lock.

#include <functional>
#include <memory>
#include <string>

#include "stems/StemSeparator.h"

namespace orvl {

struct StemCalls {
    // The kept separator of that kind, made anew when the kept one is of another kind
    // (null when none can be made). The caller keeps its own copy while it works.
    std::function<std::shared_ptr<StemSeparator>(StemModel)> separator;
    // The weights file a separator of that kind loads.
    std::function<std::string(StemModel)> weightsPath;
};

}  // namespace orvl
