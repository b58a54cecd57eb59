#include "screens/ScreenRegistry.h"

#include <utility>

namespace orvl {

void ScreenRegistry::set(ScreenId id, Opener opener) {
    if (opener)
        openers_[id] = std::move(opener);
    else
        openers_.erase(id);
}

bool ScreenRegistry::has(ScreenId id) const { return openers_.count(id) != 0; }

bool ScreenRegistry::open(ScreenId id, ScreenHost& host, OpenArgs const& args) const {
    auto const it = openers_.find(id);
    if (it == openers_.end())
        return false;
    // A copy: the opener may fill or clear entries while it runs.
    Opener const opener = it->second;
    opener(host, args);
    return true;
}

}  // namespace orvl
