// A host loads presets and reads values on its main thread while the effect
// plays on the audio thread: every load reaches the processor whole, and no
// value is shared between the threads unguarded.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "WrapperHarness.h"
#include "fx/Dsp.h"

namespace orvl::fx::test {
namespace {

constexpr int kParams = 8;

// Counts the value sets that mix two loads. Only the audio thread calls it.
class WholeSets : public Dsp {
public:
    void set(float const* p, Ctx const&) override {
        ++sets;
        for (int i = 1; i < kParams; ++i)
            if (p[i] != p[0])
                ++torn;
        last = p[0];
    }
    void process(float* L, float* R, int n, Ctx const&) override {
        for (int i = 0; i < n; ++i) {
            L[i] *= 0.5f;
            R[i] *= 0.5f;
        }
    }
    int sets = 0;
    int torn = 0;
    float last = -1.0f;
};

std::string wholeText(int v) {
    std::string t = "ORVL1\n";
    for (int i = 0; i < kParams; ++i) {
        t += std::to_string(i);
        t += ' ';
        t += std::to_string(v);
        t += '\n';
    }
    return t;
}

TEST(EffectWrapperThreads, StateAndPresetLoadsDuringProcessArriveWhole) {
    WholeSets* dsp = nullptr;
    EffectDef def;
    def.id = "test.threads";
    for (int i = 0; i < kParams; ++i)
        def.params.push_back(number("P" + std::to_string(i), 0.0f, 1000.0f, 0.0f, nullptr));
    PresetDef preset{"All 500", "", {}};
    for (std::uint32_t i = 0; i < kParams; ++i)
        preset.values.emplace_back(i, 500.0f);
    def.presets = {preset};
    def.make = [&dsp] {
        auto d = std::make_unique<WholeSets>();
        dsp = d.get();
        return std::unique_ptr<Dsp>(std::move(d));
    };
    Instance fx(def, 48000, 256);
    ASSERT_TRUE(fx.activeOk());
    auto const* presets = fx.ext<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
    ASSERT_NE(presets, nullptr);

    constexpr int kLoads = 400;
    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        Stereo s(256, 0.25f, 0.25f);
        while (!done.load(std::memory_order_acquire) || blocks.load() < 50) {
            fx.run(s, 256);
            blocks.fetch_add(1);
        }
    });
    while (blocks.load() == 0) {
    }
    int bad = 0;
    for (int i = 1; i <= kLoads; ++i) {
        if (i % 10 == 0)
            ASSERT_TRUE(presets->from_location(fx.plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "0"));
        else
            ASSERT_TRUE(fx.load(wholeText(i).c_str()));
        // What the host reads back is the set it just loaded.
        double const want = i % 10 == 0 ? 500.0 : i;
        for (clap_id p = 0; p < kParams; ++p)
            bad += fx.value(p) != want;
    }
    EXPECT_FALSE(fx.save().empty());
    done.store(true, std::memory_order_release);
    audio.join();
    Stereo s(64);
    ASSERT_EQ(fx.run(s, 64), CLAP_PROCESS_CONTINUE);

    EXPECT_EQ(bad, 0);
    ASSERT_NE(dsp, nullptr);
    EXPECT_GT(dsp->sets, 1);
    EXPECT_EQ(dsp->torn, 0) << "a set mixed values of two loads";
    EXPECT_EQ(dsp->last, 500.0f) << "the last load reached the processor";
    EXPECT_EQ(fx.save(), wholeText(500));
}

}  // namespace
}  // namespace orvl::fx::test
