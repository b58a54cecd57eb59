// The App's frame: the top screen, the character row, the Q-Link bands, the
// note-repeat keys, an open overlay and the notices, in that order; and the
// hash of a painted picture that tells whether a touch changed anything.
// Main thread.

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include <juce_graphics/juce_graphics.h>

#include "app/App.h"
#include "plugins/CatalogueTargets.h"
#include "screens/sequence/MainScreen.h"
#include "files/SafeWrite.h"
#include "sequencer/QLinkText.h"
#include "ui/Bands.h"
#include "ui/Dialog.h"
#include "ui/Fonts.h"
#include "ui/Page.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"
#include "ui/Touch.h"

namespace orvl {

namespace {

// A deadline of the wrapping 32-bit millisecond counter, 0 = none. Compared
// by the signed difference, so an old deadline stays past after the wrap.
bool due(std::uint32_t deadline, std::uint32_t now) {
    return deadline != 0 && static_cast<std::int32_t>(deadline - now) > 0;
}

bool bandsHidden(IScreen const* s) {
    if (!s) return false;
    ScreenId const id = s->id();
    return id == ScreenId::qlinks || id == ScreenId::qlinkSlot || id == ScreenId::qlinkPick || id == ScreenId::breakout;
}

std::string screenWhere(IScreen const& s) {
    char const* name = typeid(s).name();
    if (*name == '*') ++name;
    return name;
}

}  // namespace

void App::paint(juce::Graphics& g, int w, int h) {
    ReadLock hold(locks_);
    std::uint32_t const now = nowMs();
    touch::drawn().regions.clear();
    touch::drawn().knobBand = false;
    touch::drawn().softKeys = {};
    CharRowRequest& request = charRowRequest();
    request.active = false;
    request.hidden = false;

    IScreen* const top = stack.top();
    if (top) {
        fitTextWhere() = screenWhere(*top);
        top->draw(g, w, h, ui.shiftHeld, ui.editing);
    }

    if (request.active && !stack.overlay) {
        ui.screenUi.paintShown.charRow = true;
        if (!request.hidden) drawCharRow(g, w, h);
    } else {
        ui.screenUi.paintShown.charRow = false;
        nameCaps() = true;
    }

    if (ui.qlinkMode && !stack.overlay && !bandsHidden(top)) {
        int const bank = std::clamp(ui.qlinkBank, 0, 9);
        qlink::Ctx const ctx{&project_, project_.findSequence(ui.currentSequenceId), ui.currentTrack,
                             std::clamp(ui.padUi.selectedPad, 0, 127), &catalogueTargets()};
        auto const valueText = [&](int slot) {
            double const v = qlinkValue(slot);
            return v < 0 ? std::string("-") : qlink::text(project_.qlinks[static_cast<std::size_t>(slot)], ctx, v);
        };
        auto const assigned = [&](int slot) {
            return project_.qlinks[static_cast<std::size_t>(slot)].t != QLinkSlot::kT.def;
        };
        std::array<KnobCell, 3> cells;
        for (int k = 0; k < 3; ++k) {
            int const s = bank * 8 + k + 1;
            if (assigned(s)) {
                cells[static_cast<std::size_t>(k)].label = qlink::knobName(project_.qlinks[static_cast<std::size_t>(s)], ctx);
                cells[static_cast<std::size_t>(k)].value = valueText(s);
            }
            if (assigned(s + 4)) {
                cells[static_cast<std::size_t>(k)].shiftLabel =
                    qlink::knobName(project_.qlinks[static_cast<std::size_t>(s + 4)], ctx);
                cells[static_cast<std::size_t>(k)].shiftValue = valueText(s + 4);
            }
        }
        drawKnobBand(g, w, h, cells, ui.shiftHeld, -1);
        if (top && top->usesSlider()) {
            int const s = bank * 8 + (ui.shiftHeld ? 4 : 0);
            if (assigned(s)) {
                drawSliderBand(g, h, qlink::knobName(project_.qlinks[static_cast<std::size_t>(s)], ctx), valueText(s),
                               std::max(qlinkValue(s), 0.0), false);
            } else {
                drawSliderBand(g, h, "", "", 0.0, false);
            }
        }
    }

    if (ui.padUi.noteRepeatOn && noteRepeatAllowed() && !stack.overlay) {
        MainScreenA const* main = mainScreen();
        int const rate = main ? main->nav.timeCorrect : ui.noteRepeatRate;
        static char const* const straight[3] = {"1/8", "1/16", "1/32"};
        static char const* const triplet[3] = {"1/8T", "1/16T", "1/32T"};
        std::array<SoftKey, 3> keys;
        for (int i = 0; i < 3; ++i) {
            keys[static_cast<std::size_t>(i)].text = ui.shiftHeld ? triplet[i] : straight[i];
            keys[static_cast<std::size_t>(i)].lit = rate == (ui.shiftHeld ? 1 : 0) + 2 * i + 1;
        }
        g.setColour(theme().base);
        g.fillRect(0, 0, w, 28);
        drawSoftKeyBand(g, w, keys);
    }

    if (stack.overlay) {
        touch::drawn().regions.clear();
        fitTextWhere() = "overlay " + stack.overlay->model.title;
        drawOverlay(g, stack.overlay->model, w, h);
    }

    if (!ui.themePick.themePickName.empty() && (ui.themePick.themePicking || due(ui.themePick.themePickUntil, now))) {
        ui.screenUi.paintShown.themeName = true;
        juce::Font const font = kitFont(kFontValue);
        juce::String const text = utf8("Theme: " + ui.themePick.themePickName);
        int const bw = std::min(w - 40, static_cast<int>(std::ceil(font.getStringWidthFloat(text))) + 28);
        int const x = (w - bw) / 2, y = (h - 34) / 2;
        g.setColour(theme().surface);
        g.fillRect(x, y, bw, 34);
        g.setColour(theme().accent);
        g.drawRect(x, y, bw, 34, 1);
        g.setColour(theme().text);
        g.setFont(font);
        drawTextFitted(g, text, x + 8, y, bw - 16, 34, juce::Justification::centred, 1);
    } else {
        ui.screenUi.paintShown.themeName = false;
    }

    ui.screenUi.paintShown.notice = false;
    if (notice_ && due(notice_->deadlineMs, now) && !ui.screenUi.noticeHidden) {
        ui.screenUi.paintShown.notice = true;
        int const y = dlg::frame(g, notice_->title, w, h);
        if (!notice_->text.empty()) dlg::text(g, notice_->text, y, 1000);
    }

    if (ui.heldKeys.encoderHeld && !stack.overlay && top && (ui.heldKeys.pushTurned || now - ui.heldKeys.pushDownMs > 249)) {
        if (std::string const label = top->heldLabel(); !label.empty()) dlg::note(g, label, w, h / 2, 20);
    }

    ui.screenUi.paintShown.note = false;
    if (note_ && due(ui.screenUi.noteDeadlineMs, now) && !ui.screenUi.paintShown.notice) {
        ui.screenUi.paintShown.note = true;
        dlg::note(g, *note_, w, h / 2, 20);
    }
    stack.tellKeys(touch::drawn().softKeys);
}

std::uint64_t App::lookNow(juce::Image& image) {
    if (!image.isValid()) return kFnv1a64Start;  // nothing to paint into
    {
        juce::Graphics g(image);
        paint(g, 320, 240);
    }
    juce::Image::BitmapData const pixels(image, juce::Image::BitmapData::readOnly);
    unsigned long long hash = kFnv1a64Start;
    auto const rowBytes = static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.pixelStride);
    for (int y = 0; y < pixels.height; ++y) hash = fnv1a64(hash, pixels.getLinePointer(y), rowBytes);
    return hash;
}

}  // namespace orvl
