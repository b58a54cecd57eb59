/*
 * Lets the 16 pads pick the pattern the audio side plays, and, while the middle soft key is held
 * with tracks as the target, choose which tracks the effect applies to. Settings and pattern
 * requests go out through FlexBeatHost and are read back from it, so the screen keeps no copy to
 * fall out of step; the target and the track flags are written straight to the project. One cell
 * list feeds the display, and the track page's pad lights too. A free function writes changes into
 * the recording sequence's automation.
 */
#include "screens/sample/FlexBeatScreen.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "model/Project.h"
#include "screens/PadLights.h"
#include "screens/ScreenHost.h"
#include "ui/Bands.h"
#include "ui/Fonts.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"

namespace orvl {

namespace flex {

// Names outside the table come back unchanged. Apply it once, to the bank's own name: "Srct Patt
// 2" gives "Scratch 1", and a second pass would turn that into "Scratch 3".
std::string displayName(std::string const& bankName) {
    static std::pair<char const*, char const*> const kNames[] = {
        {"Empty", "Empty"},
        {"3 Snare a", "Snare Repeat"},
        {"Srct Patt 2", "Scratch 1"},
        {"1 Bt Br Scrt", "Scratch 2"},
        {"Complex 3", "Slow Pattern"},
        {"Snare roll c", "Beat Roll"},
        {"Trance Gt 3", "Trance Gate"},
        {"Backspin", "Rewind"},
        {"Repeat 1", "Juggle 1"},
        {"Repeat 2", "Juggle 2"},
        {"Repeat 3", "Juggle 3"},
        {"Repeat 4", "Juggle 4"},
        {"Scratch 1", "Scratch 3"},
        {"Scratch 2", "Scratch 4"},
        {"Reverse 1", "Rev Pattern"},
        {"Gate 1", "Gate"},
    };
    for (auto const& [bank, shown] : kNames)
        if (bankName == bank)
            return shown;
    return bankName;
}

}  // namespace flex

FlexBeatScreenA::FlexBeatScreenA(ScreenHost& host, FlexBeatHost& flex) : host_(host), flex_(flex) {}

bool FlexBeatScreenA::tracksTarget() const { return host_.project().flexTarget == 1; }

bool FlexBeatScreenA::trackPageShown() const {
    if (!held_ || !tracksTarget())
        return false;
    // The page appears after the hold time, or at once when a pad or bank step has already changed
    // something during the hold.
    return changed_ || host_.millis() - host_.softKeyDownMs(1) >= kHoldMs;
}

void FlexBeatScreenA::softKey(int key, bool) {
    switch (key) {
    case 0:
        host_.popScreen();  // the last act: this screen is gone
        return;
    case 1:
        held_ = true;
        changed_ = false;
        // Starts on the bank that holds the current track: track index 37 opens bank 2. Without a
        // sequence or an armed track the last bank stays.
        if (host_.project().findSequence(host_.currentSequenceId()) && host_.armedTrack())
            bank_ = std::clamp(host_.currentTrack(), 0, 127) / 16;
        return;
    case 2:
        flex_.setSettings(!flex_.timeCorrect(), flex_.loop(), flex_.amount());
        return;
    default:
        return;
    }
}

void FlexBeatScreenA::softKeyUp(int key) {
    if (key != 1 || !held_)
        return;
    held_ = false;
    // Only a short press that changed nothing switches between master and tracks. A hold, or a
    // press used to edit tracks, leaves the target alone.
    if (!changed_ && host_.millis() - host_.softKeyDownMs(1) < kHoldMs) {
        Project& p = host_.project();
        p.flexTarget = p.flexTarget == 1 ? 0 : 1;
    }
}

void FlexBeatScreenA::pad(int n) {
    if (n < 0 || n > 15)
        return;
    // Track edits work as soon as the key is down, before the page is shown. Setting changed_
    // brings the page up and keeps the release from switching the target, even when the pad has no
    // track behind it.
    if (held_ && tracksTarget()) {
        changed_ = true;
        Sequence* s = host_.project().findSequence(host_.currentSequenceId());
        std::size_t const index = static_cast<std::size_t>(n + 16 * bank_);
        if (s && index < s->tracks.size())
            s->tracks[index].flex = !s->tracks[index].flex;
        return;
    }
    if (!flex_.bank())
        return;
    // The pattern playing now is read before the new one is requested, because the automation
    // needs it as the previous value. Patterns 0 to 15 are recorded as 0 to 1, so pattern 3
    // becomes 0.2.
    int const playing = std::clamp(flex_.playing(), 0, 15);
    flex_.recordAutomation(static_cast<int>(autotarget::kFlexPattern), static_cast<float>(n) / 15.0f,
                           static_cast<float>(playing) / 15.0f);
    flex_.requestPattern(n);
}

void FlexBeatScreenA::knob(KnobEvent const& e) {
    if (e.knob == 0)
        flex_.setSettings(flex_.timeCorrect(), e.value > 63, flex_.amount());
    else if (e.knob == 2)
        flex_.setSettings(flex_.timeCorrect(), flex_.loop(),
                          static_cast<float>(std::clamp(e.value, 0, 127)) / 127.0f);
}

// Gives the span of knob positions that stand for the current setting. The mode covers half the
// travel, matching the threshold of 63 in knob. An amount of 0.5 lies at 63.5, between two
// positions, so lo is 63 and hi is 64.
bool FlexBeatScreenA::knobRange(int knob, bool, int& lo, int& hi) const {
    if (knob == 0) {
        bool const loop = flex_.loop();
        lo = loop ? 64 : 0;
        hi = loop ? 127 : 63;
        return true;
    }
    if (knob == 2) {
        double const at = 127.0 * static_cast<double>(flex_.amount());
        lo = static_cast<int>(std::floor(at));
        hi = static_cast<int>(std::ceil(at));
        return true;
    }
    return false;
}

bool FlexBeatScreenA::bankStep(int delta) {
    if (!held_ || !tracksTarget())
        return false;
    // The mask wraps over the 8 banks of 16 tracks: one step down from bank 0 gives bank 7.
    bank_ = (bank_ + delta) & 7;
    changed_ = true;
    return true;
}

std::array<GridCell, 16> FlexBeatScreenA::cells() const {
    std::array<GridCell, 16> out;
    juce::Colour const base(kBaseColour);
    if (trackPageShown()) {
        Sequence const* s = host_.project().findSequence(host_.currentSequenceId());
        for (int k = 0; k < 16; ++k) {
            int const index = k + 16 * bank_;
            GridCell& c = out[static_cast<std::size_t>(k)];
            c.label = std::to_string(index + 1);
            c.colour = base;
            // Places past the last track keep their number but get no name and are never lit.
            if (s && static_cast<std::size_t>(index) < s->tracks.size()) {
                Track const& t = s->tracks[static_cast<std::size_t>(index)];
                c.text = t.name.empty() ? numberedName("Track", index + 1) : t.name;
                c.lit = t.flex;
            }
        }
        return out;
    }
    int const playing = flex_.playing();
    int const queued = flex_.queued();
    // Remembers what this picture shows; animating compares these with the live values to tell
    // whether a redraw is due. The track page leaves them as they were.
    drawnPlaying_ = playing;
    drawnQueued_ = queued;
    FlexBeatHost::Bank const* bank = flex_.bank();
    for (int i = 0; i < 16; ++i) {
        GridCell& c = out[static_cast<std::size_t>(i)];
        c.label = std::to_string(i + 1);
        if (bank)
            c.text = flex::displayName((*bank)[static_cast<std::size_t>(i)].name);
        // With nothing queued, queued is -1 and matches no cell. A queued pattern is lit at
        // reduced brightness, unless it is also the one playing.
        c.lit = i == playing || i == queued;
        c.colour = i == queued && queued != playing ? base.withMultipliedBrightness(0.6f) : base;
    }
    return out;
}

std::string FlexBeatScreenA::title() const {
    if (trackPageShown())
        return "Tracks";
    if (FlexBeatHost::Bank const* bank = flex_.bank())
        return flex::displayName((*bank)[static_cast<std::size_t>(std::clamp(flex_.playing(), 0, 15))].name);
    return "No Flex Beat patterns on this unit";
}

bool FlexBeatScreenA::animating() const {
    // A held key also counts, since the track page has to appear when the hold time runs out
    // without any further input.
    return held_ || flex_.playing() != drawnPlaying_ || flex_.queued() != drawnQueued_;
}

void FlexBeatScreenA::draw(juce::Graphics& g, int w, int h, bool, bool shift) {
    Theme const& t = theme();
    g.fillAll(t.base);
    bool const tracks = tracksTarget();
    drawSoftKeyBand(g, w,
                    {SoftKey{"BACK"}, SoftKey{tracks ? "TRACKS" : "MASTER", 2, tracks ? 1 : 0},
                     SoftKey{flex_.timeCorrect() ? "TC ON" : "TC OFF"}});
    g.setColour(t.text);
    fitTextResized(g, utf8(title()), 8, 28, w - 16, 26, juce::Justification::centredLeft, kitFont(kFontValue));
    drawCellGrid(g, w, 56, h - 54, cells());
    std::array<KnobCell, 3> knobs;
    knobs[0].label = "MODE";
    knobs[0].value = flex_.loop() ? "Loop" : "One-shot";
    knobs[2].label = "MIX";
    knobs[2].value = std::to_string(std::lround(100.0f * flex_.amount())) + "%";
    drawKnobBand(g, w, h, knobs, shift, -1);
}

namespace {
constexpr std::uint32_t kFlexGrid = 10;  // ticks
}  // namespace

// Writes one automation value at the play position, but only while the transport is in state 2
// with the recorder active and no count-in. The event list is kept in ascending tick order, which
// the binary search for the insert position relies on.
void recordFlexAutomation(ProjectHost& host, TransportHost& transport, int code, float value, float previous) {
    EngineStatus const st = transport.status();
    if (st.state != 2 || st.countIn || !st.recorderActive)
        return;
    Sequence* seq = host.project().findSequence(st.currentSequenceId);
    if (!seq)
        return;
    std::uint32_t const p = static_cast<std::uint32_t>(code);
    // Limited to the 32-bit range before the cast, which would be undefined for larger values. The
    // tick is then rounded down to the grid: 1237 becomes 1230.
    double const at = st.position > 0 ? std::min(st.position, 4294967295.0) : 0.0;
    std::uint32_t const t = static_cast<std::uint32_t>(at) / kFlexGrid * kFlexGrid;
    auto const& list = std::as_const(seq->seqAuto);
    auto insertSorted = [&](AutoEvent const& e) {
        // Finds the place after events on the same tick, so those already there stay in front.
        auto const pos = std::upper_bound(list.begin(), list.end(), e.t,
                                          [](std::uint32_t tick, AutoEvent const& a) { return tick < a.t; });
        seq->seqAuto.insert(pos, e);
    };
    bool const first = std::none_of(list.begin(), list.end(), [&](AutoEvent const& a) { return a.p == p; });
    std::uint32_t const start = barStart(*seq, seq->loopStart);
    // The first event of a parameter gets a companion at the loop start holding the previous
    // value, so the stretch before the change is defined too. When the change falls on the loop
    // start or before it, none is added.
    if (first && t > start) {
        AutoEvent e;
        e.t = start;
        e.p = p;
        e.v = previous;
        e.inv = true;
        insertSorted(e);
    }
    // Searched only after the insert above, which may have shifted the positions. A second change
    // on the same grid tick overwrites the first, so a parameter does not gain a new event there.
    auto const same = std::find_if(list.begin(), list.end(), [&](AutoEvent const& a) { return a.p == p && a.t == t; });
    if (same != list.end()) {
        AutoEvent& e = seq->seqAuto[static_cast<std::size_t>(same - list.begin())];
        e.v = value;
        e.inv = false;
    } else {
        AutoEvent e;
        e.t = t;
        e.p = p;
        e.v = value;
        insertSorted(e);
    }
    host.markEdited();
}

bool FlexBeatScreenA::padPicture(std::array<PadColor, 16>& out, int) const {
    constexpr PadColor kPlaying{160, 0, 255};
    constexpr PadColor kQueued{80, 0, 128};
    constexpr PadColor kOther{32, 0, 51};
    if (trackPageShown()) {
        std::array<GridCell, 16> const shown = cells();
        return padlights::fill(out, [&](int i) {
            GridCell const& c = shown[static_cast<std::size_t>(i)];
            return c.lit ? kPlaying : !c.label.empty() ? kOther : padlights::kOff;
        });
    }
    int const playing = flex_.playing();
    int const queued = flex_.queued();
    // The blink follows the clock: in its off phase the queued pad takes the colour of the idle
    // ones. The playing pattern is tested first and so stays steady even when it is queued as
    // well.
    bool const on = padlights::blinkOn(host_.millis());
    return padlights::fill(out, [&](int i) {
        if (i == playing)
            return kPlaying;
        return i == queued && on ? kQueued : kOther;
    });
}

}  // namespace orvl
