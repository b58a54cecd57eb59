/*
 * Lets the user walk the folders and pick the one shown as a home. The constructor opens the list
 * at the stored home, the encoder and push move through it, and soft key 2 hands the current
 * folder to FilesHost::setHome.
 */
#include "screens/browse/HomePickScreen.h"

#include <memory>
#include <string>

#include "screens/browse/FileOps.h"

namespace orvl {

HomePickScreenA::HomePickScreenA(NavHost& host, PanelHost& panel, FilesHost& files, storage::HomeKind k)
    : nav(storage::internalRoot(), storage::externalRoot(), {}), kind(k), host_(host), panel_(panel), files_(files) {
    storage::Home const home = storage::loadHome(kind);
    nav.openAt(storage::homePath(home), home.onCard);
}

void HomePickScreenA::push() { nav.enterFocused(); }

void HomePickScreenA::softKey(int key, bool shift) {
    if (shift) {
        browse_detail::folderOps(host_, panel_, nav, key);
        return;
    }
    // folderPickKey sees the key first; the pick below runs only for a key 2 that it did not take.
    if (folderPickKey(host_, nav, key) || key != 2)
        return;
    std::string const folder = nav.current;
    storage::HomeKind const k = kind;
    FilesHost& files = files_;  // read before the screen goes
    host_.popScreen();          // this screen is gone from here on
    files.setHome(k, folder);
}

void HomePickScreenA::draw(juce::Graphics& g, int w, int h, bool shift, bool) {
    drawSaveFolderPickScreen(g, nav.view(), w, h, shift, "SELECT");
}

void addHomePick(ScreenRegistry& registry) {
    registry.add(kOpenHomePick, [](ScreenHost& host, OpenArgs const& args, std::optional<storage::HomeKind> const& asked) {
        // A kind in the request wins over the value: value 1 with Projects asked opens the
        // projects home.
        storage::HomeKind kind = args.value == 1 ? storage::HomeKind::Samples : storage::HomeKind::Projects;
        if (asked)
            kind = *asked;
        // The one host serves as navigation, panel and files host.
        host.pushScreen(std::make_unique<HomePickScreenA>(host, host, host, kind));
        host.setEditing(false);
    });
}

}  // namespace orvl
