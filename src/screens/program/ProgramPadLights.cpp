// The pads while a program's pads are being edited. Main thread, under the UI lock.

#include <algorithm>

#include "screens/PadLights.h"
#include "screens/ScreenHost.h"
#include "screens/mixer/FxSlotScreen.h"
#include "screens/program/Install.h"
#include "screens/program/ProgramModeScreen.h"

namespace orvl {

// Fills the sixteen lights through a first-match chain, so an earlier case hides the later ones.
// Every return of false comes before the loop, which leaves out as it was passed in.
bool programModePads(ScreenHost& host, std::array<PadColor, 16>& out) {
    IScreen const* top = host.topScreen();
    if (!top)
        return false;
    bool applies = top->id() == ScreenId::programEdit || top->id() == ScreenId::samplePick;
    // An effect slot window counts only when it carries a padFn; one without it leaves the pads
    // alone.
    if (top->id() == ScreenId::fxSlot) {
        auto const* window = dynamic_cast<FxSlotScreenA const*>(top);
        applies = window && window->padFn;
    }
    ProgramModeScreenA const* screen = programScreen(host);
    if (!applies || !screen)
        return false;
    ProgramModeNav const& nav = screen->nav;
    Program const* program = nav.program();
    Pad const* focused = nav.pad();
    // The parameter in focus matters only while the edit screen itself is on top. Under the sample
    // pick or an effect window it is None, so no red or green targets show.
    Prm const focusPrm = top == screen ? nav.focusPrm() : Prm::None;
    auto listed = [](std::array<std::int16_t, 4> const& list, int pad) {
        return std::find(list.begin(), list.end(), pad) != list.end();
    };
    // The clamp keeps pad within 0 to 127; bank 2 with i 5 gives pad 37.
    int const bank = std::clamp(host.padBank(), 0, 7);
    for (int i = 0; i < 16; ++i) {
        int const pad = i + 16 * bank;
        PadColor& c = out[static_cast<std::size_t>(i)];
        if (nav.tab == PTab::Colors && program)
            c = programPadLight(host, program, pad, false, true);
        else if (nav.allPads)
            c = nav.selection.test(static_cast<std::size_t>(pad)) ? PadColor{255, 140, 0} : PadColor{};
        else if (pad == nav.focus)
            c = programPadLight(host, program, pad, true);
        else if (focusPrm == Prm::MuteTarget && focused && listed(focused->cuts, pad))
            c = padlights::kRed;
        else if (focusPrm == Prm::SimultPlay && focused && listed(focused->plays, pad))
            c = padlights::kGreen;
        else
            c = programPadLight(host, program, pad, false);
    }
    return true;
}

}  // namespace orvl
