#pragma once
// The sample process screen: runs one of the catalogue's sample processes on
// the sample open in the sample editor, separates it into stems or removes
// stems, or cuts a bass tone from it. Processes and separations run on a
// worker thread over a copy of the audio; the results are taken into the
// project on the UI thread. Every member runs on the UI thread except the
// worker's body, which touches only the job fields below until it sets `done`.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/AudioPool.h"
#include "model/Sample.h"
#include "platform/Clock.h"
#include "plugins/ClapProcess.h"
#include "screens/sample/ProcessNav.h"
#include "screens/Screen.h"
#include "screens/ScreenJob.h"

namespace juce {
class Graphics;
}

namespace orvl {

class SampleScreenA;
class ScreenHost;
class StemCalls;
class ScreenRegistry;

// The reserved pool id of the audio the process screen previews; gone when the screen closes.
inline constexpr std::uint32_t kProcessPreviewId = 0xFFFFFFF0u;

// The message when a process cannot run for lack of memory.
inline constexpr char const* kEditMsg = "Not enough memory to perform sample edit processing.";

class ProcessScreenA final : public IScreen {
public:
    // Over the editor's sample: a slot per listed process, pre-set from the
    // sample, and the suggested name. forSlice: the editor is in CHOP. Without
    // stem calls there is no separator to run.
    ProcessScreenA(ScreenHost& host, SampleScreenA& sampleScreen, bool forSlice, StemCalls* separations = nullptr);
    ~ProcessScreenA() override;
    ProcessScreenA(ProcessScreenA const&) = delete;
    ProcessScreenA& operator=(ProcessScreenA const&) = delete;

    ScreenId id() const override { return ScreenId::process; }
    void encoder(int delta) override;
    void shiftEncoder(int delta) override;
    void flipNameCase() override;
    void eraseName(bool all) override;
    NameFieldSpec nameField() override;
    void softKey(int key, bool shift) override;
    void pad(int pad) override;
    void softKeyUp(int key) override;
    bool modal() const override { return busy; }
    void setShift(bool on) override { shift = on; }
    void draw(juce::Graphics& g, int w, int h, bool shift, bool edit) override;
    void tick() override;
    bool animating() const override { return busy; }

    // --- running --------------------------------------------------------------------------------------
    // Starts the selected process (a preview or for real) or separation.
    void start(bool preview);
    // Starts a separation on the copy of the sample's audio (stems side).
    void startStems(SampleAudio audio);
    // A finished separation, from tick once the worker is joined (stems side).
    void finishStems();
    // The line under the separation's progress bar: elapsed and remaining time (stems side).
    std::string stemsProgressLine() const;

    // --- applying ---------------------------------------------------------------------------------------
    void apply();
    void applyStems();
    // Runs an apply in one undo step; the apply may close this screen.
    void applyInOneStep(void (ProcessScreenA::*take)());

    // --- the bass tone (bass side) -----------------------------------------------------------------------
    void extractBassTone();
    // Analyses the range again with the nav's cutoff and keeps the tone under the preview id.
    void analyseBass();
    // PREVIEW on the Bass Tone Extractor: the loop on or off.
    void toggleBassPreview();
    // While the loop sounds, plays it again over the current span.
    void restartBassPreview();

    // --- the model's screen side ----------------------------------------------------------------------------
    std::pair<std::uint64_t, std::uint64_t> sliceRange() const;
    // The range a run or an analysis works on: the slice in CHOP, else the editor's START to END.
    std::pair<std::uint64_t, std::uint64_t> editRange() const;
    PointMap pointMap(ProcessResult const& result) const;
    std::string suggestedName() const;
    std::string finalName(std::string const& suffix) const;
    void refreshName();
    // The edited sample's name; empty when it is gone.
    std::string sampleName() const;
    // (preview volume / 100)^2.
    float previewGain() const;

    SampleScreenA* sampleScreen = nullptr;
    StemCalls* stemCalls = nullptr;
    ProcessNav nav;
    ScreenJob worker;  // joined by the destructor: the thread writes the job fields
    std::atomic<bool> done{false};
    bool busy = false;
    bool previewRun = false;
    bool ok = false;
    bool bassPreviewing = false;
    std::vector<ProcessResult> results;
    std::unique_ptr<ClapProcess> process;
    std::uint32_t flags = 0;
    std::uint64_t rangeStart = 0;
    std::uint64_t rangeEnd = 0;
    std::uint64_t totalFrames = 0;
    bool shift = false;
    bool stopPreviewWhenDone = false;
    std::array<SampleAudio, 4> stems;
    std::atomic<float> progress{0.f};
    std::atomic<bool> cancel{false};
    std::string error;
    // When the separation started, in the clock's microseconds.
    std::uint64_t started = 0;
    // The running job is a separation (else a process run).
    bool stemsJob = false;
    // The stems the running separation computes, in stem order.
    std::array<bool, 4> stemsWanted{};
    Clock const* clock = &steadyClock();

private:
    ScreenHost& host_;
};

// The PROCESS key's opener: the screen over the sample editor's sample.
void addProcess(ScreenRegistry& registry, StemCalls* stems);

}  // namespace orvl
