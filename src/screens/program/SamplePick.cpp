/*
 * Picks the sample for one layer of the pads being edited in Program mode. The list has two fixed
 * rows, load from disk and none, followed by the project's samples by name, and nav.focus is the
 * row number that all the methods share. A choice goes through the program screen's assignSample()
 * and then closes this screen. Loading from disk finishes later in a callback, which must not
 * count on this screen still being there.
 */
#include "screens/program/SamplePick.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "screens/PadParams.h"
#include "screens/ScreenRegistry.h"
#include "screens/program/ProgramModeScreen.h"
#include "ui/Bands.h"
#include "ui/Fonts.h"
#include "ui/Page.h"
#include "ui/Theme.h"

namespace orvl {

namespace {

using J = juce::Justification;

// Samples start at row 2, so row 5 is entry 3 of the sorted list. Every change between row and
// list index goes through this offset.
constexpr int kFixedRows = 2;
// The title occupies 28 to 54, and the list starts right below it.
constexpr int kListTop = 54;
constexpr int kRow = 30;
char const* const kLoadRow = "Load From Disk\xE2\x80\xA6";

}  // namespace

SamplePickScreenA::SamplePickScreenA(ScreenHost& host, ProgramModeScreenA& program, int layerIndex,
                                     SamplePickCalls* calls)
    : layer(layerIndex), host_(host), program_(program), calls_(calls) {
    ProgramModeNav const& pm = program_.nav;
    std::string const layerText = " \xC2\xB7 Layer " + std::to_string(layer + 1);
    nav.title = pm.allPads ? std::to_string(pm.targets().size()) + " pads" + layerText
                           : padLabel(pm.focus) + layerText;
    std::uint32_t const current = currentSampleId();
    // Opens on the sample the layer already has. Id 0 means no sample, and then the focus stays
    // where it was.
    std::vector<Sample const*> const list = host_.project().samplesByName();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (current != 0 && list[i]->id == current)
            nav.focus = static_cast<int>(i) + kFixedRows;
}

int SamplePickScreenA::sampleCount() const { return static_cast<int>(host_.project().samples.size()); }

// Gives 0 for the two fixed rows and for a row past the end, so callers can take 0 as nothing to
// play. The list is read anew each time, so the row is matched to the project as it is now.
std::uint32_t SamplePickScreenA::sampleAt(int row) const {
    std::vector<Sample const*> const list = host_.project().samplesByName();
    int const i = row - kFixedRows;
    return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(i)]->id : 0;
}

std::uint32_t SamplePickScreenA::currentSampleId() const {
    ProgramModeNav const& pm = program_.nav;
    Pad const* pad = static_cast<Project const&>(host_.project()).findPad(pm.programId, pm.focus);
    // The pad may have fewer layers than the one being picked for; such a layer simply has no
    // sample yet.
    if (!pad || layer < 0 || static_cast<std::size_t>(layer) >= pad->layers.size())
        return 0;
    return pad->layers[static_cast<std::size_t>(layer)].sample;
}

void SamplePickScreenA::encoder(int steps) {
    // A turn between two pushes ends the chance of a double press, so the next push selects.
    openPushMs = 0;
    nav.focus = std::clamp(nav.focus + steps, 0, sampleCount() + kFixedRows - 1);
}

void SamplePickScreenA::push() {
    host_.setEditing(false);
    // openPushMs is the time of the push that opened this screen, or 0 when there is none to
    // count. A second push soon enough runs the double press action instead of selecting.
    if (openPushMs != 0 && host_.millis() - openPushMs <= kDoublePushMs) {
        // Copied to a local first, because program_ can't be read through this screen once it has
        // been popped.
        std::function<void()> const open = program_.links().layerDoublePress;
        host_.popScreen();  // this screen is gone now
        if (open)
            open();
        return;
    }
    select();
}

void SamplePickScreenA::select() {
    if (nav.focus == 0) {
        if (!calls_)
            return;
        // The callback keeps Program mode (a base screen) and the layer, not
        // this screen: it finds the pick again on the stack.
        ProgramModeScreenA* program = &program_;
        int const l = layer;
        calls_->openSampleSelect([program, l, &h = host_](std::uint32_t id) {
            ScreenHost::UiHold hold(h);
            // Each screen is closed only if it is on top, so a screen the user has meanwhile
            // opened there is left alone.
            if (IScreen* top = h.topScreen(); top && top->id() == ScreenId::sampleSelect)
                h.popScreen();
            // This runs at the end of the load's job, outside any key's undo step.
            h.undoBegin("Edit Program", h.undoKey(UndoInput::kButton, 0), true);
            // The assignment has to fall between undoBegin() and undoCommit() to become one undo
            // step of its own.
            program->nav.assignSample(id, l);
            h.markEdited();
            h.undoCommit();
            if (IScreen* top = h.topScreen(); top && top->id() == kId)
                h.popScreen();
        });
        return;
    }
    // Row 1 passes id 0, which leaves the layer without a sample.
    program_.nav.assignSample(nav.focus == 1 ? 0 : sampleAt(nav.focus), layer);
    host_.popScreen();  // this screen is gone now
}

void SamplePickScreenA::softKey(int key, bool) {
    openPushMs = 0;
    if (key == 0) {
        host_.popScreen();
        return;
    }
    if (key == 2) {
        select();
        return;
    }
    std::uint32_t const id = key == 1 ? sampleAt(nav.focus) : 0;
    if (id == 0)
        return;
    // A second press of PREVIEW on the sample that is sounding stops it; on another sample it
    // starts that one.
    if (host_.status().auditionSampleId == id) {
        if (calls_)
            calls_->stopAudition();
        return;
    }
    // The percentage is squared to make a gain: 50 gives 0.25 and 100 gives 1.
    double const p = host_.browserSettings().previewVolume / 100.0;
    if (calls_)
        calls_->auditionSample(id, static_cast<float>(p * p));
}

void SamplePickScreenA::softKeyUp(int key) {
    // A long hold plays only until the key is released, while a short press lets the sample play
    // on.
    if (key == 1 && host_.millis() - host_.softKeyDownMs(1) >= kHoldStopsMs && calls_)
        calls_->stopAudition();
}

void SamplePickScreenA::draw(juce::Graphics& g, int w, int h, bool, bool) {
    drawSamplePick(g, nav, host_.project(), host_.pool(), currentSampleId(), w, h);
}

std::string samplePickDetail(SampleAudio const& audio) {
    std::uint64_t const frames = audio.frames();
    // A rate of 0 would divide by zero, so such audio is shown as 0 seconds. 66150 frames at 44100
    // give 1.50 s.
    double const seconds =
        audio.rate == 0 || audio.channels == 0 ? 0.0 : static_cast<double>(frames) / static_cast<double>(audio.rate);
    std::string kind;
    // The slice count replaces mono or stereo only from two slices up, and only if the slices
    // don't come from the smpl data.
    if (audio.fileSliceStarts.size() >= 2 && !audio.slicesFromSmpl())
        kind = std::to_string(audio.fileSliceStarts.size()) + " slices";
    else
        kind = audio.channels < 2 ? "mono" : "stereo";
    char text[32];
    std::snprintf(text, sizeof text, seconds < 10.0 ? "%.2f s \xC2\xB7 " : "%.1f s \xC2\xB7 ", seconds);
    return text + kind;
}

void drawSamplePick(juce::Graphics& g, SamplePickNav const& nav, Project const& project, AudioPool const& pool,
                    unsigned currentSampleId, int width, int height) {
    Theme const& t = theme();
    g.fillAll(t.base);
    bool const onSample = nav.focus >= kFixedRows;
    std::array<SoftKey, 3> keys;
    keys[0].text = "CANCEL";
    keys[1].text = "PREVIEW";
    keys[1].dim = !onSample;
    keys[2].text = "SELECT";
    drawSoftKeyBand(g, width, keys);
    g.setColour(t.text);
    g.setFont(kitFont(kFontValue));
    g.drawText(utf8(nav.title), 8, 28, width - 16, 26, J::centredLeft, true);

    std::vector<Sample const*> const list = project.samplesByName();
    int const total = static_cast<int>(list.size()) + kFixedRows;
    // 54 above the list and 52 below it are kept free. A height of 406 leaves 300, which is 10
    // rows.
    int const visible = (height - 106) / kRow;
    // Keeps the focus near the middle and stops at both ends. With 10 visible rows of 40, focus 20
    // starts at 15, focus 3 at 0 and focus 39 at 30.
    int const first = std::min(std::max(0, total - visible), std::max(0, nav.focus - (height - 106) / 60));
    int const last = std::min(total, first + visible) - 1;
    for (int row = first; row <= last; ++row) {
        int const y = kListTop + kRow * (row - first);
        bool const selected = row == nav.focus;
        if (row < kFixedRows) {
            drawListRow(g, selected, 0, y, width, kRow, utf8(row == 0 ? kLoadRow : "None"), {}, t.textDim);
            continue;
        }
        Sample const* s = list[static_cast<std::size_t>(row - kFixedRows)];
        std::string right;
        juce::Colour colour = t.textDim;
        // The mark for the current sample takes the place of its details. A sample without audio
        // in the pool shows only its name.
        if (s->id == currentSampleId) {
            right = "CURRENT";
            colour = t.accent;
        } else if (SampleAudio const* audio = pool.get(s->id)) {
            right = samplePickDetail(*audio);
        }
        drawListRow(g, selected, 0, y, width, kRow, utf8(s->name), utf8(right), colour);
    }
    if (visible > 0 && visible < total)
        drawScrollBar(g, width - 3, kListTop, visible * kRow, total, visible, first);
}

// The registered function keeps the pointer, so a non-null `calls` must live as long as the
// registry can open this screen.
void addSamplePick(ScreenRegistry& registry, SamplePickCalls* calls) {
    registry.add(kOpenSamplePick, [calls](ScreenHost& host, OpenArgs const& args,
                                          std::optional<std::uint32_t> const& pushMs) {
        // The pick works on the Program mode screen and holds a reference to it, so without that
        // base screen nothing is opened.
        auto* program = dynamic_cast<ProgramModeScreenA*>(host.baseScreen(ScreenId::programEdit));
        if (!program)
            return;
        auto screen = std::make_unique<SamplePickScreenA>(host, *program, std::max(args.value, 0), calls);
        // Hands over the time of the opening push, which lets push() recognise the second half of
        // a double press.
        if (pushMs)
            screen->openPushMs = *pushMs;
        host.pushScreen(std::move(screen));
        host.setEditing(false);
    });
    registry.setUndoName(ScreenId::samplePick, "Edit Program");
}

}  // namespace orvl
