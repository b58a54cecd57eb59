/*
 * Puts a small synthesizer into the instrument list as a plug-in made by a CLAP factory, and
 * reports its life through a log the test can read. Constructing ToneInstrument lists the record
 * and points the shared toneLog pointer at its own log; each ToneDsp then writes its events
 * through that pointer. Because there is one pointer, only one ToneInstrument should exist at a
 * time. The definition, descriptor and factory are function statics, so they outlive any listing.
 */
#pragma once
// A listed test instrument: every held note adds a constant `Level` (parameter
// 0, default 0.25) to both channels, so a test reads the notes straight off
// the output. It counts instances made and the notes it was sent, and notes
// the thread that destroys each instance.

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "ListedPlugin.h"
#include "fx/BuiltinPlugin.h"
#include "fx/Dsp.h"
#include "fx/EffectDef.h"

namespace orvl::test {

// The counters are atomic because instances may be made, played and destroyed on different
// threads. `home` is the thread that constructs the log.
struct ToneLog {
    std::atomic<int> made{0};
    std::atomic<int> destroyed{0};
    std::atomic<int> noteOns{0};
    std::atomic<int> noteOffs{0};
    std::atomic<int> allOffs{0};
    std::atomic<bool> destroyedOffThread{false};  // set when an instance died on a thread other than `home`
    std::thread::id home = std::this_thread::get_id();
};

// One pointer for the whole program. It isn't atomic, so change it only while no instance is
// running; when it is null, events go uncounted.
inline ToneLog*& toneLog() {
    static ToneLog* log = nullptr;
    return log;
}

class ToneDsp final : public fx::Dsp {
public:
    ToneDsp() {
        if (ToneLog* l = toneLog())
            ++l->made;
    }
    ~ToneDsp() override {
        if (ToneLog* l = toneLog()) {
            ++l->destroyed;
            if (std::this_thread::get_id() != l->home)
                l->destroyedOffThread = true;
        }
    }
    void set(float const* p, fx::Ctx const&) override { level_ = p[0]; }
    void process(float* L, float* R, int n, fx::Ctx const&) override {
        // Output is added to what the buffers hold, and note number and velocity play no part: two
        // held notes at 0.25 add 0.5.
        float const v = static_cast<float>(held_) * level_;
        for (int i = 0; i < n; ++i) {
            L[i] += v;
            R[i] += v;
        }
    }
    void noteOn(int, float) override {
        ++held_;
        if (ToneLog* l = toneLog())
            ++l->noteOns;
    }
    void noteOff(int) override {
        // A stray note-off can't push the count below zero, but it is still logged.
        held_ = std::max(0, held_ - 1);
        if (ToneLog* l = toneLog())
            ++l->noteOffs;
    }
    void allNotesOff() override {
        held_ = 0;
        if (ToneLog* l = toneLog())
            ++l->allOffs;
    }
    double tail() const override { return 0.0; }

private:
    int held_ = 0;
    float level_ = 0.25f;
};

// Lists "test.tone" among the instruments for the life of the object.
class ToneInstrument {
public:
    static constexpr char const* kId = "test.tone";

    ToneInstrument() : listed_(record(), ListedPlugin::List::Instruments) { toneLog() = &log; }
    // The pointer is cleared before the members go, so an instance destroyed after this point
    // isn't counted.
    ~ToneInstrument() { toneLog() = nullptr; }
    ToneInstrument(ToneInstrument const&) = delete;
    ToneInstrument& operator=(ToneInstrument const&) = delete;

    ToneLog log;

private:
    static fx::EffectDef const& def() {
        static fx::EffectDef const d = [] {
            fx::EffectDef e;
            e.id = kId;
            e.name = "Tone";
            e.params.push_back(fx::number("Level", 0.0f, 1.0f, 0.25f, [](float v) { return std::to_string(v); }));
            e.params.back().smooth = false;
            e.make = fx::dsp<ToneDsp>();
            fx::asInstrument(e);
            return e;
        }();
        return d;
    }
    static fx::BuiltinDescriptor& descriptor() {
        static fx::BuiltinDescriptor d;
        // The static initializer runs describe once, on first use, and fills d in place, so the
        // address handed out stays the same.
        static bool const once = (fx::describe(def(), d), true);
        (void)once;
        return d;
    }
    static clap_plugin_factory_t const* factory() {
        static clap_plugin_factory_t const f{
            [](clap_plugin_factory_t const*) -> std::uint32_t { return 1; },
            [](clap_plugin_factory_t const*, std::uint32_t i) -> clap_plugin_descriptor_t const* {
                return i == 0 ? &descriptor().desc : nullptr;
            },
            [](clap_plugin_factory_t const*, clap_host_t const* host, char const* id) -> clap_plugin_t const* {
                // Ids are compared by content, since the host may pass its own copy of the string;
                // an unknown id gets null.
                if (std::string(id) != kId)
                    return nullptr;
                return fx::createPlugin(def(), &descriptor().desc, host);
            },
        };
        return &f;
    }
    static FxPlugin record() {
        FxPlugin p;
        p.id = kId;
        p.name = "Tone";
        p.instrument = true;
        p.factory = factory();
        // Id, range and default repeat those of the parameter in def(), so change both together.
        FxParam level;
        level.id = 0;
        level.name = "Level";
        level.min = 0.0;
        level.max = 1.0;
        level.def = 0.25;
        p.params.push_back(level);
        return p;
    }

    // Declared after log, so it is destroyed first and the instrument is unlisted while the log
    // still exists.
    ListedPlugin listed_;
};

}  // namespace orvl::test
