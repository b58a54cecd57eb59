/*
 * Turns the encoder, soft keys and knobs into changes of the project's pad-perform settings, and
 * those settings into the text and picture on the screen. nav.play decides which settings each
 * control reaches, so input, knob ranges and displayed values all branch on it. The PLAY key works
 * in two halves: its press tells the perform host that a pad may be picked, and its release
 * changes the page if none was. draw() records the held notes and pad it showed, and animating()
 * compares against them.
 */
#include "screens/perform/PadPerformScreen.h"

#include <algorithm>
#include <cmath>

#include "model/Project.h"
#include "pads/ChordShape.h"
#include "pads/PadPerformNames.h"
#include "pads/PadPerformTables.h"
#include "screens/ScreenHost.h"
#include "screens/perform/ChordBuilder.h"
#include "screens/perform/PerformHost.h"
#include "ui/Overlay.h"

namespace orvl {

namespace {

// The order TYPE steps through: the layouts that play, Custom left out.
constexpr std::array<PPType, 9> kTypeOrder{PPType::Notes,   PPType::Chords,  PPType::ChromaticChords,
                                           PPType::Progressions, PPType::Chromatic, PPType::Tonnetz,
                                           PPType::Guitar,  PPType::Bass,    PPType::Piano};

// Goes by the enum's numbers, so the types with a bank setting must stay numbered 0 to 3.
bool scaleLayout(PPType t) { return static_cast<int>(t) <= 3; }

// Rounds to whole hundredths: 64 gives 50.4 percent, stored as 0.50.
float toHundredths(int v) { return static_cast<float>(std::lround(v / 127.0 * 100.0)) / 100.0f; }

// The knob position that gives a value, with one position either side.
void around(int centre, int& low, int& high) {
    // At the ends the range shrinks to two positions: 0 gives 0 to 1, 127 gives 126 to 127.
    centre = std::clamp(centre, 0, 127);
    low = std::max(centre - 1, 0);
    high = std::min(centre + 1, 127);
}

// Cuts at the first dash, so "Pop-Verse" shows as "Verse"; a name without one is returned whole.
std::string afterDash(std::string const& name) {
    std::size_t const dash = name.find('-');
    return dash == std::string::npos ? name : name.substr(dash + 1);
}

}  // namespace

PadPerformScreenA::PadPerformScreenA(ScreenHost& host, PerformHost& perform) : host_(&host), perform_(&perform) {}

void PadPerformScreenA::shiftEncoder(int delta) {
    nav.row = std::clamp(nav.row + delta, 0, 2);
    // A push on the new row must not count as the second half of a double push.
    lastPushMs = 0;
}

void PadPerformScreenA::encoder(int d) {
    PadPerformSettings& s = host_->project().padPerform;
    if (nav.play) {
        switch (nav.row) {
            case 0: s.order = static_cast<PPOrder>(std::clamp(static_cast<int>(s.order) + d, 0, 3)); break;
            case 1: s.rollVelocity = static_cast<PPRollVel>(std::clamp(static_cast<int>(s.rollVelocity) + d, 0, 2)); break;
            default:
                // The direction sets the value, so turning further the same way changes nothing.
                if (d > 0)
                    s.aftertouch = true;
                else if (d < 0)
                    s.aftertouch = false;
                break;
        }
        return;
    }
    if (nav.row == 0) {
        auto const at = std::find(kTypeOrder.begin(), kTypeOrder.end(), s.type);
        // A type missing from the list counts as position 0: from Custom, one step up gives Chords
        // and one step down gives Notes.
        int const pos = at == kTypeOrder.end() ? 0 : static_cast<int>(at - kTypeOrder.begin());
        s.type = kTypeOrder[static_cast<std::size_t>(std::clamp(pos + d, 0, static_cast<int>(kTypeOrder.size()) - 1))];
    } else if (nav.row == 1) {
        if (s.type == PPType::Chords) {
            s.scaleChord = std::clamp(s.scaleChord + d, 0, static_cast<int>(ppScaleChords().size()) - 1);
        } else if (s.type == PPType::ChromaticChords) {
            s.chromaticChord = std::clamp(s.chromaticChord + d, 0, 10);
        } else if (s.type == PPType::Progressions) {
            auto const& list = perform_->progressions();
            if (!list.empty()) {
                // The last of the current name, the first when none has it.
                int const i = std::clamp(ppProgressionIndex(list, s.progressionName) + d, 0,
                                         static_cast<int>(list.size()) - 1);
                // Stored by name, so the choice still finds its progression when positions in the
                // list shift.
                s.progressionName = list[static_cast<std::size_t>(i)].name;
            }
        }
    } else if (scaleLayout(s.type)) {
        s.banks = static_cast<PPBanks>(std::clamp(static_cast<int>(s.banks) + d, 0, 5));
    }
}

// Two pushes within 400 ms on the progression row open the pick. A push anywhere else on this
// screen forgets the first one.
void PadPerformScreenA::push() {
    PadPerformSettings const& s = host_->project().padPerform;
    if (nav.play || nav.row != 1 || s.type != PPType::Progressions || perform_->progressions().empty()) {
        lastPushMs = 0;
        return;
    }
    std::uint32_t const now = host_->millis();
    // Unsigned subtraction stays right when the millisecond counter wraps. With a first push at
    // 1000, one at 1350 opens the pick, while one at 1500 becomes a new first push.
    if (lastPushMs != 0 && now - lastPushMs <= 400) {
        lastPushMs = 0;
        host_->open(ScreenId::progressionPick, {.value = ppProgressionIndex(perform_->progressions(), s.progressionName)});
        return;
    }
    // Zero stands for no push, so a push at time 0 is stored as 1.
    lastPushMs = now == 0 ? 1 : now;
}

void PadPerformScreenA::softKey(int key, bool) {
    if (key == 0) {
        if (nav.play)
            nav = PadPerformNav{false, 0};
    } else if (key == 1) {
        // Cleared before the key counts as held, so a pick from an earlier hold cannot stop the
        // page change on release.
        perform_->setPadPicked(false);
        perform_->setPickKeyHeld(true);
    } else if (key == 2) {
        PadPerformSettings& s = host_->project().padPerform;
        s.type = PPType::ChromaticChords;
        // Entry 10 is the one padPerformRowValue() shows as Custom; the chord built next belongs
        // to it.
        s.chromaticChord = 10;
        // Roots 9 to 11 are taken below the octave's start: octave 5 with root 9 gives 60 - 3 =
        // 57. In octave 0 that would be negative, so 12 is added back and root 9 gives note 9.
        int const r = s.root > 8 ? s.root - 12 : s.root;
        int root = s.octave * 12 + r;
        if (root < 0)
            root += 12;
        ChordBuilderNav b;
        b.root = std::clamp(root, 0, 112);
        // Bit 0 is forced on, so the mask is never zero even when no custom chord was stored.
        b.mask = static_cast<std::uint16_t>(s.customMask | 1u);
        // The highest inversion is one less than the number of notes: three notes allow 0 to 2.
        b.inversion = std::clamp(s.customInversion, 0, static_cast<int>(ppShapeNotes(0, b.mask, 0).size()) - 1);
        host_->open(kOpenChordBuilder, b);
    }
}

void PadPerformScreenA::softKeyUp(int key) {
    if (key != 1)
        return;
    perform_->setPickKeyHeld(false);
    // After a pick the key has done its work, so releasing it leaves the page alone.
    if (!perform_->padPicked() && !nav.play)
        nav = PadPerformNav{true, 0};
}

// Clears the hold without going through softKeyUp(), so the page does not change.
void PadPerformScreenA::shown() { perform_->setPickKeyHeld(false); }

void PadPerformScreenA::knob(KnobEvent const& e) {
    if (e.knob < 0 || e.knob > 2)
        return;
    PadPerformSettings& s = host_->project().padPerform;
    int const v = std::clamp(e.value, 0, 127);
    if (!nav.play) {
        if (e.knob == 0) {
            // Splits the 128 knob positions into twelve nearly equal parts: 0 to 10 give root 0,
            // 11 gives 132 / 128 = 1, and 118 upwards give 11. Scale and octave below are split
            // the same way, and knobRange() has to invert it exactly.
            s.root = v * 12 >= 1405 ? 11 : v * 12 / 128;
        } else if (e.knob == 1) {
            int const count = static_cast<int>(ppScales().size());
            s.scale = std::min(count - 1, v * count / 128);
        } else {
            s.octave = v * 11 >= 1280 ? 10 : v * 11 / 128;
        }
        return;
    }
    if (e.knob == 0)
        s.roll = static_cast<int>(std::lround(v / 127.0 * 48.0)) * 10;
    else if (e.knob == 1)
        s.rollRandom = toHundredths(v);
    else
        s.velocityRandom = toHundredths(v);
}

// Finds the knob positions that leave the present value as it is, or for the rounded PLAY values a
// small span around it. On false, low and high are left untouched.
bool PadPerformScreenA::knobRange(int knob, bool, int& low, int& high) const {
    if (knob < 0 || knob > 2)
        return false;
    PadPerformSettings const& s = host_->project().padPerform;
    if (!nav.play) {
        if (knob == 0) {
            // The added 11 rounds the division up to the first position of this root; high is one
            // below the next root's first. Root 1 gives 11 to 21, and root 11 gives 118 to 127.
            low = (s.root * 128 + 11) / 12;
            high = (s.root * 128 + 139) / 12 - 1;
        } else if (knob == 2) {
            low = (s.octave * 128 + 10) / 11;
            high = (s.octave * 128 + 138) / 11 - 1;
        } else {
            int const n = static_cast<int>(ppScales().size());
            int const e = s.scale * 128 + n;
            // Same rounding for a divisor known only at run time: low is scale * 128 / n rounded
            // up.
            low = (e - 1) / n;
            high = (e + 127) / n - 1;
        }
        return true;
    }
    if (knob == 0)
        around(static_cast<int>(std::lround(127.0 * s.roll / 480.0)), low, high);
    else
        around(static_cast<int>(std::lround(127.0 * (knob == 1 ? s.rollRandom : s.velocityRandom))), low, high);
    return true;
}

int PadPerformScreenA::currentPad() const {
    Program* p = host_->armedProgram();
    return p && p->type == ProgramType::Drum ? host_->selectedPad() : -1;
}

// True until draw() has stored the present state. The initial seen values, all bits set and pad
// -2, make the first comparison differ.
bool PadPerformScreenA::animating() const {
    EngineStatus const& st = host_->status();
    return st.heldNotes[0] != seenMask_[0] || st.heldNotes[1] != seenMask_[1] || currentPad() != seenPad_;
}

void PadPerformScreenA::draw(juce::Graphics& g, int w, int h, bool, bool editing) {
    // Taken before anything is read and kept through the drawing, which works on references to the
    // settings and the progressions.
    ScreenHost::UiHold hold(*host_);
    EngineStatus const& st = host_->status();
    seenMask_ = {st.heldNotes[0], st.heldNotes[1]};
    seenPad_ = currentPad();
    beforeBank_ = seenPad_ >= 0 ? padName(seenPad_) : std::string();
    drawPadPerform(g, nav, host_->project().padPerform, perform_->padMap(), perform_->progressions(),
                   perform_->sounding(), host_->padBank(), w, h, editing, beforeBank_);
}

// Clamps table positions while reading, so a stored value outside a table shows its nearest entry
// and the setting itself stays unchanged.
std::string padPerformRowValue(PadPerformNav const& nav, PadPerformSettings const& s,
                               std::vector<PPProgression> const& progressions, int row) {
    if (nav.play) {
        if (row == 0)
            return ppOrderName(s.order);
        if (row == 1)
            return ppRollVelName(s.rollVelocity);
        return s.aftertouch ? "On" : "Off";
    }
    if (row == 0)
        return ppTypeName(static_cast<int>(s.type) > 9 ? PPType::Custom : s.type);
    if (row == 1) {
        if (s.type == PPType::Chords)
            return ppScaleChordNames()[static_cast<std::size_t>(
                std::clamp(s.scaleChord, 0, static_cast<int>(ppScaleChordNames().size()) - 1))];
        if (s.type == PPType::ChromaticChords)
            return s.chromaticChord >= 10 ? "Custom"
                                          : ppChordNames()[static_cast<std::size_t>(std::clamp(s.chromaticChord, 0, 9))];
        if (s.type == PPType::Progressions) {
            int const i = ppProgressionIndex(progressions, s.progressionName);
            // A stored name that no progression in the list has shows as a dash.
            return i < 0 ? "-" : afterDash(progressions[static_cast<std::size_t>(i)].name);
        }
        return "-";
    }
    return scaleLayout(s.type) ? ppBanksName(s.banks) : "-";
}

std::string padPerformKnobValue(PadPerformNav const& nav, PadPerformSettings const& s, int knob) {
    if (!nav.play) {
        if (knob == 0)
            return ppSharpNoteNames()[static_cast<std::size_t>(std::clamp(s.root, 0, 11))];
        if (knob == 1)
            return ppScales()[static_cast<std::size_t>(std::clamp(s.scale, 0, static_cast<int>(ppScales().size()) - 1))]
                .name;
        // Stored octaves 0 to 10 are shown as -2 to 8.
        return std::to_string(s.octave - 2);
    }
    if (knob == 0)
        return std::to_string(s.roll);
    float const v = knob == 1 ? s.rollRandom : s.velocityRandom;
    return std::to_string(std::lround(v * 100.0f)) + "%";
}

}  // namespace orvl
