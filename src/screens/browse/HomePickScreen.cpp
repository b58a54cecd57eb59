#include "screens/browse/HomePickScreen.h"

#include <any>
#include <memory>
#include <string>

#include "screens/browse/FileOps.h"

namespace orvl {

HomePickScreenA::HomePickScreenA(storage::HomeKind k)
    : nav(storage::internalRoot(), storage::externalRoot(), {}), kind(k) {
    storage::Home const home = storage::loadHome(kind);
    nav.openAt(storage::homePath(home), home.onCard);
}

void HomePickScreenA::push(ScreenHost&) {
    if (nav.entries.empty() || nav.focus < 0 || nav.focus >= static_cast<int>(nav.entries.size()))
        return;
    SampleEntry const& entry = nav.entries[static_cast<std::size_t>(nav.focus)];
    if (!entry.isDir)
        return;
    nav.current = entry.path;
    nav.reload();
}

void HomePickScreenA::softKey(int key, bool shift, ScreenHost& host) {
    if (shift) {
        if (key == 1)
            browse_detail::newFolder(host, nav);
        else if (key == 2)
            browse_detail::confirmDelete(host, nav, false, [] {});
        return;
    }
    if (key == 0) {
        if (nav.atRoot())
            host.popScreen();
        else
            nav.goBack();
    } else if (key == 1) {
        nav.switchSide();
    } else if (key == 2) {
        std::string const folder = nav.current;
        storage::HomeKind const k = kind;
        host.popScreen();  // this screen is gone from here on
        host.setHome(k, folder);
    }
}

void HomePickScreenA::draw(juce::Graphics& g, int w, int h, bool shift, bool) {
    drawSaveFolderPickScreen(g, nav.view(), w, h, shift, "SELECT");
}

void addHomePick(ScreenRegistry& registry) {
    registry.set(ScreenId::folderPick, [](ScreenHost& host, OpenArgs const& args) {
        storage::HomeKind kind = args.value == 1 ? storage::HomeKind::Samples : storage::HomeKind::Projects;
        if (auto const* asked = std::any_cast<storage::HomeKind>(&args.request))
            kind = *asked;
        host.pushScreen(std::make_unique<HomePickScreenA>(kind));
        host.setEditing(false);
    });
}

}  // namespace orvl
