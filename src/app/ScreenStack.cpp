/*
 * Keeps the base screens in a map by id, the stacked ones in a vector above the shown base, and
 * one overlay slot; all of them are owned here. The calls that change the top end in tellTop,
 * which logs only when the top differs from the one last told. show, push and pop also clear the
 * shared editing flag, and show and pop hand SHIFT's state to the screen that comes to the top.
 * Screen and window lines reset keysTold_, so the next tellKeys writes its labels again even if
 * they are unchanged.
 */
#include "app/ScreenStack.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>

#include "screens/ActionsScreen.h"

namespace orvl {

ScreenStack::~ScreenStack() {
    trail = nullptr;  // nothing left to show
    // The members still exist here, so each stacked screen is destroyed while the base screens are
    // in place; with the trail null, tellTop returns at once.
    dropStacked();
}

void ScreenStack::tellTop() {
    IScreen const* const now = top();
    // toldTop_ may name a screen already destroyed, so it is only compared, never dereferenced.
    // The id beside it tells apart a screen of another kind that was given the same address.
    if (!trail || !now || (now == toldTop_ && now->id() == toldId_))
        return;
    toldTop_ = now;
    toldId_ = now->id();
    std::string what = *screenName(now->id()) ? screenName(now->id()) : std::to_string(toldId_);
    // Screens of one kind differ by their class, and the action menus by their title.
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so it must go back through free, not
    // delete.
    std::unique_ptr<char, void (*)(void*)> const type(abi::__cxa_demangle(typeid(*now).name(), nullptr, nullptr, &status),
                                                     std::free);
    if (status == 0 && type) {
        std::string_view name(type.get());
        // Only the part after the last "::" is kept: in "orvl::ActionsScreenA" it is found at 4,
        // so 6 characters go and "ActionsScreenA" stays.
        if (std::size_t const colons = name.rfind("::"); colons != std::string_view::npos)
            name.remove_prefix(colons + 2);
        what += " ";
        what += name;
    }
    if (auto const* menu = dynamic_cast<ActionsScreenA const*>(now))
        what += " \"" + menu->model.title + "\"";
    logTo(trail, "trail: screen %s", what.c_str());
    keysTold_ = false;
}

void ScreenStack::tellKeys(std::array<std::string, 3> const& labels) {
    if (!trail || (keysTold_ && labels == toldKeys_))
        return;
    toldKeys_ = labels;
    keysTold_ = true;
    logTo(trail, "trail: keys \"%s\" \"%s\" \"%s\"", labels[0].c_str(), labels[1].c_str(), labels[2].c_str());
}

IScreen* ScreenStack::baseOf(ScreenId id) const {
    auto const it = bases_.find(id);
    return it == bases_.end() ? nullptr : it->second.get();
}

ModeGroup ScreenStack::baseGroup() const { return base_ ? registry_.baseInfo(base_->id()).group : ModeGroup::other; }

void ScreenStack::putBase(ScreenId id, std::unique_ptr<IScreen> screen) {
    IScreen* const made = screen.get();
    // A new id gets an empty slot here, so old is null and base_ stays as it is.
    std::unique_ptr<IScreen>& slot = bases_[id];
    IScreen* const old = slot.get();
    slot = std::move(screen);
    // The assignment has already destroyed the old screen, so old serves only as an address;
    // without this step base_ would dangle.
    if (old && base_ == old)
        base_ = made;
}

void ScreenStack::makeBases(ScreenHost& host) { make(host, false); }

void ScreenStack::makeLateBases(ScreenHost& host) { make(host, true); }

void ScreenStack::make(ScreenHost& host, bool late) {
    for (ScreenId id : registry_.bases())
        if (registry_.baseInfo(id).late == late)
            putBase(id, registry_.makeBase(id, host));
}

void ScreenStack::dropBases() {
    base_ = nullptr;
    bases_.clear();
}

void ScreenStack::show(IScreen* next) {
    // next must not be null, as it is used without a check.
    if (next != base_)
        next->shown();
    base_ = next;
    links_.editing = false;
    // Under a stacked screen the base is not told of SHIFT here; pop does that when it uncovers
    // it.
    if (stack_.empty())
        next->setShift(links_.shiftHeld);
    tellTop();
}

bool ScreenStack::anyModal() const {
    for (auto const& s : stack_)
        if (s->modal())
            return true;
    return false;
}

void ScreenStack::push(std::unique_ptr<IScreen> screen) {
    if (!screen)
        return;
    links_.editing = false;
    stack_.push_back(std::move(screen));
    tellTop();
}

void ScreenStack::pop() {
    links_.editing = false;
    if (!stack_.empty()) {
        // Taken off the stack before it is destroyed, so its destructor sees a consistent stack.
        std::unique_ptr<IScreen> gone = std::move(stack_.back());
        stack_.pop_back();
        gone.reset();
    }
    if (IScreen* t = top())
        t->setShift(links_.shiftHeld);
    tellTop();
}

void ScreenStack::dropStacked(std::size_t keep) {
    // With three screens stacked and keep 1, two passes run; a keep at or above the size removes
    // nothing.
    while (stack_.size() > keep) {
        std::unique_ptr<IScreen> gone = std::move(stack_.back());
        stack_.pop_back();
    }
    tellTop();
}

void ScreenStack::openOverlay(OverlayModel model, OverlayAction action) {
    overlay = OpenOverlay{std::move(model), std::move(action)};
    if (trail) {
        auto const& keys = overlay->model.softKeys;
        logTo(trail, "trail: window \"%s\" keys \"%s\" \"%s\" \"%s\"", overlay->model.title.c_str(), keys[0].c_str(),
              keys[1].c_str(), keys[2].c_str());
        keysTold_ = false;
    }
}

void ScreenStack::closeOverlay() {
    if (overlay && trail) {
        logTo(trail, "trail: window \"%s\" closed", overlay->model.title.c_str());
        keysTold_ = false;
    }
    overlay.reset();
}

}  // namespace orvl
