#include "engine/Sampler.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "engine/AudioLoad.h"
#include "engine/dsp/Float4.h"
#include "engine/VoiceBatch.h"
#include "model/Sample.h"
#include "platform/SystemProbes.h"
#include "sequencer/FxTravel.h"
#include "sequencer/QLinkTargets.h"

namespace orvl {

Pad const Sampler::kKeygroupPad{};

namespace {

float peakOf(Sampler::Buf const& b, int frames) {
    float p = 0.0f;
    for (int i = 0; i < frames; ++i)
        p = std::max(p, std::max(std::fabs(b.l[i]), std::fabs(b.r[i])));
    return p;
}

// Whether the strip's own input sounded this block; a rack still ringing wakes
// the strip all the same (its tail, or a side-chain it hears, still sounds).
template <class Rack>
bool wakeStrip(Sampler::Buf& buf, Rack const& rack) {
    bool const live = buf.touched;
    if (!live && !rack.idle())
        buf.touched = true;
    return live;
}

void addInto(Sampler::Buf& to, Sampler::Buf const& from, int frames, float scale = 1.0f) {
    for (int i = 0; i < frames; ++i) {
        to.l[i] += from.l[i] * scale;
        to.r[i] += from.r[i] * scale;
    }
    to.touched = true;
}

std::size_t checkedVoices(int voices) {
    if (voices < 0)
        throw std::length_error("negative voice count");
    return static_cast<std::size_t>(voices);
}

}  // namespace

Sampler::Sampler(AudioPool const& audio, unsigned hz, int voiceCount) : Sampler(audio.map(), hz, voiceCount) {}

Sampler::Sampler(AudioPool::Map const& audio, unsigned hz, int voiceCount)
    : chanBuses(128), pool(&audio), rate(hz ? hz : 44100), voices(checkedVoices(voiceCount)) {
    outputRate.store(rate, std::memory_order_relaxed);
    instNotes.reserve(kInstNotesMax);
    if (!voices.empty())
        voiceScratch.reserve(voices.size());
    directVoices.reserve(voices.size());
    blockVoices.reserve(voices.size());
    routes.resize(voices.size());
    waiting.reserve(kWaitingMax);
    warpPool.reserve(kWarpUnits);
    for (int i = 0; i < kWarpUnits; ++i)
        warpPool.push_back(std::make_unique<WarpStretch>(rate));
    fxCtx.buses = &scBuses;
    fxCtx.cache = &fxCache;
}

bool Sampler::setOutputRate(unsigned hz) noexcept {
    if (hz == 0)
        return false;
    rate = hz;
    outputRate.store(hz, std::memory_order_relaxed);
    return true;
}

int Sampler::activeVoices() const noexcept {
    int n = 0;
    for (Voice const& v : voices)
        n += v.active ? 1 : 0;
    return n;
}

void Sampler::stopAll() noexcept {
    stopAllCount.fetch_add(1, std::memory_order_relaxed);
    for (Voice& v : voices) {
        v.active = false;
        v.releaseStretcher();
    }
    waiting.clear();  // the records hold no shared text: nothing is freed here
    for (auto& [id, bus] : instBuses)
        if (bus->inst)
            bus->inst->allNotesOff();
    instNotes.clear();
    beep.remaining = 0;
}

// --- structure ----------------------------------------------------------------------

Sampler::BusPlan Sampler::planBuses(Project const& project) {
    BusPlan plan;
    std::set<std::uint64_t> seen;
    auto const add = [&](std::uint8_t track, std::uint32_t program) {
        if (!seen.insert(progBusKey(track, program)).second)
            return;
        plan.pairs.emplace_back(track, program);
        plan.progTracks.emplace(program, track);
    };
    for (Sequence const& s : project.sequences)
        for (std::size_t i = 0; i < s.tracks.size() && i < 128; ++i) {
            Track const& t = s.tracks[i];
            auto const ti = static_cast<std::uint8_t>(i);
            plan.trackIds[t.id] = ti;
            plan.used[i] = true;
            plan.flexSel[i] = plan.flexSel[i] || t.flex;
            if (t.program != 0)
                add(ti, t.program);
            for (AutoEvent const& e : t.automation) {
                if (e.p != 130)
                    continue;
                double const at = std::round(static_cast<double>(e.v) * 127.0);
                if (at < 0 || at >= static_cast<double>(project.programs.size()))
                    continue;
                std::uint32_t const q = project.programs[static_cast<std::size_t>(at)].id;
                if (q != 0)
                    add(ti, q);
            }
        }
    for (Program const& pr : project.programs)
        if (pr.id != 0 && !plan.progTracks.count(pr.id))
            add(kNoTrack, pr.id);
    return plan;
}

void Sampler::prepareFx(Project const& p) {
    freeStopped();  // the last publish has released the lock: the audio side let go of these
    pendingPlan = planBuses(p);
    pendingFor = &p;
    auto const r = static_cast<float>(rate);
    auto const anyId = [](std::array<FxSlot, 4> const& slots) {
        return std::any_of(slots.begin(), slots.end(), [](FxSlot const& s) { return !s.id.empty(); });
    };
    auto const eachSlot = [&](std::array<FxSlot, 4> const& slots) {
        for (FxSlot const& s : slots)
            fxCache.prepare(s, r, 1024);
    };
    for (auto const& [t, id] : pendingPlan.pairs) {
        auto const pr = std::find_if(p.programs.begin(), p.programs.end(),
                                     [id = id](Program const& q) { return q.id == id; });
        if (pr == p.programs.end() || pr->type == ProgramType::Midi)
            continue;
        if (anyId(pr->fx)) {
            if (auto const b = progBuses.find(progBusKey(t, id)); b != progBuses.end())
                b->second->rack.prepare(pr->fx, fxCache, r);
            else
                eachSlot(pr->fx);
        }
        if (pr->type == ProgramType::Plugin)
            continue;
        bool const keys = pr->type == ProgramType::Keygroup;
        std::size_t const count = keys ? pr->keygroups.size() : pr->pads.size();
        for (std::size_t n = 0; n < count; ++n) {
            Pad const& pad = keys ? static_cast<Pad const&>(pr->keygroups[n]) : pr->pads[n];
            if (!anyId(pad.fx))
                continue;
            auto const tag = static_cast<unsigned>(keys ? (n | 0x8000u) : n);
            if (auto const b = padBuses.find(padBusKey(t, id, tag)); b != padBuses.end())
                b->second->rack.prepare(pad.fx, fxCache, r);
            else
                eachSlot(pad.fx);
        }
    }
    for (std::size_t i = 0; i < 128; ++i)
        if (pendingPlan.used[i])
            chanBuses[i].rack.prepare(p.channels[i].fx, fxCache, r);
    for (std::size_t i = 0; i < 8; ++i) {
        subBuses[i].rack.prepare(p.buses[i].fx, fxCache, r);
        outBuses[i].rack.prepare(p.usbOuts[i].fx, fxCache, r);
    }
    for (std::size_t i = 0; i < 4; ++i)
        returnBuses[i].rack.prepare(p.returns[i].fx, fxCache, r);
    mainRack.prepare(p.mainFx, fxCache, r);

    // Instruments the sync cannot keep, made here so that it only moves them.
    for (Program const& pr : p.programs) {
        if (pr.type != ProgramType::Plugin)
            continue;
        FxSlot const& s = pr.instrument;
        if (auto const b = instBuses.find(pr.id); b != instBuses.end()) {
            InstBus const& bus = *b->second;
            bool const known = std::find(bus.known.begin(), bus.known.end(), stateHash(s.state)) != bus.known.end();
            if (bus.id == s.id && bus.rate == rate && (s.state.empty() || s.state == bus.state || known))
                continue;
        }
        if (auto const e = readyInsts.find(pr.id);
            e != readyInsts.end() && e->second.id == s.id && e->second.preset == s.preset && e->second.rate == rate)
            continue;
        ReadyInst ready;
        ready.id = s.id;
        ready.preset = s.preset;
        ready.rate = rate;
        if (FxPlugin const* plugin = FxCatalog::get().find(s.id); plugin && plugin->instrument) {
            ready.inst = ClapFx::create(*plugin, rate, kBlock);
            if (ready.inst && !s.state.empty())
                ready.inst->loadState(s.state);
        }
        readyInsts[pr.id] = std::move(ready);
    }
}

// Racks retire into the cache's list, never straight into `handover`: a batch
// already acknowledged moves on to `stopped` here, and newcomers must wait for
// the audio side's next stop step first.
void Sampler::retireToAudio() {
    std::uint64_t const done = handoverDone.load(std::memory_order_acquire);
    if (done == handoverAsked.load(std::memory_order_relaxed)) {
        for (auto& inst : handover)
            if (inst)
                stopped.push_back(std::move(inst));
        handover.clear();
    }
    for (auto* list : {&fxCache.retired, &instRetired}) {
        for (auto& inst : *list)
            if (inst)
                handover.push_back(std::move(inst));
        list->clear();
    }
    if (!handover.empty())
        handoverAsked.store(done + 1, std::memory_order_release);
}

void Sampler::stopHandover() noexcept {
    std::uint64_t const asked = handoverAsked.load(std::memory_order_acquire);
    if (asked == handoverDone.load(std::memory_order_relaxed))
        return;
    for (auto& inst : handover)
        if (inst)
            inst->stopProcessing();
    handoverDone.store(asked, std::memory_order_release);
}

void Sampler::resetFx() {
    mainComp.clearState();
    mainComp.setXover();
    for (auto& [key, bus] : padBuses)
        bus->rack.retireAll(fxCache.retired);
    for (auto& [key, bus] : progBuses)
        bus->rack.retireAll(fxCache.retired);
    for (ChanBus& c : chanBuses) {
        c.rack.retireAll(fxCache.retired);
        c.active = false;
        c.meters[0] = c.meters[1] = c.sides[0] = c.sides[1] = LevelMeter{};
    }
    for (SubBus& b : subBuses) {
        b.rack.retireAll(fxCache.retired);
        b.meters[0] = b.meters[1] = b.sides[0] = b.sides[1] = LevelMeter{};
    }
    for (OutBus& b : outBuses) {
        b.rack.retireAll(fxCache.retired);
        b.meters[0] = b.meters[1] = b.sides[0] = b.sides[1] = LevelMeter{};
    }
    for (ReturnBus& b : returnBuses)
        b.rack.retireAll(fxCache.retired);
    for (auto& [id, bus] : instBuses)
        if (bus->inst)
            instRetired.push_back(std::move(bus->inst));
    mainRack.retireAll(fxCache.retired);
    fxCache.finish();
    retireToAudio();
    jobs.clear();
    jobIndex.clear();
    jobsFlag = false;
    padOrder.clear();
    progOrder.clear();
    padBuses.clear();
    progBuses.clear();
    instBuses.clear();
    readyInsts.clear();
    instNotes.clear();
    appliedPlan = BusPlan{};
    pendingPlan = BusPlan{};
    pendingFor = nullptr;
    trackIndex.clear();
    progFirstTrack.clear();
    liveKeys.clear();
    for (ChanBus& c : chanBuses)
        c.rack = FxRack<4>{};
    for (SubBus& b : subBuses)
        b.rack = FxRack<4>{};
    for (OutBus& b : outBuses)
        b.rack = FxRack<4>{};
    for (ReturnBus& b : returnBuses)
        b.rack = FxRack<2>{};
    mainRack = FxRack<4>{};
    reroute();
}

void Sampler::captureFxState(Project& p) const {
    std::map<std::uint64_t, unsigned> progMasks, padMasks;
    auto const ownTrack = [this](std::uint32_t id) -> unsigned {
        auto const it = progFirstTrack.find(id);
        return it == progFirstTrack.end() ? kNoTrack : it->second;
    };
    for (Program& pr : p.programs) {
        unsigned const l = ownTrack(pr.id);
        if (auto const b = progBuses.find(progBusKey(l, pr.id)); b != progBuses.end())
            progMasks[progBusKey(l, pr.id)] = b->second->rack.captureState(pr.fx);
        if (auto const b = instBuses.find(pr.id); pr.type == ProgramType::Plugin && b != instBuses.end()) {
            InstBus& bus = *b->second;
            FxSlot& slot = pr.instrument;
            bool const own = slot.state.empty() || slot.state == bus.state ||
                             std::find(bus.known.begin(), bus.known.end(), stateHash(slot.state)) != bus.known.end();
            std::string text;
            if (bus.inst && bus.id == slot.id && !bus.inst->plugin->builtin && own && bus.inst->saveState(text)) {
                slot.state = text;
                ownState(bus, text);
            }
        }
        if (pr.type != ProgramType::Drum && pr.type != ProgramType::Keygroup)
            continue;
        bool const keys = pr.type == ProgramType::Keygroup;
        std::size_t const count = keys ? pr.keygroups.size() : pr.pads.size();
        for (std::size_t n = 0; n < count; ++n) {
            Pad& pad = keys ? static_cast<Pad&>(pr.keygroups[n]) : pr.pads[n];
            auto const key = padBusKey(l, pr.id, static_cast<unsigned>(keys ? (n | 0x8000u) : n));
            if (auto const b = padBuses.find(key); b != padBuses.end())
                padMasks[key] = b->second->rack.captureState(pad.fx);
        }
    }
    // Racks of the same program on other tracks take the written texts as their own.
    for (Program& pr : p.programs) {
        unsigned const l = ownTrack(pr.id);
        if (l == kNoTrack)
            continue;
        unsigned const mask = progMasks.count(progBusKey(l, pr.id)) ? progMasks[progBusKey(l, pr.id)] : 0u;
        for (auto const& [key, bus] : progBuses) {
            if ((key & 0xFFFFFFFFu) != pr.id || key == progBusKey(l, pr.id))
                continue;
            for (std::size_t i = 0; i < 4; ++i)
                if ((mask >> i & 1u) && bus->rack.inst[i] && bus->rack.ids[i] == pr.fx[i].id &&
                    !bus->rack.inst[i]->plugin->builtin)
                    bus->rack.own(i, pr.fx[i].state);
        }
        bool const keys = pr.type == ProgramType::Keygroup;
        for (auto const& [key, bus] : padBuses) {
            if (bus->programId != pr.id || bus->track == l)
                continue;
            auto const tag = static_cast<unsigned>(key & 0xFFFFu);
            bool const isKey = (tag & 0x8000u) != 0;
            std::size_t const n = tag & 0x7FFFu;
            if (isKey != keys || (keys ? n >= pr.keygroups.size() : n >= pr.pads.size() || n >= 128))
                continue;
            Pad const& pad = keys ? static_cast<Pad const&>(pr.keygroups[n]) : pr.pads[n];
            auto const mine = padMasks.find(padBusKey(l, pr.id, tag));
            bus->rack.knowState(pad.fx, mine == padMasks.end() ? 0u : mine->second);
        }
    }
    for (std::size_t i = 0; i < 128; ++i)
        if (chanBuses[i].active)
            chanBuses[i].rack.captureState(p.channels[i].fx);
    for (std::size_t i = 0; i < 8; ++i)
        subBuses[i].rack.captureState(p.buses[i].fx);
    for (std::size_t i = 0; i < 8; ++i)
        outBuses[i].rack.captureState(p.usbOuts[i].fx);
    for (std::size_t r = 0; r < 4; ++r)
        returnBuses[r].rack.captureState(p.returns[r].fx);
    mainRack.captureState(p.mainFx);
}

void Sampler::buildJobs() {
    jobs.clear();
    jobIndex.clear();
    jobsFlag = false;
    auto const jobOf = [this](std::uint32_t id) -> ProgJob& {
        auto const it = jobIndex.find(id);
        if (it != jobIndex.end())
            return jobs[it->second];
        jobIndex.emplace(id, jobs.size());
        ProgJob& j = jobs.emplace_back();
        j.programId = id;
        j.jobVoices.reserve(voices.size());
        return j;
    };
    for (PadBus* b : padOrder) {
        auto const pb = progBuses.find(progBusKey(b->track, b->programId));
        b->progBus = pb == progBuses.end() ? nullptr : pb->second.get();
        jobOf(b->programId).jobPads.push_back(b);
        jobsFlag = jobsFlag || b->rack.sidechainRank() != 1;
    }
    for (auto& [id, bus] : instBuses) {
        auto const first = progFirstTrack.find(id);
        unsigned const track = first == progFirstTrack.end() ? kNoTrack : first->second;
        bus->trackIndex = track < 128 ? static_cast<std::int8_t>(track) : std::int8_t{-1};
        auto const pb = progBuses.find(progBusKey(track, id));
        bus->dest = pb == progBuses.end() ? nullptr : &pb->second->buf;
        jobOf(id).jobInst = bus.get();
    }
    for (auto& [id, b] : progOrder) {
        jobOf(id).jobProgs.push_back(b);
        jobsFlag = jobsFlag || b->rack.sidechainRank() != 1;
    }
}

void Sampler::copyLevels(Project const& p) noexcept {
    for (std::size_t i = 0; i < 128; ++i) {
        ChanBus& c = chanBuses[i];
        MixChannel const& m = p.channels[i];
        c.level = m.level;
        c.pan = m.pan;
        std::copy(m.sends.begin(), m.sends.end(), c.sends);
    }
    for (std::size_t i = 0; i < 8; ++i) {
        subBuses[i].level = p.buses[i].level;
        subBuses[i].pan = p.buses[i].pan;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        returnBuses[i].level = p.returns[i].level;
        returnBuses[i].pan = p.returns[i].pan;
    }
    for (auto& [id, bus] : progOrder)
        for (Program const& pr : p.programs)
            if (pr.id == id) {
                bus->level = pr.level;
                bus->pan = pr.pan;
                break;
            }
    mainLevel = p.mainLevel;
    mainPan = p.mainPan;
}

void automateMixer(Sampler& engine, Project const& project, FxTargets const* targets, int trackIndex,
                   AutoEvent const& event) noexcept {
    if (event.p < 0x1000000u)
        return;
    unsigned const kind = std::min((event.p >> 18) & 63u, 30u);
    switch (kind) {
    case 15: case 16: case 17: case 20: case 22: case 24: case 29: case 30:
        engine.copyLevels(project);
        break;
    case 18: case 21: case 23: case 25: {
        QLinkSlot q;
        q.t = static_cast<std::uint8_t>(kind);
        q.pad = -1;
        q.trk = -1;
        q.idx = static_cast<std::uint8_t>((event.p >> 14) & 15u);
        q.fx = static_cast<std::uint8_t>((event.p >> 12) & 3u);
        q.set = static_cast<std::uint16_t>(event.p & 0xFFFu);
        qlink::Ctx ctx;
        ctx.project = const_cast<Project*>(&project);  // only read here
        ctx.track = trackIndex;
        ctx.targets = targets;
        FxParam const* param = qlink::fxParam(q, ctx);
        if (!param)
            break;
        double const value = fxFromTravel(*param, static_cast<double>(event.v));
        if (kind == 18 && trackIndex >= 0 && trackIndex < 128)
            engine.chanBuses[static_cast<std::size_t>(trackIndex)].rack.setNow(q.fx, param->id, value);
        else if (kind == 21 && q.idx < 8)
            engine.subBuses[q.idx].rack.setNow(q.fx, param->id, value);
        else if (kind == 23 && q.idx < 4 && q.fx < 2)
            engine.returnBuses[q.idx].rack.setNow(q.fx, param->id, value);
        else if (kind == 25)
            engine.mainRack.setNow(q.fx, param->id, value);
        break;
    }
    default: break;
    }
}

void Sampler::syncFx(Project const& p, double bpm) {
    if (bpm > 0)
        tempo = bpm;
    fxCtx.rate = static_cast<float>(rate);
    fxCtx.tempo = tempo;
    fxCtx.buses = &scBuses;
    fxCtx.cache = &fxCache;
    if (pendingFor != &p)
        pendingPlan = planBuses(p);
    pendingFor = nullptr;
    bool const same = pendingPlan.pairs == appliedPlan.pairs && pendingPlan.trackIds == appliedPlan.trackIds &&
                      pendingPlan.used == appliedPlan.used && pendingPlan.flexSel == appliedPlan.flexSel;
    if (!same || trackIndex.size() != appliedPlan.trackIds.size()) {
        appliedPlan = pendingPlan;
        trackIndex.clear();
        progFirstTrack.clear();
        liveKeys.clear();
        for (auto const& [id, ti] : appliedPlan.trackIds)
            trackIndex.emplace(id, ti);
        for (auto const& [id, ti] : appliedPlan.progTracks)
            progFirstTrack.emplace(id, ti);
        for (auto const& [track, id] : appliedPlan.pairs)
            liveKeys.insert(progBusKey(track, id));
    }
    BusPlan const& plan = appliedPlan;
    flexTracks = p.flexTarget == 1;

    // Which track indexes play each program.
    std::map<std::uint32_t, std::vector<std::uint8_t>> playedOn;
    for (auto const& [track, id] : plan.pairs)
        playedOn[id].push_back(track);
    for (auto& [key, bus] : padBuses)
        bus->seen = false;
    for (auto& [key, bus] : progBuses)
        bus->seen = false;
    for (auto& [id, bus] : instBuses)
        bus->seen = false;
    usesMultiOut = false;
    for (Program const& pr : p.programs) {
        if (pr.type == ProgramType::Plugin)
            syncInstrument(pr);
        if (pr.type == ProgramType::Midi)
            continue;
        auto const list = playedOn.find(pr.id);
        if (list == playedOn.end())
            continue;
        for (std::uint8_t t : list->second) {
            std::unique_ptr<ProgBus>& bus = progBuses[progBusKey(t, pr.id)];
            if (!bus)
                bus = std::make_unique<ProgBus>();
            bus->track = t;
            bus->seen = true;
            bus->level = pr.level;
            bus->pan = pr.pan;
            std::copy(pr.sends.begin(), pr.sends.end(), bus->sends);
            bus->rack.sync(pr.fx, fxCtx);
        }
        if (pr.type == ProgramType::Plugin)
            continue;
        bool const keys = pr.type == ProgramType::Keygroup;
        std::size_t const count = keys ? pr.keygroups.size() : pr.pads.size();
        for (std::size_t n = 0; n < count; ++n) {
            Pad const& pad = keys ? static_cast<Pad const&>(pr.keygroups[n]) : pr.pads[n];
            if (pad.outDest == 2 && pad.outSub != 0)
                usesMultiOut = true;
            bool needed = pad.outDest != 0;
            for (FxSlot const& slot : pad.fx)
                needed = needed || !slot.id.empty();
            for (float send : pad.sends)
                needed = needed || send > 0.0f;
            if (!needed)
                continue;
            auto const tag = static_cast<unsigned>(keys ? (n | 0x8000u) : n);
            for (std::uint8_t t : list->second) {
                std::unique_ptr<PadBus>& bus = padBuses[padBusKey(t, pr.id, tag)];
                if (!bus)
                    bus = std::make_unique<PadBus>();
                bus->seen = true;
                bus->programId = pr.id;
                bus->track = t;
                bus->pad = keys ? -1 : static_cast<std::int32_t>(n);
                bus->outDest = pad.outDest;
                bus->outSub = pad.outSub;
                bus->outBits = pad.outBits;
                bus->level = pad.level;
                bus->pan = pad.pan;
                std::copy(pad.sends.begin(), pad.sends.end(), bus->sends);
                bus->rack.sync(pad.fx, fxCtx);
            }
        }
    }
    // Removed buses go; their racks' instances are handed over to the audio side first.
    std::erase_if(padBuses, [this](auto const& kv) {
        if (!kv.second->seen)
            kv.second->rack.retireAll(fxCache.retired);
        return !kv.second->seen;
    });
    std::erase_if(progBuses, [this](auto const& kv) {
        if (!kv.second->seen)
            kv.second->rack.retireAll(fxCache.retired);
        return !kv.second->seen;
    });
    std::erase_if(instBuses, [this](auto const& kv) {
        if (!kv.second->seen && kv.second->inst)
            instRetired.push_back(std::move(kv.second->inst));
        return !kv.second->seen;
    });

    for (std::size_t i = 0; i < 128; ++i) {
        ChanBus& c = chanBuses[i];
        MixChannel const& m = p.channels[i];
        if (plan.used[i]) {
            c.active = true;
            c.level = m.level;
            c.pan = m.pan;
            std::copy(m.sends.begin(), m.sends.end(), c.sends);
            c.outDest = m.outDest;
            c.outSub = m.outSub;
            c.outBits = m.outBits;
            c.flex = flexTracks && plan.flexSel[i];
            if (c.outDest == 2 && c.outSub != 0)
                usesMultiOut = true;
            c.rack.sync(m.fx, fxCtx);
        } else if (c.active) {
            c.rack.retireAll(fxCache.retired);
            c.rack.silence = 0;
            c.active = false;
            c.meters[0] = c.meters[1] = c.sides[0] = c.sides[1] = LevelMeter{};
            c.buf.touched = true;
            c.buf.clear();
        }
    }

    // Solo of submixes and returns: a return soloed into a submix keeps that submix open.
    bool anySolo = false;
    for (MixBus const& b : p.buses)
        anySolo = anySolo || b.solo;
    for (FxReturn const& r : p.returns)
        anySolo = anySolo || r.solo;
    std::array<bool, 8> fedBySolo{};
    for (FxReturn const& r : p.returns)
        if (r.solo && !r.mute && r.outDest == 1 && r.outSub < 8)
            fedBySolo[r.outSub] = true;
    for (std::size_t i = 0; i < 8; ++i) {
        SubBus& b = subBuses[i];
        MixBus const& m = p.buses[i];
        b.level = m.level;
        b.pan = m.pan;
        b.outSub = m.outSub;
        b.outBits = m.outBits;
        b.muted = m.mute || (anySolo && !m.solo && !fedBySolo[i]);
        if (m.outSub != 0)
            usesMultiOut = true;
        b.rack.sync(m.fx, fxCtx);
        b.flexFed = false;
    }
    for (auto& [key, bus] : padBuses) {
        bus->flexOut = false;
        if (!flexTracks || bus->track >= 128 || !plan.flexSel[bus->track])
            continue;
        if (bus->outDest == 1 && bus->outSub < 8)
            subBuses[bus->outSub].flexFed = true;
        else if (bus->outDest == 2)
            bus->flexOut = bus->outSub == 0 && bus->outBits == 3;
    }
    for (ChanBus const& c : chanBuses)
        if (c.active && c.flex && c.outDest == 1 && c.outSub < 8)
            subBuses[c.outSub].flexFed = true;
    for (std::size_t i = 0; i < 8; ++i) {
        outBuses[i].level = p.usbOuts[i].level;
        outBuses[i].pan = p.usbOuts[i].pan;
        outBuses[i].rack.sync(p.usbOuts[i].fx, fxCtx);
    }
    for (std::size_t i = 0; i < 4; ++i) {
        ReturnBus& r = returnBuses[i];
        FxReturn const& m = p.returns[i];
        r.rack.sync(m.fx, fxCtx);
        r.level = m.level;
        r.pan = m.pan;
        bool const intoSoloed = m.outDest == 1 && m.outSub < 8 && p.buses[m.outSub].solo;
        r.muted = m.mute || (anySolo && !m.solo && !intoSoloed);
        r.destKind = m.outDest == 1 ? 1 : 2;
        r.destSub = m.outSub;
        r.destBits = m.outBits;
        if (r.destKind == 2 && m.outSub != 0)
            usesMultiOut = true;
    }
    mainRack.sync(p.mainFx, fxCtx);
    mainLevel = p.mainLevel;
    mainPan = p.mainPan;

    // Side-chain senders before plain racks, plain racks before receivers.
    padOrder.clear();
    for (auto& [key, bus] : padBuses)
        padOrder.push_back(bus.get());
    progOrder.clear();
    for (auto& [key, bus] : progBuses)
        progOrder.emplace_back(static_cast<std::uint32_t>(key & 0xFFFFFFFFu), bus.get());
    std::stable_sort(padOrder.begin(), padOrder.end(),
                     [](PadBus const* a, PadBus const* b) { return a->rack.sidechainRank() < b->rack.sidechainRank(); });
    std::stable_sort(progOrder.begin(), progOrder.end(), [](auto const& a, auto const& b) {
        return a.second->rack.sidechainRank() < b.second->rack.sidechainRank();
    });
    if (compRate != rate) {
        mainComp.prepare(rate);
        compRate = rate;
    }
    if (flex.rate != rate)
        flex.setRate(rate);
    flex.resetRunning();
    buildJobs();
    reroute();
    fxCache.finish();
    retireToAudio();
    sampleIndexCache.fill({0, 0});
    beep.remaining = 0;
}

// --- mute view ------------------------------------------------------------------------

void Sampler::refreshProgramTable() noexcept {
    anyTrackSolo = false;
    anyProgSolo = false;
    if (sequence)
        for (Track const& t : sequence->tracks)
            anyTrackSolo = anyTrackSolo || t.solo;
    progStateCount = 0;
    if (!project)
        return;
    for (Program const& pr : project->programs)
        anyProgSolo = anyProgSolo || pr.solo;
    for (Program const& pr : project->programs) {
        if (progStateCount == progStates.size())
            break;
        ProgState& st = progStates[progStateCount++];
        st.programId = pr.id;
        st.program = &pr;
        st.anyPadSolo = false;
        if (pr.type == ProgramType::Drum)
            for (Pad const& pad : pr.pads)
                st.anyPadSolo = st.anyPadSolo || pad.solo;
        st.muted = pr.mute || (anyProgSolo && !pr.solo);
    }
}

Sampler::VoiceRoute Sampler::routeOf(Voice const& v) noexcept {
    VoiceRoute route{&mainBuf, -1};
    if (v.programId == 0)
        return route;
    bool onBus = true;
    if (auto const p = padBuses.find(padBusKey(v.channel, v.programId, v.tag)); p != padBuses.end()) {
        route.buf = &p->second->buf;
    } else if (auto const q = progBuses.find(progBusKey(v.channel, v.programId)); q != progBuses.end()) {
        route.buf = &q->second->buf;
    } else {
        route.buf = &channelOrMain(v.channel);
        onBus = false;
    }
    if (onBus)
        if (auto const j = jobIndex.find(v.programId); j != jobIndex.end())
            route.job = static_cast<std::int32_t>(j->second);
    return route;
}

void Sampler::reroute() noexcept {
    for (std::size_t i = 0; i < voices.size(); ++i)
        routes[i] = voices[i].active ? routeOf(voices[i]) : VoiceRoute{};
}

bool Sampler::muted(Voice& v) noexcept {
    if (v.owner == Voice::kNoOwner)
        return false;
    if (sequence && muteType != kMuteEvents) {
        Track const* found = nullptr;
        for (Track const& t : sequence->tracks)
            if (t.id == v.owner) {
                found = &t;
                break;
            }
        if (found) {
            if (found->mute) {
                v.mutedLatch = true;
                return true;
            }
            if (anyTrackSolo) {
                v.mutedLatch = !found->solo;
                if (!found->solo)
                    return true;
            } else {
                v.mutedLatch = false;
            }
        } else if (v.mutedLatch) {
            return true;  // its track left the sequence: the last decision stands
        }
    }
    if (!project || v.programId == 0)
        return false;
    for (std::uint64_t i = 0; i < progStateCount; ++i) {
        ProgState const& st = progStates[i];
        if (st.programId != v.programId)
            continue;
        if (st.muted)
            return true;
        if (!st.program || st.program->type != ProgramType::Drum || v.tag > 127)
            return false;
        Pad const& pad = st.program->pads[v.tag];
        return pad.mute || (st.anyPadSolo && !pad.solo);
    }
    for (Program const& pr : project->programs) {  // past the table's 64 programs
        if (pr.id != v.programId)
            continue;
        if (pr.mute || (anyProgSolo && !pr.solo))
            return true;
        if (pr.type != ProgramType::Drum || v.tag > 127)
            return false;
        Pad const& pad = pr.pads[v.tag];
        if (pad.mute)
            return true;
        for (Pad const& other : pr.pads)
            if (other.solo)
                return !pad.solo;
        return false;
    }
    return false;
}

// --- notes ----------------------------------------------------------------------------

void Sampler::noteOn(Track const& track, Program const* program, NoteEvent const& event) noexcept {
    if (!program)
        return;
    if (project && sequence) {
        bool inside = false;
        for (Track const& t : sequence->tracks)
            inside = inside || &t == &track;
        if (!inside)
            for (Sequence const& s : project->sequences) {
                bool found = false;
                for (Track const& t : s.tracks)
                    found = found || &t == &track;
                if (found) {
                    sequence = &s;
                    anyTrackSolo = false;
                    for (Track const& t : s.tracks)
                        anyTrackSolo = anyTrackSolo || t.solo;
                    break;
                }
            }
    }
    if (program->type == ProgramType::Midi || track.type == 2)
        return;
    if (program->type == ProgramType::Drum) {
        ++noteSerial;
        if (event.n > 127)
            return;
        Pad const& pad = program->pads[event.n];
        playPad(track.id, program, pad, event, false, false, -1);
        for (std::int16_t s : pad.plays) {
            if (s < 0 || s > 127 || s == event.n)
                continue;
            NoteEvent e;
            e.t = event.t;
            e.v = event.v;
            e.d = event.d;
            e.n = static_cast<std::uint16_t>(s);
            playPad(track.id, program, program->pads[static_cast<std::size_t>(s)], e, false, false, -1);
        }
    } else if (program->type == ProgramType::Keygroup) {
        ++noteSerial;
        playKeygroups(track.id, program, event, false);
    } else if (program->type == ProgramType::Plugin) {
        auto const b = instBuses.find(program->id);
        if (b == instBuses.end() || !b->second->inst || instNotes.size() >= kInstNotesMax)
            return;
        InstBus& bus = *b->second;
        bus.inst->noteOn(event.n, static_cast<float>(event.v) / 127.0f, eventFrame);
        instNotes.push_back({track.id, program->id, event.n});
        bool inSequence = false;
        if (sequence)
            for (Track const& t : sequence->tracks)
                inSequence = inSequence || t.id == track.id;
        if (!inSequence)
            bus.stickyMuted = false;  // played from outside the sequence: heard
    }
}

void Sampler::noteOff(Track const& track, Program const* program, unsigned short note) noexcept {
    for (std::size_t i = 0; i < instNotes.size(); ++i)
        if (instNotes[i].trackId == track.id && instNotes[i].note == note) {
            std::uint32_t const id = instNotes[i].programId;
            instNotes[i] = instNotes.back();
            instNotes.pop_back();
            if (auto const b = instBuses.find(id); b != instBuses.end() && b->second->inst)
                b->second->inst->noteOff(note, eventFrame);
            break;
        }
    release(track.id, note);
    if (program && program->type == ProgramType::Drum && note <= 127)
        for (std::int16_t s : program->pads[note].plays)
            if (s >= 0 && s != note)
                release(track.id, static_cast<unsigned short>(s));
}

void Sampler::release(std::uint32_t owner, unsigned short note) noexcept {
    auto const at = static_cast<std::int32_t>(eventFrame);
    for (Voice& v : voices) {
        if (!v.active || v.owner != owner || v.note != note)
            continue;
        if (at < v.startDelay)
            continue;  // starts later in this block
        if (at > 0) {
            if (v.keyUpAt < 0 || at < v.keyUpAt)
                v.keyUpAt = at;
        } else {
            v.held = false;
            if (v.trigger == 2)
                v.release();
        }
    }
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        if (waiting[i].owner != owner || waiting[i].event.n != note)
            continue;
        Waiting const w = waiting[i];
        // Removing keeps the order of the others; the copy keeps the event alive.
        std::erase_if(waiting, [&](Waiting const& x) {
            return x.owner == owner && x.event.n == note && x.serial == w.serial;
        });
        // The program as the current copy has it; one deleted since the press plays nothing.
        Program const* program = project ? project->findProgram(w.programId) : nullptr;
        cycleOverride = w.cycle;
        if (program && program->type == ProgramType::Drum && note <= 127)
            playPad(owner, program, program->pads[note], w.event, true, false, -1);
        else if (program && program->type == ProgramType::Keygroup)
            playKeygroups(owner, program, w.event, true);
        cycleOverride = -1;
        break;
    }
}

void Sampler::choke(Voice& v) const noexcept {
    auto const at = static_cast<std::int32_t>(eventFrame);
    if (at == 0) {
        v.chokeAt = -1;
        if (v.fadeLeft < 0) {
            v.fadeLeft = static_cast<std::int32_t>(kChokeFrames);
            v.fadeLen = static_cast<std::int32_t>(kChokeFrames);
        }
    } else if (v.fadeLeft < 0 && (v.chokeAt < 0 || at < v.chokeAt)) {
        v.chokeAt = at;
        v.chokeLen = kChokeFrames;
    }
}

int Sampler::chooseSlot() const noexcept {
    int dying = -1, oldest = -1;
    for (std::size_t i = 0; i < voices.size(); ++i) {
        Voice const& v = voices[i];
        if (!v.active)
            return static_cast<int>(i);
        bool const isDying =
            v.ampEnv.stage == AmpEnv::Release || v.fadeLeft >= 0 || v.chokeAt >= 0 || v.releaseAt >= 0;
        if (isDying && (dying < 0 || v.serial < voices[static_cast<std::size_t>(dying)].serial))
            dying = static_cast<int>(i);
        if (oldest < 0 || v.serial < voices[static_cast<std::size_t>(oldest)].serial)
            oldest = static_cast<int>(i);
    }
    return dying >= 0 ? dying : oldest;
}

void Sampler::limitPolyphony(std::uint32_t owner, std::uint32_t programId, int limit, bool sameNote,
                             unsigned short note, std::uint16_t tag) noexcept {
    auto const matches = [&](Voice const& v) {
        return v.owner == owner && v.programId == programId && (!sameNote || (v.note == note && v.tag == tag));
    };
    for (;;) {
        voiceScratch.clear();
        for (Voice const& v : voices)
            if (v.live() && matches(v) &&
                std::find(voiceScratch.begin(), voiceScratch.end(), v.serial) == voiceScratch.end())
                voiceScratch.push_back(v.serial);
        if (static_cast<int>(voiceScratch.size()) < limit || voiceScratch.empty())
            return;
        std::uint64_t const oldest = *std::min_element(voiceScratch.begin(), voiceScratch.end());
        for (Voice& v : voices)
            if (v.active && matches(v) && v.serial == oldest)
                choke(v);
    }
}

Sample const* Sampler::findSample(std::uint32_t id) noexcept {
    if (!project || id == 0)
        return nullptr;
    auto& slot = sampleIndexCache[id % 128];
    auto const& list = project->samples;
    if (slot.first == id && slot.second < list.size() && list[slot.second].id == id)
        return &list[slot.second];
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].id == id) {
            slot = {id, i};
            return &list[i];
        }
    return nullptr;
}

void Sampler::playPad(std::uint32_t owner, Program const* program, Pad const& pad, NoteEvent const& event,
                      bool fromRelease, bool keygroup, int index) noexcept {
    if (!program || pad.layers.empty())
        return;
    auto const tag = static_cast<std::uint16_t>(keygroup ? (index | 0x8000) : event.n);
    std::uint32_t const pid = program->id;
    if (fromRelease && keygroup && pad.trig != 1)
        return;
    if (pad.trig == 1 && !fromRelease) {
        if (keygroup && pad.lplay == 1)
            noteCycleFlag = true;
        if (waiting.size() < static_cast<std::size_t>(kWaitingMax)) {
            waiting.push_back(Waiting{owner, pid, event, noteSerial,
                                      static_cast<std::uint32_t>(noteCycle[event.n % 256])});
            // The engine never reads the kept record; holding it could make a
            // later erase here free the last copy on the audio thread.
            waiting.back().event.x = SharedText{};
        }
        return;
    }
    if (pad.trig == 3) {
        bool found = false;
        for (Voice& v : voices)
            if (v.live() && v.owner == owner && v.programId == pid && v.note == event.n && v.tag == tag) {
                found = true;
                if (eventFrame == 0) {
                    v.releaseAt = -1;
                    v.release();
                } else {
                    v.releaseAt = static_cast<std::int32_t>(eventFrame);
                }
            }
        if (found)
            return;
    }
    if (pad.mg != 0)
        for (Voice& v : voices)
            if (v.active && v.owner == owner && v.programId == pid && v.muteGroup == pad.mg && v.note != event.n)
                choke(v);
    for (std::int16_t t : pad.cuts)
        if (t >= 0)
            for (Voice& v : voices)
                if (v.active && v.owner == owner && v.programId == pid && v.note == t)
                    choke(v);

    // Candidate layers.
    std::array<Layer const*, kMaxLayers> cand{};
    std::array<SampleAudio const*, kMaxLayers> candAudio{};
    int count = 0;
    for (Layer const& l : pad.layers) {
        if (count == kMaxLayers)
            break;
        if (event.v < l.velLow || event.v > l.velHigh)
            continue;
        auto const it = pool ? pool->find(l.sample) : AudioPool::Map::const_iterator{};
        if (!pool || it == pool->end() || !it->second)
            continue;
        cand[static_cast<std::size_t>(count)] = &l;
        candAudio[static_cast<std::size_t>(count)] = it->second.get();
        ++count;
    }
    if (count == 0)
        return;
    int first = 0, last = count;
    if (count >= 2 && pad.lplay != 0) {
        int kept = 0;
        if (pad.lplay == 1) {
            std::int64_t c;
            if (!keygroup) {
                c = noteCycle[event.n % 256]++;
            } else if (fromRelease && cycleOverride >= 0) {
                c = cycleOverride;
            } else {
                c = noteCycle[event.n % 256];
                if (!fromRelease)
                    noteCycleFlag = true;
            }
            kept = static_cast<int>(((c % count) + count) % count);
        } else {
            rng = rng * 1664525u + 1013904223u;
            kept = static_cast<int>((rng >> 8) % static_cast<std::uint32_t>(count));
        }
        first = kept;
        last = kept + 1;
    }
    if (pad.polyphony > 0)
        limitPolyphony(owner, pid, pad.polyphony, true, event.n, tag);
    if (program->type == ProgramType::Drum && program->voices > 0)
        limitPolyphony(owner, pid, program->voices, false, 0, 0);
    float tune = event.tu;
    if (program->type == ProgramType::Drum && (program->tune != 0 || program->fine != 0))
        tune = (event.tu == -1000.0f ? 0.0f : event.tu) + static_cast<float>(program->tune) +
               static_cast<float>(program->fine) / 100.0f;
    std::uint64_t const serial = ++voiceSerial;

    for (int k = first; k < last; ++k) {
        Layer const& layer = *cand[static_cast<std::size_t>(k)];
        SampleAudio const& audio = *candAudio[static_cast<std::size_t>(k)];
        Sample const* sample = findSample(layer.sample);
        std::uint64_t const frames = audio.frames();
        PlayRegion region;
        if (layer.sliceN >= 0) {
            if (!sample || static_cast<std::size_t>(layer.sliceN) >= sample->slices.size())
                continue;
            region = sliceRegion(*sample, layer.sliceN, frames);
            if (region.start >= region.end && region.end != 0)
                continue;
        } else {
            region = layerRegion(layer, sample, frames);
        }
        if (event.sl >= 0) {
            auto const s = static_cast<std::size_t>(event.sl);
            std::vector<std::uint64_t> const* pts = &layer.slicePts;
            if (pts->empty() && sample && !sample->slices.empty()) {
                if (s >= sample->slices.size())
                    continue;
                region = sliceRegion(*sample, event.sl, frames);
                if (region.start >= region.end && region.end != 0)
                    continue;
                pts = nullptr;
            } else if (pts->empty() && !audio.slicChunk) {
                pts = &audio.fileSliceStarts;  // a "slic" chunk's points are the sample's own, now gone
            }
            if (pts && s < pts->size()) {
                region = PlayRegion{};
                region.start = std::min(frames, (*pts)[s]);
                region.end = s + 1 < pts->size() ? std::min((*pts)[s + 1], frames)
                                                 : (layer.sliceEnd ? std::min(layer.sliceEnd, frames) : frames);
                region.loopStart = region.start;
            }
        }
        int const slot = chooseSlot();
        if (slot < 0)
            return;
        Voice& v = voices[static_cast<std::size_t>(slot)];
        auto const ti = trackIndex.find(owner);
        std::uint8_t track = kNoTrack;
        if (ti != trackIndex.end() && liveKeys.count(progBusKey(ti->second, pid)))
            track = ti->second;
        else if (auto const ft = progFirstTrack.find(pid); ft != progFirstTrack.end())
            track = ft->second;
        bool const padBus = padBuses.count(padBusKey(track, pid, tag)) != 0;
        int pitchNote = 60;
        if (keygroup) {
            if (layer.ktrk) {
                int const root = layer.root >= 0 ? layer.root : (sample ? sample->root : 60);
                pitchNote = event.n - root + 60;
            }
            pitchNote += program->transpose;
        }
        WarpPlay warp;
        WarpPlay const* warpArg = nullptr;
        if (!keygroup && pad.warp) {
            double ratio = pad.stretch / 100.0;
            if (pad.warpSync && pad.sampleBpm > 20.0 && tempo > 0.0)
                ratio *= pad.sampleBpm / tempo;
            warp.ratio = std::clamp(ratio, 0.125, 8.0);
            warp.pitchMode = pad.warpAlgo != 8;
            warp.bpmSync = pad.warpSync;
            warp.stretch = pad.stretch;
            warp.sampleBpm = pad.sampleBpm;
            if (!warp.pitchMode)
                for (auto const& unit : warpPool)
                    if (!unit->inUse) {
                        warp.stretcher = unit.get();
                        break;
                    }
            warpArg = &warp;
        }
        LoopMode const mode = layer.lov ? layer.llm : region.loopMode;
        if (!v.startLayer(audio, layer, pad, event.v, pitchNote, rate, event.n, pid, serial, region, mode, padBus,
                     tune, event.co, event.at, event.de, warpArg))
            continue;
        v.startDelay = static_cast<std::int32_t>(eventFrame);
        v.channel = track;
        v.owner = owner;
        v.mutedLatch = false;
        if (pid == bendProgram && bendSemitones != 0.0) {
            v.pitchOffset = bendSemitones;
            v.step = v.rateRatio * std::exp2((v.pitchOffset + v.pitch) / 12.0);
        }
        v.tag = tag;
        v.muteGain = v.muteTarget = muted(v) ? 0.0f : 1.0f;
        routes[static_cast<std::size_t>(slot)] = routeOf(v);
        voiceStarts.fetch_add(1, std::memory_order_relaxed);
    }
}

void Sampler::auditionRegion(std::uint32_t sampleId, PlayRegion const& region, bool hold, bool reverse,
                             float level) noexcept {
    stopAudition();
    auto const it = pool ? pool->find(sampleId) : AudioPool::Map::const_iterator{};
    if (!pool || it == pool->end() || !it->second)
        return;
    auditionPad_.trig = hold ? 2 : 0;
    auditionLayer_.sample = sampleId;
    auditionLayer_.gain = level;
    auditionLayer_.rev = reverse;
    int const slot = chooseSlot();
    if (slot < 0)
        return;
    Voice& v = voices[static_cast<std::size_t>(slot)];
    if (!v.startLayer(*it->second, auditionLayer_, auditionPad_, 127, 60, rate, 0, 0, ++voiceSerial, region,
                      region.loopMode, false, -1000.0f, -1.0f, -1.0f, -1.0f, nullptr))
        return;
    v.channel = kNoTrack;
    v.owner = Voice::kNoOwner;
    v.mutedLatch = false;
    routes[static_cast<std::size_t>(slot)] = routeOf(v);
    voiceStarts.fetch_add(1, std::memory_order_relaxed);
}

void Sampler::stopAudition() noexcept {
    for (Voice& v : voices)
        if (v.active && v.owner == Voice::kNoOwner && v.fadeLeft < 0) {
            v.fadeLeft = static_cast<std::int32_t>(kChokeFrames);
            v.fadeLen = static_cast<std::int32_t>(kChokeFrames);
        }
}

void Sampler::setAuditionLevel(float level) noexcept {
    for (Voice& v : voices)
        if (v.active && v.owner == Voice::kNoOwner)
            v.gain = level;
}

void Sampler::killAudition() noexcept {
    for (Voice& v : voices)
        if (v.owner == Voice::kNoOwner && v.active) {
            v.audio = nullptr;
            v.active = false;
            v.releaseStretcher();
        }
}

void Sampler::playKeygroups(std::uint32_t owner, Program const* program, NoteEvent const& event, bool fromRelease) noexcept {
    if (!program)
        return;
    std::uint32_t const pid = program->id;
    int previous = -1;
    if (program->mono) {
        Voice* newest = nullptr;
        for (Voice& v : voices)
            if (v.live() && v.owner == owner && v.programId == pid && (!newest || v.serial > newest->serial))
                newest = &v;
        if (newest) {
            int const c = newest->note;
            if (program->legato) {
                std::uint64_t const s = newest->serial;
                for (Voice& v : voices) {
                    if (!v.active || v.owner != owner || v.programId != pid)
                        continue;
                    if (v.serial != s && !(v.live() && v.note == c))
                        continue;
                    v.note = event.n;
                    v.targetPitch += static_cast<double>(event.n) - c;
                    if (program->glide <= 0.0f) {
                        v.glideStep = 0.0;
                        v.pitch = v.targetPitch;
                        v.step = v.rateRatio * std::exp2((v.pitch + v.pitchOffset) / 12.0);
                    } else {
                        v.glideStep = (v.targetPitch - v.pitch) / (v.outRate * static_cast<double>(program->glide));
                    }
                }
                return;
            }
            previous = c;
        }
        for (Voice& v : voices)
            if (v.active && v.owner == owner && v.programId == pid)
                choke(v);
    }
    std::uint64_t const before = voiceSerial;
    noteCycleFlag = false;
    for (std::size_t i = 0; i < program->keygroups.size(); ++i) {
        Keygroup const& kg = program->keygroups[i];
        if (kg.lo <= event.n && event.n <= kg.hi)
            playPad(owner, program, kg, event, fromRelease, true, static_cast<int>(i));
    }
    if (noteCycleFlag)
        ++noteCycle[event.n % 256];
    double const g = program->glide;
    if (program->mono && previous >= 0 && g > 0.0 && previous != event.n)
        for (Voice& v : voices)
            if (v.active && v.owner == owner && v.serial > before) {
                v.pitch = v.targetPitch + (previous - static_cast<int>(event.n));
                v.glideStep = (static_cast<double>(event.n) - previous) / (v.outRate * g);
                v.step = v.rateRatio * std::exp2((v.pitch + v.pitchOffset) / 12.0);
            }
}

// --- rendering --------------------------------------------------------------------------

void Sampler::runFlex(float* left, float* right, int frames) noexcept {
    if (flex.ring.empty())
        return;  // not sized by a sync yet
    flex.timeCorrect.store(flexSwitch[0].load(std::memory_order_relaxed), std::memory_order_relaxed);
    flex.loop.store(flexSwitch[1].load(std::memory_order_relaxed), std::memory_order_relaxed);
    flex.mix.store(flexAmount.load(std::memory_order_relaxed), std::memory_order_relaxed);
    int const slot = flexSlot[0].load(std::memory_order_relaxed);
    if (slot != flexSlotSeen_[0]) {
        flexSlotSeen_[0] = slot;
        flex.requested.store(slot, std::memory_order_relaxed);
    }
    flex.process(left, right, frames, tempo, playing, songBeats);
}

void Sampler::runMainInserts(float* left, float* right, int frames) noexcept {
    // The main rack always counts its input as live.
    mainRack.process(left, right, frames, fxCtx, true);
}

int Sampler::stepBegin(Voice& v, int frames, int& offset, float& gainLeft, float& gainRight) noexcept {
    v.muteTarget = muted(v) ? 0.0f : 1.0f;
    if (v.warpSync && (v.warpResample || v.stretcher)) {
        double ratio = v.warpStretch / 100.0;
        if (v.warpBpm > 20.0 && tempo > 0.0)
            ratio *= v.warpBpm / tempo;
        ratio = std::clamp(ratio, 0.125, 8.0);
        if (ratio != v.warpRatio) {
            v.warpRatio = ratio;
            if (v.stretcher) {
                v.step = v.baseRatio / ratio;
            } else {
                v.rateRatio = v.baseRatio / ratio;
                v.step = std::exp2((v.pitch + v.pitchOffset) / 12.0) * v.rateRatio;
            }
        }
    }
    offset = 0;
    if (!v.active)
        return 0;
    if (v.startDelay > 0) {
        offset = std::min(v.startDelay, frames);
        v.startDelay -= offset;
        for (std::int32_t* at : {&v.keyUpAt, &v.chokeAt, &v.releaseAt})
            if (*at >= 0)
                *at = std::max(0, *at - offset);
    }
    int const remaining = frames - offset;
    if (remaining <= 0)
        return 0;
    if (v.showFrames > 0)
        v.showFrames -= std::min(remaining, v.showFrames);
    gainLeft = v.pan <= 0.0f ? v.gain : (1.0f - v.pan) * v.gain;
    gainRight = v.pan >= 0.0f ? v.gain : v.gain * (v.pan + 1.0f);
    return remaining;
}

void Sampler::stepEnd(Voice& v, Buf& buf, int done) noexcept {
    if (done >= 0)
        for (std::int32_t* at : {&v.keyUpAt, &v.chokeAt, &v.releaseAt})
            if (*at >= 0)
                *at = std::max(0, *at - done);
    buf.touched = true;
    float const p = v.peak;
    v.peak = 0.0f;
    if (v.programId == shownProgram && v.tag < 128)
        padPeaks[v.tag] = std::max(padPeaks[v.tag], p);
}

void Sampler::voiceStep(Voice& v, Buf& buf, int frames) noexcept {
    std::pair<Voice*, Buf*> const one{&v, &buf};
    voiceSteps(&one, 1, frames);
}

void Sampler::voiceSteps(std::pair<Voice*, Buf*> const* list, std::size_t count, int frames) noexcept {
    frames = std::clamp(frames, 0, kBlock);
    VoiceBatchItem items[kVoiceWindow];
    Buf* bufs[kVoiceWindow];
    int n = 0;
    auto const flush = [&] {
        renderVoices(items, n);
        for (int k = 0; k < n; ++k)
            stepEnd(*items[k].voice, *bufs[k], items[k].done);
        n = 0;
    };
    for (std::size_t i = 0; i < count; ++i) {
        Voice& v = *list[i].first;
        Buf& buf = *list[i].second;
        int offset = 0;
        float gl = 1.0f, gr = 1.0f;
        int const remaining = stepBegin(v, frames, offset, gl, gr);
        if (remaining <= 0) {
            stepEnd(v, buf, -1);
            continue;
        }
        float* const l = buf.l + offset;
        float* const r = buf.r + offset;
        if (voicesByFrames) {
            int const done = v.stretcher ? stretchStep(v, l, r, remaining, gl, gr) : v.renderFrames(l, r, remaining, gl, gr);
            stepEnd(v, buf, done);
            continue;
        }
        items[n] = VoiceBatchItem{&v, l, r, remaining, gl, gr, 0};
        bufs[n] = &buf;
        if (++n == kVoiceWindow)
            flush();
    }
    if (n > 0)
        flush();
}

int Sampler::stretchStep(Voice& v, float* l, float* r, int remaining, float gl, float gr) noexcept {
    WarpStretch& unit = *v.stretcher;
    int done = 0;
    while (v.active && done < remaining) {
        int const h = std::min(remaining - done, kBlock);
        double const in = h / v.warpRatio + v.warpCarry;
        int const n = std::min(static_cast<int>(in), WarpStretch::kInputFrames);
        v.warpCarry = in - n;
        bool const wasIn = !v.exhausted;
        v.readIn(unit.inputs, n);
        if (wasIn && v.exhausted)
            v.drainFrames = unit.drainFrames(v.warpRatio);
        unit.process(n, h);
        float const* outL = unit.outputs[0].data();
        float const* outR = unit.outputs[1].data();
        done += voicesByFrames ? v.emitFrames(l, r, done, outL, outR, h, gl, gr)
                               : v.emitRun(l, r, done, outL, outR, h, gl, gr);
        if (v.active && v.exhausted) {
            v.drainFrames -= h;
            if (v.drainFrames < 1)
                v.active = false;
        }
    }
    if (!v.active) {
        unit.inUse = false;  // back to the pool at once
        v.stretcher = nullptr;
    }
    return done;
}

void Sampler::runJob(void* engine, int index) noexcept {
    auto& self = *static_cast<Sampler*>(engine);
    self.jobRun(self.jobs[static_cast<std::size_t>(index)], self.jobFrames);
}

void Sampler::jobRun(ProgJob& job, int frames) noexcept {
    int const core = res::tCore;
    bool const timed = core >= 0;
    auto const t0 = timed ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    voiceSteps(job.jobVoices.data(), job.jobVoices.size(), frames);
    auto const t1 = timed ? std::chrono::steady_clock::now() : t0;
    for (PadBus* b : job.jobPads)
        padStep(*b, frames);
    auto const t2 = timed ? std::chrono::steady_clock::now() : t0;
    if (job.jobInst)
        instStep(*job.jobInst, job.programId, frames);
    auto const t3 = timed ? std::chrono::steady_clock::now() : t0;
    for (ProgBus* b : job.jobProgs)
        progStep(*b, frames);
    if (timed && core < AudioLoad::kCores) {
        AudioLoad& load = res::audio();
        load.pass[core][AudioLoad::Samples] += std::chrono::duration<double>(t1 - t0).count();
        load.pass[core][AudioLoad::Plugins] += std::chrono::duration<double>(t3 - t2).count();
        if (core > 0)
            load.busy[core] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
}

template <class Strip>
bool Sampler::meteredStrip(Strip& b, float const* sends, float& gain, bool& gainSet, float target, bool held,
                           int frames, unsigned meterRate) noexcept {
    bool const live = wakeStrip(b.buf, b.rack);
    if (held || !b.buf.touched) {
        for (LevelMeter* m : {&b.meters[0], &b.meters[1], &b.sides[0], &b.sides[1]})
            m->block(0.0f, frames, meterRate);
        return false;
    }
    float const in = peakOf(b.buf, frames);
    runInserts(b.rack, b.buf, frames, live);
    float sides[2] = {0.0f, 0.0f};
    float const out = mixStrip(b.buf, b.level, b.pan, sends, frames, gain, gainSet, target, sides);
    b.meters[0].block(in, frames, meterRate);
    b.meters[1].block(out, frames, meterRate);
    b.sides[0].block(sides[0], frames, meterRate);
    b.sides[1].block(sides[1], frames, meterRate);
    return true;
}

void Sampler::padStep(PadBus& b, int frames) noexcept {
    b.ran = false;
    bool const lit = b.programId == shownProgram && b.pad >= 0 && b.pad < 128;
    if (lit)
        padLit[static_cast<std::size_t>(b.pad)] = true;
    bool const live = wakeStrip(b.buf, b.rack);
    if (!b.buf.touched)
        return;
    runInserts(b.rack, b.buf, frames, live);
    float gain = 1.0f;
    bool set = false;
    b.peak = mixStrip(b.buf, b.level, b.pan, nullptr, frames, gain, set, 1.0f);
    b.ran = true;
    if (b.outDest == 0 && b.progBus)
        addInto(b.progBus->buf, b.buf, frames);
    if (lit)
        padBusPeaks[static_cast<std::size_t>(b.pad)] = std::max(padBusPeaks[static_cast<std::size_t>(b.pad)], b.peak);
}

void Sampler::progStep(ProgBus& b, int frames) noexcept {
    float gain = 1.0f;
    bool set = false;
    b.ran = meteredStrip(b, nullptr, gain, set, 1.0f, false, frames, rate ? rate : 1);
}

void Sampler::route(std::uint8_t kind, std::uint8_t number, std::uint8_t sides, Buf const& from, int frames) noexcept {
    Buf* to = &mainBuf;
    bool pair = false;
    if (kind == 1 && number < 8) {
        to = &subBuses[number].buf;
    } else if (kind == 2) {
        pair = true;
        if (number >= 1 && number <= 8)
            to = &outBuses[number - 1u].buf;
    }
    if (pair && (sides == 1 || sides == 2)) {
        float* side = sides == 1 ? to->l : to->r;
        for (int i = 0; i < frames; ++i)
            side[i] += (from.l[i] + from.r[i]) * 0.5f;
        to->touched = true;
        return;
    }
    addInto(*to, from, frames);
}

Sampler::Buf& Sampler::channelOrMain(unsigned track) noexcept {
    if (track < 128 && chanBuses[track].active)
        return chanBuses[track].buf;
    return mainBuf;
}

float Sampler::mixStrip(Buf& buf, float level, float pan, float const* sends, int frames, float& gain,
                        bool& gainSet, float target, float* sides) noexcept {
    float const gl = pan <= 0.0f ? level : (1.0f - pan) * level;
    float const gr = pan >= 0.0f ? level : level * (pan + 1.0f);
    if (!gainSet) {
        gain = target;
        gainSet = true;
    }
    float const stepMax = 1.0f / (static_cast<float>(rate) * 0.005f);
    if (sends)
        for (int s = 0; s < 4; ++s)
            if (sends[s] > 0.0f)
                returnBuses[static_cast<std::size_t>(s)].buf.touched = true;
    float peakL = 0.0f, peakR = 0.0f;
    auto const frame = [&](int i) {
        float const l = buf.l[i] * gl * gain;
        float const r = buf.r[i] * gr * gain;
        buf.l[i] = l;
        buf.r[i] = r;
        peakL = std::max(peakL, std::fabs(l));
        peakR = std::max(peakR, std::fabs(r));
        if (sends)
            for (int s = 0; s < 4; ++s)
                if (sends[s] > 0.0f) {
                    Buf& ret = returnBuses[static_cast<std::size_t>(s)].buf;
                    ret.l[i] += l * sends[s];
                    ret.r[i] += r * sends[s];
                }
    };
    int i = 0;
    for (; i < frames && gain != target; ++i) {  // the gain on its way to the target
        gain = gain < target ? std::min(target, gain + stepMax) : std::max(target, gain - stepMax);
        frame(i);
    }
    // The rest at the target, four frames at a time: each value from the same
    // operations in the same order per frame, a peak per lane (a maximum is
    // one of its inputs, so the lanes' maximum is the frame by frame one).
    float* retL[4];
    float* retR[4];
    float amount[4];
    int sendCount = 0;
    if (sends)
        for (int s = 0; s < 4; ++s)
            if (sends[s] > 0.0f) {
                Buf& ret = returnBuses[static_cast<std::size_t>(s)].buf;
                retL[sendCount] = ret.l;
                retR[sendCount] = ret.r;
                amount[sendCount++] = sends[s];
            }
    Float4 const left = splat4(gl), right = splat4(gr), at = splat4(gain);
    Float4 lanesL = splat4(0.0f), lanesR = splat4(0.0f);
    for (; i + 4 <= frames; i += 4) {
        Float4 const l = load4(buf.l + i) * left * at;
        Float4 const r = load4(buf.r + i) * right * at;
        store4(buf.l + i, l);
        store4(buf.r + i, r);
        lanesL = max4(lanesL, abs4(l));
        lanesR = max4(lanesR, abs4(r));
        for (int s = 0; s < sendCount; ++s) {
            Float4 const a = splat4(amount[s]);
            store4(retL[s] + i, load4(retL[s] + i) + l * a);
            store4(retR[s] + i, load4(retR[s] + i) + r * a);
        }
    }
    for (int q = 0; q < 4; ++q) {
        peakL = std::max(peakL, lanesL[q]);
        peakR = std::max(peakR, lanesR[q]);
    }
    for (; i < frames; ++i)
        frame(i);
    if (sides) {
        sides[0] = peakL;
        sides[1] = peakR;
    }
    return std::max(peakL, peakR);
}

void Sampler::renderBlock(float* left, float* right, int frames, float* const* usbOut) noexcept {
    frames = std::clamp(frames, 0, kBlock);
    if (frames == 0)
        return;
    unsigned const r = rate ? rate : 1;
    stopHandover();
    refreshProgramTable();
    scBuses.startBlock();
    fxCtx.tempo = tempo;
    fxCtx.playing = playing;
    fxCtx.beats = songBeats;
    fxCtx.tsNum = sigNum;
    fxCtx.tsDen = sigDen;
    mainBuf.clear();
    flexBuf.clear();
    for (PadBus* b : padOrder)
        b->buf.clear();
    for (auto& [id, b] : progOrder)
        b->buf.clear();
    for (ChanBus& c : chanBuses)
        if (c.active)
            c.buf.clear();
    for (SubBus& b : subBuses)
        b.buf.clear();
    for (OutBus& b : outBuses)
        b.buf.clear();
    for (ReturnBus& b : returnBuses)
        b.buf.clear();
    padPeaks.fill(0.0f);
    padBusPeaks.fill(0.0f);
    padLit.fill(false);
    for (ProgJob& j : jobs)
        j.jobVoices.clear();
    directVoices.clear();
    auto const t0 = std::chrono::steady_clock::now();

    // Voices into their pad bus, program bus, channel or the main mix; those
    // of a program with buses go to its job.
    for (std::size_t i = 0; i < voices.size(); ++i) {
        Voice& v = voices[i];
        if (!v.active)
            continue;
        VoiceRoute& route = routes[i];
        if (!route.buf)  // a voice made active by hand, not started here
            route = routeOf(v);
        if (route.job >= 0)
            jobs[static_cast<std::size_t>(route.job)].jobVoices.emplace_back(&v, route.buf);
        else
            directVoices.emplace_back(&v, route.buf);
    }
    voiceSteps(directVoices.data(), directVoices.size(), frames);

    // The card file being auditioned.
    if (FileStream* fs = fileStream.load(std::memory_order_acquire))
        if (fs->mixInto(mainBuf.l, mainBuf.r, frames) > 0)
            mainBuf.touched = true;

    res::audio().add(AudioLoad::Samples,
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());

    // The programs' jobs: on this thread, or shared with the workers.
    jobFrames = frames;  // the workers see it through the batch AudioWorkers::run releases
    int withWork = 0;
    for (ProgJob const& j : jobs) {
        bool work = !j.jobVoices.empty() || (j.jobInst && j.jobInst->inst);
        for (PadBus const* b : j.jobPads)
            work = work || b->buf.touched;
        for (ProgBus const* b : j.jobProgs)
            work = work || b->buf.touched;
        withWork += work ? 1 : 0;
    }
    int const asked = withWork >= 2 && workers && !jobsFlag ? jobHelpers : 0;
    if (jobsFlag || asked == 0) {
        // The jobs run here one after another: their voices go first, all in
        // one list, so that voices of one filter type from different programs
        // run side by side. Each bus belongs to one job and sums its voices in
        // the same order as voice by voice.
        auto const v0 = std::chrono::steady_clock::now();
        blockVoices.clear();
        for (ProgJob& j : jobs) {
            blockVoices.insert(blockVoices.end(), j.jobVoices.begin(), j.jobVoices.end());
            j.jobVoices.clear();
        }
        voiceSteps(blockVoices.data(), blockVoices.size(), frames);
        res::audio().add(AudioLoad::Samples,
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - v0).count());
    }
    if (jobsFlag) {
        // Side-chains cross programs: senders must run before readers whatever
        // job they belong to, so the block keeps the bus order on this thread.
        for (PadBus* b : padOrder)
            padStep(*b, frames);
        auto const s2 = std::chrono::steady_clock::now();
        for (auto& [id, bus] : instBuses)
            instStep(*bus, id, frames);
        auto const s3 = std::chrono::steady_clock::now();
        for (auto& [id, b] : progOrder)
            progStep(*b, frames);
        AudioLoad& load = res::audio();
        load.add(AudioLoad::Plugins, std::chrono::duration<double>(s3 - s2).count());
        load.coresNow = 1;
    } else if (!jobs.empty()) {
        std::uint64_t const helpedBefore = workers ? workers->helped() : 0;
        std::uint64_t const waitedBefore = workers ? workers->waitedNs() : 0;
        if (workers && asked > 0) {
            workers->run(&Sampler::runJob, this, static_cast<int>(jobs.size()), asked);
        } else {
            for (ProgJob& j : jobs)
                jobRun(j, frames);
        }
        AudioLoad& load = res::audio();
        if (workers) {
            load.waitSec += static_cast<double>(workers->waitedNs() - waitedBefore) * 1e-9;
            load.coresNow = workers->helped() != helpedBefore ? std::min(asked, workers->workers()) + 1 : 1;
        } else {
            load.coresNow = 1;
        }
    }

    // Pad and program buses after their racks.
    for (PadBus* b : padOrder) {
        if (!b->ran)
            continue;
        for (int s = 0; s < 4; ++s)
            if (b->sends[s] > 0.0f)
                addInto(returnBuses[static_cast<std::size_t>(s)].buf, b->buf, frames, b->sends[s]);
        if (b->outDest != 0) {
            if (b->flexOut)
                addInto(flexBuf, b->buf, frames);
            else
                route(b->outDest, b->outSub, b->outBits, b->buf, frames);
        } else if (!b->progBus) {
            addInto(channelOrMain(b->track), b->buf, frames);
        }
    }
    // Instruments of programs without a program bus.
    for (auto& [id, bus] : instBuses)
        if (bus->audible && !bus->dest)
            instInto(*bus, id, bus->trackIndex >= 0 ? channelOrMain(static_cast<unsigned>(bus->trackIndex)) : mainBuf,
                     frames);
    if (shownProgram != 0)
        for (std::size_t i = 0; i < 128; ++i) {
            chanMetersA[i].block(padPeaks[i], frames, r);
            chanMetersB[i].block(padLit[i] ? padBusPeaks[i] : padPeaks[i], frames, r);
        }
    for (auto& [id, b] : progOrder) {
        if (!b->ran)
            continue;
        for (int s = 0; s < 4; ++s)
            if (b->sends[s] > 0.0f)
                addInto(returnBuses[static_cast<std::size_t>(s)].buf, b->buf, frames, b->sends[s]);
        addInto(channelOrMain(b->track), b->buf, frames);
    }

    // Track channels.
    for (std::size_t i = 0; i < chanBuses.size(); ++i) {
        ChanBus& c = chanBuses[i];
        if (!c.active)
            continue;
        float gain = 1.0f;
        bool set = false;
        if (!meteredStrip(c, c.sends, gain, set, 1.0f, false, frames, r))
            continue;
        if (c.flex && c.outDest == 2 && c.outSub == 0 && c.outBits == 3)
            addInto(flexBuf, c.buf, frames);
        else
            route(c.outDest, c.outSub, c.outBits, c.buf, frames);
    }

    if (soloReturn >= 0) {
        mainBuf.clear();
        flexBuf.clear();
        for (SubBus& b : subBuses)
            b.buf.clear();
        for (OutBus& b : outBuses)
            b.buf.clear();
    }

    // Returns, then submixes.
    for (std::size_t i = 0; i < returnBuses.size(); ++i) {
        ReturnBus& b = returnBuses[i];
        bool const held = soloReturn >= 0 && static_cast<std::size_t>(soloReturn) != i;
        if (!meteredStrip(b, nullptr, b.muteGain, b.muteGainSet, b.muted ? 0.0f : 1.0f, held, frames, r)) {
            b.muteGainSet = false;
            continue;
        }
        route(b.destKind, b.destSub, b.destBits, b.buf, frames);
    }
    for (std::size_t i = 0; i < subBuses.size(); ++i) {
        SubBus& b = subBuses[i];
        if (!meteredStrip(b, nullptr, b.muteGain, b.muteGainSet, b.muted ? 0.0f : 1.0f, false, frames, r)) {
            b.muteGainSet = false;
            continue;
        }
        if (b.flexFed && b.outSub == 0 && b.outBits == 3)
            addInto(flexBuf, b.buf, frames);
        else
            route(2, b.outSub, b.outBits, b.buf, frames);
    }
    if (flexTracks) {
        runFlex(flexBuf.l, flexBuf.r, frames);
        flexBuf.touched = true;
        addInto(mainBuf, flexBuf, frames);
    }

    // Output pairs: to the computer live, into the main output offline.
    for (std::size_t k = 0; k < outBuses.size(); ++k) {
        OutBus& b = outBuses[k];
        float gain = 1.0f;
        bool set = false;
        if (!meteredStrip(b, nullptr, gain, set, 1.0f, false, frames, r)) {
            if (usbOut) {
                std::fill(usbOut[2 * k], usbOut[2 * k] + frames, 0.0f);
                std::fill(usbOut[2 * k + 1], usbOut[2 * k + 1] + frames, 0.0f);
            }
            continue;
        }
        if (usbOut) {
            std::copy(b.buf.l, b.buf.l + frames, usbOut[2 * k]);
            std::copy(b.buf.r, b.buf.r + frames, usbOut[2 * k + 1]);
        } else {
            addInto(mainBuf, b.buf, frames);
        }
    }

    // Main output.
    float mixPeak = 0.0f;
    if (mainBuf.touched) {
        std::copy(mainBuf.l, mainBuf.l + frames, left);
        std::copy(mainBuf.r, mainBuf.r + frames, right);
        mixPeak = peakOf(mainBuf, frames);
    } else {
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
    }
    if (!flexTracks)
        runFlex(left, right, frames);
    songBeats += frames * tempo / 60.0 / r;
    if (project && compRate != 0) {
        mainComp.configure(project->mainComp);
        mainComp.process(left, right, frames);
        meters[0] = mainComp.inLeftDb;
        meters[1] = mainComp.inRightDb;
        meters[2] = mainComp.outLeftDb;
        meters[3] = mainComp.outRightDb;
        meters[4] = mainComp.reductionDb;
    }
    runMainInserts(left, right, frames);
    double sum = 0.0;
    for (int i = 0; i < frames; ++i)
        sum += static_cast<double>(left[i]) + static_cast<double>(right[i]);
    if (!std::isfinite(sum)) {
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
        mainComp.clearState();
        flex.resetRunning();
    }
    if (mainLevel != 1.0f || mainPan != 0.0f) {
        float const gl = mainPan <= 0.0f ? mainLevel : (1.0f - mainPan) * mainLevel;
        float const gr = mainPan >= 0.0f ? mainLevel : mainLevel * (mainPan + 1.0f);
        for (int i = 0; i < frames; ++i) {
            left[i] *= gl;
            right[i] *= gr;
        }
    }
    std::uint64_t const at = scopePos.load(std::memory_order_relaxed);
    float pl = 0.0f, pr = 0.0f;
    for (int i = 0; i < frames; ++i) {
        scope[(at + static_cast<std::uint64_t>(i)) & 8191u] = (left[i] + right[i]) * 0.5f;
        pl = std::max(pl, std::fabs(left[i]));
        pr = std::max(pr, std::fabs(right[i]));
    }
    scopePos.store(at + static_cast<std::uint64_t>(frames), std::memory_order_release);
    outMeters[0].block(pl, frames, r);
    outMeters[1].block(pr, frames, r);
    mixMeters[0].block(mixPeak, frames, r);
    mixMeters[1].block(std::max(pl, pr), frames, r);

    if (click.remaining > 0) {  // a metronome click the sequencer asked for sounds as the beep
        beep.frequency = click.hz;
        beep.amplitude = click.level;
        beep.phase = click.phase;
        beep.length = static_cast<std::int32_t>(std::max<std::uint32_t>(click.length, 1));
        beep.remaining = static_cast<std::int32_t>(click.remaining);
        beep.delay = static_cast<std::int32_t>(click.startFrame);
        click.remaining = 0;
    }
    if (beep.remaining > 0) {
        int i = std::min(beep.delay, frames);
        beep.delay -= i;
        double const w = beep.frequency * 2.0 * std::numbers::pi / r;
        for (; i < frames && beep.remaining > 0; ++i) {
            float const e = static_cast<float>(beep.remaining) / static_cast<float>(std::max(beep.length, 1));
            float const x = std::sin(beep.phase) * beep.amplitude * e * e;
            left[i] += x;
            right[i] += x;
            beep.phase = static_cast<float>(std::fmod(beep.phase + w, 2.0 * std::numbers::pi));
            --beep.remaining;
        }
    }
}

}  // namespace orvl
