#pragma once
// Sampling as the App runs it: the recorder the input feeds, the pad of the
// last take, the split marks of pad hits, sample recall from the input
// history, and the SAMPLE RECORD key with the record and save-sample screens.
// It is handed the UI state, the settings, the input taps and the screens'
// host; the App still serves the modal check, the overlay and the question
// before leaving a screen. Main thread, except the recorder, which the audio
// thread feeds.

#include <atomic>

#include "screens/sample/SampleRecordScreen.h"
#include "screens/sample/SampleRecorder.h"

namespace orvl {

class App;
class AppFiles;
class AppPadKeys;
class AppSettings;
class InputTaps;
class ScreenHost;
struct AppLocks;
struct AudioPassState;
struct StartSettings;
struct UiState;

class AppSampling final : public SampleRecordCalls {
public:
    struct Links {
        UiState& ui;
        AppLocks& locks;
        StartSettings& prefs;
        AudioPassState const& audioPass;  // the latencies a split mark is corrected by
        std::atomic<unsigned> const& engineRate;
        InputTaps const& taps;  // the input history recall copies
        AppPadKeys& padKeys;
        AppSettings& settings;
        AppFiles& files;
        ScreenHost& host;
    };
    AppSampling(Links const& links, App& app) : l_(links), app_(app) {}

    // Fed by the audio thread while the capture flag is set, drained once per
    // frame while the record or keep screen is up.
    SampleRecorder& recorder() override { return recorder_; }
    SampleRecorder const& recorder() const { return recorder_; }
    storage::SampleRecord& settings() override;
    void saveSettings() override;
    int pad() override { return pad_; }
    void setPad(int pad) override;
    // A split of the running take at the last pad hit (its surface time, else
    // now), corrected by the latency the input is heard or recorded with; the
    // pad bank then follows the marks (a bank per 16). True when a mark was added.
    bool addMark() override;
    void landLoopTake(SampleAudio audio, int pad) override;
    bool& leaveAfterLanding() override { return leaveAfterLanding_; }
    unsigned engineRate() override;

    // SHIFT + SAMPLE RECORD: the input history of the last 25 seconds becomes a
    // sample on the first empty pad of the armed track's drum program.
    void recall();
    // The input history in order, oldest first, as one or two channels
    // (0 both, 1 left, 2 right), copied in short pieces under the engine mutex.
    SampleAudio recallHistory(int channelMode);
    // The record and keep screens: the SAMPLE RECORD key (SHIFT: recall), STOP
    // on the record screen, and the save-sample pick.
    void openRecord();
    void onRecordButton();
    void leaveRecord();
    void openSavePick();

private:
    Links l_;
    App& app_;
    SampleRecorder recorder_;
    int pad_ = 0;  // the pad the last take was started for
    bool leaveAfterLanding_ = false;
};

}  // namespace orvl
