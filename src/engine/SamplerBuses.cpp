// The sampler's structure, built from the project on the UI thread (syncFx
// under the engine mutex): the bus plan, the racks and their plug-ins, the
// jobs of the render workers and the mixer levels.

#include <algorithm>
#include <cmath>

#include "engine/Sampler.h"
#include "sequencer/FxTravel.h"
#include "sequencer/QLinkTargets.h"

namespace orvl {

// Walks the sequences and then the program list, and records each (track, program) pair once, in
// the order first met. prepareFx and syncFx both build buses from this plan, so a program missing
// here gets no program or pad bus. Only the first 128 tracks of a sequence count. A track index is
// shared by all sequences: used and flexSel turn true if any one of them sets them.
Sampler::BusPlan Sampler::planBuses(Project const& project) {
    BusPlan plan;
    std::set<std::uint64_t> seen;
    auto const add = [&](std::uint8_t track, std::uint32_t program) {
        if (!seen.insert(progBusKey(track, program)).second)
            return;
        plan.pairs.emplace_back(track, program);
        // emplace leaves an earlier entry alone, so the first track met stays the program's owner:
        // played on track 3 and then on track 5, it maps to 3. captureFxState and buildJobs rely
        // on that single owner.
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
            // Automation can switch a track to another program during playback, so each program it
            // can reach needs its bus beforehand. The value is scaled to an index into the program
            // list: 0.02 * 127 = 2.54 rounds to 3, the fourth program. With only three programs
            // that index is out of range and the event adds nothing.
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
    // Programs that no track plays still get one pair, under kNoTrack, and so a bus of their own.
    // The add also enters them in progTracks, so a repeated id is skipped.
    for (Program const& pr : project.programs)
        if (pr.id != 0 && !plan.progTracks.count(pr.id))
            add(kNoTrack, pr.id);
    return plan;
}

// Does the slow work ahead of syncFx: it plans the buses, readies effects through fxCache and
// creates instruments. The walk mirrors the one in syncFx, so a rack synced there but not prepared
// here would have its effects missing from the cache. The plan is left in pendingPlan for syncFx
// to pick up.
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
        // A track may name a program that is not in the list, and MIDI programs have no buses, so
        // both are passed over, just as syncFx does.
        auto const pr = std::find_if(p.programs.begin(), p.programs.end(),
                                     [id = id](Program const& q) { return q.id == id; });
        if (pr == p.programs.end() || pr->type == ProgramType::Midi)
            continue;
        if (anyId(pr->fx)) {
            // An existing bus prepares through its own rack. Where syncFx has yet to create the
            // bus there is no rack to ask, so each slot goes to the cache directly.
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
            // Bit 15 of the tag separates keygroups from pads: keygroup 2 becomes 0x8002 and pad 2
            // stays 0x0002, so the two cannot share a key. syncFx and captureFxState must build
            // the tag the same way to find the bus.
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
            // The running instrument stays if plug-in and rate match and the project's state is
            // empty, equals the bus's state or has a hash listed in known. Any other state text
            // came from elsewhere and needs a new instance loaded with it.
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
        // The entry is stored even when the plug-in was not found, is no instrument or could not
        // be created. While it remains, the check above matches it and the next prepareFx does not
        // repeat the attempt.
        readyInsts[pr.id] = std::move(ready);
    }
}

// Racks retire into the cache's list, never straight into `handover`: a batch
// already acknowledged moves on to `stopped` here, and newcomers must wait for
// the audio side's next stop step first.
void Sampler::retireToAudio() {
    // Equal counters mean the audio side has acknowledged the last batch. Those instances move to
    // stopped, and handover is empty before newcomers enter it, so a plug-in cannot pass as
    // acknowledged on the strength of an earlier batch.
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
    // Asks for one more stop step, and only if something waits. With done and asked both at 4, the
    // new batch asks for 5. If 5 is still outstanding, newcomers join that batch and the store
    // writes 5 again. The release order publishes the filled list before the number.
    if (!handover.empty())
        handoverAsked.store(done + 1, std::memory_order_release);
}

// Returns the whole effect structure to empty. The order matters: plug-in instances are first
// moved out of racks and instrument buses and passed to retireToAudio, and only then are the buses
// destroyed and the racks replaced. Clearing the maps first would destroy instances that the audio
// side has not yet stopped.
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
    // Jobs and the two order lists hold plain pointers into the bus maps, so they are emptied
    // before the maps that own those buses.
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
    // Forgets which project the pending plan belonged to, so the next syncFx plans afresh unless
    // prepareFx runs before it.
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

// Writes the current plug-in states back into the project. A program has one set of slots but may
// have a rack on several tracks, so only the rack on its first track is read; the others are then
// told about the texts, so that they do not take them for foreign states. Although the method is
// const, it updates buses reached through pointers.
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
            // The slot may hold a state the running instance has not loaded yet. Saving over it
            // would lose that state, so the text is replaced only if it is empty or already known
            // to this bus.
            bool const own = slot.state.empty() || slot.state == bus.state ||
                             std::find(bus.known.begin(), bus.known.end(), stateHash(slot.state)) != bus.known.end();
            std::string text;
            // saveState stands last so that it runs only when the other conditions hold. If it
            // fails, slot and bus keep their old text. After a success, ownState must follow, or
            // the bus would see its own new text as a foreign one.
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
        // A program on no track has just the one bus under kNoTrack, so there are no other racks
        // to inform.
        if (l == kNoTrack)
            continue;
        // Bit i of the mask says that slot i was written by the first pass: a mask of 5 means
        // slots 0 and 2. Without a bus on the first track the mask is 0 and no other program rack
        // changes.
        unsigned const mask = progMasks.count(progBusKey(l, pr.id)) ? progMasks[progBusKey(l, pr.id)] : 0u;
        for (auto const& [key, bus] : progBuses) {
            // The low 32 bits of a program bus key are the program id. The second test leaves out
            // the rack that the texts came from.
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
            // The buses date from the last sync, while the project may have changed since. A tag
            // is therefore dropped if the program has switched between pads and keygroups or if
            // its index is past the end: 0x8003 needs at least four keygroups.
            if (isKey != keys || (keys ? n >= pr.keygroups.size() : n >= pr.pads.size() || n >= 128))
                continue;
            Pad const& pad = keys ? static_cast<Pad const&>(pr.keygroups[n]) : pr.pads[n];
            auto const mine = padMasks.find(padBusKey(l, pr.id, tag));
            bus->rack.knowState(pad.fx, mine == padMasks.end() ? 0u : mine->second);
        }
    }
    // Racks of inactive channels were emptied when their track went out of use, so they hold
    // nothing to save.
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

// Groups pad buses, program buses and the instrument into one job per program. It needs padOrder
// and progOrder already sorted: items are appended in that order, so each job keeps the side-chain
// order within its pads and within its program buses. The jobs hold plain pointers and must be
// rebuilt whenever buses are added or removed.
void Sampler::buildJobs() {
    jobs.clear();
    jobIndex.clear();
    jobsFlag = false;
    // Finds the program's job or appends one. The reference points into a vector that may grow on
    // the next call, so the callers use it at once and do not keep it.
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
        // Rank 1 is a plain rack. A single side-chain sender or receiver among the pad or program
        // racks is enough to raise the flag; channel, submix, return and main racks are not
        // considered.
        jobsFlag = jobsFlag || b->rack.sidechainRank() != 1;
    }
    for (auto& [id, bus] : instBuses) {
        auto const first = progFirstTrack.find(id);
        unsigned const track = first == progFirstTrack.end() ? kNoTrack : first->second;
        // An instrument runs once per program, not once per track, so it is tied to the first
        // track that plays it and writes into that track's program bus. Indexes outside 0 to 127
        // become -1, and dest is null when no such bus exists.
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

// Refreshes levels and pans, plus channel sends, in buses that already exist, without touching
// racks or structure. That makes it light enough for automateMixer to call for an event. Pad
// buses, output buses, program sends, mutes and routing are left to syncFx.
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
    // A program played on several tracks appears once for each of them in progOrder, so all its
    // buses receive the same level and pan.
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

// Applies one automation event to the live mixer. The number packs kind, idx, fx and set from bit
// 18 downwards: 0x1549005 gives kind 21, idx 2, fx 1 and set 5, a parameter in slot 1 of submix 2.
// Numbers below 0x1000000 are not handled here, and kinds above 30 are read as 30.
void automateMixer(Sampler& engine, Project const& project, FxTargets const* targets, int trackIndex,
                   AutoEvent const& event) noexcept {
    if (event.p < 0x1000000u)
        return;
    unsigned const kind = std::min((event.p >> 18) & 63u, 30u);
    switch (kind) {
    case 15: case 16: case 17: case 20: case 22: case 24: case 29: case 30:
        // The event's own value is not used in this branch. The levels are copied from the
        // project, so the new value must be there before the call.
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
        // idx has four bits and can reach 15, so it is checked against 8 submixes or 4 returns
        // before indexing. Returns have only two effect slots, hence the extra limit on fx. setNow
        // changes the running rack; the project stays as it is.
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

// Brings the live structure in line with the project. Buses are created or updated, the unseen
// ones removed, and mixer and mutes set; then come sorting, jobs and routing. Plug-ins no longer
// wanted gather on the way and are passed to the audio side at the end. A bpm of zero or less
// keeps the previous tempo.
void Sampler::syncFx(Project const& p, double bpm) {
    if (bpm > 0)
        tempo = bpm;
    fxCtx.rate = static_cast<float>(rate);
    fxCtx.tempo = tempo;
    fxCtx.buses = &scBuses;
    fxCtx.cache = &fxCache;
    // The plan is recognised by the project's address alone, so the project must not change
    // between prepareFx and syncFx. The pointer is cleared after one use, which makes a later sync
    // without prepareFx plan again.
    if (pendingFor != &p)
        pendingPlan = planBuses(p);
    pendingFor = nullptr;
    // progTracks is not compared because it follows from the order of pairs. When nothing differs,
    // the lookup tables are kept as they are.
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
    // All flags are lowered first and raised again for what the project still needs. Buses left
    // unseen after the program loop are erased below, while the rest keep their racks with the
    // running instances.
    for (auto& [key, bus] : padBuses)
        bus->seen = false;
    for (auto& [key, bus] : progBuses)
        bus->seen = false;
    for (auto& [id, bus] : instBuses)
        bus->seen = false;
    // Worked out anew on every sync: one pad, channel, submix or return that leaves with a
    // non-zero outSub, and not into a submix, raises it again.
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
            // Most pads can do without a bus. One is needed only for a destination other than 0,
            // an effect or a send above zero. A pad with a single send at 0.1, in a program played
            // on two tracks, gets two buses, one for each track.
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
    // Instruments have no place in the rack cache's list and go to instRetired instead. The
    // instance is moved out inside the test, before the bus is erased, and retireToAudio collects
    // both lists at the end.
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
            // Runs once, on the change from used to unused, because active turns false here.
            // Effects, meters and buffer are emptied so that nothing lingers if the track is used
            // again.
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
        // A solo anywhere among submixes and returns closes the submixes that are neither soloed
        // nor fed by a soloed return. With only return 0 soloed and sent to submix 2, submix 2
        // stays open and submix 3 closes. A submix's own mute still wins.
        b.muted = m.mute || (anySolo && !m.solo && !fedBySolo[i]);
        if (m.outSub != 0)
            usesMultiOut = true;
        b.rack.sync(m.fx, fxCtx);
        b.flexFed = false;
    }
    for (auto& [key, bus] : padBuses) {
        bus->flexOut = false;
        // Buses of programs on no track carry an index outside the array, so the range is tested
        // before flexSel is read.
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
        // The counterpart of fedBySolo: a return that feeds a soloed submix stays open without
        // being soloed itself, unless it is muted.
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
    // Ranks are known only after the racks have been synced, and the lists are refilled after the
    // erasing so that they hold no pointer to a removed bus. The stable sort keeps key order among
    // equal ranks, so the order does not vary from one sync to the next.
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
    // Follows the sorting, since the jobs copy the order of both lists.
    buildJobs();
    reroute();
    fxCache.finish();
    // Comes after the last place that can retire an instance, so everything dropped in this sync
    // goes over in one batch.
    retireToAudio();
    sampleIndexCache.fill({0, 0});
    beep.remaining = 0;
}

}  // namespace orvl
