#include "app/AppSampleCalls.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "app/App.h"
#include "engine/Detect.h"
#include "screens/sample/KeepSampleScreen.h"
#include "screens/sample/PreviewRenderScreen.h"
#include "screens/sample/ResampleRenderScreen.h"
#include "screens/sample/SampleRecordScreen.h"
#include "screens/sample/SampleScreen.h"

namespace orvl {

namespace {

class EditCalls final : public SampleEditCalls {
public:
    explicit EditCalls(App& app) : app_(app) {}

    void audition(std::uint32_t id, std::uint64_t start, std::uint64_t end, std::int64_t loop, float level) override {
        app_.padKeys.audition(id, static_cast<unsigned long>(start), static_cast<unsigned long>(end), static_cast<long>(loop),
                      level);
    }
    void auditionRegion(std::uint32_t id, PlayRegion const& region, bool hold, float level) override {
        app_.auditionRegion(id, region, hold, level);
    }
    void stopAudition() override { app_.stopAudition(); }
    void killAudition() override { app_.killAudition(); }
    void nextPadBank() override { app_.padKeys.nextPadBank(); }
    bool eraseHeld() override { return app_.ui.padUi.eraseHeld; }
    double outputDelay() override {
        return static_cast<double>(app_.engine().audioPass.outputDelayFrames.load(std::memory_order_relaxed));
    }
    unsigned engineRate() override { return app_.engine().engineRate.load(std::memory_order_relaxed); }
    storage::SampleEdit& settings() override { return app_.prefs.sampleEdit; }
    void writeSettings() override { app_.settings.writeSampleEditSettings(); }
    void backToProgram() override {
        App::Lock edit(app_.locks());
        app_.clearStack();
        app_.goTo(ScreenId::programEdit);
    }
    void detect(SampleAudio const& audio, std::uint64_t from, std::uint64_t to, int& key, double& bpm) override {
        detect::Mono const signal = detect::mono(audio, static_cast<std::size_t>(from), static_cast<std::size_t>(to));
        bpm = detect::bpm(signal);
        key = detect::key(signal);
    }

private:
    App& app_;
};

class KeepCalls final : public KeepSampleCalls {
public:
    explicit KeepCalls(App& app) : app_(app) {}
    void assignProgramToCurrentTrack(std::uint32_t programId) override {
        app_.programMode.assignToCurrentTrack(programId);
    }

private:
    App& app_;
};

class PreviewCalls final : public PreviewRenderCalls {
public:
    explicit PreviewCalls(App& app) : app_(app) {}

    unsigned rate() override { return app_.engine().engineRate.load(std::memory_order_relaxed); }
    TrackMuteType muteType() override { return app_.prefs.muteType; }
    flex::Processor const* flex() override { return &app_.sampler().flex; }
    std::shared_ptr<flex::Preset const> flexPatterns() override { return app_.flexBeat().patterns(); }

private:
    App& app_;
};

class ResampleCalls final : public ResampleRenderCalls {
public:
    explicit ResampleCalls(App& app) : app_(app) {}

    ResampleSource source() override {
        App::ReadLock hold(app_.locks());
        ResampleSource source;
        source.pool = std::make_shared<AudioPool const>(app_.pool());
        source.rate = app_.engine().engineRate.load(std::memory_order_relaxed);
        source.muteType = app_.prefs.muteType;
        source.tails = app_.prefs.mixdownTails;
        source.flex = &app_.sampler().flex;
        source.flexPatterns = app_.flexBeat().patterns();
        return source;
    }

private:
    App& app_;
};

}  // namespace

struct AppSampleCalls::Parts {
    explicit Parts(App& app) : edit(app), keep(app), preview(app), resample(app) {}

    EditCalls edit;
    KeepCalls keep;
    PreviewCalls preview;
    ResampleCalls resample;
};

AppSampleCalls::AppSampleCalls(App& app) : parts_(std::make_unique<Parts>(app)) {
    family_.edit = &parts_->edit;
    family_.record = &app.sampling;
    family_.keep = &parts_->keep;
    family_.preview = &parts_->preview;
    family_.resample = &parts_->resample;
    family_.stems = &app.stems;
    family_.flex = &app.flexBeat();
}

AppSampleCalls::~AppSampleCalls() = default;

SampleFamilyCalls const& App::sampleFamily() const { return sampleCalls_->family(); }

}  // namespace orvl
