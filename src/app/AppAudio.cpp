// The audio side of the App: the pass, the feeds from outside, the status
// triple buffer, the engine-event ring and the callbacks of the sequencer,
// the recorder and the automation sink.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/App.h"
#include "app/AppPeriodHost.h"
#include "engine/Audio.h"
#include "platform/Log.h"
#include "plugins/CatalogueTargets.h"
#include "sequencer/ApplyAutomation.h"
#include "sequencer/TimeBase.h"

namespace orvl {

namespace {

// The record state the speaker reads (under the UI lock): the microphone is live while the record screen shows it.
bool appMicLive(App& app) {
    IScreen const* top = app.stack.top();
    return speakerMicLive(top && top->id() == ScreenId::sampleRecord, app.prefs.sampleRecord.input, app.prefs.sampleRecord.monitor,
                          app.sampling.recorder().state);
}

}  // namespace

bool openAudio(Audio& audio, App& app) {
    audio.micLive = [&app] {
        App::ReadLock hold(app.locks());
        return appMicLive(app);
    };
    return audio.open(std::make_unique<AppPeriodHost>(app));
}

Track* findTrackById(Project& project, std::uint32_t id) {
    for (Sequence& s : project.sequences)
        for (Track& t : s.tracks)
            if (t.id == id)
                return &t;
    return nullptr;
}

// --- status -----------------------------------------------------------------------

namespace {

// One slot per sample id, each the voice started last; with more sample ids than
// slots the ones started longest ago give way.
void fillPlayheads(std::vector<Voice> const& voices, std::array<EngineStatus::Playhead, EngineStatus::kPlayheads>& out) {
    std::size_t used = 0;
    for (Voice const& v : voices) {
        if (!v.active || v.sampleId == 0)
            continue;
        EngineStatus::Playhead const head{v.sampleId, v.pos, v.serial};
        auto const same = std::find_if(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(used),
                                       [&](EngineStatus::Playhead const& p) { return p.sampleId == v.sampleId; });
        if (same != out.begin() + static_cast<std::ptrdiff_t>(used)) {
            if (v.serial >= same->start)
                *same = head;
        } else if (used < out.size()) {
            out[used++] = head;
        } else {
            auto const oldest = std::min_element(out.begin(), out.end(), [](auto const& x, auto const& y) {
                return x.start < y.start;
            });
            if (v.serial > oldest->start)
                *oldest = head;
        }
    }
}

void setNote(std::uint64_t (&set)[2], unsigned note) {
    if (note < 128)
        set[note >> 6] |= std::uint64_t{1} << (note & 63);
}

// A voice of the program that a listener hears as playing its note now.
bool sounding(Voice const& v) {
    if (!v.active || v.ampEnv.stage == AmpEnv::Release || v.fadeLeft >= 0 || v.releaseAt >= 0 || v.chokeAt >= 0 ||
        v.keyUpAt >= 0)
        return false;
    bool const framesLeft = !v.exhausted && (v.reverse ? v.pos > v.regionStart : v.pos < v.end);
    return v.held || framesLeft;
}

// The sample of the audition that sounds and is not fading out; 0 for none.
std::uint32_t auditionOf(std::vector<Voice> const& voices) {
    for (Voice const& v : voices)
        if (v.active && v.owner == Voice::kNoOwner && v.fadeLeft < 0)
            return v.sampleId;
    return 0;
}

void fillSounding(std::vector<Voice> const& voices, std::uint32_t programId, EngineStatus& st) {
    if (programId == 0)
        return;
    for (Voice const& v : voices) {
        if (v.programId != programId || v.note >= 128 || !sounding(v))
            continue;
        setNote(st.soundingNotes, v.note);
        std::uint8_t& loudest = st.noteVelocity[v.note];
        loudest = std::max<std::uint8_t>(loudest, std::max<std::uint8_t>(v.velocity, 1));
    }
}

EngineStatus::Meter4 meter4(LevelMeter const (&sides)[2]) {
    return {sides[0].windowPeak, sides[0].shown, sides[1].windowPeak, sides[1].shown};
}

template <std::size_t N>
void rackFigures(FxRack<N> const& rack, std::uint64_t*& out) {
    *out++ = rack.silence;
    *out++ = rack.tail;
}

template <std::size_t N>
float rackLoad(FxRack<N> const& rack) {
    float most = 0.0f;
    for (auto const& inst : rack.inst)
        if (inst && !inst->stopped)
            most = std::max(most, inst->cpuShare.load(std::memory_order_relaxed));
    return most;
}

void fillSamplerFigures(Sampler const& sampler, Project const* project, EngineStatus& st) {
    st.samplerCounts = {static_cast<std::uint32_t>(sampler.voiceStarts.load(std::memory_order_relaxed)),
                        static_cast<std::uint32_t>(sampler.stopAllCount.load(std::memory_order_relaxed)),
                        static_cast<std::uint32_t>(sampler.handoverAsked.load(std::memory_order_relaxed)),
                        static_cast<std::uint32_t>(sampler.handoverDone.load(std::memory_order_relaxed))};
    for (std::size_t c = 0; c < st.stripMeters.size() && c < sampler.chanBuses.size(); ++c)
        st.stripMeters[c] = meter4(sampler.chanBuses[c].sides);
    for (std::size_t i = 0; i < st.returnMeters.size(); ++i)
        st.returnMeters[i] = meter4(sampler.returnBuses[i].sides);
    for (std::size_t i = 0; i < st.busMeters.size(); ++i)
        st.busMeters[i] = meter4(sampler.subBuses[i].sides);
    for (std::size_t i = 0; i < st.outPairMeters.size(); ++i)
        st.outPairMeters[i] = meter4(sampler.outBuses[i].sides);
    st.mainMeters = meter4(sampler.outMeters);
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
    std::size_t n = 0;
    for (Program const& p : project->programs) {
        if (n == st.programLoads.size())
            break;
        float most = 0.0f;
        if (auto const b = sampler.instBuses.find(p.id); b != sampler.instBuses.end() && b->second->inst &&
                                                          !b->second->inst->stopped)
            most = b->second->inst->cpuShare.load(std::memory_order_relaxed);
        EngineStatus::Meter4 levels{};  // the loudest of the program's buses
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

EngineStatus App::makeStatus() const {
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
    if (Sequence const* c = s.current) {
        double const a = barStart(*c, c->loopStart);
        if (c->loop && a < barStart(*c, c->loopEnd))
            st.loopStart = a;
        st.length = barStart(*c, c->bars);
        double const at = s.tick > 0 ? s.tick : 0;
        unsigned const bar = barAt(*c, at);
        TimeSignature const sig = sigAt(*c, bar);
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
    st.armedProgramId = engineParams_.armedProgramId;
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

EngineStatus const& App::status() const {
    if (tAudioThread) {
        audioStatus_ = makeStatus();
        return audioStatus_;
    }
    if (!asyncEngine_) {
        uiStatus_ = makeStatus();
        return uiStatus_;
    }
    link_.status.take(uiStatus_);
    return uiStatus_;
}

void App::writeStatus() {
    if (!asyncEngine_)
        return;
    locks_.lockEngineTimed();  // the period's caller normally holds it already
    link_.passCounter.fetch_add(1, std::memory_order_acq_rel);
    link_.status.back() = makeStatus();
    link_.status.publish();
    locks_.engineMutex.unlock();
}

std::uint64_t App::midiDue(void* user) {
    App const& app = *static_cast<App const*>(user);
    if (tAudioThread)
        return app.blockTime_;
    unsigned const rate = app.sampler_.outputRate.load(std::memory_order_relaxed);
    int const delay = app.audioPass.outputDelayFrames.load(std::memory_order_relaxed);
    return app.nowUs() + static_cast<std::uint64_t>(delay > 0 ? delay : 0) * 1000000u / (rate ? rate : 1);
}

// --- MIDI in ----------------------------------------------------------------------

bool App::pushMidiIn(std::uint8_t portMask, std::uint8_t const* bytes, int count, std::uint64_t timeUs) {
    return link_.pushMidiIn(portMask, bytes, count, timeUs);
}

void App::drainMidiIn() {
    int const port = engineParams_.midi.port;
    auto deliver = [this](std::uint8_t const* b, int n) {
        if (midiHandler_)
            midiHandler_(b, n);
    };
    link_.midiIn.drain([&](MidiPacket const& p) {
        if (!(port == 1 ? (p.portMask & 2u) : (p.portMask & 1u)))
            return;
        lastMidiInUs_.store(p.timeUs, std::memory_order_relaxed);
        midiMessageTime_ = static_cast<double>(p.timeUs) / 1e6;
        for (int i = 0; i < p.count && i < MidiPacket::kBytes; ++i)
            midiParser_.feed(p.bytes[i], deliver);
    });
}

void App::deliverMidi(std::uint8_t const* bytes, int count) {
    if (count <= 0)
        return;
    MidiConfig const& m = engineParams_.midi;
    if (m.thru) {
        int const ports = m.port == 1 ? 2 : 1;
        for (int at = 0; at < count; at += 32)
            midiOutRef_.sendRaw(ports, bytes + at, std::min(32, count - at));
    }
    bool const onChannel = m.inChannel == 0 || static_cast<int>(bytes[0] & 15u) + 1 == m.inChannel;
    if (m.programChange && count == 2 && (bytes[0] & 0xF0u) == 0xC0u && onChannel)
        programChangeRequest.store(bytes[1], std::memory_order_relaxed);
    if (sync_.in(bytes, count))
        return;
    pads_.midiPadIn(bytes, count);
}

// --- audio input ------------------------------------------------------------------

void App::sizeInputHistory() {
    auto const frames = static_cast<std::uint64_t>(25.0 * static_cast<double>(engineRate.load()));
    taps_.sizeHistory(frames);
}

void App::feedInput(RecSource source, float const* left, float const* right, int frames) {
    locks_.lockEngineTimed();
    if (source == engineParams_.recordInput && left) {
        taps_.writeHistory(left, right, frames);
        if (engineParams_.monitoring && frames > 0)
            taps_.addThru(left, source == 3 ? left : (right ? right : left), frames);
        if (sampleRecArmed.load(std::memory_order_acquire) && frames > 0)
            sampling.recorder().write(left, source == 3 ? nullptr : right, frames, nowUs());
        if (engineParams_.monitoring && frames > 0)
            taps_.writeScope(left, source == 3 ? left : (right ? right : left), frames);
    }
    locks_.engineMutex.unlock();
}

bool App::pushPadHit(PadHit const& hit) { return link_.padHits.push(hit); }

void App::drainPadHits() {
    link_.padHits.drain([this](PadHit const h) {
        if (h.down)
            pads_.padSoundDown(h.pad, h.velocity, h.timeUs);
        else
            pads_.padSoundUp(h.pad, h.timeUs);
    });
}

// --- the pass -----------------------------------------------------------------------

void App::advance(unsigned frames, unsigned rate) {
    locks_.lockEngineTimed();
    if (!asyncEngine_) {
        ReadLock hold(locks_);
        engineParams_ = makeParams();
    }
    runCommands();
    unsigned const r = rate ? rate : 1;
    int const delay = audioPass.outputDelayFrames.load(std::memory_order_relaxed);
    blockTime_ = nowUs() + static_cast<std::uint64_t>(delay > 0 ? delay : 0) * 1000000u / r;

    drainPadHits();
    drainMidiIn();
    pads_.runPendingNotes(frames);
    syncBlock(frames, rate);
    PadPlayer::RepeatBefore const repeat = pads_.repeatBefore();

    std::uint32_t const idBefore = sequencer_.current ? sequencer_.current->id : 0;
    if (transport_.state != 0) {
        EventSink* sink = &routing_;
        if (engineParams_.erasing()) {
            eraseSink_.trackId = 0;
            int const ti = engineParams_.armedTrack;
            if (Sequence const* s = engineSide().findSequence(engineParams_.armedSequenceId))
                if (ti >= 0 && static_cast<std::size_t>(ti) < s->tracks.size())
                    eraseSink_.trackId = s->tracks[static_cast<std::size_t>(ti)].id;
            sink = &eraseSink_;
        }
        sequencer_.process(frames, r, *sink);
        transport_.framesRun += frames;
        // A take armed to start with the sequence starts where its first frame is captured.
        if (sequencer_.startFrame >= 0 && sampleRecArmed.load(std::memory_order_acquire)) {
            int const trip =
                engineParams_.recordInput == 2 ? 0 : audioPass.roundTripFrames.load(std::memory_order_relaxed);
            sampling.recorder().sequenceStarted(static_cast<std::uint32_t>(sequencer_.startFrame + std::max(trip, 0)));
        }

        if (!sequencer_.playing) {
            // The sequence or the song ran out.
            transport_.stop(*sink);
            if (transport_.countInPending) {
                transport_.countInPending = false;
                sequencer_.countInClicks = false;
            }
        } else if (transport_.countInPending && !(sequencer_.countInLeft > 0)) {
            transport_.countInPending = false;
            sequencer_.countInClicks = false;
        }
        // Sample recording synced to the sequence joins with the sample recorder.
        Sequence const* now = sequencer_.current;
        std::uint32_t const idNow = now ? now->id : 0;
        if (idNow != idBefore) {
            if (recorder_.sequenceId != 0) {
                double const t = sequencer_.tick;
                recorder_.flush(t > 0 ? static_cast<unsigned>(t) : 0);
            }
            if (transport_.state == 2 && idNow != 0) {
                recorder_.sequenceId = idNow;
                recorder_.trackIndex = transport_.armedTrack;
            }
        }
        sampler_.sequence = now;
        if (transport_.state == 0 && (sequencer_.songNext || songPlayer_.project))
            endSong();
    }
    pads_.repeatBlock(repeat, frames, r);
    if (!asyncEngine_) {
        ReadLock hold(locks_);
        applyEngineEvents();
    }
    locks_.engineMutex.unlock();
}

void App::renderPeriod(float* left, float* right, int frames, float* const* usbOut) {
    locks_.lockEngineTimed();
    struct Unlock {
        EngineMutex& m;
        ~Unlock() { m.unlock(); }
    } const unlock{locks_.engineMutex};
    Sequencer const& s = sequencer_;
    sampler_.sequence = s.current;
    sampler_.playing = s.playing;
    sampler_.songBeats = s.tick < 0 ? 0.0 : std::floor(s.tick) / kTicksPerQuarter;
    sampler_.sigNum = s.current ? s.current->num : 4;
    sampler_.sigDen = s.current ? s.current->den : 4;
    // The program screens' chosen program, else the armed track's: the Main screen meters its pads.
    std::uint32_t const shown =
        engineParams_.chosenProgramId != 0 ? engineParams_.chosenProgramId : engineParams_.armedProgramId;
    if (shown != sampler_.shownProgram) {
        sampler_.shownProgram = shown;
        sampler_.chanMetersA.fill({});
        sampler_.chanMetersB.fill({});
    }
    sampler_.tempo = s.syncTempo > 0 ? s.syncTempo : s.currentBpm();
    float* shifted[16];
    for (int off = 0; off < frames; off += Sampler::kBlock) {
        if (usbOut)
            for (int c = 0; c < 16; ++c)
                shifted[c] = usbOut[c] + off;
        sampler_.renderBlock(left + off, right + off, std::min(Sampler::kBlock, frames - off),
                             usbOut ? shifted : nullptr);
    }
    // The input heard through; emptied even by an empty period.
    taps_.mixThru(left, right, frames);
    // Recording the engine's own output: its frames go into the input history.
    if (engineParams_.recordInput == 2)
        taps_.writeHistory(left, right, frames);
    if (engineParams_.recordInput == 2 && frames > 0 && sampleRecArmed.load(std::memory_order_acquire))
        sampling.recorder().write(left, right, frames, nowUs());
    unsigned const rate = sampler_.rate ? sampler_.rate : 1;
    if (rate != peakRate_) {
        peakRate_ = rate;
        peakFall_ = static_cast<float>(std::pow(10.0, -3.0 / rate));
    }
    float pl = audioPass.outPeakL.load(std::memory_order_relaxed);
    float pr = audioPass.outPeakR.load(std::memory_order_relaxed);
    for (int f = 0; f < frames; ++f) {
        float const l = std::fabs(left[f]);
        float const r = right ? std::fabs(right[f]) : l;
        pl = l >= pl ? l : pl * peakFall_;  // a steady level holds instead of flickering
        pr = r >= pr ? r : pr * peakFall_;
    }
    audioPass.outPeakL.store(pl, std::memory_order_relaxed);
    audioPass.outPeakR.store(pr, std::memory_order_relaxed);
    audioPass.periodCount.fetch_add(1, std::memory_order_relaxed);
    writeStatus();
}

// --- engine events ------------------------------------------------------------------

void App::postEvent(EngineEvent const& e) { link_.postEvent(e); }

void App::applyEngineEvents() {
    link_.reportDroppedEvents();
    std::uint32_t const framesDropped = sampling.recorder().dropped();
    if (framesDropped != recDroppedReported_) {
        logLine("sampling: %u frames dropped (the UI stalled)", framesDropped - recDroppedReported_);
        recDroppedReported_ = framesDropped;
    }
    bool changed = false;
    EngineEvent e;
    while (link_.events.pop(e)) {
        Track* track = findTrackById(project_, e.trackId);
        if (!track) {
            if (e.kind == EngineEvent::kAutomation)
                link_.applied(e.serial);
            continue;
        }
        switch (e.kind) {
        case EngineEvent::kReplaced: {
            std::uint64_t const from = e.t;
            std::uint64_t const to = from + e.d;
            auto inRange = [&](std::uint32_t t) { return t >= from && t < to; };
            auto taken = [&](std::uint32_t t, std::uint32_t what, bool automation) {
                for (TakeEntry const& k : takeList_)
                    if (k.trackId == e.trackId && k.tick == t && k.what == what && k.automation == automation)
                        return true;
                return false;
            };
            std::size_t const notes = track->events.size();
            std::size_t const autos = track->automation.size();
            erase_if(track->events, [&](NoteEvent const& n) { return inRange(n.t) && !taken(n.t, n.n, false); });
            erase_if(track->automation,
                          [&](AutoEvent const& a) { return inRange(a.t) && !taken(a.t, a.p, true); });
            changed |= track->events.size() != notes || track->automation.size() != autos;
            break;
        }
        case EngineEvent::kErased: {
            std::size_t const notes = track->events.size();
            erase_if(track->events, [&](NoteEvent const& n) { return n.t == e.t && n.n == e.n; });
            changed |= track->events.size() != notes;
            break;
        }
        case EngineEvent::kNote: {
            NoteEvent n;
            n.t = e.t;
            n.n = e.n;
            n.v = e.v;
            n.d = e.d;
            n.sl = e.sl;
            n.tu = e.tu;
            n.co = e.co;
            n.at = e.at;
            n.de = e.de;
            putNote(*track, n);
            takeList_.push_back({e.trackId, e.t, e.n, false});
            changed = true;
            break;
        }
        default: {
            link_.applied(e.serial);
            AutoEvent a;
            a.t = e.autoT;
            a.ty = static_cast<std::int8_t>(e.autoTy);
            a.tg = e.autoTg;
            a.p = e.autoP;
            a.v = e.autoV;
            applyAutomation(project_, *track, a, true, &catalogueTargets(), nullptr, nullptr, nullptr, nullptr);
            break;
        }
        }
    }
    if (changed && asyncEngine_)
        locks_.edited.store(true, std::memory_order_release);
}

// --- callbacks ----------------------------------------------------------------------

void App::sendTrackMidi(Track const& track, std::uint8_t const* bytes, int count) {
    if (!midiOutRef_.hasDevice())
        return;
    midiOutRef_.sendRaw(midiPortSelection(track.midiPort), bytes, count);
}

void App::installCallbacks() {
    automationSink_.programHook = [this](Track const& track, int program) {
        std::uint8_t const b[2] = {static_cast<std::uint8_t>(0xC0 + ((track.midiCh - 1) & 15)),
                                   static_cast<std::uint8_t>(program & 127)};
        sendTrackMidi(track, b, 2);
    };
    automationSink_.changedHook = [this](Track const& track, AutoEvent const& a) {
        std::uint64_t const n = link_.journal(JournalRecord{0, track.id, a.t, a.p, a.tg, a.ty, a.v});
        EngineEvent e;
        e.kind = EngineEvent::kAutomation;
        e.trackId = track.id;
        e.serial = n;
        e.autoT = a.t;
        e.autoP = a.p;
        e.autoTg = a.tg;
        e.autoTy = static_cast<std::uint8_t>(a.ty);
        e.autoV = a.v;
        postEvent(e);
    };
    automationSink_.midiHook = [this](Track const& track, int controller, int value) {
        std::uint8_t const ch = static_cast<std::uint8_t>((track.midiCh - 1) & 15);
        std::uint8_t b[3];
        int n = 3;
        if (controller == 128) {
            b[0] = static_cast<std::uint8_t>(0xE0 + ch);
            b[1] = static_cast<std::uint8_t>(value & 127);
            b[2] = static_cast<std::uint8_t>((value >> 7) & 127);
        } else if (controller == 129) {
            b[0] = static_cast<std::uint8_t>(0xD0 + ch);
            b[1] = static_cast<std::uint8_t>(value & 127);
            n = 2;
        } else {
            b[0] = static_cast<std::uint8_t>(0xB0 + ch);
            b[1] = static_cast<std::uint8_t>(controller & 127);
            b[2] = static_cast<std::uint8_t>(value & 127);
        }
        sendTrackMidi(track, b, n);
    };
    // The plug-in parameter and mixer hooks join with the sampler's racks.
    automationSink_.sequenceHook = [this](AutoEvent const& a, bool flag) {
        if (a.p == autotarget::kFlexPattern) {
            long const v = std::lround(static_cast<double>(a.v) * 15.0);
            sampler_.flexSlot[flag ? 1 : 0].store(static_cast<int>(std::clamp(v, 0L, 15L)), std::memory_order_relaxed);
        } else if (a.p == autotarget::kFlexMix) {
            sampler_.flexAmount.store(std::clamp(a.v, 0.0f, 1.0f), std::memory_order_relaxed);
        } else if (a.p == autotarget::kFlexMode) {
            sampler_.flexSwitch[1].store(a.v >= 0.5f, std::memory_order_relaxed);
        }
    };
    automationSink_.qlinkHook = [this](int trackIndex, AutoEvent const& a) {
        automateMixer(sampler_, engineSide(), automationSink_.targets, trackIndex, a);
    };
    recorder_.noteSink = [this](unsigned sequenceId, int trackIndex, NoteEvent const& note) {
        Sequence const* s = engineSide().findSequence(sequenceId);
        if (!s || trackIndex < 0 || static_cast<std::size_t>(trackIndex) >= s->tracks.size())
            return;
        EngineEvent e;
        e.kind = EngineEvent::kNote;
        e.trackId = s->tracks[static_cast<std::size_t>(trackIndex)].id;
        e.t = note.t;
        e.d = note.d;
        e.n = note.n;
        e.v = note.v;
        e.sl = note.sl;
        e.tu = note.tu;
        e.co = note.co;
        e.at = note.at;
        e.de = note.de;
        postEvent(e);
    };
    recorder_.runTickHook = [this](unsigned const& tick) {
        Sequencer const& s = sequencer_;
        double r = static_cast<double>(tick) - s.tick + s.runTick;
        if (s.current && s.current->loop && tick > s.tick + 0.5)
            r -= loopLength(*s.current);
        return r > 0 ? r : 0.0;
    };
    sequencer_.replaceHook = [this](Track const& track, double from, double to) {
        double const first = std::ceil(std::max(from, 0.0));
        double const last = std::ceil(std::max(to, 0.0));
        if (!(first < last))
            return;
        EngineEvent e;
        e.kind = EngineEvent::kReplaced;
        e.trackId = track.id;
        e.t = static_cast<std::uint32_t>(first);
        e.d = static_cast<std::uint32_t>(last - first);
        postEvent(e);
    };
    sequencer_.clickHook = [this](bool accent) {
        Sampler::Click& c = sampler_.click;
        c.hz = accent ? 1600.0f : 1000.0f;
        c.phase = 0.0f;
        c.startFrame = sequencer_.eventFrame;
        c.level = std::clamp(accent ? sequencer_.metro.accentLevel : sequencer_.metro.level, 0.0f, 1.0f) * 0.6f;
        c.length = c.remaining =
            static_cast<std::uint32_t>(sampler_.outputRate.load(std::memory_order_relaxed) * 0.03);
    };
}

double App::loopLength(Sequence const& s) const {
    double const loop = static_cast<double>(barStart(s, s.loopEnd)) - barStart(s, s.loopStart);
    return loop > 0 ? loop : barStart(s, s.bars);
}

void App::captureFxForSave() {
    Lock hold(locks_);
    sampler_.captureFxState(project_);
}

}  // namespace orvl
