// Instrument buses of plug-in programs: following the program's instrument
// slot across publishes, rendering once per block, and the program's mute
// decision with its 5 ms fade.

#include <algorithm>
#include <cmath>

#include "engine/Sampler.h"

namespace orvl {

namespace {

// At 64 remembered hashes the oldest is dropped, so a 65th distinct state pushes out the first.
constexpr std::size_t kKnownMax = 64;

bool isKnown(std::deque<std::uint64_t> const& known, std::string const& text) {
    std::uint64_t const h = stateHash(text);
    return std::find(known.begin(), known.end(), h) != known.end();
}

void addKnown(std::deque<std::uint64_t>& known, std::string const& text) {
    if (text.empty() || isKnown(known, text))
        return;
    // A state dropped here stops counting as known: if the slot later returns to it while the bus
    // holds another text, keeps() fails and the instrument is rebuilt.
    if (known.size() >= kKnownMax)
        known.pop_front();
    known.push_back(stateHash(text));
}

// A built-in instrument is not exempt: its state text alone says what it plays.
bool keeps(Sampler::InstBus const& bus, FxSlot const& slot, std::uint32_t rate) {
    if (slot.id != bus.id || bus.rate != rate)
        return false;
    // An empty state asks for nothing in particular, so it fits a running instance; a known one is
    // accepted without being loaded again.
    return slot.state.empty() || slot.state == bus.state || isKnown(bus.known, slot.state);
}

// Gives null for an id the catalogue lacks or a plug-in that is no instrument. The bus then holds
// null and instStep() renders nothing for it.
std::unique_ptr<ClapFx> makeInstrument(FxSlot const& slot, std::uint32_t rate) {
    FxPlugin const* plugin = FxCatalog::get().find(slot.id);
    if (!plugin || !plugin->instrument)
        return nullptr;
    std::unique_ptr<ClapFx> inst = ClapFx::create(*plugin, rate, Sampler::kBlock);
    if (inst && !slot.state.empty())
        inst->loadState(slot.state);
    return inst;
}

}  // namespace

// Recording the text as known lets a slot that later carries it pass keeps(), so the running
// instance is not replaced.
void Sampler::ownState(InstBus& bus, std::string const& text) {
    bus.state = text;
    addKnown(bus.known, text);
}

// Passes on only what differs from the last value sent. With 0.5 sent, a slot value of 0.5 does
// nothing and 0.8 is sent once; if the slot then drops the id, the second loop sends the default.
void Sampler::sendValues(InstBus& bus, FxSlot const& slot) {
    ClapFx& inst = *bus.inst;
    for (auto const& [id, value] : slot.values) {
        // The init-capture is needed because a structured binding cannot be captured directly
        // before C++20.
        auto it = std::find_if(bus.sent.begin(), bus.sent.end(), [id = id](auto const& p) { return p.first == id; });
        if (it == bus.sent.end()) {
            inst.setValue(id, value);
            bus.sent.emplace_back(id, value);
        } else if (it->second != value) {
            inst.setValue(id, value);
            it->second = value;
        }
    }
    // A value the slot no longer holds (an undo back to the default) must reach the
    // instrument too, or it keeps the old value while the screen shows the default.
    for (auto& p : bus.sent) {
        bool const inSlot = std::any_of(slot.values.begin(), slot.values.end(),
                                        [&](auto const& v) { return v.first == p.first; });
        if (inSlot || !inst.plugin)
            continue;
        double const def = inst.plugin->value(slot, p.first);
        if (def != p.second) {
            inst.setValue(p.first, def);
            // The entry stays, now holding the default, so the next sync finds no difference and
            // sends nothing.
            p.second = def;
        }
    }
}

void Sampler::syncInstrument(Program const& program) {
    FxSlot const& slot = program.instrument;
    std::unique_ptr<InstBus>& held = instBuses[program.id];
    if (!held)
        held = std::make_unique<InstBus>();
    InstBus& bus = *held;
    bus.seen = true;
    if (!keeps(bus, slot, rate)) {
        if (bus.inst)
            instRetired.push_back(std::move(bus.inst));
        // The next instance has received none of these values; left in place, they would hold back
        // equal ones in sendValues().
        bus.sent.clear();
        bus.id = slot.id;
        bus.preset = slot.preset;
        bus.rate = rate;
        // The hashes describe states of the instance being replaced, so the list restarts with the
        // slot's own.
        bus.known.clear();
        bus.state = slot.state;
        addKnown(bus.known, slot.state);
        auto const ready = readyInsts.find(program.id);
        if (ready != readyInsts.end() && ready->second.id == slot.id && ready->second.preset == slot.preset &&
            ready->second.rate == rate)
            bus.inst = std::move(ready->second.inst);
        else
            bus.inst = makeInstrument(slot, rate);
        if (ready != readyInsts.end())
            readyInsts.erase(ready);  // an instance nobody took: destroyed here, on the UI thread
    }
    bus.preset = slot.preset;
    // For a kept instance only the text follows the slot; nothing is loaded into it.
    if (bus.state != slot.state)
        bus.state = slot.state;
    // Runs after any state load, so the slot's single values are applied on top of the state.
    if (bus.inst)
        sendValues(bus, slot);
}

bool Sampler::programMuted(std::uint32_t programId, bool& stickyMuted) const noexcept {
    bool found = false;
    for (std::uint64_t i = 0; i < progStateCount; ++i) {
        ProgState const& st = progStates[i];
        if (st.programId != programId)
            continue;
        found = true;
        if (st.muted)
            return true;
        break;
    }
    // A full table may not hold every program, so those from index progStates.size() on are looked
    // up in the project itself.
    if (!found && progStateCount == progStates.size() && project)
        for (std::size_t i = progStates.size(); i < project->programs.size(); ++i) {
            Program const& pr = project->programs[i];
            if (pr.id != programId)
                continue;
            if (pr.mute || (anyProgSolo && !pr.solo))
                return true;
            break;
        }
    // Without tracks to judge by, the last track decision stands.
    if (!sequence || sequence->tracks.empty())
        return stickyMuted;
    bool silenced = false;
    for (Track const& t : sequence->tracks) {
        if (t.program != programId)
            continue;
        if (muteType == kMuteEvents) {
            stickyMuted = false;
            return false;
        }
        if (t.mute) {
            silenced = true;
            continue;
        }
        // One audible track is enough, whatever the order: a muted track before it only sets
        // silenced and the loop goes on.
        if (!anyTrackSolo || t.solo) {
            stickyMuted = false;
            return false;
        }
        silenced = true;
    }
    if (silenced)
        stickyMuted = true;
    // A program with no track in this sequence keeps its earlier answer: silenced by its tracks in
    // one sequence, it stays muted in the next until an audible track clears the flag.
    return silenced || stickyMuted;
}

void Sampler::instAdd(InstBus& bus, std::uint32_t programId, Buf& into, int frames) noexcept {
    into.touched = true;
    float const target = programMuted(programId, bus.stickyMuted) ? 0.0f : 1.0f;
    // At 44100 Hz this is 1/220.5 per frame, so a full fade takes 221 frames.
    float const step = 1.0f / (static_cast<float>(rate ? rate : 44100) * 0.005f);
    float gain = bus.gain;
    for (int i = 0; i < frames; ++i) {
        // The clamp lands the gain exactly on the target, which ends the ramp.
        if (gain != target)
            gain = gain < target ? std::min(target, gain + step) : std::max(target, gain - step);
        into.l[i] += bus.out.l[i] * gain;
        into.r[i] += bus.out.r[i] * gain;
    }
    bus.gain = gain;
}

void Sampler::instStep(InstBus& bus, std::uint32_t programId, int frames) noexcept {
    // Saved before the flag is cleared, so each early return below leaves the bus marked
    // inaudible.
    bool const wasAudible = bus.audible;
    bus.audible = false;
    if (!bus.inst)
        return;
    frames = std::min(frames, kBlock);
    SongPos pos;
    pos.tempo = fxCtx.tempo;
    pos.playing = fxCtx.playing;
    pos.beats = fxCtx.beats;
    pos.tsNum = fxCtx.tsNum;
    pos.tsDen = fxCtx.tsDen;
    pos.barStart = fxCtx.barStart;
    pos.bar = fxCtx.bar;
    bus.inst->process(bus.out.l, bus.out.r, frames, pos, nullptr, nullptr);
    if (frames < 1)
        return;
    float peak = 0.0f;
    for (int i = 0; i < frames; ++i)
        peak = std::max(peak, std::max(std::fabs(bus.out.l[i]), std::fabs(bus.out.r[i])));
    if (!(peak > 0.0f))
        return;  // exact silence (or NaN, which the instance already stops on) adds nothing
    // After silence there is nothing to fade from, so the gain jumps to its target; otherwise a
    // program muted while silent would let the start of its next sound through.
    if (!wasAudible)
        bus.gain = programMuted(programId, bus.stickyMuted) ? 0.0f : 1.0f;
    bus.audible = true;
    // With no destination the block stays in bus.out, where instInto() can mix it.
    if (bus.dest)
        instAdd(bus, programId, *bus.dest, frames);
}

void Sampler::instInto(InstBus& bus, std::uint32_t programId, Buf& into, int frames) noexcept {
    instAdd(bus, programId, into, std::min(frames, kBlock));
}

}  // namespace orvl
