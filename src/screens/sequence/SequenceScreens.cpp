/*
 * Handles input and painting for three small sequence screens and registers the openers of four
 * windows. The screens don't copy what they edit: the track, sequence or selection is looked up
 * through the host at the moment of a turn, a pad hit or a paint, so a change of selection is
 * picked up by the next call. Track and loop edits go straight into the project and end with
 * markEdited, while the pad window moves the main screen's selection instead.
 */
#include "screens/sequence/SequenceScreens.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "screens/PadLights.h"
#include "screens/ScreenHost.h"
#include "screens/sequence/MainScreen.h"
#include "screens/sequence/TempoScreen.h"
#include "screens/ScreenRegistry.h"
#include "ui/Bands.h"
#include "ui/Dialog.h"
#include "ui/Page.h"
#include "ui/Theme.h"

namespace orvl {

TrackEditScreenA::TrackEditScreenA(ScreenHost& host) : host_(&host) {
    // Looks the track up anew at each call, and gives null when the sequence is gone or the track
    // index is out of range. The pointer leads into the tracks vector, so use it at once and don't
    // keep it across a change to that vector.
    nav.track = [h = host_]() -> Track* {
        Sequence* s = h->project().findSequence(h->currentSequenceId());
        if (!s || h->currentTrack() < 0 || h->currentTrack() >= static_cast<int>(s->tracks.size()))
            return nullptr;
        return &s->tracks[static_cast<std::size_t>(h->currentTrack())];
    };
    nav.title = [this]() -> std::string {
        Track const* t = nav.track();
        return t ? t->name : std::string();
    };
    nav.full = true;
}

void TrackEditScreenA::shiftEncoder(int d) { nav.row = std::clamp(nav.row + d, 0, 4); }

void TrackEditScreenA::encoder(int d) { turn(d, false); }

void TrackEditScreenA::turn(int d, bool bigSteps) {
    Track* t = nav.track();
    if (!t || d == 0)
        return;
    switch (nav.row) {
    case 0:
        t->midiPort = trackedit::stepPort(t->midiPort, d);
        break;
    case 1:
        t->midiCh = std::clamp(t->midiCh + d, 1, 16);
        t->midiAll = false;
        break;
    case 2:
        t->colour = trackedit::stepColour(t->colour, d);
        break;
    case 3: {
        // stepLength sees the track before len is overwritten. Its false result turns lenFollows
        // on, and the 0 here is what len gets if length is left unwritten.
        std::uint64_t length = 0;
        t->lenFollows = !trackedit::stepLength(*t, d, bigSteps, length);
        t->len = length;
        break;
    }
    default:
        t->midiLastPad = d > 0;
        break;
    }
    host_->markEdited();
}

bool TrackEditScreenA::step(int steps) {
    if (host_->editing() && nav.row == 2) {
        Track* t = nav.track();
        if (!t)
            return true;
        // Track colours are stored as 24 bits without alpha, so the opaque byte is added for the
        // search and masked off again on storing. Swatches run from 0 to 95 and a step moves by
        // 16: from 40 up gives 56, while from 88 it would be 104 and the colour stays.
        int const n = nearestSwatch(juce::Colour(0xFF000000u | (t->colour == kNoTrackColour ? kNoColourGrey : t->colour)));
        int const to = n + (steps > 0 ? 16 : -16);
        if (to >= 0 && to <= 95) {
            t->colour = swatchColour(to).getARGB() & 0xFFFFFFu;
            host_->markEdited();
        }
        return true;
    }
    if (host_->editing() && nav.row == 3) {
        turn(steps, true);
        return true;
    }
    return false;
}

void TrackEditScreenA::softKey(int key, bool) {
    if (key == 0)
        host_->popScreen();
}

void TrackEditScreenA::draw(juce::Graphics& g, int w, int h, bool, bool editing) {
    drawMidiRoute(g, nav, w, h, editing, "", -1);
    drawSoftKeyLabels(g, w, "BACK", "", "");
}

void NextSequenceScreenA::pad(int p) {
    if (!host)
        return;
    MainScreenA* m = mainScreenOf(*host);
    int bank = 0;
    {
        ScreenHost::UiHold hold(*host);
        bank = host->padBank();
    }
    int const position = p + 16 * bank;
    if (!m || position < 0 || position >= static_cast<int>(host->project().sequences.size()) ||
        position == m->nav.seqIndex)
        return;
    // The old track index belonged to another sequence, so it goes back to 0. The hook fires once
    // both are set.
    m->nav.seqIndex = position;
    m->nav.trackIndex = 0;
    m->nav.fireArmHook();
}

namespace {

// Id 0 is no sequence.
int indexOfSequence(Project const& p, std::uint32_t sequenceId) {
    return sequenceId == 0 ? -1 : p.sequenceIndex(sequenceId);
}

}  // namespace

bool NextSequenceScreenA::padLeds(std::array<PadColor, 16>& out, int bank) const {
    if (!host)
        return false;
    Project const& p = host->project();
    EngineStatus const& st = host->status();
    int cur = indexOfSequence(p, st.currentSequenceId);
    if (cur < 0)
        cur = indexOfSequence(p, host->currentSequenceId());
    int const next = indexOfSequence(p, st.nextSequenceId);
    int const count = static_cast<int>(p.sequences.size());
    int const first = 16 * std::clamp(bank, 0, 7);
    bool const on = padlights::blinkOn(host->millis());
    return padlights::fill(out, [&](int i) {
        // The current sequence is tested first, so one queued to follow itself stays solid blue.
        // An index of -1 matches no pad, since b starts at 0.
        int const b = first + i;
        if (b == cur)
            return padlights::kBlue;
        if (b == next)
            return on ? padlights::kGreen : padlights::kOff;
        return b < count ? padlights::kGreen : padlights::kOff;
    });
}

void NextSequenceScreenA::draw(juce::Graphics& g, int w, int h, bool, bool editing) {
    if (below)
        below->draw(g, w, h, false, editing);
    drawSoftKeyLabels(g, w, "", "", "");
    int const y = dlg::frame(g, "", w, h);
    dlg::text(g, "Use pads to choose the next sequence", y, h - y);
}

void SequenceLoopScreenA::encoder(int d) {
    if (d == 0)
        return;
    ProjectHost::UiHold hold(project_);
    Sequence* s = project_.project().findSequence(selection_.currentSequenceId());
    if (!s || s->bars < 1)
        return;
    // loopStart counts from 0 and loopEnd from 1, so bars 2 to 3 are stored as 1 and 3. n is the
    // new first bar, counted from 1. In 8 bars, a turn of 4 on that loop gives n = 6, start 5 and
    // an end pushed up to 6, a loop of one bar. Turning the end instead stops it at start + 1.
    int const bars = s->bars;
    int st = static_cast<int>(s->loopStart);
    int e = std::clamp(static_cast<int>(s->loopEnd), 1, bars);
    int const n = std::clamp(st + d + 1, 1, bars);
    if (focus == 0) {
        st = n - 1;
        e = std::max(e, n);
    } else {
        e = std::min(bars, std::max(st + 1, e + d));
    }
    s->loopStart = static_cast<std::uint32_t>(st);
    s->loopEnd = static_cast<std::uint32_t>(e);
    project_.markEdited();
}

void SequenceLoopScreenA::softKey(int key, bool) {
    if (key == 0)
        screens_.popScreen();
}

void SequenceLoopScreenA::draw(juce::Graphics& g, int w, int h, bool, bool editing) {
    g.fillAll(theme().base);
    drawSoftKeyLabels(g, w, "BACK", "", "");
    Sequence const* s = project_.project().findSequence(selection_.currentSequenceId());
    int first = 1, last = 1;
    if (s) {
        first = static_cast<int>(s->loopStart) + 1;
        // The inner max keeps the clamp's upper bound at 1 for a sequence without bars.
        last = std::clamp(static_cast<int>(s->loopEnd), 1, std::max<int>(s->bars, 1));
    }
    page::drawTitle(g, w, "LOOP", s ? s->name : std::string(), false);
    std::vector<SettingRow> rows{{"First Bar", std::to_string(first)}, {"Last Bar", std::to_string(last)}};
    page::drawRows(g, w, h, rows, focus, editing, RowCell(), 0);
}

void addSequenceWindows(ScreenRegistry& registry) {
    registry.set(ScreenId::tempo, [](ScreenHost& host, OpenArgs const& args) {
        host.pushScreen(std::make_unique<TempoScreenA>(host, host, host, args.flag));
    });
    registry.set(ScreenId::metronome, [](ScreenHost& host, OpenArgs const&) {
        host.pushScreen(std::make_unique<MetroScreenA>(host, host, host));
    });
    registry.set(ScreenId::nextSequence, [](ScreenHost& host, OpenArgs const&) {
        // topScreen is read before the push, so it is the screen that was in front, which the
        // window then paints beneath itself.
        host.pushScreen(std::make_unique<NextSequenceScreenA>(host.topScreen(), &host));
    });
    registry.set(ScreenId::sequenceLoop, [](ScreenHost& host, OpenArgs const&) {
        host.pushScreen(std::make_unique<SequenceLoopScreenA>(host, host, host));
    });
}

}  // namespace orvl
