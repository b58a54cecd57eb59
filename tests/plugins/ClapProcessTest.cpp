/*
 * Tests how the host runs sample process plug-ins: settings go in as parameter events, audio and a
 * range follow, and results come back through the emit and moved calls. Two fakes stand in for
 * plug-ins, one that records what it was given and one that emits a planned list of results. Both
 * are handed out by a factory that returns gProcessPlugin, so that pointer has to be set before
 * ClapProcess::create. The last test runs the real built-in processes from the catalogue. The
 * record's user count has to return to zero once a process is released.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "plugins/ClapProcess.h"
#include "plugins/FxCatalog.h"
#include "plugins/FxSlots.h"
#include "clap/OrvlExtensions.h"

using namespace orvl;

namespace {

// A process plug-in that answers from plain data and records what it was given.
struct FakeProcess {
    clap_plugin_t plugin{};
    std::uint32_t flags = 0;
    double suggestion = 0;
    bool answer = true;
    bool emitOne = true;
    std::vector<double> flushed;
    // Started at 99 because some cases expect 0, and a run that never reached the plug-in must not
    // pass as one of them.
    std::uint64_t seenStart = 99, seenEnd = 99, seenFrames = 99;
    int destroys = 0;

    // plugin_data points at this very object, so a fake must not be copied or moved once it is
    // built.
    FakeProcess() {
        plugin.plugin_data = this;
        plugin.init = [](clap_plugin_t const*) { return true; };
        plugin.destroy = [](clap_plugin_t const* p) { ++of(p).destroys; };
        plugin.get_extension = ext;
    }
    static FakeProcess& of(clap_plugin_t const* p) { return *static_cast<FakeProcess*>(p->plugin_data); }
    // The tables are static because the host keeps using the pointers after this returns. All
    // fakes share them, so each callback finds its own object through of().
    static void const* ext(clap_plugin_t const*, char const* id) {
        static clap_plugin_params_t const params{
            nullptr, nullptr, nullptr, nullptr, nullptr,
            [](clap_plugin_t const* p, clap_input_events_t const* in, clap_output_events_t const*) {
                // Takes every event to be a parameter value and keeps the values in the order of
                // the list, which lets the test check the order too.
                for (std::uint32_t i = 0; i < in->size(in); ++i)
                    of(p).flushed.push_back(reinterpret_cast<clap_event_param_value_t const*>(in->get(in, i))->value);
            }};
        static orvl_plugin_sample_process_t const process{
            [](clap_plugin_t const* p, clap_id const*, double const*, uint32_t) { return of(p).flags; },
            [](clap_plugin_t const*, clap_id id, clap_id const*, double const*, uint32_t) { return id != 2; },
            [](clap_plugin_t const* p, clap_id, orvl_process_audio_t const*, double const* context, double* value) {
                *value = of(p).suggestion + context[0] * 0;
                return true;
            },
            [](clap_plugin_t const* p, orvl_process_audio_t const* audio, uint64_t start, uint64_t end,
               orvl_process_host_t const* host) {
                FakeProcess& self = of(p);
                self.seenStart = start;
                self.seenEnd = end;
                self.seenFrames = audio->frame_count;
                // Two frames of two channels, which is what the emit call announces.
                float const data[4] = {1, 2, 3, 4};
                if (self.emitOne)
                    host->emit(host, "rev", 44100, 2, 2, data);
                // Comes after emit, so the map has a result to belong to. The fourth number, 4,
                // and the final false are what the test finds again as newTo and shift.
                host->moved(host, 1, 2, 3, 4, false);
                return self.answer;
            }};
        if (!std::strcmp(id, CLAP_EXT_PARAMS))
            return &params;
        if (!std::strcmp(id, ORVL_EXT_SAMPLE_PROCESS))
            return &process;
        return nullptr;
    }
};

clap_plugin_t const* gProcessPlugin = nullptr;
clap_plugin_factory_t const kProcessFactory{
    [](clap_plugin_factory_t const*) { return 0u; },
    [](clap_plugin_factory_t const*, std::uint32_t) { return static_cast<clap_plugin_descriptor_t const*>(nullptr); },
    [](clap_plugin_factory_t const*, clap_host_t const*, char const*) { return gProcessPlugin; }};

// Marked as loaded and made, with the factory already in place, so no plug-in file is needed.
// Tempo has a range of its own for the clamping test, while the second parameter sets only an id
// and a default.
FxPlugin processRecord() {
    FxPlugin rec;
    rec.id = rec.name = "test.process";
    rec.process = true;
    rec.loaded = true;
    rec.made = true;
    rec.factory = &kProcessFactory;
    FxParam tempo;
    tempo.id = 1;
    tempo.name = "Tempo";
    tempo.min = 40;
    tempo.max = 300;
    tempo.def = 120;
    FxParam other;
    other.id = 2;
    other.def = 0.5;
    rec.params = {tempo, other};
    return rec;
}

SampleAudio stereo(std::size_t frames) {
    SampleAudio a;
    a.rate = 44100;
    a.channels = 2;
    // The samples of both channels share one vector, so it holds two floats per frame.
    a.data.assign(frames * 2, 0.25f);
    return a;
}

}  // namespace

TEST(ClapProcess, SettingsAreFlushedAndTheRangeIsKeptInsideTheSample) {
    FakeProcess proc;
    gProcessPlugin = &proc.plugin;
    FxPlugin rec = processRecord();
    FxSlot slot;
    // Only parameter 1 is set. Parameter 2 still has to be flushed, with its default, giving 90
    // and 0.5.
    slot.set(1, 90);
    auto p = ClapProcess::create(rec, slot);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(rec.users.load(), 1);
    EXPECT_EQ(proc.flushed, (std::vector<double>{90, 0.5}));

    struct Case {
        std::uint64_t start, end;
        std::size_t frames;
        std::uint16_t channels;
        std::uint64_t wantStart, wantEnd, wantFrames;
    };
    // The end is first cut to the sample, 5000 to 1000, and the start then to the end, so the
    // plug-in never sees a range outside the audio or running backwards.
    Case const cases[] = {
        {0, 600, 1000, 2, 0, 600, 1000},
        {1000, 500, 1000, 2, 500, 500, 1000},  // start lowered to the end
        {10, 5000, 1000, 2, 10, 1000, 1000},
        {0, 100, 1000, 0, 0, 0, 0},            // no channels: no frames
    };
    for (Case const& c : cases) {
        SampleAudio audio = stereo(c.frames);
        // The samples stay in place when the channel count becomes 0, so the frame count can't
        // come from dividing by it.
        audio.channels = c.channels;
        // Three old entries go in and one comes out, which shows that run clears the vector
        // instead of appending.
        std::vector<ProcessResult> out(3);
        // The empty last argument is the callback that the built-in test fills in. A run has to
        // work without it.
        EXPECT_TRUE(p->run(audio, c.start, c.end, out, {}));
        EXPECT_EQ(proc.seenStart, c.wantStart);
        EXPECT_EQ(proc.seenEnd, c.wantEnd);
        EXPECT_EQ(proc.seenFrames, c.wantFrames);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].name, "rev");
        EXPECT_EQ(out[0].audio.data, (std::vector<float>{1, 2, 3, 4}));
        EXPECT_TRUE(out[0].hasMap);
        EXPECT_EQ(out[0].map.newTo, 4u);
        EXPECT_FALSE(out[0].map.shift);
    }
    proc.emitOne = false;  // true without a result is a failure
    std::vector<ProcessResult> out;
    EXPECT_FALSE(p->run(stereo(10), 0, 10, out, {}));
    // Releasing the process is what destroys the plug-in and gives back the record's user, so both
    // counts are checked after this.
    p.reset();
    EXPECT_EQ(proc.destroys, 1);
    EXPECT_EQ(rec.users.load(), 0);
}

TEST(ClapProcess, FlagsShownAndSuggestions) {
    FakeProcess proc;
    gProcessPlugin = &proc.plugin;
    FxPlugin rec = processRecord();
    rec.instance = &proc.plugin;  // the catalogue instance the questions go to
    FxSlot slot;
    proc.flags = ORVL_PROCESS_SEVERAL;
    // The expected flags are written as numbers, so a change to the bits behind the constants
    // shows up here.
    EXPECT_EQ(processFlags(rec, slot), 34u);
    proc.flags = ORVL_PROCESS_SAME_LENGTH;
    EXPECT_EQ(processFlags(rec, slot), 8u);
    EXPECT_TRUE(processParamShown(rec, 1, slot));
    EXPECT_FALSE(processParamShown(rec, 2, slot));
    // The fake suggests 400 for every parameter. Tempo stops at its maximum of 300, and the second
    // parameter ends at 1.0 although it is hidden.
    proc.suggestion = 400;
    processSuggest(rec, slot, stereo(4), 120, 0);
    EXPECT_EQ(rec.value(slot, 1), 300.0);  // clamped to the range
    EXPECT_EQ(rec.value(slot, 2), 1.0);
    rec.instance = nullptr;
}

// A process plug-in that hands the host a planned list of results and keeps
// the host's answers.
struct EmittingProcess {
    // One planned call of emit. With data false the host gets a null pointer for the samples.
    struct Emit {
        char const* suffix;
        std::uint32_t rate, channels;
        std::uint64_t frames;
        bool data;
    };
    clap_plugin_t plugin{};
    std::vector<Emit> plan;
    std::vector<bool> answers;
    // Bounds what an accepted plan may ask for, since the host reads frames * channels floats from
    // here. The largest one, eight channels of eight frames, needs all 64.
    std::vector<float> samples = std::vector<float>(64, 0.5f);

    EmittingProcess() {
        plugin.plugin_data = this;
        plugin.init = [](clap_plugin_t const*) { return true; };
        plugin.destroy = [](clap_plugin_t const*) {};
        plugin.get_extension = [](clap_plugin_t const*, char const* id) -> void const* {
            // Only the run call is filled in, and there is no params extension either, so creating
            // and running a process must not depend on the others.
            static orvl_plugin_sample_process_t const process{
                nullptr, nullptr, nullptr,
                [](clap_plugin_t const* p, orvl_process_audio_t const*, uint64_t, uint64_t, orvl_process_host_t const* host) {
                    auto& self = *static_cast<EmittingProcess*>(p->plugin_data);
                    // One refused result makes the whole run report failure, even when earlier
                    // ones were accepted.
                    bool all = true;
                    for (Emit const& e : self.plan) {
                        bool const ok = host->emit(host, e.suffix, e.rate, e.channels, e.frames,
                                                   e.data ? self.samples.data() : nullptr);
                        self.answers.push_back(ok);
                        all = all && ok;
                        if (!ok)
                            break;  // as the built-ins do: " R" is not offered after " L" was refused
                    }
                    return all;
                }};
            return !std::strcmp(id, ORVL_EXT_SAMPLE_PROCESS) ? &process : nullptr;
        };
    }
};

TEST(ClapProcess, TheHostRefusesResultsItCannotHold) {
    using Emit = EmittingProcess::Emit;
    // Each refusal has a single cause: nine channels of seven frames is 63 floats, which the
    // samples would cover, so only the channel count is at fault. The huge frame count times 2
    // channels times 4 bytes no longer fits in 64 bits, so the host can't rely on the product to
    // refuse it. A null suffix gives an empty name. In the last case " L" stays in the list
    // although the run as a whole fails.
    struct Case {
        char const* what;
        std::vector<Emit> plan;
        std::vector<bool> answers;
        std::vector<std::string> kept;
        bool ok;
    } const cases[] = {
        {"one result", {{"", 44100, 2, 8, true}}, {true}, {""}, true},
        {"eight channels", {{nullptr, 8000, 8, 8, true}}, {true}, {""}, true},
        {"no data", {{"", 44100, 2, 8, false}}, {false}, {}, false},
        {"no frames", {{"", 44100, 2, 0, true}}, {false}, {}, false},
        {"rate 0", {{"", 0, 2, 8, true}}, {false}, {}, false},
        {"no channels", {{"", 44100, 0, 8, true}}, {false}, {}, false},
        {"nine channels", {{"", 44100, 9, 7, true}}, {false}, {}, false},
        {"a frame count no memory holds", {{"", 44100, 2, ~0ull / 2, true}}, {false}, {}, false},
        {"left and right", {{" L", 44100, 1, 16, true}, {" R", 44100, 1, 16, true}}, {true, true}, {" L", " R"}, true},
        {"right refused", {{" L", 44100, 1, 16, true}, {" R", 44100, 1, 0, true}}, {true, false}, {" L"}, false},
    };
    for (Case const& c : cases) {
        EmittingProcess proc;
        proc.plan = c.plan;
        gProcessPlugin = &proc.plugin;
        FxPlugin rec = processRecord();
        FxSlot slot;
        auto p = ClapProcess::create(rec, slot);
        ASSERT_NE(p, nullptr);
        std::vector<ProcessResult> out;
        EXPECT_EQ(p->run(stereo(10), 0, 10, out, {}), c.ok) << c.what;
        EXPECT_EQ(proc.answers, c.answers) << c.what;
        std::vector<std::string> kept;
        for (ProcessResult const& r : out) {
            kept.push_back(r.name);
            // A kept result has to consist of whole frames, with no samples left over.
            EXPECT_EQ(r.audio.data.size(), r.audio.frames() * r.audio.channels) << c.what;
        }
        EXPECT_EQ(kept, c.kept) << c.what;
        p.reset();
    }
}

TEST(ClapProcess, BuiltinProcessesRunWithTheirOwnValues) {
    FxCatalog const& cat = FxCatalog::get();
    ASSERT_FALSE(cat.processes.empty());
    int ran = 0, builtins = 0;
    for (auto const& rec : cat.processes) {
        // The catalogue may also hold processes that aren't built in, and nothing is known here
        // about how those behave.
        if (!rec->builtin)
            continue;
        ++builtins;
        SCOPED_TRACE(rec->id);
        FxSlot slot = fxp::make(rec->id, false);
        auto p = ClapProcess::create(*rec, slot);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(rec->users.load(), 1);
        SampleAudio audio = stereo(4410);
        // A repeatable signal that isn't constant: sample 1 is 7919 % 200 = 119, which gives 0.595
        // - 0.5 = 0.095. 7919 shares no factor with 200, so all 200 levels between -0.5 and 0.495
        // occur before the pattern repeats.
        for (std::size_t i = 0; i < audio.data.size(); ++i)
            audio.data[i] = static_cast<float>((i * 7919) % 200) / 200.0f - 0.5f;
        std::vector<ProcessResult> out;
        bool const ok = p->run(audio, 0, 4410, out, [](float) { return true; });
        // Deleting the whole sample is the one refusal on this range.
        EXPECT_EQ(ok, rec->id != "orvelin.process.delete");
        if (ok) {
            ++ran;
            EXPECT_FALSE(out.empty());
            EXPECT_GT(out[0].audio.channels, 0u);
        }
        p.reset();
        // The records belong to the shared catalogue, so a user left behind would still be there
        // for later tests.
        EXPECT_EQ(rec->users.load(), 0);
    }
    // Has to be raised when a built-in process is added. All but the delete process succeed, so 16
    // of the 17 run.
    EXPECT_EQ(builtins, 17);
    EXPECT_EQ(ran, builtins - 1);
}
