// The engine: its parts wired together, its commands and the transport's
// engine side, the hand-off of the project's copies and the callbacks of the
// sequencer, the recorder and the automation sink.

#include "app/Engine.h"

#include <algorithm>
#include <cmath>

#include "fx/Dsp.h"
#include "plugins/CatalogueTargets.h"
#include "sequencer/QLinkTargets.h"
#include "sequencer/SequencerIndex.h"
#include "sequencer/TimeBase.h"

namespace orvl {

// Connects the sequencer, recorder, sampler, pads and MIDI output, and runs the engine's half of
// the transport. At first the parts work in place on the UI's project; startCopies moves them onto
// a project and pool the engine owns, and swapCopy later exchanges those for newer ones. Since the
// parts hold raw pointers into the project, each move notes ids first and finds the same objects
// again in the target. Recorded notes, automation and replaced ranges travel back as events,
// posted by the callbacks installed here.
Engine::Engine(Links links)
    : uiProject_(links.uiProject),
      locks_(links.locks),
      clock_(links.clock),
      takes_(links.takes),
      takeArmed_(links.takeArmed),
      inPlaceParams_(std::move(links.inPlaceParams)),
      inPlaceEvents_(std::move(links.inPlaceEvents)),
      sampler_(links.pool, static_cast<unsigned>(fx::kDefaultRate), 32),
      eraseSink_(routing_, params_, link_),
      sequencer_(links.uiProject),
      recorder_(&links.uiProject),
      transport_(&links.uiProject, &sequencer_, &recorder_),
      sync_{MidiSyncState::Links{transport_, params_.midi, params_.recState, blockTime_, midiMessageTime_, clock_,
                                 [](void* engine) { static_cast<Engine*>(engine)->engineStop(); }, this}},
      pads_(PadPlayer::Links{asyncEngine_, engineProject_, uiProject_, transport_.state, sampler_, sequencer_,
                             recorder_, routing_, songPlayer_, params_, clock_, audioPass.outputDelayFrames,
                             padPressure_, midiMessageTime_}) {
    routing_.sinks = {&sampler_, &midiSink_, &automationSink_};
    midiOutRef_.setDue(&Engine::midiDue, this);
    midiSink_.out = &midiOutRef_;
    installCallbacks();
    sequencer_.defaultSink = &routing_;
    sampler_.project = &uiProject_;
    automationSink_.project = &uiProject_;
    automationSink_.targets = &catalogueTargets();
}

// --- commands, MIDI sync and the transport's engine side ---------------------------

void Engine::runCommands() noexcept {
    // The function is noexcept, so an exception that escapes from a command ends the program.
    link_.commands.drainCopies([this](Cmd& cmd) { cmd.run(*this); });
}

// Gives the control's position for display, or -1 when the slot is out of range or no value has
// been sent for it yet.
double Engine::qlinkValue(int slot) const {
    if (slot < 0 || slot >= kQLinkSlots) return -1.0;
    // The engine's copy: the UI's may be mid-edit.
    Project const& project = engineSide();
    QLinkSlot const& q = project.qlinks[static_cast<std::size_t>(slot)];
    QLinkTarget const target = qlinkTarget(q.t);
    if (target == QLinkTarget::MidiCc || (q.on && (qlink::def(target).flags & qlink::kNoteOnMode))) {
        std::uint8_t const sent = params_.qlinkValues[static_cast<std::size_t>(slot)];
        if (sent == 255) return -1.0;
        // Here 255 marks a slot with nothing sent, and other values are capped at 127. With lo 0.2
        // and hi 0.8, a sent 127 reads 0.8 and a sent 0 reads 0.2.
        return q.lo + (q.hi - q.lo) * std::min(static_cast<int>(sent), 127) / 127.0;
    }
    if (target == QLinkTarget::Tempo) {
        double const bpm = sequencer_.syncTempo > 0 ? sequencer_.syncTempo : sequencer_.currentBpm();
        // Maps 30 to 300 BPM onto 0 to 1, so 165 BPM reads 0.5; tempos outside that range stick at
        // the ends.
        return std::clamp((bpm - 30.0) / 270.0, 0.0, 1.0);
    }
    if (target == QLinkTarget::FlexMix) return sampler_.flexAmount.load(std::memory_order_relaxed);
    // get only reads; its context takes the project as the writers do.
    Project& readable = const_cast<Project&>(project);
    // The engine's parameters carry no selected pad: pad targets without a fixed pad read A01 there.
    qlink::Ctx const ctx{&readable, readable.findSequence(params_.armedSequenceId), params_.armedTrack, 0,
                         automationSink_.targets};
    return qlink::get(q, ctx);
}

std::uint64_t Engine::midiDue(void* user) {
    // Once the copies run only the audio side sends, timed with its block's
    // start; in place the caller's thread sends now, past the output delay.
    Engine const& e = *static_cast<Engine const*>(user);
    if (e.asyncEngine_)
        return e.blockTime_;
    unsigned const rate = e.sampler_.outputRate.load(std::memory_order_relaxed);
    int const delay = e.audioPass.outputDelayFrames.load(std::memory_order_relaxed);
    // Frames become microseconds: a delay of 480 frames at 48000 Hz sends 10000 µs from now. A
    // negative delay counts as none, and a rate of 0 is replaced by 1 to avoid dividing by zero.
    return e.nowUs() + static_cast<std::uint64_t>(delay > 0 ? delay : 0) * 1000000u / (rate ? rate : 1);
}

void Engine::midiInputChunk(std::uint8_t ports, std::uint8_t const* bytes, int count, std::uint64_t timeUs) {
    int const port = params_.midi.port;
    // The ports argument is a bit mask: setting 1 listens to bit 2 and every other setting to bit
    // 1. Chunks from the other port are dropped before they touch the input time.
    if (!(port == 1 ? (ports & 2u) : (ports & 1u)))
        return;
    lastMidiInUs_.store(timeUs, std::memory_order_relaxed);
    // Set in seconds before the bytes are fed, because the parser delivers finished messages from
    // inside feed.
    midiMessageTime_ = static_cast<double>(timeUs) / 1e6;
    auto deliver = [this](std::uint8_t const* b, int n) { deliverMidi(b, n); };
    for (int i = 0; i < count; ++i)
        midiParser_.feed(bytes[i], deliver);
}

void Engine::syncBlock(unsigned frames, unsigned sampleRate) {
    // The sync state advances even without a device; only the sending is skipped.
    sync_.block(frames, sampleRate);
    if (!midiOutRef_.hasDevice())
        return;
    int const ports = params_.midi.port == 1 ? 2 : 1;
    double const rate = sampleRate ? sampleRate : 1;
    // Each message is timed by its frame offset in the block, so offset 480 at 48000 Hz falls
    // 10000 µs after the block's start.
    for (TimedBytes const& b : sync_.syncBytes)
        midiOutRef_.sendRawAt(ports, b.bytes, b.length,
                              static_cast<unsigned long>(blockTime_ + static_cast<std::uint64_t>(
                                                                          b.offset * 1000000.0 / rate)));
}

void Engine::resetMidiSync(bool stopClock, bool resetSync, int previousPorts) {
    // The MIDI Stop byte goes to the ports used before the change, where the clock was heard.
    // endOutput is not called at all unless stopClock is set.
    if (stopClock && sync_.endOutput()) {
        std::uint8_t const stop = 0xFC;
        midiOutRef_.sendRawAt(previousPorts, &stop, 1, static_cast<unsigned long>(midiDue(this)));
    }
    if (resetSync)
        sync_.resetFollow();
}

// With first set and the transport already stopped, this silences every voice instead. In the
// other cases the transport stops before the song is ended, so the song's state is still in place
// during the stop.
void Engine::stopBody(bool first) {
    if (first && transport_.state == 0) {
        sampler_.stopAll();
        return;
    }
    transport_.stop(routing_);
    endSong();
}

// Returns early when no song is set, which leaves the current sequence alone. After a song, the
// sequencer goes back to the armed sequence if the project still has it.
void Engine::endSong() {
    if (sequencer_.songNext) {
        sequencer_.songNext = nullptr;
        sequencer_.songTempo = 0;
    } else if (!songPlayer_.project) {
        return;
    }
    songPlayer_.project = nullptr;
    songPlayer_.skip = false;
    if (sequencer_.project->findSequence(params_.armedSequenceId))
        sequencer_.setSequence(params_.armedSequenceId);
}

// Acts only in state 1, past any count-in and with no followed clock; a recording or a
// clock-driven run is left as it is.
void Engine::restartFromTop() {
    Sequencer& s = sequencer_;
    if (transport_.state != 1 || s.countInLeft > 0 || sync_.follows())
        return;
    if (songPlayer_.project) {
        // The song player is changed before it is known whether the first step can play. If the
        // song is empty, starts with an end marker or names a missing sequence, this copy restores
        // it and playback simply goes on.
        SongPlayer const saved = songPlayer_;
        Project& p = *s.project;
        songPlayer_.project = &p;
        songPlayer_.step = 0;
        songPlayer_.pass = 1;
        songPlayer_.skip = false;
        Sequence* first = nullptr;
        if (songPlayer_.song >= 0 && songPlayer_.song < static_cast<int>(p.songs.size())) {
            Song const& sg = p.songs[static_cast<std::size_t>(songPlayer_.song)];
            if (!sg.steps.empty() && sg.steps.front().rep != SongStep::kEnd)
                first = p.findSequence(sg.steps.front().seq);
        }
        if (!first) {
            songPlayer_ = saved;
            return;
        }
        s.locate(0, 0);
        s.current = first;
        sampler_.sequence = first;
        // The sync state forgets the earlier run as well, so that its tick count starts at the top
        // together with the sequencer.
        sync_.playedTicks = 0;
        sync_.syncRunning = false;
        return;
    }
    s.locate(0, 0);
    sync_.playedTicks = 0;
    sync_.syncRunning = false;
}

// Turns the engine's sequence pointers into ids, with 0 for none. It has to run while the old
// project is still alive, and the pending and repeat lists must keep their order until
// repointEngine, which matches them by index.
EngineIds Engine::noteEngineIds() const {
    EngineIds ids;
    ids.current = sequencer_.current ? sequencer_.current->id : 0;
    ids.next = sequencer_.next ? sequencer_.next->id : 0;
    ids.samplerSequence = sampler_.sequence ? sampler_.sequence->id : 0;
    ids.pending.reserve(sequencer_.pending.size());
    for (Sequencer::Pending const& p : sequencer_.pending)
        ids.pending.push_back(p.sequence ? p.sequence->id : 0);
    ids.repeats.reserve(sequencer_.repeats.size());
    for (Sequencer::Repeat const& r : sequencer_.repeats)
        ids.repeats.push_back(r.sequence ? r.sequence->id : 0);
    return ids;
}

// Moves every part of the engine to another project by looking up the noted ids. Anything missing
// there becomes null or is dropped, so no part keeps a pointer into the old project, which can
// then be released.
void Engine::repointEngine(Project& target, AudioPool::Map const* pool, EngineIds const& ids) {
    Sequencer& s = sequencer_;
    s.project = &target;
    s.current = ids.current ? target.findSequence(ids.current) : nullptr;
    s.next = ids.next ? target.findSequence(ids.next) : nullptr;
    // Emptied because cached entries could still refer to the old project's programs.
    s.programCache = {};
    // A pending note-off keeps its note when its sequence went: it must still end.
    for (std::size_t i = 0; i < s.pending.size() && i < ids.pending.size(); ++i)
        s.pending[i].sequence = ids.pending[i] ? target.findSequence(ids.pending[i]) : nullptr;
    std::vector<std::uint32_t> repeatIds = ids.repeats;
    for (std::size_t i = 0; i < s.repeats.size();) {
        Sequence const* seq = i < repeatIds.size() && repeatIds[i] ? target.findSequence(repeatIds[i]) : nullptr;
        if (seq) {
            s.repeats[i].sequence = seq;
            ++i;
        } else {
            // A repeat whose sequence is gone is overwritten by the last one, and the id list
            // makes the same move to stay in step. With A, B, C and B gone, C lands at index 1,
            // and i stays put so that C is checked too.
            s.repeats[i] = s.repeats.back();
            s.repeats.pop_back();
            if (i < repeatIds.size()) {
                repeatIds[i] = repeatIds.back();
                repeatIds.pop_back();
            }
        }
    }
    recorder_.project = &target;
    transport_.project = &target;
    automationSink_.project = &target;
    // The copy uses the targets in the sequencer's own index. swapCopy exchanges that index's
    // contents after this line, which is fine because the address of the member does not change.
    automationSink_.targets = &target == &uiProject_ ? &catalogueTargets() : &sequencer_.index.fx;
    if (songPlayer_.project)
        songPlayer_.project = &target;
    sampler_.project = &target;
    sampler_.pool = pool;
    sampler_.sequence = s.current;
    sampler_.refreshProgramTable();
    // The sequence that was playing is gone: nothing would end its notes until STOP.
    if (ids.current != 0 && !s.current && !s.pending.empty())
        s.flushPending(routing_);
    // Comes last, because it reads the song through the project pointer set above.
    followSongTempo();
}

void Engine::followSongTempo() {
    if (sequencer_.songNext && songPlayer_.project)
        sequencer_.songTempo = songOneTempo(*songPlayer_.project, songPlayer_.song);
}

// Takes ownership of both copies and switches the engine over to them. The ids are noted while the
// UI's project is still in use, and the index is built from the copy because its entries must
// match the project the sequencer now plays.
void Engine::startCopies(std::unique_ptr<Project> project, std::unique_ptr<AudioPool::Map> pool) {
    sizeInputHistory();
    EngineIds const ids = noteEngineIds();
    engineProject_ = std::move(project);
    enginePool_ = std::move(pool);
    repointEngine(*engineProject_, enginePool_.get(), ids);
    sequencer_.index = buildSequencerIndex(*engineProject_);
    sequencer_.index.fx.build(*engineProject_, catalogueTargets());
    sequencer_.indexProject = engineProject_.get();
    sampler_.syncFx(*engineProject_, sequencer_.currentBpm());
    // Set once everything points at the copies; from here midiDue answers with the block's start
    // time.
    asyncEngine_ = true;
    midiOutRef_.setAudioOnly(true);  // from now on every send comes from the pass
}

// Puts a newer copy in place and returns the old project, so the caller decides when it is
// destroyed. The old index goes back the same way, through the reference.
std::unique_ptr<Project> Engine::swapCopy(std::unique_ptr<Project> copy, std::unique_ptr<AudioPool::Map> map,
                                          SequencerIndex& index) {
    EngineIds const ids = noteEngineIds();
    // Done while the old project is still owned here, since the ids were just read from it and the
    // parts still point into it.
    repointEngine(*copy, map.get(), ids);
    std::swap(sequencer_.index, index);
    sequencer_.indexProject = copy.get();
    sampler_.syncFx(*copy, sequencer_.currentBpm());
    std::unique_ptr<Project> old = std::move(engineProject_);
    engineProject_ = std::move(copy);
    // The old pool is handed over with the current voice serial rather than freed here, as
    // sounding voices may still be reading its audio.
    if (enginePool_)
        link_.retire(std::move(enginePool_), sampler_.voiceSerial);
    enginePool_ = std::move(map);
    return old;
}

// Frees the copies without repointing anything, so the engine must not run on them afterwards.
void Engine::dropCopies() {
    link_.clearRetired();
    enginePool_.reset();
    engineProject_.reset();
}

// --- callbacks ----------------------------------------------------------------------

void Engine::sendTrackMidi(Track const& track, std::uint8_t const* bytes, int count) {
    if (!midiOutRef_.hasDevice())
        return;
    midiOutRef_.sendRaw(midiPortSelection(track.midiPort), bytes, count);
}

// The hooks capture this engine's address, so it must stay where it was built for as long as they
// can be called.
void Engine::installCallbacks() {
    automationSink_.programHook = [this](Track const& track, int program) {
        // Track channels count from 1 and MIDI's from 0: channel 1 sends 0xC0 and channel 16 sends
        // 0xCF.
        std::uint8_t const b[2] = {static_cast<std::uint8_t>(0xC0 + ((track.midiCh - 1) & 15)),
                                   static_cast<std::uint8_t>(program & 127)};
        sendTrackMidi(track, b, 2);
    };
    automationSink_.changedHook = [this](Track const& track, AutoEvent const& a) {
        // Journalled first, because the event carries the serial the journal gives and so can be
        // matched with its record.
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
        // Two numbers past the 0 to 127 controllers have their own messages. 128 is pitch bend,
        // split into 7-bit halves with the low one first, so 8192 sends 0 and 64; 129 is channel
        // pressure, which has just one data byte.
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
            // Scales 0 to 1 onto slots 0 to 15 with rounding, so 0.4 picks slot 6; values out of
            // range are clamped to the end slots.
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
        // The track is reported by id, not index, so the receiver does not depend on the order of
        // tracks in its own project.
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
        // Converts a sequence tick into the running count that does not wrap with the loop. In a
        // loop of 3840 ticks, with the sequencer at tick 10 and run tick 3850, a note at 3830
        // belongs to the pass before: 3830 - 10 + 3850 - 3840 gives 3830.
        double r = static_cast<double>(tick) - s.tick + s.runTick;
        if (s.current && s.current->loop && tick > s.tick + 0.5)
            r -= loopLength(*s.current);
        return r > 0 ? r : 0.0;
    };
    sequencer_.replaceHook = [this](Track const& track, double from, double to) {
        // Rounding both ends up gives the whole ticks from the start up to, but not including, the
        // end. From 10.2 to 20 reports tick 11 with length 9; a range holding no whole tick posts
        // nothing.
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
        // A click lasts 0.03 seconds, which is 1440 frames at 48000 Hz.
        c.length = c.remaining =
            static_cast<std::uint32_t>(sampler_.outputRate.load(std::memory_order_relaxed) * 0.03);
    };
}

double Engine::loopLength(Sequence const& s) const {
    double const loop = static_cast<double>(barStart(s, s.loopEnd)) - barStart(s, s.loopStart);
    // A loop whose end is not after its start counts as the whole sequence, so the length stays
    // usable.
    return loop > 0 ? loop : barStart(s, s.bars);
}

}  // namespace orvl
