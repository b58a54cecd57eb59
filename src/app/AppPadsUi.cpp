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
#include "screens/sequence/MainNav.h"
#include "screens/sequence/MainScreen.h"
#include "sequencer/BarEdits.h"
#include "sequencer/TimeBase.h"
#include "sequencer/TimeGrid.h"

namespace orvl {

namespace {


// A field without a condition is shown.
bool fieldShown(OverlayModel const& m, OverlayField const& f) { return !f.shownWhen || f.shownWhen(m); }

// Turns a time correct choice into ticks. Index 0 means no grid and gives 0; an index outside the
// table gives 1, the finest grid.
int noteIndexInterval(int index) {
    if (index >= 1 && index < kTimeCorrectChoices)
        return static_cast<int>(timeCorrectTicks(index));
    return index == 0 ? 0 : 1;
}

}  // namespace

// --- what the engine is told ----------------------------------------------------------------

void App::padParams(EngineParams& p) const {
    // Fills in the pad part of the parameters. Values are clamped where the engine expects a
    // range, and fields set inside the conditions below keep what the caller put there when the
    // condition fails.
    p.padBank = std::clamp(ui.padBank, 0, 7);
    p.fullLevel = ui.padUi.fullLevel ? 1 : 0;
    p.sixteenLevels = ui.padUi.sixteenLevels ? 1 : 0;
    p.sixteenMode = std::clamp(ui.padUi.sixteenType, 0, 3);
    p.sixteenSettings[0] = ui.padUi.sixteenSource;
    p.sixteenSettings[1] = ui.padUi.sixteenStart;
    p.sixteenSettings[2] = std::clamp(ui.padUi.sixteenBank, 0, 7);
    bool const mainScreen = stack.baseOf(ScreenId::main) != nullptr;
    p.noMainScreen = mainScreen ? 0 : 1;
    // The button may stay on while another screen is up; repeat counts for the engine just where
    // noteRepeatAllowed agrees.
    bool const repeat = ui.padUi.noteRepeatOn && noteRepeatAllowed();
    // The grid is the Main screen's when it is built; swing, strength and shift
    // timing are the project's, as the Main screen shows them.
    int index = ui.noteRepeatRate;
    if (MainScreenA const* m = this->mainScreen())
        index = m->nav.timeCorrect;
    int const swingPercent = MainNav::swingOf(project_);
    int const strengthPercent = MainNav::strengthOf(project_);
    int const shift = MainNav::shiftTimingOf(project_);
    // Maps the percentage so that 50 is straight and 75 is full swing: 50 gives 0.0, 62 gives
    // 0.48, 75 gives 1.0.
    float const swing = static_cast<float>(swingPercent - 50) / 25.0f;
    // Note repeat needs the grid even when Rec Quantize is off, so either one sends it.
    if (mainScreen && (ui.padUi.recQuantize || repeat)) {
        p.tcInterval = noteIndexInterval(index);
        p.tcStrength = static_cast<float>(strengthPercent) / 100.0f;
        p.tcSwing = swing;
        // Shift timing belongs to quantizing. With repeat alone it stays 0 here and travels in
        // repeatShift10 instead.
        p.tcShift10 = ui.padUi.recQuantize ? shift * 10 : 0;
    }
    if (repeat) {
        p.repeatOn = 1;
        // The even choices from 2 to 8 are the triplet ones.
        p.repeatTriplet = index == 2 || index == 4 || index == 6 || index == 8 ? 1 : 0;
        p.repeatLatch = ui.padUi.noteRepeatShiftLatch ? 1 : 0;
        p.repeatPadPerform = project_.padPerform.aftertouch ? 1 : 0;
        // Choice 0 has no grid, and an interval of 0 could not repeat, so 240 ticks stand in.
        p.repeatInterval = index == 0 ? 240 : noteIndexInterval(index);
        p.repeatSwing = swing;
        p.repeatShift10 = shift * 10;
    }
}

// Repeat works on Main with nothing pushed over it, and while pad perform or the progression pick
// is on top.
bool App::noteRepeatAllowed() const {
    IScreen const* top = stack.top();
    if (!top)
        return false;
    if (!stack.pushed() && stack.base() && stack.base()->id() == ScreenId::main)
        return true;
    return top->id() == ScreenId::padPerform || top->id() == ScreenId::progressionPick;
}

// Cut to 32 bits, so the count wraps after about 49.7 days; press times are therefore compared by
// subtraction, not by order.
std::uint32_t AppPadKeys::nowMs() const { return static_cast<std::uint32_t>(clock_.nowMillis()); }
std::uint64_t AppPadKeys::nowUs() const { return clock_.nowMicros(); }
IScreen* AppPadKeys::base() const { return host_.currentBaseScreen(); }
// True when a pushed screen lies over the base screen.
bool AppPadKeys::stacked() const { return host_.topScreen() != host_.currentBaseScreen(); }

bool AppPadKeys::padPerformOpenL() const {
    IScreen const* top = host_.topScreen();
    return top && (top->id() == ScreenId::padPerform || top->id() == ScreenId::progressionPick);
}

// A modal screen counts even when another is stacked over it. Overlays are not looked at, so
// callers that care test for them separately.
bool AppPadKeys::padModalUp() const {
    for (auto const& s : app_.stack.stacked())
        if (s && s->modal())
            return true;
    return base() && base()->modal();
}

// Says whether pads may bypass padDown's full routing. Each state tested here needs the UI to
// decide what a press means, so code that changes one must refresh the gate afterwards.
bool AppPadKeys::padRouteFast() const {
    if (app_.stack.overlay || ui_.recArmed || ui_.padUi.eraseHeld || ui_.padUi.muteMode != 0 || ui_.shiftHeld ||
        stacked())
        return false;
    // A base screen that owns the pads shuts the gate, except for pad perform with 16 Levels on,
    // where the pads play levels and not the screen.
    if (base() && base()->ownsPads() && !(ui_.padUi.sixteenLevels && padPerformOpenL()))
        return false;
    return !padPerformOpenL() || ui_.padUi.sixteenLevels;
}

void AppPadKeys::refreshFastPads() {
    ReadLock hold(locks_);
    fastPadsOn_.store(padRouteFast() ? 1 : 0, std::memory_order_release);
}

void AppPadKeys::rebuildEraseMask() {
    // Built anew from the held pads, since two pads can share a note and clearing one bit on a
    // release would stop the other's erasing.
    ui_.eraseMask = {};
    for (std::int32_t note : ui_.padUi.erasePadNotes)
        if (note >= 0 && note < 128)
            ui_.eraseMask[static_cast<std::size_t>(note >> 6)] |= std::uint64_t{1} << (note & 63);
}

// --- a press and a release ----------------------------------------------------------------------

void AppPadKeys::overlayPad(int pad, unsigned char velocity, std::optional<Lock>& edit) {
    // Pads are numbered through the banks: pad 3 in bank 2 is 35.
    int const l = std::clamp(pad, 0, 15) + 16 * ui_.padBank;
    OverlayModel& m = app_.stack.overlay->model;
    // The first visible pad set takes the press wherever the focus is; a focused pad row gets it
    // when there is no such set.
    int set = -1;
    for (std::size_t i = 0; i < m.fields.size() && set < 0; ++i)
        if (m.fields[i].kind == OverlayField::Kind::padSet && fieldShown(m, m.fields[i]))
            set = static_cast<int>(i);
    bool const focusPad = m.focus >= 0 && static_cast<std::size_t>(m.focus) < m.fields.size() &&
                          m.fields[static_cast<std::size_t>(m.focus)].kind == OverlayField::Kind::pad &&
                          fieldShown(m, m.fields[static_cast<std::size_t>(m.focus)]);
    // The pad sounds before the edit lock is taken, so the sound need not wait for it.
    if (set < 0 && focusPad) {
        ui_.padUi.selectedPad = l;
        soundPad(pad, velocity);
    }
    // The lock is placed in padDown's variable and so lasts until that method returns.
    edit.emplace(locks_);
    if (set >= 0) {
        std::vector<bool>& bits = m.fields[static_cast<std::size_t>(set)].pads;
        // A pad beyond the end of the set's list is ignored.
        if (static_cast<std::size_t>(l) < bits.size())
            bits[static_cast<std::size_t>(l)] = !bits[static_cast<std::size_t>(l)];
    } else if (focusPad) {
        m.fields[static_cast<std::size_t>(m.focus)].value = std::clamp(l, 0, 127);
    }
}

void AppPadKeys::padDown(int pad, unsigned char velocity, bool routed, unsigned long timeUs) {
    // Stays empty until a branch has something to change. Declared ahead of the read hold, it is
    // destroyed after it. The tests below run in order of priority and the first that takes the
    // press returns, so moving one changes who gets the pad.
    std::optional<Lock> edit;
    ReadLock hold(locks_);
    bool const onMain = !stacked() && base() && base()->id() == ScreenId::main;
    ui_.heldKeys.shiftAlone = false;  // SHIFT with a pad is no tap of SHIFT
    ui_.padUi.lastPadHitUs = timeUs;
    // Applied before the velocity is stored or passed on, so recording, sound and lastVelocity
    // agree.
    if (ui_.padUi.fullLevel)
        velocity = 127;
    ui_.padUi.lastVelocity = velocity;
    ++ui_.padUi.padsHeld;
    int const p = std::clamp(pad, 0, 15);
    int const l = p + 16 * ui_.padBank;
    // Takes the edit lock first, then opens an undo step keyed to the pad counted through the
    // banks.
    auto openEdit = [&](std::string name) {
        edit.emplace(locks_);
        host_.undoBegin(std::move(name), host_.undoKey(UndoInput::kPad, l), false);
    };
    auto offer = [&](IScreen* s) {
        if (!s)
            return;
        // Cleared first, so a release cannot pick up the key of an earlier press when this one
        // opens no step.
        padEditKey_[static_cast<std::size_t>(p)] = 0;
        // Main on its own gets the press without an undo step; other screens get one if they say
        // that pads edit.
        if ((!onMain || s != base()) && s->padEdits()) {
            // A press and its release are one gesture: the release's edit (a
            // held note's length) goes to this step, never to another input's.
            std::uint64_t const key = app_.gestureKey();
            edit.emplace(locks_);
            host_.undoBegin(app_.undoNameFor(s), key, false);
            padEditKey_[static_cast<std::size_t>(p)] = key;
        }
        s->pad(p);
    };
    IScreen* const top = host_.topScreen();

    // A routed press makes no sound here, just as padUp sends no release for one. What remains is
    // the selection and telling the base screen. With 16 Levels on the selection stays, as the
    // pads then stand for levels.
    if (routed) {
        if (!ui_.padUi.sixteenLevels)
            ui_.padUi.selectedPad = l;
        offer(base());
        return;
    }
    // Tested ahead of the overlay and the resample screen, which would otherwise take the pad and
    // hide the SHIFT functions.
    if (ui_.shiftHeld && (app_.stack.overlay || (top && top->id() == ScreenId::resample))) {
        openEdit("Edit");
        if (shiftPad(p))
            return;
    }
    if (app_.stack.overlay) {
        overlayPad(p, velocity, edit);
        return;
    }
    // These two come before the mute modes and do not look at SHIFT, unlike the general case
    // below.
    if (top && (top->id() == ScreenId::nextSequence || top->id() == ScreenId::resample) && top->ownsPads()) {
        offer(top);
        return;
    }
    // With SHIFT the pad is left for shiftPad, but name entry keeps it.
    if (!padPerformOpenL() && top && top->ownsPads() && (!ui_.shiftHeld || top->id() == ScreenId::nameEntry)) {
        offer(top);
        return;
    }
    if (ui_.padUi.muteMode != 0) {
        openEdit(ui_.padUi.muteMode == 1 ? "Track Mute" : "Pad Mute");
        // The bank counts here too: pad 3 in bank 1 toggles the track with index 19. SHIFT solos
        // instead of muting.
        if (ui_.padUi.muteMode == 1)
            toggleTrackMute(l, ui_.shiftHeld);
        else
            togglePadMute(l, ui_.shiftHeld);
        return;
    }
    if (ui_.shiftHeld) {
        openEdit("Edit");
        if (shiftPad(p))
            return;
    }
    if (ui_.padUi.sixteenLevels) {
        // With Slice, pads past the last slice stay silent: for 20 slices, pad 4 of bank 1 is
        // number 20 and does nothing.
        if (ui_.padUi.sixteenType == 3 &&
            static_cast<unsigned>(p + 16 * ui_.padUi.sixteenBank) >= sliceCount(ui_.padUi.sixteenSource))
            return;
        soundPad(p, velocity);
        return;
    }
    if (padPerformOpenL()) {
        Program const* program = host_.armedProgram();
        // While the pick key is held a pad of a drum program is chosen without sounding, and the
        // flag records that the hold was used for a pick.
        if (ui_.padUi.ppPickKeyHeld && program && program->type == ProgramType::Drum && top->id() == ScreenId::padPerform) {
            ui_.padUi.selectedPad = l;
            ui_.padUi.padPickedWhileHeld = true;
        } else {
            ppDown(p, velocity);
        }
        return;
    }
    if (stacked() && top) {
        if (!top->ownsPads()) {
            ui_.padUi.selectedPad = l;
            soundPad(p, velocity);
        }
        offer(top);
        return;
    }
    if (base() && base()->ownsPads()) {
        offer(base());
        return;
    }
    ui_.padUi.selectedPad = l;
    if (onMain && ui_.padUi.eraseHeld && host_.status().state != 0) {
        openEdit("Erase Events");
        // The note is kept for each pad, so its release can take back exactly this one. The mask
        // is rebuilt before the parameters go out, and the pad makes no sound.
        ui_.padUi.erasePadNotes[static_cast<std::size_t>(p)] = trackNoteOfPad(host_.armedProgram(), l);
        rebuildEraseMask();
        app_.sendParams();
        offer(base());
        return;
    }
    bool const stepScreen = !stacked() && base() && base()->id() == ScreenId::stepEdit;
    // While the sequence is stopped with recording armed, a pad writes a step, or removes one if
    // ERASE is held. Erasing returns before the sound; recording goes on to it.
    if ((onMain || stepScreen) && ui_.recArmed && host_.status().state == 0) {
        if (ui_.padUi.eraseHeld) {
            openEdit("Erase Events");
            app_.stepErase(l);
            offer(base());
            return;
        }
        openEdit("Record Events");
        app_.stepRecord(l, velocity, p);
    }
    soundPad(p, velocity);
    offer(base());
}

void AppPadKeys::padUp(int pad, bool routed) {
    ReadLock hold(locks_);
    // Kept from going below zero when a release comes without a counted press.
    ui_.padUi.padsHeld = std::max(0, ui_.padUi.padsHeld - 1);
    // A pad that was erasing started no sound, so its release just removes its note from the mask.
    if (pad >= 0 && pad < 16 && ui_.padUi.erasePadNotes[static_cast<std::size_t>(pad)] != -1) {
        ui_.padUi.erasePadNotes[static_cast<std::size_t>(pad)] = -1;
        rebuildEraseMask();
        app_.sendParams();
        return;
    }
    if (routed)
        return;
    app_.stepPadUp(pad);
    int const p = std::clamp(pad, 0, 15);
    // Ends both the pad's own sound and its pad perform sound. The time is taken here, so it is
    // that of the release and not of the moment the engine gets to it.
    auto release = [this, p] {
        unsigned long const now = nowUs();
        app_.eng([p, now](Engine& engine) {
            engine.pads().padSoundUp(p, now);
            engine.pads().ppReleaseNow(p);
        });
    };
    if (ui_.padUi.muteMode != 0) {
        release();
        return;
    }
    if (padPerformOpenL()) {
        ppUp(p);
        return;
    }
    release();
    if (ui_.padUi.sixteenLevels)
        return;
    // Follows where the press went: the top screen if one is stacked, else the base if it owns the
    // pads. A plain Main hears of presses but not of releases.
    IScreen* s = stacked()
                     ? host_.topScreen()
                     : (base() && base()->ownsPads() ? base() : nullptr);
    if (s) {
        Lock edit(locks_);
        // The key is taken and zeroed in one go, so it serves one release. Zero means the press
        // opened no step; the screen still gets the release.
        if (std::uint64_t const key = std::exchange(padEditKey_[static_cast<std::size_t>(p)], 0); key != 0)
            host_.undoBegin(app_.undoNameFor(s), key, false);  // back in the press's step, or merged into it
        s->padUp(p);
    }
}

// --- NOTE REPEAT --------------------------------------------------------------------------------

void AppPadKeys::onNoteRepeatDown() {
    ReadLock hold(locks_);
    // Turning it on starts a possible hold. Turning it off clears the held flag, so the release
    // that follows changes nothing.
    if (!ui_.padUi.noteRepeatOn) {
        ui_.padUi.noteRepeatOn = true;
        ui_.heldKeys.noteRepeatHeld = true;
        ui_.padUi.noteRepeatPressMs = nowMs();
    } else {
        ui_.padUi.noteRepeatOn = false;
        ui_.heldKeys.noteRepeatHeld = false;
    }
    app_.sendParams();
}

void AppPadKeys::onNoteRepeatUp() {
    ReadLock hold(locks_);
    // A hold of 200 ms or more repeats for as long as the button was down; a shorter tap leaves it
    // on.
    if (ui_.heldKeys.noteRepeatHeld && nowMs() - ui_.padUi.noteRepeatPressMs > 199)
        ui_.padUi.noteRepeatOn = false;
    ui_.heldKeys.noteRepeatHeld = false;
    app_.sendParams();
}

// --- mutes the pads toggle ---------------------------------------------------------------------

void AppPadKeys::toggleTrackMute(int track, bool solo) {
    Sequence* s = project_.findSequence(ui_.currentSequenceId);
    // A pad with no track behind it does nothing.
    if (!s || track < 0 || static_cast<std::size_t>(track) >= s->tracks.size())
        return;
    Track& t = s->tracks[static_cast<std::size_t>(track)];
    (solo ? t.solo : t.mute) = !(solo ? t.solo : t.mute);
    tUiEdit = true;
}

// --- SHIFT + pad ---------------------------------------------------------------------------------

bool AppPadKeys::shiftPad(int pad) {
    // Returns true when the press is used up, even if nothing happened. Under a render or a modal
    // screen it is swallowed, so the pad does not sound or edit either.
    for (auto const& s : app_.stack.stacked())
        if (s && s->id() == ScreenId::render)
            return true;
    if (padModalUp())
        return true;
    if (pad < 0 || pad > 15)
        return false;
    Sequence* seq = project_.findSequence(ui_.currentSequenceId);
    // Gives the position counted from 1, the name and the text. It reads seq, so it may be called
    // just where seq is not null.
    auto seqText = [&](char const* what) {
        char at[16];
        std::snprintf(at, sizeof at, "%d ", project_.sequenceIndex(ui_.currentSequenceId) + 1);
        return std::string(at) + seq->name + what;
    };
    auto onOff = [](bool on) { return std::string(on ? "On" : "Off"); };
    switch (pad) {
        case 0:
            ui_.padUi.fullLevel = !ui_.padUi.fullLevel;
            host_.notify("Full Level", onOff(ui_.padUi.fullLevel));
            break;
        case 1:
            // An odd count rounds down: 5 bars become 2. A single bar is left alone, since half of
            // it would be none.
            if (seq && seq->bars >= 2) {
                unsigned const half = seq->bars / 2u;
                // The cut is found while the sequence still has its old length. Events go by their
                // start; one that begins before the cut is kept even if it sounds past it.
                std::uint32_t const cut = barStart(*seq, half);
                for (Track& t : seq->tracks)
                    erase_if(t.events, [cut](NoteEvent const& e) { return e.t >= cut; });
                setSequenceBars(*seq, static_cast<int>(half));
                tUiEdit = true;
                host_.notify("Half Seq", seqText(" halved"));
            }
            break;
        case 2:
            if (seq && doubleSequence(*seq)) {
                tUiEdit = true;
                host_.notify("Double Seq", seqText(" doubled"));
            }
            break;
        case 3: {
            MetroSettings m = host_.metroSettings();
            m.countIn = !m.countIn;
            // The message appears just when the setting was accepted.
            if (host_.setMetroSettings(m, true))
                host_.notify("Count-In", onOff(m.countIn));
            break;
        }
        case 4:
            host_.openMixer(MixPage::outputs, false);  // the outputs page keeps the strip it had
            break;
        case 5:
            if (seq) {
                // Factor 2.0 moves the events twice as far apart, which is half the speed; 0.5
                // below does the reverse.
                scaleSequenceEvents(*seq, 2.0);
                tUiEdit = true;
                host_.notify("Half Speed", seqText(" event speed halved"));
            }
            break;
        case 6:
            if (seq) {
                scaleSequenceEvents(*seq, 0.5);
                tUiEdit = true;
                host_.notify("Double Speed", seqText(" event speed doubled"));
            }
            break;
        case 7:
            app_.settings.openMidiConfig();
            break;
        case 8:
            host_.open(ScreenId::qlinks, {.value = 0});
            break;
        case 9:
            // While repeat is working the setting is locked, and the press is taken without a
            // message.
            if (ui_.padUi.noteRepeatOn && app_.noteRepeatAllowed())
                break;
            ui_.padUi.recQuantize = !ui_.padUi.recQuantize;
            host_.notify("Rec Quantize", onOff(ui_.padUi.recQuantize));
            break;
        case 10:
            openResample(host_, -1, {});
            break;
        case 11:
            // Everything over the base goes before the change to the song screen, and the mute
            // mode ends so that pads act normally there.
            host_.closeOverlay();
            while (stacked())
                host_.popScreen();
            ui_.padUi.muteMode = 0;
            host_.goTo(ScreenId::song);
            break;
        case 12: {
            Program const* program = host_.armedProgram();
            // Without a drum program or a valid selection a null pad is passed on.
            bool const drum = program && program->type == ProgramType::Drum && ui_.padUi.selectedPad >= 0 &&
                              ui_.padUi.selectedPad <= 127;
            openPadInSampleEdit(host_, drum ? &program->pads[static_cast<std::size_t>(ui_.padUi.selectedPad)] : nullptr,
                                0);
            break;
        }
        case 13:
            openTimeCorrect(host_, host_, host_);
            break;
        case 14: {
            Program* program = host_.armedProgram();
            if (!program || program->type != ProgramType::Drum || ui_.padUi.selectedPad < 0 || ui_.padUi.selectedPad > 127)
                break;
            Pad& p = program->pads[static_cast<std::size_t>(ui_.padUi.selectedPad)];
            // Any value other than 13 becomes 13, so the first press from an unusual setting
            // selects Pitch. The message adds the Tune limit when warp is on.
            p.warpAlgo = p.warpAlgo == 13 ? Pad::kWarpAlgoOther : std::uint8_t{13};
            tUiEdit = true;
            host_.notify("Warp", p.warpAlgo == Pad::kWarpAlgoOther ? "Time stretch"
                                : p.warp                          ? "Pitch. Tune Unavailable"
                                                                  : "Pitch");
            break;
        }
        case 15:
            files_.openProjectWindow();
            break;
        default:
            // Every pad of the bank has its screen; the press is taken.
            break;
    }
    return true;
}

// --- banks ----------------------------------------------------------------------------------------

void AppPadKeys::stepBank(int delta) {
    ReadLock hold(locks_);
    // With the 16 LEVELS window open the ordinary bank moves even if the levels are on, because
    // the window's pad rows take pads by that bank.
    bool const sixteenWindow = app_.stack.overlay && app_.stack.overlay->model.title == "16 LEVELS";
    if (!ui_.padUi.sixteenLevels || sixteenWindow) {
        IScreen* top = host_.topScreen();
        // A screen may use the step itself, in which case the bank stays where it is.
        if (top && !app_.stack.overlay && top->bankStep(delta))
            return;
        // Wraps both ways: from 0 a step of -1 gives 7, and from 7 a step of 1 gives 0. Adding 8
        // is needed because the remainder of a negative number is negative.
        ui_.padBank = ((ui_.padBank + delta) % 8 + 8) % 8;
        if (MainLink* link = app_.mainLink())
            link->setPadBank(ui_.padBank);
        if (stacked())
            host_.topScreen()->padBank();
        else if (base() &&
                 (base()->id() == ScreenId::programEdit || base()->id() == ScreenId::gridEdit))
            base()->padBank();
        app_.sendParams();
        return;
    }
    // Tune and Slice alone have more than one bank of levels; for Velocity and Filter the step
    // does nothing.
    if (ui_.padUi.sixteenType == 1 || ui_.padUi.sixteenType == 3) {
        ui_.padUi.sixteenBank = ((ui_.padUi.sixteenBank + delta) % 8 + 8) % 8;
        app_.sendParams();
    }
}

void AppPadKeys::nextPadBank() {
    Lock edit(locks_);
    // Stops at bank 7, where the button itself would wrap to 0.
    if (ui_.padBank <= 6)
        stepBank(1);
}

void AppPadKeys::onPadBank() {
    ReadLock hold(locks_);
    ui_.heldKeys.shiftAlone = false;
    ui_.heldKeys.padBankHeld = true;
    if (!ui_.shiftHeld) {
        stepBank(1);
        return;
    }
    // A pick refused now (the theme editor is open) is tried again by the held button.
    ui_.heldKeys.bankShiftHeld = true;
    ui_.heldKeys.bankPressMs = nowMs();
    app_.startThemePick();
}

// --- 16 LEVELS ------------------------------------------------------------------------------------

void AppPadKeys::onSixteenLevels() { onSixteenLevels(nowMs()); }

void AppPadKeys::onSixteenLevels(std::uint32_t pressMs) {
    // One press toggles the levels at once; a second within 350 ms opens pad perform instead. With
    // SHIFT the settings window opens, and in pad perform a press leaves it.
    Lock edit(locks_);
    if (padModalUp())
        return;
    if (ui_.shiftHeld) {
        openSixteenLevelsWindow();
        return;
    }
    if (padPerformOpenL()) {
        closePadPerform();
        return;
    }
    std::uint32_t const now = pressMs;
    if (ui_.padUi.sixteenPressMs != 0 && now - ui_.padUi.sixteenPressMs < 350) {
        ui_.padUi.sixteenLevels = ui_.padUi.sixteenWasOn;
        // Cleared so that a third quick press starts a new count and is not taken as another
        // double press.
        ui_.padUi.sixteenPressMs = 0;
        // Noted before goTo replaces the base screen. Main is used if there is no base or it is
        // pad perform already.
        ui_.padUi.padPerformReturn =
            base() && base()->id() != ScreenId::padPerform ? base()->id() : ScreenId::main;
        ui_.padUi.sixteenLevels = false;
        ui_.padUi.muteMode = 0;
        ui_.padUi.muteHeld = false;
        host_.closeOverlay();
        while (stacked())
            host_.popScreen();
        host_.goTo(ScreenId::padPerform);
        app_.sendParams();
        return;
    }
    // Zero stands for no earlier press, so a press at time 0 is stored as 1.
    ui_.padUi.sixteenPressMs = now == 0 ? 1 : now;
    ui_.padUi.sixteenWasOn = ui_.padUi.sixteenLevels;
    ui_.padUi.sixteenLevels = !ui_.padUi.sixteenLevels;
    if (ui_.padUi.sixteenLevels) {
        // A pad fixed in the window wins; a negative setting means follow the selected pad, read
        // at this moment.
        ui_.padUi.sixteenSource = ui_.padUi.sixteenPadSetting >= 0 ? ui_.padUi.sixteenPadSetting : ui_.padUi.selectedPad;
        ui_.padUi.muteMode = 0;
        ui_.padUi.muteHeld = false;
        // May switch the levels off again, so it must run before the parameters are sent.
        refuseTuneOnPitchWarp();
    }
    app_.sendParams();
}

void AppPadKeys::openSixteenLevelsWindow() {
    ReadLock hold(locks_);
    OverlayModel m;
    m.title = "16 LEVELS";
    m.fields.push_back(
        padRow("pad", "Pad", ui_.padUi.sixteenPadSetting >= 0 ? ui_.padUi.sixteenPadSetting : ui_.padUi.selectedPad));
    m.fields.push_back(listRow("type", "Type", {"Velocity", "Tune", "Filter", "Slice"}, ui_.padUi.sixteenType));
    OverlayField start = padRow("start", "Starting Pad", ui_.padUi.sixteenStart);
    // The starting pad matters to Tune alone, so the row follows the type as it changes in the
    // open window.
    start.shownWhen = [](OverlayModel const& model) { return model.listIndex("type") == 1; };
    m.fields.push_back(start);
    m.softKeys = {"CANCEL", "", "DO IT"};
    m.setFocusFirst();
    host_.openOverlay(std::move(m), [this](OverlayModel const& model) { sixteenLevelsOk(model); });
}

void AppPadKeys::sixteenLevelsOk(OverlayModel const& model) {
    Lock edit(locks_);
    ui_.padUi.sixteenPadSetting = model.intValue("pad");
    ui_.padUi.sixteenType = std::clamp(model.listIndex("type"), 0, 3);
    ui_.padUi.sixteenStart = model.intValue("start");
    // A bank left over from Tune or Slice would have no meaning for the other types, and stepBank
    // could not move it back.
    if (ui_.padUi.sixteenType != 1 && ui_.padUi.sixteenType != 3)
        ui_.padUi.sixteenBank = 0;
    if (padPerformOpenL())
        closePadPerform();
    ui_.padUi.sixteenLevels = true;
    ui_.padUi.sixteenSource = ui_.padUi.sixteenPadSetting >= 0 ? ui_.padUi.sixteenPadSetting : ui_.padUi.selectedPad;
    ui_.padUi.muteMode = 0;
    ui_.padUi.muteHeld = false;
    refuseTuneOnPitchWarp();
    app_.sendParams();
}

// Tune levels would fight a pad that follows the tempo by pitch.
void AppPadKeys::refuseTuneOnPitchWarp() {
    // Checks the source range before it is used as an index, since a setting can be negative.
    if (!ui_.padUi.sixteenLevels || ui_.padUi.sixteenType != 1 || ui_.padUi.sixteenSource < 0 ||
        ui_.padUi.sixteenSource >= 128)
        return;
    Program const* program = host_.armedProgram();
    if (!program || program->type != ProgramType::Drum)
        return;
    Pad const& p = program->pads[static_cast<std::size_t>(ui_.padUi.sixteenSource)];
    if (p.warp && p.warpAlgo != Pad::kWarpAlgoOther) {
        ui_.padUi.sixteenLevels = false;
        host_.notify("16 Level", "Pitch warp enabled. Tune unavailable.");
    }
}

// --- trigger modes and slices ----------------------------------------------------------------------

void AppPadKeys::cycleTriggerMode() {
    Lock edit(locks_);
    if (padModalUp() || app_.stack.overlay)
        return;
    // The pads are found again after the undo step opens: the step's copy
    // shares the pad lists until they are written, so no pointer may predate it.
    std::uint32_t programId = 0;
    // Pad numbers are collected instead of pointers, for the reason given above.
    std::vector<int> targets;
    std::string name;
    ProgramModeScreenA* screen = !stacked() && base() && base()->id() == ScreenId::programEdit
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
    } else if (Program const* program = host_.armedProgram();
               program && program->type == ProgramType::Drum && ui_.padUi.selectedPad >= 0 && ui_.padUi.selectedPad <= 127) {
        programId = program->id;
        targets = {ui_.padUi.selectedPad};
        name = padName(ui_.padUi.selectedPad);
    }
    // Checks and reads go through the const lookup; the loop that writes is the one place to use
    // the other.
    Project const& view = project_;
    // Vanished pads are dropped before the undo step opens, so no empty step is made and the first
    // target is sure to exist.
    std::erase_if(targets, [&](int t) { return view.findPad(programId, t) == nullptr; });
    if (targets.empty())
        return;
    host_.undoBegin("Sample Play", host_.undoKey(UndoInput::kButton, 0), false);
    // The first target's mode is advanced and given to all, so mixed pads end up alike. Toggle, 3,
    // wraps to One Shot, 0.
    auto const mode = static_cast<std::uint8_t>((view.findPad(programId, targets.front())->trig + 1) % 4);
    for (int t : targets)
        project_.findPad(programId, t)->trig = mode;
    static char const* const kModes[] = {"One Shot", "Note Off", "Note On", "Toggle"};
    host_.notify("Sample Play", name + " " + kModes[mode]);
}

unsigned AppPadKeys::sliceCount(int pad) const {
    Program const* program = nullptr;
    // On a screen of the program group the program chosen there counts. Elsewhere, or if it no
    // longer exists, the current track's program is used, and null goes on to sliceCountOf if
    // there is none.
    bool const programScreen = base() && host_.screens().baseInfo(base()->id()).group == ModeGroup::program;
    if (ui_.chosenProgramId != 0 && programScreen)
        program = project_.findProgram(ui_.chosenProgramId);
    if (!program)
        if (Sequence const* s = project_.findSequence(ui_.currentSequenceId))
            if (ui_.currentTrack >= 0 && static_cast<std::size_t>(ui_.currentTrack) < s->tracks.size())
                program = project_.findProgram(s->tracks[static_cast<std::size_t>(ui_.currentTrack)].program);
    return sliceCountOf(project_, pool_, program, pad);
}

}  // namespace orvl
