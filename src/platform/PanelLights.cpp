/*
 * Turns one snapshot of the App's state into light messages, remembering what was sent so that a
 * repeated state costs nothing. The button lights and meters share the cache in setButtonLed,
 * while the pads, the slider and SEQ REC each keep their own last-sent value. startup and flash
 * write without recording in those caches, so pass has to resend where the caches may not match
 * the panel.
 */
#include "platform/PanelLights.h"

#include <algorithm>
#include <cmath>

namespace orvl {

int meterMask(float peak) {
    if (peak <= 0.0f) return 0;
    double const d = 20.0 * std::log10(static_cast<double>(peak));
    // A hair of slack so that -12.1 dB, turned into an amplitude and back, still counts as -12.1.
    double const t = d - 1e-9;
    if (t <= -24.1) return 0;
    if (t <= -12.1) return 1;
    if (t <= -6.1) return 3;
    if (t <= -3.1) return 7;
    if (t <= -0.1) return 15;
    return 31;
}

// One beat long: 120 gives 500 ms, as does a tempo of zero or less. The lower clamp also keeps
// pass from dividing by zero.
int blinkPeriodMs(double tempo) {
    double p = tempo > 0 ? 60000.0 / tempo : 500.0;
    p = std::clamp(p, 20.0, 3000.0);
    return static_cast<int>(p);
}

// A light not yet in the cache is sent whatever its value, so the first pass after startup sets
// every button.
void PanelLights::setButtonLed(int light, int value) {
    auto const it = ledCache_.find(light);
    if (it != ledCache_.end() && it->second == value) return;
    writer_.controllerLed(light & 0x7F, value);
    ledCache_[light] = value;
}

void PanelLights::startup(int currentBank) {
    for (int p = 0; p < 16; ++p) writer_.padColor(p, 0, 0, 0);
    for (int i = 0; i < 8; ++i) writer_.controllerLed(57 + i, i == currentBank ? 127 : 0);
    for (int light : {83, 84, 80}) writer_.controllerLed(light, 0);
}

// At most one flashed pad is remembered, and it stays white until another pad is hit or a screen
// takes over the pads.
void PanelLights::flash(int pad) {
    if (flashPad_ >= 0 && flashPad_ != pad) writer_.padColor(flashPad_, 0, 0, 0);
    writer_.padColor(pad, 255, 255, 255);
    flashPad_ = pad;
}

void PanelLights::pass(PanelSnapshot const& s, std::uint64_t nowMs) {
    // 1. Pads.
    if (s.padsDriven) {
        for (int p = 0; p < 16; ++p) {
            PanelRgb const& c = s.pads[static_cast<std::size_t>(p)];
            // On the first driven pass all 16 pads are sent, because a flash may have left one
            // white without the cache knowing.
            if (padsDriven_ && c == padCache_[static_cast<std::size_t>(p)]) continue;
            writer_.padColor(p, c.r, c.g, c.b);
            padCache_[static_cast<std::size_t>(p)] = c;
        }
        flashPad_ = -1;
    } else if (padsDriven_) {
        for (int p = 0; p < 16; ++p) {
            if (padCache_[static_cast<std::size_t>(p)] == PanelRgb{}) continue;
            writer_.padColor(p, 0, 0, 0);
            padCache_[static_cast<std::size_t>(p)] = PanelRgb{};
        }
        flashPad_ = -1;
    }
    padsDriven_ = s.padsDriven;

    // 2. Buttons.
    buttons(s, nowMs);

    // 3. Meters, every 50 ms.
    if (!meterStarted_) {
        meterStarted_ = true;
        // The first pass only starts the clock, so no meter value goes out until 50 ms later.
        meterAtMs_ = nowMs;
    } else if (nowMs - meterAtMs_ >= 50) {
        meterAtMs_ = nowMs;
        setButtonLed(83, meterMask(s.outPeak[0]));
        setButtonLed(84, meterMask(s.outPeak[1]));
    }

    // 4. Slider.
    if (static_cast<std::int64_t>(s.slider) != sliderSent_) {
        // sliderSent_ starts at -1, which no 32-bit colour equals, so even black is sent on the
        // first pass.
        std::uint32_t const c = s.slider;
        // padColor halves each component: hand it the bits the wire form wants.
        writer_.padColor(16, static_cast<int>((c >> 16) & 0xFE), static_cast<int>((c >> 8) & 0xFE),
                         static_cast<int>(c & 0xFE));
    }
    sliderSent_ = s.slider;

    // 5. SEQ REC.
    if (s.tempo > 0 && s.tempo != lastTempo_) {
        recLedDirty_ = true;
        lastTempo_ = s.tempo;
    }
    int value = 1;
    if (s.recording || s.recArmed) {
        auto const p = static_cast<std::uint64_t>(blinkPeriodMs(lastTempo_));
        // At 120 the period is 500 ms: 1200 / 500 is 2, even, giving 3, and 1700 / 500 is 3, odd,
        // giving 1.
        value = (nowMs / p) % 2 == 0 ? 3 : 1;
    }
    if (recLedDirty_ || value != recLedSent_) writer_.controllerLed(80, value);
    recLedDirty_ = false;
    recLedSent_ = value;
}

void PanelLights::buttons(PanelSnapshot const& s, std::uint64_t nowMs) {
    setButtonLed(0, s.knobFx ? 2 : 1);
    setButtonLed(1, 1);
    setButtonLed(6, s.sampleBase && !s.chopMode ? 2 : 1);
    setButtonLed(7, s.muteMode == 0 && s.sequenceBase ? 2 : 1);
    setButtonLed(9, 1);
    setButtonLed(36, s.browsing ? 2 : 1);
    setButtonLed(40, s.padPerformOpenL ? 6 : s.sixteenLevels ? 2 : 1);
    for (int i = 0; i < 8; ++i) setButtonLed(57 + i, i == s.ledBank ? 127 : 0);
    setButtonLed(43, s.muteMode == 1 ? 2 : s.muteMode == 2 ? 6 : 1);
    bool firstHalf;
    if (s.running) {
        firstHalf = s.firstHalfBeat;
    } else {
        // While stopped the clock stands in for the play position: at tempo 120, 1300 ms is 2.6
        // beats, so the second half.
        double const t = static_cast<double>(nowMs) * s.tempo / 60000.0;
        firstHalf = t - std::floor(t) < 0.5;
    }
    setButtonLed(53, firstHalf ? 2 : 1);
    int loop;
    if (s.shiftHeld) {
        loop = 3 + (s.reverseFlag > 0 ? 1 : 0);
    } else if (!s.screenPushed && s.loopOnScreen) {
        loop = 1;
    } else {
        loop = s.sequenceLoops == 1 ? 2 : 1;
    }
    setButtonLed(74, loop);
    setButtonLed(75, s.chopMode ? 2 : 1);
    setButtonLed(11, s.noteRepeatLit ? 3 : 1);
    setButtonLed(35, 1);
    bool const noSteps = s.overlayShown || !s.screenShown;
    setButtonLed(54, !noSteps && (s.stepLights & 2) ? 3 : 1);
    setButtonLed(55, !noSteps && (s.stepLights & 1) ? 3 : 1);
    setButtonLed(73, s.sampling ? 3 : 1);
    setButtonLed(81, s.running ? 1 : 3);
    setButtonLed(82, s.running ? 3 : 1);
    setButtonLed(49, 3);
}

}  // namespace orvl
