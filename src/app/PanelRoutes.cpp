#include "app/PanelRoutes.h"

namespace orvl {

bool fastPadRoute(App& app, McuEvent const& event, bool probe) {
    if (event.kind == kMcuControl || event.channel != kMcuPadChannel) return false;
    int const pad = mcuPadForNote(event.id);
    if (pad < 0) return false;
    if (probe) return true;
    bool const press = event.kind == kMcuNoteOn;
    auto const& gate = press ? app.fastPadsOn : app.fastPadHeld[static_cast<std::size_t>(pad)];
    if (gate.load(std::memory_order_acquire) == 0) return false;
    App::PadHit const hit{static_cast<std::uint8_t>(pad), event.value, press, event.time};
    if (!app.pushPadHit(hit)) return false;
    app.fastPadHeld[static_cast<std::size_t>(pad)].store(press ? 1 : 0, std::memory_order_release);
    return true;
}

void storePadPressure(App& app, std::uint8_t note, std::uint8_t pressure) {
    if (static_cast<std::uint8_t>(note - 36) > 46) return;
    int const pad = mcuPadForNote(note);
    if (pad >= 0) app.setPadPressure(pad, pressure);
}

}  // namespace orvl
