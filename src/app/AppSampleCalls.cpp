/*
 * Adapts the App's parts to the call interfaces the sample screens are given. Each adapter in the
 * unnamed namespace overrides one interface and forwards to the objects in its own copy of Links;
 * only the edit adapter also holds the App, for auditions. The constructor builds the adapters in
 * one Parts block and puts their addresses in family_, beside pointers to the sampling, stems and
 * flex beat objects from the links. App::sampleFamily() hands that family out, so its pointers
 * hold only while the AppSampleCalls object and the linked objects live.
 */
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
    EditCalls(AppSampleCalls::Links const& links, App& app) : l_(links), app_(app) {}

    void audition(std::uint32_t id, std::uint64_t start, std::uint64_t end, std::int64_t loop, float level) override {
        l_.padKeys.audition(id, static_cast<unsigned long>(start), static_cast<unsigned long>(end), static_cast<long>(loop),
                      level);
    }
    void auditionRegion(std::uint32_t id, PlayRegion const& region, bool hold, float level) override {
        app_.auditionRegion(id, region, hold, level);
    }
    void stopAudition() override { app_.stopAudition(); }
    void killAudition() override { app_.killAudition(); }
    void nextPadBank() override { l_.padKeys.nextPadBank(); }
    bool eraseHeld() override { return l_.ui.padUi.eraseHeld; }
    double outputDelay() override {
        return static_cast<double>(l_.audioPass.outputDelayFrames.load(std::memory_order_relaxed));
    }
    unsigned engineRate() override { return l_.engineRate.load(std::memory_order_relaxed); }
    storage::SampleEdit& settings() override { return l_.prefs.sampleEdit; }
    void writeSettings() override { l_.settings.writeSampleEditSettings(); }
    void backToProgram() override {
        // One lock spans both steps, so another thread that takes it never finds the stack cleared
        // but the jump still to come.
        App::Lock edit(l_.locks);
        l_.nav.clearStack();
        l_.nav.goTo(ScreenId::programEdit);
    }
    void detect(SampleAudio const& audio, std::uint64_t from, std::uint64_t to, int& key, double& bpm) override {
        // The range is turned into one mono signal that both detectors read; the results go out
        // through bpm and key.
        detect::Mono const signal = detect::mono(audio, static_cast<std::size_t>(from), static_cast<std::size_t>(to));
        bpm = detect::bpm(signal);
        key = detect::key(signal);
    }

private:
    // The struct is copied but its members are references: the caller's Links may go away, the
    // objects it refers to may not.
    AppSampleCalls::Links l_;
    App& app_;
};

class KeepCalls final : public KeepSampleCalls {
public:
    explicit KeepCalls(AppSampleCalls::Links const& links) : l_(links) {}
    void assignProgramToCurrentTrack(std::uint32_t programId) override {
        l_.programMode.assignToCurrentTrack(programId);
    }

private:
    AppSampleCalls::Links l_;
};

class PreviewCalls final : public PreviewRenderCalls {
public:
    explicit PreviewCalls(AppSampleCalls::Links const& links) : l_(links) {}

    unsigned rate() override { return l_.engineRate.load(std::memory_order_relaxed); }
    TrackMuteType muteType() override { return l_.prefs.muteType; }
    flex::Processor const* flex() override { return &l_.flex; }
    std::shared_ptr<flex::Preset const> flexPatterns() override { return l_.flexBeat.patterns(); }

private:
    AppSampleCalls::Links l_;
};

class ResampleCalls final : public ResampleRenderCalls {
public:
    explicit ResampleCalls(AppSampleCalls::Links const& links) : l_(links) {}

    ResampleSource source() override {
        // Held until the return, so the pool copy and the settings beside it are taken under the
        // same read lock.
        App::ReadLock hold(l_.locks);
        ResampleSource source;
        // The render gets its own copy of the pool, while source.flex below is a plain pointer to
        // the live processor, which has to outlive the render.
        source.pool = std::make_shared<AudioPool const>(l_.pool);
        source.rate = l_.engineRate.load(std::memory_order_relaxed);
        source.muteType = l_.prefs.muteType;
        source.tails = l_.prefs.mixdownTails;
        source.flex = &l_.flex;
        source.flexPatterns = l_.flexBeat.patterns();
        return source;
    }

private:
    AppSampleCalls::Links l_;
};

}  // namespace

struct AppSampleCalls::Parts {
    Parts(AppSampleCalls::Links const& links, App& app) : edit(links, app), keep(links), preview(links), resample(links) {}

    EditCalls edit;
    KeepCalls keep;
    PreviewCalls preview;
    ResampleCalls resample;
};

// Parts sits on the heap and the class cannot be copied, so the addresses stored in family_ stay
// right for the object's whole life.
AppSampleCalls::AppSampleCalls(Links const& links, App& app) : parts_(std::make_unique<Parts>(links, app)) {
    family_.edit = &parts_->edit;
    family_.record = &links.sampling;
    family_.keep = &parts_->keep;
    family_.preview = &parts_->preview;
    family_.resample = &parts_->resample;
    family_.stems = &links.stems;
    family_.flex = &links.flexBeat;
}

// Defaulted here because unique_ptr needs the full Parts type to delete it, and the header only
// declares it.
AppSampleCalls::~AppSampleCalls() = default;

SampleFamilyCalls const& App::sampleFamily() const { return sampleCalls_->family(); }

}  // namespace orvl
