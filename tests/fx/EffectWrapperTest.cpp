// The built-in wrapper as a host sees an effect: values, glides, transport,
// buffers, side chain, through the CLAP structs only.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AllocGuard.h"
#include "RecordingDsp.h"
#include "WrapperHarness.h"
#include "fx/Registry.h"
#include "fx/ValueText.h"
#include "platform/FlushToZero.h"

namespace orvl::fx::test {
namespace {

// The tests address these parameters by position: id 0 is GAIN, 1 is MODE, 2 is MIX and 3 is PAN.
// The recording processor writes to the log through this pointer, so the log has to be declared
// before the instance and outlive it.
EffectDef effect(Log* log) {
    EffectDef d;
    d.id = "test.effect";
    d.name = "Test Effect";
    d.params = {db("GAIN", -24.0f, 24.0f, -24.0f), choice("MODE", {"Plate", "Hall", "Room"}),
                pct("MIX", 0.0f, 100.0f, 100.0f), pan("PAN")};
    d.make = recording(log, 4);
    return d;
}

// The block is taken by value, so a temporary can be passed and its address handed on. A failed
// ASSERT leaves only this helper; the calling test goes on.
void run(Instance& fx, th_block b) { ASSERT_EQ(th_process(fx.plugin(), &b), CLAP_PROCESS_CONTINUE); }

// Runs one quiet block so the instance has settled on its first values.
void settle(Instance& fx, Log& log) {
    Stereo s(64);
    run(fx, stereoBlock(s, 64));
    log.calls.clear();
}

TEST(EffectWrapper, FirstBlockHearsTheDefaultsFromOneSet) {
    Log log;
    EffectDef const def = effect(&log);
    Instance fx(def);
    // Drops whatever creating and activating the instance logged, so the counts below belong to
    // the block alone.
    log.calls.clear();
    Stereo s(64);
    run(fx, stereoBlock(s, 64));
    ASSERT_EQ(log.calls.size(), 2u);
    EXPECT_EQ(log.calls[0].op, Call::Set);
    EXPECT_EQ(log.calls[0].values[0], -24.0f);
    EXPECT_EQ(log.calls[0].values[1], 0.0f);
    EXPECT_EQ(log.calls[0].values[2], 100.0f);
    EXPECT_EQ(log.calls[1].op, Call::Process);
    EXPECT_EQ(log.calls[1].n, 64);
}

TEST(EffectWrapper, GlideSetsEvery32FramesAndMovesByTheStepCoefficient) {
    Log log;
    EffectDef const def = effect(&log);
    Instance fx(def);
    settle(fx, log);

    th_events ev;
    th_events_init(&ev);
    th_events_param(&ev, 0, 0, 24.0);
    Stereo s(100);
    run(fx, stereoBlock(s, 100, &ev));

    // B is the time constant in frames: 10 ms at 44100 Hz is 441. A step of 32 frames covers about
    // 7 percent of the remaining distance, so the first one moves GAIN from -24 to about -20.64.
    double const B = 44100 * 0.010;
    double const k = 1.0 - std::exp(-32.0 / B);
    // The last piece has only 4 frames and moves by a correspondingly smaller share.
    double const kLast = 1.0 - std::exp(-4.0 / B);
    double c = -24.0;
    std::uint32_t const offsets[] = {0, 32, 64, 96};
    int const frames[] = {32, 32, 32, 4};
    // 100 frames split into pieces of 32, 32, 32 and 4, each logged as a Set followed by a
    // Process. Step i is therefore found at entries 2 * i and 2 * i + 1.
    ASSERT_EQ(log.calls.size(), 8u);
    for (int step = 0; step < 4; ++step) {
        c += (24.0 - c) * (step < 3 ? k : kLast);
        Call const& set = log.calls[2 * step];
        Call const& proc = log.calls[2 * step + 1];
        ASSERT_EQ(set.op, Call::Set) << step;
        EXPECT_NEAR(set.values[0], c, 1e-4) << step;
        EXPECT_EQ(set.values[2], 100.0f) << "values that do not glide stay put";
        ASSERT_EQ(proc.op, Call::Process) << step;
        EXPECT_EQ(proc.n, frames[step]);
        // The processor gets pointers into the host's own buffers, advanced by the frames already
        // done.
        EXPECT_EQ(proc.L, s.l.data() + offsets[step]);
        EXPECT_EQ(proc.R, s.r.data() + offsets[step]);
    }
}

TEST(EffectWrapper, GlideEndsOnTheTargetAndTheRestOfTheBlockGoesInOneCall) {
    Log log;
    EffectDef const def = effect(&log);
    Instance fx(def);
    settle(fx, log);
    th_events ev;
    th_events_init(&ev);
    th_events_param(&ev, 0, 0, 0.0);
    Stereo s(256);
    run(fx, stereoBlock(s, 256, &ev));
    bool sawTail = false;
    // 40 blocks of 256 frames are about 23 time constants of 441, ample for the glide to finish.
    // The log is cleared at the start of each round, so after the loop it holds the last block
    // only.
    for (int block = 0; block < 40; ++block) {
        log.calls.clear();
        run(fx, stereoBlock(s, 256));
        auto const procs = log.of(Call::Process);
        // A block that glides throughout has eight pieces of 32. A longer last piece after shorter
        // ones means the glide ended inside the block and the remainder went out in one call.
        if (procs.size() > 1 && procs.back().n > 32)
            sawTail = true;
    }
    EXPECT_TRUE(sawTail);
    // Settled: one call over the block and no more sets.
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].n, 256);
    log.calls.clear();
    th_events_init(&ev);
    th_events_param(&ev, 0, 2, 50.0);  // a change of another value shows the glided one exactly
    run(fx, stereoBlock(s, 256, &ev));
    ASSERT_FALSE(log.of(Call::Set).empty());
    // Compared for equality: the glide must land on its target, not stop merely close to it.
    EXPECT_EQ(log.of(Call::Set).back().values[0], 0.0f);
}

TEST(EffectWrapper, SteppedAndUnsmoothedValuesJump) {
    Log log;
    EffectDef def = effect(&log);
    // Being appended, this parameter gets id 4. Changes to the definition have to come before the
    // instance is built from it.
    def.params.push_back(withStep(number("FINE", 0.0f, 1.0f, 0.0f, nullptr), 0.05));
    def.params[3].smooth = false;
    Instance fx(def);
    settle(fx, log);
    th_events ev;
    th_events_init(&ev);
    th_events_param(&ev, 0, 1, 1.6);   // choice: rounded to 2
    th_events_param(&ev, 0, 3, -1.0);  // pan without smoothing
    th_events_param(&ev, 0, 4, 0.5);   // step above 0.01: jumps
    Stereo s(128);
    run(fx, stereoBlock(s, 128, &ev));
    // One Set and one Process over all 128 frames show that nothing glided; a glide would have cut
    // the block into pieces of 32.
    ASSERT_EQ(log.calls.size(), 2u);
    EXPECT_EQ(log.calls[0].values[1], 2.0f);
    EXPECT_EQ(log.calls[0].values[3], -1.0f);
    EXPECT_EQ(log.calls[1].n, 128);
    double v = 0;
    auto const* params = fx.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    ASSERT_TRUE(params->get_value(fx.plugin(), 4, &v));
    EXPECT_EQ(v, 0.5);
}

TEST(EffectWrapper, ResetMakesTheNextChangeJump) {
    Log log;
    EffectDef const def = effect(&log);
    Instance fx(def);
    settle(fx, log);
    fx.plugin()->reset(fx.plugin());
    ASSERT_EQ(log.calls.size(), 1u);
    // A reset prepares the processor anew at the sample rate in use.
    EXPECT_EQ(log.calls[0].op, Call::Prepare);
    EXPECT_EQ(log.calls[0].ctx.sr, 44100.0f);
    log.calls.clear();
    th_events ev;
    th_events_init(&ev);
    th_events_param(&ev, 0, 0, 6.0);
    Stereo s(100);
    run(fx, stereoBlock(s, 100, &ev));
    // The same 100 frames took eight calls while GAIN was gliding. After a reset the new value is
    // there at once, so two are enough.
    ASSERT_EQ(log.calls.size(), 2u);
    EXPECT_EQ(log.calls[0].values[0], 6.0f);
}

TEST(EffectWrapper, EventValuesAreClampedAndBadIdsIgnored) {
    Log log;
    EffectDef const def = effect(&log);
    Instance fx(def);
    th_events ev;
    th_events_init(&ev);
    th_events_param(&ev, 0, 0, 1000.0);
    // NaN ends up at the low end of the range, 0, and not at the default of 100.
    th_events_param(&ev, 0, 2, std::nan(""));
    th_events_param(&ev, 0, 99, 1.0);
    th_events_param(&ev, 0, 3, 0.5);
    // Bends the PAN event just added. Both PAN events are made invalid in different ways, so the
    // value must stay at its default of 0.
    th_events_last(&ev)->space_id = 7;  // not the core space
    th_events_param(&ev, 0, 3, 0.25);
    // 16 bytes cover just the event header, so there is no room for an id or a value.
    th_events_last(&ev)->size = 16;  // too short to be a parameter event
    auto const* params = fx.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    // Values are applied through flush, without any audio being processed.
    params->flush(fx.plugin(), &ev.list, nullptr);
    double v = 0;
    params->get_value(fx.plugin(), 0, &v);
    EXPECT_EQ(v, 24.0);
    params->get_value(fx.plugin(), 2, &v);
    EXPECT_EQ(v, 0.0);
    params->get_value(fx.plugin(), 3, &v);
    EXPECT_EQ(v, 0.0);
    EXPECT_FALSE(params->get_value(fx.plugin(), 99, &v));
}

TEST(EffectWrapper, TempoChangesBelowAHundredthOfABeatDoNotReachTheProcessor) {
    Log log;
    EffectDef const def = effect(&log);
    Instance fx(def);
    settle(fx, log);
    struct Case {
        double tempo;
        bool set;
        double heard;
    } const cases[] = {{120.005, false, 120.0}, {120.02, true, 120.02}, {0.0, false, 120.02},
                       {std::nan(""), false, 120.02}, {90.0, true, 90.0}};
    // The cases build on each other, since each tempo is compared with the last accepted one.
    // 120.005 is only 0.005 from the initial 120 and is ignored, while 120.02 passes. Zero and NaN
    // leave 120.02 in place, and 90 is then a real change.
    for (Case const& c : cases) {
        clap_event_transport_t t;
        th_transport(&t, CLAP_TRANSPORT_HAS_TEMPO, c.tempo, 0, 0, 0);
        Stereo s(32);
        log.calls.clear();
        run(fx, stereoBlock(s, 32, nullptr, &t));
        EXPECT_EQ(log.of(Call::Set).size(), c.set ? 1u : 0u) << c.tempo;
        EXPECT_DOUBLE_EQ(log.of(Call::Process).at(0).ctx.bpm, c.heard) << c.tempo;
    }
}

TEST(EffectWrapper, TransportPositionAndBars) {
    Log log;
    EffectDef const def = effect(&log);
    Instance fx(def);
    settle(fx, log);
    Stereo s(64);
    clap_event_transport_t t;
    th_transport(&t, CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_IS_PLAYING | CLAP_TRANSPORT_HAS_TIME_SIGNATURE,
                 120, 8.5, 6, 8);
    run(fx, stereoBlock(s, 64, nullptr, &t));
    Ctx c = log.of(Call::Process).back().ctx;
    EXPECT_TRUE(c.playing);
    EXPECT_DOUBLE_EQ(c.beat, 8.5);
    // Bars are measured in quarter notes: 6/8 gives 6 * 4 / 8 = 3.
    EXPECT_DOUBLE_EQ(c.barBeats, 3.0);

    th_transport(&t, CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE, 120, 2.0, 0, 4);
    run(fx, stereoBlock(s, 64, nullptr, &t));
    c = log.of(Call::Process).back().ctx;
    EXPECT_FALSE(c.playing);
    EXPECT_DOUBLE_EQ(c.beat, 2.0);
    EXPECT_DOUBLE_EQ(c.barBeats, 3.0) << "a time signature with a zero part is ignored";

    // No beats timeline: not playing, the position stays.
    th_transport(&t, CLAP_TRANSPORT_IS_PLAYING | CLAP_TRANSPORT_HAS_TEMPO, 120, 50.0, 4, 4);
    run(fx, stereoBlock(s, 64, nullptr, &t));
    c = log.of(Call::Process).back().ctx;
    EXPECT_FALSE(c.playing);
    EXPECT_DOUBLE_EQ(c.beat, 2.0);
    // A block without any transport keeps the last position as well.
    run(fx, stereoBlock(s, 64));
    EXPECT_DOUBLE_EQ(log.of(Call::Process).back().ctx.beat, 2.0);
}

TEST(EffectWrapper, EachCallHearsThePositionOfItsFirstFrame) {
    Log log;
    EffectDef const def = effect(&log);
    Instance fx(def, 48000);
    settle(fx, log);
    clap_event_transport_t t;
    th_transport(&t, CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_TEMPO, 150, 4.0, 4, 4);
    th_events ev;
    th_events_init(&ev);
    // The glide is there to split the block, so that there are four calls with different first
    // frames.
    th_events_param(&ev, 0, 0, 0.0);
    Stereo s(100);
    run(fx, stereoBlock(s, 100, &ev, &t));
    auto const procs = log.of(Call::Process);
    ASSERT_EQ(procs.size(), 4u);
    // At 150 beats per minute and 48000 Hz, 32 frames last 32 * 2.5 / 48000, about 0.00167 beats.
    // The second piece therefore starts near 4.00167.
    for (std::size_t i = 0; i < procs.size(); ++i)
        EXPECT_DOUBLE_EQ(procs[i].ctx.beat, 4.0 + 32.0 * i * 150 / 60 / 48000) << i;
    // The next block without a transport starts where this one started.
    log.calls.clear();
    run(fx, stereoBlock(s, 100));
    EXPECT_DOUBLE_EQ(log.of(Call::Process).at(0).ctx.beat, 4.0);
}

TEST(EffectWrapper, InputIsCopiedToTheOutput) {
    Log log;
    EffectDef const def = effect(&log);
    Instance fx(def);
    // The recording processor adds this amount to the samples it is given, which makes its work
    // visible in the output.
    log.add = 1.0f;
    // The output starts at 9 so that stale content would show. The expected results are 0.25 + 1
    // on the left and -0.5 + 1 on the right.
    Stereo in(48, 0.25f, -0.5f), out(48, 9.0f, 9.0f);
    th_block b = effectBlock(in, out, 48);
    run(fx, b);
    EXPECT_EQ(out.l[10], 1.25f);
    EXPECT_EQ(out.r[10], 0.5f);
    // A mono input feeds both sides.
    Stereo out2(48, 9.0f, 9.0f);
    b = stereoBlock(out2, 48);
    b.in = in.ch;
    // Only the first input channel is offered, so the right output must be 0.25 + 1 and not -0.5 +
    // 1.
    b.in_channels = 1;
    run(fx, b);
    EXPECT_EQ(out2.r[47], 1.25f);
    // In place: the processor works on the host's buffers.
    Stereo place(48, 0.5f, 0.5f);
    b = effectBlock(place, place, 48);
    run(fx, b);
    EXPECT_EQ(place.l[0], 1.5f);
}

TEST(EffectWrapper, MonoOutputRunsInChunksWithAScratchRightChannel) {
    Log log;
    EffectDef const def = effect(&log);
    Instance fx(def);
    settle(fx, log);
    log.add = 0.5f;
    std::vector<float> mono(3000, 1.0f);
    float* ch[1] = {mono.data()};
    // No input port is set, so the processor works on what the output buffer already holds: 1.0
    // becomes 1.5.
    th_block b{};
    b.frames = 3000;
    b.out = ch;
    b.out_channels = 1;
    run(fx, b);
    auto const procs = log.of(Call::Process);
    ASSERT_EQ(procs.size(), 3u);
    // The missing right channel is replaced by a scratch buffer, which limits a piece to 1024
    // frames: 3000 = 1024 + 1024 + 952.
    int const sizes[] = {1024, 1024, 952};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(procs[i].n, sizes[i]);
        EXPECT_EQ(procs[i].L, mono.data() + 1024 * i);
        EXPECT_TRUE(procs[i].R < mono.data() || procs[i].R >= mono.data() + mono.size()) << "right is a scratch";
    }
    EXPECT_EQ(mono[0], 1.5f);
    EXPECT_EQ(mono[2999], 1.5f) << "the scratch right channel's result is dropped";
}

TEST(EffectWrapper, NoOutputChannelsMeansNoAudioButValuesStillMove) {
    Log log;
    EffectDef const def = effect(&log);
    Instance fx(def);
    th_events ev;
    th_events_init(&ev);
    th_events_param(&ev, 0, 2, 40.0);
    Stereo s(64);
    th_block b = stereoBlock(s, 64, &ev);
    // The channel pointers stay set, so th_process still passes an output port, but one with zero
    // channels.
    b.out_channels = 0;
    run(fx, b);
    EXPECT_TRUE(log.of(Call::Process).empty());
    double v = 0;
    fx.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS)->get_value(fx.plugin(), 2, &v);
    EXPECT_EQ(v, 40.0);
}

TEST(EffectWrapper, SidechainReceiverHearsItsSecondInput) {
    Log log;
    EffectDef def = effect(&log);
    def.sidechain = kSidechainReceive;
    Instance fx(def);
    settle(fx, log);
    Stereo in(64), sc(64, 0.1f, 0.2f);
    Stereo out(64);
    th_block b = effectBlock(in, out, 64);
    b.sidechain = sc.ch;
    b.sidechain_channels = 2;
    run(fx, b);
    Call c = log.of(Call::Process).back();
    // The side chain is handed on as the host's own pointers, without a copy.
    EXPECT_EQ(c.ctx.scL, sc.l.data());
    EXPECT_EQ(c.ctx.scR, sc.r.data());

    b.sidechain_channels = 1;
    run(fx, b);
    c = log.of(Call::Process).back();
    EXPECT_EQ(c.ctx.scL, sc.l.data());
    // A mono side chain feeds both sides from the same channel.
    EXPECT_EQ(c.ctx.scR, sc.l.data());

    // Only the main input: no side chain, and none left over from before.
    b.sidechain = nullptr;
    b.sidechain_channels = 0;
    run(fx, b);
    c = log.of(Call::Process).back();
    EXPECT_EQ(c.ctx.scL, nullptr);
    EXPECT_EQ(c.ctx.scR, nullptr);
}

TEST(EffectWrapper, SidechainFollowsTheGlideSteps) {
    Log log;
    EffectDef def = effect(&log);
    def.sidechain = kSidechainReceive;
    Instance fx(def);
    settle(fx, log);
    th_events ev;
    th_events_init(&ev);
    // GAIN glides, so the 100 frames are processed in four pieces. The side-chain pointers must
    // advance with them, to frame 64 in the third and frame 96 in the fourth.
    th_events_param(&ev, 0, 0, 12.0);
    Stereo in(100), sc(100), out(100);
    th_block b = effectBlock(in, out, 100, &ev);
    b.sidechain = sc.ch;
    b.sidechain_channels = 2;
    run(fx, b);
    auto const procs = log.of(Call::Process);
    ASSERT_EQ(procs.size(), 4u);
    EXPECT_EQ(procs[2].ctx.scL, sc.l.data() + 64);
    EXPECT_EQ(procs[3].ctx.scR, sc.r.data() + 96);
}

TEST(EffectWrapper, AnEffectWithoutASidechainGetsNone) {
    Log log;
    EffectDef const def = effect(&log);
    Instance fx(def);
    Stereo in(32), sc(32), out(32);
    th_block b = effectBlock(in, out, 32);
    // The host sends a second port although the definition does not ask for one; the processor
    // must not see it.
    b.sidechain = sc.ch;
    b.sidechain_channels = 2;
    run(fx, b);
    EXPECT_EQ(log.of(Call::Process).back().ctx.scL, nullptr);
}

TEST(EffectWrapper, InitAndActivateRefuseWhatCannotRun) {
    EffectDef d;
    d.id = "test.none";
    d.params = {db("G", -1, 1, 0)};
    // When the maker yields no processor, init has to fail, before the host can get as far as
    // processing.
    d.make = [] { return std::unique_ptr<Dsp>(); };
    Instance none(d, 0);
    EXPECT_FALSE(none.initOk());

    Log log;
    EffectDef const def = effect(&log);
    Instance fx(def, 0);
    ASSERT_TRUE(fx.initOk());
    // A usable rate is finite and above zero.
    for (double rate : {0.0, -44100.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(fx.plugin()->activate(fx.plugin(), rate, 1, 1024)) << rate;
    struct Case {
        std::uint32_t maxFrames;
        // The block limit is inclusive: kMaxBlockFrames itself is accepted and one more is
        // refused.
        bool ok;
    } const blocks[] = {{1, true}, {256, true}, {kMaxBlockFrames, true}, {kMaxBlockFrames + 1, false}, {UINT32_MAX, false}};
    for (Case const& c : blocks)
        EXPECT_EQ(fx.plugin()->activate(fx.plugin(), 48000, 1, c.maxFrames), c.ok) << c.maxFrames;
    // Earlier refusals must not leave the plug-in unable to accept a valid call.
    EXPECT_TRUE(fx.plugin()->activate(fx.plugin(), 96000, 1, 1024));
    EXPECT_TRUE(fx.plugin()->start_processing(fx.plugin()));
}

TEST(EffectWrapper, ABlockLongerThanTheHostSaidReachesTheProcessorInLegalPieces) {
    Log log;
    EffectDef const def = effect(&log);
    // The instance is told 256 frames at most and then receives 3000. The pieces are 1024 long,
    // not 256, and both channels point straight into the host's buffers.
    Instance fx(def, 44100, 256);
    settle(fx, log);
    Stereo s(3000);
    run(fx, stereoBlock(s, 3000));
    auto const procs = log.of(Call::Process);
    ASSERT_EQ(procs.size(), 3u);
    int const sizes[] = {1024, 1024, 952};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(procs[i].n, sizes[i]);
        EXPECT_EQ(procs[i].L, s.l.data() + 1024 * i);
        EXPECT_EQ(procs[i].R, s.r.data() + 1024 * i);
    }
}

// Denormals count as zero inside the processor on every machine, and the
// host's own mode is back after the call.
TEST(EffectWrapper, ProcessorsRunWithDenormalsFlushed) {
    // Effects and instruments are both covered, with the definition converted before the instance
    // is built.
    for (bool instrument : {false, true}) {
        Log log;
        EffectDef def = effect(&log);
        if (instrument)
            asInstrument(def);
        Instance fx(def);
        // The mode in force beforehand is remembered, not assumed to be off, so the test holds
        // whatever the machine starts with.
        bool const hostMode = ScopedFlushToZero::active();
        Stereo s(64);
        run(fx, stereoBlock(s, 64));
        auto const procs = log.of(Call::Process);
        ASSERT_FALSE(procs.empty());
        for (Call const& c : procs)
            EXPECT_TRUE(c.flushed) << instrument;
        EXPECT_EQ(ScopedFlushToZero::active(), hostMode);
        fx.plugin()->reset(fx.plugin());
        EXPECT_EQ(ScopedFlushToZero::active(), hostMode);
    }
}

// reset comes on the audio thread.
TEST(EffectWrapper, ResetAllocatesNothing) {
    Log log;
    EffectDef const def = effect(&log);
    Instance test(def);
    {
        // The inner scope ends the guard before the loop below, where creating instances
        // allocates.
        orvl::test::AllocGuard guard;
        test.plugin()->reset(test.plugin());
        EXPECT_EQ(guard.count(), 0u);
    }
    for (EffectDef const* builtin : builtinEffects()) {
        Instance fx(*builtin, 48000, 256);
        ASSERT_TRUE(fx.activeOk()) << builtin->id;
        Stereo s(256, 0.1f, 0.1f);
        // One audible block runs first, so that reset meets processors whose state has been used.
        ASSERT_EQ(fx.run(s, 256), CLAP_PROCESS_CONTINUE);
        orvl::test::AllocGuard guard;
        fx.plugin()->reset(fx.plugin());
        EXPECT_EQ(guard.count(), 0u) << builtin->id;
    }
}

TEST(EffectWrapper, InitReturnsValuesToTheirDefaults) {
    Log log;
    EffectDef const def = effect(&log);
    Instance fx(def);
    auto const* params = fx.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    th_events ev;
    th_events_init(&ev);
    th_events_param(&ev, 0, 0, 3.0);
    params->flush(fx.plugin(), &ev.list, nullptr);
    // Calls init a second time on a plug-in that already holds a changed value; GAIN has to go
    // from 3 back to -24.
    ASSERT_TRUE(fx.plugin()->init(fx.plugin()));
    double v = 0;
    params->get_value(fx.plugin(), 0, &v);
    EXPECT_EQ(v, -24.0);
    // The new processor hears the values before its first block.
    log.calls.clear();
    fx.plugin()->activate(fx.plugin(), 44100, 1, 1024);
    Stereo s(16);
    run(fx, stereoBlock(s, 16));
    // Only Set calls are counted, because activation can log calls of its own after the clearing
    // above.
    EXPECT_EQ(log.of(Call::Set).size(), 1u);
}

TEST(EffectWrapper, ProcessAllocatesNothing) {
    Log log;
    EffectDef def = effect(&log);
    def.sidechain = kSidechainReceive;
    Instance fx(def);
    settle(fx, log);
    th_events ev;
    th_events_init(&ev);
    th_events_param(&ev, 0, 0, 12.0);
    th_events_param(&ev, 0, 1, 2.0);
    clap_event_transport_t t;
    th_transport(&t, CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE, 133, 1.0, 4, 4);
    Stereo in(512), sc(512), out(512);
    std::vector<float> mono(2000);
    float* monoCh[1] = {mono.data()};
    th_block b = effectBlock(in, out, 512, &ev, &t);
    b.sidechain = sc.ch;
    b.sidechain_channels = 2;
    th_block m{};
    // 2000 mono frames exceed the scratch buffer, so this block also covers splitting into 1024
    // and 976.
    m.frames = 2000;
    m.out = monoCh;
    m.out_channels = 1;
    auto const* params = fx.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    ASSERT_TRUE(fx.load("ORVL1\n0 3\n2 50\n"));  // taken by the first block
    // The guard starts after the buffers, the events and the loaded state are in place, since
    // setting those up may allocate. What follows is what a host may call while audio runs: stereo
    // with a side chain, mono, a flush, and a block after the flush.
    orvl::test::AllocGuard guard;
    th_process(fx.plugin(), &b);
    th_process(fx.plugin(), &m);
    params->flush(fx.plugin(), &ev.list, nullptr);
    th_process(fx.plugin(), &b);
    EXPECT_EQ(guard.count(), 0u);
}

}  // namespace
}  // namespace orvl::fx::test
