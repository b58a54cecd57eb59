#pragma once
// The screens the App shows: the base screens kept by kind (one of them
// shown), the screens stacked over the shown one, and the overlay slot over
// them all, with the registry the families fill. Main thread, under the UI
// lock.
//
// With a trail sink (the input log, ORVL_LOG_INPUT=1) each change of what is
// on top goes to the log, for a reader of the log to follow the screens:
//   trail: screen <kind's name> <class>[ "<title>"]    another screen on top
//                                          (an action menu with its title)
//   trail: window "<title>" keys "<F1>" "<F2>" "<F3>"  a window opened over it
//   trail: window "<title>" closed
//   trail: keys "<F1>" "<F2>" "<F3>"   the soft keys a painted frame shows, when
//                                      they changed or another screen or window came
// and App::onSoftKey adds the labelled soft keys pressed:
//   trail: key "<label>" on screen <kind's name>
//   trail: key "<label>" in window "<title>"

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "screens/Screen.h"
#include "screens/ScreenRegistry.h"
#include "ui/Overlay.h"
#include "ui/ScreenId.h"

namespace orvl {

class App;

class ScreenStack {
public:
    using OverlayAction = std::function<void(OverlayModel const&, App&)>;
    struct OpenOverlay {
        OverlayModel model;
        OverlayAction action;
    };
    // The panel state a change of screens resets (the field being changed) or hands on (SHIFT).
    struct Links {
        bool& editing;
        bool const& shiftHeld;
    };

    explicit ScreenStack(Links links) : links_(links) {}
    ~ScreenStack();
    ScreenStack(ScreenStack const&) = delete;
    ScreenStack& operator=(ScreenStack const&) = delete;

    ScreenRegistry& registry() { return registry_; }
    ScreenRegistry const& registry() const { return registry_; }

    // --- the base screens ---
    IScreen* base() const { return base_; }
    IScreen* baseOf(ScreenId id) const;
    template <class T>
    T* baseAs(ScreenId id) const {
        return dynamic_cast<T*>(baseOf(id));
    }
    // The mode group of the shown base screen (none shown: other).
    ModeGroup baseGroup() const;
    // Keeps a base screen under its kind; one made anew takes the place of the one shown.
    void putBase(ScreenId id, std::unique_ptr<IScreen> screen);
    // Every base screen the registry makes, in its order, but those made late.
    void makeBases(ScreenHost& host);
    // The late ones, once what they follow is in place.
    void makeLateBases(ScreenHost& host);
    // Lets every base screen go; none is shown.
    void dropBases();
    // Shows a kept base screen (told so when it was not the one shown); nothing is being changed after it.
    void show(IScreen* next);

    // --- the stacked screens ---
    IScreen* top() const { return stack_.empty() ? base_ : stack_.back().get(); }
    bool pushed() const { return !stack_.empty(); }
    std::vector<std::unique_ptr<IScreen>> const& stacked() const { return stack_; }
    bool anyModal() const;
    void push(std::unique_ptr<IScreen> screen);
    // Deletes the top stacked screen; the one under it learns SHIFT's state.
    void pop();
    // Deletes the stacked screens above the first `keep`, top first, each off the
    // stack before it is destroyed.
    void dropStacked(std::size_t keep = 0);

    // --- the overlay ---
    std::optional<OpenOverlay> overlay;
    void openOverlay(OverlayModel model, OverlayAction action = {});
    void closeOverlay();

    // Where the trail goes; none: no trail.
    LogSink trail;
    // The trail's line for the soft keys of a frame just painted ("" a blank or dimmed key).
    void tellKeys(std::array<std::string, 3> const& labels);

    // The mode backToPreviousMode returns to.
    ScreenId prevMode = ScreenId::main;

private:
    void make(ScreenHost& host, bool late);
    // The trail's line when another screen is on top than the one it last named.
    void tellTop();

    Links links_;
    ScreenRegistry registry_;
    std::map<ScreenId, std::unique_ptr<IScreen>> bases_;
    IScreen* base_ = nullptr;
    std::vector<std::unique_ptr<IScreen>> stack_;
    IScreen const* toldTop_ = nullptr;
    int toldId_ = -1;
    std::array<std::string, 3> toldKeys_;
    bool keysTold_ = false;  // since the last screen or window the trail told
};

}  // namespace orvl
