// What the engine reports: the status it makes once per period for the UI,
// and the UI's side of taking it.

#include <algorithm>
#include <limits>

#include "app/Engine.h"
#include "sequencer/TimeBase.h"

namespace orvl {

namespace {

// One slot per sample id, each the voice started last; with more sample ids than
// slots the ones started longest ago give way.
void fillPlayheads(std::vector<Voice> const& voices, std::array<EngineStatus::Playhead, EngineStatus::kPlayheads>& out) {
    // Counts the filled slots. The search covers only these, so a slot that has not been written
    // yet can't pass for a match.
    std::size_t used = 0;
    for (Voice const& v : voices) {
        if (!v.active || v.sampleId == 0)
            continue;
        EngineStatus::Playhead const head{v.sampleId, v.pos, v.serial};
        auto const same = std::find_if(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(used),
                                       [&](EngineStatus::Playhead const& p) { return p.sampleId == v.sampleId; });
        if (same != out.begin() + static_cast<std::ptrdiff_t>(used)) {
            // On equal serials the voice later in the list wins, because the test is not strict.
            if (v.serial >= same->start)
                *same = head;
        } else if (used < out.size()) {
            out[used++] = head;
        } else {
            // Reached only once all slots are taken, so the minimum is over real entries. If the
            // slots hold starts 5, 9 and 7, a voice with serial 8 replaces the 5, while one with
            // serial 4 is dropped.
            auto const oldest = std::min_element(out.begin(), out.end(), [](auto const& x, auto const& y) {
                return x.start < y.start;
            });
            if (v.serial > oldest->start)
                *oldest = head;
        }
    }
}

// The 128 notes are spread over two 64-bit words: note 70 goes to word 1 (70 >> 6), bit 6 (70 &
// 63). Higher values are ignored, and so is a negative note, which becomes a huge one when
// makeStatus casts it to unsigned.
void setNote(std::uint64_t (&set)[2], unsigned note) {
    if (note < 128)
        set[note >> 6] |= std::uint64_t{1} << (note & 63);
}

// A voice of the program that a listener hears as playing its note now.
bool sounding(Voice const& v) {
    // Each of the four counters is negative while nothing is due. Zero already counts, so a voice
    // stops being reported as soon as its fade, release, choke or key-up is set, even though it is
    // still active.
    if (!v.active || v.ampEnv.stage == AmpEnv::Release || v.fadeLeft >= 0 || v.releaseAt >= 0 || v.chokeAt >= 0 ||
        v.keyUpAt >= 0)
        return false;
    // A reversed voice runs down to regionStart, a forward one up to end, and standing exactly on
    // that bound means no frames are left. A held voice counts as sounding even then.
    bool const framesLeft = !v.exhausted && (v.reverse ? v.pos > v.regionStart : v.pos < v.end);
    return v.held || framesLeft;
}

// The sample of the audition that sounds and is not fading out; 0 for none.
std::uint32_t auditionOf(std::vector<Voice> const& voices) {
    // The first match in list order is returned, not the one started last.
    for (Voice const& v : voices)
        if (v.active && v.owner == Voice::kNoOwner && v.fadeLeft < 0)
            return v.sampleId;
    return 0;
}

// Only sets bits and raises velocities, so the status has to come in cleared. Program 0 stands for
// no program and leaves it untouched.
void fillSounding(std::vector<Voice> const& voices, std::uint32_t programId, EngineStatus& st) {
    if (programId == 0)
        return;
    for (Voice const& v : voices) {
        if (v.programId != programId || v.note >= 128 || !sounding(v))
            continue;
        setNote(st.soundingNotes, v.note);
        std::uint8_t& loudest = st.noteVelocity[v.note];
        // Several voices may share a note, and the highest velocity is kept: 40 and 90 give 90. A
        // velocity of 0 is raised to 1, so every note marked as sounding also has a velocity above
        // zero.
        loudest = std::max<std::uint8_t>(loudest, std::max<std::uint8_t>(v.velocity, 1));
    }
}

// Both values of side 0 come first, then those of side 1. The per-index maximum in
// fillSamplerFigures depends on all meters having this one order.
EngineStatus::Meter4 meter4(LevelMeter const (&sides)[2]) {
    return {sides[0].windowPeak, sides[0].shown, sides[1].windowPeak, sides[1].shown};
}

// Writes two numbers and moves the caller's pointer past them. There is no bound here, so the
// target array needs two entries for every rack passed in.
template <std::size_t N>
void rackFigures(FxRack<N> const& rack, std::uint64_t*& out) {
    *out++ = rack.silence;
    *out++ = rack.tail;
}

// The busiest single effect, not the sum: shares of 0.2 and 0.3 give 0.3. Empty slots and stopped
// effects are left out, and a rack with nothing else gives 0.
template <std::size_t N>
float rackLoad(FxRack<N> const& rack) {
    float most = 0.0f;
    for (auto const& inst : rack.inst)
        if (inst && !inst->stopped)
            most = std::max(most, inst->cpuShare.load(std::memory_order_relaxed));
    return most;
}

void fillSamplerFigures(Sampler const& sampler, Project const* project, EngineStatus& st) {
    // Each count is cut to its low 32 bits. The relaxed loads are independent, so the four need
    // not belong to the same instant.
    st.samplerCounts = {static_cast<std::uint32_t>(sampler.voiceStarts.load(std::memory_order_relaxed)),
                        static_cast<std::uint32_t>(sampler.stopAllCount.load(std::memory_order_relaxed)),
                        static_cast<std::uint32_t>(sampler.handoverAsked.load(std::memory_order_relaxed)),
                        static_cast<std::uint32_t>(sampler.handoverDone.load(std::memory_order_relaxed))};
    // Only this loop is bounded by the sampler's side too; strips without a channel bus keep their
    // initial values. The loops below need at least as many buses as the status has meters.
    for (std::size_t c = 0; c < st.stripMeters.size() && c < sampler.chanBuses.size(); ++c)
        st.stripMeters[c] = meter4(sampler.chanBuses[c].sides);
    for (std::size_t i = 0; i < st.returnMeters.size(); ++i)
        st.returnMeters[i] = meter4(sampler.returnBuses[i].sides);
    for (std::size_t i = 0; i < st.busMeters.size(); ++i)
        st.busMeters[i] = meter4(sampler.subBuses[i].sides);
    for (std::size_t i = 0; i < st.outPairMeters.size(); ++i)
        st.outPairMeters[i] = meter4(sampler.outBuses[i].sides);
    st.mainMeters = meter4(sampler.outMeters);
    // The position in rackCounts is the only label a figure has: sub buses, output buses, return
    // buses, then the main rack. A reader must walk them in the same order.
    std::uint64_t* out = st.rackCounts.data();
    for (auto const& b : sampler.subBuses)
        rackFigures(b.rack, out);
    for (auto const& b : sampler.outBuses)
        rackFigures(b.rack, out);
    for (auto const& b : sampler.returnBuses)
        rackFigures(b.rack, out);
    rackFigures(sampler.mainRack, out);
    if (!project)
        return;
    // Programs are taken in project order until programLoads is full, and the rest go unreported.
    // One index serves both arrays, so programMeters must be at least as long.
    std::size_t n = 0;
    for (Program const& p : project->programs) {
        if (n == st.programLoads.size())
            break;
        float most = 0.0f;
        if (auto const b = sampler.instBuses.find(p.id); b != sampler.instBuses.end() && b->second->inst &&
                                                          !b->second->inst->stopped)
            most = b->second->inst->cpuShare.load(std::memory_order_relaxed);
        EngineStatus::Meter4 levels{};  // the loudest of the program's buses
        // A program can own several buses, and the low 32 bits of the key are its id. A 64-bit key
        // of 0x300000007 belongs to program 7.
        for (auto const& [key, bus] : sampler.progBuses)
            if (static_cast<std::uint32_t>(key) == p.id) {
                most = std::max(most, rackLoad(bus->rack));
                EngineStatus::Meter4 const m = meter4(bus->sides);
                for (std::size_t k = 0; k < 4; ++k)
                    levels[k] = std::max(levels[k], m[k]);
            }
        st.programMeters[n] = {p.id, levels};
        st.programLoads[n++] = {p.id, most};
    }
}

}  // namespace

// Takes no lock itself: writeStatus calls it with the engine mutex held, while status calls it
// directly when the engine isn't asynchronous.
EngineStatus Engine::makeStatus() const {
    EngineStatus st;
    Sequencer const& s = sequencer_;
    st.state = transport_.state;
    st.countIn = s.countInLeft > 0;
    st.songRunning = songPlayer_.project != nullptr;
    st.recorderActive = recorder_.sequenceId != 0;
    st.sequencerPlaying = s.playing;
    st.position = s.tick;
    st.startPosition = s.runTick;
    st.currentSequenceId = s.current ? s.current->id : 0;
    st.nextSequenceId = s.next ? s.next->id : 0;
    st.tempo = s.syncTempo > 0 ? s.syncTempo : s.currentBpm();
    st.clockFollowed = s.syncTempo > 0;
    st.clockTempo = st.clockFollowed ? sync_.clockIn.shownTempo() : 0.0;
    st.oneSongTempo = s.songTempo > 0 && static_cast<bool>(s.songNext);
    if (Sequence const* c = s.current) {
        // A loop start is reported only for a loop with some length; an empty or reversed range
        // counts as no loop.
        double const a = barStart(*c, c->loopStart);
        if (c->loop && a < barStart(*c, c->loopEnd))
            st.loopStart = a;
        st.length = barStart(*c, c->bars);
        // A tick below zero counts as the start of the first bar here, while position and
        // playPosition still carry the raw value.
        double const at = s.tick > 0 ? s.tick : 0;
        unsigned const bar = barAt(*c, at);
        TimeSignature const sig = sigAt(*c, bar);
        // Bar, beat and tick all count from 0. If kTicksPerBar4 were 3840, a beat in 6/8 would
        // have 480 ticks, and 1000 ticks into the bar would be beat 2, tick 40. A denominator of 0
        // is read as 1.
        double const beatTicks = static_cast<double>(kTicksPerBar4) / (sig.den ? sig.den : 1);
        double const inBar = at - barStart(*c, bar);
        st.bar = static_cast<std::int32_t>(bar);
        st.beat = static_cast<std::int32_t>(inBar / beatTicks);
        st.tickInBeat = static_cast<std::int32_t>(inBar - st.beat * beatTicks);
    }
    st.transportPosition = s.runTick;
    st.playPosition = s.tick;
    st.playing = transport_.state != 0 ? 1 : 0;
    st.recording = transport_.state == 2 ? 1 : 0;
    st.countingIn = st.countIn ? 1 : 0;
    st.activeVoices = sampler_.activeVoices();
    std::copy(std::begin(sampler_.meters), std::end(sampler_.meters), std::begin(st.meters));
    st.songActive = songPlayer_.project ? 1 : 0;
    st.songIndex = songPlayer_.song;
    st.songStep = songPlayer_.step;
    st.songPass = songPlayer_.pass;
    st.songState = songPlayer_.skip ? 1 : 0;
    for (PadPlayer::PPSounding const& pad : pads_.ppSounding())
        for (int note : pad.notes)
            setNote(st.heldNotes, static_cast<unsigned>(note));
    st.armedProgramId = params_.armedProgramId;
    fillSounding(sampler_.voices, st.armedProgramId, st);
    fillSamplerFigures(sampler_, sequencer_.project, st);
    st.padProgramId = sampler_.shownProgram;
    if (st.padProgramId != 0)
        for (std::size_t i = 0; i < st.padLevel.size(); ++i) {
            st.padLevel[i] = sampler_.chanMetersB[i].windowPeak;
            st.padPeak[i] = sampler_.chanMetersB[i].shown;
            st.padVoiceLevel[i] = sampler_.chanMetersA[i].windowPeak;
            st.padVoicePeak[i] = sampler_.chanMetersA[i].shown;
        }
    for (std::size_t c = 0; c < 2; ++c) {
        st.outLevel[c] = sampler_.outMeters[c].windowPeak;
        st.outPeak[c] = sampler_.outMeters[c].shown;
    }
    st.masterPeak[0] = audioPass.outPeakL.load(std::memory_order_relaxed);
    st.masterPeak[1] = audioPass.outPeakR.load(std::memory_order_relaxed);
    fillPlayheads(sampler_.voices, st.playheads);
    st.auditionSampleId = auditionOf(sampler_.voices);
    st.framesRun = transport_.framesRun;
    st.pass = link_.passCounter.load(std::memory_order_relaxed);
    st.oldestVoiceStart = oldestVoiceSerial();
    return st;
}

// Both paths fill the same uiStatus_ and return a reference to it, so a later call may change what
// an earlier caller still looks at. Copy whatever must outlast it.
EngineStatus const& Engine::status() const {
    if (!asyncEngine_) {
        uiStatus_ = makeStatus();
        return uiStatus_;
    }
    link_.status.take(uiStatus_);
    return uiStatus_;
}

void Engine::writeStatus() noexcept {
    locks_.lockEngineTimed();  // the period's caller normally holds it already
    if (!asyncEngine_) {
        // Here status builds the full report when asked, so only the voice count is stored.
        renderedVoices_.store(sampler_.activeVoices(), std::memory_order_relaxed);
    } else {
        // Must come before makeStatus, which copies the counter into the status: that way the
        // published report already counts this pass.
        link_.passCounter.fetch_add(1, std::memory_order_acq_rel);
        EngineStatus& st = link_.status.back();
        st = makeStatus();
        renderedVoices_.store(st.activeVoices, std::memory_order_relaxed);
        link_.status.publish();
    }
    locks_.engineMutex.unlock();
}

// With no active voice the result is the largest 64-bit value, so any smaller serial compares as
// older than every voice playing.
std::uint64_t Engine::oldestVoiceSerial() const {
    std::uint64_t oldest = std::numeric_limits<std::uint64_t>::max();
    for (Voice const& v : sampler_.voices)
        if (v.active && v.serial < oldest)
            oldest = v.serial;
    return oldest;
}

}  // namespace orvl
