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

void App::onMuteDown() {
    Lock edit(locks_);
    if (!shiftHeld) {
        padUi.mutePressMs = nowMs();
        padUi.muteHeld = padUi.muteMode == 0;
        padUi.muteMode = padUi.muteMode == 0 ? 1 : padUi.muteMode == 1 ? 2 : 0;
        refreshFastPads();
        return;
    }
    undoBegin("Mutes Off", undoKey(UndoInput::kButton, 0), false);
    if (Sequence* s = project_.findSequence(currentSequenceId))
        for (Track& t : s->tracks)
            t.mute = t.solo = false;
    if (Program* p = play.armedProgram())
        for (Pad& pad : p->pads)
            pad.mute = pad.solo = false;
}

void App::onMuteUp() {
    ReadLock hold(locks_);
    if (padUi.muteHeld && nowMs() - padUi.mutePressMs > 199)
        padUi.muteMode = 0;
    padUi.muteHeld = false;
    refreshFastPads();
}

// --- ERASE ----------------------------------------------------------------------------------------

void App::onErase() {
    {
        ReadLock hold(locks_);
        heldKeys.shiftAlone = false;
        padUi.eraseHeld = true;
        fastPadsOn.store(0, std::memory_order_release);
    }
    Lock edit(locks_);
    if (overlay)
        return;
    IScreen* top = topScreen();
    if (!top)
        return;
    // On a name entry ERASE deletes a character (with SHIFT the whole name).
    if (screenUi.paintShown.charRow) {
        top->eraseName(shiftHeld);
        return;
    }
    undoBegin("Erase", undoKey(UndoInput::kErase, 0), false);
    top->erase(shiftHeld, host());
}

void App::onEraseUp() {
    ReadLock hold(locks_);
    padUi.eraseHeld = false;
    fastPadsOn.store(padRouteFast() ? 1 : 0, std::memory_order_release);
    if (eraseMask[0] | eraseMask[1]) {
        padUi.erasePadNotes.fill(-1);
        eraseMask = {};
        sendParams();
    }
}

// --- LOOP and CHOP -----------------------------------------------------------------------------

void App::onLoopButton() {
    Lock edit(locks_);
    if (overlay && loopwin::isLoopWindow(overlay->model)) {
        if (!shiftHeld)
            closeOverlay();
        return;
    }
    if (shiftHeld) {
        if (modalUp())
            return;
        undoBegin("Reverse", undoKey(UndoInput::kButton, 0), false);
        ProgramModeScreenA* program = programScreen();
        if (program && screenStack.empty() && baseScreen == program && program->nav.tab == PTab::Samples) {
            // The focused layer row of every pad the edit reaches, all set the way the current pad's turns.
            program->sync();
            ProgramModeNav const& nav = program->nav;
            int const row = nav.layerRow();
            Pad const* current = project_.findPad(nav.programId, nav.focus);
            if (!current || row < 0 || static_cast<std::size_t>(row) >= current->layers.size())
                return;
            bool const on = !current->layers[static_cast<std::size_t>(row)].rev;
            for (int t : nav.targets())
                if (Pad* pad = project_.findPad(nav.programId, t); pad && static_cast<std::size_t>(row) < pad->layers.size())
                    pad->layers[static_cast<std::size_t>(row)].rev = on;
            return;
        }
        if (Layer* layer = reverseTarget()) {
            layer->rev = !layer->rev;
            notify("Reverse", padName(padUi.selectedPad) + (layer->rev ? " On" : " Off"));
        }
        return;
    }
    bool const programSamples = baseScreen && baseScreen == programScreen() &&
                                programScreen()->nav.tab == PTab::Samples;
    if (screenStack.empty() && baseScreen && (baseScreen->id() == ScreenId::sampleEdit || programSamples)) {
        if (overlay)
            return;
        editing = false;
        LoopTarget target;
        if (loopWindowTarget(host(), target))
            openLoopWindow(host(), target);
        return;
    }
    if (auto* songScreen = dynamic_cast<SongScreenA*>(topScreen())) {
        undoBegin("Loop", undoKey(UndoInput::kButton, 0), false);
        songScreen->nav.loopButton();
        undoCommit();
        return;
    }
    if (modalUp())
        return;
    padUi.loopHeld = true;
    padUi.loopPressMs = nowMs();
}

void App::onLoopUp() {
    Lock edit(locks_);
    if (!padUi.loopHeld)
        return;
    padUi.loopHeld = false;
    Sequence* s = project_.findSequence(currentSequenceId);
    if (!s)
        return;
    undoBegin("Loop", undoKey(UndoInput::kButton, 0), false);
    s->loop = !s->loop;
    if (s->loopStart >= s->loopEnd || s->loopEnd > s->bars) {
        s->loopStart = 0;
        s->loopEnd = s->bars;
    }
    notify("Loop", s->loop ? "On" : "Off");
}

Layer* App::reverseTarget() {
    // Program mode on its SAMPLES tab: the focused layer of the focused pad or keygroup.
    if (screenStack.empty() && baseScreen && baseScreen->id() == ScreenId::programEdit)
        if (ProgramModeScreenA* screen = programScreen(); screen && screen->nav.tab == PTab::Samples) {
            screen->sync();
            Pad* pad = project_.findPad(screen->nav.programId, screen->nav.focus);
            int const l = screen->nav.layerRow();
            return pad && l >= 0 && static_cast<std::size_t>(l) < pad->layers.size()
                       ? &pad->layers[static_cast<std::size_t>(l)]
                       : nullptr;
        }
    Program* p = play.armedProgram();
    if (!p || p->type != ProgramType::Drum || padUi.selectedPad < 0 || padUi.selectedPad > 127)
        return nullptr;
    Pad& pad = p->pads[static_cast<std::size_t>(padUi.selectedPad)];
    return pad.layers.empty() ? nullptr : &pad.layers.front();
}

// --- SEQ -------------------------------------------------------------------------------------------

void App::onSeq() {
    bool const shift = shiftHeld;
    Lock edit(locks_);
    if (padModalUp())
        return;
    if (askBeforeLeaving([shift](App& app) {
            bool const was = app.shiftHeld;
            app.shiftHeld = shift;
            app.onSeq();
            app.shiftHeld = was;
            app.onSeqUp();
        }))
        return;
    bool const onMain = screenStack.empty() && !overlay && (!baseScreen || baseScreen->id() == ScreenId::main);
    closeOverlay();
    padUi.muteMode = 0;
    while (!screenStack.empty())
        popScreen();
    padUi.seqHeldOnMain = false;
    if (shift) {
        goTo(baseScreen && baseScreen->id() == ScreenId::gridEdit ? ScreenId::stepEdit : ScreenId::gridEdit);
        return;
    }
    goTo(ScreenId::main);
    if (onMain) {
        padUi.seqHeldOnMain = true;
        padUi.seqPressMs = nowMs();
    }
}

void App::onSeqUp() {
    ReadLock hold(locks_);
    padUi.seqHeldOnMain = false;
    if (IScreen* top = topScreen(); top && !screenStack.empty() && top->id() == ScreenId::nextSequence)
        popScreen();
}

int App::sequenceIndex(std::uint32_t sequenceId) const {
    int i = 0;
    for (Sequence const& s : project_.sequences) {
        if (s.id == sequenceId)
            return i;
        ++i;
    }
    return -1;
}

// --- auditions and beeps ------------------------------------------------------------------------

void App::auditionNote(NoteEvent const& note) {
    // Plain values only cross to the engine; the event is built there.
    struct Values {
        std::uint32_t t, d;
        std::uint16_t n;
        std::uint8_t v;
        std::int16_t sl;
        float tu, co, at, de;
    } const x{note.t, note.d, note.n, note.v, note.sl, note.tu, note.co, note.at, note.de};
    eng([x](App& app) {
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
        app.pads_.triggerEvent(e);
    });
}

void App::audition(unsigned id, unsigned long start, unsigned long end, long loopStart, float gain) {
    eng([id, start, end, loopStart, gain](App& app) {
        Sampler& s = app.sampler_;
        auto const it = s.pool ? s.pool->find(id) : AudioPool::Map::const_iterator{};
        if (!s.pool || it == s.pool->end() || !it->second) {
            s.stopAudition();
            return;
        }
        PlayRegion region;
        if (start < end) {
            region.start = start;
            region.end = end;
        } else {
            region.end = it->second->frames();
        }
        if (loopStart >= 0) {
            region.loopStart = static_cast<std::uint64_t>(loopStart);
            region.loopMode = 1;
        }
        s.auditionRegion(id, region, loopStart >= 0, false, gain);
    });
}

void App::releaseAudition(int slot) {
    eng([slot](App& app) { app.pads_.releasePad(slot); });
}

void App::gameBeep(GameBeep beep) {
    static constexpr double kTone[6] = {1046.5, 784.0, 587.3, 440.0, 220.0, 293.7};
    static constexpr int kMs[6] = {70, 70, 70, 70, 60, 25};
    // An edit hold: the next hand-off carries the new audio to the engine before the beep's command.
    Lock edit(locks_);
    if (!pool_.get(beepId(beep))) {
        for (int i = 0; i < 6; ++i) {
            SampleAudio a;
            a.rate = 44100;
            a.channels = 1;
            int const n = kMs[i] * 44100 / 1000;
            double const period = 44100.0 / kTone[i];
            a.data.resize(static_cast<std::size_t>(n));
            for (int j = 0; j < n; ++j) {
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
