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

bool App::padPerformOpenL() const {
    IScreen const* top = topScreen();
    return top && (top->id() == ScreenId::padPerform || top->id() == ScreenId::progressionPick);
}

bool App::padModalUp() const {
    for (auto const& s : screenStack)
        if (s && s->modal())
            return true;
    return baseScreen && baseScreen->modal();
}

bool App::padRouteFast() const {
    if (overlay || recArmed || padUi.eraseHeld || padUi.muteMode != 0 || shiftHeld || !screenStack.empty())
        return false;
    if (baseScreen && baseScreen->ownsPads() && !(padUi.sixteenLevels && padPerformOpenL()))
        return false;
    return !padPerformOpenL() || padUi.sixteenLevels;
}

void App::refreshFastPads() {
    ReadLock hold(locks_);
    fastPadsOn.store(padRouteFast() ? 1 : 0, std::memory_order_release);
}

void App::rebuildEraseMask() {
    eraseMask = {};
    for (std::int32_t note : padUi.erasePadNotes)
        if (note >= 0 && note < 128)
            eraseMask[static_cast<std::size_t>(note >> 6)] |= std::uint64_t{1} << (note & 63);
}

// --- a press and a release ----------------------------------------------------------------------

void App::overlayPad(int pad, unsigned char velocity, std::optional<Lock>& edit) {
    int const l = std::clamp(pad, 0, 15) + 16 * padBank;
    OverlayModel& m = overlay->model;
    int set = -1;
    for (std::size_t i = 0; i < m.fields.size() && set < 0; ++i)
        if (m.fields[i].kind == OverlayField::Kind::padSet && fieldShown(m, m.fields[i]))
            set = static_cast<int>(i);
    bool const focusPad = m.focus >= 0 && static_cast<std::size_t>(m.focus) < m.fields.size() &&
                          m.fields[static_cast<std::size_t>(m.focus)].kind == OverlayField::Kind::pad &&
                          fieldShown(m, m.fields[static_cast<std::size_t>(m.focus)]);
    if (set < 0 && focusPad) {
        padUi.selectedPad = l;
        padKeys.soundPad(pad, velocity);
    }
    edit.emplace(locks_);
    if (set >= 0) {
        std::vector<bool>& bits = m.fields[static_cast<std::size_t>(set)].pads;
        if (static_cast<std::size_t>(l) < bits.size())
            bits[static_cast<std::size_t>(l)] = !bits[static_cast<std::size_t>(l)];
    } else if (focusPad) {
        m.fields[static_cast<std::size_t>(m.focus)].value = std::clamp(l, 0, 127);
    }
}

void App::padDown(int pad, unsigned char velocity, bool routed, unsigned long timeUs) {
    std::optional<Lock> edit;
    ReadLock hold(locks_);
    bool const onMain = screenStack.empty() && baseScreen && baseScreen->id() == ScreenId::main;
    padUi.lastPadHitUs = timeUs;
    if (padUi.fullLevel)
        velocity = 127;
    padUi.lastVelocity = velocity;
    ++padUi.padsHeld;
    int const p = std::clamp(pad, 0, 15);
    int const l = p + 16 * padBank;
    auto openEdit = [&](std::string name) {
        edit.emplace(locks_);
        undoBegin(std::move(name), undoKey(UndoInput::kPad, l), false);
    };
    auto offer = [&](IScreen* s) {
        if (!s)
            return;
        padEditKey_[static_cast<std::size_t>(p)] = 0;
        if ((!onMain || s != baseScreen) && s->padEdits(host())) {
            // A press and its release are one gesture: the release's edit (a
            // held note's length) goes to this step, never to another input's.
            std::uint64_t const key = undo_.gestureKey();
            edit.emplace(locks_);
            undoBegin(undoNameFor(s), key, false);
            padEditKey_[static_cast<std::size_t>(p)] = key;
        }
        s->pad(p, host());
    };
    IScreen* const top = topScreen();

    if (routed) {
        if (!padUi.sixteenLevels)
            padUi.selectedPad = l;
        offer(baseScreen);
        return;
    }
    if (shiftHeld && (overlay || (top && top->id() == ScreenId::resample))) {
        openEdit("Edit");
        if (shiftPad(p))
            return;
    }
    if (overlay) {
        overlayPad(p, velocity, edit);
        return;
    }
    if (top && (top->id() == ScreenId::nextSequence || top->id() == ScreenId::resample) && top->ownsPads()) {
        offer(top);
        return;
    }
    if (!padPerformOpenL() && top && top->ownsPads() && (!shiftHeld || top->id() == ScreenId::nameEntry)) {
        offer(top);
        return;
    }
    if (padUi.muteMode != 0) {
        openEdit(padUi.muteMode == 1 ? "Track Mute" : "Pad Mute");
        if (padUi.muteMode == 1)
            toggleTrackMute(l, shiftHeld);
        else
            togglePadMute(l, shiftHeld);
        return;
    }
    if (shiftHeld) {
        openEdit("Edit");
        if (shiftPad(p))
            return;
    }
    if (padUi.sixteenLevels) {
        if (padUi.sixteenType == 3 && static_cast<unsigned>(p + 16 * padUi.sixteenBank) >= sliceCount(padUi.sixteenSource))
            return;
        padKeys.soundPad(p, velocity);
        return;
    }
    if (padPerformOpenL()) {
        Program const* program = play.armedProgram();
        if (padUi.ppPickKeyHeld && program && program->type == ProgramType::Drum && top->id() == ScreenId::padPerform) {
            padUi.selectedPad = l;
            padUi.padPickedWhileHeld = true;
        } else {
            padKeys.ppDown(p, velocity);
        }
        return;
    }
    if (!screenStack.empty() && top) {
        if (!top->ownsPads()) {
            padUi.selectedPad = l;
            padKeys.soundPad(p, velocity);
        }
        offer(top);
        return;
    }
    if (baseScreen && baseScreen->ownsPads()) {
        offer(baseScreen);
        return;
    }
    padUi.selectedPad = l;
    if (onMain && padUi.eraseHeld && status().state != 0) {
        openEdit("Erase Events");
        padUi.erasePadNotes[static_cast<std::size_t>(p)] = trackNoteOfPad(play.armedProgram(), l);
        rebuildEraseMask();
        sendParams();
        offer(baseScreen);
        return;
    }
    bool const stepScreen = screenStack.empty() && baseScreen && baseScreen->id() == ScreenId::stepEdit;
    if ((onMain || stepScreen) && recArmed && status().state == 0) {
        if (padUi.eraseHeld) {
            openEdit("Erase Events");
            stepErase(l);
            offer(baseScreen);
            return;
        }
        openEdit("Record Events");
        stepRecord(l, velocity, p);
    }
    padKeys.soundPad(p, velocity);
    offer(baseScreen);
}

void App::padUp(int pad, bool routed) {
    ReadLock hold(locks_);
    padUi.padsHeld = std::max(0, padUi.padsHeld - 1);
    if (pad >= 0 && pad < 16 && padUi.erasePadNotes[static_cast<std::size_t>(pad)] != -1) {
        padUi.erasePadNotes[static_cast<std::size_t>(pad)] = -1;
        rebuildEraseMask();
        sendParams();
        return;
    }
    if (routed)
        return;
    stepPadUp(pad);
    int const p = std::clamp(pad, 0, 15);
    auto release = [this, p] {
        unsigned long const now = nowUs();
        eng([p, now](App& app) {
            app.pads_.padSoundUp(p, now);
            app.pads_.ppReleaseNow(p);
        });
    };
    if (padUi.muteMode != 0) {
        release();
        return;
    }
    if (padPerformOpenL()) {
        padKeys.ppUp(p);
        return;
    }
    release();
    if (padUi.sixteenLevels)
        return;
    IScreen* s = !screenStack.empty() ? topScreen() : (baseScreen && baseScreen->ownsPads() ? baseScreen : nullptr);
    if (s) {
        Lock edit(locks_);
        if (std::uint64_t const key = std::exchange(padEditKey_[static_cast<std::size_t>(p)], 0); key != 0)
            undoBegin(undoNameFor(s), key, false);  // back in the press's step, or merged into it
        s->padUp(p, host());
    }
}

// --- NOTE REPEAT --------------------------------------------------------------------------------

void App::onNoteRepeatDown() {
    ReadLock hold(locks_);
    if (!padUi.noteRepeatOn) {
        padUi.noteRepeatOn = true;
        heldKeys.noteRepeatHeld = true;
        padUi.noteRepeatPressMs = nowMs();
    } else {
        padUi.noteRepeatOn = false;
        heldKeys.noteRepeatHeld = false;
    }
    sendParams();
}

void App::onNoteRepeatUp() {
    ReadLock hold(locks_);
    if (heldKeys.noteRepeatHeld && nowMs() - padUi.noteRepeatPressMs > 199)
        padUi.noteRepeatOn = false;
    heldKeys.noteRepeatHeld = false;
    sendParams();
}

// --- mutes the pads toggle ---------------------------------------------------------------------

void App::toggleTrackMute(int track, bool solo) {
    Sequence* s = project_.findSequence(currentSequenceId);
    if (!s || track < 0 || static_cast<std::size_t>(track) >= s->tracks.size())
        return;
    Track& t = s->tracks[static_cast<std::size_t>(track)];
    (solo ? t.solo : t.mute) = !(solo ? t.solo : t.mute);
    tUiEdit = true;
}

// --- SHIFT + pad ---------------------------------------------------------------------------------

bool App::shiftPad(int pad) {
    for (auto const& s : screenStack)
        if (s && s->id() == ScreenId::render)
            return true;
    if (padModalUp())
        return true;
    if (pad < 0 || pad > 15)
        return false;
    Sequence* seq = project_.findSequence(currentSequenceId);
    auto seqText = [&](char const* what) {
        char at[16];
        std::snprintf(at, sizeof at, "%d ", sequenceIndex(currentSequenceId) + 1);
        return std::string(at) + seq->name + what;
    };
    auto onOff = [](bool on) { return std::string(on ? "On" : "Off"); };
    switch (pad) {
        case 0:
            padUi.fullLevel = !padUi.fullLevel;
            notify("Full Level", onOff(padUi.fullLevel));
            break;
        case 1:
            if (seq && seq->bars >= 2) {
                unsigned const half = seq->bars / 2u;
                std::uint32_t const cut = barStart(*seq, half);
                for (Track& t : seq->tracks)
                    erase_if(t.events, [cut](NoteEvent const& e) { return e.t >= cut; });
                setSequenceBars(*seq, static_cast<int>(half));
                tUiEdit = true;
                notify("Half Seq", seqText(" halved"));
            }
            break;
        case 2:
            if (seq && doubleSequence(*seq)) {
                tUiEdit = true;
                notify("Double Seq", seqText(" doubled"));
            }
            break;
        case 3: {
            MetroSettings m = prefs.metroSettings;
            m.countIn = !m.countIn;
            if (settings.setMetroSettings(m, true))
                notify("Count-In", onOff(m.countIn));
            break;
        }
        case 4:
            openMixer(MixPage::outputs, false);  // the outputs page keeps the strip it had
            break;
        case 5:
            if (seq) {
                scaleSequenceEvents(*seq, 2.0);
                tUiEdit = true;
                notify("Half Speed", seqText(" event speed halved"));
            }
            break;
        case 6:
            if (seq) {
                scaleSequenceEvents(*seq, 0.5);
                tUiEdit = true;
                notify("Double Speed", seqText(" event speed doubled"));
            }
            break;
        case 7:
            settings.openMidiConfig();
            break;
        case 8:
            host().open(ScreenId::qlinks, {.value = 0});
            break;
        case 9:
            if (padUi.noteRepeatOn && noteRepeatAllowed())
                break;
            padUi.recQuantize = !padUi.recQuantize;
            notify("Rec Quantize", onOff(padUi.recQuantize));
            break;
        case 10:
            openResample(host(), -1, {});
            break;
        case 11:
            closeOverlay();
            while (!screenStack.empty())
                popScreen();
            padUi.muteMode = 0;
            goTo(ScreenId::song);
            break;
        case 12: {
            Program const* program = play.armedProgram();
            bool const drum = program && program->type == ProgramType::Drum && padUi.selectedPad >= 0 && padUi.selectedPad <= 127;
            openPadInSampleEdit(host(), drum ? &program->pads[static_cast<std::size_t>(padUi.selectedPad)] : nullptr, 0);
            break;
        }
        case 13:
            openTimeCorrect(host());
            break;
        case 14: {
            Program* program = play.armedProgram();
            if (!program || program->type != ProgramType::Drum || padUi.selectedPad < 0 || padUi.selectedPad > 127)
                break;
            Pad& p = program->pads[static_cast<std::size_t>(padUi.selectedPad)];
            p.warpAlgo = p.warpAlgo == 13 ? Pad::kWarpAlgoOther : std::uint8_t{13};
            tUiEdit = true;
            notify("Warp", p.warpAlgo == Pad::kWarpAlgoOther ? "Time stretch"
                           : p.warp                          ? "Pitch. Tune Unavailable"
                                                             : "Pitch");
            break;
        }
        case 15:
            openProjectWindow();
            break;
        default:
            // Every pad of the bank has its screen; the press is taken.
            break;
    }
    return true;
}

// --- banks ----------------------------------------------------------------------------------------

void App::stepBank(int delta) {
    ReadLock hold(locks_);
    bool const sixteenWindow = overlay && overlay->model.title == "16 LEVELS";
    if (!padUi.sixteenLevels || sixteenWindow) {
        IScreen* top = topScreen();
        if (top && !overlay && top->bankStep(delta, host()))
            return;
        padBank = ((padBank + delta) % 8 + 8) % 8;
        if (MainLink* link = mainLink())
            link->setPadBank(padBank);
        if (!screenStack.empty())
            screenStack.back()->padBank(host());
        else if (baseScreen && (baseScreen->id() == ScreenId::programEdit || baseScreen->id() == ScreenId::gridEdit))
            baseScreen->padBank(host());
        sendParams();
        return;
    }
    if (padUi.sixteenType == 1 || padUi.sixteenType == 3) {
        padUi.sixteenBank = ((padUi.sixteenBank + delta) % 8 + 8) % 8;
        sendParams();
    }
}

void App::nextPadBank() {
    Lock edit(locks_);
    if (padBank <= 6)
        stepBank(1);
}

void App::onPadBank() {
    ReadLock hold(locks_);
    heldKeys.padBankHeld = true;
    if (!shiftHeld) {
        stepBank(1);
        return;
    }
    // A pick refused now (the theme editor is open) is tried again by the held button.
    heldKeys.bankShiftHeld = true;
    heldKeys.bankPressMs = nowMs();
    startThemePick();
}

// --- 16 LEVELS ------------------------------------------------------------------------------------

void App::onSixteenLevels() {
    Lock edit(locks_);
    if (padModalUp())
        return;
    if (shiftHeld) {
        openSixteenLevelsWindow();
        return;
    }
    if (padPerformOpenL()) {
        padKeys.closePadPerform();
        return;
    }
    std::uint32_t const now = nowMs();
    if (padUi.sixteenPressMs != 0 && now - padUi.sixteenPressMs < 350) {
        padUi.sixteenLevels = padUi.sixteenWasOn;
        padUi.sixteenPressMs = 0;
        padUi.padPerformReturn =
            baseScreen && baseScreen->id() != ScreenId::padPerform ? baseScreen->id() : ScreenId::main;
        padUi.sixteenLevels = false;
        padUi.muteMode = 0;
        padUi.muteHeld = false;
        closeOverlay();
        while (!screenStack.empty())
            popScreen();
        goTo(ScreenId::padPerform);
        sendParams();
        return;
    }
    padUi.sixteenPressMs = now == 0 ? 1 : now;
    padUi.sixteenWasOn = padUi.sixteenLevels;
    padUi.sixteenLevels = !padUi.sixteenLevels;
    if (padUi.sixteenLevels) {
        padUi.sixteenSource = padUi.sixteenPadSetting >= 0 ? padUi.sixteenPadSetting : padUi.selectedPad;
        padUi.muteMode = 0;
        padUi.muteHeld = false;
        refuseTuneOnPitchWarp();
    }
    sendParams();
}

void App::openSixteenLevelsWindow() {
    ReadLock hold(locks_);
    OverlayModel m;
    m.title = "16 LEVELS";
    OverlayField pad;
    pad.key = "pad";
    pad.label = "Pad";
    pad.kind = OverlayField::Kind::pad;
    pad.value = padUi.sixteenPadSetting >= 0 ? padUi.sixteenPadSetting : padUi.selectedPad;
    m.fields.push_back(pad);
    OverlayField type;
    type.key = "type";
    type.label = "Type";
    type.kind = OverlayField::Kind::list;
    type.options = {"Velocity", "Tune", "Filter", "Slice"};
    type.index = std::clamp(padUi.sixteenType, 0, 3);
    m.fields.push_back(type);
    OverlayField start;
    start.key = "start";
    start.label = "Starting Pad";
    start.kind = OverlayField::Kind::pad;
    start.value = padUi.sixteenStart;
    start.shownWhen = [](OverlayModel const& model) { return model.listIndex("type") == 1; };
    m.fields.push_back(start);
    m.softKeys = {"CANCEL", "", "DO IT"};
    m.setFocusFirst();
    openOverlay(std::move(m), [](OverlayModel const& model, App& app) { app.sixteenLevelsOk(model); });
}

void App::sixteenLevelsOk(OverlayModel const& model) {
    Lock edit(locks_);
    padUi.sixteenPadSetting = model.intValue("pad");
    padUi.sixteenType = std::clamp(model.listIndex("type"), 0, 3);
    padUi.sixteenStart = model.intValue("start");
    if (padUi.sixteenType != 1 && padUi.sixteenType != 3)
        padUi.sixteenBank = 0;
    if (padPerformOpenL())
        padKeys.closePadPerform();
    padUi.sixteenLevels = true;
    padUi.sixteenSource = padUi.sixteenPadSetting >= 0 ? padUi.sixteenPadSetting : padUi.selectedPad;
    padUi.muteMode = 0;
    padUi.muteHeld = false;
    refuseTuneOnPitchWarp();
    sendParams();
}

// Tune levels would fight a pad that follows the tempo by pitch.
void App::refuseTuneOnPitchWarp() {
    if (!padUi.sixteenLevels || padUi.sixteenType != 1 || padUi.sixteenSource < 0 || padUi.sixteenSource >= 128)
        return;
    Program const* program = play.armedProgram();
    if (!program || program->type != ProgramType::Drum)
        return;
    Pad const& p = program->pads[static_cast<std::size_t>(padUi.sixteenSource)];
    if (p.warp && p.warpAlgo != Pad::kWarpAlgoOther) {
        padUi.sixteenLevels = false;
        notify("16 Level", "Pitch warp enabled. Tune unavailable.");
    }
}

// --- trigger modes and slices ----------------------------------------------------------------------

void App::cycleTriggerMode() {
    Lock edit(locks_);
    if (padModalUp() || overlay)
        return;
    // The pads are found again after the undo step opens: the step's copy
    // shares the pad lists until they are written, so no pointer may predate it.
    std::uint32_t programId = 0;
    std::vector<int> targets;
    std::string name;
    ProgramModeScreenA* screen = screenStack.empty() && baseScreen && baseScreen->id() == ScreenId::programEdit
                                     ? programScreen()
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
    } else if (Program const* program = play.armedProgram();
               program && program->type == ProgramType::Drum && padUi.selectedPad >= 0 && padUi.selectedPad <= 127) {
        programId = program->id;
        targets = {padUi.selectedPad};
        name = padName(padUi.selectedPad);
    }
    Project const& view = project_;
    std::erase_if(targets, [&](int t) { return view.findPad(programId, t) == nullptr; });
    if (targets.empty())
        return;
    undoBegin("Sample Play", undoKey(UndoInput::kButton, 0), false);
    auto const mode = static_cast<std::uint8_t>((view.findPad(programId, targets.front())->trig + 1) % 4);
    for (int t : targets)
        project_.findPad(programId, t)->trig = mode;
    static char const* const kModes[] = {"One Shot", "Note Off", "Note On", "Toggle"};
    notify("Sample Play", name + " " + kModes[mode]);
}

unsigned App::sliceCount(int pad) const {
    Program const* program = nullptr;
    bool const programScreen = baseScreen && (baseScreen->id() == ScreenId::programEdit || baseScreen->id() == ScreenId::pluginProgram || baseScreen->id() == ScreenId::midiProgram);
    if (chosenProgramId != 0 && programScreen)
        program = project_.findProgram(chosenProgramId);
    if (!program)
        if (Sequence const* s = project_.findSequence(currentSequenceId))
            if (currentTrack >= 0 && static_cast<std::size_t>(currentTrack) < s->tracks.size())
                program = project_.findProgram(s->tracks[static_cast<std::size_t>(currentTrack)].program);
    return sliceCountOf(project_, pool_, program, pad);
}

}  // namespace orvl
