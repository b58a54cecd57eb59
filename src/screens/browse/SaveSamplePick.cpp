/*
 * Shows the project's samples in samplesByName() order, plays the focused one on request and hands
 * it to the save screen. next() turns the list position into a sample id and wraps it in a
 * SaveRequest, whose save function calls saveSampleWav() once a target is chosen. That checks the
 * sample under the UI hold, lets a disk job write from a copy and, when the job has succeeded,
 * closes both screens. The list can shrink while the screen is open, so the index is clamped
 * before it picks a sample.
 */
#include "screens/browse/SaveSamplePick.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>

#include "files/SafeWrite.h"
#include "files/Wav.h"
#include "screens/DiskJob.h"
#include "screens/browse/SaveScreen.h"
#include "settings/Storage.h"
#include "ui/Bands.h"
#include "ui/Fonts.h"
#include "ui/Page.h"
#include "ui/Theme.h"

namespace orvl {

namespace fs = std::filesystem;

namespace {

using J = juce::Justification;

constexpr int kListTop = 54;
constexpr int kRow = 30;
// PREVIEW released after at least this long stops the sound; after a shorter tap it plays on.
constexpr std::uint32_t kHoldStopsMs = 500;

int sampleCount(ProjectHost& host) { return static_cast<int>(host.project().samples.size()); }

}  // namespace

// 132300 frames at 44100 Hz give "3.00 s"; from 10 seconds on, one decimal is shown. The bytes C2
// B7 are the middle dot in UTF-8. Testing the rate first also keeps the division away from zero.
std::string sampleDetailText(std::uint64_t frames, std::uint32_t rate, unsigned channels) {
    double const seconds = rate == 0 || channels == 0 ? 0.0 : static_cast<double>(frames) / rate;
    char text[48];
    std::snprintf(text, sizeof text, seconds < 10.0 ? "%.2f s \xC2\xB7 %s" : "%.1f s \xC2\xB7 %s", seconds,
                  channels < 2 ? "mono" : "stereo");
    return text;
}

bool SaveSamplePickScreenA::clampIndex() {
    int const n = sampleCount(host_);
    if (n == 0)
        return false;
    index = std::clamp(index, 0, n - 1);
    return true;
}

void SaveSamplePickScreenA::encoder(int steps) {
    int const n = sampleCount(host_);
    if (n == 0)
        return;
    index = std::clamp(index + steps, 0, n - 1);
}

void SaveSamplePickScreenA::push() {
    host_.setEditing(false);
    next();
}

void SaveSamplePickScreenA::softKey(int key, bool) {
    if (key == 0) {
        host_.popScreen();  // this screen is gone now
        return;
    }
    if (key == 2) {
        next();
        return;
    }
    if (key != 1 || !clampIndex())
        return;
    std::uint32_t const id = host_.project().samplesByName()[static_cast<std::size_t>(index)]->id;
    // PREVIEW on the sample that is already playing stops it; on another sample it starts that
    // one.
    if (host_.status().auditionSampleId == id) {
        if (calls_)
            calls_->stopAudition();
        return;
    }
    // The level is the square of the volume fraction, which gives finer steps at the quiet end: 50
    // percent is 0.5 and then 0.25.
    double const p = host_.browserSettings().previewVolume / 100.0;
    if (calls_)
        calls_->auditionSample(id, static_cast<float>(p * p));
}

void SaveSamplePickScreenA::softKeyUp(int key) {
    if (key != 1)
        return;
    if (host_.millis() - host_.softKeyDownMs(1) >= kHoldStopsMs && calls_)
        calls_->stopAudition();
}

void SaveSamplePickScreenA::next() {
    if (!clampIndex())
        return;
    Sample const* sample = host_.project().samplesByName()[static_cast<std::size_t>(index)];
    SaveRequest r;
    r.extensions = {".wav"};
    r.formats = {{"WAV", ".wav", 251}};
    r.name = sample->name;
    r.nameTitle = "Sample Name";
    r.startFolder = storage::homePath(storage::loadHome(storage::HomeKind::Samples));
    r.backKey = true;
    // The save function keeps the id and not the pointer, so saveSampleWav() looks the sample up
    // anew at save time. The host is held by reference, in both its roles, and must outlive the
    // save screen.
    std::uint32_t const id = sample->id;
    r.save = [&host = host_, id](std::string const& path, unsigned long) { saveSampleWav(host, host, id, path); };
    host_.open(kOpenSampleSave, r);
}

void saveSampleWav(ProjectHost& project, NavHost& host, std::uint32_t sampleId, std::string const& path) {
    ProjectHost::UiHold hold(project);
    std::shared_ptr<SampleAudio const> audio = project.pool().share(sampleId);
    Sample const* sample = project.project().findSample(sampleId);
    // The sample may have gone since the pick. A missing sample or missing audio ends here like an
    // empty one, before a job starts or a file is touched.
    if (!audio || audio->channels == 0 || !sample || audio->frames() < 1) {
        host.showMessage("SAVE", failedText("Save", "the sample is empty"));
        return;
    }
    // The job owns a copy of the sample's data and a share of its audio, so it needs nothing from
    // the project while it writes.
    auto work = [copy = *sample, audio, path](std::atomic<float>& progress, std::string& error) {
        if (!writeSampleWav(copy, *audio, path, true)) {
            error = writeFailureFor(path, "the file could not be written");
            return false;
        }
        progress.store(1.0f, std::memory_order_relaxed);
        return true;
    };
    auto done = [&project, &h = host, path](bool ok, std::string const& error) {
        // The hold taken above ended with that call, so this callback takes its own before it
        // touches the screens.
        ProjectHost::UiHold lock(project);
        if (!ok) {
            h.showMessage("SAVE", failedText("Save", error));
            return;
        }
        // The save screen lies above the pick screen, hence this order. Each is popped only while
        // it is the top one, so a different screen on top stays.
        for (ScreenId id : {ScreenId::sampleSave, ScreenId::saveSamplePick})
            if (IScreen* top = h.topScreen(); top && top->id() == id)
                h.popScreen();
        h.notify("Sample saved", fs::path(path).stem().string(), 1500);
    };
    host.runDiskJob("Saving sample", std::move(work), std::move(done));
}

void SaveSamplePickScreenA::draw(juce::Graphics& g, int w, int h, bool, bool) {
    Theme const& t = theme();
    g.fillAll(t.base);
    int const count = sampleCount(host_);
    std::array<SoftKey, 3> keys;
    keys[0].text = "CANCEL";
    keys[1].text = "PREVIEW";
    keys[2].text = "CONTINUE";
    keys[1].dim = keys[2].dim = count == 0;
    drawSoftKeyBand(g, w, keys);
    juce::Font const font = kitFont(kFontValue);
    g.setColour(t.text);
    g.setFont(font);
    g.drawText("Save Sample", 8, 28, w - 16, 26, J::centredLeft, true);
    if (count == 0) {
        g.setColour(t.textDim);
        g.drawText("The sample pool is empty.", 0, kListTop, w, 60, J::centred, true);
        return;
    }
    std::vector<Sample const*> const list = host_.project().samplesByName();
    int const visible = (h - 106) / kRow;
    // Keeps the focus near the middle without scrolling past either end. With h = 256 there are 5
    // rows: of 20 samples, index 10 gives first = min(15, 8) = 8, and index 19 gives min(15, 17) =
    // 15.
    int const first = std::min(std::max(count - visible, 0), std::max(index - (h - 106) / 60, 0));
    for (int i = first; i < std::min(count, first + visible); ++i) {
        Sample const* s = list[static_cast<std::size_t>(i)];
        std::string detail;
        if (std::shared_ptr<SampleAudio const> audio = host_.pool().share(s->id))
            detail = sampleDetailText(audio->frames(), audio->rate, audio->channels);
        drawListRow(g, i == index, 0, kListTop + kRow * (i - first), w, kRow, utf8(s->name), utf8(detail), t.textDim);
    }
    if (count > visible && visible >= 1)
        drawScrollBar(g, w - 3, kListTop, visible * kRow, count, visible, first);
}

}  // namespace orvl
