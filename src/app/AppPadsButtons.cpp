// MUTE, ERASE, LOOP, CHOP and SEQ as the App handles them, and the sounds
// screens ask for outside the sequence: a note of the armed track, a sample
// region, and the brick game's beeps. Main thread.

#include <algorithm>
#include <cmath>

#include "app/App.h"
#include "screens/sample/SampleEditOpen.h"
#include "screens/program/ProgramModeScreen.h"
#include "screens/sample/LoopWindow.h"
#include "screens/sequence/SongScreen.h"
#include "ui/Overlay.h"
#include "sequencer/TimeBase.h"

namespace orvl {

// --- MUTE ---------------------------------------------------------------------------------------

void AppPadKeys::onMuteDown() {
    // A plain press steps the mute mode. With SHIFT it clears mutes and solos instead and leaves
    // the mode alone.
    Lock edit(locks_);
    if (!ui_.shiftHeld) {
        ui_.padUi.mutePressMs = nowMs();
        // Read before the mode moves on: just a press that leaves mode 0 counts as held, so a long
        // hold can undo that press, while steps from 1 to 2 or 2 to 0 stay after the release.
        ui_.padUi.muteHeld = ui_.padUi.muteMode == 0;
        // The cycle is 0, 1, 2, 0. In padDown mode 1 toggles track mutes and mode 2 pad mutes.
        ui_.padUi.muteMode = ui_.padUi.muteMode == 0 ? 1 : ui_.padUi.muteMode == 1 ? 2 : 0;
        // A nonzero mode must take the pads off the fast path, so the gate is worked out again
        // after the change.
        refreshFastPads();
        return;
    }
    // The undo step opens before the sequence and program are looked up, so the pointers below are
    // found after its copy is made.
    host_.undoBegin("Mutes Off", host_.undoKey(UndoInput::kButton, 0), false);
    if (Sequence* s = project_.findSequence(ui_.currentSequenceId))
        for (Track& t : s->tracks)
            t.mute = t.solo = false;
    if (Program* p = host_.armedProgram())
        for (Pad& pad : p->pads)
            pad.mute = pad.solo = false;
}

void AppPadKeys::onMuteUp() {
    ReadLock hold(locks_);
    // Held for 200 ms or more, the mode was momentary and drops to 0. Pressed at 1000 and released
    // at 1150 it stays on; released at 1200 it ends.
    if (ui_.padUi.muteHeld && nowMs() - ui_.padUi.mutePressMs > 199)
        ui_.padUi.muteMode = 0;
    ui_.padUi.muteHeld = false;
    refreshFastPads();
}

// --- ERASE ----------------------------------------------------------------------------------------

void AppPadKeys::onErase() {
    {
        // Held state and gate are set under a read hold that ends before the edit lock is asked
        // for, so pads leave the fast path first.
        ReadLock hold(locks_);
        ui_.heldKeys.shiftAlone = false;
        ui_.padUi.eraseHeld = true;
        // Stored as 0 without asking padRouteFast, which answers false whenever eraseHeld is set.
        fastPadsOn_.store(0, std::memory_order_release);
    }
    Lock edit(locks_);
    // Over an overlay ERASE still counts as held, but nothing is erased.
    if (app_.stack.overlay)
        return;
    IScreen* top = host_.topScreen();
    if (!top)
        return;
    // On a name entry ERASE deletes a character (with SHIFT the whole name).
    if (ui_.screenUi.paintShown.charRow) {
        top->eraseName(ui_.shiftHeld);
        return;
    }
    host_.undoBegin("Erase", host_.undoKey(UndoInput::kErase, 0), false);
    top->erase(ui_.shiftHeld);
}

void AppPadKeys::onEraseUp() {
    ReadLock hold(locks_);
    ui_.padUi.eraseHeld = false;
    // Worked out after eraseHeld is cleared; another reason, such as an armed recording, can still
    // keep the gate shut.
    fastPadsOn_.store(padRouteFast() ? 1 : 0, std::memory_order_release);
    // If a pad is still being erased, its note is forgotten here, so its later padUp takes the
    // ordinary release path, and the engine is told to stop erasing.
    if (ui_.eraseMask[0] | ui_.eraseMask[1]) {
        ui_.padUi.erasePadNotes.fill(-1);
        ui_.eraseMask = {};
        app_.sendParams();
    }
}

// --- LOOP and CHOP -----------------------------------------------------------------------------

void AppPadKeys::onLoopButton() {
    Lock edit(locks_);
    // The loop window takes LOOP first: a plain press closes it, and one with SHIFT is swallowed.
    if (app_.stack.overlay && loopwin::isLoopWindow(app_.stack.overlay->model)) {
        if (!ui_.shiftHeld)
            host_.closeOverlay();
        return;
    }
    if (ui_.shiftHeld) {
        if (app_.modalUp())
            return;
        host_.undoBegin("Reverse", host_.undoKey(UndoInput::kButton, 0), false);
        ProgramModeScreenA* program = app_.programScreen();
        if (program && !stacked() && base() == program && program->nav.tab == PTab::Samples) {
            // The focused layer row of every pad the edit reaches, all set the way the current pad's turns.
            program->sync();
            ProgramModeNav const& nav = program->nav;
            int const row = nav.layerRow();
            Pad const* current = project_.findPad(nav.programId, nav.focus);
            if (!current || row < 0 || static_cast<std::size_t>(row) >= current->layers.size())
                return;
            // The current pad decides for all targets. If it plays forward and another is already
            // reversed, both end up reversed, not swapped.
            bool const on = !current->layers[static_cast<std::size_t>(row)].rev;
            // Targets without a layer in this row are skipped.
            for (int t : nav.targets())
                if (Pad* pad = project_.findPad(nav.programId, t); pad && static_cast<std::size_t>(row) < pad->layers.size())
                    pad->layers[static_cast<std::size_t>(row)].rev = on;
            return;
        }
        if (Layer* layer = reverseTarget()) {
            layer->rev = !layer->rev;
            host_.notify("Reverse", padName(ui_.padUi.selectedPad) + (layer->rev ? " On" : " Off"));
        }
        return;
    }
    bool const programSamples = base() && base() == app_.programScreen() &&
                                app_.programScreen()->nav.tab == PTab::Samples;
    if (!stacked() && base() && (base()->id() == ScreenId::sampleEdit || programSamples)) {
        if (app_.stack.overlay)
            return;
        // Any field edit in progress ends before the window takes over, even when no target is
        // found and no window opens.
        ui_.editing = false;
        LoopTarget target;
        if (loopWindowTarget(host_, host_, target))
            openLoopWindow(host_, host_, target);
        return;
    }
    if (auto* songScreen = dynamic_cast<SongScreenA*>(host_.topScreen())) {
        // The song screen's change is a step of its own, committed at once.
        host_.undoBegin("Loop", host_.undoKey(UndoInput::kButton, 0), false);
        songScreen->nav.loopButton();
        host_.undoCommit();
        return;
    }
    if (app_.modalUp())
        return;
    // Elsewhere the press is just noted. The sequence loop toggles in onLoopUp, which acts when
    // this flag is set.
    ui_.padUi.loopHeld = true;
    ui_.padUi.loopPressMs = nowMs();
}

void AppPadKeys::onLoopUp() {
    Lock edit(locks_);
    if (!ui_.padUi.loopHeld)
        return;
    ui_.padUi.loopHeld = false;
    Sequence* s = project_.findSequence(ui_.currentSequenceId);
    if (!s)
        return;
    host_.undoBegin("Loop", host_.undoKey(UndoInput::kButton, 0), false);
    s->loop = !s->loop;
    // An empty range or one past the last bar becomes the whole sequence: 4 to 12 in an 8 bar
    // sequence turns into 0 to 8. This runs when the loop goes off too.
    if (s->loopStart >= s->loopEnd || s->loopEnd > s->bars) {
        s->loopStart = 0;
        s->loopEnd = s->bars;
    }
    host_.notify("Loop", s->loop ? "On" : "Off");
}

// Returns a pointer into the project's own layer list, so the caller must hold the edit lock and
// use it before that list changes. Null means there is nothing to reverse.
Layer* AppPadKeys::reverseTarget() {
    // Program mode on its SAMPLES tab: the focused layer of the focused pad or keygroup.
    if (!stacked() && base() && base()->id() == ScreenId::programEdit)
        if (ProgramModeScreenA* screen = app_.programScreen(); screen && screen->nav.tab == PTab::Samples) {
            screen->sync();
            Pad* pad = project_.findPad(screen->nav.programId, screen->nav.focus);
            int const l = screen->nav.layerRow();
            // A missing pad or row gives null here and does not fall through to the armed program.
            return pad && l >= 0 && static_cast<std::size_t>(l) < pad->layers.size()
                       ? &pad->layers[static_cast<std::size_t>(l)]
                       : nullptr;
        }
    // Elsewhere the first layer of the selected pad counts, and the armed program must be a drum
    // program.
    Program* p = host_.armedProgram();
    if (!p || p->type != ProgramType::Drum || ui_.padUi.selectedPad < 0 || ui_.padUi.selectedPad > 127)
        return nullptr;
    Pad& pad = p->pads[static_cast<std::size_t>(ui_.padUi.selectedPad)];
    return pad.layers.empty() ? nullptr : &pad.layers.front();
}

// --- SEQ -------------------------------------------------------------------------------------------

void AppPadKeys::onSeq() {
    // Copied now because the callback below may run after SHIFT has been let go.
    bool const shift = ui_.shiftHeld;
    Lock edit(locks_);
    if (padModalUp())
        return;
    // When the question is asked this press ends here. The callback replays it with the SHIFT
    // state of the press, puts the real state back, then plays the release so seqHeldOnMain does
    // not stay set.
    if (app_.askBeforeLeaving([shift](App& app) {
            bool const was = app.ui.shiftHeld;
            app.ui.shiftHeld = shift;
            app.padKeys.onSeq();
            app.ui.shiftHeld = was;
            app.padKeys.onSeqUp();
        }))
        return;
    // Must be known before the overlay and stacked screens are closed, or a press that merely
    // returns to Main would look like one made on it.
    bool const onMain =
        !stacked() && !app_.stack.overlay && (!base() || base()->id() == ScreenId::main);
    host_.closeOverlay();
    ui_.padUi.muteMode = 0;
    while (stacked())
        host_.popScreen();
    ui_.padUi.seqHeldOnMain = false;
    if (shift) {
        // Grid edit and step edit alternate; from any other base screen SHIFT goes to grid edit.
        host_.goTo(base() && base()->id() == ScreenId::gridEdit ? ScreenId::stepEdit : ScreenId::gridEdit);
        return;
    }
    host_.goTo(ScreenId::main);
    if (onMain) {
        ui_.padUi.seqHeldOnMain = true;
        ui_.padUi.seqPressMs = nowMs();
    }
}

void AppPadKeys::onSeqUp() {
    ReadLock hold(locks_);
    ui_.padUi.seqHeldOnMain = false;
    // The next sequence screen lasts as long as the button is held.
    if (IScreen* top = host_.topScreen(); top && stacked() && top->id() == ScreenId::nextSequence)
        host_.popScreen();
}

// --- auditions and beeps ------------------------------------------------------------------------

void AppPadKeys::auditionNote(NoteEvent const& note) {
    // Plain values only cross to the engine; the event is built there.
    struct Values {
        std::uint32_t t, d;
        std::uint16_t n;
        std::uint8_t v;
        std::int16_t sl;
        float tu, co, at, de;
    } const x{note.t, note.d, note.n, note.v, note.sl, note.tu, note.co, note.at, note.de};
    app_.eng([x](Engine& engine) {
        NoteEvent e;
        e.t = x.t;
        e.n = x.n;
        e.v = x.v;
        e.d = x.d;
        e.sl = x.sl;
        e.tu = x.tu;
        e.co = x.co;
        e.at = x.at;
        e.de = x.de;
        engine.pads().triggerEvent(e);
    });
}

void AppPadKeys::audition(unsigned id, unsigned long start, unsigned long end, long loopStart, float gain) {
    app_.eng([id, start, end, loopStart, gain](Engine& engine) {
        Sampler& s = engine.sampler();
        // Without a pool the iterator is a mere placeholder; the test below checks the pool first,
        // so it is not compared.
        auto const it = s.pool ? s.pool->find(id) : AudioPool::Map::const_iterator{};
        if (!s.pool || it == s.pool->end() || !it->second) {
            s.stopAudition();
            return;
        }
        PlayRegion region;
        // An empty or reversed range means the whole sample, which is how gameBeep asks for it
        // with 0 and 0.
        if (start < end) {
            region.start = start;
            region.end = end;
        } else {
            region.end = it->second->frames();
        }
        // A negative loopStart means no loop; 0 is a real loop from the first frame.
        if (loopStart >= 0) {
            region.loopStart = static_cast<std::uint64_t>(loopStart);
            region.loopMode = 1;
        }
        s.auditionRegion(id, region, loopStart >= 0, false, gain);
    });
}

void AppPadKeys::releaseAudition(int slot) {
    app_.eng([slot](Engine& engine) { engine.pads().releasePad(slot); });
}

void AppPadKeys::gameBeep(GameBeep beep) {
    // Both tables are indexed by the GameBeep value and must stay the same length as the loop that
    // builds the beeps.
    static constexpr double kTone[6] = {1046.5, 784.0, 587.3, 440.0, 220.0, 293.7};
    static constexpr int kMs[6] = {70, 70, 70, 70, 60, 25};
    // An edit hold: the next hand-off carries the new audio to the engine before the beep's command.
    Lock edit(locks_);
    // All six are built on the first request for a missing one, then reused from the pool.
    if (!pool_.get(beepId(beep))) {
        for (int i = 0; i < 6; ++i) {
            SampleAudio a;
            a.rate = 44100;
            a.channels = 1;
            // 70 ms gives 3087 samples; 25 ms gives 1102, the half sample being dropped.
            int const n = kMs[i] * 44100 / 1000;
            double const period = 44100.0 / kTone[i];
            a.data.resize(static_cast<std::size_t>(n));
            for (int j = 0; j < n; ++j) {
                // Fades in and out over 88 samples, about 2 ms, so the square wave starts and ends
                // at zero without a click. Sample 44 has half the level.
                double const env = std::min({j / 88.0, 1.0, (n - j - 1) / 88.0});
                double const wave = std::fmod(static_cast<double>(j), period) < period / 2 ? 0.3 : -0.3;
                a.data[static_cast<std::size_t>(j)] = static_cast<float>(wave * env);
            }
            pool_.set(beepId(static_cast<GameBeep>(i)), std::move(a));
        }
    }
    audition(beepId(beep), 0, 0, -1, 1.0f);
}

}  // namespace orvl
