// The built-in sample processes as CLAP plug-ins, driven through the CLAP
// structs and the sample-process extension.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "WrapperHarness.h"
#include "fx/ProcessPlugin.h"
#include "fx/Registry.h"

namespace orvl::fx {
namespace {

// Wraps a made-up sample process as a CLAP plug-in and checks what the wrapper does between the
// host and the process's own functions. Those functions note their arguments in this record, so a
// test can look at what was handed on as well as at what came back. Parameter values enter through
// flush and reach the process in run, while the audio callback leaves values and buffers alone.
// The last test walks the factory over the real registry instead.
struct Seen {
    std::uint64_t start = 0, end = 0, frames = 0;
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::vector<float> values;
    int runs = 0;
    double tempos[2] = {};
};

// The functions capture the seen pointer, so the record must outlive the definition. Without
// functions the definition has parameters only, which shows the wrapper's fallbacks: flags 0, each
// parameter shown, no suggestion and a refused run.
ProcessDef testProcess(Seen* seen, bool withFunctions = true) {
    ProcessDef d;
    d.id = "orvelin.process.test";
    d.name = "Test";
    d.scope = "START to END";
    d.sortOrder = 3;
    d.params = {choice("MODE", {"Sum", "Left", "Right", "Split"}), integer("AMOUNT", -24.0f, 24.0f, 0.0f),
                hz("RATE", 2000.0f, 96000.0f, 44100.0f), ms("LENGTH", 10.0f, 30000.0f, 100.0f)};
    if (!withFunctions)
        return d;
    // The exact comparison with 3 works because the wrapper rounds choice values before it calls
    // this.
    d.flags = [](float const* v) { return v[0] == 3.0f ? 35u : 1u; };
    // In mode 0 each parameter but number 3 is shown; in the other modes only number 3 is. For
    // example, mode 1 with i = 1 gives false != false, so it is hidden.
    d.paramShown = [](int i, float const* v) { return (v[0] == 0.0f) != (i == 3); };
    d.suggest = [seen](int i, SampleAudio const& s, double const* tempos, float& value) {
        // Noted before the index is checked, so a declined call leaves its trace too.
        seen->rate = s.rate;
        seen->channels = s.channels;
        seen->frames = s.frames();
        seen->tempos[0] = tempos[0];
        seen->tempos[1] = tempos[1];
        if (i != 2)
            return false;
        // Handed back unclamped, since keeping it in range is the wrapper's part.
        value = static_cast<float>(s.rate);
        return true;
    };
    d.run = [seen](ProcessRequest const& r, ProcessHost const* host) {
        seen->runs++;
        seen->start = r.start;
        seen->end = r.end;
        seen->frames = r.audio->frames();
        seen->channels = r.audio->channels;
        seen->rate = r.audio->rate;
        // The four values are copied out so that the record does not hold on to the request's
        // pointer after the call.
        seen->values.assign(r.values, r.values + 4);
        std::vector<float> out(r.audio->data.begin(), r.audio->data.end());
        // Only reached after the notes above, so a run without audio counts as called and yet
        // fails.
        if (out.empty())
            return false;
        return host->emit(host, nullptr, r.audio->rate, r.audio->channels, r.audio->frames(), out.data());
    };
    return d;
}

// Seen comes first because def captures its address, and def comes before the instance built from
// it; reordering these members would break the construction.
struct Fixture {
    Seen seen;
    ProcessDef def;
    test::Instance instance;
    clap_plugin_t const* plugin = instance.plugin();
    orvl_plugin_sample_process_t const* sp = instance.ext<orvl_plugin_sample_process_t>(ORVL_EXT_SAMPLE_PROCESS);

    explicit Fixture(bool withFunctions = true) : def(testProcess(&seen, withFunctions)), instance(def) {
        EXPECT_TRUE(instance.initOk());
    }
};

TEST(ProcessPlugin, Descriptor) {
    Fixture f;
    clap_plugin_descriptor_t const& d = *f.plugin->desc;
    EXPECT_STREQ(d.id, "orvelin.process.test");
    EXPECT_STREQ(d.name, "Test");
    EXPECT_STREQ(d.vendor, "Orvelin");
    EXPECT_STREQ(d.version, "1.0.0");
    EXPECT_STREQ(d.description, "START to END");
    EXPECT_STREQ(d.manual_url, "");
    EXPECT_STREQ(d.features[0], "orvelin-sample-process");
    // CLAP feature lists end with a null pointer, so this also proves that there is exactly one
    // feature.
    EXPECT_EQ(d.features[1], nullptr);
    EXPECT_EQ(d.clap_version.revision, 6u);
}

TEST(ProcessPlugin, OffersOnlyParamsHintsAndTheProcess) {
    Fixture f;
    for (char const* id : {CLAP_EXT_PARAMS, ORVL_EXT_PARAM_HINTS, ORVL_EXT_SAMPLE_PROCESS})
        EXPECT_NE(th_ext(f.plugin, id), nullptr) << id;
    // A null answer is how a CLAP host learns that an extension is not offered.
    for (char const* id : {CLAP_EXT_STATE, CLAP_EXT_AUDIO_PORTS, CLAP_EXT_TAIL, CLAP_EXT_NOTE_PORTS, ORVL_EXT_SCREEN})
        EXPECT_EQ(th_ext(f.plugin, id), nullptr) << id;
    auto const* hints = static_cast<orvl_plugin_param_hints_t const*>(th_ext(f.plugin, ORVL_EXT_PARAM_HINTS));
    char buf[16];
    EXPECT_FALSE(hints->summary(f.plugin, nullptr, nullptr, 0, buf, sizeof buf));
    EXPECT_EQ(hints->curve(f.plugin, 2), unsigned(ORVL_CURVE_LOG));
    EXPECT_EQ(hints->step(f.plugin, 2, true), 0.0);
}

TEST(ProcessPlugin, ParameterFlagsByKind) {
    Fixture f;
    auto const* params = static_cast<clap_plugin_params_t const*>(th_ext(f.plugin, CLAP_EXT_PARAMS));
    // Only the choice is an enum, and the whole-number parameter is stepped. The exact comparison
    // also proves that none is marked as automatable.
    std::uint32_t const flags[] = {CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM, CLAP_PARAM_IS_STEPPED, 0, 0};
    for (std::uint32_t i = 0; i < 4; ++i) {
        clap_param_info_t info;
        ASSERT_TRUE(params->get_info(f.plugin, i, &info));
        EXPECT_EQ(info.flags, flags[i]) << i;
    }
    clap_param_info_t info;
    EXPECT_FALSE(params->get_info(f.plugin, 4, &info));
}

TEST(ProcessPlugin, FlushSetsValuesDirectly) {
    Fixture f;
    auto const* params = static_cast<clap_plugin_params_t const*>(th_ext(f.plugin, CLAP_EXT_PARAMS));
    th_events ev;
    th_events_init(&ev);
    th_events_param(&ev, 0, 1, 30.0);
    th_events_param(&ev, 0, 3, 1500.0);
    // No parameter has id 8; the event is passed over and the others still apply. AMOUNT 30 ends
    // up at its upper limit of 24.
    th_events_param(&ev, 0, 8, 1.0);
    params->flush(f.plugin, &ev.list, nullptr);
    double v = 0;
    params->get_value(f.plugin, 1, &v);
    EXPECT_EQ(v, 24.0);
    params->get_value(f.plugin, 3, &v);
    EXPECT_EQ(v, 1500.0);
    EXPECT_FALSE(params->get_value(f.plugin, 8, &v));
    char buf[32];
    ASSERT_TRUE(params->value_to_text(f.plugin, 3, 1500.0, buf, sizeof buf));
    EXPECT_STREQ(buf, "1.50 s");
    // The text is in seconds but the value in milliseconds, so reading it must scale back: 1.50 s
    // becomes 1500.
    ASSERT_TRUE(params->text_to_value(f.plugin, 3, "1.50 s", &v));
    EXPECT_EQ(v, 1500.0);
    ASSERT_TRUE(params->text_to_value(f.plugin, 0, "Split", &v));
    EXPECT_EQ(v, 3.0);
}

TEST(ProcessPlugin, ProcessSleepsAndLeavesTheBuffersAlone) {
    Fixture f;
    EXPECT_TRUE(f.plugin->activate(f.plugin, 44100, 1, 1024));
    std::vector<float> l(64, 0.5f), r(64, -0.5f);
    float* ch[2] = {l.data(), r.data()};
    th_events ev;
    th_events_init(&ev);
    th_events_param(&ev, 0, 1, 5.0);
    th_block b{};
    b.frames = 64;
    b.out = ch;
    b.out_channels = 2;
    // Input and output are the same memory, as in a host that processes in place, so any write
    // would show in l and r.
    b.in = ch;
    b.in_channels = 2;
    b.events = &ev;
    EXPECT_EQ(th_process(f.plugin, &b), CLAP_PROCESS_SLEEP);
    EXPECT_EQ(l[0], 0.5f);
    EXPECT_EQ(r[63], -0.5f);
    // Starts at -1 so that the 0 below must have come from get_value.
    double v = -1;
    static_cast<clap_plugin_params_t const*>(th_ext(f.plugin, CLAP_EXT_PARAMS))->get_value(f.plugin, 1, &v);
    EXPECT_EQ(v, 0.0) << "process is not a way to set values";
}

TEST(ProcessPlugin, FlagsAndShownSeeFullValueLists) {
    Fixture f;
    // The host may pass only some ids. The wrapper fills in the others, so the functions can index
    // all four parameters.
    clap_id const ids[] = {0, 9};
    double const split[] = {2.6, 1.0};
    EXPECT_EQ(f.sp->flags(f.plugin, ids, split, 2), 35u) << "2.6 rounds to Split; id 9 is ignored";
    EXPECT_EQ(f.sp->flags(f.plugin, nullptr, nullptr, 0), 1u);
    double const left[] = {1.0};
    // Mode 1 hides AMOUNT and shows LENGTH; with no list at all the mode is 0 and AMOUNT is shown.
    EXPECT_FALSE(f.sp->param_shown(f.plugin, 1, ids, left, 1));
    EXPECT_TRUE(f.sp->param_shown(f.plugin, 3, ids, left, 1));
    EXPECT_TRUE(f.sp->param_shown(f.plugin, 1, nullptr, nullptr, 0));

    Fixture bare(false);
    EXPECT_EQ(bare.sp->flags(bare.plugin, ids, split, 2), 0u);
    EXPECT_TRUE(bare.sp->param_shown(bare.plugin, 1, ids, left, 1));
}

TEST(ProcessPlugin, Suggest) {
    Fixture f;
    float const data[4] = {0, 0, 0, 0};
    orvl_process_audio_t audio{150000, 2, 2, data};
    double const tempos[2] = {90.0, 100.0};
    double v = -1;
    ASSERT_TRUE(f.sp->suggest(f.plugin, 2, &audio, tempos, &v));
    // The process proposes the sample's own rate, 150000, and the wrapper cuts it to the top of
    // RATE's range.
    EXPECT_EQ(v, 96000.0) << "clamped to the range";
    EXPECT_EQ(f.seen.frames, 0u) << "the sample carries its rate and channels only";
    EXPECT_EQ(f.seen.channels, 2u);
    EXPECT_EQ(f.seen.tempos[1], 100.0);
    // Without tempos the process still gets two numbers, 120 and 0, and need not check for null.
    ASSERT_TRUE(f.sp->suggest(f.plugin, 2, &audio, nullptr, &v));
    EXPECT_EQ(f.seen.tempos[0], 120.0);
    EXPECT_EQ(f.seen.tempos[1], 0.0);
    // Set once for all the refusals below, each of which must leave it untouched; 4 is one past
    // the last parameter.
    v = -1;
    EXPECT_FALSE(f.sp->suggest(f.plugin, 1, &audio, tempos, &v));
    EXPECT_EQ(v, -1) << "no proposal leaves the value alone";
    EXPECT_FALSE(f.sp->suggest(f.plugin, 4, &audio, tempos, &v));
    EXPECT_FALSE(f.sp->suggest(f.plugin, 2, nullptr, tempos, &v));
    Fixture bare(false);
    EXPECT_FALSE(bare.sp->suggest(bare.plugin, 2, &audio, tempos, &v));
    EXPECT_EQ(v, -1);
}

TEST(ProcessPlugin, RunLimitsTheRangeAndCopiesTheAudio) {
    struct Case {
        // The end is cut to the sample's length first and the start then to the end. So 100 to 50
        // becomes 50 to 50, and 2000 to 3000 becomes 1000 to 1000. An empty range is still run.
        std::uint64_t start, end, wantStart, wantEnd;
    } const cases[] = {{100, 50, 50, 50}, {100, 5000, 100, 1000}, {0, 1000, 0, 1000}, {2000, 3000, 1000, 1000}};
    // Two channels of 1000 frames make 2000 floats.
    std::vector<float> audio(2000, 0.25f);
    orvl_process_audio_t in{48000, 2, 1000, audio.data()};
    for (Case const& c : cases) {
        Fixture f;
        th_process_host host;
        th_process_host_init(&host);
        ASSERT_TRUE(f.sp->run(f.plugin, &in, c.start, c.end, &host.host));
        EXPECT_EQ(f.seen.start, c.wantStart);
        EXPECT_EQ(f.seen.end, c.wantEnd);
        // The process gets the whole sample, not just the range, whatever start and end are.
        EXPECT_EQ(f.seen.frames, 1000u);
        EXPECT_EQ(f.seen.rate, 48000u);
        ASSERT_EQ(host.results, 1);
        EXPECT_STREQ(host.suffix[0], "");
    }
}

TEST(ProcessPlugin, RunUsesTheInstanceValues) {
    Fixture f;
    th_events ev;
    th_events_init(&ev);
    th_events_param(&ev, 0, 0, 3.0);
    th_events_param(&ev, 0, 2, 22050.0);
    static_cast<clap_plugin_params_t const*>(th_ext(f.plugin, CLAP_EXT_PARAMS))->flush(f.plugin, &ev.list, nullptr);
    std::vector<float> audio(10, 0.1f);
    orvl_process_audio_t in{44100, 1, 10, audio.data()};
    th_process_host host;
    th_process_host_init(&host);
    ASSERT_TRUE(f.sp->run(f.plugin, &in, 0, 10, &host.host));
    // MODE and RATE come from the flush, AMOUNT and LENGTH from their defaults.
    EXPECT_EQ(f.seen.values, (std::vector<float>{3.0f, 0.0f, 22050.0f, 100.0f}));
}

TEST(ProcessPlugin, RunRefusesMissingOrOversizedInput) {
    Fixture f;
    std::vector<float> audio(10, 0.1f);
    orvl_process_audio_t in{44100, 1, 10, audio.data()};
    orvl_process_audio_t noData{44100, 1, 10, nullptr};
    // Channels times frames is close to 2 to the power of 80, far beyond 64 bits. The size has to
    // be checked without trusting a wrapped product, or a small copy could pass for the whole.
    orvl_process_audio_t huge{44100, 0xFFFFFFFFu, 0xFFFFFFFFFFFFull, audio.data()};
    th_process_host host;
    th_process_host_init(&host);
    EXPECT_FALSE(f.sp->run(f.plugin, nullptr, 0, 10, &host.host));
    EXPECT_FALSE(f.sp->run(f.plugin, &in, 0, 10, nullptr));
    EXPECT_FALSE(f.sp->run(f.plugin, &noData, 0, 10, &host.host));
    EXPECT_FALSE(f.sp->run(f.plugin, &huge, 0, 10, &host.host));
    // Each refusal above comes before the process is called.
    EXPECT_EQ(f.seen.runs, 0);
    Fixture bare(false);
    EXPECT_FALSE(bare.sp->run(bare.plugin, &in, 0, 10, &host.host));
    EXPECT_EQ(host.results, 0);
}

TEST(ProcessPlugin, NoChannelsMeansAnEmptyRange) {
    Fixture f;
    // With no channels there are no samples, so null data is accepted here, unlike in the case
    // with one channel. The 100 frames count as none, which pulls the range 10 to 50 down to 0 to
    // 0.
    orvl_process_audio_t in{44100, 0, 100, nullptr};
    th_process_host host;
    th_process_host_init(&host);
    // The process is called and declines because it finds no audio; the wrapper passes that answer
    // on.
    EXPECT_FALSE(f.sp->run(f.plugin, &in, 10, 50, &host.host));
    EXPECT_EQ(f.seen.runs, 1);
    EXPECT_EQ(f.seen.start, 0u);
    EXPECT_EQ(f.seen.end, 0u);
}

TEST(ProcessPlugin, FactoryOverTheRegistry) {
    clap_plugin_factory_t const* factory = builtinProcessFactory();
    auto const& defs = builtinProcesses();
    ASSERT_EQ(factory->get_plugin_count(factory), defs.size());
    // The count itself is the first index out of range and gives null.
    EXPECT_EQ(factory->get_plugin_descriptor(factory, static_cast<std::uint32_t>(defs.size())), nullptr);
    th_host host;
    th_host_init(&host, 1);
    EXPECT_EQ(factory->create_plugin(factory, &host.host, "orvelin.process.nothing"), nullptr);
    for (std::uint32_t i = 0; i < defs.size(); ++i) {
        clap_plugin_descriptor_t const* d = factory->get_plugin_descriptor(factory, i);
        EXPECT_EQ(d->id, defs[i]->id);
        clap_plugin_t const* p = factory->create_plugin(factory, &host.host, d->id);
        ASSERT_NE(p, nullptr);
        // The instance points to the very descriptor that the factory lists, not to a copy.
        EXPECT_EQ(p->desc, d);
        p->destroy(p);
        th_host old;
        th_host_init(&old, 0);
        // A host set up with 0 is turned away for the same id that has just worked with 1.
        EXPECT_EQ(factory->create_plugin(factory, &old.host, d->id), nullptr);
    }
}

}  // namespace
}  // namespace orvl::fx
