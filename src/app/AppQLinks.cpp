// The Q-Link page as the App opens it, and the default assignments it stores.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "app/App.h"
#include "app/AppLocks.h"
#include "files/QLinkJson.h"
#include "files/SafeWrite.h"
#include "screens/ScreenHost.h"
#include "screens/program/QLinkScreens.h"
#include "settings/Storage.h"

namespace orvl {

void App::addQLinkOpener() {
    // PAD FX and SHIFT + KNOB FX ask with -1 (the page as it was, or its first box).
    host().screens().set(ScreenId::qlinks, [this](ScreenHost&, OpenArgs const& args) { openQLinks(args.value); });
}

void App::openQLinks(int slot) {
    ReadLock hold(locks_);
    closeOverlay();
    IScreen* const top = topScreen();
    if (auto* page = dynamic_cast<QLinkScreenA*>(top); page && !screenStack.empty()) {
        if (slot >= 0)
            page->sel = std::min(slot, 7);
        return;
    }
    QLinkPageLinks links;
    links.bank = &qlinkBank;
    links.storeDefault = [this] { return storeQLinkDefault(); };
    pushScreen(std::make_unique<QLinkScreenA>(host(), std::move(links), std::max(slot, 0)));
}

bool App::storeQLinkDefault() {
    ReadLock hold(locks_);
    std::string const folder = storage::settingsDir();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);  // a failure shows in the write
    std::string const text = qlinkDefaultToJsonText(project_.qlinks, project_.qlinkBanksOn);
    return writeFileSafely(folder + "/qlinks-default.json", text.data(), text.size());
}

}  // namespace orvl
