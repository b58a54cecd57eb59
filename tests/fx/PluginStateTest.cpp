// The built-ins' "ORVL1" state text through clap.state.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "RecordingDsp.h"
#include "WrapperHarness.h"
#include "fx/PluginState.h"

namespace orvl::fx::test {
namespace {

// Checks the text form of an effect's values, both by calling stateText directly and by saving and
// loading through the CLAP state streams. The effects are wrapped around a processor that only
// logs its calls. The load tests therefore have two things to compare: the value the host reads
// back at once, and the value the processor receives in its set call when the next block runs.
EffectDef threeParams(Log* log) {
    EffectDef d;
    d.id = "test.state";
    d.params = {db("GAIN", -24.0f, 24.0f, -24.0f), pan("PAN"), pct("MIX", 0.0f, 100.0f, 100.0f)};
    d.make = recording(log, 3);
    return d;
}

// The member order matters: def hands out a pointer to log, fx is built from def, and state is
// asked of fx. Destruction runs the other way, so the instance goes before the log.
struct Fixture {
    Log log;
    EffectDef def = threeParams(&log);
    Instance fx{def};
    clap_plugin_state_t const* state = fx.ext<clap_plugin_state_t>(CLAP_EXT_STATE);
};

TEST(PluginState, SavesEveryTargetValueAsALine) {
    Fixture f;
    EXPECT_EQ(f.fx.save(), "ORVL1\n0 -24\n1 0\n2 100\n");
    // The text is 22 bytes long, so at three bytes a write the save has to go on from where each
    // short write stopped, at least eight times.
    EXPECT_EQ(f.fx.save(3), "ORVL1\n0 -24\n1 0\n2 100\n") << "a stream that takes a few bytes at a time";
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
    // The stream gives out before all 22 bytes are written, and a text cut short must count as a
    // failed save.
    s.fail_after = 2;
    EXPECT_FALSE(f.state->save(f.fx.plugin(), &s.out));
}

// Only a wrong or absent header fails a load. After it, index and value pairs are taken in turn:
// an unknown index such as 9 is skipped, and 999 is clamped to 24. The first malformed index or
// value ends the reading, but the pairs before it stay and the load still succeeds.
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
        // These values differ from the defaults -24, 0 and 100, so a parameter left alone can be
        // told from one that was reset.
        f.fx.setValue(0, 3);
        f.fx.setValue(1, 0.5);
        f.fx.setValue(2, 50);
        EXPECT_EQ(f.fx.load(c.text), c.ok) << c.text;
        EXPECT_EQ(f.fx.value(0), c.p0) << c.text;
        EXPECT_EQ(f.fx.value(1), c.p1) << c.text;
        EXPECT_EQ(f.fx.value(2), c.p2) << c.text;
    }
}

TEST(PluginState, ChoiceValuesAreRounded) {
    Log log;
    EffectDef d;
    d.params = {choice("MODE", {"a", "b", "c", "d", "e"})};
    d.make = recording(&log, 1);
    Instance fx(d);
    ASSERT_TRUE(fx.load("ORVL1\n0 2.6\n"));
    EXPECT_EQ(fx.value(0), 3.0);
}

// Nothing is applied until the stream has been read without error: GAIN keeps its default although
// its pair comes first in the text.
TEST(PluginState, StreamErrorChangesNothing) {
    Fixture f;
    th_stream s;
    th_stream_init(&s);
    th_stream_set(&s, "ORVL1\n0 5\n1 0.25\n2 10\n");
    s.chunk = 8;
    s.fail_after = 2;
    EXPECT_FALSE(f.state->load(f.fx.plugin(), &s.in));
    EXPECT_EQ(f.fx.value(0), -24.0);
    EXPECT_EQ(f.fx.value(2), 100.0);
}

TEST(PluginState, ReadsInChunks) {
    Fixture f;
    // One byte per read splits numbers such as 0.25 across reads, so the pieces must be joined
    // before parsing.
    EXPECT_TRUE(f.fx.load("ORVL1\n0 5\n1 0.25\n2 10\n", 1));
    EXPECT_EQ(f.fx.value(0), 5.0);
    EXPECT_EQ(f.fx.value(2), 10.0);
}

TEST(PluginState, RoundTripIsBitExact) {
    // The fixed seed gives the same values on each run.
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
            // Drawing the exponent spreads the magnitudes from 1e-30 to 1e6; a plain uniform draw
            // would hardly ever give a tiny value.
            double v = std::pow(10.0, exponent(rng)) * (rng() % 2 ? 1 : -1);
            // The last parameter only spans -24 to 24, so it gets its own draw instead of often
            // being clamped to an edge.
            if (i == 40)
                v = std::uniform_real_distribution<double>(-24, 24)(rng);
            th_events_param(&ev, 0, i, static_cast<float>(v));
        }
        params->flush(a.plugin(), &ev.list, nullptr);
        std::string const text = a.save();
        ASSERT_TRUE(b.load(text.c_str()));
        for (clap_id i = 0; i < 41; ++i) {
            double const va = a.value(i), vb = b.value(i);
            // Comparing bits also tells -0 from 0, which a comparison of the floats would not.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(va)),
                      std::bit_cast<std::uint32_t>(static_cast<float>(vb)))
                << i << ": " << va;
        }
    }
}

TEST(PluginState, LoadedValuesJumpInsteadOfGliding) {
    Fixture f;
    Stereo s(64);
    // This block puts the processor at -24 first, so a glide to 12 would have somewhere to start.
    f.fx.run(s, 64);
    ASSERT_TRUE(f.fx.load("ORVL1\n0 12\n"));
    f.log.calls.clear();
    f.fx.run(s, 64);
    ASSERT_EQ(f.log.calls.size(), 2u);
    EXPECT_EQ(f.log.calls[0].values[0], 12.0f);

    // Even a text that sets nothing makes the next change jump.
    ASSERT_TRUE(f.fx.load("ORVL1\n"));
    f.fx.setValue(0, -12);
    f.log.calls.clear();
    f.fx.run(s, 64);
    ASSERT_EQ(f.log.calls.size(), 2u);
    EXPECT_EQ(f.log.calls[0].values[0], -12.0f);
}

// Loads wait for the next block or flush; until then the host already reads
// them back.
TEST(PluginState, LoadsBeforeTheNextBlock) {
    struct Case {
        char const* name;
        std::vector<char const*> texts;
        bool init;  // init between the loads and the block
        float heard;  // the GAIN the block's set call carries; NaN: no set call
    } const cases[] = {
        {"one load", {"ORVL1\n0 5\n"}, false, 5.0f},
        {"the last of two wins", {"ORVL1\n0 5\n", "ORVL1\n0 7\n"}, false, 7.0f},
        // The second sets nothing, yet the first one's change still has to reach the processor.
        {"a change is not lost to a later empty load", {"ORVL1\n0 5\n", "ORVL1\n"}, false, 5.0f},
        {"init forgets loads not yet heard", {"ORVL1\n0 5\n"}, true, -24.0f},
    };
    for (Case const& c : cases) {
        Fixture f;
        Stereo s(64);
        f.fx.run(s, 64);
        for (char const* text : c.texts)
            ASSERT_TRUE(f.fx.load(text)) << c.name;
        // In the init case the load is still readable here as 5, because init only runs
        // afterwards; heard already holds the -24 that follows it.
        EXPECT_EQ(f.fx.value(0), c.init ? 5.0 : c.heard) << c.name;
        if (c.init) {
            ASSERT_TRUE(f.fx.plugin()->init(f.fx.plugin()));
            ASSERT_TRUE(f.fx.plugin()->activate(f.fx.plugin(), 44100, 1, 256));
            EXPECT_EQ(f.fx.value(0), -24.0) << c.name;
        }
        // Clearing here keeps calls made by init and activate out of the count.
        f.log.calls.clear();
        f.fx.run(s, 64);
        auto const sets = f.log.of(Call::Set);
        // Two loads before one block must merge into a single set call.
        ASSERT_EQ(sets.size(), 1u) << c.name;
        EXPECT_EQ(sets[0].values[0], c.heard) << c.name;
        EXPECT_EQ(f.fx.value(0), c.heard) << c.name;
    }
}

}  // namespace
}  // namespace orvl::fx::test
