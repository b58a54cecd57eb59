// What the resample render's thread reads from the running instrument.

#include <memory>

#include "app/App.h"
#include "screens/sample/ResampleRenderScreen.h"

namespace orvl {

void App::installResampleSource() {
    host().kept<ResampleRenderCalls>().source = [this] {
        ReadLock hold(locks_);
        ResampleSource source;
        source.pool = std::make_shared<AudioPool const>(pool_);
        source.rate = engineRate.load(std::memory_order_relaxed);
        source.muteType = muteType;
        source.tails = mixdownTails;
        source.flex = &sampler_.flex;
        source.flexPatterns = flexPatterns();
        return source;
    };
}

}  // namespace orvl
