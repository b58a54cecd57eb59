/*
 * Turns a request for a sample, slice or layer into a state of the host's one sample edit screen.
 * openSampleEdit is the common step: it drops the former layer binding, picks the sample, shows
 * the screen and sets the mode. The pad and program openers then select a slice or bind a layer on
 * top of that, and the order matters because openSampleEdit clears a binding made before it. The
 * loop window goes the other way: loopWindowTarget reads what the shown screen points at, and
 * openLoopWindow edits that target and writes the lock setting back.
 */
#include "screens/sample/SampleEditOpen.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "screens/PadParams.h"
#include "screens/ScreenHost.h"
#include "screens/program/ProgramModeScreen.h"
#include "screens/sample/SampleScreen.h"

namespace orvl {

namespace {

ProgramModeScreenA* programEditScreen(NavHost& host) {
    return dynamic_cast<ProgramModeScreenA*>(host.baseScreen(ScreenId::programEdit));
}

// The opening's undo step, named as the screen's edits are.
void beginSampleStep(ProjectHost& host, SampleScreenA const& screen) {
    // The fallback covers a screen that gives no name of its own, so the undo step is never begun
    // with an empty one.
    std::string name = screen.undoName();
    if (name.empty())
        name = "Edit Sample";
    host.undoBegin(std::move(name), host.undoKey(UndoInput::kButton, 0), false);
}

}  // namespace

SampleScreenA* sampleScreen(NavHost& host) {
    return dynamic_cast<SampleScreenA*>(host.baseScreen(ScreenId::sampleEdit));
}

// An id of 0, or one that fails the checks below, does not stop the opening: the screen is still
// shown, on the sample it already had. Callers that need exactly their sample must compare
// nav.sampleId afterwards, as openPadTrim does.
void openSampleEdit(ScreenHost& host, std::uint32_t sampleId, int mode, bool setMode) {
    ScreenHost::EditHold edit(host);
    SampleScreenA* screen = sampleScreen(host);
    if (!screen)
        return;
    // The binding to a pad layer goes first, before the sample changes, so that the new sample is
    // not shown as that layer's.
    screen->openedFromPad = false;
    screen->nav.detachLayer();
    // A sample needs both its project entry and its audio in the pool to be chosen here. Choosing
    // the one already set is skipped, so setSample does not run again for it.
    if (sampleId != 0 && host.project().findSample(sampleId) && host.pool().get(sampleId))
        if (screen->nav.sampleId != sampleId)
            screen->nav.setSample(sampleId);
    host.clearStack();
    host.setEditing(false);
    host.goTo(ScreenId::sampleEdit);
    screen->sync();
    if (setMode) {
        if (mode == 1)  // the slices it may compute are undone with the opening
            beginSampleStep(host, *screen);
        screen->setMode(mode == 1 ? 1u : 0u);
    }
}

void openPadInSampleEdit(ScreenHost& host, Pad const* pad, int layer) {
    ScreenHost::EditHold edit(host);
    // No pad, no layers, or a layer with sample 0 all end the same way: the editor opens as it
    // stands, with its sample and mode left alone.
    if (!pad || pad->layers.empty()) {
        openSampleEdit(host, 0, 0, false);
        return;
    }
    // An out-of-range layer is pulled to the nearest one: with two layers, 5 becomes 1 and -1
    // becomes 0. The list is known not to be empty here, so the upper bound is at least 0.
    std::size_t const index = static_cast<std::size_t>(std::clamp(layer, 0, static_cast<int>(pad->layers.size()) - 1));
    Layer const l = pad->layers[index];
    if (l.sample == 0) {
        openSampleEdit(host, 0, 0, false);
        return;
    }
    Sample const* s = host.project().findSample(l.sample);
    std::size_t const count = s ? s->slices.size() : 0;
    // A slice number counts only if the sample has that slice now; with 4 slices, 3 passes and 4
    // does not. A sliceN of -2 counts as own points only when start and end are not both 0. Other
    // layers open in trim mode.
    bool const playsSlice = l.sliceN >= 0 && static_cast<std::size_t>(l.sliceN) < count;
    bool const ownPoints = l.sliceN == -2 && (l.sliceStart != 0 || l.sliceEnd != 0);
    if (!playsSlice && !ownPoints) {
        openSampleEdit(host, l.sample, 0, true);
        return;
    }
    openSampleEdit(host, l.sample, 1, true);
    SampleScreenA* screen = sampleScreen(host);
    // The sample is looked up again because entering chop mode may have computed its slices, and
    // the search below must run on the current list.
    Sample const* now = host.project().findSample(l.sample);
    if (!screen || !now)
        return;
    int pick = playsSlice ? l.sliceN : 0;
    if (!playsSlice) {
        // The slice that starts at the layer's start, else the last one before it.
        for (std::size_t i = 0; i < now->slices.size(); ++i) {
            // With slices at 0, 1000 and 2000, a start of 1500 passes 0 and 1000 and ends on index
            // 1, while a start of 2000 matches index 2 at once. If no slice lies at or before the
            // start, index 0 stays.
            if (now->slices[i] == l.sliceStart) {
                pick = static_cast<int>(i);
                break;
            }
            if (now->slices[i] < l.sliceStart)
                pick = static_cast<int>(i);
        }
    }
    screen->nav.selectSlice(pick);
}

void openPadTrim(ScreenHost& host, std::uint32_t programId, int pad, int layer) {
    ScreenHost::EditHold edit(host);
    Program* p = host.project().findProgram(programId);
    SampleScreenA* screen = sampleScreen(host);
    if (!p || !screen || pad < 0)
        return;
    Pad const* target = nullptr;
    // Keygroup programs have a list of varying length, so the bound is its size; other programs
    // have the fixed kPads.
    if (p->type == ProgramType::Keygroup) {
        if (static_cast<std::size_t>(pad) < p->keygroups.size())
            target = &p->keygroups[static_cast<std::size_t>(pad)];
    } else if (pad < Program::kPads) {
        target = &p->pads[static_cast<std::size_t>(pad)];
    }
    // Unlike openPadInSampleEdit, a bad layer index is refused rather than clamped, since the
    // editor would otherwise be bound to a layer nobody asked for.
    if (!target || layer < 0 || static_cast<std::size_t>(layer) >= target->layers.size())
        return;
    std::uint32_t const sampleId = target->layers[static_cast<std::size_t>(layer)].sample;
    openSampleEdit(host, sampleId, 0, true);
    // openSampleEdit keeps the old sample when the layer's is 0 or lacks its entry or audio.
    // Setting it here regardless keeps the editor's sample and its bound layer in agreement.
    if (screen->nav.sampleId != sampleId)
        screen->nav.setSample(sampleId);
    // The binding and openedFromPad are set only now because openSampleEdit resets both. The
    // closing sync then runs with the layer bound.
    screen->nav.programId = programId;
    screen->nav.pad = pad;
    screen->nav.layer = layer;
    screen->nav.focusIndex = 0;
    screen->nav.zoom = 0;
    screen->nav.clearGrab();
    screen->openedFromPad = true;
    screen->sync();
}

void openProgramLayerInSampleEdit(ScreenHost& host) {
    ScreenHost::EditHold edit(host);
    ProgramModeScreenA* program = programEditScreen(host);
    if (!program)
        return;
    program->sync();
    ProgramModeNav const& nav = program->nav;
    Pad const* pad = host.project().findPad(nav.programId, nav.focus);
    int const row = nav.layerRow();
    if (!pad || row < 0 || static_cast<std::size_t>(row) >= pad->layers.size())
        return;
    // The layer is copied, so the steps below do not depend on the pad pointer once the editor has
    // opened.
    Layer const layer = pad->layers[static_cast<std::size_t>(row)];
    Sample const* s = host.project().findSample(layer.sample);
    if (!s || !host.pool().get(layer.sample))
        return;
    // Here -2 alone is enough for the bound trim view, even when both points are 0;
    // openPadInSampleEdit asks for a point other than 0.
    if (layer.sliceN == -2) {
        openPadTrim(host, nav.programId, nav.focus, row);
        return;
    }
    bool const playsSlice = layer.sliceN >= 0 && static_cast<std::size_t>(layer.sliceN) < s->slices.size();
    openSampleEdit(host, layer.sample, playsSlice ? 1 : 0, true);
    if (SampleScreenA* screen = sampleScreen(host)) {
        if (playsSlice)
            screen->nav.selectSlice(layer.sliceN);
        screen->sync();
    }
}

// pad and row are written only when the result is true, and even then pad may be null and row out
// of range, so the caller checks both.
bool programModeLayer(ProjectHost& host, NavHost& screens, Pad const*& pad, int& row) {
    ProgramModeScreenA* program = programEditScreen(screens);
    if (!program || screens.topScreen() != program)
        return false;
    program->sync();
    pad = host.project().findPad(program->nav.programId, program->nav.focus);
    row = program->nav.layerRow();
    return true;
}

// Pad and layer are counted from 0 and shown from 1. An unknown program gets the pad form.
std::string layerTargetName(Project const& project, std::uint32_t programId, int pad, int layer) {
    Program const* p = project.findProgram(programId);
    if (p && p->type == ProgramType::Keygroup)
        return "Keygroup " + std::to_string(pad + 1) + " Layer " + std::to_string(layer + 1);
    return "Pad " + padLabel(pad) + " Layer " + std::to_string(layer + 1);
}

// The kind says which fields count: 0 is the whole sample, 1 a program's pad layer, 2 a slice of
// the sample. In the editor, chop mode is tested before a bound layer, so a slice wins over the
// layer.
bool loopWindowTarget(ProjectHost& host, NavHost& screens, LoopTarget& target) {
    ProjectHost::EditHold edit(host);
    static constexpr char const* kLoop = "Loop \xC2\xB7 ";
    Project const& project = host.project();
    IScreen* top = screens.topScreen();
    SampleScreenA* screen = sampleScreen(screens);
    if (screen && top == screen) {
        screen->sync();
        SampleEditNav& nav = screen->nav;
        Sample const* s = nav.sample();
        if (!s || !nav.hasSample())
            return false;
        target.sampleId = nav.sampleId;
        if (nav.mode == 1) {
            if (s->slices.empty())
                return false;
            target.kind = 2;
            target.slice = nav.slice;
            target.title = kLoop + s->name + " Slice " + std::to_string(nav.slice + 1);
            return true;
        }
        if (nav.programId != 0) {
            if (!nav.padLayerPtr())
                return false;
            target.kind = 1;
            target.programId = nav.programId;
            target.pad = nav.pad;
            target.layer = nav.layer;
            target.title = kLoop + layerTargetName(project, nav.programId, nav.pad, nav.layer);
            return true;
        }
        target.kind = 0;
        target.title = kLoop + s->name;
        return true;
    }
    // Program mode: the current pad's layer at the focused row.
    Pad const* pad = nullptr;
    int row = 0;
    ProgramModeScreenA* program = programEditScreen(screens);
    // The call must stand first in this test, as it fills pad and row for the checks after it. Its
    // success also proves that program is not null, which the lines below rely on.
    if (!programModeLayer(host, screens, pad, row) || !pad || row < 0 ||
        static_cast<std::size_t>(row) >= pad->layers.size())
        return false;
    Layer const& l = pad->layers[static_cast<std::size_t>(row)];
    target.programId = program->nav.programId;
    target.pad = program->nav.focus;
    target.layer = row;
    if (l.sliceN == -2) {
        target.kind = 1;
        target.title = kLoop + layerTargetName(project, target.programId, target.pad, row);
        return true;
    }
    Sample const* s = project.findSample(l.sample);
    if (!s)
        return false;
    target.sampleId = l.sample;
    if (l.sliceN >= 0 && static_cast<std::size_t>(l.sliceN) < s->slices.size()) {
        target.kind = 2;
        target.slice = l.sliceN;
        target.title = kLoop + s->name + " Slice " + std::to_string(l.sliceN + 1);
        return true;
    }
    target.kind = 0;
    target.title = kLoop + s->name;
    return true;
}

void openLoopWindow(ProjectHost& host, NavHost& screens, LoopTarget const& target) {
    ProjectHost::EditHold edit(host);
    // The loop lock is the editor's setting: the window reads and writes it through the editor's calls.
    SampleScreenA* const editor = sampleScreen(screens);
    SampleEditCalls* const calls = editor ? editor->calls() : nullptr;
    if (!calls)
        return;
    std::optional<loopwin::Window> window = loopwin::open(host.project(), host.pool(), target, calls->settings().loopLock);
    if (!window)
        return;
    // The model is copied out first because the same call moves the window into the callback, and
    // the order in which arguments are evaluated is not fixed.
    OverlayModel model = window->model;
    // The callback keeps calls as a pointer and both hosts by reference, so they must outlive the
    // overlay.
    screens.openOverlay(std::move(model), [w = std::move(*window), calls, &host, &screens](OverlayModel const& m) {
        ProjectHost::EditHold hold(host);
        storage::SampleEdit& settings = calls->settings();
        // apply works with a local lock; the setting is changed and saved only when it returns
        // true. The editor's own copy is refreshed in either case.
        bool lock = settings.loopLock;
        if (loopwin::apply(host.project(), host.pool(), w, m, lock)) {
            settings.loopLock = lock;
            calls->writeSettings();
        }
        if (SampleScreenA* screen = sampleScreen(screens))
            screen->nav.loopLock = settings.loopLock;
    });
}

}  // namespace orvl
