/*
 * Turns encoder, pad and soft key input into changes to the project's songs, and passes playback
 * state on to the painting and the pads. SongNav holds the shown song and the focus; the handlers
 * here read the focus place to decide what a turn or a pad does, and after an insert they move the
 * focus so that it stays on the same item. During play, pads and erasing do nothing and the soft
 * keys steer the player instead. Copy, convert and mix down are chosen in an actions window that
 * calls back into doAction.
 */
#include "screens/sequence/SongScreen.h"

#include <algorithm>
#include <memory>

#include "screens/ActionsScreen.h"
#include "screens/PadLights.h"
#include "screens/ScreenHost.h"
#include "screens/DiskJob.h"
#include "screens/RenameScreen.h"
#include "screens/sequence/SongDraw.h"
#include "sequencer/SongPlayer.h"
#include "ui/NameField.h"

namespace orvl {

namespace {

// uniqueSongName keeps to the same limit when it adds a number.
constexpr int kMaxNameLength = 251;

}  // namespace

SongScreenA::SongScreenA(ScreenHost& owner) : host(owner), nav(owner.project()) {}

bool SongScreenA::playing() const { return host.songState().playing; }

SongPlayState SongScreenA::playState() const {
    SongState const s = host.songState();
    SongPlayState out;
    // The defaults carry song -1, which equals no slot, so no row is drawn as playing.
    if (!s.playing)
        return out;
    out.playing = true;
    out.step = s.step;
    out.pass = std::max(s.pass, 1);
    out.repeats = static_cast<std::uint16_t>(s.repeats);
    out.nextPending = s.next;
    out.tick = s.position;
    out.song = std::clamp(s.song, 0, kSongCount - 1);
    return out;
}

void SongScreenA::encoder(int n) {
    if (n == 0)
        return;
    Project& p = host.project();
    int const f = nav.focusInUse();
    int const count = nav.stepCount();
    if (f == 0) {
        int const dir = n > 0 ? 1 : -1;
        int const slots = static_cast<int>(p.songs.size());
        int met = 0;
        int chosen = -1;
        // Walks over the used slots and keeps the last one met. With slots 0, 3 and 7 used and
        // slot 0 shown, a turn of 2 reaches 7, and a turn of 5 stops at 7 as well.
        for (int i = nav.song() + dir; i >= 0 && i < slots && met < std::abs(n); i += dir)
            if (!songEmpty(p.songs[static_cast<std::size_t>(i)])) {
                ++met;
                chosen = i;
            }
        if (chosen >= 0)
            nav.songIndex = chosen;
        nav.focus = 0;
        return;
    }
    if (f == nav.endPlace())
        return;
    SongStep& step = nav.shown().steps[static_cast<std::size_t>((f - 1) / 2)];
    if (f % 2 == 1) {
        if (p.sequences.empty())
            return;
        // A step whose sequence is gone counts from the first one. The id is stored rather than
        // the index, so the step keeps its sequence if the list is reordered.
        int e = 0;
        for (std::size_t i = 0; i < p.sequences.size(); ++i)
            if (p.sequences[i].id == step.seq)
                e = static_cast<int>(i);
        int const to = static_cast<int>(std::clamp<long>(static_cast<long>(e) + n, 0,
                                                         static_cast<long>(p.sequences.size()) - 1));
        step.seq = p.sequences[static_cast<std::size_t>(to)].id;
        return;
    }
    (void)count;
    // HOLD sits at 100 on this scale and END below 0: 99 + 1 gives HOLD, HOLD - 1 gives 99, and 0
    // - 1 gives END.
    long const v = (step.rep == SongStep::kHold ? 100L : static_cast<long>(step.rep)) + n;
    step.rep = v >= 100 ? SongStep::kHold : v < 0 ? SongStep::kEnd : static_cast<std::uint16_t>(v);
}

void SongScreenA::shiftEncoder(int n) {
    long const to = static_cast<long>(nav.focusInUse()) + n;
    nav.focus = static_cast<int>(std::clamp<long>(to, 0, nav.endPlace()));
}

void SongScreenA::pad(int p) {
    if (playing())
        return;
    Project& project = host.project();
    long const q = static_cast<long>(p) + 16L * host.padBank();
    if (q < 0 || q >= static_cast<long>(project.sequences.size()))
        return;
    std::uint32_t const seqId = project.sequences[static_cast<std::size_t>(q)].id;
    int const n = nav.stepCount();
    int const f = nav.focusInUse();
    // v is where the new step goes, and w tells how the focus moves afterwards. On the song row
    // and the end row the step is appended; on a step it goes in front of that step.
    int v = n;
    int w = 0;
    if (f != 0 && f != nav.endPlace()) {
        v = (f - 1) / 2;
        w = f % 2 == 1 ? 1 : 2;
    } else if (f == nav.endPlace()) {
        w = 3;
    }
    auto& steps = nav.shown().steps;
    if (v > 0) {
        SongStep& before = steps[static_cast<std::size_t>(v - 1)];
        // When the step before the insert point already has this sequence, its repeats go up
        // instead, so three hits at the end after a different sequence make one step with 3
        // repeats. At 99 the hit is swallowed.
        if (before.seq == seqId && before.rep >= 1 && before.rep <= 99) {
            if (before.rep < 99)
                ++before.rep;
            return;
        }
    }
    nav.insertAt(v, SongStep{seqId, 1});
    // The focused step moved from v to v + 1, so its places are now 2v + 3 and 2v + 4, and the end
    // row moved on by two. From the song row the focus stays at 0.
    if (w == 3)
        nav.focus = 2 * (n + 1) + 1;
    else if (w == 1)
        nav.focus = 2 * v + 3;
    else if (w == 2)
        nav.focus = 2 * v + 4;
}

void SongScreenA::softKey(int key, bool shift) {
    if (playing()) {
        if (key == 1 && songNext)
            songNext();
        else if (key == 2 && songSudden)
            songSudden();
        return;
    }
    if (shift) {
        if (key == 0)
            openActions();
        else if (key == 1)
            nav.eraseStep();
        else if (key == 2)
            confirmDeleteSong();
        return;
    }
    Project& p = host.project();
    if (key == 0) {
        nav.shown().ignoreTempo = !nav.shown().ignoreTempo;
    } else if (key == 1) {
        if (p.sequences.empty())
            return;
        int const k = nav.focusStep();
        auto const& steps = nav.steps();
        if (k >= 0) {
            // Copied by value, since insertAt grows the vector this step lives in. The copy of an
            // END step gets one repeat; left as END in front of the original, it would stop the
            // song a step sooner.
            SongStep copy = steps[static_cast<std::size_t>(k)];
            if (copy.rep == SongStep::kEnd)
                copy.rep = 1;
            bool const onRepeats = nav.focusInUse() % 2 == 0;
            nav.insertAt(k, copy);
            nav.focus = 2 * k + (onRepeats ? 4 : 3);
        } else {
            // Read before the insert, which moves the end place on by two.
            bool const atEnd = nav.focusInUse() == nav.endPlace();
            std::uint32_t const seq = steps.empty() ? p.sequences.front().id : steps.back().seq;
            nav.insertAt(nav.stepCount(), SongStep{seq, 1});
            if (atEnd)
                nav.focus = nav.endPlace();
        }
    } else if (key == 2) {
        if (!nav.addSong())
            host.showMessage("ADD SONG", failedText("Add song", "all 32 songs in use"));
    }
}

void SongScreenA::erase(bool shift) {
    if (shift || playing())
        return;
    nav.eraseStep();
}

bool SongScreenA::pushLong() {
    if (playing() || nav.focusInUse() != 0)
        return false;
    int const slot = nav.song();
    // An empty string accepts the name. Both callbacks hold the slot of this moment, so the rename
    // reaches that song even if another is shown by then. They also use this screen, which must
    // outlive the rename screen.
    auto check = [this, slot](std::string const& text) -> std::string {
        return nav.nameShownElsewhere(text, slot) ? "Name already in use." : "";
    };
    auto done = [this, slot](std::string const& text) {
        host.project().songs[static_cast<std::size_t>(slot)].name = text;
    };
    host.pushScreen(std::make_unique<RenameScreenA>(host, host, "Song Name", songDisplayName(host.project(), slot), done,
                                                 nameCharset(), check, kMaxNameLength));
    host.setEditing(false);
    return true;
}

bool SongScreenA::songReady(NavHost& host, std::string const& title) {
    auto const& steps = nav.steps();
    if (steps.empty() || steps.front().rep == SongStep::kEnd) {
        host.showMessage(title, "The song has no steps.");
        return false;
    }
    // Steps after the first END are not counted, so a HOLD there doesn't matter. Before it, a HOLD
    // repeats without a limit, and the song has no fixed length to convert or mix down.
    for (SongStep const& s : steps) {
        if (s.rep == SongStep::kEnd)
            break;
        if (s.rep == SongStep::kHold) {
            host.showMessage(title, "The song has a HOLD step.");
            return false;
        }
    }
    return true;
}

OverlayModel SongScreenA::actionsModel() const {
    using namespace actions_detail;
    OverlayModel m;
    m.title = "SONG ACTIONS";
    // The order of both lists matters: doAction and actionsHint choose by the action's index, and
    // the track index is cast to SongPlayer::TrackStatus.
    m.fields.push_back(listField("act", "Action", {"Copy Song", "Convert to Sequence", "Mix Down"}, 0, {}));
    m.fields.push_back(
        listField("tracks", "Tracks", {"Follow 1st Seq", "Skip Muted Tracks", "Merge by Output"}, 0, {1}));
    m.setFocusFirst();
    return m;
}

std::string SongScreenA::actionsHint(OverlayModel const& m) const {
    std::string const name = songDisplayName(host.project(), nav.song());
    switch (m.listIndex("act")) {
    // -1 skips no slot, so the song's own name counts as taken.
    case 0: return "To " + nav.uniqueSongName(name, -1);
    case 1:
        return "To " + std::to_string(host.project().sequences.size() + 1) + " " + name + ", " +
               songBarsText(nav.totalBars());
    case 2: return name + ", " + songLengthText(nav.totalSeconds());
    default: return {};
    }
}

void SongScreenA::openActions() {
    host.setEditing(false);
    auto screen = std::make_unique<ActionsScreenA>(host, actionsModel(), [this](OverlayModel const& m) { doAction(m); });
    screen->hint = [this](OverlayModel const& m) { return actionsHint(m); };
    host.pushScreen(std::move(screen));
}

void SongScreenA::doAction(OverlayModel const& m) {
    Project& p = host.project();
    int const act = m.listIndex("act");
    if (act == 0) {
        // Named first, so the copy's name builds on the one on screen: an unnamed song in slot 0
        // becomes Song 01, and its copy Song 01 2 unless that is taken.
        nav.nameIfUnnamed();
        int const from = nav.song();
        int slot = -1;
        for (int i = 0; i < static_cast<int>(p.songs.size()) && slot < 0; ++i)
            if (i != from && songEmpty(p.songs[static_cast<std::size_t>(i)]))
                slot = i;
        if (slot < 0) {
            host.showMessage("COPY SONG", failedText("Copy song", "all 32 songs in use"));
            return;
        }
        Song copy = p.songs[static_cast<std::size_t>(from)];
        copy.name = nav.uniqueSongName(copy.name, slot);
        p.songs[static_cast<std::size_t>(slot)] = copy;
        nav.songIndex = slot;
        nav.focus = 0;
        host.notify("Song copied", songDisplayName(p, slot), 1500);
        return;
    }
    std::string const name = songDisplayName(p, nav.song());
    if (act == 1) {
        if (!songReady(host, "CONVERT"))
            return;
        long const bars = nav.totalBars();
        if (bars > kMaxBars) {
            host.showMessage("CONVERT", "The song is longer than 999 bars.");
            return;
        }
        if (p.sequences.size() >= static_cast<std::size_t>(kMaxSequences)) {
            host.showMessage("CONVERT", failedText("Convert", "there are already 128 sequences"));
            return;
        }
        std::string why;
        auto const status = static_cast<SongPlayer::TrackStatus>(std::clamp(m.listIndex("tracks"), 0, 2));
        // A result of 0 is a failure, and why then holds the text to show.
        if (SongPlayer::convert(p, nav.shown(), name, status, &why) == 0) {
            host.showMessage("CONVERT", why);
            return;
        }
        host.notify("Song converted", name + " · " + songBarsText(bars), 1500);
        return;
    }
    if (act == 2 && songReady(host, "MIX DOWN"))
        host.open(kOpenMixdown, name, {.value = nav.song()});
}

void SongScreenA::confirmDeleteSong() {
    std::string const name = songDisplayName(host.project(), nav.song());
    host.openOverlay(makeConfirm("DELETE SONG", "Delete " + name + "?", "DO IT"), [this](OverlayModel const&) {
        Project& p = host.project();
        int const gone = nav.song();
        p.songs[static_cast<std::size_t>(gone)] = Song{};
        nav.focus = 0;
        int next = 0;
        bool found = false;
        // Prefers the nearest used slot below, then the nearest above, and falls back to 0. With
        // 1, 4 and 6 used, deleting 4 shows 1, and deleting 1 shows 4.
        for (int i = gone - 1; i >= 0 && !found; --i)
            if (!songEmpty(p.songs[static_cast<std::size_t>(i)])) {
                next = i;
                found = true;
            }
        for (int i = gone + 1; i < static_cast<int>(p.songs.size()) && !found; ++i)
            if (!songEmpty(p.songs[static_cast<std::size_t>(i)])) {
                next = i;
                found = true;
            }
        nav.songIndex = next;
    });
}

void SongScreenA::draw(juce::Graphics& g, int w, int h, bool shift, bool editing) {
    SongPlayState const state = playState();
    // The hold lasts until the painting is done, as drawSong reads the songs and sequences by
    // reference.
    ScreenHost::UiHold hold(host);
    drawSong(g, nav, state, w, h, editing, shift);
}

bool SongScreenA::padPicture(std::array<PadColor, 16>& out, int bank) const {
    using namespace padlights;
    SongState const state = host.songState();
    int steady = -1, next = -1;
    if (state.playing && state.song == nav.song()) {
        Song const& song = nav.shown();
        int const count = nav.stepCount();
        steady = nav.seqIndexOf(state.step);
        // True while passes are left: at 2 of 4 the same sequence comes again, at 4 of 4 the next
        // step does. A HOLD step repeats until state.next is set.
        bool const again = state.step >= 0 && state.step < count && !state.next &&
                           (state.repeats == SongStep::kHold || state.pass < state.repeats);
        if (again) {
            next = steady;
        } else {
            std::optional<SongLoopRange> const range = songLoopRange(song);
            // At the last step of a loop the first one follows. An END step or the end of the list
            // leaves next at -1, so no pad blinks.
            int const following = range && state.step == range->last ? range->first : state.step + 1;
            if (following >= 0 && following < count &&
                song.steps[static_cast<std::size_t>(following)].rep != SongStep::kEnd)
                next = nav.seqIndexOf(following);
        }
    } else {
        // With no playback of the shown song, the focused step's sequence is lit. On the song and
        // end rows focusStep is -1, and seqIndexOf passes that on as no pad.
        steady = nav.seqIndexOf(nav.focusStep());
    }
    int const count = static_cast<int>(host.project().sequences.size());
    bool const on = blinkOn(host.millis());
    return fill(out, [&](int i) {
        int const b = 16 * bank + i;
        if (b == steady)
            return kBlue;
        if (b == next)
            return on ? kBlue : kDimBlue;
        return b < count ? kDimBlue : kOff;
    });
}

}  // namespace orvl
