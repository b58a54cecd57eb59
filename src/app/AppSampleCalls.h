#pragma once
// What the sample family asks of the App, as the interfaces it receives when
// it installs: one small object per interface over the App.

#include <atomic>
#include <memory>

#include "screens/sample/Install.h"

namespace orvl {

class App;
class AppFlexBeat;
class AppPadKeys;
class AppProgramMode;
class AppSampling;
class AppSettings;
class AppStems;
class AudioPool;
class NavHost;
struct AppLocks;
struct AudioPassState;
struct StartSettings;
struct UiState;
namespace flex {
class Processor;
}

class AppSampleCalls {
public:
    // What the calls answer from; the App itself still starts and ends the auditions.
    struct Links {
        UiState& ui;
        AppLocks& locks;
        AudioPool& pool;
        StartSettings& prefs;
        AppSettings& settings;
        AudioPassState const& audioPass;
        std::atomic<unsigned> const& engineRate;
        flex::Processor const& flex;  // the live sampler's
        AppFlexBeat& flexBeat;
        AppPadKeys& padKeys;
        AppProgramMode& programMode;
        AppSampling& sampling;
        AppStems& stems;
        NavHost& nav;
    };
    AppSampleCalls(Links const& links, App& app);
    ~AppSampleCalls();
    AppSampleCalls(AppSampleCalls const&) = delete;
    AppSampleCalls& operator=(AppSampleCalls const&) = delete;

    SampleFamilyCalls const& family() const { return family_; }

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    SampleFamilyCalls family_;
};

}  // namespace orvl
