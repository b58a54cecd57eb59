/*
 * Turns knob, encoder, pad and soft-key events into edits of one project sample and into audition
 * calls that let the user hear them. The handlers share `nav`, which holds the sample id, mode,
 * selected slice, knob column and zoom; mode 0 trims start, end and loop, mode 1 works on slices.
 * Knobs, encoder, pad presses and soft keys run sync() first, so the sample pointer they take
 * afterwards matches the project. Detection runs beside this: startDetect() starts a job, the job
 * fills two fields, and tick() joins it and writes them to the sample as one undo step.
 */
#include "platform/Log.h"
#include "screens/sample/SampleScreen.h"
#include "screens/sample/TempoKeyScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <utility>
#include <vector>

#include "screens/PadLights.h"
#include "screens/sample/SampleEditDraw.h"

namespace orvl {

namespace {

// The counts setChopTypeIndex() can produce, as 4 << (k - 2) for index 2 to 5. A sample may carry
// another count, which stepChopType() has to treat apart.
bool standardCount(int n) { return n == 4 || n == 8 || n == 16 || n == 32; }

}  // namespace

// `calls` may be null, so code that uses it tests it first. `host_` is a reference, so the host
// must outlive the screen.
SampleScreenA::SampleScreenA(ScreenHost& host, SampleEditCalls* calls)
    : nav(host.project(), host.pool()), host_(host), calls_(calls) {}

// The join has to happen in this body: detectKey and detectBpm are declared after detectJob, so
// they are destroyed before it, and a running job would write to dead fields.
SampleScreenA::~SampleScreenA() { detectJob.join(); }

void SampleScreenA::sync() {
    nav.tempo = host_.tempo();
    // The settings are copied into nav on every sync, so a toggle made only in nav is overwritten
    // by the next event.
    if (SampleEditCalls* c = calls_) {
        storage::SampleEdit const& s = c->settings();
        nav.loopLock = s.loopLock;
        nav.snap = s.zeroSnap;
    }
    Project& project = host_.project();
    // When the edited sample is gone, the first one by name that has audio in the pool takes its
    // place. If none has audio, nav keeps the old id and the handlers stop at their own checks.
    if (!project.findSample(nav.sampleId) && !project.samples.empty()) {
        for (Sample const* s : project.samplesByName())
            if (host_.pool().get(s->id)) {
                if (s->id != nav.sampleId) {
                    nav.setSample(s->id);
                    // Chop mode shows the stand-in chopped, as a picked sample is,
                    // and the pads play its slices from the next hand-off on.
                    if (nav.mode == 1) {
                        nav.ensureSlices();
                        host_.markEdited();
                    }
                }
                break;
            }
    }
    // A pad layer can be removed or given another sample while the editor is open. Detaching it
    // here keeps later edits from going to a layer that no longer plays this sample.
    if (nav.programId != 0) {
        Layer const* l = nav.padLayerPtr();
        if (!l || l->sample != nav.sampleId)
            nav.detachLayer();
    }
}

// Values other than 1 mean trim mode. The zoom and the grabbed knob window belong to the mode
// being left, so both are reset.
void SampleScreenA::setMode(std::uint32_t mode) {
    nav.mode = mode == 1 ? 1u : 0u;
    nav.focusIndex = 0;
    nav.zoom = 0;
    nav.clearGrab();
    // Column 2 makes the encoder browse slices in chop mode, so the first turn after the switch
    // does not move a slice boundary. Column 0 is the start point in trim mode.
    nav.knobColumn = nav.mode == 1 ? 2u : 0u;
    if (nav.mode == 1)
        nav.ensureSlices();
}

void SampleScreenA::showSample(std::uint32_t id) {
    if (id != nav.sampleId)
        nav.setSample(id);
    if (nav.mode == 1) {
        // sync() comes before ensureSlices() because slices cut by beats may need nav.tempo, and
        // because an id that is not in the project is replaced here.
        sync();
        nav.ensureSlices();
    }
}

// --- knobs ------------------------------------------------------------------------------------------

void SampleScreenA::positionKnob(int knob, double fraction) {
    std::uint64_t first = 0, last = 0;
    if (!nav.knobWindow(knob, first, last))
        return;
    // The window is kept together with its knob and mode. Code that changes the zoom or moves a
    // point by other means calls clearGrab(), as the stored window would no longer fit.
    nav.grabKnob = knob;
    nav.grabMode = static_cast<int>(nav.mode);
    nav.grabStart = first;
    nav.grabEnd = last;
    nav.grabValid = true;
    // Fraction 0 is the first frame of the window and 1 the last. For a window of 1000 to 5000 and
    // knob value 64, 64/127 of 4000 rounds to 2016, so frame 3016 goes to the zero-crossing
    // search.
    std::uint64_t const frame = host_.pool().snapToZeroCrossing(
        nav.sampleId, nav.snap, first + static_cast<std::uint64_t>(std::llround(fraction * (last - first))));
    Sample* s = nav.sample();
    std::uint64_t const f = nav.frames();
    if (nav.mode == 1) {
        if (knob == 1)
            setSliceEnd(*s, nav.slice, frame, f);
        else if (knob == 0 && nav.slice >= 0 && static_cast<std::size_t>(nav.slice) < s->slices.size())
            moveSliceStart(*s, nav.slice, frame, f);
        return;
    }
    if (knob == 0)
        nav.setStart(frame);
    else if (knob == 1)
        nav.setEnd(frame);
    else
        nav.setLoop(frame);
}

void SampleScreenA::setChopDb(float db) {
    Sample* s = nav.sample();
    s->chopDb = db;
    // The threshold only shapes slices found from the level (chop 0). With other chop types it is
    // stored and the slice table stays as it is.
    if (s->chop == 0)
        nav.recompute();
}

void SampleScreenA::knob(KnobEvent const& e) {
    sync();
    Sample* s = nav.sample();
    if (!s || !nav.hasSample() || e.knob < 0 || e.knob > 2)
        return;
    int const v = std::clamp(e.value, 0, 127);
    double const f = v / 127.0;
    auto zoomTo = [&] {
        nav.knobColumn = 0;
        // The 128 knob values spread over zoom 0 to 59; 64 gives 30. The grab is dropped only on a
        // real change of level, so small knob movements within one level keep it.
        int const z = static_cast<int>(std::lround(f * 59));
        if (z != nav.zoom)
            nav.clearGrab();
        nav.zoom = z;
    };
    if (nav.mode == 1) {
        if (e.shift) {
            if (e.knob == 0) {
                zoomTo();
            } else if (e.knob == 1) {
                nav.knobColumn = 1;
                // Indexes 0 to 5: value 64 gives 2.52, rounded to 3, which setChopTypeIndex()
                // turns into 8 equal slices.
                nav.setChopTypeIndex(static_cast<int>(std::lround(f * 5)));
            } else {
                nav.knobColumn = 2;
                // Whole decibels from -60 to 0; value 64 gives -30.
                setChopDb(static_cast<float>(std::lround(v / 127.0 * 60 - 60)));
            }
            return;
        }
        if (e.knob == 0) {
            nav.knobColumn = 0;
            positionKnob(0, f);
        } else if (e.knob == 1) {
            // Slice ends can be set by hand only with Unlock. Returning before knobColumn is set
            // leaves the encoder on the column it had.
            if (s->sliceLink != Sample::SliceLink::Unlock)
                return;
            nav.knobColumn = 1;
            positionKnob(1, f);
        } else {
            nav.knobColumn = 2;
            // The full knob travel covers the whole table: with 16 slices, value 64 gives 15 * 64
            // / 127 = 7.56, so slice 8. An empty table has nothing to select.
            if (int const n = static_cast<int>(s->slices.size()); n > 0)
                nav.selectSlice(static_cast<int>(std::lround((n - 1) * v / 127.0)));
        }
        return;
    }
    if (e.shift) {
        if (e.knob == 0)
            zoomTo();
        return;
    }
    // Remembering the column lets the encoder carry on with the point this knob just moved. The
    // range check at the top also keeps e.knob inside kFields.
    nav.knobColumn = static_cast<std::uint32_t>(e.knob);
    static constexpr SEField kFields[] = {SEField::Start, SEField::End, SEField::Loop};
    nav.setFocus(kFields[e.knob]);
    positionKnob(e.knob, f);
}

// --- encoder and STEP ---------------------------------------------------------------------------------

void SampleScreenA::chopEncoder(int steps) {
    Sample* s = nav.sample();
    // Column 2 browses slices; columns 0 and 1 move the start or the end of the selected one.
    if (nav.knobColumn >= 2) {
        nav.selectSlice(nav.slice + steps);
        return;
    }
    bool const endKnob = nav.knobColumn == 1;
    if (endKnob && s->sliceLink != Sample::SliceLink::Unlock)
        return;
    if (nav.slice < 0 || static_cast<std::size_t>(nav.slice) >= s->slices.size())
        return;
    std::uint64_t const f = nav.frames();
    std::int64_t const step = nav.acceleratedStep(steps);
    // The end is asked from slice(), because sliceEnds may be empty or hold 0 for this slice; the
    // start can be read straight from the table.
    std::uint64_t const from =
        endKnob ? s->slice(nav.slice, f, s->sliceLink).second : s->slices[static_cast<std::size_t>(nav.slice)];
    // Signed arithmetic lets a step below frame 0 stop at 0 instead of wrapping to a huge number:
    // 100 with a step of -300 becomes 0. The upper limit is the length of the audio.
    std::int64_t const t = std::clamp<std::int64_t>(static_cast<std::int64_t>(from) + step, 0,
                                                    static_cast<std::int64_t>(f));
    std::uint64_t const to = nav.snapMove(from, static_cast<std::uint64_t>(t));
    if (endKnob)
        setSliceEnd(*s, nav.slice, to, f);
    else
        moveSliceStart(*s, nav.slice, to, f);
    nav.clearGrab();
}

void SampleScreenA::encoder(int steps) {
    sync();
    if (!nav.sample() || !nav.hasSample() || steps == 0)
        return;
    if (nav.mode == 1) {
        chopEncoder(steps);
        return;
    }
    // The focus is chosen again on each turn, since a held pad makes trimPad() move it to start or
    // end, which would lose the loop point.
    nav.setFocus(nav.knobColumn == 0 ? SEField::Start : nav.knobColumn == 1 ? SEField::End : SEField::Loop);
    nav.edit(steps);
    // Of the pads that trimPad() handles, 4 to 7 and those from 12 up are not played again while
    // turning.
    if ((heldPad >= 0 && heldPad <= 3) || (heldPad >= 8 && heldPad <= 11))
        trimPad(heldPad);  // holding a pad while turning scrubs the point
}

void SampleScreenA::stepChopType(int steps) {
    Sample* s = nav.sample();
    int const index = chopTypeIndex(nav.project, nav.sampleId);
    if (s->chop == 1 && !standardCount(s->chopN)) {
        // A count above 32 lies past the last index, so turning up does nothing and turning down
        // lands on index 5, which is 32 slices.
        if (s->chopN > 32) {
            if (steps < 0)
                nav.setChopTypeIndex(5);
            return;
        }
        if (steps > 0) {
            nav.setChopTypeIndex(index);  // first to the standard count of its index
            return;
        }
    }
    // One event moves one type, however large `steps` is. setChopTypeIndex() clamps the top and
    // takes anything from 0 down as hand-made slices.
    nav.setChopTypeIndex(index + (steps > 0 ? 1 : -1));
}

void SampleScreenA::shiftEncoder(int steps) {
    sync();
    Sample* s = nav.sample();
    if (!s || !nav.hasSample() || steps == 0)
        return;
    if (nav.knobColumn == 0) {
        nav.zoom = std::clamp(nav.zoom + steps, 0, 59);
        nav.clearGrab();
    } else if (nav.mode == 1 && nav.knobColumn == 1) {
        stepChopType(steps);
    } else if (nav.mode == 1 && nav.knobColumn == 2) {
        // The threshold moves one decibel per step from its whole part and stops at the limits:
        // -59 with -3 steps gives -60.
        setChopDb(static_cast<float>(std::clamp(static_cast<int>(s->chopDb) + steps, -60, 0)));
    }
}

bool SampleScreenA::step(int steps) {
    sync();
    // No sample check is needed here, as only nav's zoom and grab change.
    nav.zoom = std::clamp(nav.zoom + steps, 0, 59);
    nav.clearGrab();
    return true;
}

void SampleScreenA::push() { host_.setEditing(false); }

// --- pads ---------------------------------------------------------------------------------------------

void SampleScreenA::trimPad(int index) {
    Sample* s = nav.sample();
    SampleAudio const* audio = host_.pool().get(nav.sampleId);
    if (!s || !audio || audio->channels == 0 || audio->frames() < 1)
        return;
    SampleEditCalls* const c = calls_;
    std::uint64_t const f = audio->frames();
    // Points may lie past the audio or be in the wrong order. These two lines ensure a <= b <= f,
    // so b - a below cannot wrap: start 5000 and end 3000 in 4000 frames give an empty region at
    // 4000.
    std::uint64_t const a = std::min(nav.trimStart(), f);
    std::uint64_t const b = std::min(f, std::max(nav.endFrame(), a));
    // Two seconds in the sample's own frames, 88200 at 44100 Hz. A rate of 0 counts as 1.
    std::uint64_t const two = 2ull * (audio->rate ? audio->rate : 1);
    // In the first three rows the left two pads focus the start and the right two the end; pads
    // from 12 up leave the focus alone.
    if (index < 12)
        nav.setFocus(index % 4 < 2 ? SEField::Start : SEField::End);
    auto play = [&](std::uint64_t from, std::uint64_t to) {
        if (c)
            c->audition(nav.sampleId, from, to, -1, 1.0f);
    };
    auto stop = [&] {
        if (c)
            c->stopAudition();
    };
    auto region = [&](bool hold) {
        PlayRegion r{a, b, nav.loopPoint(), 0, LoopShape{}};
        if (SampleEditNav::Points const p = nav.points())
            r.loopMode = *p.loopMode;
        // An attached pad layer's shape wins over the sample's, so the preview uses the settings
        // of what is being edited.
        if (Layer const* l = nav.padLayerPtr())
            r.shape = l->shape;
        else
            r.shape = s->shape;
        if (c)
            c->auditionRegion(nav.sampleId, r, hold, 1.0f);
    };
    auto reversed = [&] {
        if (c)
            c->killAudition();
        SampleAudio rev;
        rev.rate = audio->rate;
        rev.channels = audio->channels;
        std::size_t const ch = audio->channels;
        // The copy goes frame by frame, not value by value, so the channels keep their order:
        // frames 0, 1, 2 of a stereo region become 2, 1, 0 with left still first in each.
        rev.data.resize(static_cast<std::size_t>((b - a) * ch));
        for (std::uint64_t i = 0; i < b - a; ++i)
            std::copy_n(audio->data.begin() + static_cast<std::ptrdiff_t>((b - 1 - i) * ch), ch,
                        rev.data.begin() + static_cast<std::ptrdiff_t>(i * ch));
        // There is one scratch id, so a new preview replaces the one before it.
        host_.pool().set(kReversePreviewId, std::move(rev));
        host_.markEdited();  // the engine takes the new pool with the next hand-off
        if (c)
            c->audition(kReversePreviewId, 0, 0, -1, 1.0f);
    };
    switch (index) {
        case 0: case 1: case 3: region(true); break;
        case 2: case 6: reversed(); break;
        case 4: case 5: case 7: region(false); break;
        // With start at 0 the range would be 0 to 0, which audition() takes as the whole sample,
        // so the pad stops the sound instead. Otherwise it plays up to two seconds before the
        // start: at 44100 Hz, start 100000 plays 11800 to 100000.
        case 8: if (a == 0) stop(); else play(a > two ? a - two : 0, a); break;
        case 9: play(a, b); break;
        case 10: play(b > two ? b - two : 0, b); break;
        // The same guard at the other end: a range from f to f would also play the whole sample.
        case 11: if (b == f) stop(); else play(b, f); break;
        default: region(false); break;
    }
}

void SampleScreenA::chopPad(int pad) {
    Sample* s = nav.sample();
    int const bank = host_.padBank();
    // Pads continue through the banks: pad 3 on bank 2 is slice 35.
    int const n = pad + 16 * bank;
    int const count = static_cast<int>(s->slices.size());
    SampleEditCalls* const c = calls_;
    std::uint64_t const f = nav.frames();
    if (c && c->eraseHeld()) {
        // Slice 0 cannot be erased, because an erased slice's range goes to the slice before it.
        if (n < 1 || n >= count)
            return;
        auto const k = static_cast<std::size_t>(n);
        s->slices.erase(s->slices.begin() + n);
        if (k < s->sliceLoops.size())
            s->sliceLoops.erase(s->sliceLoops.begin() + n);
        if (k < s->sliceEnds.size()) {
            s->sliceEnds[k - 1] = s->sliceEnds[k];  // the slice before takes over its end
            s->sliceEnds.erase(s->sliceEnds.begin() + n);
        } else if (k - 1 < s->sliceEnds.size()) {
            // The table reaches only as far as the slice before, whose stored end was the old
            // boundary; 0 removes it, so the slice has no end of its own.
            s->sliceEnds[k - 1] = 0;
        }
        // Type 3 marks a hand-made table, which computeSlices() keeps instead of working it out
        // again.
        s->chop = 3;
        // Keeps the same slice selected after the shift: erasing 5 while 7 is selected leaves 6.
        // If the selected slice itself was erased, the one before it is selected.
        if (nav.slice >= n)
            --nav.slice;
        nav.selectSlice(nav.slice);
        nav.clearGrab();
        return;
    }
    if (n < count) {
        nav.selectSlice(n);
        auto const [from, to] = s->slice(n, f, s->sliceLink);
        if (c)
            c->audition(nav.sampleId, from, to, -1, 1.0f);
        return;
    }
    if (s->chop != 3 || count == 0)
        return;
    // Chopping by ear: while the last slice plays, each new pad cuts where the sound is now.
    for (EngineStatus::Playhead const& p : host_.status().playheads) {
        // Only a playhead of this sample at or past the last slice's start counts, since a live
        // cut has to land after that start.
        if (p.sampleId != nav.sampleId || p.position < 0 ||
            p.position < static_cast<double>(s->slices[static_cast<std::size_t>(count - 1)]))
            continue;
        double const rate = c ? static_cast<double>(c->engineRate()) : 0.0;
        double const delay = c ? std::max(0.0, c->outputDelay()) : 0.0;
        SampleAudio const* audio = host_.pool().get(nav.sampleId);
        // The listener hears the sound later than the playhead, so the delay is taken off,
        // converted from engine to sample frames: 480 frames at an engine rate of 48000 are 441
        // for a 44100 Hz sample.
        double const x = p.position - (rate > 0 && audio ? delay * audio->rate / rate : 0.0);
        // After the correction the point may fall before the last slice, and then nothing is cut.
        // When a cut fills the current bank, for example the 16th slice on bank 0, the next bank
        // is shown so that its empty pads can make further cuts.
        if (x > static_cast<double>(s->slices[static_cast<std::size_t>(count - 1)]) &&
            nav.cutSliceAt(static_cast<std::uint64_t>(x)) &&
            static_cast<int>(s->slices.size()) >= (bank + 1) * 16 && c)
            c->nextPadBank();
        return;
    }
}

void SampleScreenA::pad(int n) {
    sync();
    if (!nav.sample() || !nav.hasSample())
        return;
    if (nav.mode == 1) {
        chopPad(n);
        return;
    }
    // Set before playing, and only in trim mode, for encoder() to replay the pad while it is held.
    heldPad = n;
    trimPad(n);
}

void SampleScreenA::padUp(int n) {
    if (nav.mode != 0)
        return;
    // Releasing an older pad must not clear a newer one that is still down.
    if (heldPad == n)
        heldPad = -1;
    // Pads 0 to 3 sound only while held; releasing the others lets their audition run on.
    if (n >= 0 && n <= 3)
        if (calls_)
            calls_->stopAudition();
}

// --- soft keys ----------------------------------------------------------------------------------------

void SampleScreenA::merge() {
    Sample* s = nav.sample();
    if (!s)
        return;
    // Merging removes the start of the following slice: starts 0, 1000, 2000 with slice 0 selected
    // become 0, 2000. The last slice has no follower, so its table stays unchanged.
    std::size_t const k = static_cast<std::size_t>(std::max(nav.slice, 0));
    if (k + 1 < s->slices.size()) {
        s->slices.erase(s->slices.begin() + static_cast<std::ptrdiff_t>(k + 1));
        if (k + 1 < s->sliceLoops.size())
            s->sliceLoops.erase(s->sliceLoops.begin() + static_cast<std::ptrdiff_t>(k + 1));
        if (k + 1 < s->sliceEnds.size()) {
            s->sliceEnds[k] = s->sliceEnds[k + 1];  // the merged slice ends where the next one ended
            s->sliceEnds.erase(s->sliceEnds.begin() + static_cast<std::ptrdiff_t>(k + 1));
        } else if (k < s->sliceEnds.size()) {
            s->sliceEnds[k] = 0;
        }
        s->chop = 3;
    }
    nav.selectSlice(nav.slice);
    nav.clampFocus();
    nav.clearGrab();
}

void SampleScreenA::softKey(int key, bool shift) {
    sync();
    host_.setEditing(false);
    Sample* s = nav.sample();
    SampleEditCalls* const c = calls_;
    auto back = [&] {
        openedFromPad = false;
        nav.detachLayer();
        if (c)
            c->backToProgram();
    };
    auto sampleList = [&] {
        int position = 0;
        std::vector<Sample const*> const byName = host_.project().samplesByName();
        for (std::size_t i = 0; i < byName.size(); ++i)
            if (byName[i]->id == nav.sampleId)
                position = static_cast<int>(i);
        OpenArgs args;
        args.value = position;
        host_.open(ScreenId::sampleList, args);
    };
    auto process = [&] {
        if (!nav.hasSample())
            return;
        OpenArgs args;
        args.flag = nav.mode == 1;  // the processes that suit a slice
        host_.open(ScreenId::process, args);
    };
    if (nav.mode == 0) {
        if (key == 0) {
            // With shift, key 0 opens the list even when the editor was entered from a pad.
            if (!shift && openedFromPad)
                back();
            else
                sampleList();
        } else if (key == 1 && shift) {
            openTempoKey();
        } else if (key == 1) {
            nav.snap = !nav.snap;
            // The new value has to reach the App's settings, or the next sync() would copy the old
            // one back into nav.
            if (c && c->settings().zeroSnap != nav.snap) {
                c->settings().zeroSnap = nav.snap;
                c->writeSettings();
            }
        } else if (key == 2) {
            if (shift)
                startDetect();
            else
                process();
        }
        return;
    }
    if (key == 0) {
        if (shift)
            nav.split();
        else if (openedFromPad)
            back();
        else
            sampleList();
    } else if (key == 1) {
        if (shift)
            merge();
        else if (s)
            host_.open(ScreenId::convert);
    } else if (key == 2) {
        if (!shift) {
            process();
        } else if (s) {
            // Steps through the three link values and wraps round to the first.
            s->sliceLink = static_cast<Sample::SliceLink>((static_cast<int>(s->sliceLink) + 1) % 3);
            if (s->sliceLink != Sample::SliceLink::Unlock && nav.knobColumn == 1)
                nav.knobColumn = 2;  // the slice-end knob only exists with UNLOCK
            nav.clearGrab();
        }
    }
}

// --- detection --------------------------------------------------------------------------------------------

void SampleScreenA::openTempoKey() {
    if (nav.hasSample())
        openTempoKeyScreen(host_, nav.sampleId);
}

void SampleScreenA::startDetect() {
    SampleEditCalls* const work = calls_;
    // A non-zero detectSample marks a run whose result tick() has not taken yet, so a second run
    // cannot start over it.
    if (detectSample != 0 || !nav.hasSample() || !work)
        return;
    // The job captures this shared pointer, so the audio stays alive even if the pool drops or
    // replaces it during the run.
    std::shared_ptr<SampleAudio const> audio = host_.pool().share(nav.sampleId);
    if (!audio)
        return;
    detectJob.join();
    std::uint64_t const from = std::min(nav.trimStart(), audio->frames());
    std::uint64_t const to = nav.endFrame();
    detectSample = nav.sampleId;
    // A run stopped early must not leave the previous run's results behind.
    detectKey = -1;
    detectBpm = 0;
    detectJob.start("detect", [this, audio, from, to, work](ScreenJob&, ScreenJob::Outcome&) {
        int key = -1;
        double bpm = 0;
        try {
            work->detect(*audio, from, to, key, bpm);
        } catch (std::exception const& e) {
            logLine("detect: %s", e.what());
            // detect() may have written its outputs before it threw; resetting them makes tick()
            // record that nothing was found.
            key = -1;
            bpm = 0;
        }
        detectKey = key;
        detectBpm = bpm;
    }, ScreenJob::Priority::inherited);
}

void SampleScreenA::tick() {
    sync();
    if (detectSample == 0 || !detectJob.finished())
        return;
    detectJob.join();
    std::uint32_t const id = detectSample;
    // Cleared before the sample is looked up, so a deleted sample does not block later detections.
    detectSample = 0;
    ScreenHost::UiHold hold(host_);
    if (!host_.project().findSample(id))
        return;  // deleted meanwhile: the result is dropped
    // The step's copy shares the sample list until it is written: the sample is found after it.
    host_.undoBegin("Edit Sample", host_.undoKey(UndoInput::kButton, 3), true);
    Sample* s = host_.project().findSample(id);
    // A run without a result is recorded too, as key -2 and tempo -1.
    s->key = detectKey < 0 ? -2 : detectKey;
    s->bpm = detectBpm > 0 ? detectBpm : -1;
    // Only a tempo that was found goes further; otherwise an earlier detectedBpm is kept.
    if (detectBpm > 0) {
        s->detectedBpm = detectBpm;
        setSampleTempoIn(host_.project(), id, detectBpm);
    }
    // Folds the key into the octave from 60 to 71: key 21 gives 9 + 60 = 69.
    if (detectKey >= 0)
        s->root = detectKey % 12 + 60;
    host_.markEdited();
    host_.undoCommit();
}

// --- drawing ------------------------------------------------------------------------------------------------

double SampleScreenA::playPosition() const {
    // The first playhead with this sample's id wins. The reversed preview plays under its own
    // scratch id, so it gives no position here.
    for (EngineStatus::Playhead const& p : host_.status().playheads)
        if (p.sampleId != 0 && p.sampleId == nav.sampleId)
            return p.position;
    return -1;
}

void SampleScreenA::draw(juce::Graphics& g, int w, int h, bool shift, bool) {
    double const position = playPosition();
    playing = position >= 0;
    drawSampleEdit(g, nav, host_.project(), w, h, shift, detectSample != 0 && detectSample == nav.sampleId,
                   openedFromPad, position);
}

bool SampleScreenA::animating() const {
    // `playing` holds what the last draw() saw, so one more frame is asked for after the sound
    // ends and the old play position is wiped.
    return playPosition() >= 0 || playing || detectSample != 0;
}

bool SampleScreenA::padPicture(std::array<PadColor, 16>& out, int bank) const {
    using namespace padlights;
    Sample const* sample = nav.sample();
    if (nav.mode == 1) {
        int const slices = sample ? static_cast<int>(std::as_const(sample->slices).size()) : 0;
        return fill(out, [&](int i) {
            int const b = 16 * bank + i;
            if (b >= slices)
                return kOff;
            return b == nav.slice ? kBlue : kDimBlue;
        });
    }
    // Indexed by pad number, like the switch in trimPad().
    static constexpr std::array<PadColor, 16> picture{kOrange, kOrange, kOrange, kOrange, kRed,   kRed,
                                                      kRed,    kRed,    kGreen,  kOrange, kRed,   kOff,
                                                      kYellow, kYellow, kYellow, kYellow};
    return fill(out, [&](int i) { return sample ? picture[static_cast<std::size_t>(i)] : kOff; });
}

}  // namespace orvl
