// The colours of the 16 pad LEDs for whatever the unit is doing: the first
// rule that applies lights all pads. A screen that lights them itself, an
// overlay's pad set, the mute modes, Pad Perform, 16 Levels, Program mode's
// pads, then the screen's picture. The slider's colour and the bank the bank
// LEDs show. Main thread, under the UI lock.

#include <algorithm>
#include <array>

#include "app/App.h"
#include "app/AppScreenHost.h"
#include "pads/PadModeLights.h"
#include "screens/PadLights.h"
#include "screens/program/ProgramModeScreen.h"

namespace orvl {

namespace {

bool hasSampleLayer(Project const& p, Pad const& pad) {
    return std::any_of(pad.layers.begin(), pad.layers.end(),
                       [&](Layer const& l) { return l.sample != 0 && p.findSample(l.sample) != nullptr; });
}

bool hasNotes(Track const& t) { return !std::as_const(t.events).empty(); }

}  // namespace

bool AppPadKeys::padLeds(std::array<PadColor, 16>& out) const {
    using namespace padlights;
    App::ReadLock hold(const_cast<AppLocks&>(locks_));
    IScreen* top = host_.topScreen();
    bool const over = app_.stack.overlay.has_value();
    int const bank = std::clamp(ui_.padBank, 0, 7);
    bool const on = blinkOn(nowMs());
    auto lights = [&out](auto colourOf) { return fill(out, colourOf); };

    // 1. The screen without an overlay, when it lights the pads itself.
    if (top && !over && top->padLeds(out, ui_.padBank))
        return true;

    // 2. An overlay's first visible pad-set row.
    if (over) {
        OverlayModel const& m = app_.stack.overlay->model;
        for (int k : m.visibleIndices()) {
            OverlayField const& f = m.fields[static_cast<std::size_t>(k)];
            if (f.kind != OverlayField::Kind::padSet)
                continue;
            return lights([&](int i) {
                auto const b = static_cast<std::size_t>(16 * bank + i);
                return b < f.pads.size() && f.pads[b] ? kBlue : kOff;
            });
        }
    }

    // 3. Track mute and pad mute: a soloed item blinks orange, the others go red while one is soloed.
    PadColor const soloColour = on ? kOrange : kOff;
    if (ui_.padUi.muteMode == 1) {
        Sequence const* s = project_.findSequence(ui_.currentSequenceId);
        bool anySolo = false;
        if (s)
            for (Track const& t : s->tracks)
                anySolo = anySolo || t.solo;
        return lights([&](int i) {
            auto const b = static_cast<std::size_t>(16 * bank + i);
            if (!s || b >= s->tracks.size() || !hasNotes(s->tracks[b]))
                return kOff;
            Track const& t = s->tracks[b];
            if (t.solo)
                return soloColour;
            return t.mute || anySolo ? kRed : kOrange;
        });
    }
    Program const* armed = nullptr;
    if (Sequence const* s = project_.findSequence(ui_.currentSequenceId))
        if (ui_.currentTrack >= 0 && static_cast<std::size_t>(ui_.currentTrack) < s->tracks.size())
            armed = project_.findProgram(s->tracks[static_cast<std::size_t>(ui_.currentTrack)].program);
    if (ui_.padUi.muteMode == 2) {
        bool const anySolo =
            armed && std::any_of(armed->pads.begin(), armed->pads.end(), [](Pad const& p) { return p.solo; });
        return lights([&](int i) {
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
        padPerformLights(ppMap(), project_.padPerform.type, padPerformSounding(), bank, out);
        return true;
    }

    // 5. 16 Levels: the pads' steps of the value, or the slices the pads reach.
    if (!over && ui_.padUi.sixteenLevels) {
        sixteenLevelsLights(ui_.padUi.sixteenType, ui_.padUi.sixteenType == 3 ? sliceCount(ui_.padUi.sixteenSource) : 0,
                            ui_.padUi.sixteenBank, out);
        return true;
    }

    // 6. Program mode's pads.
    if (programModePads(host_, out))
        return true;

    // 7. The screen's picture.
    return !over && top && top->padPicture(out, bank);
}

std::uint32_t AppPadKeys::sliderColour() const {
    IScreen const* top = host_.topScreen();
    if (app_.stack.overlay || !top || top->id() == ScreenId::sampleRecord)
        return 0;
    if (!ui_.qlinkMode && top->usesSlider())
        return 0xFFFFFFu;
    int const slot = std::clamp(ui_.qlinkBank, 0, 9) * 8 + (ui_.shiftHeld ? 4 : 0);
    QLinkSlot const& q = project_.qlinks[static_cast<std::size_t>(slot)];
    return q.t == 0 ? 0 : qlinkSliderColour(q, app_.qlinkValue(slot));
}

int AppPadKeys::ledBank() const {
    bool const window = app_.stack.overlay && app_.stack.overlay->model.title == "16 LEVELS";
    return ui_.padUi.sixteenLevels && !window ? ui_.padUi.sixteenBank : ui_.padBank;
}

}  // namespace orvl
