/*
 * Tells the registry how to open the progression pick, the Chord Builder and the convert window,
 * each built anew and pushed on the host's stack. The functions run later, so the perform host
 * they refer to must still exist then.
 */
#include "screens/perform/PerformScreens.h"

#include <memory>
#include <optional>
#include <utility>

#include "screens/ScreenHost.h"
#include "screens/ScreenRegistry.h"
#include "screens/perform/ChordBuilder.h"
#include "screens/perform/ConvertProgression.h"
#include "screens/perform/ProgressionPick.h"
#include "screens/sequence/MainScreen.h"

namespace orvl {

void addPerformScreens(ScreenRegistry& registry, PerformHost& perform) {
    registry.set(ScreenId::progressionPick, [&perform](ScreenHost& host, OpenArgs const& args) {
        host.pushScreen(std::make_unique<ProgressionPickScreenA>(host, host, perform, args.value));
    });
    registry.add(kOpenChordBuilder, [&perform](ScreenHost& host, OpenArgs const&, std::optional<ChordBuilderNav> const& nav) {
        // Opened without a start state, the builder begins from its defaults.
        host.pushScreen(std::make_unique<ChordBuilderScreenA>(host, host, perform, nav.value_or(ChordBuilderNav{})));
    });
    // The track actions open it: value the track's position, request its sequence id.
    registry.add(kOpenConvertProgression, [&perform](ScreenHost& host, OpenArgs const& args, std::uint32_t const& id) {
        ScreenHost::UiHold hold(host);
        std::optional<PPProgression> p = convertProgressionOf(host, host, perform, id, args.value);
        // Nothing is pushed; convertProgressionOf() has already shown any message.
        if (!p)
            return;
        // Must be built first, as the next line moves the progression into the screen and leaves
        // p's content unusable.
        OverlayModel m = convertProgressionModel(*p);
        host.pushScreen(std::make_unique<ConvertProgressionScreenA>(host, std::move(m), perform, std::move(*p)));
    });
}

}  // namespace orvl
