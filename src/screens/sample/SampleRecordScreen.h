#pragma once
// The record screen: arms, starts and stops takes with its soft keys, pads and
// knobs, and shows the input, its meters and the take. A finished take goes to
// the keep screen, or, recorded in step with the sequence, lands as a live
// loop. One instance, made by the App at start; main thread, under the UI lock.

#include <array>
#include <cstdint>

#include "screens/sample/SampleRecorder.h"
#include "settings/SettingsFiles.h"
#include "screens/Screen.h"

namespace juce {
class Graphics;
}

namespace orvl {

class NavHost;
class ProjectHost;
class ScreenHost;
class SelectionHost;
class TransportHost;

class KeepSampleCalls;
class SampleEditCalls;

// What the record screen needs of the App; the App implements it.
class SampleRecordCalls {
public:
    virtual ~SampleRecordCalls() = default;
    virtual SampleRecorder& recorder() = 0;
    virtual storage::SampleRecord& settings() = 0;
    virtual void saveSettings() = 0;   // after every change made on the screen
    virtual int pad() = 0;             // the pad the last take was started for
    virtual void setPad(int pad) = 0;  // the pad remembered for the next take
    virtual bool addMark() = 0;        // a split at the last pad hit
    virtual void landLoopTake(SampleAudio audio, int pad) = 0;
    // Set by STOP during a take in step with the sequence: the screen leaves once the take landed.
    virtual bool& leaveAfterLanding() = 0;
    virtual unsigned engineRate() = 0;
};

// The record settings as the record screen draws them, with the pad of the last take.
RecordView recordViewOf(storage::SampleRecord const& settings, int pad);
// The recorder's threshold and channels from the record settings.
void applyRecordSettings(SampleRecorder& recorder, storage::SampleRecord const& settings);
// The take's length limit in frames of a rate for a length mode (0 Free: none; 1 Seq:
// the current sequence; 2 Loop: its play length), at the status tempo.
std::uint64_t sampleTakeLimit(ProjectHost& host, SelectionHost& selection, TransportHost& transport, unsigned rate,
                              int lengthMode);
// "Seq" while the sequence plays (no count-in, no song): the frames of a rate until
// the loop's end bar, else the sequence's end; 0 when there is nothing to wait for.
std::uint64_t sampleSeqWait(ProjectHost& host, TransportHost& transport, unsigned rate);

// The record screen as the base screen, over a cleared stack: the recorder at the
// engine's rate (44100 and 565 frames a column before there is one) with the settings.
void openSampleRecord(ProjectHost& host, NavHost& nav, SampleRecordCalls& calls);
// STOP on the record screen: a take stops and the screen's next tick collects it;
// with none running, back to the Main screen.
void leaveSampleRecord(ProjectHost& host, NavHost& nav, SampleRecordCalls& calls);

// The L and R meters with their holds and, above -1000, the threshold mark.
namespace recdraw {
void meters(juce::Graphics& g, std::array<float, 2> const& values, std::array<float, 2> const& holds,
            float thresholdDb);
}

void drawSampleRecord(juce::Graphics& g, SampleRecorder const& recorder, RecordView const& view, int w, int h);

class SampleRecordScreenA final : public IScreen {
public:
    // Without record calls the screen shows and does nothing; the edit and keep calls go to the keep screen.
    explicit SampleRecordScreenA(ScreenHost& host, SampleRecordCalls* calls = nullptr, SampleEditCalls* edit = nullptr,
                                 KeepSampleCalls* keep = nullptr)
        : host_(host), calls_(calls), edit_(edit), keep_(keep) {}

    ScreenId id() const override { return ScreenId::sampleRecord; }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
    void softKey(int key, bool shift) override;
    void pad(int n) override;
    void padUp(int n) override;
    bool padEdits() const override { return false; }  // takes, not edits
    bool ownsPads() const override { return true; }
    void knob(KnobEvent const& event) override;
    bool knobRange(int knob, bool shift, int& lo, int& hi) const override;
    void draw(juce::Graphics& g, int w, int h, bool flag1, bool flag2) override;
    void tick() override;
    bool animating() const override { return true; }

    // Arms, starts, disarms, stops or splits: a pad's number (bank included), -1 for the soft key.
    void go(int pad);
    // The take's length limit from the length mode (it follows the tempo while armed for the sequence).
    void setLength();

    // When each of the 16 pads last went down (ms).
    std::array<std::uint32_t, 16> padDownMs{};

private:
    ScreenHost& host_;
    SampleRecordCalls* calls_;
    SampleEditCalls* edit_;
    KeepSampleCalls* keep_;
};

}  // namespace orvl
