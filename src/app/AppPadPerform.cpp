// Pad perform: a press plays the notes the pad-perform map gives its pad,
// strummed and spread on the UI side, sounded (at once, after their delay or
// under note repeat) and ended by the engine's pad player; chord auditions
// use the same notes path.

#include <algorithm>
#include <cmath>

#include "app/App.h"
#include "pads/PadPerformMap.h"
#include "pads/PadPerformRoll.h"

namespace orvl {

namespace {

int clampPad(int pad) { return std::clamp(pad, 0, 15); }

bool performs(Program const* program) {
    return program && (program->type == ProgramType::Drum || program->type == ProgramType::Keygroup ||
                       program->type == ProgramType::Midi || program->type == ProgramType::Plugin);
}

}  // namespace

// --- UI side -----------------------------------------------------------------------------

PPMap const& AppPadKeys::ppMap() const {
    PadUiState::PPMapCache& c = app_.padUi.ppCache;
    if (!c.built || !(c.key == app_.project_.padPerform) || c.progressions != app_.files.progressions.size()) {
        c.map = ppBuild(app_.project_.padPerform, app_.files.progressions);
        c.key = app_.project_.padPerform;
        c.progressions = app_.files.progressions.size();
        c.built = true;
    }
    return c.map;
}

std::vector<int> AppPadKeys::padPerformSounding() const {
    EngineStatus const& st = app_.status();
    std::vector<int> notes;
    for (int n = 0; n < 128; ++n)
        if ((st.heldNotes[n / 64] >> (n % 64)) & 1u)
            notes.push_back(n);
    return notes;
}

void AppPadKeys::soundPad(int pad, unsigned char velocity) {
    unsigned long const now = app_.nowUs();
    app_.eng([pad, velocity, now](Engine& engine) { engine.pads().padSoundDown(pad, velocity, now); });
}

void AppPadKeys::ppDown(int pad, unsigned char velocity) {
    App::ReadLock hold(app_.locks_);
    Program const* program = app_.play.armedProgram();
    if (!performs(program)) {
        soundPad(pad, velocity);
        return;
    }
    int const target = program->type == ProgramType::Drum ? std::clamp(app_.padUi.selectedPad, 0, 127) : -1;
    int const index = clampPad(pad) + 16 * std::clamp(app_.padBank, 0, 7);
    std::vector<RolledNote> const rolled =
        ppRoll(ppMap()[static_cast<std::size_t>(index)].notes, app_.project_.padPerform, velocity, app_.padUi.ppRandom);
    std::array<PadPlayer::PPEntry, 16> entries{};
    int const count = static_cast<int>(std::min<std::size_t>(rolled.size(), 16));
    for (int i = 0; i < count; ++i) {
        RolledNote const& r = rolled[static_cast<std::size_t>(i)];
        entries[static_cast<std::size_t>(i)] =
            PadPlayer::PPEntry{static_cast<std::int16_t>(r.note), r.velocity, static_cast<float>(r.delay)};
    }
    int const p = clampPad(pad);
    app_.eng([p, entries, count, target](Engine& engine) { engine.pads().ppCommand(p, entries, count, target); });
}

void AppPadKeys::ppUp(int pad) {
    int const p = clampPad(pad);
    app_.eng([p](Engine& engine) {
        PadPlayer& pads = engine.pads();
        if (pads.padHolds()[static_cast<std::size_t>(p)].held) {
            pads.endPadHold(p);
            pads.resetPadHold(p);
            return;
        }
        pads.padSoundUp(p, engine.nowUs());
        pads.ppReleaseNow(p);
    });
}

void AppPadKeys::ppUpAll() {
    app_.eng([](Engine& engine) {
        PadPlayer& pads = engine.pads();
        for (int p = 0; p < 16; ++p) {
            if (pads.padHolds()[static_cast<std::size_t>(p)].held) {
                pads.endPadHold(p);
                pads.resetPadHold(p);
                continue;
            }
            pads.padSoundUp(p, engine.nowUs());
            pads.ppReleaseNow(p);
        }
    });
}

void AppPadKeys::auditionChord(int slot, std::vector<int> const& notes) {
    App::ReadLock hold(app_.locks_);
    Program const* program = app_.play.armedProgram();
    if (!performs(program) || slot < 0 || slot > 15)
        return;
    int const target = program->type == ProgramType::Drum ? std::clamp(app_.padUi.selectedPad, 0, 127) : -1;
    std::array<std::int16_t, 16> list{};
    int const count = static_cast<int>(std::min<std::size_t>(notes.size(), 16));
    for (int i = 0; i < count; ++i)
        list[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(notes[static_cast<std::size_t>(i)]);
    std::uint8_t const velocity = app_.padUi.fullLevel ? 127 : app_.padUi.lastVelocity;
    app_.eng([slot, list, count, target, velocity](Engine& engine) {
        engine.pads().ppReleaseNow(slot);
        engine.pads().setPPTarget(slot, target);
        for (int i = 0; i < count; ++i)
            engine.pads().ppNoteOn(slot, list[static_cast<std::size_t>(i)], velocity, -1.0);
    });
}

void AppPadKeys::auditionChordUp(int slot) {
    if (slot < 0 || slot > 15)
        return;
    app_.eng([slot](Engine& engine) { engine.pads().ppReleaseNow(slot); });
}

void AppPadKeys::closePadPerform() {
    App::Lock edit(app_.locks_);
    if (!app_.baseScreen || app_.baseScreen->id() != ScreenId::padPerform)
        ppUpAll();
    app_.closeOverlay();
    while (!app_.screenStack.empty())
        app_.popScreen();
    app_.goTo(app_.padUi.padPerformReturn);
}

}  // namespace orvl
