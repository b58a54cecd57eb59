// Pad perform: a press plays the notes the pad-perform map gives its pad,
// strummed and spread on the UI side, sounded (at once, after their delay or
// under note repeat) and ended on the engine side; chord auditions use the
// same notes path.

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

// --- engine side -------------------------------------------------------------------------

void App::ppNoteOn(int pad, int note, unsigned char velocity, double tick) {
    pad = clampPad(pad);
    Track* track = engArmedTrack();
    if (!track)
        return;
    Program* program = engArmedProgram();
    double const t = tick >= 0 ? tick : (sequencer_.tick >= 0 ? sequencer_.tick : 0.0);
    auto const at = static_cast<unsigned>(t);
    std::int32_t const target = ppTarget_[static_cast<std::size_t>(pad)];
    if (target < 0) {
        NoteEvent e;
        e.n = static_cast<std::uint16_t>(note & 127);
        e.v = velocity;
        sinkNoteOn(*track, program, e);
        if (recording())
            recordNoteOn(e, at);
    } else {
        NoteEvent e;
        e.n = static_cast<std::uint16_t>(target);
        e.v = velocity;
        e.tu = static_cast<float>(std::clamp(note - 60, -120, 120));
        std::uint64_t const before = sampler_.voiceSerial;
        triggerEvent(e);
        for (Voice& v : sampler_.voices)
            if (v.active && v.serial > before)
                v.note = static_cast<std::uint16_t>(note & 127);
        if (recording())
            recorder_.noteOn(static_cast<unsigned short>(target), velocity, at, -1, e.tu, -1.0f);
    }
    PPSounding& s = ppSounding_[static_cast<std::size_t>(pad)];
    if (s.notes.empty()) {
        s.route = routeOf(*track, program, 0);
    }
    if (s.notes.size() < s.notes.capacity())
        s.notes.push_back(note);
}

void App::ppRelease(int pad, double tick) {
    pad = clampPad(pad);
    std::erase_if(pending_, [pad](PPPendingNote const& n) { return n.pad == pad; });
    PPSounding& s = ppSounding_[static_cast<std::size_t>(pad)];
    if (s.notes.empty())
        return;
    Track const track = routeTrack(s.route);
    Program const* program = engineSide().findProgram(s.route.programId);
    std::int32_t const target = ppTarget_[static_cast<std::size_t>(pad)];
    double const t = tick >= 0 ? tick : (sequencer_.tick >= 0 ? sequencer_.tick : 0.0);
    bool const rec = recording();
    for (int n : s.notes) {
        if (target >= 0) {
            if (s.route.trackId != 0)
                releaseVoices(s.route.trackId, target, n);
            if (rec)
                recordNoteOff(static_cast<unsigned short>(target), t);
        } else {
            if (s.route.trackId != 0)
                routing_.noteOff(track, program, static_cast<unsigned short>(n));
            if (rec)
                recordNoteOff(static_cast<unsigned short>(n), t);
        }
    }
    s.notes.clear();
}

void App::ppReleaseNow(int pad) { ppRelease(pad, -1.0); }

void App::ppCommand(int pad, std::array<PPEntry, 16> const& entries, int count, int target) {
    pad = clampPad(pad);
    count = std::clamp(count, 0, 16);
    ppReleaseNow(pad);
    ppTarget_[static_cast<std::size_t>(pad)] = target;
    EngineParams const& p = engineParams_;
    if (!p.repeatOn || p.repeatLatch) {
        double const tempo = sequencer_.syncTempo > 0 ? sequencer_.syncTempo : sequencer_.currentBpm();
        double const rate = sampler_.outputRate.load(std::memory_order_relaxed);
        for (int i = 0; i < count; ++i) {
            PPEntry const& e = entries[static_cast<std::size_t>(i)];
            if (e.delay <= 0) {
                ppNoteOn(pad, e.note, e.velocity, -1.0);
            } else if (pending_.size() < pending_.capacity()) {
                pending_.push_back(
                    PPPendingNote{pad, e.note, e.velocity, 60.0 / (std::max(tempo, 1.0) * kTicksPerQuarter) * rate * e.delay});
            }
        }
        return;
    }
    endPadHold(pad);
    resetPadHold(pad);
    PadHold& h = holds_[static_cast<std::size_t>(pad)];
    h.held = true;
    h.isPadPerform = true;
    h.ppSounding = false;
    h.velocity = count > 0 ? entries[0].velocity : std::uint8_t{100};
    h.noteCount = count;
    for (int i = 0; i < count; ++i)
        h.notes[static_cast<std::size_t>(i)] = PPNote{entries[static_cast<std::size_t>(i)].note,
                                                      entries[static_cast<std::size_t>(i)].velocity};
}

void App::runPendingNotes(unsigned frames) {
    for (std::size_t i = 0; i < pending_.size();) {
        PPPendingNote& n = pending_[i];
        n.framesLeft -= frames;
        if (n.framesLeft > 0) {
            ++i;
            continue;
        }
        PPPendingNote const due = n;
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
        ppNoteOn(due.pad, due.note, due.velocity, -1.0);
    }
}

// --- UI side -----------------------------------------------------------------------------

PPMap const& App::ppMap() const {
    PPMapCache& c = ppCache_;
    if (!c.built || !(c.key == project_.padPerform) || c.progressions != progressions.size()) {
        c.map = ppBuild(project_.padPerform, progressions);
        c.key = project_.padPerform;
        c.progressions = progressions.size();
        c.built = true;
    }
    return c.map;
}

std::vector<int> App::padPerformSounding() const {
    EngineStatus const& st = status();
    std::vector<int> notes;
    for (int n = 0; n < 128; ++n)
        if ((st.heldNotes[n / 64] >> (n % 64)) & 1u)
            notes.push_back(n);
    return notes;
}

std::uint32_t App::ppDraw() {
    return static_cast<std::uint32_t>(ppNextRandom(ppRandom) * 16777216.0);
}

void App::soundPad(int pad, unsigned char velocity) {
    unsigned long const now = nowUs();
    eng([pad, velocity, now](App& app) { app.padSoundDown(pad, velocity, now); });
}

void App::ppDown(int pad, unsigned char velocity) {
    ReadLock hold(locks_);
    Program const* program = armedProgram();
    if (!performs(program)) {
        soundPad(pad, velocity);
        return;
    }
    int const target = program->type == ProgramType::Drum ? std::clamp(selectedPad, 0, 127) : -1;
    int const index = clampPad(pad) + 16 * std::clamp(padBank, 0, 7);
    std::vector<RolledNote> const rolled =
        ppRoll(ppMap()[static_cast<std::size_t>(index)].notes, project_.padPerform, velocity, ppRandom);
    std::array<PPEntry, 16> entries{};
    int const count = static_cast<int>(std::min<std::size_t>(rolled.size(), 16));
    for (int i = 0; i < count; ++i) {
        RolledNote const& r = rolled[static_cast<std::size_t>(i)];
        entries[static_cast<std::size_t>(i)] =
            PPEntry{static_cast<std::int16_t>(r.note), r.velocity, static_cast<float>(r.delay)};
    }
    int const p = clampPad(pad);
    eng([p, entries, count, target](App& app) { app.ppCommand(p, entries, count, target); });
}

void App::ppUp(int pad) {
    int const p = clampPad(pad);
    eng([p](App& app) {
        if (app.holds_[static_cast<std::size_t>(p)].held) {
            app.endPadHold(p);
            app.resetPadHold(p);
            return;
        }
        app.padSoundUp(p, app.nowUs());
        app.ppReleaseNow(p);
    });
}

void App::ppUpAll() {
    eng([](App& app) {
        for (int p = 0; p < 16; ++p) {
            if (app.holds_[static_cast<std::size_t>(p)].held) {
                app.endPadHold(p);
                app.resetPadHold(p);
                continue;
            }
            app.padSoundUp(p, app.nowUs());
            app.ppReleaseNow(p);
        }
    });
}

void App::auditionChord(int slot, std::vector<int> const& notes) {
    ReadLock hold(locks_);
    Program const* program = armedProgram();
    if (!performs(program) || slot < 0 || slot > 15)
        return;
    int const target = program->type == ProgramType::Drum ? std::clamp(selectedPad, 0, 127) : -1;
    std::array<std::int16_t, 16> list{};
    int const count = static_cast<int>(std::min<std::size_t>(notes.size(), 16));
    for (int i = 0; i < count; ++i)
        list[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(notes[static_cast<std::size_t>(i)]);
    std::uint8_t const velocity = fullLevel ? 127 : lastVelocity;
    eng([slot, list, count, target, velocity](App& app) {
        app.ppReleaseNow(slot);
        app.ppTarget_[static_cast<std::size_t>(slot)] = target;
        for (int i = 0; i < count; ++i)
            app.ppNoteOn(slot, list[static_cast<std::size_t>(i)], velocity, -1.0);
    });
}

void App::auditionChordUp(int slot) {
    if (slot < 0 || slot > 15)
        return;
    eng([slot](App& app) { app.ppReleaseNow(slot); });
}

void App::closePadPerform() {
    Lock edit(locks_);
    if (!baseScreen || baseScreen->id() != ScreenId::padPerform)
        ppUpAll();
    closeOverlay();
    while (!screenStack.empty())
        popScreen();
    goTo(padPerformReturn);
}

}  // namespace orvl
