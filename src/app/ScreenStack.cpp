#include "app/ScreenStack.h"

#include <utility>

namespace orvl {

ScreenStack::~ScreenStack() { dropStacked(); }

IScreen* ScreenStack::baseOf(ScreenId id) const {
    auto const it = bases_.find(id);
    return it == bases_.end() ? nullptr : it->second.get();
}

ModeGroup ScreenStack::baseGroup() const { return base_ ? registry_.baseInfo(base_->id()).group : ModeGroup::other; }

void ScreenStack::putBase(ScreenId id, std::unique_ptr<IScreen> screen) {
    IScreen* const made = screen.get();
    std::unique_ptr<IScreen>& slot = bases_[id];
    IScreen* const old = slot.get();
    slot = std::move(screen);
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
    if (next != base_)
        next->shown();
    base_ = next;
    links_.editing = false;
    if (stack_.empty())
        next->setShift(links_.shiftHeld);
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
}

void ScreenStack::dropStacked(std::size_t keep) {
    while (stack_.size() > keep) {
        std::unique_ptr<IScreen> gone = std::move(stack_.back());
        stack_.pop_back();
    }
}

void ScreenStack::openOverlay(OverlayModel model, OverlayAction action) {
    overlay = OpenOverlay{std::move(model), std::move(action)};
}

}  // namespace orvl
