/*
 * Turns the Main screen's controls into changes of nav, the project and the host, and gathers what
 * each frame shows. The focused place in nav decides what a turn, a push, a long push or a soft
 * key acts on. tick() feeds the mix wave or the spectrum, whichever page is open; draw() takes
 * nav's snapshot through liveView(), which adds tempo, meters and waves before drawMainScreen gets
 * it. buildPadWave() leaves the key that padPlayPos() reads, so it has to run first. draw() also
 * records whether the panel was live, which animating() uses to ask for one more frame.
 */
#include "screens/sequence/MainScreen.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "screens/sequence/MainSave.h"
#include "screens/PadLights.h"
#include "screens/ScreenHost.h"
#include "screens/RenameScreen.h"
#include "screens/sequence/SequenceScreens.h"
#include "screens/sequence/MainDraw.h"
#include "ui/NameField.h"

namespace orvl {

namespace {

// Position of the program with this id in the project's list, or -1 when no program has it;
// stepProgram() treats -1 as its own case.
int programPosition(Project const& p, std::uint32_t id) {
    for (std::size_t i = 0; i < p.programs.size(); ++i)
        if (p.programs[i].id == id)
            return static_cast<int>(i);
    return -1;
}


}  // namespace

void MainScreenA::encoder(int d) {
    // A turn between two pushes breaks the pair, so push, turn, push doesn't count as a double
    // push.
    pushPending = false;
    Project& p = nav.project;
    switch (nav.focus) {
    case 0: {
        int const n = static_cast<int>(p.sequences.size());
        // Held at the ends without wrapping: with 3 sequences and index 2, a turn of +1 gives 2
        // again and nothing below runs. An empty list gives 0.
        int const to = n > 0 ? std::clamp(nav.seqIndex + d, 0, n - 1) : 0;
        if (to != nav.seqIndex) {
            nav.seqIndex = to;
            // The new sequence may have fewer tracks, so the old track index can't be carried
            // over. Both indices are set before the hook fires, so that it never sees the new
            // sequence with the old track.
            nav.trackIndex = 0;
            nav.fireArmHook();
        }
        break;
    }
    case 1:
        nav.stepNow(d);
        break;
    case 2: {
        Sequence const* s = nav.sequence();
        int const n = s ? static_cast<int>(s->tracks.size()) : 0;
        int const to = n > 0 ? std::clamp(nav.trackIndex + d, 0, n - 1) : 0;
        if (to != nav.trackIndex) {
            nav.trackIndex = to;
            nav.fireArmHook();
        }
        break;
    }
    case 3:
        stepProgram(d);
        break;
    case 4:
        // One page per event however fast the turn: d = 5 on page 1 gives page 2. The ends, 0 and
        // 4, don't wrap.
        nav.panelPage = std::clamp(nav.panelPage + (d >= 1 ? 1 : -1), 0, 4);
        break;
    default:
        break;
    }
}

// Moves the current track to the program d places along the project's list, held at the ends, and
// tells the host through programHook. Does nothing without a track or with no programs.
void MainScreenA::stepProgram(int d) {
    Project& p = nav.project;
    Track* t = nav.track();
    int const n = static_cast<int>(p.programs.size());
    if (!t || n == 0)
        return;
    int const k = programPosition(p, t->program);
    int to = 0;
    // The track's program isn't in the list, so there is no place to step from: a turn up takes
    // the first program, a turn down leaves the track as it is.
    if (k < 0) {
        if (d < 1)
            return;
    } else {
        to = std::clamp(k + d, 0, n - 1);
    }
    t->program = p.programs[static_cast<std::size_t>(to)].id;
    // With no earlier program k is -1, which differs from to = 0, so the hook still fires; it is
    // then given 0 as the old position, never -1.
    if (to != k && nav.programHook)
        nav.programHook(*t, std::max(k, 0), to);
}

void MainScreenA::shiftEncoder(int d) {
    pushPending = false;
    nav.moveFocus(d);
}

// Acts only on the second of two pushes in the same place within kDoublePushMs. A first, late or
// moved push just starts a new wait. The wait is cleared once a pair is complete, so a third quick
// push starts another pair instead of acting again.
void MainScreenA::push() {
    std::uint32_t const now = host->millis();
    if (!pushPending || lastPushFocus != nav.focus || now - lastPushMs > kDoublePushMs) {
        pushPending = true;
        lastPushMs = now;
        lastPushFocus = nav.focus;
        return;
    }
    pushPending = false;
    if (nav.focus == 2 && nav.track() && host->armedTrack()) {
        host->setEditing(false);
        host->pushScreen(std::make_unique<TrackEditScreenA>(*host));
    }
    if (nav.focus == 3) {
        host->setEditing(false);
        host->open(ScreenId::programEdit, {.value = -1});  // Program mode on the current program
    }
}

// Opens the rename screen for the focused sequence, track or program. Returns false, with the
// editing state untouched, when the place has no name to change or nothing is there.
bool MainScreenA::pushLong() {
    Project& p = nav.project;
    std::string title, text;
    std::function<std::string(std::string const&)> check;
    std::function<void(std::string const&)> done;
    if (nav.focus == 0) {
        Sequence const* s = nav.sequence();
        if (!s)
            return false;
        // The callbacks run later, from the rename screen, so they keep ids and look the items up
        // again; a pointer into these vectors could dangle after an add or a delete.
        std::uint32_t const id = s->id;
        title = "Rename Sequence";
        text = s->name;
        // The item itself is left out of the comparison, so its own name can be confirmed
        // unchanged. An empty answer means the name is accepted.
        check = [&p, id](std::string const& name) {
            for (Sequence const& o : p.sequences)
                if (o.id != id && sameName(o.name, name))
                    return std::string("Name already in use.");
            return std::string();
        };
        done = [&p, id](std::string const& name) {
            if (Sequence* s2 = p.findSequence(id))
                s2->name = name;
        };
    } else if (nav.focus == 2) {
        Sequence const* s = nav.sequence();
        Track const* t = nav.track();
        if (!s || !t)
            return false;
        std::uint32_t const seqId = s->id, trackId = t->id;
        title = "Rename Track";
        text = t->name;
        check = [&p, seqId, trackId](std::string const& name) {
            if (Sequence const* s2 = p.findSequence(seqId))
                for (Track const& o : s2->tracks)
                    if (o.id != trackId && sameName(o.name, name))
                        return std::string("Name already in use.");
            // A track's name must differ from the other tracks of its own sequence and also from
            // the project's four return names; tracks of other sequences may share it.
            for (int r = 0; r < 4; ++r)
                if (sameName(p.returnName(r), name))
                    return std::string("A return has that name.");
            return std::string();
        };
        done = [&p, seqId, trackId](std::string const& name) {
            if (Sequence* s2 = p.findSequence(seqId))
                for (Track& o : s2->tracks)
                    if (o.id == trackId)
                        o.name = name;
        };
    } else if (nav.focus == 3) {
        Track const* t = nav.track();
        Program const* prog = t ? p.findProgram(t->program) : nullptr;
        if (!prog)
            return false;
        std::uint32_t const id = prog->id;
        title = "Rename Program";
        text = prog->name;
        check = [&p, id](std::string const& name) {
            for (Program const& o : p.programs)
                if (o.id != id && sameName(o.name, name))
                    return std::string("Name already in use.");
            return std::string();
        };
        done = [&p, id](std::string const& name) {
            if (Program* p2 = p.findProgram(id))
                p2->name = name;
        };
    } else {
        return false;
    }
    host->setEditing(false);
    host->pushScreen(std::make_unique<RenameScreenA>(*host, *host, title, text, done, seqTrackCharset(), check, 251));
    return true;
}

std::array<std::string, 3> MainScreenA::softKeyLabels(bool shift) const {
    return mainSoftKeyLabels(nav.focus, shift, nav.timeSigScope);
}

void MainScreenA::softKey(int key, bool shift) {
    if (key < 0 || key > 2)
        return;
    // Handled ahead of the label test and the switch: the first key without shift opens the tempo
    // window in each place, which is why the switch has no case for a place's first number.
    if (!shift && key == 0) {
        host->openTempoWindow(true);
        return;
    }
    // The labels decide which keys are live: a key shown blank does nothing, even if the switch
    // has a case for it. A new action therefore needs its label too.
    if (softKeyLabels(shift)[static_cast<std::size_t>(key)].empty())
        return;
    // Six numbers for each focus place, keys 0..2 plain and then 3..5 with shift. Focus 3 with
    // shift and key 1 gives 18 + 3 + 1 = 22, the SAVE PGM case.
    int const place = nav.focus * 6 + (shift ? 3 : 0) + key;
    switch (place) {
    case 0 * 6 + 1:  // LOAD SEQ
        host->open(ScreenId::sequenceBrowse);
        break;
    case 0 * 6 + 2:  // ADD SEQ
        if (nav.addSequence() < 0)
            host->showMessage("ADD SEQUENCE", "There are already 128 sequences.");
        break;
    case 0 * 6 + 3:
        openSequenceActions(*host);
        break;
    case 0 * 6 + 4:  // SAVE SEQ
        openSequenceSave(*host);
        break;
    case 0 * 6 + 5:  // DELETE SEQ
        confirmDeleteSequence(*host, *host, *host);
        break;
    case 1 * 6 + 1:
        cycleTimeSigScope(*host, *host);
        break;
    case 2 * 6 + 2:  // ADD TRACK
        if (nav.addTrack() < 0)
            host->showMessage("ADD TRACK", "There are already 128 tracks.");
        break;
    case 2 * 6 + 3:
        openTrackActions(*host);
        break;
    case 2 * 6 + 5:  // DELETE TRK
        confirmDeleteTrack(*host, *host, *host);
        break;
    case 3 * 6 + 1:  // LOAD PGM
        host->open(ScreenId::programBrowse);
        break;
    case 3 * 6 + 2:  // ADD PGM
        host->open(ScreenId::addProgram, {.flag = true});
        break;
    case 3 * 6 + 3:
        host->open(ScreenId::programEdit, {.purpose = OpenArgs::Purpose::actions});
        break;
    case 3 * 6 + 4:  // SAVE PGM
        host->open(ScreenId::programSave);
        break;
    case 3 * 6 + 5:  // DELETE PGM
        host->open(ScreenId::programEdit, {.purpose = OpenArgs::Purpose::remove});
        break;
    case 4 * 6 + 1:  // TRACK MIX
        host->openMixer(MixPage::tracks, false);
        break;
    case 4 * 6 + 2:  // PAD MIX
        host->openMixer(MixPage::pads, false);
        break;
    default:
        break;
    }
}

void MainScreenA::pad(int p) {
    // currentPad counts through the banks: pad 5 in bank 2 is 5 + 32 = 37.
    nav.currentPad = std::clamp(p, 0, 15) + nav.padBank * 16;
    nav.padPressed = true;
}

void MainScreenA::knob(KnobEvent const& e) {
    if (e.knob >= 0 && e.knob <= 2)
        nav.knobAbs(e.knob, e.value, e.shift);
}

bool MainScreenA::knobRange(int knob, bool shift, int& lo, int& hi) const { return nav.knobRange(knob, shift, lo, hi); }

void MainScreenA::padBank() {
    ScreenHost::UiHold hold(*host);
    // The mask keeps the bank in 0..7, so currentPad stays within 0..127.
    nav.padBank = host->padBank() & 7;
}

void MainScreenA::tick() {
    float const now = static_cast<float>(host->millis());
    // Seconds since the last tick, 0 on the first one, where lastTickMs is still negative. A gap
    // of 2 seconds counts as 0.25, so a pause can't make the scope jump.
    float const dt = lastTickMs < 0 ? 0.0f : std::min((now - lastTickMs) / 1000.0f, 0.25f);
    lastTickMs = now;
    MixTap const tap = host->mixTap();
    // A tap without a rate counts as 1, so that no later sum works with a rate of zero.
    unsigned const rate = tap.rate ? tap.rate : 1u;
    // Only the open page is fed. While another page is shown readPos stands still, and the range
    // test below brings it back within the ring on return.
    if (nav.panelPage == 2 && tap.ring) {
        MixTapRing const& ring = *tap.ring;
        std::uint64_t const written = ring.written();
        // Behind by more than the ring holds (or a new tap): on from the oldest sample kept.
        std::uint64_t const oldest = MixTapRing::oldestKept(written);
        if (readPos > written || readPos < oldest)
            readPos = oldest;
        // The full wave spans about four seconds: at a rate of 48000 that is 192000 samples shared
        // among kWaveColumns. At least one sample goes into a column, even at a very low rate.
        std::uint64_t const perColumn = std::max<std::uint64_t>(rate * 4ull / kWaveColumns, 1);
        ring.readEach(readPos, written, [&](std::uint64_t at, float x) {
            // Past a gap (samples overwritten before they were read, or a reader
            // that fell a ring behind) the column starts again: a column is
            // always samples in a row.
            if (at != colNext)
                colCount = 0;
            colNext = at + 1;
            // The first sample sets both ends; starting from 0 would stretch a column whose
            // samples all lie on one side of zero.
            colMin = colCount == 0 ? x : std::min(colMin, x);
            colMax = colCount == 0 ? x : std::max(colMax, x);
            // A full column goes to the back and, at the limit, pushes out the front one, which
            // keeps the wave oldest first. An unfinished column stays in colMin, colMax and
            // colCount for the next tick.
            if (++colCount >= perColumn) {
                if (mixWave.size() >= kWaveColumns)
                    mixWave.erase(mixWave.begin());
                mixWave.emplace_back(colMin, colMax);
                colCount = 0;
            }
        });
        // Set to the count taken before reading, so samples that arrive meanwhile are left for the
        // next tick.
        readPos = written;
    } else if (nav.panelPage == 3) {
        scope.analyse(tap.ring, rate, dt);
    }
}

// Tells whether the panel has something moving to show. Sound on the master output is enough on
// its own; otherwise the open page is asked about its own data.
bool MainScreenA::panelLive() const {
    EngineStatus const* st = host ? &host->status() : nullptr;
    if (st && (st->masterPeak[0] > 0.000001f || st->masterPeak[1] > 0.000001f))
        return true;
    switch (nav.panelPage) {
    case 0: {
        Program const* program = host ? host->armedProgram() : nullptr;
        // A program here implies a host, so st is not null when it is read. Peaks measured for
        // another program than the armed one don't count.
        if (!program || program->id != st->padProgramId)
            return false;
        std::size_t const first = static_cast<std::size_t>(std::clamp(nav.padBank, 0, 7)) * 16;
        return std::any_of(st->padPeak.begin() + static_cast<std::ptrdiff_t>(first),
                           st->padPeak.begin() + static_cast<std::ptrdiff_t>(first + 16),
                           [](float p) { return p > 0.000001f; });
    }
    case 2:
        // Looks at the columns kept, not at the present sound, so the page stays live until the
        // last loud column has moved out of the wave.
        return std::any_of(mixWave.begin(), mixWave.end(), [](auto const& c) {
            return std::fabs(c.first) > 0.0001f || std::fabs(c.second) > 0.0001f;
        });
    case 3:
        for (int i = 0; i < MixScope::kBands; ++i)
            if (scope.level[static_cast<std::size_t>(i)] > -60.0f || scope.peak[static_cast<std::size_t>(i)] > -60.0f)
                return true;
        return false;
    case 4:
        return padPlayPos() >= 0;
    default:
        return false;
    }
}

// Play position as a fraction of the region drawn, or -1 when nothing plays in it. With a region
// of 1000..5000 a playhead at 2000 gives 0.25. Playheads are matched by sample, not by pad, and
// the first match wins.
double MainScreenA::padPlayPos() const {
    // An empty region is refused here, which also keeps the division below from dividing by zero.
    if (!host || padWaveKey.sample == 0 || padWaveKey.start >= padWaveKey.end)
        return -1.0;
    auto const start = static_cast<double>(padWaveKey.start);
    auto const end = static_cast<double>(padWaveKey.end);
    for (EngineStatus::Playhead const& p : host->status().playheads)
        if (p.sampleId == padWaveKey.sample && p.position >= start && p.position < end)
            return (p.position - start) / (end - start);
    return -1.0;
}

bool MainScreenA::animating() const {
    if (!host)
        return false;
    // wasLive holds what the last draw() saw, so after the sound ends this stays true until a
    // quiet panel has been drawn once; without it the last meters would stay on the screen.
    return host->status().state != 0 || panelLive() || wasLive;
}

// Fills padWave with one (min, max) pair per column for the pad's first layer that has a sample,
// and sets padWaveKey to match. Without audio both are cleared, so padPlayPos() gives -1.
void MainScreenA::buildPadWave(int pad, int columns) {
    Program const* program = host ? host->armedProgram() : nullptr;
    Layer const* layer = nullptr;
    if (program && pad >= 0 && pad < Program::kPads)
        for (Layer const& l : program->pads[static_cast<std::size_t>(pad)].layers)
            if (l.sample != 0) {
                layer = &l;
                break;
            }
    SampleAudio const* audio = layer ? host->pool().get(layer->sample) : nullptr;
    if (!audio || audio->channels == 0) {
        padWaveKey = {};
        padWave.clear();
        return;
    }
    std::uint64_t const frames = audio->frames();
    PlayRegion const region = layerRegion(*layer, nav.project.findSample(layer->sample), frames);
    // End is held to the frames there are and start to end, so the unsigned span below can't wrap
    // round.
    std::uint64_t const end = std::min(frames, region.end);
    std::uint64_t const start = std::min(region.start, end);
    // The key names all that the wave depends on except the column count, which is compared apart.
    // The audio's address and length are in it, so other audio under the same sample id is drawn
    // anew.
    PadWaveKey const key{layer->sample, audio, frames, start, end};
    if (key == padWaveKey && static_cast<int>(padWave.size()) == columns)
        return;
    padWaveKey = key;
    padWave.clear();
    if (start >= end || columns <= 0)
        return;
    padWave.reserve(static_cast<std::size_t>(columns));
    std::uint64_t const span = end - start;
    auto const cols = static_cast<std::uint64_t>(columns);
    for (std::uint64_t i = 0; i < cols; ++i) {
        // Columns share the span by whole-number division without gaps: 10 frames in 4 columns
        // give 0..2, 2..5, 5..7 and 7..10, each end excluded. When there are more columns than
        // frames, a + 1 makes sure that a column still reads one frame.
        std::uint64_t const a = start + i * span / cols;
        std::uint64_t const b = std::max(start + (i + 1) * span / cols, a + 1);
        std::uint64_t const width = b - a;
        // Limits the work on long samples: a column of 10000 frames is read at every 4th frame,
        // 2500 reads, and no column takes more than 4095. A short peak between two reads can be
        // missed.
        std::uint64_t const stride = width > 2047 ? width / 2048 : 1;
        float lo = 0.0f, hi = 0.0f;
        bool first = true;
        for (std::uint64_t f = a; f < b && f < frames; f += stride) {
            float x = audio->data[static_cast<std::size_t>(f * audio->channels)];
            // Samples are interleaved by channel; the first two are averaged and further ones are
            // ignored.
            if (audio->channels > 1)
                x = (x + audio->data[static_cast<std::size_t>(f * audio->channels + 1)]) * 0.5f;
            lo = first ? x : std::min(lo, x);
            hi = first ? x : std::max(hi, x);
            first = false;
        }
        padWave.emplace_back(lo, hi);
    }
}

MainView MainScreenA::liveView(int w) {
    MainView v = nav.view();
    if (host) {
        // The tempo that plays when it is not the project's (the window shows the same).
        if (ShownTempo const t = host->shownTempo(); t.owner != TempoOwner::project)
            v.tempo = t.bpm;
        EngineStatus const& st = host->status();
        v.next = st.nextSequenceId != 0 && st.nextSequenceId == host->currentSequenceId();
        Program const* program = host->armedProgram();
        // The engine's pad meters are taken only when they belong to the armed program; otherwise
        // the snapshot's zeros stay. Bank 2 copies entries 32..47.
        if (program && program->id != 0 && program->id == st.padProgramId) {
            std::size_t const first = static_cast<std::size_t>(std::clamp(nav.padBank, 0, 7)) * 16;
            std::copy_n(st.padLevel.begin() + static_cast<std::ptrdiff_t>(first), 16, v.padLevel.begin());
            std::copy_n(st.padPeak.begin() + static_cast<std::ptrdiff_t>(first), 16, v.padPeak.begin());
        }
        v.outLevel = st.outLevel;
        v.outPeak = st.outPeak;
        if (nav.panelPage == 4) {
            // Must come before padPlayPos(), which measures against the key set here. Calling it
            // each frame is cheap, as an unchanged key and width return early.
            buildPadWave(nav.currentPad, w - 8);
            v.padWave = padWave;
            v.playPos = padPlayPos();
        }
    }
    v.bandLevel = scope.level;
    v.bandPeak = scope.peak;
    if (nav.panelPage == 2)
        v.mixWave = mixWave;
    return v;
}

void MainScreenA::draw(juce::Graphics& g, int w, int h, bool shift, bool editing) {
    // Taken before liveView() may rebuild the pad wave, so on that page it is judged by the region
    // of the previous build.
    wasLive = panelLive();
    drawMainScreen(g, liveView(w), w, h, shift, editing);
}

// Colours the pads from the host's current sequence and track, not from nav's. Without a sequence,
// or with the track out of range, armed stays null and is passed on as such.
bool MainScreenA::padPicture(std::array<PadColor, 16>& out, int bank) const {
    if (!host)
        return false;
    Project const& p = host->project();
    Program const* armed = nullptr;
    int const track = host->currentTrack();
    if (Sequence const* s = p.findSequence(host->currentSequenceId()))
        if (track >= 0 && static_cast<std::size_t>(track) < s->tracks.size())
            armed = p.findProgram(s->tracks[static_cast<std::size_t>(track)].program);
    // Light i stands for program pad i + 16 * bank: light 3 in bank 1 is pad 19.
    return padlights::fill(out, [&](int i) { return programPadLight(*host, armed, i + 16 * bank, false); });
}

}  // namespace orvl
