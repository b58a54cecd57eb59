/*
 * Renders audio offline, faster or slower than real time, by driving a private sampler block by
 * block. For a song, a local sequencer asks SongSource for the next sequence and sends its notes
 * and automation through MixdownSink into the engine, whose blocks are appended to the output
 * until the song and, if wanted, its tails are over. Flattening skips the sequencer: it strikes
 * one pad on a project copy with its mixer settings neutralised and records until the voices end.
 * Both renders append whole blocks and can cut the surplus afterwards.
 */
#include "engine/Mixdown.h"

#include <algorithm>
#include <cmath>

#include "platform/FlushToZero.h"
#include "plugins/CatalogueTargets.h"
#include "plugins/ClapHost.h"
#include "sequencer/Sequencer.h"
#include "sequencer/TimeBase.h"

namespace orvl {

namespace {

constexpr int kBlock = Sampler::kBlock;
constexpr int kRenderVoices = 64;
constexpr float kMixSilence = 1e-4f;
constexpr float kTrimSilence = 1e-6f;

// Both channels have to stay below the limit in every frame. The negated comparison makes a NaN
// count as sound, so it cannot end a tail.
bool blockSilent(float const* l, float const* r, int frames, float below) {
    for (int i = 0; i < frames; ++i)
        if (!(std::fabs(l[i]) < below) || !(std::fabs(r[i]) < below))
            return false;
    return true;
}

void append(SampleAudio& out, float const* l, float const* r, int frames) {
    for (int i = 0; i < frames; ++i) {
        out.data.push_back(l[i]);
        out.data.push_back(r[i]);
    }
}

void startOut(SampleAudio& out, unsigned rate) {
    out = SampleAudio{};
    out.rate = rate;
    out.channels = 2;
}

}  // namespace

// --- the sink -------------------------------------------------------------------------

MixdownSink::MixdownSink(Sampler& e, Project& p) : engine(e), project(p) {
    // The automation part points into this sink's project and the hooks capture `this`, so the
    // sink must stay at its address for as long as they can be called.
    automationPart.project = &project;
    automationPart.targets = &catalogueTargets();
    automationPart.fxHook = [this](unsigned programId, int pad, int slot, unsigned paramId, double value) {
        if (slot < 0 || slot > 3)
            return;
        auto const i = static_cast<std::size_t>(slot);
        if (pad < 0) {
            // Only the low 32 bits of the key are compared, so an automated value reaches every
            // bus of the program, whatever the upper bits hold.
            for (auto const& [key, bus] : engine.progBuses)
                if ((key & 0xFFFFFFFFu) == programId && bus->rack.inst[i])
                    bus->rack.setNow(i, paramId, value);
        } else {
            for (auto const& [key, bus] : engine.padBuses)
                if (bus->programId == programId && bus->pad == pad && bus->rack.inst[i])
                    bus->rack.setNow(i, paramId, value);
        }
    };
    automationPart.qlinkHook = [this](int trackIndex, AutoEvent const& event) {
        automateMixer(engine, project, automationPart.targets, trackIndex, event);
    };
    // The change listener stays empty: a render changes only its own copy.
}

void MixdownSink::noteOn(Track const& track, Program const* program, NoteEvent const& note) {
    engine.noteOn(track, program, note);
}

void MixdownSink::noteOff(Track const& track, Program const* program, unsigned short note) {
    engine.noteOff(track, program, note);
}

void MixdownSink::automation(Track& track, AutoEvent const& event) { automationPart.automation(track, event); }

void MixdownSink::seqAutomation(AutoEvent const& event, bool atOnce) {
    if (event.p == autotarget::kFlexPattern) {
        // The 0..1 value selects one of 16 patterns by rounding: 0.5 becomes 7.5 and so pattern 8.
        // Values outside the range end at 0 or 15.
        auto const pattern = static_cast<int>(std::clamp(std::lround(static_cast<double>(event.v) * 15.0), 0L, 15L));
        if (atOnce)
            engine.flex.immediate.store(pattern, std::memory_order_relaxed);
        else
            engine.flexSlot[0].store(pattern, std::memory_order_relaxed);
    } else if (event.p == autotarget::kFlexMix) {
        engine.flexAmount.store(std::clamp(event.v, 0.0f, 1.0f), std::memory_order_relaxed);
    } else if (event.p == autotarget::kFlexMode) {
        engine.flexSwitch[1].store(event.v >= 0.5f, std::memory_order_relaxed);
    }
}

void MixdownSink::setEventFrame(unsigned frame) { engine.setEventFrame(frame); }

// --- the song's steps -------------------------------------------------------------------

Sequence* SongSource::operator()() {
    // Clearing the project makes the end final: later calls return null as well until a project is
    // set again.
    auto const end = [this]() -> Sequence* {
        project = nullptr;
        first = false;
        return nullptr;
    };
    if (!project || song < 0 || static_cast<std::size_t>(song) >= project->songs.size())
        return end();
    Song const& s = project->songs[static_cast<std::size_t>(song)];
    auto const n = static_cast<std::int32_t>(s.steps.size());
    if (step < 0 || step >= n)
        return end();
    // While `first` is set the repeat check is skipped and the walk below leaves the current step
    // at once.
    if (!first) {
        SongStep const& st = s.steps[static_cast<std::size_t>(step)];
        if (st.rep == SongStep::kHold) {
            if (Sequence* q = project->findSequence(st.seq))
                return q;
        } else {
            // `repeat` counts the pass about to start. With rep 3 the counter goes to 2 and 3 and
            // plays again, then reaches 4 and moves on, which makes three passes; a rep of 0 or 1
            // plays once.
            ++repeat;
            if (st.rep != 0 && st.rep >= repeat)
                if (Sequence* q = project->findSequence(st.seq))
                    return q;
        }
    }
    first = false;
    bool const looping = loop && s.loop && n > 0;
    std::int32_t loopStart = 0, loopEnd = n - 1;
    if (looping) {
        loopStart = std::clamp(s.loopFirst, 0, n - 1);
        // A last step of -1 means the loop runs up to the step before the first end marker after
        // its start, or to the last step when there is none.
        if (s.loopLast == -1) {
            for (std::int32_t i = loopStart + 1; i < n; ++i)
                if (s.steps[static_cast<std::size_t>(i)].rep == SongStep::kEnd) {
                    loopEnd = i - 1;
                    break;
                }
        } else {
            loopEnd = std::clamp(s.loopLast, loopStart, n - 1);
        }
    }
    // Steps whose sequence is missing are passed over. The bound of n + 1 tries ends the search
    // when a loop holds nothing but such steps, which would otherwise circle forever.
    for (std::int32_t k = 0; k < n + 1; ++k) {
        if (looping && step == loopEnd)
            step = loopStart;
        else
            ++step;
        repeat = 1;
        if (step >= n || s.steps[static_cast<std::size_t>(step)].rep == SongStep::kEnd)
            return end();
        if (Sequence* q = project->findSequence(s.steps[static_cast<std::size_t>(step)].seq))
            return q;
    }
    return end();
}

// Lists the sequences a mixdown will touch, each once, in order of first appearance and only up to
// the end marker. A negative song number stands for the current sequence alone.
std::vector<Sequence const*> mixdownSequences(Project const& project, Sequence const* current, int song) {
    std::vector<Sequence const*> out;
    if (song < 0) {
        if (current)
            out.push_back(current);
        return out;
    }
    if (static_cast<std::size_t>(song) >= project.songs.size())
        return out;
    for (SongStep const& st : project.songs[static_cast<std::size_t>(song)].steps) {
        if (st.rep == SongStep::kEnd)
            break;
        Sequence const* q = project.findSequence(st.seq);
        if (q && std::find(out.begin(), out.end(), q) == out.end())
            out.push_back(q);
    }
    return out;
}

// --- song mixdown -----------------------------------------------------------------------

bool mixdownSong(Project& project, AudioPool const& pool, int song, double tempo, unsigned rate, SampleAudio& out,
                 unsigned long expectedFrames, std::atomic<float>* progress, std::atomic<bool> const* cancel,
                 TrackMuteType muteType, bool tails, int soloReturn, flex::Processor const* flexFrom,
                 flex::Preset const* flexPatterns) {
    if (song < 0 || static_cast<std::size_t>(song) >= project.songs.size() || rate == 0)
        return false;
    Song const& s = project.songs[static_cast<std::size_t>(song)];
    // These checks run before anything is built, so a song that cannot be rendered leaves `out`
    // untouched.
    if (s.steps.empty() || s.steps[0].rep == SongStep::kEnd)
        return false;
    for (SongStep const& st : s.steps) {
        if (st.rep == SongStep::kEnd)
            break;
        if (st.rep == SongStep::kHold)
            return false;  // a hold step would never end
    }
    Sequence* firstSeq = project.findSequence(s.steps[0].seq);
    if (!firstSeq)
        return false;

    // Tails ring down to denormals: without this they would slow the render and differ from live.
    ScopedFlushToZero ftz;
    Sampler engine(pool, rate, kRenderVoices);
    engine.project = &project;
    // Only returns 0 to 3 can be soloed; other values become -1.
    engine.soloReturn = soloReturn >= 0 && soloReturn <= 3 ? soloReturn : -1;
    engine.setMuteType(muteType);
    Sequencer seq(project);
    seq.muteType = muteType;
    seq.setSequence(firstSeq->id);
    SongSource source;
    source.project = &project;
    source.song = song;
    // The sequencer calls back into `source`, which lives in this function beside it, so its place
    // in the song lasts for the whole render.
    seq.songNext = [&source] { return source(); };
    seq.songTempo = tempo > 0 ? tempo : 0.0;
    seq.tick = seq.runTick = 0;
    seq.playing = true;
    seq.transportKind = 1;
    engine.syncFx(project, seq.currentBpm());
    // Takes over the live processor's present switches, mix and pattern, so the render starts from
    // what is heard now; automation can change them from there.
    if (flexFrom) {
        engine.flexSwitch[0].store(flexFrom->timeCorrect.load(std::memory_order_relaxed), std::memory_order_relaxed);
        engine.flexSwitch[1].store(flexFrom->loop.load(std::memory_order_relaxed), std::memory_order_relaxed);
        engine.flexAmount.store(flexFrom->mix.load(std::memory_order_relaxed), std::memory_order_relaxed);
        engine.flexSlot[0].store(flexFrom->shown.load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
    engine.flex.patterns = flexPatterns;
    MixdownSink sink(engine, project);
    sink.muteType = muteType;

    startOut(out, rate);
    // Room for the expected length plus one second, in stereo, so that short tails need no
    // reallocation.
    if (expectedFrames > 0)
        out.data.reserve(2 * (static_cast<std::size_t>(expectedFrames) + rate));
    float l[kBlock], r[kBlock];
    std::uint64_t frames = 0, endFrame = 0, tail = 0, silent = 0;
    bool ended = false;
    for (;;) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return false;
        // Counted before the block is processed, so endFrame includes the whole block in which the
        // sequencer stops.
        frames += kBlock;
        if (!ended) {
            // The sequencer runs before the engine renders, so that the events it places by frame
            // sound within this same block.
            seq.process(kBlock, rate, sink);
            if (!seq.playing) {
                // The sequencer is not processed again after it stops, so whatever it still has
                // pending must reach the sink now.
                seq.flushPending(sink);
                endFrame = frames;
                ended = true;
            }
        }
        engine.playing = seq.playing;
        engine.songBeats = seq.tick < 0 ? 0.0 : std::floor(seq.tick) / kTicksPerQuarter;
        engine.sequence = seq.current;
        engine.sigNum = seq.current ? seq.current->num : 4;
        engine.sigDen = seq.current ? seq.current->den : 4;
        engine.tempo = seq.currentBpm();
        engine.renderBlock(l, r, kBlock, nullptr);  // stops handed-over instances first, as the audio thread would
        pumpCallbacks();  // this thread is the main thread of the render's instances
        append(out, l, r, kBlock);
        if (progress && expectedFrames > 0)
            progress->store(std::min(static_cast<float>(static_cast<double>(frames) / expectedFrames), 1.0f),
                            std::memory_order_relaxed);
        if (!ended)
            continue;
        if (!tails)
            break;
        tail += kBlock;
        // A block that is not silent resets the count, so only an unbroken half second below 1e-4
        // ends the tail. Ten seconds is the limit for effects that never fade.
        silent = blockSilent(l, r, kBlock, kMixSilence) ? silent + kBlock : 0;
        if (silent >= rate / 2 || tail >= 10ull * rate)
            break;
    }
    std::uint64_t length = endFrame;
    // The expected length is used only if that much was rendered, so the resize at the end only
    // ever cuts and never pads.
    bool const expectedFits = expectedFrames >= 1 && expectedFrames <= endFrame;
    if (!tails) {
        length = expectedFits ? expectedFrames : endFrame;
    } else {
        // Drops the silent stretch but nothing of the song itself: endFrame 102400, 152064 frames
        // rendered and 24064 of them silent at the end keep 128000.
        length = std::max(endFrame, frames - silent);
        // When the sequencer stopped within a block of the expected end, the surplus is just block
        // rounding, so the length may shrink to the exact one unless a tail sounds longer.
        if (expectedFits && endFrame <= expectedFrames + kBlock)
            length = std::max<std::uint64_t>(expectedFrames, frames - silent);
    }
    out.data.resize(static_cast<std::size_t>(length) * 2);
    if (progress)
        progress->store(1.0f, std::memory_order_relaxed);
    return true;
}

// --- pad flatten ------------------------------------------------------------------------

bool flattenPad(Project project, AudioPool const& pool, unsigned programId, int pad, bool includeEffects,
                double tailSeconds, unsigned rate, SampleAudio& out, std::atomic<bool> const* cancel) {
    Program* program = project.findProgram(programId);
    // A negative index would read outside the pads.
    if (!program || program->type != ProgramType::Drum || pad < 0 || pad > 127)
        return false;
    Pad& p = program->pads[static_cast<std::size_t>(pad)];
    if (p.trig == 2 || p.trig == 3 || p.layers.empty())
        return false;
    // From here on everything that would colour the hit outside the pad's own sound is set to
    // neutral: level, pan, sends, routing, program and main effects, and the main compressor. The
    // pad's effects stay if asked for.
    p.level = 1.0f;
    p.pan = 0.0f;
    p.sends.fill(0.0f);
    p.outDest = 0;
    p.outSub = 0;
    p.mute = p.solo = false;
    if (!includeEffects)
        p.fx = {};
    program->fx = {};
    p.trig = 0;  // a "Note Off" pad sounds at once
    project.mainFx = {};
    project.mainComp.bypass = 1.0f;
    project.flexTarget = 0;

    ScopedFlushToZero ftz;
    Sampler engine(pool, rate, kRenderVoices);
    engine.project = &project;
    engine.syncFx(project, project.bpm > 0 ? project.bpm : 120.0);
    Track hitTrack;
    hitTrack.id = 0xFFFFFFFFu;  // no track: the hit is never muted
    hitTrack.program = programId;
    NoteEvent note;
    note.t = 0;
    note.n = static_cast<std::uint16_t>(pad);
    note.v = 127;
    note.d = kTicksPerQuarter;
    note.sl = -1;
    note.tu = -1000.0f;
    note.co = note.at = note.de = -1.0f;
    note.pr = 100;
    engine.noteOn(hitTrack, program, note);

    startOut(out, rate);
    // Without a rate no time can be measured, so the result is a single silent frame, and it
    // counts as success.
    if (rate == 0) {
        out.data.assign(2, 0.0f);
        return true;
    }
    float l[kBlock], r[kBlock];
    // Ten minutes at most, so a pad whose voices never end still finishes.
    std::uint64_t const longest = 600ull * rate;
    auto tail = static_cast<std::int64_t>(std::llround(rate * std::max(tailSeconds, 0.0)));
    bool voicesEnded = false;
    for (std::uint64_t frames = 0; frames < longest; frames += kBlock) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return false;
        engine.renderBlock(l, r, kBlock, nullptr);
        pumpCallbacks();
        append(out, l, r, kBlock);
        if (voicesEnded) {
            // The tail is counted in whole blocks, rounded up: one of 2.5 blocks renders three
            // more. Even a tail of zero renders one block after the voices ended.
            bool const last = tail < kBlock + 1;
            tail -= kBlock;
            if (last)
                break;
        } else if (engine.activeVoices() == 0) {
            voicesEnded = true;
        }
    }
    // With no tail requested, trailing frames below 1e-6 on both channels are cut, but one frame
    // always remains so the sample is never empty. A requested tail is kept even when silent.
    if (tailSeconds <= 0.0) {
        std::size_t keep = out.data.size() / 2;
        while (keep > 1 && std::fabs(out.data[2 * keep - 2]) < kTrimSilence &&
               std::fabs(out.data[2 * keep - 1]) < kTrimSilence)
            --keep;
        out.data.resize(2 * std::max<std::size_t>(keep, 1));
    }
    return out.data.size() >= 2;
}

// Flattens the pads one after another and stops at the first failure. Every call gets its own copy
// of the project, so one pad's neutral settings do not affect the next.
bool FlattenJob::run(std::atomic<float>& progress, std::string& message) {
    if (!project || !pool)
        return false;
    // Sized up front so that results[i] belongs to pads[i].
    results.resize(pads.size());
    for (std::size_t i = 0; i < pads.size(); ++i) {
        if (!flattenPad(*project, *pool, programId, pads[i], includeEffects, tailSeconds, rate, results[i], nullptr)) {
            message = "Flatten failed.";
            return false;
        }
        // Progress moves once per finished pad: two of four give 0.5.
        progress.store(static_cast<float>(i + 1) / static_cast<float>(pads.size()), std::memory_order_relaxed);
    }
    return true;
}

}  // namespace orvl
