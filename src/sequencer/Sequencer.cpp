// The per-block driver: tempo, count-in, clicks, loop wrap, next sequence and
// song chains. Audio thread (see Sequencer.h).

#include "sequencer/Sequencer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "sequencer/TimeBase.h"

namespace orvl {

namespace {

// Ticks between clicks. Rate 3 puts three clicks in two quarters, rate 4 three in one; unknown
// rates click on quarters.
double clickSpacing(int rate) {
    switch (rate) {
    case 1: return kTicksPerQuarter / 2.0;
    case 2: return kTicksPerQuarter / 4.0;
    case 3: return kTicksPerQuarter * 2.0 / 3.0;
    case 4: return kTicksPerQuarter / 3.0;
    default: return kTicksPerQuarter;
    }
}

// The loop flag alone is not enough: a loop of no or negative length plays as if it were off.
bool loopPlays(Sequence const& s) { return s.loop && barStart(s, s.loopStart) < barStart(s, s.loopEnd); }

// Sets the event frame back to 0 however a block ends.
struct FrameReset {
    EventSink& sink;
    ~FrameReset() { sink.setEventFrame(0); }
};

}  // namespace

double playStartTick(Sequence const* s) {
    if (!s || !loopPlays(*s))
        return 0;
    return barStart(*s, s->loopStart);
}

// The length of one pass: the loop when it plays, otherwise the whole sequence; 0 without a
// sequence.
double playLengthTicks(Sequence const* s) {
    if (!s)
        return 0;
    if (loopPlays(*s))
        return static_cast<double>(barStart(*s, s->loopEnd)) - barStart(*s, s->loopStart);
    return barStart(*s, s->bars);
}

Sequencer::Sequencer(Project& p) : project(&p) {
    pending.reserve(kPendingCapacity);
    repeats.reserve(kRepeatCapacity);
    resetDue();
}

unsigned Sequencer::frameOf(double t) const {
    if (blockFrames == 0 || !(ticksPerFrame > 0))
        return 0;
    // Rounds up so an event never lands before its tick, while the 1e-6 stops rounding noise from
    // adding a frame. With the segment starting at tick 1000 and 0.04 ticks per frame, tick 1001
    // is frame 25. frameOffset adds the frames already used by earlier segments of the block.
    double const f = std::ceil((t - blockStartTick) / ticksPerFrame + frameOffset - 1e-6);
    // Written as a negation so that NaN also ends up at frame 0.
    if (!(f > 0))
        return 0;
    if (f >= blockFrames - 1)
        return blockFrames - 1;
    return static_cast<unsigned>(f);
}

double Sequencer::currentBpm() const {
    // songTempo counts only while a song plays, that is with songNext set; tempoFactor scales
    // either source.
    double const bpm = songTempo > 0 && songNext ? songTempo : tempoAt(*project, current, tick);
    return bpm * tempoFactor;
}

bool Sequencer::clicksAllowed() const {
    // Tested here for every mode, so click can call the hook without looking.
    if (!clickHook)
        return false;
    if (countInClicks)
        return true;
    switch (metro.playMode) {
    case 1: return transportKind == 1;
    case 2: return transportKind == 2;
    case 3: return transportKind != 0;
    default: return false;
    }
}

void Sequencer::click(double at, bool accent) {
    // Stored before the call because the hook itself receives only the accent.
    eventFrame = frameOf(at);
    clickHook(accent);
}

// Covers from up to but not including to, so a click on the border of two blocks sounds once, in
// the later one.
void Sequencer::clickRange(double from, double to) {
    if (!current || !clicksAllowed() || !(to > from))
        return;
    double const spacing = clickSpacing(metro.rate);
    for (unsigned bar = barAt(*current, from);; ++bar) {
        double const start = barStart(*current, bar);
        // The second test ends the walk at the top of the 32-bit tick range even when to lies
        // beyond it.
        if (start >= to || start >= 0xFFFFFFFFu)
            break;
        double const end = start + barTicks(sigAt(*current, bar));
        // Clicks restart at every bar line, so triplets do not run across bars.
        for (int k = 0;; ++k) {
            // Multiplied from the bar line instead of summed, so triplet spacing gathers no error.
            double const c = start + k * spacing;
            if (c >= end || c >= to)
                break;
            if (c >= from)
                click(c, k == 0);
        }
    }
}

// Runs on its own clock: blockStartTick is set to countInPos so that frameOf works, while tick
// stays where the sequence will start.
void Sequencer::countInBlock(double blockTicks) {
    double const step = std::min(blockTicks, countInLeft);
    blockStartTick = countInPos;
    if (clicksAllowed()) {
        double const bar = barTicks(current->num, current->den);
        double const spacing = clickSpacing(metro.rate);
        double const to = countInPos + step;
        // Begins at the bar line at or before the position; clicks already played are skipped by
        // the test against countInPos.
        for (double start = std::floor(countInPos / bar) * bar; start < to; start += bar) {
            for (int k = 0;; ++k) {
                double const c = start + k * spacing;
                if (c >= start + bar || c >= to)
                    break;
                if (c >= countInPos)
                    click(c, k == 0);
            }
        }
    }
    countInLeft -= step;
    countInPos += step;
}

void Sequencer::process(unsigned frames, unsigned sampleRate, EventSink& sink) {
    // -1 means that no start or loop wrap falls in this block.
    startFrame = -1;
    if (!playing || !current)
        return;
    // An outside tempo replaces the sequence's or song's tempo outright and is not scaled by
    // tempoFactor.
    double const bpm = syncTempo > 0 ? syncTempo : currentBpm();
    double const rate = sampleRate ? sampleRate : 1;
    ticksPerFrame = ticksPerSecond(bpm) / rate;
    blockFrames = frames;
    blockStartTick = tick;
    frameOffset = 0;
    FrameReset reset{sink};
    // A tempo that is not a positive number holds the position instead of
    // running it backwards or making it NaN.
    if (!(ticksPerFrame > 0) || !std::isfinite(ticksPerFrame)) {
        ticksPerFrame = 0;
        return;
    }
    double const blockTicks = frames * ticksPerFrame;
    if (countInLeft > 0) {
        // The sequence starts with the next block, even when the count-in ends inside this one.
        countInBlock(blockTicks);
        return;
    }
    // Placed after the count-in branch, so the chase waits for the first block that really plays,
    // and runs once.
    if (needsChase) {
        needsChase = false;
        chase(tick, sink, true);
    }
    if (songNext)
        playSong(blockTicks, sink);
    else
        playLoopOrEnd(blockTicks, sink);
}

void Sequencer::playLoopOrEnd(double blockTicks, EventSink& sink) {
    Sequence const& seq = *current;
    double const loopStartTick = barStart(seq, seq.loopStart);
    double const loopEndTick = barStart(seq, seq.loopEnd);
    double const loopLen = loopEndTick - loopStartTick;
    bool const looping = seq.loop && loopLen > 0;
    // Must come before end is worked out, which depends on the corrected position.
    if (looping && tick >= loopEndTick) {
        // The loop was moved behind the position.
        sink.setEventFrame(0);
        flushWrapped(sink, tick - loopStartTick);
        tick = loopStartTick;
    }
    double const end = tick + blockTicks;
    if (checkStart) {
        checkStart = false;
        // Half a tick of tolerance, as the position is a double. Starting anywhere else leaves
        // startFrame at -1.
        if (std::fabs(tick - playStartTick(current)) < 0.5)
            startFrame = 0;
    }
    frameOffset = 0;
    blockStartTick = tick;

    if (looping) {
        // A block that ends exactly on the loop end takes the wrap path below with a rest of 0.
        if (end < loopEndTick) {
            clickRange(tick, end);
            emitRange(tick, end, sink);
            tick = end;
            return;
        }
        // With tick 3830, loop end 3840 and 0.04 ticks per frame, the wrap is at frame 250.
        double const wrapFrame = std::round((loopEndTick - tick) / ticksPerFrame);
        startFrame = blockFrames == 0 ? 0 : static_cast<std::int32_t>(std::clamp(wrapFrame, 0.0, blockFrames - 1.0));
        clickRange(tick, loopEndTick);
        emitRange(tick, loopEndTick, sink);
        sink.setEventFrame(frameOf(loopEndTick));
        if (next)
            flushPending(sink);  // every sounding note ends at the switch
        else
            flushWrapped(sink, loopLen);
        replaceTrackId = 0;  // a replace recording replaces only in its first pass
        // A block may be longer than the loop: 250 ticks past the end of a 100-tick loop leave 50,
        // and the full passes between are not emitted.
        double const rest = std::fmod(end - loopEndTick, loopLen);
        double const wrappedFrom = tick;
        double restart;
        // Remembered now because next is cleared below, before chase needs the answer.
        bool const switched = next != nullptr;
        if (switched) {
            current = next;
            next = nullptr;
            restart = barStart(*current, current->loopStart);
            // Set back only on a switch; a plain wrap leaves the run scale alone.
            runTick = restart;
        } else {
            restart = loopStartTick;
        }
        chase(restart, sink, switched);
        // Both must be set before anything is emitted from the new pass. With the wrap at frame
        // 250, an event 4 ticks after the restart lands at 4 / 0.04 + 250 = frame 350.
        blockStartTick = restart;
        frameOffset = (loopEndTick - wrappedFrom) / ticksPerFrame;
        clickRange(restart, restart + rest);
        emitRange(restart, restart + rest, sink);
        tick = restart + rest;
        return;
    }

    // Loop off, or a loop of no length: play on to the sequence's end. Only
    // the part before the end is emitted: past it the next sequence plays, or
    // nothing does.
    double const seqEnd = barStart(seq, seq.bars);
    // Kept because tick is overwritten before frameOffset needs the block's start.
    double const first = tick;
    double const upTo = std::min(end, seqEnd);
    clickRange(tick, upTo);
    emitRange(tick, upTo, sink);
    tick = end;
    if (end < seqEnd)
        return;
    sink.setEventFrame(frameOf(seqEnd));
    flushPending(sink);
    if (!next) {
        // Stops on the end itself, not where the block would have reached; beginCountIn recognises
        // this position and rewinds.
        tick = seqEnd;
        playing = false;
        return;
    }
    current = next;
    next = nullptr;
    double const restart = barStart(*current, current->loopStart);
    tick = runTick = restart;
    chase(restart, sink, true);
    blockStartTick = restart;
    frameOffset = (seqEnd - first) / ticksPerFrame;
    double const rest = end - seqEnd;
    clickRange(restart, restart + rest);
    emitRange(restart, restart + rest, sink);
    tick = restart + rest;
}

void Sequencer::playSong(double blockTicks, EventSink& sink) {
    // Songs do not report a start, so startFrame stays -1.
    checkStart = false;
    double end = tick + blockTicks;
    double offset = 0;
    // A chain of very short steps must not hold the audio thread.
    for (int ends = 1;; ++ends) {
        double const seqEnd = barStart(*current, current->bars);  // song steps play whole sequences
        blockStartTick = tick;
        frameOffset = offset;
        if (end < seqEnd) {
            clickRange(tick, end);
            emitRange(tick, end, sink);
            tick = end;
            return;
        }
        clickRange(tick, seqEnd);
        emitRange(tick, seqEnd, sink);
        sink.setEventFrame(frameOf(seqEnd));
        flushPending(sink);
        // The hook moves the song on, so it is called once for each step that ends.
        Sequence* following = songNext ? songNext() : nullptr;
        if (!following) {
            tick = 0;
            playing = false;
            return;
        }
        current = following;
        next = nullptr;
        runTick = 0;
        chase(0, sink, true);
        // Carries the unplayed ticks into the next step. From 3830 with a block end of 3850 and a
        // step of 3840, 10 ticks remain.
        end -= seqEnd;
        // After eight step ends the remaining ticks are skipped without being emitted, but the
        // position still counts them, so the song keeps time.
        if (ends == 8) {
            tick = end;
            return;
        }
        // Uses the old tick, so it has to come before tick goes to 0.
        offset += (seqEnd - tick) / ticksPerFrame;
        tick = 0;
    }
}

// Called before the position or sequence changes, so sounding notes end against the state they
// began in. Without a sink the note lists are just emptied, and the due state is reset to match.
void Sequencer::dropOrFlush() {
    if (defaultSink) {
        flushPending(*defaultSink);
    } else {
        pending.clear();
        repeats.clear();
        resetDue();
    }
}

void Sequencer::locate(double t, double run) {
    dropOrFlush();
    tick = t > 0 ? t : 0;
    // A negative run means none was given, and the run scale starts at the position.
    runTick = run >= 0 ? run : tick;
    needsChase = checkStart = true;
}

void Sequencer::setSequence(unsigned id) {
    dropOrFlush();
    needsChase = true;
    next = nullptr;
    current = project->findSequence(id);
    // Starts at the loop's first bar whether or not the loop is on. An unknown id leaves current
    // null, and process then does nothing.
    tick = runTick = current ? barStart(*current, current->loopStart) : 0;
}

void Sequencer::beginCountIn(int bars) {
    // Only cancels a count-in; it neither starts nor stops playback.
    if (bars <= 0 || !current) {
        countInLeft = 0;
        return;
    }
    countInPos = 0;
    countInLeft = static_cast<double>(bars) * barTicks(current->num, current->den);
    if (!playing) {
        needsChase = true;
        // A sequence without a loop that stopped at its end would end again in its first block, so
        // it starts over from 0.
        if (!songNext && !current->loop && tick >= barStart(*current, current->bars))
            tick = runTick = 0;
    }
    // playing is set already during the count-in because process returns early without it;
    // countInLeft is what holds the sequence back.
    playing = checkStart = true;
}

}  // namespace orvl
