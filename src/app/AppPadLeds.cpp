// The colours of the 16 pad LEDs for whatever the unit is doing: the first
// rule that applies lights all pads. A screen that lights them itself, an
// overlay's pad set, the mute modes, Pad Perform, 16 Levels, Program mode's
// pads, then the pictures of the Song, Flex Beat, Grid, Sample and Main
// screens. Main thread, under the UI lock; blinking pads switch every 250 ms.

#include <algorithm>
#include <array>
#include <cmath>

#include "app/App.h"
#include "screens/sample/FlexBeatScreen.h"
#include "screens/sample/SampleScreen.h"
#include "screens/sequence/GridScreen.h"
#include "screens/sequence/SongScreen.h"
#include "sequencer/SongPlayer.h"

namespace orvl {

namespace {

constexpr PadColor kBlue{0, 90, 255};
// kBlue at 40 percent: 90 becomes 36 and 255 becomes 102, so an item and its highlighted state
// share one hue.
constexpr PadColor kDimBlue{0, 36, 102};
constexpr PadColor kGreen{0, 255, 0};
constexpr PadColor kOrange{255, 119, 0};
constexpr PadColor kRed{255, 0, 0};
constexpr PadColor kYellow{255, 255, 0};
constexpr PadColor kWhite{255, 255, 255};
constexpr PadColor kOff{0, 0, 0};
constexpr PadColor kNearby{0, 85, 34};  // a sounding note's pitch class in another octave
constexpr PadColor kFlexPlaying{160, 0, 255};
// Half of kFlexPlaying, as kFlexOther is a fifth of it, so the three states differ in brightness
// and not in hue.
constexpr PadColor kFlexQueued{80, 0, 128};
constexpr PadColor kFlexOther{32, 0, 51};
// How long the grid screen's first soft key must be down before the pads change to the pick
// picture, unless the pick was already used.
constexpr std::uint32_t kGridPickMs = 500;

// Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7. The casts drop what lies
// above, so 0x0055FF gives 0, 85, 255 and a top byte has no effect.
PadColor rgb(std::uint32_t c) {
    return {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)};
}

// Position of a sequence in the project, or -1 for id 0 and for an id that is not found. Pad
// indices start at 0, so callers can compare them with the result without testing for -1.
int indexOf(Project const& p, std::uint32_t sequenceId) {
    if (sequenceId == 0)
        return -1;
    for (std::size_t i = 0; i < p.sequences.size(); ++i)
        if (p.sequences[i].id == sequenceId)
            return static_cast<int>(i);
    return -1;
}

// A layer counts when its sample id is set and still found in the project, so a pad whose samples
// are gone stays dark in the pad mute picture.
bool hasSampleLayer(Project const& p, Pad const& pad) {
    return std::any_of(pad.layers.begin(), pad.layers.end(),
                       [&](Layer const& l) { return l.sample != 0 && p.findSample(l.sample) != nullptr; });
}

bool hasNotes(Track const& t) { return !std::as_const(t.events).empty(); }

}  // namespace

bool App::padLeds(std::array<PadColor, 16>& out) const {
    ReadLock hold(const_cast<AppLocks&>(locks_));
    IScreen* top = topScreen();
    bool const over = overlay.has_value();
    int const bank = std::clamp(padBank, 0, 7);
    // On from 0 to 249 ms, off from 250 to 499, then again. It is read once per call, so all
    // blinking pads of one picture are in the same phase.
    bool const blinkOn = (nowMs() / 250u) % 2u == 0;
    // Colours all 16 pads through the callback and returns true, so that a rule can end the method
    // with "return fill(...)".
    auto fill = [&out](auto colourOf) {
        for (int i = 0; i < 16; ++i)
            out[static_cast<std::size_t>(i)] = colourOf(i);
        return true;
    };

    // 1. The screen without an overlay: Next Sequence's picture, or one that lights the pads itself.
    if (top && !over) {
        if (top->id() == ScreenId::nextSequence) {
            EngineStatus const& st = status();
            // The engine's sequence comes first. If its id is 0 or no longer in the project, the
            // UI's own current sequence stands in.
            int cur = indexOf(project_, st.currentSequenceId);
            if (cur < 0)
                cur = indexOf(project_, currentSequenceId);
            int const next = indexOf(project_, st.nextSequenceId);
            int const count = static_cast<int>(project_.sequences.size());
            return fill([&](int i) {
                int const b = 16 * bank + i;
                // Tested before the queued sequence, so one that is queued to follow itself stays
                // steady blue instead of blinking.
                if (b == cur)
                    return kBlue;
                if (b == next)
                    return blinkOn ? kGreen : kOff;
                return b < count ? kGreen : kOff;
            });
        }
        if (top->padLeds(out, padBank))
            return true;
    }

    // 2. An overlay's first visible pad-set row.
    if (over) {
        OverlayModel const& m = overlay->model;
        for (int k : m.visibleIndices()) {
            OverlayField const& f = m.fields[static_cast<std::size_t>(k)];
            if (f.kind != OverlayField::Kind::padSet)
                continue;
            return fill([&](int i) {
                auto const b = static_cast<std::size_t>(16 * bank + i);
                return b < f.pads.size() && f.pads[b] ? kBlue : kOff;
            });
        }
    }

    // 3. Track mute and pad mute: a soloed item blinks orange, the others go red while one is soloed.
    PadColor const soloColour = blinkOn ? kOrange : kOff;
    // Track mute: pad b stands for track b of the current sequence. Without a sequence, past the
    // last track or on a track with no events the pad is dark.
    if (padUi.muteMode == 1) {
        Sequence const* s = project_.findSequence(currentSequenceId);
        bool anySolo = false;
        if (s)
            for (Track const& t : s->tracks)
                anySolo = anySolo || t.solo;
        return fill([&](int i) {
            auto const b = static_cast<std::size_t>(16 * bank + i);
            if (!s || b >= s->tracks.size() || !hasNotes(s->tracks[b]))
                return kOff;
            Track const& t = s->tracks[b];
            // Solo is tested before mute, so a track that has both set blinks as soloed.
            if (t.solo)
                return soloColour;
            return t.mute || anySolo ? kRed : kOrange;
        });
    }
    // The program of the UI's current track. It stays null without a sequence, with a track index
    // out of range or when the program is not found, so the rules below must allow for null.
    Program const* armed = nullptr;
    if (Sequence const* s = project_.findSequence(currentSequenceId))
        if (currentTrack >= 0 && static_cast<std::size_t>(currentTrack) < s->tracks.size())
            armed = project_.findProgram(s->tracks[static_cast<std::size_t>(currentTrack)].program);
    if (padUi.muteMode == 2) {
        bool const anySolo =
            armed && std::any_of(armed->pads.begin(), armed->pads.end(), [](Pad const& p) { return p.solo; });
        return fill([&](int i) {
            auto const b = static_cast<std::size_t>(16 * bank + i);
            if (!armed || b >= armed->pads.size() || !hasSampleLayer(project_, armed->pads[b]))
                return kOff;
            Pad const& p = armed->pads[b];
            if (p.solo)
                return soloColour;
            return p.mute || anySolo ? kRed : kOrange;
        });
    }

    // 4. Pad Perform on a program that plays notes.
    if (!over && padPerformOpenL() && armed &&
        (armed->type == ProgramType::Drum || armed->type == ProgramType::Keygroup ||
         armed->type == ProgramType::Midi || armed->type == ProgramType::Plugin)) {
        PPMap const& map = ppMap();
        std::array<bool, 128> sounding{};
        std::array<bool, 12> pitchClass{};
        // The range test protects the two arrays. The exact notes feed the green pads, the pitch
        // classes the same note in other octaves.
        for (int n : padPerformSounding())
            if (n >= 0 && n < 128) {
                sounding[static_cast<std::size_t>(n)] = true;
                pitchClass[static_cast<std::size_t>(n % 12)] = true;
            }
        PPType const type = project_.padPerform.type;
        // The three chord types light on an exact note alone. For the others the pad's first note
        // is also compared by pitch class: with 60 sounding, a pad on 72 gets kNearby, as both
        // leave 0 modulo 12.
        bool const byClass = type != PPType::Chords && type != PPType::ChromaticChords && type != PPType::Progressions;
        return fill([&](int i) {
            PPPad const& entry = map[static_cast<std::size_t>(16 * bank + i)];
            if (entry.notes.empty())
                return kOff;
            for (int n : entry.notes)
                if (n >= 0 && n < 128 && sounding[static_cast<std::size_t>(n)])
                    return kGreen;
            int const first = entry.notes.front();
            if (byClass && first >= 0 && pitchClass[static_cast<std::size_t>(first % 12)])
                return kNearby;
            return rgb(entry.colour);
        });
    }

    // 5. 16 Levels: the pads' steps of the value, or the slices the pads reach.
    if (!over && padUi.sixteenLevels) {
        // Slices are counted for type 3 alone. Any other type that reaches the default case below
        // sees 0 slices and leaves its pads dark.
        unsigned const slices = padUi.sixteenType == 3 ? sliceCount(padUi.sixteenSource) : 0;
        return fill([&](int i) {
            // Brightness rises by a sixteenth per pad: pad 8 gets half, so 255 becomes 127. Pad 0
            // would come out black, so it takes 2 percent, which makes 255 a faint 5.
            double const f = i == 0 ? 0.02 : i / 16.0;
            auto part = [f](double full) { return static_cast<std::uint8_t>(full * f); };
            switch (padUi.sixteenType) {
                case 0: return PadColor{part(255), part(255), 0};
                case 1: return PadColor{part(160), 0, part(255)};
                case 2: return PadColor{0, part(255), part(127)};
                default:
                    return static_cast<unsigned>(16 * std::clamp(padUi.sixteenBank, 0, 7) + i) < slices ? kDimBlue : kOff;
            }
        });
    }

    // 6. Program mode's pads.
    if (programPadLeds(out))
        return true;

    // 7. The pictures of the screens.
    if (over || !top)
        return false;
    switch (top->id()) {
        case ScreenId::song: {
            auto const* screen = dynamic_cast<SongScreenA const*>(top);
            if (!screen)
                return false;
            SongNav const& nav = screen->nav;
            SongState const state = songState();
            int steady = -1, next = -1;
            // The pads follow the player while it plays the very song on show. Otherwise they mark
            // the sequence of the step in focus, and nothing blinks.
            if (state.playing && state.song == nav.song()) {
                Song const& song = nav.shown();
                int const count = nav.stepCount();
                steady = nav.seqIndexOf(state.step);
                // The step plays again if nothing is queued and it either holds or has passes
                // left: with 4 repeats, pass 2 stays on the step and pass 4 moves on.
                bool const again = state.step >= 0 && state.step < count && !state.next &&
                                   (state.repeats == SongStep::kHold || state.pass < state.repeats);
                if (again) {
                    next = steady;
                } else {
                    std::optional<SongLoopRange> const range = songLoopRange(song);
                    // The last step of a loop range leads back to its first: with a range of steps
                    // 2 to 5, step 5 is followed by 2. An end marker or a step outside the song
                    // leaves no next pad.
                    int const following = range && state.step == range->last ? range->first : state.step + 1;
                    if (following >= 0 && following < count &&
                        song.steps[static_cast<std::size_t>(following)].rep != SongStep::kEnd)
                        next = nav.seqIndexOf(following);
                }
            } else {
                steady = nav.seqIndexOf(nav.focusStep());
            }
            int const count = static_cast<int>(project_.sequences.size());
            return fill([&](int i) {
                int const b = 16 * bank + i;
                // The playing sequence is tested first, so a step that repeats, or is followed by
                // the same sequence, shows steady blue without a blink.
                if (b == steady)
                    return kBlue;
                if (b == next)
                    return blinkOn ? kBlue : kDimBlue;
                return b < count ? kDimBlue : kOff;
            });
        }
        case ScreenId::flexBeat: {
            auto const* screen = dynamic_cast<FlexBeatScreenA const*>(top);
            if (!screen)
                return false;
            if (screen->trackPageShown()) {
                std::array<GridCell, 16> const cells = screen->cells();
                return fill([&](int i) {
                    GridCell const& c = cells[static_cast<std::size_t>(i)];
                    return c.lit ? kFlexPlaying : !c.label.empty() ? kFlexOther : kOff;
                });
            }
            // Two separate relaxed reads: each value only picks a colour, so it does not matter if
            // they come from slightly different moments.
            int const playing = sampler_.flex.shown.load(std::memory_order_relaxed);
            int const queued = sampler_.flex.pending.load(std::memory_order_relaxed);
            return fill([&](int i) {
                if (i == playing)
                    return kFlexPlaying;
                // In the dark half of the blink the queued pad falls back to kFlexOther, so it
                // never goes fully off. The pad bank plays no part in this picture.
                return i == queued && blinkOn ? kFlexQueued : kFlexOther;
            });
        }
        case ScreenId::gridEdit: {
            auto* screen = dynamic_cast<GridScreenA*>(top);
            if (!screen)
                return false;
            GridNav const& nav = screen->nav;
            // A short tap on the soft key does not make the pads flicker: the pick cells appear
            // after 500 ms, or at once when the pick has been used.
            bool const late = screen->pickUsed || nowMs() - heldKeys.softKeyDownMs[0] >= kGridPickMs;
            if (screen->pickHeld && late && !nav.clip) {
                std::array<GridCell, 16> const cells = screen->pickCells();
                return fill([&](int i) {
                    GridCell const& c = cells[static_cast<std::size_t>(i)];
                    return c.lit ? kBlue : !c.label.empty() ? kDimBlue : kOff;
                });
            }
            EngineStatus const& st = status();
            int playing = -1;
            if (st.state != 0) {
                double t = std::max(st.position, 0.0);
                // A track with a length of its own runs on its own cycle, so its place comes from
                // the running transport position: with length 1920, position 5000 gives 1160.
                // Other tracks use the sequence position.
                if (Track const* shown = nav.track(); shown && !shown->lenFollows && shown->len != 0)
                    t = std::fmod(std::max(std::floor(st.transportPosition), 0.0), static_cast<double>(shown->len));
                // Converting a double beyond the unsigned range is undefined, so the position is
                // capped at the largest 32-bit value first.
                playing = nav.playingStep(static_cast<unsigned>(std::min(t, 4294967295.0)));
            }
            int const page = nav.pageInUse();
            int const total = nav.totalSteps();
            std::uint16_t const rowNote = nav.rowNote(nav.row);
            return fill([&](int i) {
                int const s = page + i;
                // Tested before the end of the steps, so the marked clip step keeps its orange
                // even where the other pads are already off.
                if (nav.clip && nav.clip->n == rowNote && s == nav.clipStep)
                    return kOrange;
                if (s >= total)
                    return kOff;
                // A step with a note is dim and brightens under the playhead. An empty step turns
                // white there, so the playhead stays visible across gaps.
                if (nav.noteAt(nav.row, s) >= 0)
                    return s == playing ? kBlue : kDimBlue;
                return s == playing ? kWhite : kOff;
            });
        }
        case ScreenId::sampleEdit: {
            auto const* screen = dynamic_cast<SampleScreenA const*>(top);
            if (!screen)
                return false;
            Sample const* sample = screen->nav.sample();
            // In mode 1 the pads stand for slices, offset by the pad bank: bank 2, pad 3 is slice
            // 35. Without a sample the count is 0 and all pads are off.
            if (screen->nav.mode == 1) {
                int const slices = sample ? static_cast<int>(std::as_const(sample->slices).size()) : 0;
                return fill([&](int i) {
                    int const b = 16 * bank + i;
                    if (b >= slices)
                        return kOff;
                    return b == screen->nav.slice ? kBlue : kDimBlue;
                });
            }
            // Fixed colours by pad position, independent of the bank. They show only while the
            // editor has a sample.
            static constexpr std::array<PadColor, 16> picture{kOrange, kOrange, kOrange, kOrange, kRed,   kRed,
                                                              kRed,    kRed,    kGreen,  kOrange, kRed,   kOff,
                                                              kYellow, kYellow, kYellow, kYellow};
            return fill([&](int i) { return sample ? picture[static_cast<std::size_t>(i)] : kOff; });
        }
        case ScreenId::main:
            // armed may be null here, as on a track without a program.
            return fill([&](int i) { return padColorLight(armed, i + 16 * bank, false); });
        default:
            return false;
    }
}

}  // namespace orvl
