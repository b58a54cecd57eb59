#pragma once
// What the process screen asks of the App for stem separations: the App keeps
// one separator between runs, so a second separation of the same kind skips
// loading its weights. Main thread, under the UI lock.

#include <memory>
#include <string>

#include "stems/StemSeparator.h"

namespace orvl {

// The weights file a separator of that kind loads: the kind's environment variable or
// its default name, a bare name looked for on the card (with ORVL_EXTERNAL set) or else
// in "Orvelin/Models" on internal storage.
std::string stemWeightsPath(StemModel model);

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
