/*
 * Turns the scan results of the refused plug-ins into a message box with one line each for the
 * first few and a count for the rest.
 */
#include "screens/mixer/RejectedEffects.h"

#include <cstdio>
#include <string>

namespace orvl {

OverlayModel rejectedEffectsMessage(std::vector<FxCatalog::ScanResult> const& refused) {
    constexpr std::size_t kShown = 3;
    std::vector<OverlayField> lines;
    for (std::size_t i = 0; i < refused.size() && i < kShown; ++i) {
        FxCatalog::ScanResult const& r = refused[i];
        char key[24];
        // Gives each line a key of its own: "l0", "l1", "l2".
        std::snprintf(key, sizeof key, "l%zu", i);
        std::string text = r.id.empty() ? r.file : r.id;  // a whole file refused names the file
        text.append(": ");
        text.append(r.problem);
        lines.push_back(infoRow(key, std::move(text)));
    }
    // With 5 refused, three are named and this line reads "and 2 more"; with exactly three it is
    // left out.
    if (refused.size() > kShown) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "and %zu more, see orvelin.log", refused.size() - kShown);
        lines.push_back(infoRow("more", buf));
    }
    return makeMessage("PLUGINS NOT LOADED", std::move(lines), {"", "", "OK"});
}

}  // namespace orvl
