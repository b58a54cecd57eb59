// The pad and bank lights: a program pad's colour and brightness from the
// pad-colour settings and whether the pad is used or sounding, and the bank
// the bank LEDs show. Main thread, under the UI lock.

#include <algorithm>
#include <cmath>

#include "app/App.h"
#include "screens/mixer/FxSlotScreen.h"
#include "screens/program/ProgramModeScreen.h"
#include "ui/Theme.h"

namespace orvl {

PadColor App::padColorLight(Program const* program, int pad, bool lit) const {
    return padLight(program, pad, lit, false);
}

// ownBlock: the program's own block whenever it is on, whatever the source
// setting says (the COLORS tab previews the program's colours).
PadColor App::padLight(Program const* program, int pad, bool lit, bool ownBlock) const {
    if (!program)
        return {};
    // How strongly the pad sounds: fully when lit, else the loudest velocity
    // the engine reports for it while its program is the armed one.
    double level = lit ? 1.0 : 0.0;
    if (!lit && program->id != 0 && pad >= 0 && pad < 128) {
        EngineStatus const& st = status();
        if (st.armedProgramId == program->id)
            level = std::min(1.0, st.noteVelocity[static_cast<std::size_t>(pad)] / 127.0);
    }
    std::uint32_t color = theme().pads & 0xFFFFFFu;
    int hit = theme().padHit;
    bool universal = true;
    int unused = 0;
    bool follow = false;
    std::uint32_t padColor = color;
    bool const programBlock = (ownBlock || prefs.padColors.source == 2) && program->padColorsOn;
    if (programBlock) {
        color = program->color;
        hit = program->hit;
        universal = program->universal;
        unused = program->unused;
        follow = program->follow;
        if (pad >= 0 && pad < 128)
            padColor = program->padColor[static_cast<std::size_t>(pad)];
    } else if ((ownBlock || prefs.padColors.source != 0) && prefs.padColors.stored) {
        color = prefs.padColors.color;
        hit = prefs.padColors.hit;
        universal = prefs.padColors.universal;
        unused = prefs.padColors.unused;
        if (pad >= 0 && pad < 128)
            padColor = prefs.padColors.pads[static_cast<std::size_t>(pad)];
    }
    if (follow) {
        if (Sequence const* s = project_.findSequence(currentSequenceId))
            if (currentTrack >= 0 && static_cast<std::size_t>(currentTrack) < s->tracks.size()) {
                std::uint32_t const c = s->tracks[static_cast<std::size_t>(currentTrack)].colour;
                color = c == 0xFF000000u ? 0xA2A9ADu : c & 0xFFFFFFu;
                universal = true;
            }
    }
    bool used = false;
    if (pad >= 0 && pad < 128)
        for (Layer const& layer : program->pads[static_cast<std::size_t>(pad)].layers)
            if (SampleAudio const* a = pool_.get(layer.sample); a && a->channels > 0 && a->frames() > 0)
                used = true;
    bool const sounding = level > 0;
    std::uint32_t const c = !universal && pad >= 0 && pad < 128 ? padColor : color;
    double const u = unused == 1 ? 0.05 : unused == 2 ? 1.0 : 0.0;
    double b = 0;
    switch (std::min(hit, 5)) {
        case 0: return {};
        case 1:
            if (!sounding)
                return {};
            return {255, static_cast<std::uint8_t>(std::lround((1.0 - level) * 255.0)), 0};
        case 2: b = used || sounding ? 1.0 : u; break;
        case 3: b = used || sounding ? level : level * u; break;
        case 4: b = (0.2 + 0.8 * level) * (used || sounding ? 1.0 : u); break;
        default: b = (0.5 + 0.5 * level) * (used || sounding ? 1.0 : u); break;
    }
    auto part = [b](std::uint32_t v) { return static_cast<std::uint8_t>(std::lround(static_cast<double>(v & 255u) * b)); };
    return {part(c >> 16), part(c >> 8), part(c)};
}

bool App::programPadLeds(std::array<PadColor, 16>& out) const {
    // The program edit screen, the layer sample pick and a pad effect window show the edited pads.
    IScreen const* top = topScreen();
    if (!top)
        return false;
    bool applies = top->id() == ScreenId::programEdit || top->id() == ScreenId::samplePick;
    if (top->id() == ScreenId::fxSlot) {
        auto const* window = dynamic_cast<FxSlotScreenA const*>(top);
        applies = window && window->padFn;
    }
    ProgramModeScreenA const* screen = programScreen();
    if (!applies || !screen)
        return false;
    ProgramModeNav const& nav = screen->nav;
    Program const* program = nav.program();
    Pad const* focused = nav.pad();
    Prm const focusPrm = top == screen ? nav.focusPrm() : Prm::None;
    auto listed = [](std::array<std::int16_t, 4> const& list, int pad) {
        return std::find(list.begin(), list.end(), pad) != list.end();
    };
    int const bank = std::clamp(padBank, 0, 7);
    for (int i = 0; i < 16; ++i) {
        int const pad = i + 16 * bank;
        PadColor& c = out[static_cast<std::size_t>(i)];
        if (nav.tab == PTab::Colors && program)
            c = padLight(program, pad, false, true);
        else if (nav.allPads)
            c = nav.selection.test(static_cast<std::size_t>(pad)) ? PadColor{255, 140, 0} : PadColor{};
        else if (pad == nav.focus)
            c = padColorLight(program, pad, true);
        else if (focusPrm == Prm::MuteTarget && focused && listed(focused->cuts, pad))
            c = {255, 0, 0};
        else if (focusPrm == Prm::SimultPlay && focused && listed(focused->plays, pad))
            c = {0, 255, 0};
        else
            c = padColorLight(program, pad, false);
    }
    return true;
}

std::uint32_t App::sliderColour() const {
    IScreen const* top = topScreen();
    if (overlay || !top || top->id() == ScreenId::sampleRecord)
        return 0;
    if (!qlinkMode && top->usesSlider())
        return 0xFFFFFFu;
    int const slot = std::clamp(qlinkBank, 0, 9) * 8 + (shiftHeld ? 4 : 0);
    QLinkSlot const& q = project_.qlinks[static_cast<std::size_t>(slot)];
    int const target = q.t;
    if (target == 0)
        return 0;
    std::uint32_t base = 0xFFFFFFu;
    bool centred = false;
    switch (target) {
        case 2: case 16: centred = true; break;
        case 3: base = 0xA000FFu; centred = true; break;
        case 4: base = 0x00FF80u; centred = q.on; break;
        case 7: base = 0x3F1200u; break;
        case 8: case 9: base = 0x00FF00u; break;
        default: break;
    }
    auto scaled = [](std::uint32_t c, double b) {
        auto part = [b](std::uint32_t v) { return static_cast<std::uint32_t>(std::lround((v & 255u) * b)); };
        return (part(c >> 16) << 16) | (part(c >> 8) << 8) | part(c);
    };
    double const v = qlinkValue(slot);
    if (v < 0) {
        if (!q.on)
            return 0;
        if (target == 3 || target == 4)
            return base;
        return target == 7 || target == 8 ? scaled(base, 0.5) : 0;
    }
    double const b = centred ? 2.0 * std::min(v, 1.0 - v) : std::min(v, 1.0);
    return b <= 0 ? 0 : scaled(base, b);
}

int App::ledBank() const {
    bool const window = overlay && overlay->model.title == "16 LEVELS";
    return padUi.sixteenLevels && !window ? padUi.sixteenBank : padBank;
}

}  // namespace orvl
