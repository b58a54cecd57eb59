// The process screen's stem separations: starting one, its end, and taking
// the stems into the project. Separation is not wired to a separator yet:
// every run ends as a failed one that says so.

#include "screens/DiskJob.h"
#include "screens/ScreenHost.h"
#include "screens/sample/ProcessScreen.h"

namespace orvl {

void ProcessScreenA::startStems(SampleAudio) {
    progress.store(0.f);
    cancel.store(false);
    error = "stem separation is not available";
    ok = false;
    done.store(true, std::memory_order_release);
}

void ProcessScreenA::finishStems(ScreenHost& host) {
    if (!ok && cancel.load())
        return;
    host.showMessage("STEMS", failedText("Stem separation", error));
}

std::string ProcessScreenA::stemsProgressLine() const { return {}; }

void ProcessScreenA::applyStems(ScreenHost&) {}

}  // namespace orvl
