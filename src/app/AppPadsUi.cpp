// The UI side of the pads: who gets a press or release (overlay, SHIFT
// functions, a screen, the mute modes, 16 Levels, pad perform, step
// recording, erasing while playing, or the sound), the fast-path gate, NOTE
// REPEAT, the pad banks, 16 LEVELS and the SHIFT + pad functions.
// Main thread, under the UI lock.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "app/App.h"
#include "screens/sample/ResampleOpen.h"
#include "screens/sample/SampleEditOpen.h"
#include "screens/program/ProgramModeScreen.h"
#include "screens/sequence/MainScreen.h"
#include "sequencer/BarEdits.h"
#include "sequencer/TimeBase.h"
#include "sequencer/TimeGrid.h"

namespace orvl {

namespace {


bool fieldShown(OverlayModel const& m, OverlayField const& f) { return !f.shownWhen || f.shownWhen(m); }

int noteIndexInterval(int index) {
    if (index >= 1 && index < kTimeCorrectChoices)
        return static_cast<int>(timeCorrectTicks(index));
    return index == 0 ? 0 : 1;
}

}  // namespace

// --- what the engine is told ----------------------------------------------------------------

void App::padParams(EngineParams& p) const {
    p.padBank = std::clamp(padBank, 0, 7);
    p.fullLevel = padUi.fullLevel ? 1 : 0;
    p.sixteenLevels = padUi.sixteenLevels ? 1 : 0;
    p.sixteenMode = std::clamp(padUi.sixteenType, 0, 3);
    p.sixteenSettings[0] = padUi.sixteenSource;
    p.sixteenSettings[1] = padUi.sixteenStart;
    p.sixteenSettings[2] = std::clamp(padUi.sixteenBank, 0, 7);
    bool const mainScreen = screenMap.count(ScreenId::main) != 0;
    p.noMainScreen = mainScreen ? 0 : 1;
    bool const repeat = padUi.noteRepeatOn && noteRepeatAllowed();
    // The Main screen's timing-correct settings when it is built; the App's copies otherwise.
    int index = noteRepeatRate;
    int swingPercent = padUi.tcSwingPercent, strengthPercent = padUi.tcStrengthPercent, shift = padUi.tcShiftTiming;
    if (MainScreenA const* m = this->mainScreen()) {
        index = m->nav.timeCorrect;
        swingPercent = m->nav.swing;
        strengthPercent = m->nav.strength;
        shift = m->nav.shiftTiming;
    }
    float const swing = static_cast<float>(swingPercent - 50) / 25.0f;
    if (mainScreen && (padUi.recQuantize || repeat)) {
        p.tcInterval = noteIndexInterval(index);
        p.tcStrength = static_cast<float>(strengthPercent) / 100.0f;
        p.tcSwing = swing;
        p.tcShift10 = padUi.recQuantize ? shift * 10 : 0;
    }
    if (repeat) {
        p.repeatOn = 1;
        p.repeatTriplet = index == 2 || index == 4 || index == 6 || index == 8 ? 1 : 0;
        p.repeatLatch = padUi.noteRepeatShiftLatch ? 1 : 0;
        p.repeatPadPerform = project_.padPerform.aftertouch ? 1 : 0;
        p.repeatInterval = index == 0 ? 240 : noteIndexInterval(index);
        p.repeatSwing = swing;
        p.repeatShift10 = shift * 10;
    }
}

bool App::noteRepeatAllowed() const {
    IScreen const* top = topScreen();
    if (!top)
        return false;
    if (screenStack.empty() && baseScreen && baseScreen->id() == ScreenId::main)
        return true;
    return top->id() == ScreenId::padPerform || top->id() == ScreenId::progressionPick;
}

bool AppPadKeys::padPerformOpenL() const {
    IScreen const* top = app_.topScreen();
    return top && (top->id() == ScreenId::padPerform || top->id() == ScreenId::progressionPick);
}

bool AppPadKeys::padModalUp() const {
    for (auto const& s : app_.screenStack)
        if (s && s->modal())
            return true;
    return app_.baseScreen && app_.baseScreen->modal();
}

bool AppPadKeys::padRouteFast() const {
    if (app_.overlay || app_.recArmed || app_.padUi.eraseHeld || app_.padUi.muteMode != 0 || app_.shiftHeld ||
        !app_.screenStack.empty())
        return false;
    if (app_.baseScreen && app_.baseScreen->ownsPads() && !(app_.padUi.sixteenLevels && padPerformOpenL()))
        return false;
    return !padPerformOpenL() || app_.padUi.sixteenLevels;
}

void AppPadKeys::refreshFastPads() {
    ReadLock hold(app_.locks_);
    app_.fastPadsOn.store(padRouteFast() ? 1 : 0, std::memory_order_release);
}

void AppPadKeys::rebuildEraseMask() {
    app_.eraseMask = {};
    for (std::int32_t note : app_.padUi.erasePadNotes)
        if (note >= 0 && note < 128)
            app_.eraseMask[static_cast<std::size_t>(note >> 6)] |= std::uint64_t{1} << (note & 63);
}

// --- a press and a release ----------------------------------------------------------------------

void AppPadKeys::overlayPad(int pad, unsigned char velocity, std::optional<Lock>& edit) {
    int const l = std::clamp(pad, 0, 15) + 16 * app_.padBank;
    OverlayModel& m = app_.overlay->model;
    int set = -1;
    for (std::size_t i = 0; i < m.fields.size() && set < 0; ++i)
        if (m.fields[i].kind == OverlayField::Kind::padSet && fieldShown(m, m.fields[i]))
            set = static_cast<int>(i);
    bool const focusPad = m.focus >= 0 && static_cast<std::size_t>(m.focus) < m.fields.size() &&
                          m.fields[static_cast<std::size_t>(m.focus)].kind == OverlayField::Kind::pad &&
                          fieldShown(m, m.fields[static_cast<std::size_t>(m.focus)]);
    if (set < 0 && focusPad) {
        app_.padUi.selectedPad = l;
        soundPad(pad, velocity);
    }
    edit.emplace(app_.locks_);
    if (set >= 0) {
        std::vector<bool>& bits = m.fields[static_cast<std::size_t>(set)].pads;
        if (static_cast<std::size_t>(l) < bits.size())
            bits[static_cast<std::size_t>(l)] = !bits[static_cast<std::size_t>(l)];
    } else if (focusPad) {
        m.fields[static_cast<std::size_t>(m.focus)].value = std::clamp(l, 0, 127);
    }
}

void AppPadKeys::padDown(int pad, unsigned char velocity, bool routed, unsigned long timeUs) {
    std::optional<Lock> edit;
    ReadLock hold(app_.locks_);
    bool const onMain = app_.screenStack.empty() && app_.baseScreen && app_.baseScreen->id() == ScreenId::main;
    app_.heldKeys.shiftAlone = false;  // SHIFT with a pad is no tap of SHIFT
    app_.padUi.lastPadHitUs = timeUs;
    if (app_.padUi.fullLevel)
        velocity = 127;
    app_.padUi.lastVelocity = velocity;
    ++app_.padUi.padsHeld;
    int const p = std::clamp(pad, 0, 15);
    int const l = p + 16 * app_.padBank;
    auto openEdit = [&](std::string name) {
        edit.emplace(app_.locks_);
        app_.undoBegin(std::move(name), app_.undoKey(UndoInput::kPad, l), false);
    };
    auto offer = [&](IScreen* s) {
        if (!s)
            return;
        padEditKey_[static_cast<std::size_t>(p)] = 0;
        if ((!onMain || s != app_.baseScreen) && s->padEdits(app_.host())) {
            // A press and its release are one gesture: the release's edit (a
            // held note's length) goes to this step, never to another input's.
            std::uint64_t const key = app_.undo_.gestureKey();
            edit.emplace(app_.locks_);
            app_.undoBegin(app_.undoNameFor(s), key, false);
            padEditKey_[static_cast<std::size_t>(p)] = key;
        }
        s->pad(p, app_.host());
    };
    IScreen* const top = app_.topScreen();

    if (routed) {
        if (!app_.padUi.sixteenLevels)
            app_.padUi.selectedPad = l;
        offer(app_.baseScreen);
        return;
    }
    if (app_.shiftHeld && (app_.overlay || (top && top->id() == ScreenId::resample))) {
        openEdit("Edit");
        if (shiftPad(p))
            return;
    }
    if (app_.overlay) {
        overlayPad(p, velocity, edit);
        return;
    }
    if (top && (top->id() == ScreenId::nextSequence || top->id() == ScreenId::resample) && top->ownsPads()) {
        offer(top);
        return;
    }
    if (!padPerformOpenL() && top && top->ownsPads() && (!app_.shiftHeld || top->id() == ScreenId::nameEntry)) {
        offer(top);
        return;
    }
    if (app_.padUi.muteMode != 0) {
        openEdit(app_.padUi.muteMode == 1 ? "Track Mute" : "Pad Mute");
        if (app_.padUi.muteMode == 1)
            toggleTrackMute(l, app_.shiftHeld);
        else
            togglePadMute(l, app_.shiftHeld);
        return;
    }
    if (app_.shiftHeld) {
        openEdit("Edit");
        if (shiftPad(p))
            return;
    }
    if (app_.padUi.sixteenLevels) {
        if (app_.padUi.sixteenType == 3 &&
            static_cast<unsigned>(p + 16 * app_.padUi.sixteenBank) >= sliceCount(app_.padUi.sixteenSource))
            return;
        soundPad(p, velocity);
        return;
    }
    if (padPerformOpenL()) {
        Program const* program = app_.play.armedProgram();
        if (app_.padUi.ppPickKeyHeld && program && program->type == ProgramType::Drum && top->id() == ScreenId::padPerform) {
            app_.padUi.selectedPad = l;
            app_.padUi.padPickedWhileHeld = true;
        } else {
            ppDown(p, velocity);
        }
        return;
    }
    if (!app_.screenStack.empty() && top) {
        if (!top->ownsPads()) {
            app_.padUi.selectedPad = l;
            soundPad(p, velocity);
        }
        offer(top);
        return;
    }
    if (app_.baseScreen && app_.baseScreen->ownsPads()) {
        offer(app_.baseScreen);
        return;
    }
    app_.padUi.selectedPad = l;
    if (onMain && app_.padUi.eraseHeld && app_.status().state != 0) {
        openEdit("Erase Events");
        app_.padUi.erasePadNotes[static_cast<std::size_t>(p)] = trackNoteOfPad(app_.play.armedProgram(), l);
        rebuildEraseMask();
        app_.sendParams();
        offer(app_.baseScreen);
        return;
    }
    bool const stepScreen = app_.screenStack.empty() && app_.baseScreen && app_.baseScreen->id() == ScreenId::stepEdit;
    if ((onMain || stepScreen) && app_.recArmed && app_.status().state == 0) {
        if (app_.padUi.eraseHeld) {
            openEdit("Erase Events");
            app_.stepErase(l);
            offer(app_.baseScreen);
            return;
        }
        openEdit("Record Events");
        app_.stepRecord(l, velocity, p);
    }
    soundPad(p, velocity);
    offer(app_.baseScreen);
}

void AppPadKeys::padUp(int pad, bool routed) {
    ReadLock hold(app_.locks_);
    app_.padUi.padsHeld = std::max(0, app_.padUi.padsHeld - 1);
    if (pad >= 0 && pad < 16 && app_.padUi.erasePadNotes[static_cast<std::size_t>(pad)] != -1) {
        app_.padUi.erasePadNotes[static_cast<std::size_t>(pad)] = -1;
        rebuildEraseMask();
        app_.sendParams();
        return;
    }
    if (routed)
        return;
    app_.stepPadUp(pad);
    int const p = std::clamp(pad, 0, 15);
    auto release = [this, p] {
        unsigned long const now = app_.nowUs();
        app_.eng([p, now](Engine& engine) {
            engine.pads().padSoundUp(p, now);
            engine.pads().ppReleaseNow(p);
        });
    };
    if (app_.padUi.muteMode != 0) {
        release();
        return;
    }
    if (padPerformOpenL()) {
        ppUp(p);
        return;
    }
    release();
    if (app_.padUi.sixteenLevels)
        return;
    IScreen* s = !app_.screenStack.empty()
                     ? app_.topScreen()
                     : (app_.baseScreen && app_.baseScreen->ownsPads() ? app_.baseScreen : nullptr);
    if (s) {
        Lock edit(app_.locks_);
        if (std::uint64_t const key = std::exchange(padEditKey_[static_cast<std::size_t>(p)], 0); key != 0)
            app_.undoBegin(app_.undoNameFor(s), key, false);  // back in the press's step, or merged into it
        s->padUp(p, app_.host());
    }
}

// --- NOTE REPEAT --------------------------------------------------------------------------------

void AppPadKeys::onNoteRepeatDown() {
    ReadLock hold(app_.locks_);
    if (!app_.padUi.noteRepeatOn) {
        app_.padUi.noteRepeatOn = true;
        app_.heldKeys.noteRepeatHeld = true;
        app_.padUi.noteRepeatPressMs = app_.nowMs();
    } else {
        app_.padUi.noteRepeatOn = false;
        app_.heldKeys.noteRepeatHeld = false;
    }
    app_.sendParams();
}

void AppPadKeys::onNoteRepeatUp() {
    ReadLock hold(app_.locks_);
    if (app_.heldKeys.noteRepeatHeld && app_.nowMs() - app_.padUi.noteRepeatPressMs > 199)
        app_.padUi.noteRepeatOn = false;
    app_.heldKeys.noteRepeatHeld = false;
    app_.sendParams();
}

// --- mutes the pads toggle ---------------------------------------------------------------------

void AppPadKeys::toggleTrackMute(int track, bool solo) {
    Sequence* s = app_.project_.findSequence(app_.currentSequenceId);
    if (!s || track < 0 || static_cast<std::size_t>(track) >= s->tracks.size())
        return;
    Track& t = s->tracks[static_cast<std::size_t>(track)];
    (solo ? t.solo : t.mute) = !(solo ? t.solo : t.mute);
    tUiEdit = true;
}

// --- SHIFT + pad ---------------------------------------------------------------------------------

bool AppPadKeys::shiftPad(int pad) {
    for (auto const& s : app_.screenStack)
        if (s && s->id() == ScreenId::render)
            return true;
    if (padModalUp())
        return true;
    if (pad < 0 || pad > 15)
        return false;
    Sequence* seq = app_.project_.findSequence(app_.currentSequenceId);
    auto seqText = [&](char const* what) {
        char at[16];
        std::snprintf(at, sizeof at, "%d ", app_.project_.sequenceIndex(app_.currentSequenceId) + 1);
        return std::string(at) + seq->name + what;
    };
    auto onOff = [](bool on) { return std::string(on ? "On" : "Off"); };
    switch (pad) {
        case 0:
            app_.padUi.fullLevel = !app_.padUi.fullLevel;
            app_.notify("Full Level", onOff(app_.padUi.fullLevel));
            break;
        case 1:
            if (seq && seq->bars >= 2) {
                unsigned const half = seq->bars / 2u;
                std::uint32_t const cut = barStart(*seq, half);
                for (Track& t : seq->tracks)
                    erase_if(t.events, [cut](NoteEvent const& e) { return e.t >= cut; });
                setSequenceBars(*seq, static_cast<int>(half));
                tUiEdit = true;
                app_.notify("Half Seq", seqText(" halved"));
            }
            break;
        case 2:
            if (seq && doubleSequence(*seq)) {
                tUiEdit = true;
                app_.notify("Double Seq", seqText(" doubled"));
            }
            break;
        case 3: {
            MetroSettings m = app_.prefs.metroSettings;
            m.countIn = !m.countIn;
            if (app_.settings.setMetroSettings(m, true))
                app_.notify("Count-In", onOff(m.countIn));
            break;
        }
        case 4:
            app_.openMixer(MixPage::outputs, false);  // the outputs page keeps the strip it had
            break;
        case 5:
            if (seq) {
                scaleSequenceEvents(*seq, 2.0);
                tUiEdit = true;
                app_.notify("Half Speed", seqText(" event speed halved"));
            }
            break;
        case 6:
            if (seq) {
                scaleSequenceEvents(*seq, 0.5);
                tUiEdit = true;
                app_.notify("Double Speed", seqText(" event speed doubled"));
            }
            break;
        case 7:
            app_.settings.openMidiConfig();
            break;
        case 8:
            app_.host().open(ScreenId::qlinks, {.value = 0});
            break;
        case 9:
            if (app_.padUi.noteRepeatOn && app_.noteRepeatAllowed())
                break;
            app_.padUi.recQuantize = !app_.padUi.recQuantize;
            app_.notify("Rec Quantize", onOff(app_.padUi.recQuantize));
            break;
        case 10:
            openResample(app_.host(), -1, {});
            break;
        case 11:
            app_.closeOverlay();
            while (!app_.screenStack.empty())
                app_.popScreen();
            app_.padUi.muteMode = 0;
            app_.goTo(ScreenId::song);
            break;
        case 12: {
            Program const* program = app_.play.armedProgram();
            bool const drum = program && program->type == ProgramType::Drum && app_.padUi.selectedPad >= 0 &&
                              app_.padUi.selectedPad <= 127;
            openPadInSampleEdit(app_.host(), drum ? &program->pads[static_cast<std::size_t>(app_.padUi.selectedPad)] : nullptr,
                                0);
            break;
        }
        case 13:
            openTimeCorrect(app_.host());
            break;
        case 14: {
            Program* program = app_.play.armedProgram();
            if (!program || program->type != ProgramType::Drum || app_.padUi.selectedPad < 0 || app_.padUi.selectedPad > 127)
                break;
            Pad& p = program->pads[static_cast<std::size_t>(app_.padUi.selectedPad)];
            p.warpAlgo = p.warpAlgo == 13 ? Pad::kWarpAlgoOther : std::uint8_t{13};
            tUiEdit = true;
            app_.notify("Warp", p.warpAlgo == Pad::kWarpAlgoOther ? "Time stretch"
                                : p.warp                          ? "Pitch. Tune Unavailable"
                                                                  : "Pitch");
            break;
        }
        case 15:
            app_.files.openProjectWindow();
            break;
        default:
            // Every pad of the bank has its screen; the press is taken.
            break;
    }
    return true;
}

// --- banks ----------------------------------------------------------------------------------------

void AppPadKeys::stepBank(int delta) {
    ReadLock hold(app_.locks_);
    bool const sixteenWindow = app_.overlay && app_.overlay->model.title == "16 LEVELS";
    if (!app_.padUi.sixteenLevels || sixteenWindow) {
        IScreen* top = app_.topScreen();
        if (top && !app_.overlay && top->bankStep(delta, app_.host()))
            return;
        app_.padBank = ((app_.padBank + delta) % 8 + 8) % 8;
        if (MainLink* link = app_.mainLink())
            link->setPadBank(app_.padBank);
        if (!app_.screenStack.empty())
            app_.screenStack.back()->padBank(app_.host());
        else if (app_.baseScreen &&
                 (app_.baseScreen->id() == ScreenId::programEdit || app_.baseScreen->id() == ScreenId::gridEdit))
            app_.baseScreen->padBank(app_.host());
        app_.sendParams();
        return;
    }
    if (app_.padUi.sixteenType == 1 || app_.padUi.sixteenType == 3) {
        app_.padUi.sixteenBank = ((app_.padUi.sixteenBank + delta) % 8 + 8) % 8;
        app_.sendParams();
    }
}

void AppPadKeys::nextPadBank() {
    Lock edit(app_.locks_);
    if (app_.padBank <= 6)
        stepBank(1);
}

void AppPadKeys::onPadBank() {
    ReadLock hold(app_.locks_);
    app_.heldKeys.shiftAlone = false;
    app_.heldKeys.padBankHeld = true;
    if (!app_.shiftHeld) {
        stepBank(1);
        return;
    }
    // A pick refused now (the theme editor is open) is tried again by the held button.
    app_.heldKeys.bankShiftHeld = true;
    app_.heldKeys.bankPressMs = app_.nowMs();
    app_.startThemePick();
}

// --- 16 LEVELS ------------------------------------------------------------------------------------

void AppPadKeys::onSixteenLevels() { onSixteenLevels(app_.nowMs()); }

void AppPadKeys::onSixteenLevels(std::uint32_t pressMs) {
    Lock edit(app_.locks_);
    if (padModalUp())
        return;
    if (app_.shiftHeld) {
        openSixteenLevelsWindow();
        return;
    }
    if (padPerformOpenL()) {
        closePadPerform();
        return;
    }
    std::uint32_t const now = pressMs;
    if (app_.padUi.sixteenPressMs != 0 && now - app_.padUi.sixteenPressMs < 350) {
        app_.padUi.sixteenLevels = app_.padUi.sixteenWasOn;
        app_.padUi.sixteenPressMs = 0;
        app_.padUi.padPerformReturn =
            app_.baseScreen && app_.baseScreen->id() != ScreenId::padPerform ? app_.baseScreen->id() : ScreenId::main;
        app_.padUi.sixteenLevels = false;
        app_.padUi.muteMode = 0;
        app_.padUi.muteHeld = false;
        app_.closeOverlay();
        while (!app_.screenStack.empty())
            app_.popScreen();
        app_.goTo(ScreenId::padPerform);
        app_.sendParams();
        return;
    }
    app_.padUi.sixteenPressMs = now == 0 ? 1 : now;
    app_.padUi.sixteenWasOn = app_.padUi.sixteenLevels;
    app_.padUi.sixteenLevels = !app_.padUi.sixteenLevels;
    if (app_.padUi.sixteenLevels) {
        app_.padUi.sixteenSource = app_.padUi.sixteenPadSetting >= 0 ? app_.padUi.sixteenPadSetting : app_.padUi.selectedPad;
        app_.padUi.muteMode = 0;
        app_.padUi.muteHeld = false;
        refuseTuneOnPitchWarp();
    }
    app_.sendParams();
}

void AppPadKeys::openSixteenLevelsWindow() {
    ReadLock hold(app_.locks_);
    OverlayModel m;
    m.title = "16 LEVELS";
    OverlayField pad;
    pad.key = "pad";
    pad.label = "Pad";
    pad.kind = OverlayField::Kind::pad;
    pad.value = app_.padUi.sixteenPadSetting >= 0 ? app_.padUi.sixteenPadSetting : app_.padUi.selectedPad;
    m.fields.push_back(pad);
    OverlayField type;
    type.key = "type";
    type.label = "Type";
    type.kind = OverlayField::Kind::list;
    type.options = {"Velocity", "Tune", "Filter", "Slice"};
    type.index = std::clamp(app_.padUi.sixteenType, 0, 3);
    m.fields.push_back(type);
    OverlayField start;
    start.key = "start";
    start.label = "Starting Pad";
    start.kind = OverlayField::Kind::pad;
    start.value = app_.padUi.sixteenStart;
    start.shownWhen = [](OverlayModel const& model) { return model.listIndex("type") == 1; };
    m.fields.push_back(start);
    m.softKeys = {"CANCEL", "", "DO IT"};
    m.setFocusFirst();
    app_.openOverlay(std::move(m), [](OverlayModel const& model, App& app) { app.padKeys.sixteenLevelsOk(model); });
}

void AppPadKeys::sixteenLevelsOk(OverlayModel const& model) {
    Lock edit(app_.locks_);
    app_.padUi.sixteenPadSetting = model.intValue("pad");
    app_.padUi.sixteenType = std::clamp(model.listIndex("type"), 0, 3);
    app_.padUi.sixteenStart = model.intValue("start");
    if (app_.padUi.sixteenType != 1 && app_.padUi.sixteenType != 3)
        app_.padUi.sixteenBank = 0;
    if (padPerformOpenL())
        closePadPerform();
    app_.padUi.sixteenLevels = true;
    app_.padUi.sixteenSource = app_.padUi.sixteenPadSetting >= 0 ? app_.padUi.sixteenPadSetting : app_.padUi.selectedPad;
    app_.padUi.muteMode = 0;
    app_.padUi.muteHeld = false;
    refuseTuneOnPitchWarp();
    app_.sendParams();
}

// Tune levels would fight a pad that follows the tempo by pitch.
void AppPadKeys::refuseTuneOnPitchWarp() {
    if (!app_.padUi.sixteenLevels || app_.padUi.sixteenType != 1 || app_.padUi.sixteenSource < 0 ||
        app_.padUi.sixteenSource >= 128)
        return;
    Program const* program = app_.play.armedProgram();
    if (!program || program->type != ProgramType::Drum)
        return;
    Pad const& p = program->pads[static_cast<std::size_t>(app_.padUi.sixteenSource)];
    if (p.warp && p.warpAlgo != Pad::kWarpAlgoOther) {
        app_.padUi.sixteenLevels = false;
        app_.notify("16 Level", "Pitch warp enabled. Tune unavailable.");
    }
}

// --- trigger modes and slices ----------------------------------------------------------------------

void AppPadKeys::cycleTriggerMode() {
    Lock edit(app_.locks_);
    if (padModalUp() || app_.overlay)
        return;
    // The pads are found again after the undo step opens: the step's copy
    // shares the pad lists until they are written, so no pointer may predate it.
    std::uint32_t programId = 0;
    std::vector<int> targets;
    std::string name;
    ProgramModeScreenA* screen = app_.screenStack.empty() && app_.baseScreen && app_.baseScreen->id() == ScreenId::programEdit
                                     ? app_.programScreen()
                                     : nullptr;
    if (screen)
        screen->sync();
    if (screen && screen->nav.program()) {
        // Program mode's own targets: the selected pads or keygroups, else the focused one.
        ProgramModeNav const& nav = screen->nav;
        programId = nav.programId;
        targets = nav.targets();
        name = targets.size() > 1      ? std::to_string(targets.size()) + " pads"
               : nav.keygroupProgram() ? "Keygroup " + std::to_string(nav.focus + 1)
                                       : padName(nav.focus);
    } else if (Program const* program = app_.play.armedProgram();
               program && program->type == ProgramType::Drum && app_.padUi.selectedPad >= 0 && app_.padUi.selectedPad <= 127) {
        programId = program->id;
        targets = {app_.padUi.selectedPad};
        name = padName(app_.padUi.selectedPad);
    }
    Project const& view = app_.project_;
    std::erase_if(targets, [&](int t) { return view.findPad(programId, t) == nullptr; });
    if (targets.empty())
        return;
    app_.undoBegin("Sample Play", app_.undoKey(UndoInput::kButton, 0), false);
    auto const mode = static_cast<std::uint8_t>((view.findPad(programId, targets.front())->trig + 1) % 4);
    for (int t : targets)
        app_.project_.findPad(programId, t)->trig = mode;
    static char const* const kModes[] = {"One Shot", "Note Off", "Note On", "Toggle"};
    app_.notify("Sample Play", name + " " + kModes[mode]);
}

unsigned AppPadKeys::sliceCount(int pad) const {
    Program const* program = nullptr;
    bool const programScreen = app_.baseScreen && (app_.baseScreen->id() == ScreenId::programEdit ||
                                                   app_.baseScreen->id() == ScreenId::pluginProgram ||
                                                   app_.baseScreen->id() == ScreenId::midiProgram);
    if (app_.chosenProgramId != 0 && programScreen)
        program = app_.project_.findProgram(app_.chosenProgramId);
    if (!program)
        if (Sequence const* s = app_.project_.findSequence(app_.currentSequenceId))
            if (app_.currentTrack >= 0 && static_cast<std::size_t>(app_.currentTrack) < s->tracks.size())
                program = app_.project_.findProgram(s->tracks[static_cast<std::size_t>(app_.currentTrack)].program);
    return sliceCountOf(app_.project_, app_.pool_, program, pad);
}

}  // namespace orvl
