// The encoder's routing, the overlay's keys, messages and undo names.
// Main thread; callers hold the UI lock.

#include <algorithm>
#include <utility>

#include "app/App.h"
#include "ui/Dialog.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"

namespace orvl {

void App::onEncoder(int steps) {
    Lock edit(locks_);
    ui.heldKeys.shiftAlone = false;
    // Only SHIFT + PAD BANK picks a theme; PAD BANK alone leaves the turn to the screen.
    if (ui.heldKeys.bankShiftHeld && (ui.themePick.themePicking || startThemePick()) && !ui.themePick.themePickList.empty()) {
        int const n = static_cast<int>(ui.themePick.themePickList.size());
        ui.themePick.themePickIndex = ((ui.themePick.themePickIndex + steps) % n + n) % n;
        std::string const& name = ui.themePick.themePickList[static_cast<std::size_t>(ui.themePick.themePickIndex)].name;
        Theme loaded;
        if (themes::load(name, loaded)) {
            theme() = loaded;
            ui.themePick.themePickName = name;
            ui.themePick.themePickUntil = 0;
            ui.themePick.themePicked = true;
        }
        return;
    }
    IScreen* const s = stack.top();
    if (ui.heldKeys.encoderHeld) {
        ui.heldKeys.pushTurned = true;
        if (!stack.overlay) {
            if (!s) return;
            undoBegin(undoNameFor(s), undoKey(UndoInput::kEncoder, 1), false);
            if (s->heldTurn(steps)) return;
        }
    }
    if (stack.overlay) {
        OverlayModel& m = stack.overlay->model;
        bool const change = ui.directEdit ? !ui.shiftHeld : m.editing;
        if (change)
            m.edit(steps);
        else
            m.moveFocus(steps);
        return;
    }
    if (!s) return;
    if (ui.editing || s->encoderFollowsKnobs() || s->id() == ScreenId::tempo)
        undoBegin(undoNameFor(s), undoKey(UndoInput::kEncoder, 0), false);
    bool const toValue = (s->encoderFollowsKnobs() || ui.directEdit) ? !ui.shiftHeld : ui.editing;
    if (toValue)
        s->encoder(steps);
    else
        s->shiftEncoder(steps);
}

void App::overlaySoftKey(int key) {
    if (!stack.overlay) return;
    OverlayModel& m = stack.overlay->model;
    if (key == 0) {
        m.choice = 2;
        stack.closeOverlay();
        return;
    }
    if (key == 2)
        m.choice = 1;
    else if (key == 1) {
        if (m.choice == 2) {
            stack.closeOverlay();
            return;
        }
        if (m.choice != 1) return;
    } else {
        return;
    }
    OverlayModel const copy = m;
    OverlayAction action = std::move(stack.overlay->action);
    stack.closeOverlay();
    // The slot is free while the action runs: it may open another overlay.
    if (action) action(copy, *this);
}

void App::showMessage(std::string const& title, std::string const& text) {
    // Never over the power key's question, nor ahead of those already waiting.
    if (shutdownAsked() || (!stack.overlay && !pendingMessages_.empty())) {
        waitForWindow(title, text);
        return;
    }
    openMessage(title, text);
}

void App::openMessage(std::string const& title, std::string const& text) {
    std::vector<OverlayField> lines;
    lines.push_back(infoRow("l", text.empty() ? "Unknown error" : text));
    stack.openOverlay(makeMessage(title, std::move(lines), {"", "", "OK"}));
}

void App::showMessageAfterWindow(std::string const& title, std::string const& text) {
    // Behind others already waiting too, so they come in the order they came.
    if (stack.overlay || !pendingMessages_.empty())
        waitForWindow(title, text);
    else
        showMessage(title, text);
}

void App::waitForWindow(std::string const& title, std::string const& text) {
    // A message while the save-failure mark is set tells that failure: a
    // SHUT DOWN waits until it was on screen.
    pendingMessages_.add(title, text, ui.screenUi.powerOffCancel);
}

bool App::askBeforeLeaving(std::function<void(App&)> then) {
    if (ui.screenUi.leaveConfirmed) return false;
    for (auto const& s : stack.stacked()) {
        std::string q = s->leaveQuestion();
        if (q.empty()) continue;
        OverlayModel m = makeConfirm("DISCARD CHANGES", std::move(q), "DO IT");
        m.fields[0].key.push_back('l');
        stack.openOverlay(std::move(m), [then = std::move(then)](OverlayModel const&, App& app) {
            app.ui.screenUi.leaveConfirmed = true;
            if (then) then(app);
            app.ui.screenUi.leaveConfirmed = false;
        });
        return true;
    }
    return false;
}

std::string App::undoNameFor(IScreen const* s) const {
    if (stack.overlay) return dlg::titleCase(stack.overlay->model.title);
    if (!s) return "Edit";
    if (std::string n = s->undoName(); !n.empty()) return n;
    std::string const& kind = stack.registry().undoName(s->id());
    return kind.empty() ? "Edit" : kind;
}

void App::applyThemePadColors(std::uint32_t colour, int hitMode) {
    prefs.padColors.stored = true;
    prefs.padColors.universal = true;
    prefs.padColors.color = colour & 0xFFFFFFu;
    prefs.padColors.pads.fill(0);
    prefs.padColors.hit = static_cast<std::uint8_t>(std::clamp(hitMode, 0, 5));
    prefs.padColors.unused = 0;
    prefs.padColors.follow = false;
    settings.savePadColors();
}

void App::onPadBankUp() {
    ReadLock hold(locks_);
    ui.heldKeys.padBankHeld = false;
    bool const shifted = ui.heldKeys.bankShiftHeld;
    ui.heldKeys.bankShiftHeld = false;
    if (!shifted) return;  // the press stepped the bank forward already
    bool const picked = ui.themePick.themePicked;
    ui.themePick.themePicking = false;
    ui.themePick.themePicked = false;
    if (!picked) {  // SHIFT + PAD BANK without a turn: one bank back
        padKeys.stepBank(7);
        return;
    }
    themes::setInUse(ui.themePick.themePickName);  // the last theme the turns loaded
    applyThemePadColors(theme().pads, theme().padHit);
    ui.themePick.themePickUntil = nowMs() + 1500;
}

bool App::startThemePick() {
    if (themes::editorOpen() > 0) return false;
    ui.themePick.themePickList = themes::list();
    std::string const inUse = themes::inUse();
    ui.themePick.themePickIndex = 0;
    for (std::size_t i = 0; i < ui.themePick.themePickList.size(); ++i)
        if (ui.themePick.themePickList[i].name == inUse) ui.themePick.themePickIndex = static_cast<int>(i);
    ui.themePick.themePicking = true;
    ui.themePick.themePicked = false;
    ui.themePick.themePickName = inUse;
    ui.themePick.themePickUntil = 0;
    return true;
}

}  // namespace orvl
