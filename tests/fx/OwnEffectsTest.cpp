// What every one of the program's own effects shares: its place in the
// registry, bounded output at the ends of every range, recovery, tails,
// summaries, pass-through where it promises it, and no allocation while it
// runs.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "AllocGuard.h"
#include "DefaultReturns.h"
#include "OwnEffectKit.h"
#include "WrapperHarness.h"
#include "fx/Colour.h"
#include "fx/Entries.h"
#include "fx/Registry.h"
#include "fx/Reverb.h"

namespace orvl::fx::test {
namespace {

struct Own {
    EffectDef const& (*entry)();
    char const* id;
    char const* name;
    char const* feature;
    int order;
    char const* params;  // names joined by "|"
};

// The identity, range, recovery, allocation and summary tests loop over these rows, so a new
// effect gets those checks from one row here. The registry's sequence is held in a separate list
// below and does not follow the order numbers in the fifth column.
Own const kOwn[] = {
    {orvl_effect_band_pass, "orvelin.band-pass", "Orvelin Band Pass", "filter", 70, "CUTOFF|RESONANCE"},
    {orvl_effect_bit_crusher, "orvelin.bit-crusher", "Orvelin Bit Crusher", "distortion", 160, "BITS|MIX"},
    {orvl_effect_chorus, "orvelin.chorus", "Orvelin Chorus", "chorus", 120, "RATE|DEPTH|MIX"},
    {orvl_effect_compressor, "orvelin.compressor", "Orvelin Compressor", "compressor", 80,
     "THRESH|RATIO|ATTACK|RELEASE|MAKEUP"},
    {orvl_effect_decimator, "orvelin.decimator", "Orvelin Decimator", "distortion", 170, "RATE|MIX"},
    {orvl_effect_delay, "orvelin.delay", "Orvelin Delay", "delay", 110, "SYNC|NOTE|TIME|FEEDBACK|MIX"},
    {orvl_effect_distortion, "orvelin.distortion", "Orvelin Distortion", "distortion", 150, "DRIVE|TONE|MIX"},
    {orvl_effect_flanger, "orvelin.flanger", "Orvelin Flanger", "flanger", 130, "RATE|DEPTH|MIX"},
    {orvl_effect_high_pass, "orvelin.high-pass", "Orvelin High Pass", "filter", 60, "CUTOFF|RESONANCE"},
    {orvl_effect_limiter, "orvelin.limiter", "Orvelin Limiter", "limiter", 90, "CEILING|RELEASE"},
    {orvl_effect_low_pass, "orvelin.low-pass", "Orvelin Low Pass", "filter", 50, "CUTOFF|RESONANCE"},
    {orvl_effect_para_eq, "orvelin.para-eq", "Orvelin Parametric EQ", "equalizer", 30,
     "LOW FREQ|LOW GAIN|LOW Q|LO-MID FREQ|LO-MID GAIN|LO-MID Q|HI-MID FREQ|HI-MID GAIN|HI-MID Q|"
     "HIGH FREQ|HIGH GAIN|HIGH Q"},
    {orvl_effect_phaser, "orvelin.phaser", "Orvelin Phaser", "phaser", 140, "RATE|DEPTH|MIX"},
    {orvl_effect_reverb, "orvelin.reverb", "Orvelin Reverb", "reverb", 100, "SIZE|DECAY|DAMPING|MIX"},
    {orvl_effect_shelf_eq, "orvelin.shelf-eq", "Orvelin Shelving EQ", "equalizer", 40,
     "LOW FREQ|LOW GAIN|HIGH FREQ|HIGH GAIN"},
    {orvl_effect_orvelin_ducker, "orvelin.orvelin-ducker", "Orvelin Ducker", "compressor", 81,
     "THRESH|AMOUNT|ATTACK|RELEASE"},
    {orvl_effect_orvelin_side_chain, "orvelin.orvelin-side-chain", "Orvelin Side Chain", "utility", 82, "BUS"},
    {orvl_effect_stereo_to_mono, "orvelin.stereo-to-mono", "Orvelin Stereo to Mono", "mono", 10, "SOURCE"},
    {orvl_effect_tape, "orvelin.tape", "Orvelin Tape", "distortion", 200, "SATURATION|WOW|NOISE"},
    {orvl_effect_utility, "orvelin.utility", "Orvelin Utility", "utility", 20, "GAIN|PAN|WIDTH"},
    {orvl_effect_vintage, "orvelin.vintage", "Orvelin Vintage", "distortion", 180, "TYPE"},
    {orvl_effect_vinyl, "orvelin.vinyl", "Orvelin Vinyl", "distortion", 190, "TONE|CRACKLE|WOW"},
};

std::string names(EffectDef const& d) {
    std::string s;
    for (ParamDef const& p : d.params)
        s += (s.empty() ? "" : "|") + p.name;
    return s;
}

TEST(OwnEffects, TheRegistryListsAllTwentyTwoInItsOrderWithTheirIdentities) {
    std::vector<std::string> listed;
    // rfind with position 0 is a prefix test. Ids under orvelin.stock. pass the first one too, so
    // the second has to shut them out.
    for (EffectDef const* d : builtinEffects())
        if (d->id.rfind("orvelin.", 0) == 0 && d->id.rfind("orvelin.stock.", 0) != 0 && !d->instrument)
            listed.push_back(d->id);
    // Positions 1-18, then 103-106, as the entries stand in the registry.
    std::vector<std::string> const expected = {
        "orvelin.band-pass", "orvelin.bit-crusher", "orvelin.chorus",   "orvelin.compressor",
        "orvelin.decimator", "orvelin.delay",       "orvelin.distortion", "orvelin.flanger",
        "orvelin.high-pass", "orvelin.limiter",     "orvelin.low-pass", "orvelin.para-eq",
        "orvelin.phaser",    "orvelin.reverb",      "orvelin.shelf-eq", "orvelin.orvelin-ducker",
        "orvelin.orvelin-side-chain", "orvelin.stereo-to-mono", "orvelin.tape", "orvelin.utility",
        "orvelin.vintage",   "orvelin.vinyl"};
    EXPECT_EQ(listed, expected);

    for (Own const& o : kOwn) {
        EffectDef const& d = o.entry();
        // This compares addresses: two calls must return the same object, because Fx and the
        // registry's list refer to definitions instead of copying them.
        EXPECT_EQ(&d, &o.entry()) << o.id << ": built once";
        EXPECT_EQ(d.id, o.id);
        EXPECT_EQ(d.name, o.name) << o.id;
        EXPECT_EQ(d.feature, o.feature) << o.id;
        EXPECT_EQ(d.order, o.order) << o.id;
        EXPECT_EQ(names(d), o.params) << o.id;
        EXPECT_EQ(d.version, "1.0.0") << o.id;
        EXPECT_FALSE(d.instrument) << o.id;
        bool const send = d.id == "orvelin.orvelin-side-chain";
        bool const receive = d.id == "orvelin.orvelin-ducker";
        // One effect sends and one receives. busParam is the position of the parameter that picks
        // the bus, 0 for the sender's BUS, and -1 stands for none.
        EXPECT_EQ(d.sidechain, send ? kSidechainSend : receive ? kSidechainReceive : kSidechainNone) << o.id;
        EXPECT_EQ(d.busParam, send ? 0 : -1) << o.id;
        for (ParamDef const& p : d.params) {
            EXPECT_LE(p.name.size(), 12u) << o.id << " " << p.name;
            EXPECT_TRUE(p.def >= p.lo && p.def <= p.hi) << o.id << " " << p.name;
        }
    }
}

// Values at both ends of every range and past them, as a host or automation
// could send them; the output must stay finite and bounded.
TEST(OwnEffects, FiniteInputAtEveryRangeEndGivesBoundedOutput) {
    for (Own const& o : kOwn) {
        EffectDef const& d = o.entry();
        for (float sr : {8000.0f, 44100.0f, 96000.0f}) {
            for (int variant = 0; variant < 4; ++variant) {
                Fx fx(d, sr);
                for (std::size_t i = 0; i < d.params.size(); ++i) {
                    ParamDef const& p = d.params[i];
                    float const v = variant == 0   ? p.lo
                                    : variant == 1 ? p.hi
                                    : variant == 2 ? p.lo - 1000.0f
                                                   : p.hi + 1000.0f;
                    // The values are written straight into the list and applied once afterwards,
                    // so the processor goes from its defaults to the full set of extremes without
                    // passing through mixtures of the two.
                    fx.values[i] = v;
                }
                fx.apply();
                std::vector<float> sc = noise(512, 7);
                fx.ctx.scL = fx.ctx.scR = sc.data();
                float worst = 0.0f;
                for (int block = 0; block < 40; ++block) {
                    // The seeds move with the block, so the noise does not repeat from block to
                    // block, and the right channel is quieter so that the two sides differ.
                    std::vector<float> L = noise(512, 11 + block), R = noise(512, 99 + block, 0.7f);
                    fx.process(L, R);
                    for (std::size_t k = 0; k < L.size(); ++k) {
                        float const m = std::fmax(std::fabs(L[k]), std::fabs(R[k]));
                        // Once worst is infinite, fmax keeps it there, so later blocks with good
                        // output cannot hide an earlier bad one.
                        worst = std::isfinite(m) ? std::fmax(worst, m) : std::numeric_limits<float>::infinity();
                    }
                }
                EXPECT_LT(worst, 1e5f) << o.id << " at " << sr << " Hz, variant " << variant;
            }
        }
    }
}

TEST(OwnEffects, PrepareRecoversAfterNonFiniteInput) {
    float const nan = std::numeric_limits<float>::quiet_NaN();
    float const inf = std::numeric_limits<float>::infinity();
    for (Own const& o : kOwn) {
        Fx fx(o.entry());
        std::vector<float> L(256, nan), R(256, inf);
        L[3] = -inf;
        fx.process(L, R);
        // The bad samples may sit in filters, delay lines or envelopes, where feedback would keep
        // them alive. prepare has to clear that state, and apply then hands the values over again,
        // as after a first activation.
        fx.dsp->prepare(fx.ctx.sr);
        fx.apply();
        for (int block = 0; block < 4; ++block) {
            std::vector<float> a = sine(440, 44100, 256), b = sine(220, 44100, 256);
            fx.process(a, b);
            for (std::size_t k = 0; k < a.size(); ++k)
                ASSERT_TRUE(std::isfinite(a[k]) && std::isfinite(b[k])) << o.id << " block " << block;
        }
    }
}

TEST(OwnEffects, SetAndProcessAllocateNothing) {
    for (Own const& o : kOwn) {
        Fx fx(o.entry(), 48000.0f);
        std::vector<float> L = noise(1024, 3), R = noise(1024, 5), sc = noise(1024, 8);
        fx.ctx.scL = fx.ctx.scR = sc.data();
        orvl::test::AllocGuard guard;
        // One more parameter goes to its maximum on each pass while the earlier ones stay there,
        // and the buffers are processed in place, so a pass works on the previous pass's output.
        // The guard starts after the effect and buffers exist, which leaves set and process to be
        // counted.
        for (std::size_t i = 0; i < fx.values.size(); ++i) {
            fx.values[i] = fx.def.params[i].hi;
            fx.apply();
            fx.process(L, R);
        }
        EXPECT_EQ(guard.count(), 0u) << o.id;
    }
    // The reverb takes its memory once per rate.
    Fx reverb(orvl_effect_reverb(), 48000.0f);
    orvl::test::AllocGuard guard;
    reverb.dsp->prepare(48000.0f);
    EXPECT_EQ(guard.count(), 0u);
}

TEST(OwnEffects, Tails) {
    struct Case {
        EffectDef const& (*entry)();
        std::size_t param;  // a value to set first, or past the end for none
        float value;
        // The dynamics effects ring for seven release times plus a quarter second: 2000 ms gives 7
        // * 2 + 0.25 = 14.25 and 150 ms gives 1.3. The limiter adds its 64 frames of look-ahead,
        // and the effects without a release or a delay time answer a flat 0.25.
        double seconds;
    } const cases[] = {
        {orvl_effect_compressor, 3, 2000.0f, 14.25},
        {orvl_effect_compressor, 3, 150.0f, 1.3},
        {orvl_effect_orvelin_ducker, 3, 150.0f, 1.3},
        {orvl_effect_orvelin_ducker, 3, 2000.0f, 14.25},
        {orvl_effect_limiter, 1, 1000.0f, 64.0 / 44100.0 + 7.25},
        {orvl_effect_limiter, 1, 50.0f, 64.0 / 44100.0 + 0.25 + 0.35},
        // SYNC off, TIME 500 ms: the line's time and a quarter second.
        {orvl_effect_delay, 0, 0.0f, 0.5 + 0.25},
        {orvl_effect_reverb, 99, 0, 0.25},
        {orvl_effect_tape, 99, 0, 0.25},
        {orvl_effect_vinyl, 99, 0, 0.25},
        {orvl_effect_chorus, 99, 0, 0.25},
    };
    for (Case const& c : cases) {
        Fx fx(c.entry());
        // TIME is stored without being applied, so the set below hands over SYNC off and 500 ms
        // together. The new time is longer than the default's 0.25 s, so the tail reports it at
        // once, before the delay has moved.
        if (c.entry == orvl_effect_delay)
            fx.values[2] = 500.0f;
        if (c.param < fx.values.size())
            fx.set(c.param, c.value);
        EXPECT_NEAR(fx.dsp->tail(), c.seconds, 1e-5) << fx.def.id << " " << c.value;
    }
}

TEST(OwnEffects, TailsReachTheHostInFrames) {
    // Through clap.tail at the instance's rate, with every value at its default.
    struct Case {
        EffectDef const& (*entry)();
        double seconds;
    } const cases[] = {
        {orvl_effect_compressor, 7 * 0.12 + 0.25},
        {orvl_effect_orvelin_ducker, 1.3},
        {orvl_effect_limiter, 64.0 / 48000 + 0.25 + 7 * 0.05},
        {orvl_effect_delay, 0.25 + 0.25},  // 1/8 at 120 BPM
        {orvl_effect_phaser, 0.25},
    };
    for (Case const& c : cases) {
        Instance fx(c.entry(), 48000.0);
        Stereo s(64);
        ASSERT_EQ(fx.run(s, 64), CLAP_PROCESS_CONTINUE);
        auto const* tail = fx.ext<clap_plugin_tail_t>(CLAP_EXT_TAIL);
        ASSERT_NE(tail, nullptr);
        // The host gets whole frames, hence the tolerance of 1. For the compressor, 7 * 0.12 +
        // 0.25 is 1.09 s, or 52320 frames at 48 kHz.
        EXPECT_NEAR(tail->get(fx.plugin()), c.seconds * 48000.0, 1.0) << c.entry().id;
    }
}

TEST(OwnEffects, TheDelayTailFollowsTheLongerOfTargetAndCurrent) {
    Fx fx(orvl_effect_delay());
    fx.values[0] = 0.0f;
    fx.values[2] = 1000.0f;
    // The constructor has already set the defaults, so without this the 1000 ms would be a change
    // to glide towards, and the delay would not yet stand at 1 s when it is sent down to 100 ms.
    fx.dsp->prepare(fx.ctx.sr);
    fx.apply();          // the first set after prepare places the delay without a glide
    fx.set(2, 100.0f);   // gliding down: the old 1 s still sounds
    EXPECT_NEAR(fx.dsp->tail(), 1.25, 1e-6);
    // A second of silence gives the glide time to finish. The current delay then equals the
    // target, and the tail drops to 0.1 + 0.25.
    std::vector<float> L(44100), R(44100);
    fx.process(L, R);
    EXPECT_NEAR(fx.dsp->tail(), 0.35, 1e-6);
}

TEST(OwnEffects, Summaries) {
    struct Case {
        EffectDef const& (*entry)();
        // The summary gets a bare pointer with no length, so a row needs a value for each
        // parameter, in the definition's order. For the delay that is SYNC, NOTE, TIME, FEEDBACK,
        // MIX: SYNC at 0.5 already counts as on and shows the note, and at 0 the time is shown.
        std::vector<float> values;
        char const* text;
    } const cases[] = {
        {orvl_effect_delay, {1, 5, 250, 35, 30}, "1/8"},
        {orvl_effect_delay, {0, 5, 250, 35, 30}, "250 ms"},
        {orvl_effect_delay, {0.5f, 8, 250, 35, 30}, "1/4"},
        {orvl_effect_reverb, {1, 50, 50, 30}, "Medium"},
        {orvl_effect_reverb, {2, 50, 50, 30}, "Large"},
        {orvl_effect_orvelin_side_chain, {3}, "Bus 3"},
        {orvl_effect_orvelin_side_chain, {1.9f}, "Bus 1"},
    };
    for (Case const& c : cases) {
        EffectDef const& d = c.entry();
        ASSERT_TRUE(d.summary) << d.id;
        EXPECT_EQ(d.summary(c.values.data()), c.text) << d.id;
    }
    for (Own const& o : kOwn) {
        bool const has = std::string(o.id) == "orvelin.delay" || std::string(o.id) == "orvelin.reverb" ||
                         std::string(o.id) == "orvelin.orvelin-side-chain";
        EXPECT_EQ(static_cast<bool>(o.entry().summary), has) << o.id;
    }
}

// Exactly where an effect promises to leave the sound alone, it does so bit
// for bit.
TEST(OwnEffects, PassThroughBitForBit) {
    struct Case {
        char const* what;
        EffectDef const& (*entry)();
        float sr;
        std::vector<std::pair<std::size_t, float>> set;
        // When this is true the right channel is left unchecked, as for the mono effect set to
        // Left, which overwrites the right side.
        bool rightOnly = false;  // only the left channel is promised
        std::size_t late = 0;    // frames of delay
        bool setAtAll = true;
    } const cases[] = {
        {"filter before its first set", orvl_effect_low_pass, 44100, {}, false, 0, false},
        {"bit crusher at MIX 0", orvl_effect_bit_crusher, 44100, {{1, 0.0f}}},
        {"phaser at MIX 0", orvl_effect_phaser, 44100, {{2, 0.0f}}},
        {"reverb at MIX 0", orvl_effect_reverb, 44100, {{3, 0.0f}}},
        {"distortion at MIX 0", orvl_effect_distortion, 44100, {{2, 0.0f}}},
        {"decimator at 44100 and 44.1 kHz", orvl_effect_decimator, 44100, {{0, 44100.0f}}},
        {"decimator at 44100 and 48 kHz", orvl_effect_decimator, 48000, {{0, 44100.0f}}},
        {"decimator at 44100 and 96 kHz", orvl_effect_decimator, 96000, {{0, 44100.0f}}},
        {"parametric EQ, every gain 0", orvl_effect_para_eq, 44100, {}},
        {"shelving EQ within 0.01 dB", orvl_effect_shelf_eq, 44100, {{1, 0.01f}, {3, -0.009f}}},
        {"side chain send", orvl_effect_orvelin_side_chain, 44100, {{0, 3.0f}}},
        {"stereo to mono, Left", orvl_effect_stereo_to_mono, 44100, {{0, 1.0f}}, true},
        {"limiter below its ceiling", orvl_effect_limiter, 44100, {{0, 0.0f}}, false, 64},
    };
    for (Case const& c : cases) {
        EffectDef const& d = c.entry();
        std::unique_ptr<Dsp> dsp = d.make();
        // Fx is not used here because its constructor calls set, and the first case needs a
        // processor that has been prepared but has not had a set.
        dsp->prepare(c.sr);
        Ctx ctx;
        ctx.sr = c.sr;
        std::vector<float> values;
        for (ParamDef const& p : d.params)
            values.push_back(p.def);
        for (auto const& [i, v] : c.set)
            values[i] = v;
        if (c.setAtAll)
            dsp->set(values.data(), ctx);
        // A sine on one side and noise on the other would reveal swapped channels or sound leaking
        // across.
        std::vector<float> const inL = sine(997, c.sr, 2048, 0.9), inR = noise(2048, 5, 0.9f);
        std::vector<float> L = inL, R = inR;
        {
            ScopedFlushToZero ftz;
            dsp->process(L.data(), R.data(), 1000, ctx);
            // 1000 and 1048 frames make up the 2048, so a processor with memory, such as the
            // limiter's delay, must carry it across the join.
            dsp->process(L.data() + 1000, R.data() + 1000, 1048, ctx);
        }
        // Output frame k is compared with input frame k - late. For the limiter, frame 64 must
        // equal input frame 0, and the 64 frames before it must be silent.
        for (std::size_t k = c.late; k < L.size(); ++k) {
            ASSERT_EQ(L[k], inL[k - c.late]) << c.what << " frame " << k;
            if (!c.rightOnly) {
                ASSERT_EQ(R[k], inR[k - c.late]) << c.what << " frame " << k;
            }
        }
        for (std::size_t k = 0; k < c.late; ++k)
            ASSERT_EQ(L[k], 0.0f) << c.what;
    }
}

TEST(OwnEffects, StereoToMono) {
    struct Case {
        // Source 0 takes the mean of both channels, so 0.8 and 0.2 give 0.5; 1 copies the left and
        // 2 the right. A value past the known sources falls back to the mean.
        float source;
        float l, r;
        float outL, outR;
    } const cases[] = {
        {0, 0.5f, -0.5f, 0.0f, 0.0f},  // opposite channels cancel
        {0, 0.3f, 0.3f, 0.3f, 0.3f},   // identical channels stay
        {0, 0.8f, 0.2f, 0.5f, 0.5f},
        {1, 0.8f, 0.2f, 0.8f, 0.8f},
        {2, 0.8f, 0.2f, 0.2f, 0.2f},
        {2.9f, 0.8f, 0.2f, 0.2f, 0.2f},  // truncated
        {7, 0.8f, 0.2f, 0.5f, 0.5f},     // anything else sums
    };
    for (Case const& c : cases) {
        Fx fx(orvl_effect_stereo_to_mono());
        fx.set(0, c.source);
        std::vector<float> L(3, c.l), R(3, c.r);
        fx.process(L, R);
        EXPECT_EQ(L[2], c.outL) << c.source;
        EXPECT_EQ(R[2], c.outR) << c.source;
    }
    Fx fx(orvl_effect_stereo_to_mono());
    float l = 0.25f, r = 0.75f;
    // With a length of 0 neither sample may be touched, even though the pointers are valid.
    fx.dsp->process(&l, &r, 0, fx.ctx);
    EXPECT_EQ(l, 0.25f);
    EXPECT_EQ(r, 0.75f);
}

// A new project's returns hold each parameter's default and MIX at its
// maximum: the table agrees with what the two plug-ins themselves answer.
TEST(OwnEffects, TheDefaultReturnTableMatchesThePluginsParameters) {
    for (orvl::test::DefaultReturn const& row : orvl::test::defaultReturnTable()) {
        EffectDef const* def = nullptr;
        for (EffectDef const* d : builtinEffects())
            if (d->id == row.id)
                def = d;
        // An id missing from the registry ends the test here, before def is dereferenced.
        ASSERT_NE(def, nullptr) << row.id;
        EXPECT_EQ(def->name, row.name);
        Instance fx(*def);
        auto const* params = fx.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
        ASSERT_NE(params, nullptr);
        // The sizes must agree before the loop, which uses the same index for the table and the
        // plug-in's parameters.
        ASSERT_EQ(params->count(fx.plugin()), row.values.size()) << row.id;
        for (std::uint32_t i = 0; i < row.values.size(); ++i) {
            clap_param_info_t info{};
            ASSERT_TRUE(params->get_info(fx.plugin(), i, &info));
            bool const mix = std::string(info.name) == "MIX";
            EXPECT_EQ(row.values[i].first, info.id);
            // MIX is recognised by its name. It is the one parameter expected at its maximum,
            // while the others must equal the default the plug-in reports.
            EXPECT_EQ(row.values[i].second, mix ? info.max_value : info.default_value) << row.id << " " << info.name;
        }
    }
}

}  // namespace
}  // namespace orvl::fx::test
