// The App's ways into the sample editor: the screen made once, the SAMPLE
// and CHOP keys, a pad layer opened for editing, and the loop window of the
// LOOP key. Main thread.

#include <algorithm>
#include <cstdio>

#include "app/App.h"
#include "engine/Detect.h"
#include "screens/PadParams.h"
#include "screens/program/ProgramModeScreen.h"
#include "screens/sample/SampleScreen.h"

namespace orvl {

SampleScreenA* App::sampleScreen() const {
    auto const it = screenMap.find(ScreenId::sampleEdit);
    return it == screenMap.end() ? nullptr : dynamic_cast<SampleScreenA*>(it->second.get());
}

void App::buildSampleScreen() {
    auto screen = std::make_unique<SampleScreenA>(host());
    screen->nav.clock = clock_;
    SampleEditCalls& c = host().kept<SampleEditCalls>();
    c.audition = [this](std::uint32_t id, std::uint64_t start, std::uint64_t end, std::int64_t loop, float level) {
        audition(id, static_cast<unsigned long>(start), static_cast<unsigned long>(end), static_cast<long>(loop),
                 level);
    };
    c.auditionRegion = [this](std::uint32_t id, PlayRegion const& region, bool hold, float level) {
        auditionRegion(id, region, hold, level);
    };
    c.stopAudition = [this] { stopAudition(); };
    c.killAudition = [this] { killAudition(); };
    c.nextPadBank = [this] { nextPadBank(); };
    c.eraseHeld = [this] { return eraseHeld; };
    c.outputDelay = [this] { return static_cast<double>(outputDelayFrames.load(std::memory_order_relaxed)); };
    c.engineRate = [this] { return engineRate.load(std::memory_order_relaxed); };
    c.settings = [this]() -> storage::SampleEdit& { return sampleEdit; };
    c.writeSettings = [this] { writeSampleEditSettings(); };
    c.backToProgram = [this] {
        Lock edit(locks_);
        clearStack();
        goTo(ScreenId::programEdit);
    };
    c.detect = [](SampleAudio const& audio, std::uint64_t from, std::uint64_t to, int& key, double& bpm) {
        detect::Mono const signal = detect::mono(audio, static_cast<std::size_t>(from), static_cast<std::size_t>(to));
        bpm = detect::bpm(signal);
        key = detect::key(signal);
    };
    screenMap[ScreenId::sampleEdit] = std::move(screen);
}

// --- opening the editor ---------------------------------------------------------------------------------

void App::openSampleEdit(std::uint32_t sampleId, int mode, bool setMode) {
    Lock edit(locks_);
    SampleScreenA* screen = sampleScreen();
    if (!screen)
        return;
    screen->openedFromPad = false;
    screen->nav.detachLayer();
    if (sampleId != 0 && project_.findSample(sampleId) && pool_.get(sampleId)) {
        if (screen->nav.sampleId != sampleId)
            screen->nav.setSample(sampleId);
        currentSampleId = sampleId;
    }
    clearStack();
    editing = false;
    goTo(ScreenId::sampleEdit);
    screen->sync();
    if (setMode) {
        if (mode == 1)  // the slices it may compute are undone with the opening
            undoBegin(undoNameFor(screen), undoKey(UndoInput::kButton, 0), false);
        screen->setMode(mode == 1 ? 1u : 0u);
    }
}

void App::openPadInSampleEdit(Pad const* pad, int layer) {
    Lock edit(locks_);
    if (!pad || pad->layers.empty()) {
        openSampleEdit(0, 0, false);
        return;
    }
    std::size_t const index = static_cast<std::size_t>(std::clamp(layer, 0, static_cast<int>(pad->layers.size()) - 1));
    Layer const l = pad->layers[index];
    if (l.sample == 0) {
        openSampleEdit(0, 0, false);
        return;
    }
    Sample const* s = project_.findSample(l.sample);
    std::size_t const count = s ? s->slices.size() : 0;
    bool const playsSlice = l.sliceN >= 0 && static_cast<std::size_t>(l.sliceN) < count;
    bool const ownPoints = l.sliceN == -2 && (l.sliceStart != 0 || l.sliceEnd != 0);
    if (!playsSlice && !ownPoints) {
        openSampleEdit(l.sample, 0, true);
        return;
    }
    openSampleEdit(l.sample, 1, true);
    SampleScreenA* screen = sampleScreen();
    Sample const* now = project_.findSample(l.sample);
    if (!screen || !now)
        return;
    int pick = playsSlice ? l.sliceN : 0;
    if (!playsSlice) {
        // The slice that starts at the layer's start, else the last one before it.
        for (std::size_t i = 0; i < now->slices.size(); ++i) {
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

void App::openPadTrim(unsigned programId, int pad, int layer) {
    Lock edit(locks_);
    Program* p = project_.findProgram(programId);
    SampleScreenA* screen = sampleScreen();
    if (!p || !screen || pad < 0)
        return;
    Pad const* target = nullptr;
    if (p->type == ProgramType::Keygroup) {
        if (static_cast<std::size_t>(pad) < p->keygroups.size())
            target = &p->keygroups[static_cast<std::size_t>(pad)];
    } else if (pad < Program::kPads) {
        target = &p->pads[static_cast<std::size_t>(pad)];
    }
    if (!target || layer < 0 || static_cast<std::size_t>(layer) >= target->layers.size())
        return;
    std::uint32_t const sampleId = target->layers[static_cast<std::size_t>(layer)].sample;
    openSampleEdit(sampleId, 0, true);
    if (screen->nav.sampleId != sampleId)
        screen->nav.setSample(sampleId);
    screen->nav.programId = programId;
    screen->nav.pad = pad;
    screen->nav.layer = layer;
    screen->nav.focusIndex = 0;
    screen->nav.zoom = 0;
    screen->nav.clearGrab();
    screen->openedFromPad = true;
    screen->sync();
}

void App::layerDoublePress() {
    Lock edit(locks_);
    ProgramModeScreenA* program = programScreen();
    if (!program)
        return;
    program->sync();
    ProgramModeNav const& nav = program->nav;
    Pad const* pad = project_.findPad(nav.programId, nav.focus);
    int const row = nav.layerRow();
    if (!pad || row < 0 || static_cast<std::size_t>(row) >= pad->layers.size())
        return;
    Layer const layer = pad->layers[static_cast<std::size_t>(row)];
    Sample const* s = project_.findSample(layer.sample);
    if (!s || !pool_.get(layer.sample))
        return;
    if (layer.sliceN == -2) {
        openPadTrim(nav.programId, nav.focus, row);
        return;
    }
    bool const playsSlice = layer.sliceN >= 0 && static_cast<std::size_t>(layer.sliceN) < s->slices.size();
    openSampleEdit(layer.sample, playsSlice ? 1 : 0, true);
    if (SampleScreenA* screen = sampleScreen()) {
        if (playsSlice)
            screen->nav.selectSlice(layer.sliceN);
        screen->sync();
    }
}

// Program mode's current pad and its focused layer row, when that screen is the one shown.
static bool programModeLayer(App& app, Pad const*& pad, int& row) {
    ProgramModeScreenA* program = app.programScreen();
    if (!program || !app.screenStack.empty() || app.baseScreen != program)
        return false;
    program->sync();
    pad = app.project().findPad(program->nav.programId, program->nav.focus);
    row = program->nav.layerRow();
    return true;
}

// --- the SAMPLE and CHOP keys ------------------------------------------------------------------------------

void App::onSampleButton() {
    bool const shift = shiftHeld;
    Lock edit(locks_);
    if (modalUp())
        return;
    if (askBeforeLeaving([shift](App& app) {
            bool const was = app.shiftHeld;
            app.shiftHeld = shift;
            app.onSampleButton();
            app.shiftHeld = was;
        }))
        return;
    muteMode = 0;
    if (shift) {
        clearStack();
        goTo(ScreenId::settings);
        return;
    }
    Pad const* pad = nullptr;
    int row = 0;
    if (!overlay && programModeLayer(*this, pad, row)) {
        openPadInSampleEdit(pad, row);
        return;
    }
    clearStack();
    openProgramMode();
}

void App::onChopButton() {
    bool const shift = shiftHeld;
    Lock edit(locks_);
    if (shift) {
        cycleTriggerMode();
        return;
    }
    if (modalUp())
        return;
    if (askBeforeLeaving([](App& app) {
            bool const was = app.shiftHeld;
            app.shiftHeld = false;
            app.onChopButton();
            app.shiftHeld = was;
        }))
        return;
    bool const onSampleScreen = screenStack.empty() && baseScreen && baseScreen->id() == ScreenId::sampleEdit;
    Pad const* pad = nullptr;
    int row = 0;
    bool const onProgramMode = programModeLayer(*this, pad, row);
    clearStack();
    muteMode = 0;
    SampleScreenA* screen = sampleScreen();
    if (onSampleScreen && screen) {
        undoBegin(undoNameFor(screen), undoKey(UndoInput::kButton, 0), false);
        screen->sync();
        screen->nav.detachLayer();
        screen->openedFromPad = false;
        screen->setMode(screen->nav.mode == 1 ? 0u : 1u);
        editing = false;
        return;
    }
    if (onProgramMode && screen) {
        openPadInSampleEdit(pad, row);
        if (baseScreen && baseScreen->id() == ScreenId::sampleEdit && screen->nav.mode == 0) {
            undoBegin(undoNameFor(screen), undoKey(UndoInput::kButton, 0), false);
            screen->setMode(1);  // the pad layer stays bound
        }
        return;
    }
    openSampleEdit(0, 1, true);
}

// --- the loop window ---------------------------------------------------------------------------------------

std::string layerTargetName(App& app, std::uint32_t programId, int pad, int layer) {
    Program const* p = app.project().findProgram(programId);
    if (p && p->type == ProgramType::Keygroup)
        return "Keygroup " + std::to_string(pad + 1) + " Layer " + std::to_string(layer + 1);
    return "Pad " + padLabel(pad) + " Layer " + std::to_string(layer + 1);
}

bool App::loopWindowTarget(LoopTarget& target) {
    Lock edit(locks_);
    static constexpr char const* kLoop = "Loop \xC2\xB7 ";
    IScreen* top = topScreen();
    SampleScreenA* screen = sampleScreen();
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
            target.title = kLoop + layerTargetName(*this, nav.programId, nav.pad, nav.layer);
            return true;
        }
        target.kind = 0;
        target.title = kLoop + s->name;
        return true;
    }
    // Program mode: the current pad's layer at the focused row.
    Pad const* pad = nullptr;
    int row = 0;
    ProgramModeScreenA* program = programScreen();
    if (!programModeLayer(*this, pad, row) || !pad || row < 0 || static_cast<std::size_t>(row) >= pad->layers.size())
        return false;
    Layer const& l = pad->layers[static_cast<std::size_t>(row)];
    target.programId = program->nav.programId;
    target.pad = program->nav.focus;
    target.layer = row;
    if (l.sliceN == -2) {
        target.kind = 1;
        target.title = kLoop + layerTargetName(*this, target.programId, target.pad, row);
        return true;
    }
    Sample const* s = project_.findSample(l.sample);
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

void App::openLoopWindow(LoopTarget const& target) {
    Lock edit(locks_);
    std::optional<loopwin::Window> window = loopwin::open(project_, pool_, target, sampleEdit.loopLock);
    if (!window)
        return;
    OverlayModel model = window->model;
    openOverlay(std::move(model), [w = std::move(*window)](OverlayModel const& m, App& app) {
        Lock edit(app.locks_);
        bool lock = app.sampleEdit.loopLock;
        if (loopwin::apply(app.project_, app.pool_, w, m, lock)) {
            app.sampleEdit.loopLock = lock;
            app.writeSampleEditSettings();
        }
        if (SampleScreenA* screen = app.sampleScreen())
            screen->nav.loopLock = app.sampleEdit.loopLock;
    });
}

}  // namespace orvl
