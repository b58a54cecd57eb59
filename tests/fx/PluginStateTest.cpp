// The built-ins' "ORVL1" state text through clap.state.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "ClapTestHost.h"
#include "RecordingDsp.h"
#include "fx/PluginState.h"

namespace orvl::fx::test {
namespace {

EffectDef threeParams(Log* log) {
    EffectDef d;
    d.id = "test.state";
    d.params = {db("GAIN", -24.0f, 24.0f, -24.0f), pan("PAN"), pct("MIX", 0.0f, 100.0f, 100.0f)};
    d.make = recording(log, 3);
    return d;
}

struct Fixture {
    Log log;
    EffectDef def = threeParams(&log);
    Instance fx{def};
    clap_plugin_state_t const* state = fx.ext<clap_plugin_state_t>(CLAP_EXT_STATE);
    clap_plugin_params_t const* params = fx.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);

    double value(clap_id id) const {
        double v = -999;
        params->get_value(fx.plugin(), id, &v);
        return v;
    }
    void setValue(clap_id id, double v) {
        th_events ev;
        th_events_init(&ev);
        th_events_param(&ev, 0, id, v);
        params->flush(fx.plugin(), &ev.list, nullptr);
    }
    bool load(char const* text, std::uint64_t chunk = 0) {
        th_stream s;
        th_stream_init(&s);
        th_stream_set(&s, text);
        s.chunk = chunk;
        return state->load(fx.plugin(), &s.in);
    }
    std::string save(std::uint64_t chunk = 0) {
        th_stream s;
        th_stream_init(&s);
        s.chunk = chunk;
        EXPECT_TRUE(state->save(fx.plugin(), &s.out));
        return std::string(s.data, s.size);
    }
};

TEST(PluginState, SavesEveryTargetValueAsALine) {
    Fixture f;
    EXPECT_EQ(f.save(), "ORVL1\n0 -24\n1 0\n2 100\n");
    EXPECT_EQ(f.save(3), "ORVL1\n0 -24\n1 0\n2 100\n") << "a stream that takes a few bytes at a time";
    EffectDef empty;
    EXPECT_EQ(stateText(empty, {}), "ORVL1\n");
}

TEST(PluginState, NineSignificantDigits) {
    EffectDef d;
    d.params.assign(5, number("X", -1e9f, 1e9f, 0.0f, nullptr));
    EXPECT_EQ(stateText(d, {0.5f, 0.1f, 12345.678f, 1e-10f, -24.0f}),
              "ORVL1\n0 0.5\n1 0.100000001\n2 12345.6777\n3 1.00000001e-10\n4 -24\n");
}

TEST(PluginState, RefusingStreamFailsTheSave) {
    Fixture f;
    th_stream s;
    th_stream_init(&s);
    s.chunk = 4;
    s.fail_after = 2;
    EXPECT_FALSE(f.state->save(f.fx.plugin(), &s.out));
}

TEST(PluginState, Loads) {
    struct Case {
        char const* text;
        bool ok;
        double p0, p1, p2;
    } const cases[] = {
        {"ORVL1\n", true, 3, 0.5, 50},  // changes nothing
        {"ORVL1\n0 5\n9 1\n1 0.25\n", true, 5, 0.25, 50},
        {"ORVL1\n0 999\n", true, 24, 0.5, 50},
        {"ORVL1\n0 1\n1 x\n2 3\n", true, 1, 0.5, 50},
        {"ORVL1 1 -0.75 0 2 0 4", true, 4, -0.75, 50},  // any order, no line breaks, later wins
        {"ORVL1\n2 nan\n0 1\n", true, 3, 0.5, 50},
        {"ORVL1\n-1 5\n0 1\n", true, 3, 0.5, 50},
        {"ORVL1\n0 7.5abc\n", true, 3, 0.5, 50},
        {"ORVL1\n0\n", true, 3, 0.5, 50},
        {"ORVL2\n0 5\n", false, 3, 0.5, 50},
        {"ORVL10 5\n", false, 3, 0.5, 50},
        {"", false, 3, 0.5, 50},
        {"  \n", false, 3, 0.5, 50},
    };
    for (Case const& c : cases) {
        Fixture f;
        f.setValue(0, 3);
        f.setValue(1, 0.5);
        f.setValue(2, 50);
        EXPECT_EQ(f.load(c.text), c.ok) << c.text;
        EXPECT_EQ(f.value(0), c.p0) << c.text;
        EXPECT_EQ(f.value(1), c.p1) << c.text;
        EXPECT_EQ(f.value(2), c.p2) << c.text;
    }
}

TEST(PluginState, ChoiceValuesAreRounded) {
    Log log;
    EffectDef d;
    d.params = {choice("MODE", {"a", "b", "c", "d", "e"})};
    d.make = recording(&log, 1);
    Instance fx(d);
    th_stream s;
    th_stream_init(&s);
    th_stream_set(&s, "ORVL1\n0 2.6\n");
    ASSERT_TRUE(fx.ext<clap_plugin_state_t>(CLAP_EXT_STATE)->load(fx.plugin(), &s.in));
    double v = 0;
    fx.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS)->get_value(fx.plugin(), 0, &v);
    EXPECT_EQ(v, 3.0);
}

TEST(PluginState, StreamErrorChangesNothing) {
    Fixture f;
    th_stream s;
    th_stream_init(&s);
    th_stream_set(&s, "ORVL1\n0 5\n1 0.25\n2 10\n");
    s.chunk = 8;
    s.fail_after = 2;
    EXPECT_FALSE(f.state->load(f.fx.plugin(), &s.in));
    EXPECT_EQ(f.value(0), -24.0);
    EXPECT_EQ(f.value(2), 100.0);
}

TEST(PluginState, ReadsInChunks) {
    Fixture f;
    EXPECT_TRUE(f.load("ORVL1\n0 5\n1 0.25\n2 10\n", 1));
    EXPECT_EQ(f.value(0), 5.0);
    EXPECT_EQ(f.value(2), 10.0);
}

TEST(PluginState, RoundTripIsBitExact) {
    std::mt19937 rng(7);
    Log log;
    EffectDef d;
    for (int i = 0; i < 40; ++i)
        d.params.push_back(number("X", -1e6f, 1e6f, 0.0f, nullptr));
    d.params.push_back(db("G", -24.0f, 24.0f, 0.0f));
    d.make = recording(&log, 4);
    for (int round = 0; round < 20; ++round) {
        Instance a(d), b(d);
        auto const* params = a.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
        th_events ev;
        th_events_init(&ev);
        std::uniform_real_distribution<double> exponent(-30.0, 6.0);
        for (clap_id i = 0; i < 41; ++i) {
            double v = std::pow(10.0, exponent(rng)) * (rng() % 2 ? 1 : -1);
            if (i == 40)
                v = std::uniform_real_distribution<double>(-24, 24)(rng);
            th_events_param(&ev, 0, i, static_cast<float>(v));
        }
        params->flush(a.plugin(), &ev.list, nullptr);
        th_stream s;
        th_stream_init(&s);
        ASSERT_TRUE(a.ext<clap_plugin_state_t>(CLAP_EXT_STATE)->save(a.plugin(), &s.out));
        ASSERT_TRUE(b.ext<clap_plugin_state_t>(CLAP_EXT_STATE)->load(b.plugin(), &s.in));
        for (clap_id i = 0; i < 41; ++i) {
            double va = 0, vb = 0;
            params->get_value(a.plugin(), i, &va);
            b.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS)->get_value(b.plugin(), i, &vb);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(va)),
                      std::bit_cast<std::uint32_t>(static_cast<float>(vb)))
                << i << ": " << va;
        }
    }
}

TEST(PluginState, LoadedValuesJumpInsteadOfGliding) {
    Fixture f;
    Stereo s(64);
    th_block b{};
    b.frames = 64;
    b.out = s.ch;
    b.out_channels = 2;
    th_process(f.fx.plugin(), &b);
    ASSERT_TRUE(f.load("ORVL1\n0 12\n"));
    f.log.calls.clear();
    th_process(f.fx.plugin(), &b);
    ASSERT_EQ(f.log.calls.size(), 2u);
    EXPECT_EQ(f.log.calls[0].values[0], 12.0f);

    // Even a text that sets nothing makes the next change jump.
    ASSERT_TRUE(f.load("ORVL1\n"));
    f.setValue(0, -12);
    f.log.calls.clear();
    th_process(f.fx.plugin(), &b);
    ASSERT_EQ(f.log.calls.size(), 2u);
    EXPECT_EQ(f.log.calls[0].values[0], -12.0f);
}

}  // namespace
}  // namespace orvl::fx::test
