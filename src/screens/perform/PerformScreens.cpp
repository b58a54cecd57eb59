#include "screens/perform/PerformScreens.h"

#include <any>
#include <memory>

#include "screens/ScreenHost.h"
#include "screens/ScreenRegistry.h"
#include "screens/perform/ChordBuilder.h"
#include "screens/perform/ConvertProgression.h"
#include "screens/perform/ProgressionPick.h"

namespace orvl {

void addPerformScreens(ScreenRegistry& registry, PerformHost& perform) {
    registry.set(ScreenId::progressionPick, [&perform](ScreenHost& host, OpenArgs const& args) {
        host.pushScreen(std::make_unique<ProgressionPickScreenA>(host, perform, args.value));
    });
    registry.set(ScreenId::chordBuilder, [&perform](ScreenHost& host, OpenArgs const& args) {
        ChordBuilderNav const* nav = std::any_cast<ChordBuilderNav>(&args.request);
        host.pushScreen(std::make_unique<ChordBuilderScreenA>(host, perform, nav ? *nav : ChordBuilderNav{}));
    });
    // The track actions open it: value the track's position, request its sequence id.
    registry.set(ScreenId::convertProgression, [&perform](ScreenHost& host, OpenArgs const& args) {
        if (auto const* id = std::any_cast<std::uint32_t>(&args.request))
            openConvertProgression(host, perform, *id, args.value);
    });
}

}  // namespace orvl
