#pragma once
// The sample edit screen: one sample in trim mode (start, end and loop point
// of the sample or of a pad layer) or chop mode (its slices). The knobs set
// points absolutely, the encoder moves them with acceleration, STEP zooms,
// the pads play parts of the sample or its slices, and the soft keys reach
// the sample's other screens. A base screen made once; main thread, under
// the UI lock, except the detection worker, which reads only its shared copy
// of the audio.

#include <atomic>
#include <cstdint>
#include <memory>

#include "model/AudioPool.h"
#include "model/Sample.h"
#include "screens/ScreenHost.h"
#include "screens/sample/SampleEditNav.h"
#include "settings/SettingsFiles.h"
#include "screens/Screen.h"
#include "screens/ScreenJob.h"

namespace orvl {

// The scratch id of the editor's reversed previews.
inline constexpr std::uint32_t kReversePreviewId = 0xFFFFFFF2u;

// What the sample editor asks of the App beyond its host; the App implements it and
// the family receives it when it installs. Main thread, except `detect`.
class SampleEditCalls {
public:
    virtual ~SampleEditCalls() = default;
    // Frames start..end of the id's audio on the audition voice (all of it when start is not below end),
    // held and looping from `loop` when it is 0 or more.
    virtual void audition(std::uint32_t id, std::uint64_t start, std::uint64_t end, std::int64_t loop,
                          float level) = 0;
    virtual void auditionRegion(std::uint32_t id, PlayRegion const& region, bool hold, float level) = 0;
    virtual void stopAudition() = 0;
    virtual void killAudition() = 0;
    virtual void nextPadBank() = 0;
    virtual bool eraseHeld() = 0;
    // The output delay in engine frames, and the engine's rate.
    virtual double outputDelay() = 0;
    virtual unsigned engineRate() = 0;
    // The App's two sample-edit settings and their writer.
    virtual storage::SampleEdit& settings() = 0;
    virtual void writeSettings() = 0;
    // BACK: Program mode again.
    virtual void backToProgram() = 0;
    // The tempo and key of frames [from, to) of the audio: key -2 none found, bpm 0 none. Runs on the
    // detection worker, which holds its own copy of the audio.
    virtual void detect(SampleAudio const& audio, std::uint64_t from, std::uint64_t to, int& key,
                        double& bpm) = 0;
};

class SampleScreenA final : public IScreen {
public:
    // Without calls the editor plays, detects and remembers nothing beyond the project.
    explicit SampleScreenA(ScreenHost& host, SampleEditCalls* calls = nullptr);
    ~SampleScreenA() override;

    ScreenId id() const override { return ScreenId::sampleEdit; }
    void encoder(int steps) override;
    void shiftEncoder(int steps) override;
    void push() override;
    void softKey(int key, bool shift) override;
    void pad(int n) override;
    void padUp(int n) override;
    bool ownsPads() const override { return true; }
    // Chop's slices (the current one bright), else the pads' picture of the editor's functions.
    bool padPicture(std::array<PadColor, 16>& out, int bank) const override;
    bool encoderFollowsKnobs() const override { return true; }
    void knob(KnobEvent const& e) override;
    bool knobRange(int knob, bool shift, int& lo, int& hi) const override {
        return nav.knobRange(knob, shift, lo, hi);
    }
    bool step(int steps) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;
    void tick() override;
    bool animating() const override;

    // Refreshes the model from the App and the project; every handler calls it first.
    void sync();
    void trimPad(int index);
    void startDetect();
    // The BPM / KEY window.
    void openTempoKey();
    // Trim mode, or chop mode with its slices made (the pad layer kept).
    void setMode(std::uint32_t mode);
    // Another sample in the editor; in chop mode with its slices made, as CHOP shows one.
    void showSample(std::uint32_t id);
    bool detectPending() const { return detectSample != 0; }
    SampleEditCalls* calls() const { return calls_; }
    void setCalls(SampleEditCalls* calls) { calls_ = calls; }

    SampleEditNav nav;
    ScreenJob detectJob;  // joined by the destructor: the thread writes the two results below
    std::uint32_t detectSample = 0;
    int detectKey = -1;
    double detectBpm = 0;
    int heldPad = -1;
    bool playing = false;
    bool openedFromPad = false;

private:
    double playPosition() const;
    void positionKnob(int knob, double fraction);
    void chopEncoder(int steps);
    void stepChopType(int steps);
    void setChopDb(float db);
    void chopPad(int n);
    void merge();

    ScreenHost& host_;
    SampleEditCalls* calls_ = nullptr;
};

}  // namespace orvl
