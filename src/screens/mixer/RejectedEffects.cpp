#include "screens/mixer/RejectedEffects.h"

#include <cstdio>
#include <string>

namespace orvl {

OverlayModel rejectedEffectsMessage(std::vector<FxCatalog::ScanResult> const& refused) {
    constexpr std::size_t kShown = 3;
    OverlayModel m;
    m.title = "PLUGINS NOT LOADED";
    for (std::size_t i = 0; i < refused.size() && i < kShown; ++i) {
        FxCatalog::ScanResult const& r = refused[i];
        OverlayField f;
        f.kind = OverlayField::Kind::info;
        char key[24];
        std::snprintf(key, sizeof key, "l%zu", i);
        f.key = key;
        f.text = r.id.empty() ? r.file : r.id;  // a whole file refused names the file
        f.text.append(": ");
        f.text.append(r.problem);
        m.fields.push_back(std::move(f));
    }
    if (refused.size() > kShown) {
        OverlayField f;
        f.kind = OverlayField::Kind::info;
        f.key = "more";
        char buf[64];
        std::snprintf(buf, sizeof buf, "and %zu more, see orvelin.log", refused.size() - kShown);
        f.text = buf;
        m.fields.push_back(std::move(f));
    }
    m.softKeys = {"", "", "OK"};
    m.setFocusFirst();
    return m;
}

}  // namespace orvl
