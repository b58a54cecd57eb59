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
    Lock edit(app_.locks_);
    if (!app_.shiftHeld) {
        app_.padUi.mutePressMs = app_.nowMs();
        app_.padUi.muteHeld = app_.padUi.muteMode == 0;
        app_.padUi.muteMode = app_.padUi.muteMode == 0 ? 1 : app_.padUi.muteMode == 1 ? 2 : 0;
        refreshFastPads();
        return;
    }
    app_.undoBegin("Mutes Off", app_.undoKey(UndoInput::kButton, 0), false);
    if (Sequence* s = app_.project_.findSequence(app_.currentSequenceId))
        for (Track& t : s->tracks)
            t.mute = t.solo = false;
    if (Program* p = app_.play.armedProgram())
        for (Pad& pad : p->pads)
            pad.mute = pad.solo = false;
}

void AppPadKeys::onMuteUp() {
    ReadLock hold(app_.locks_);
    if (app_.padUi.muteHeld && app_.nowMs() - app_.padUi.mutePressMs > 199)
        app_.padUi.muteMode = 0;
    app_.padUi.muteHeld = false;
    refreshFastPads();
}

// --- ERASE ----------------------------------------------------------------------------------------

void AppPadKeys::onErase() {
    {
        ReadLock hold(app_.locks_);
        app_.heldKeys.shiftAlone = false;
        app_.padUi.eraseHeld = true;
        app_.fastPadsOn.store(0, std::memory_order_release);
    }
    Lock edit(app_.locks_);
    if (app_.overlay)
        return;
    IScreen* top = app_.topScreen();
    if (!top)
        return;
    // On a name entry ERASE deletes a character (with SHIFT the whole name).
    if (app_.screenUi.paintShown.charRow) {
        top->eraseName(app_.shiftHeld);
        return;
    }
    app_.undoBegin("Erase", app_.undoKey(UndoInput::kErase, 0), false);
    top->erase(app_.shiftHeld, app_.host());
}

void AppPadKeys::onEraseUp() {
    ReadLock hold(app_.locks_);
    app_.padUi.eraseHeld = false;
    app_.fastPadsOn.store(padRouteFast() ? 1 : 0, std::memory_order_release);
    if (app_.eraseMask[0] | app_.eraseMask[1]) {
        app_.padUi.erasePadNotes.fill(-1);
        app_.eraseMask = {};
        app_.sendParams();
    }
}

// --- LOOP and CHOP -----------------------------------------------------------------------------

void AppPadKeys::onLoopButton() {
    Lock edit(app_.locks_);
    if (app_.overlay && loopwin::isLoopWindow(app_.overlay->model)) {
        if (!app_.shiftHeld)
            app_.closeOverlay();
        return;
    }
    if (app_.shiftHeld) {
        if (app_.modalUp())
            return;
        app_.undoBegin("Reverse", app_.undoKey(UndoInput::kButton, 0), false);
        ProgramModeScreenA* program = app_.programScreen();
        if (program && app_.screenStack.empty() && app_.baseScreen == program && program->nav.tab == PTab::Samples) {
            // The focused layer row of every pad the edit reaches, all set the way the current pad's turns.
            program->sync();
            ProgramModeNav const& nav = program->nav;
            int const row = nav.layerRow();
            Pad const* current = app_.project_.findPad(nav.programId, nav.focus);
            if (!current || row < 0 || static_cast<std::size_t>(row) >= current->layers.size())
                return;
            bool const on = !current->layers[static_cast<std::size_t>(row)].rev;
            for (int t : nav.targets())
                if (Pad* pad = app_.project_.findPad(nav.programId, t); pad && static_cast<std::size_t>(row) < pad->layers.size())
                    pad->layers[static_cast<std::size_t>(row)].rev = on;
            return;
        }
        if (Layer* layer = reverseTarget()) {
            layer->rev = !layer->rev;
            app_.notify("Reverse", padName(app_.padUi.selectedPad) + (layer->rev ? " On" : " Off"));
        }
        return;
    }
    bool const programSamples = app_.baseScreen && app_.baseScreen == app_.programScreen() &&
                                app_.programScreen()->nav.tab == PTab::Samples;
    if (app_.screenStack.empty() && app_.baseScreen && (app_.baseScreen->id() == ScreenId::sampleEdit || programSamples)) {
        if (app_.overlay)
            return;
        app_.editing = false;
        LoopTarget target;
        if (loopWindowTarget(app_.host(), target))
            openLoopWindow(app_.host(), target);
        return;
    }
    if (auto* songScreen = dynamic_cast<SongScreenA*>(app_.topScreen())) {
        app_.undoBegin("Loop", app_.undoKey(UndoInput::kButton, 0), false);
        songScreen->nav.loopButton();
        app_.undoCommit();
        return;
    }
    if (app_.modalUp())
        return;
    app_.padUi.loopHeld = true;
    app_.padUi.loopPressMs = app_.nowMs();
}

void AppPadKeys::onLoopUp() {
    Lock edit(app_.locks_);
    if (!app_.padUi.loopHeld)
        return;
    app_.padUi.loopHeld = false;
    Sequence* s = app_.project_.findSequence(app_.currentSequenceId);
    if (!s)
        return;
    app_.undoBegin("Loop", app_.undoKey(UndoInput::kButton, 0), false);
    s->loop = !s->loop;
    if (s->loopStart >= s->loopEnd || s->loopEnd > s->bars) {
        s->loopStart = 0;
        s->loopEnd = s->bars;
    }
    app_.notify("Loop", s->loop ? "On" : "Off");
}

Layer* AppPadKeys::reverseTarget() {
    // Program mode on its SAMPLES tab: the focused layer of the focused pad or keygroup.
    if (app_.screenStack.empty() && app_.baseScreen && app_.baseScreen->id() == ScreenId::programEdit)
        if (ProgramModeScreenA* screen = app_.programScreen(); screen && screen->nav.tab == PTab::Samples) {
            screen->sync();
            Pad* pad = app_.project_.findPad(screen->nav.programId, screen->nav.focus);
            int const l = screen->nav.layerRow();
            return pad && l >= 0 && static_cast<std::size_t>(l) < pad->layers.size()
                       ? &pad->layers[static_cast<std::size_t>(l)]
                       : nullptr;
        }
    Program* p = app_.play.armedProgram();
    if (!p || p->type != ProgramType::Drum || app_.padUi.selectedPad < 0 || app_.padUi.selectedPad > 127)
        return nullptr;
    Pad& pad = p->pads[static_cast<std::size_t>(app_.padUi.selectedPad)];
    return pad.layers.empty() ? nullptr : &pad.layers.front();
}

// --- SEQ -------------------------------------------------------------------------------------------

void AppPadKeys::onSeq() {
    bool const shift = app_.shiftHeld;
    Lock edit(app_.locks_);
    if (padModalUp())
        return;
    if (app_.askBeforeLeaving([shift](App& app) {
            bool const was = app.shiftHeld;
            app.shiftHeld = shift;
            app.padKeys.onSeq();
            app.shiftHeld = was;
            app.padKeys.onSeqUp();
        }))
        return;
    bool const onMain =
        app_.screenStack.empty() && !app_.overlay && (!app_.baseScreen || app_.baseScreen->id() == ScreenId::main);
    app_.closeOverlay();
    app_.padUi.muteMode = 0;
    while (!app_.screenStack.empty())
        app_.popScreen();
    app_.padUi.seqHeldOnMain = false;
    if (shift) {
        app_.goTo(app_.baseScreen && app_.baseScreen->id() == ScreenId::gridEdit ? ScreenId::stepEdit : ScreenId::gridEdit);
        return;
    }
    app_.goTo(ScreenId::main);
    if (onMain) {
        app_.padUi.seqHeldOnMain = true;
        app_.padUi.seqPressMs = app_.nowMs();
    }
}

void AppPadKeys::onSeqUp() {
    ReadLock hold(app_.locks_);
    app_.padUi.seqHeldOnMain = false;
    if (IScreen* top = app_.topScreen(); top && !app_.screenStack.empty() && top->id() == ScreenId::nextSequence)
        app_.popScreen();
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

void AppPadKeys::releaseAudition(int slot) {
    app_.eng([slot](Engine& engine) { engine.pads().releasePad(slot); });
}

void AppPadKeys::gameBeep(GameBeep beep) {
    static constexpr double kTone[6] = {1046.5, 784.0, 587.3, 440.0, 220.0, 293.7};
    static constexpr int kMs[6] = {70, 70, 70, 70, 60, 25};
    // An edit hold: the next hand-off carries the new audio to the engine before the beep's command.
    Lock edit(app_.locks_);
    if (!app_.pool_.get(beepId(beep))) {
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
            app_.pool_.set(beepId(static_cast<GameBeep>(i)), std::move(a));
        }
    }
    audition(beepId(beep), 0, 0, -1, 1.0f);
}

}  // namespace orvl
