#pragma once
// The process screen's fixtures: an App with one sample open in the sample
// editor, PROCESS pressed; a card process that holds its run until the test
// lets it go (reporting progress all the while, so CANCEL reaches it), and a
// card process whose instance never starts.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "ListedPlugin.h"
#include "screens/sample/SampleEditOpen.h"
#include "PanelKeys.h"
#include "WaitUntil.h"
#include "clap/OrvlExtensions.h"
#include "platform/SystemProbes.h"
#include "screens/sample/ProcessScreen.h"
#include "screens/sample/SampleScreen.h"

namespace orvl::test {

// A card process whose run waits for `gate`, then hands back the whole input unchanged.
struct HeldProcess {
    static inline std::atomic<bool> gate{false};
    static inline std::atomic<int> runs{0};
    static inline std::atomic<bool> started{false};
    static inline std::atomic<bool> cancelled{false};
    static inline std::atomic<bool> throws{false};  // the run throws instead
    static inline clap_plugin_t plugin{};

    static void const* ext(clap_plugin_t const*, char const* id) {
        static orvl_plugin_sample_process_t const process{
            [](clap_plugin_t const*, clap_id const*, double const*, uint32_t) -> uint32_t { return 0; },
            [](clap_plugin_t const*, clap_id, clap_id const*, double const*, uint32_t) { return true; },
            [](clap_plugin_t const*, clap_id, orvl_process_audio_t const*, double const*, double*) { return false; },
            [](clap_plugin_t const*, orvl_process_audio_t const* audio, uint64_t, uint64_t,
               orvl_process_host_t const* host) {
                runs.fetch_add(1);
                started.store(true);
                if (throws.load())
                    throw std::runtime_error("the held run broke");
                while (!gate.load()) {
                    if (!host->progress(host, 0.5f)) {
                        cancelled.store(true);
                        return false;
                    }
                    std::this_thread::yield();
                }
                return host->emit(host, "", audio->sample_rate, audio->channel_count, audio->frame_count,
                                  audio->data);
            }};
        return std::strcmp(id, ORVL_EXT_SAMPLE_PROCESS) == 0 ? &process : nullptr;
    }
    static inline clap_plugin_factory_t const factory{
        [](clap_plugin_factory_t const*) { return 0u; },
        [](clap_plugin_factory_t const*, std::uint32_t) { return static_cast<clap_plugin_descriptor_t const*>(nullptr); },
        [](clap_plugin_factory_t const*, clap_host_t const*, char const*) -> clap_plugin_t const* { return &plugin; }};
    // Refuses to make an instance: the plug-in does not start.
    static inline clap_plugin_factory_t const refusing{
        [](clap_plugin_factory_t const*) { return 0u; },
        [](clap_plugin_factory_t const*, std::uint32_t) { return static_cast<clap_plugin_descriptor_t const*>(nullptr); },
        [](clap_plugin_factory_t const*, clap_host_t const*, char const*) -> clap_plugin_t const* { return nullptr; }};

    static FxPlugin record(char const* id, char const* name, bool starts) {
        plugin.init = [](clap_plugin_t const*) { return true; };
        plugin.destroy = [](clap_plugin_t const*) {};
        plugin.get_extension = ext;
        gate.store(false);
        runs.store(0);
        started.store(false);
        cancelled.store(false);
        throws.store(false);
        FxPlugin rec;
        rec.id = id;
        rec.name = name;
        rec.process = true;
        rec.builtin = false;
        rec.loaded = true;
        rec.made = true;
        rec.factory = starts ? &factory : &refusing;
        rec.instance = starts ? &plugin : nullptr;
        return rec;
    }
};

class ProcessKeys : public PanelKeys {
protected:
    static constexpr std::uint64_t kFrames = 44100;

    void SetUp() override {
        PanelKeys::SetUp();
        App::Lock edit(app->locks());
        sampleId = registerSample(app->project(), app->pool(), sine(kFrames, 1), "Drum-Loop");
    }
    void TearDown() override {
        HeldProcess::gate.store(true);
        mem::freeHook() = nullptr;
    }

    // A 0.5 sine of 441 Hz, the same on every channel.
    static SampleAudio sine(std::uint64_t frames, std::uint16_t channels, float level = 0.5f) {
        SampleAudio a;
        a.rate = 44100;
        a.channels = channels;
        a.data.resize(frames * channels);
        for (std::uint64_t f = 0; f < frames; ++f)
            for (std::uint16_t c = 0; c < channels; ++c)
                a.data[f * channels + c] = level * float(std::sin(2.0 * M_PI * 441.0 * double(f) / 44100.0));
        return a;
    }

    Sample& sample(std::uint32_t id = 0) { return *app->project().findSample(id ? id : sampleId); }
    SampleEditNav& editor() { return app->padKeys.sampleScreen()->nav; }
    ProcessScreenA* screen() const { return dynamic_cast<ProcessScreenA*>(app->stack.top()); }
    std::string overlayTitle() const { return app->stack.overlay ? app->stack.overlay->model.title : ""; }
    std::string overlayText() const {
        return app->stack.overlay && !app->stack.overlay->model.fields.empty() ? app->stack.overlay->model.fields[0].text : "";
    }

    // The sample editor on the sample (CHOP for a slice) and PROCESS pressed.
    ProcessScreenA* open(std::uint32_t mode = 0) {
        openSampleEdit(app->host(), sampleId, int(mode), true);
        soft(2);
        return screen();
    }
    // Selects the entry by name as turning PROCESS would.
    void choose(std::string const& name) {
        ProcessScreenA* s = screen();
        ASSERT_NE(s, nullptr);
        int row = -1;
        for (std::size_t i = 0; i < s->nav.entries.size(); ++i)
            if (s->nav.entries[i].name == name)
                row = int(i);
        ASSERT_GE(row, 0) << name;
        s->nav.focusIndex = 0;
        app->ui.editing = true;
        turn(row - s->nav.row);
        app->ui.editing = false;
        ASSERT_EQ(s->nav.entry().name, name);
    }
    // Sets parameter i of the selected process.
    void setParam(std::size_t i, double value) {
        ProcessScreenA* s = screen();
        FxPlugin const* p = s->nav.entry().plugin;
        ASSERT_TRUE(p && i < p->params.size());
        s->nav.slot().set(p->params[i].id, value);
        s->refreshName();
    }
    // Frames until the job has ended (the screen may be gone then).
    bool finish() {
        return waitUntil(
            [&] {
                ProcessScreenA* s = screen();
                return !s || !s->busy;
            },
            [&] { frame(); });
    }
    void periods(int count) {
        std::vector<float> l(256), r(256);
        for (int i = 0; i < count; ++i) {
            app->engine().advance(256, 44100);
            app->engine().renderPeriod(l.data(), r.data(), 256, nullptr);
        }
    }
    // The audition voice on the preview id, or null.
    Voice const* previewVoice() {
        for (Voice const& v : app->sampler().voices)
            if (v.active && v.sampleId == kProcessPreviewId)
                return &v;
        return nullptr;
    }

    std::uint32_t sampleId = 0;
};

}  // namespace orvl::test
