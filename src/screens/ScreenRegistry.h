#pragma once
// The openers of screens that one family builds and others open: the Main
// screen's keys into the browsers and the program screens, the small windows
// over the sequence, the mixer's pages, the save screens. Each family fills
// its entries when it is installed (screens/all/InstallAll.h); a kind nobody
// filled opens nothing.

#include <any>
#include <functional>
#include <map>

#include "ui/ScreenId.h"

namespace orvl {

class ScreenHost;

// How a screen is to open. Each opener reads what its kind needs.
struct OpenArgs {
    // What the opener shows of its kind: the screen itself, its action menu,
    // the question before deleting what it edits, or the window that picks which one it shows.
    enum class Purpose { show, actions, remove, pick };
    Purpose purpose = Purpose::show;
    int value = 0;      // a page, a slot, a tab or a pad
    bool flag = false;  // a switch of the opening (assign what is added, close on a key's release)
    std::any request{};  // a request of the kind's own type (what a save screen saves)
};

class ScreenRegistry {
public:
    using Opener = std::function<void(ScreenHost&, OpenArgs const&)>;

    // An empty opener clears the entry.
    void set(ScreenId id, Opener opener);
    bool has(ScreenId id) const;
    // Runs the kind's opener; false when there is none.
    bool open(ScreenId id, ScreenHost& host, OpenArgs const& args = {}) const;

private:
    std::map<int, Opener> openers_;
};

}  // namespace orvl
