// The resample render screen as the App opens it: what its thread reads from
// the running instrument and the registry entry the wizard's steps open.

#include <any>
#include <memory>

#include "app/App.h"
#include "app/AppScreenHost.h"
#include "screens/ScreenRegistry.h"
#include "screens/sample/ResamplePlaceScreen.h"
#include "screens/sample/ResampleRenderScreen.h"

namespace orvl {

void App::addResampleRenderOpener() {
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
    host().screens().set(ScreenId::render, [this](ScreenHost& host, OpenArgs const& args) {
        auto const* ask = std::any_cast<ResampleRenderAsk>(&args.request);
        if (!ask)
            return;
        ReadLock hold(locks_);
        IScreen const* const top = topScreen();
        if (top && top->id() == ScreenId::render)
            return;  // one render at a time
        pushScreen(std::make_unique<ResampleRenderScreenA>(host, ask->plan, ask->done));
    });
}

}  // namespace orvl
