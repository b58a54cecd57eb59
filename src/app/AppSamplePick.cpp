// The layer sample pick as the App opens it over Program mode, and what the
// pick asks of the App: auditions and the sample browser whose loaded file
// comes back to the layer.

#include <memory>
#include <utility>

#include "app/App.h"
#include "screens/browse/BrowseScreens.h"
#include "screens/program/SamplePick.h"

namespace orvl {

void App::installSamplePick() {
    SamplePickLinks links;
    links.audition = [this](std::uint32_t id, float gain) { audition(id, 0, 0, -1, gain); };
    links.stopAudition = [this] { stopAudition(); };
    links.openSampleSelect = [this](SamplePickLinks::Loaded loaded) {
        openSampleSelect();
        // Another screen (none, or the save-sample pick under SHIFT) takes no callback.
        if (auto* browser = dynamic_cast<SampleSelectScreenA*>(topScreen()))
            browser->onLoaded = std::move(loaded);
    };
    addSamplePick(host().screens(), std::move(links));
}

}  // namespace orvl
