#pragma once
// The record screen: arms, starts and stops takes with its soft keys, pads and
// knobs, and shows the input, its meters and the take. A finished take goes to
// the keep screen, or, recorded in step with the sequence, lands as a live
// loop. One instance, made by the App at start; main thread, under the UI lock.

#include <array>
#include <cstdint>
#include <functional>

#include "screens/sample/SampleRecorder.h"
#include "settings/SettingsFiles.h"
#include "screens/Screen.h"

namespace juce {
class Graphics;
}

namespace orvl {

class ScreenHost;

// What the record screen needs of the App; filled once by the App (host.kept).
struct SampleRecordCalls {
    SampleRecorder* recorder = nullptr;
    std::function<storage::SampleRecord&()> settings;
    std::function<void()> saveSettings;   // after every change made on the screen
    std::function<void()> applySettings;  // threshold and channels into the recorder
    std::function<RecordView()> view;
    std::function<void(int)> setPad;      // the pad remembered for the next take
    std::function<bool()> addMark;        // a split at the last pad hit
    std::function<std::uint64_t(int)> takeLimit;
    std::function<std::uint64_t()> seqWait;
    std::function<void(SampleAudio, int)> landLoopTake;
    std::function<void()> leave;          // back to the Main screen (or the stop of a take)
    std::function<bool&()> leaveAfterLanding;
};

// The L and R meters with their holds and, above -1000, the threshold mark.
namespace recdraw {
void meters(juce::Graphics& g, std::array<float, 2> const& values, std::array<float, 2> const& holds,
            float thresholdDb);
}

void drawSampleRecord(juce::Graphics& g, SampleRecorder const& recorder, RecordView const& view, int w, int h);

class SampleRecordScreenA final : public IScreen {
public:
    explicit SampleRecordScreenA(ScreenHost& host) : host_(host) {}

    ScreenId id() const override { return ScreenId::sampleRecord; }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
    void softKey(int key, bool shift, ScreenHost& host) override;
    void pad(int n, ScreenHost& host) override;
    void padUp(int n, ScreenHost& host) override;
    bool padEdits(ScreenHost const&) const override { return false; }  // takes, not edits
    bool ownsPads() const override { return true; }
    void knob(KnobEvent const& event) override;
    bool knobRange(int knob, bool shift, int& lo, int& hi) const override;
    void draw(juce::Graphics& g, int w, int h, bool flag1, bool flag2) override;
    void tick(ScreenHost& host) override;
    bool animating() const override { return true; }

    // Arms, starts, disarms, stops or splits: a pad's number (bank included), -1 for the soft key.
    void go(int pad, ScreenHost& host);
    // The take's length limit from the length mode (it follows the tempo while armed for the sequence).
    void setLength();

    // When each of the 16 pads last went down (ms).
    std::array<std::uint32_t, 16> padDownMs{};

private:
    SampleRecordCalls& calls() const;
    ScreenHost& host_;
};

}  // namespace orvl
