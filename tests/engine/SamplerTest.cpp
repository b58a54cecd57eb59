/*
 * Drives a Sampler through notes, syncs and rendered blocks, and checks voices, buses, routing,
 * warp units and effect racks by output samples and by internal fields. The fixture owns the pool,
 * the project and the engine, and the engine works on them in place, so some edits are heard at
 * the next block while others need syncFx or a restart. A typical test edits the project,
 * restarts, hits a pad and renders. In rack tests a replaced instance waits in handover until a
 * render has stopped it, then a sync moves it to stopped and prepareFx frees it.
 */
#include "engine/Sampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "AllocGuard.h"
#include "plugins/CatalogueTargets.h"
#include "plugins/NewProject.h"

namespace orvl {
namespace {

constexpr unsigned kRate = 48000;
constexpr std::uint32_t kProg = 7;
constexpr std::uint32_t kTrackA = 11, kTrackB = 12;

// The audio has the engine's own rate, so an unpitched voice reads one source frame per output
// frame and the output equals the value without interpolation.
std::shared_ptr<SampleAudio const> constant(std::size_t frames, float value = 1.0f) {
    auto a = std::make_shared<SampleAudio>();
    a->rate = kRate;
    a->channels = 1;
    a->data.assign(frames, value);
    return a;
}

Layer layerOf(std::uint32_t sample) {
    Layer l;
    l.sample = sample;
    return l;
}

// One drum program on two tracks, each pad playing sample 1 (one second of
// 1.0) at full level, so the output shows exactly when and where a voice plays.
class SamplerTest : public ::testing::Test {
protected:
    void SetUp() override {
        pool[1] = constant(kRate);
        Program& p = project.programs.emplace_back(kProg, "Kit", ProgramType::Drum);
        for (Pad& pad : p.pads)
            pad.layers.push_back(Layer{});
        for (Pad& pad : p.pads)
            pad.layers[0].sample = 1;
        Sequence& s = project.sequences.emplace_back();
        s.id = 1;
        for (std::uint32_t id : {kTrackA, kTrackB}) {
            Track& t = s.tracks.emplace_back();
            t.id = id;
            t.program = kProg;
        }
        restart();
    }
    // A new engine starts with empty voices, fresh serials and the initial random state. It keeps
    // pointers into the project, so a test that adds programs or changes what syncFx reads calls
    // this afterwards. Voice pointers and references taken from the previous engine are dead from
    // here on.
    void restart(int voices = 32) {
        engine = std::make_unique<Sampler>(pool, kRate, voices);
        engine->project = &project;
        engine->sequence = &project.sequences[0];
        engine->syncFx(project, 120.0);
    }
    Program& prog() { return project.programs[0]; }
    Pad& pad(int n) { return prog().pads[static_cast<std::size_t>(n)]; }
    Track const& track(int i = 0) { return project.sequences[0].tracks[static_cast<std::size_t>(i)]; }

    // The event frame is engine state that applies to the notes that follow, so it is put back to
    // 0; otherwise a later noteOn made directly by a test would inherit this offset.
    void hit(int note, int velocity = 127, unsigned frame = 0, int trackNo = 0) {
        NoteEvent e;
        e.n = static_cast<std::uint16_t>(note);
        e.v = static_cast<std::uint8_t>(velocity);
        engine->setEventFrame(frame);
        engine->noteOn(track(trackNo), &project.programs[0], e);
        engine->setEventFrame(0);
    }
    void up(int note, unsigned frame = 0, int trackNo = 0) {
        engine->setEventFrame(frame);
        engine->noteOff(track(trackNo), &project.programs[0], static_cast<unsigned short>(note));
        engine->setEventFrame(0);
    }
    // Renders in blocks of at most 256 frames, with a shorter last one: 5056 frames become 19 full
    // blocks and one of 192. Only the left channel is returned, so tests of pan or the right side
    // call renderBlock themselves.
    std::vector<float> render(int frames = 256) {
        std::vector<float> l(static_cast<std::size_t>(frames)), r(l.size());
        for (int off = 0; off < frames; off += 256)
            engine->renderBlock(l.data() + off, r.data() + off, std::min(256, frames - off), nullptr);
        return l;
    }
    // The pointers come in slot order, which matches the order of the hits only until a slot is
    // reused. They stay valid until the next restart.
    std::vector<Voice*> active() {
        std::vector<Voice*> out;
        for (Voice& v : engine->voices)
            if (v.active)
                out.push_back(&v);
        return out;
    }
    // With several voices on one note this finds the one in the lowest slot, and it returns null
    // when none is active, so callers that dereference it at once rely on the hit having started a
    // voice.
    Voice* voiceOf(int note) {
        for (Voice& v : engine->voices)
            if (v.active && v.note == note)
                return &v;
        return nullptr;
    }

    AudioPool::Map pool;
    Project project;
    std::unique_ptr<Sampler> engine;
};

// A note's slice falls back to the slices found in the file only when they
// are the maker's: points of our own "slic" chunk belong to the sample, and a
// sample that no longer has slices plays its whole region.
TEST_F(SamplerTest, ANotesSliceUsesTheFilesSlicesUnlessTheyCameFromOurChunk) {
    // The audio has three starts, so slice 2 begins at frame 2000, while slice 3 is past the end
    // and begins at 0. With slicChunk set the same list is ignored and slices 1 and 2 both begin
    // at 0.
    struct Case {
        bool slicChunk;
        int slice;
        double start;
    } const cases[] = {{false, 1, 1000}, {false, 2, 2000}, {false, 3, 0}, {true, 1, 0}, {true, 2, 0}};
    for (Case const& c : cases) {
        auto audio = std::make_shared<SampleAudio>(*constant(4000));
        audio->fileSliceStarts = {0, 1000, 2000};
        audio->slicChunk = c.slicChunk;
        pool[2] = audio;
        pad(5).layers[0].sample = 2;
        restart();
        NoteEvent e;
        e.n = 5;
        e.v = 127;
        e.sl = static_cast<std::int16_t>(c.slice);
        engine->noteOn(track(), &prog(), e);
        Voice const* v = voiceOf(5);
        ASSERT_NE(v, nullptr) << c.slicChunk << " " << c.slice;
        EXPECT_EQ(v->start, c.start) << c.slicChunk << " " << c.slice;
    }
}

TEST_F(SamplerTest, ConstructionSizesEverythingTheAudioThreadUses) {
    // The capacities matter as much as the sizes: a list that had to grow during a block would
    // allocate on the audio thread. A pool of no voices at all is a valid engine.
    for (int count : {0, 32, 64}) {
        restart(count);
        EXPECT_EQ(engine->voices.size(), static_cast<std::size_t>(count));
        EXPECT_GE(engine->voiceChoice.scratchCapacity(), static_cast<std::size_t>(count));
        EXPECT_GE(engine->waiting.capacity(), 256u);
        EXPECT_GE(engine->instNotes.capacity(), 512u);
        ASSERT_EQ(engine->chanBuses.size(), 128u);
        EXPECT_TRUE(engine->padBuses.empty());
        EXPECT_EQ(engine->soloReturn, -1);
        EXPECT_EQ(engine->rng, 0x2545F491u);
    }
    // This engine has no project, sequence or sync. The buffers start at 5.0, so zeros in the
    // output prove that renderBlock wrote them and did not just return early.
    Sampler fresh(pool, kRate, 32);
    for (Sampler::ChanBus const& c : fresh.chanBuses)
        EXPECT_FALSE(c.active);
    std::vector<float> l(256, 5.0f), r(256, 5.0f);
    fresh.renderBlock(l.data(), r.data(), 256, nullptr);
    for (float x : l)
        ASSERT_EQ(x, 0.0f);
    // A negative count must fail in the constructor instead of turning into a huge unsigned size.
    EXPECT_THROW(Sampler(pool, kRate, -1), std::length_error);
}

TEST_F(SamplerTest, AZeroRateIsRefusedSoNoVoiceStallsForever) {
    // A refused rate leaves the old one in force, and the return value is how a caller learns of
    // it.
    EXPECT_FALSE(engine->setOutputRate(0));
    EXPECT_EQ(engine->rate, kRate);
    EXPECT_TRUE(engine->setOutputRate(44100));
    EXPECT_EQ(engine->outputRate.load(), 44100u);
    Voice v;
    PlayRegion region;
    // The sixth argument is the output rate, here 0. The second call gives a proper output rate
    // but audio whose own rate is 0. Either way the voice must stay inactive, since a reading step
    // made from such a rate could never carry it to the end of the sample.
    EXPECT_FALSE(v.startLayer(*pool[1], pad(0).layers[0], pad(0), 127, 60, 0, 0, kProg, 1, region, 0, false,
                              -1000.0f, -1.0f, -1.0f, -1.0f, nullptr));
    EXPECT_FALSE(v.active);
    SampleAudio silentRate = *pool[1];
    silentRate.rate = 0;
    EXPECT_FALSE(v.startLayer(silentRate, pad(0).layers[0], pad(0), 127, 60, kRate, 0, kProg, 1, region, 0, false,
                              -1000.0f, -1.0f, -1.0f, -1.0f, nullptr));
    EXPECT_EQ(v.audio, nullptr);
}

TEST_F(SamplerTest, AHitSoundsFromItsFrameOfTheBlock) {
    // The pad has no attack, so the level jumps from 0 at frame 99 to 1.0 at frame 100.
    hit(0, 127, 100);
    std::vector<float> out = render();
    EXPECT_EQ(out[99], 0.0f);
    EXPECT_FLOAT_EQ(out[100], 1.0f);
    EXPECT_FLOAT_EQ(out[255], 1.0f);
}

TEST_F(SamplerTest, AStartDelayLongerThanABlockCarriesIntoTheNext) {
    hit(0);
    Voice& v = *voiceOf(0);
    // The first block uses up 256 of the 300 frames. The remaining 44 silence frames 0 to 43 of
    // the second block, and the voice sounds from frame 44.
    v.startDelay = 300;
    std::vector<float> first = render();
    EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](float x) { return x == 0.0f; }));
    // A voice that is still waiting marks the mix as touched even though it adds only zeros.
    EXPECT_TRUE(engine->mainBuf.touched);
    std::vector<float> second = render();
    EXPECT_EQ(second[43], 0.0f);
    EXPECT_FLOAT_EQ(second[44], 1.0f);
}

TEST_F(SamplerTest, TriggerModes) {
    // Note Off: silent on the press, started by the key-up with the press's velocity.
    pad(0).trig = 1;
    // Both presses queue up and start nothing. Each key-up takes the oldest one waiting, so the
    // first voice has velocity 40 and the second press is left for the next key-up.
    hit(0, 40);
    hit(0, 90);
    EXPECT_TRUE(active().empty());
    up(0);
    ASSERT_EQ(active().size(), 1u);
    EXPECT_EQ(active()[0]->velocity, 40);
    up(0);
    ASSERT_EQ(active().size(), 2u);
    EXPECT_TRUE(engine->waiting.empty());
    up(0);  // nothing left waiting: only releases
    EXPECT_EQ(active().size(), 2u);

    // Toggle: start, release, start again.
    pad(1).trig = 3;
    hit(1);
    ASSERT_NE(voiceOf(1), nullptr);
    EXPECT_TRUE(voiceOf(1)->live());
    // The second press releases the running voice and must not start another, so exactly one voice
    // of the note is still sounding.
    hit(1);
    EXPECT_EQ(voiceOf(1)->ampEnv.stage, AmpEnv::Release);
    int sounding = 0;
    for (Voice* v : active())
        sounding += v->note == 1 ? 1 : 0;
    EXPECT_EQ(sounding, 1);
    // The released voice may still be active beside the new one because nothing was rendered in
    // between. That is why the count below uses live(), which leaves out voices in release.
    hit(1);
    int live = 0;
    for (Voice* v : active())
        live += v->note == 1 && v->live() ? 1 : 0;
    EXPECT_EQ(live, 1);
}

TEST_F(SamplerTest, PadPolyphonyChokesTheOldestHits) {
    struct Case {
        int limit, hits, choked;
    };
    // With limit 3 the fourth hit chokes one voice and the third chokes none; limit 0 means no
    // limit. The restart resets the serials, so the oldest hit of a case has serial 1.
    for (Case c : {Case{1, 2, 1}, Case{3, 4, 1}, Case{3, 3, 0}, Case{0, 5, 0}}) {
        restart();
        pad(2).polyphony = c.limit;
        for (int i = 0; i < c.hits; ++i)
            hit(2);
        int choked = 0;
        // Nothing has been rendered since the choke, so the fade still has its full length and can
        // be compared exactly.
        for (Voice* v : active())
            if (v->fadeLeft == static_cast<std::int32_t>(Sampler::kChokeFrames)) {
                ++choked;
                EXPECT_EQ(v->serial, 1u) << "limit " << c.limit;
            }
        EXPECT_EQ(choked, c.choked) << "limit " << c.limit;
    }
}

TEST_F(SamplerTest, MuteGroupsAndTargetsChoke) {
    // Group 0 is no group, so only pads 0 and 1 are tied together here. A negative fadeLeft means
    // that no fade is running.
    pad(0).mg = pad(1).mg = 1;
    // Pad 5 cuts pad 6 without sharing a group with it; the entries of -1 are unused.
    pad(5).cuts = {6, -1, -1, -1};
    hit(0);
    hit(1);  // chokes pad 0, not itself
    hit(1);
    EXPECT_GE(voiceOf(0)->fadeLeft, 0);
    for (Voice* v : active()) {
        if (v->note == 1) {
            EXPECT_LT(v->fadeLeft, 0);
        }
    }
    hit(6);
    hit(5);
    EXPECT_GE(voiceOf(6)->fadeLeft, 0);
    // A choke later in the block waits for its frame.
    hit(7);
    pad(8).cuts = {7, -1, -1, -1};
    // Pad 7 already sounds when this hit arrives for frame 64. The choke is only noted in chokeAt,
    // and the fade must not begin before the render reaches that frame, or pad 7 would die 64
    // frames early.
    hit(8, 127, 64);
    EXPECT_EQ(voiceOf(7)->chokeAt, 64);
    EXPECT_LT(voiceOf(7)->fadeLeft, 0);
}

TEST_F(SamplerTest, LayerChoice) {
    // The engine reads the fixture's map itself and not a copy, so the hit below finds these
    // samples without a restart.
    for (std::uint32_t id = 2; id <= 20; ++id)
        pool[id] = constant(1000);
    Pad& many = pad(3);
    many.layers.clear();
    for (std::uint32_t id = 1; id <= 20; ++id)
        many.layers.push_back(layerOf(id));
    // Twenty layers match the velocity, but one hit starts at most 16 voices.
    hit(3);
    EXPECT_EQ(active().size(), 16u);  // Velocity: the first 16 in range

    restart();
    Pad& cycle = pad(4);
    cycle.layers = {layerOf(1), layerOf(2), layerOf(3)};
    cycle.lplay = 1;
    std::vector<std::uint32_t> played;
    // The engine is fresh and no voice ends, so hit i lands in slot i. The fourth hit wraps around
    // to the first of the three layers.
    for (int i = 0; i < 4; ++i) {
        hit(4);
        played.push_back(engine->voices[static_cast<std::size_t>(i)].sampleId);
    }
    EXPECT_EQ(played, (std::vector<std::uint32_t>{1, 2, 3, 1}));

    restart();
    cycle.lplay = 2;
    hit(4);
    // A random choice advances the generator once and takes the layer from its upper bits. From
    // the initial state the next value is 3801556156; shifted right by 8 that is 14849828, and its
    // remainder by 3 is 2, so the third layer, sample 3, plays.
    std::uint32_t const next = 0x2545F491u * 1664525u + 1013904223u;
    EXPECT_EQ(engine->rng, next);
    EXPECT_EQ(active()[0]->sampleId, 1 + (next >> 8) % 3);
}

TEST_F(SamplerTest, FullPoolStealsTheOldestDyingVoiceElseTheOldest) {
    // The hits fill the slots in order, so slot 0 holds the smallest serial and would be stolen
    // first.
    for (int i = 0; i < 32; ++i)
        hit(i);
    EXPECT_EQ(engine->voiceChoice.chooseSlot(), 0);  // smallest serial
    // A released voice is still active but already dying, so it goes before older voices that are
    // held. The new hit takes over slot 5 and the number of active voices stays at 32.
    engine->voices[5].release();
    EXPECT_EQ(engine->voiceChoice.chooseSlot(), 5);
    hit(40);
    EXPECT_EQ(engine->voices[5].note, 40);
    EXPECT_EQ(active().size(), 32u);
}

TEST_F(SamplerTest, AKeyUpBeforeTheHitInTheSameBlockLeavesTheHitAlone) {
    pad(0).trig = 2;  // Note On: the key-up would release
    // Events of one block can arrive out of frame order. The key-up at frame 50 comes before the
    // start at 100, so it belongs to an earlier press and leaves keyUpAt at -1, which means none.
    // The one at 150 is stored and takes effect only while the block renders.
    hit(0, 127, 100);
    up(0, 50);
    Voice& v = *voiceOf(0);
    EXPECT_TRUE(v.held);
    EXPECT_EQ(v.keyUpAt, -1);
    up(0, 150);
    EXPECT_EQ(v.keyUpAt, 150);
    render();
    EXPECT_FALSE(v.held);
    EXPECT_EQ(v.ampEnv.stage, AmpEnv::Release);
}

TEST_F(SamplerTest, VelocityMovesTheStart) {
    // At full velocity the voice starts at frame 0, and at velocity 0 it starts half way in, at
    // 0.5 times 48000, which is frame 24000.
    pad(0).velStart = 0.5f;
    pad(0).velLvl = 0.0f;
    struct Case {
        int velocity;
        double start;
    };
    for (Case c : {Case{127, 0.0}, Case{0, kRate / 2.0}}) {
        restart();
        hit(0, c.velocity);
        ASSERT_FALSE(active().empty());
        EXPECT_EQ(active()[0]->start, c.start) << c.velocity;
        EXPECT_EQ(active()[0]->pos, c.start);
    }
}

TEST_F(SamplerTest, DecayFromEndEndsTheEnvelopeWithTheSample) {
    Envelope& amp = pad(0).amp;
    amp.ad = 1;
    amp.decayFromEnd = 1;
    amp.attack = 0.1f;
    amp.decay = 0.2f;
    // Attack, hold and decay together must last exactly as long as the sample, and the sustain is
    // 0 because nothing follows the decay.
    hit(0);  // one second of audio
    AmpEnv const& e = active()[0]->ampEnv;
    EXPECT_NEAR(e.attack + e.hold + e.decay, 1.0, 1e-4);
    EXPECT_EQ(e.sustain, 0.0f);

    // Attack and decay ask for 0.3 s but only 0.1 s exists, so the hold drops to 0 and the two are
    // shortened to fit. The restart ends the voice that e refers to, hence the new reference s.
    pool[1] = constant(kRate / 10);  // 0.1 s: shorter than attack + decay
    restart();
    hit(0);
    AmpEnv const& s = active()[0]->ampEnv;
    EXPECT_EQ(s.hold, 0.0f);
    EXPECT_NEAR(s.attack + s.decay, 0.1, 1e-4);
}

TEST_F(SamplerTest, MonoKeygroupsGlideOrSlideLegato) {
    // The added program may move the others in memory, so the engine is rebuilt before any note is
    // played.
    Program& kg = project.programs.emplace_back(9, "Keys", ProgramType::Keygroup);
    kg.keygroups.emplace_back().layers.push_back(layerOf(1));
    kg.mono = true;
    kg.glide = 0.1f;
    restart();
    Track t;
    t.id = kTrackA;
    NoteEvent e;
    e.v = 127;
    e.n = 60;
    engine->noteOn(t, &project.programs[1], e);
    e.n = 72;
    engine->noteOn(t, &project.programs[1], e);
    Voice* second = nullptr;
    for (Voice& v : engine->voices)
        if (v.active && v.note == 72)
            second = &v;
    ASSERT_NE(second, nullptr);
    EXPECT_DOUBLE_EQ(second->pitch, 0.0);  // starts at the old note
    EXPECT_DOUBLE_EQ(second->targetPitch, 12.0);
    // The 0.1 s glide lasts 4800 frames, and the extra 256 carry the voice past its end. Even at
    // double speed 5056 frames use fewer than 10112 of the sample's 48000, so the voice is still
    // playing when it is checked.
    render(4800 + 256);
    EXPECT_EQ(second->pitch, 12.0);  // stops exactly on its target
    EXPECT_EQ(second->glideStep, 0.0);
    // Pitches are in semitones from note 60, so 12 of them double the reading speed.
    EXPECT_DOUBLE_EQ(second->step, 2.0);

    // The running engine sees the flag at once. With legato the sounding voice is kept and
    // retargeted: its note becomes 67 and its target 67 minus 60, which is 7. Without it a second
    // voice would start.
    project.programs[1].legato = true;
    e.n = 67;
    engine->noteOn(t, &project.programs[1], e);
    int live = 0;
    for (Voice& v : engine->voices)
        live += v.live() ? 1 : 0;
    EXPECT_EQ(live, 1);
    EXPECT_EQ(second->note, 67);
    EXPECT_DOUBLE_EQ(second->targetPitch, 7.0);
}

TEST_F(SamplerTest, MuteAndSoloTruthTable) {
    struct Case {
        bool muteA, soloA, soloB, progMute, padMute, padSoloOther;
        TrackMuteType type;
        bool muted;
    };
    // With kMuteEvents the mute and solo of a track no longer count here, while a program's mute
    // still does, as the last row shows. A solo on another track or on another pad of the program
    // mutes this voice.
    Case const cases[] = {
        {false, false, false, false, false, false, 0, false},
        {true, false, false, false, false, false, 0, true},
        {false, true, false, false, false, false, 0, false},
        {false, false, true, false, false, false, 0, true},
        {true, false, false, false, false, false, kMuteEvents, false},  // events are muted upstream
        {false, false, true, false, false, false, kMuteEvents, false},
        {false, false, false, true, false, false, 0, true},
        {false, false, false, false, true, false, 0, true},
        {false, false, false, false, false, true, 0, true},
        {false, false, false, true, false, false, kMuteEvents, true},
    };
    for (Case const& c : cases) {
        Sequence& s = project.sequences[0];
        s.tracks[0].mute = c.muteA;
        s.tracks[0].solo = c.soloA;
        s.tracks[1].solo = c.soloB;
        prog().mute = c.progMute;
        pad(0).mute = c.padMute;
        pad(9).solo = c.padSoloOther;
        restart();
        engine->setMuteType(c.type);
        std::vector<float> l(256), r(256);
        // Solos are read from a view that a block refreshes, so a block must run between the
        // restart and the first question to muted().
        engine->renderBlock(l.data(), r.data(), 256, nullptr);  // refreshes the solo view
        hit(0);
        Voice& v = *voiceOf(0);
        EXPECT_EQ(engine->muted(v), c.muted) << &c - cases;
        // A voice without an owner, such as an audition, is never muted by tracks, programs or
        // pads.
        v.owner = Voice::kNoOwner;
        EXPECT_FALSE(engine->muted(v));
    }
}

TEST_F(SamplerTest, ProgramsPastTheTableAreStillMuted) {
    // Seventy programs join the kit, which makes 71, while the state table stops at 64. The last
    // one is therefore outside the table, and its mute must still be found by another way than the
    // table.
    for (std::uint32_t id = 100; id < 170; ++id)
        project.programs.emplace_back(id, "P", ProgramType::Drum).pads[0].layers.push_back(layerOf(1));
    project.programs.back().mute = true;
    restart();
    render();
    EXPECT_EQ(engine->progStateCount, 64u);
    Track t = track();
    NoteEvent e;
    e.v = 127;
    engine->noteOn(t, &project.programs.back(), e);
    ASSERT_FALSE(active().empty());
    EXPECT_TRUE(engine->muted(*active()[0]));
}

TEST_F(SamplerTest, AMuteFadesOverFiveMilliseconds) {
    hit(0);
    render();
    // The mute is picked up from the project at the next block without a sync. It ramps down from
    // the first frame and reaches 0 after 0.005 times 48000, which is 240 frames.
    project.sequences[0].tracks[0].mute = true;
    std::vector<float> out = render();
    EXPECT_LT(out[0], 1.0f);
    EXPECT_GT(out[200], 0.0f);
    EXPECT_EQ(out[240], 0.0f);  // 5 ms at 48 kHz
}

TEST_F(SamplerTest, ANonFiniteBlockIsSilencedAndTheNextPlays) {
    auto bad = std::make_shared<SampleAudio>(*pool[1]);
    // One bad frame silences the whole block, including frames 0 to 9 before it. The voice itself
    // is not stopped, so the next block plays at full level again.
    bad->data[10] = std::numeric_limits<float>::quiet_NaN();
    pool[2] = bad;
    pad(1).layers[0].sample = 2;
    hit(1);
    std::vector<float> out = render();
    for (float x : out)
        ASSERT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(render()[0], 1.0f);
}

TEST_F(SamplerTest, RoutesToOutputPairsAndSides) {
    // Channel of track A to output pair 3 (USB channels 4 and 5), left side only.
    project.channels[0].outDest = 2;
    project.channels[0].outSub = 3;
    project.channels[0].outBits = 1;
    restart();
    hit(0);
    // The buffers start at 9.0, so a channel that reads 0 was cleared by the engine and not merely
    // skipped.
    std::vector<std::vector<float>> usb(16, std::vector<float>(256, 9.0f));
    float* ptrs[16];
    for (int c = 0; c < 16; ++c)
        ptrs[c] = usb[static_cast<std::size_t>(c)].data();
    std::vector<float> l(256), r(256);
    engine->renderBlock(l.data(), r.data(), 256, ptrs);
    // Pairs count from 1, so pair 3 begins at index (3 - 1) * 2 = 4. Bit 0 alone selects the left
    // side, so index 5 stays silent.
    EXPECT_FLOAT_EQ(usb[4][10], 1.0f);
    EXPECT_EQ(usb[5][10], 0.0f);
    EXPECT_EQ(usb[0][10], 0.0f);
    EXPECT_EQ(l[10], 0.0f);  // live: not in the main output
    // Without USB buffers the pair has nowhere to go, and the same route is mixed into the main
    // output instead.
    engine->renderBlock(l.data(), r.data(), 256, nullptr);
    EXPECT_FLOAT_EQ(l[10], 1.0f);  // offline: heard in the main output
}

// A voice keeps its bus from its start, and a republish that changes the
// buses moves the voices already sounding: onto a pad's new output route,
// and back into the main mix when the route goes.
TEST_F(SamplerTest, ARepublishMovesSoundingVoicesToTheirNewBus) {
    pad(0).trig = 2;  // sustains while held
    restart();
    hit(0);
    std::vector<std::vector<float>> usb(16, std::vector<float>(256, 0.0f));
    float* ptrs[16];
    for (int c = 0; c < 16; ++c)
        ptrs[c] = usb[static_cast<std::size_t>(c)].data();
    std::vector<float> l(256), r(256);
    struct Step {
        std::uint8_t outDest;
        float main, pair2;
    };
    for (Step const step : {Step{0, 1.0f, 0.0f}, Step{2, 0.0f, 1.0f}, Step{0, 1.0f, 0.0f}}) {
        pad(0).outDest = step.outDest;
        pad(0).outSub = 2;  // output pair 2: USB channels 2 and 3
        // A restart here would drop the voice and hide what is tested; only a sync changes the
        // buses under a voice that is already sounding.
        engine->syncFx(project, 120.0);
        engine->renderBlock(l.data(), r.data(), 256, ptrs);
        EXPECT_FLOAT_EQ(l[100], step.main) << "route " << int(step.outDest);
        EXPECT_FLOAT_EQ(usb[2][100], step.pair2) << "route " << int(step.outDest);
    }
    EXPECT_EQ(active().size(), 1u);
}

TEST_F(SamplerTest, SongPositionAdvancesByTheBlock) {
    render();
    // At 120 beats a minute, 256 frames of 48000 a second are about 0.0107 beats.
    EXPECT_NEAR(engine->songBeats, 256.0 * 120.0 / 60.0 / 48000.0, 1e-12);
}

TEST_F(SamplerTest, StartsAndBlocksAllocateNothing) {
    pad(0).trig = 1;
    pad(1).lplay = 1;
    pad(1).layers.push_back(layerOf(1));
    // One block runs before the guard, so that work done only once by a first block is not
    // counted.
    render();
    test::AllocGuard guard;
    // The pads cover a waiting key-up start, cycling layers and plain hits. Each round starts one
    // voice, so 40 rounds overfill the 32 slots and voice stealing is covered too.
    for (int i = 0; i < 40; ++i) {
        hit(i % 4, 100, static_cast<unsigned>(i));
        up(i % 4, static_cast<unsigned>(i + 1));
    }
    // Plain arrays, because a vector made here would itself count as an allocation.
    float l[256], r[256];
    for (int b = 0; b < 8; ++b)
        engine->renderBlock(l, r, 256, nullptr);
    engine->stopAll();
    EXPECT_EQ(guard.count(), 0u);
    EXPECT_TRUE(active().empty());
}

}  // namespace
}  // namespace orvl

namespace orvl {
namespace {

TEST(SamplerPlan, ProgramBusesFollowTracksAndProgramChanges) {
    Project p;
    for (std::uint32_t id : {7u, 8u, 9u})
        p.programs.emplace_back(id, "P", ProgramType::Drum);
    Sequence& a = p.sequences.emplace_back();
    Sequence& b = p.sequences.emplace_back();
    a.tracks.resize(6);
    b.tracks.resize(4);
    for (std::size_t i = 0; i < a.tracks.size(); ++i)
        a.tracks[i].id = 10 + static_cast<std::uint32_t>(i);
    a.tracks[2].program = 7;
    a.tracks[5].program = 7;
    a.tracks[3].program = 7;
    b.tracks[3].program = 7;  // the same pair again
    b.tracks[3].id = 13;
    b.tracks[1].flex = true;
    // An event with p 130 changes the track's program by position. 0.004 times 127 is 0.508, which
    // rounds to 1, the second program, with id 8. A position with no program behind it must add no
    // pair.
    AutoEvent change;
    change.p = 130;
    change.v = 0.004f;  // rounds to position 1: program 8
    a.tracks[0].automation.push_back(change);
    change.v = 1.0f;  // position 127: no such program
    a.tracks[0].automation.push_back(change);

    Sampler::BusPlan const plan = Sampler::planBuses(p);
    using Pair = std::pair<std::uint8_t, std::uint32_t>;
    // Pairs are a track index and a program id, sorted and without repeats. Program 9 is on no
    // track and still gets a pair, with 255 standing for no track.
    EXPECT_EQ(plan.pairs, (std::vector<Pair>{{0, 8}, {2, 7}, {3, 7}, {5, 7}, {255, 9}}));
    // Program 7 plays on tracks 2, 3 and 5, and the lowest of them is kept.
    EXPECT_EQ(plan.progTracks.at(7), 2);
    EXPECT_EQ(plan.progTracks.at(8), 0);
    EXPECT_EQ(plan.progTracks.at(9), 255);
    // A track index counts as used when a sequence has that many tracks; the longest here has six,
    // so index 5 is used and 6 is not.
    EXPECT_TRUE(plan.used[5]);
    EXPECT_FALSE(plan.used[6]);
    EXPECT_TRUE(plan.flexSel[1]);
    EXPECT_EQ(plan.trackIds.at(13), 3);

    Project const none;
    Sampler::BusPlan const empty = Sampler::planBuses(none);
    EXPECT_TRUE(empty.pairs.empty());
    EXPECT_TRUE(std::none_of(empty.used.begin(), empty.used.end(), [](bool u) { return u; }));
}

TEST(SamplerPlan, ASyncBuildsOneJobPerProgramWithBuses) {
    AudioPool::Map pool;
    Project p;
    p.programs.emplace_back(7, "A", ProgramType::Drum);
    p.programs.emplace_back(8, "B", ProgramType::Drum);
    Sequence& s = p.sequences.emplace_back();
    s.tracks.resize(3);
    s.tracks[0].program = 7;
    s.tracks[1].program = 7;
    Sampler engine(pool, 48000, 32);
    engine.prepareFx(p);
    engine.syncFx(p, 120.0);
    // Three buses make only two jobs: both buses of program 7 belong to one job, since jobs are
    // split by program. Each job reserves room for the whole voice pool, because all voices may
    // belong to one program.
    EXPECT_EQ(engine.progBuses.size(), 3u);  // (0,7), (1,7), (255,8)
    ASSERT_EQ(engine.jobs.size(), 2u);
    EXPECT_EQ(engine.jobs[0].jobProgs.size(), 2u);
    EXPECT_GE(engine.jobs[0].jobVoices.capacity(), 32u);
    EXPECT_EQ(engine.pendingFor, nullptr);
    // Removing the program from track 1 drops its bus (1,7). Channel 2 stays active because the
    // track exists even without a program, while index 3 has no track.
    s.tracks[1].program = 0;
    engine.syncFx(p, 120.0);
    EXPECT_EQ(engine.progBuses.size(), 2u);
    EXPECT_FALSE(engine.chanBuses[3].active);
    EXPECT_TRUE(engine.chanBuses[2].active);
}

}  // namespace
}  // namespace orvl

namespace orvl {
namespace {

TEST_F(SamplerTest, AuditionsFadeTheOneBeforeAndIgnoreMutes) {
    project.sequences[0].tracks[0].solo = true;  // solos never reach auditions
    pad(0).mute = true;
    PlayRegion region;
    region.end = 100;
    // The flags are held and reversed, in that order. The second call finds the first audition
    // still sounding and gives it a fade of 192 frames, 4 ms at 48 kHz.
    engine->auditionRegion(1, region, false, false, 0.5f);
    engine->auditionRegion(1, region, false, true, 0.5f);
    ASSERT_EQ(active().size(), 2u);
    Voice& first = engine->voices[0];
    Voice& second = engine->voices[1];
    EXPECT_EQ(first.fadeLeft, 192);
    EXPECT_EQ(second.fadeLeft, -1);
    EXPECT_EQ(second.owner, Voice::kNoOwner);
    EXPECT_EQ(second.channel, Sampler::kNoTrack);
    EXPECT_EQ(second.pos, 99.0);  // reversed: from the last frame
    // The fading voice is switched off by hand so that the output shows the second one alone: 0.5
    // for its 100 frames, then silence.
    first.active = false;
    std::vector<float> out = render();
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[150], 0.0f);  // one shot: the region once

    // Held and looping until stopped.
    region.loopStart = 50;
    region.loopMode = 1;
    engine->auditionRegion(1, region, true, false, 1.0f);
    // Four blocks are far longer than both the 100-frame region and the fades, so the voice found
    // below lasts only because it loops while held.
    render(1024);
    Voice* held = nullptr;
    for (Voice* v : active())
        if (v->fadeLeft < 0)
            held = v;
    ASSERT_NE(held, nullptr);
    engine->stopAudition();
    EXPECT_EQ(held->fadeLeft, 192);
    // A second stop must not set the fade back to 192, or repeated stops would keep the audition
    // sounding.
    held->fadeLeft = 100;
    engine->stopAudition();  // a running fade stays as it is
    EXPECT_EQ(held->fadeLeft, 100);

    engine->auditionRegion(404, region, true, false, 1.0f);  // no such audio: only fades
    hit(3);
    // A level change reaches an audition even while it fades. killAudition then ends auditions at
    // once without a fade.
    engine->setAuditionLevel(0.25f);
    EXPECT_EQ(held->gain, 0.25f);
    engine->killAudition();
    ASSERT_EQ(active().size(), 1u);
    EXPECT_EQ(active()[0]->note, 3);  // pad voices play on
}

TEST_F(SamplerTest, AnAuditionAllocatesNothing) {
    PlayRegion region;
    test::AllocGuard guard;
    // No block runs in between, so 40 auditions overfill the 32 voices, and the path that steals a
    // slot is covered as well.
    for (int i = 0; i < 40; ++i)
        engine->auditionRegion(1, region, i % 2 == 0, i % 3 == 0, 0.5f);
    EXPECT_EQ(guard.count(), 0u);
}

TEST_F(SamplerTest, AVoiceWhoseTrackLeftKeepsItsLastMuteDecision) {
    project.sequences[0].tracks[0].mute = true;
    hit(0);
    Voice& v = *voiceOf(0);
    // Asking muted() is also what stores the decision in the voice. Once the track cannot be found
    // the stored value answers, so the order of these questions matters: the one after the mute is
    // lifted is what turns the later answer to false.
    EXPECT_TRUE(engine->muted(v));
    Sequence other;  // the track is gone from the sequence now playing
    engine->sequence = &other;
    EXPECT_TRUE(engine->muted(v));
    engine->sequence = &project.sequences[0];
    project.sequences[0].tracks[0].mute = false;
    EXPECT_FALSE(engine->muted(v));
    engine->sequence = &other;
    EXPECT_FALSE(engine->muted(v));
}

TEST_F(SamplerTest, MixerAutomationRefreshesEveryStripLevel) {
    // Bit 24 marks a mixer target, the kind sits from bit 18 and the strip from bit 14; code(15)
    // is 0x13C0000.
    auto const code = [](unsigned kind, unsigned strip = 0) { return 0x1000000u | kind << 18 | strip << 14; };
    struct Case {
        std::uint32_t code;
        bool copies;
    };
    for (Case c : {Case{code(15), true}, Case{code(24), true}, Case{code(30), true}, Case{code(21, 8), false},
                   Case{code(2), false}, Case{74u, false}}) {
        // The engine is built with known levels first, then the project is changed without a sync.
        // Its strips can show the new values only if the automation event copied them. Each case
        // must reset them because the one before left them changed.
        project.channels[0].level = 1.0f;
        project.buses[2].pan = 0.0f;
        project.mainLevel = 1.0f;
        prog().level = 1.0f;
        restart();
        project.channels[0].level = 0.5f;
        project.buses[2].pan = -1.0f;
        project.mainLevel = 0.25f;
        prog().level = 0.75f;
        AutoEvent e;
        e.p = c.code;
        // For the kinds that copy, one event refreshes channel, submix, main and program levels
        // together, not just the strip it names.
        automateMixer(*engine, project, &catalogueTargets(), 0, e);
        EXPECT_EQ(engine->chanBuses[0].level, c.copies ? 0.5f : 1.0f) << c.code;
        EXPECT_EQ(engine->subBuses[2].pan, c.copies ? -1.0f : 0.0f);
        EXPECT_EQ(engine->mainLevel, c.copies ? 0.25f : 1.0f);
        EXPECT_EQ(engine->progOrder[0].second->level, c.copies ? 0.75f : 1.0f);
    }
}

TEST_F(SamplerTest, StripLevelsAndPansShapeTheOutput) {
    struct Case {
        float level, pan, left, right;
    };
    // Pan lowers only the side it turns away from: at -0.5 the left stays at 1.0 and the right
    // falls to 0.5, and the centre costs no level. The channel level scales both sides.
    for (Case c : {Case{1.0f, 1.0f, 0.0f, 1.0f}, Case{1.0f, -0.5f, 1.0f, 0.5f}, Case{0.5f, 0.0f, 0.5f, 0.5f}}) {
        project.channels[0].level = c.level;
        project.channels[0].pan = c.pan;
        restart();
        hit(0);
        std::vector<float> l(256), r(256);
        engine->renderBlock(l.data(), r.data(), 256, nullptr);
        EXPECT_FLOAT_EQ(l[10], c.left) << c.pan;
        EXPECT_FLOAT_EQ(r[10], c.right) << c.pan;
        EXPECT_GT(engine->chanBuses[0].meters[1].shown, 0.0f);
    }
}

}  // namespace
}  // namespace orvl

namespace orvl {
namespace {

TEST_F(SamplerTest, AHeldBackHitKeepsNoSharedTextToFreeOnTheAudioThread) {
    pad(0).trig = 1;
    NoteEvent e;
    e.n = 0;
    e.v = 90;
    // The queued copy must drop this reference. If it held the last one, the key-up or stopAll
    // that removes the entry would free the text on the audio thread. The velocity is kept, since
    // the later start needs it.
    e.x = SharedText("kept exchange record");
    engine->noteOn(track(), &prog(), e);
    ASSERT_EQ(engine->waiting.size(), 1u);
    EXPECT_TRUE(engine->waiting[0].event.x.isNull());
    EXPECT_EQ(engine->waiting[0].event.v, 90);
    engine->stopAll();
    EXPECT_TRUE(engine->waiting.empty());
}

}  // namespace
}  // namespace orvl

namespace orvl {
namespace {

TEST_F(SamplerTest, WarpFollowsTheTempoByResampling) {
    struct Case {
        double sampleBpm, tempo;
        float stretch;
        double ratio;
    };
    // 90/120 gives 0.75 and 30/240 gives 0.125. 10000/120 is about 83 and is capped at 8. At 20
    // BPM the result is not 20/120 but 0.5, the pad's stretch of 50 percent.
    for (Case c : {Case{90.0, 120.0, 100.0f, 0.75}, Case{20.0, 120.0, 50.0f, 0.5}, Case{10000.0, 120.0, 100.0f, 8.0},
                   Case{30.0, 240.0, 100.0f, 0.125}}) {
        pad(0).warp = true;
        pad(0).warpSync = true;
        pad(0).sampleBpm = c.sampleBpm;
        pad(0).stretch = c.stretch;
        restart();
        engine->tempo = c.tempo;
        hit(0);
        Voice& v = *voiceOf(0);
        EXPECT_DOUBLE_EQ(v.warpRatio, c.ratio) << c.sampleBpm;
        EXPECT_DOUBLE_EQ(v.step, 1.0 / c.ratio) << c.sampleBpm;
        engine->tempo = c.tempo * 2;  // the step follows a tempo change at the next block
        render();
        if (c.sampleBpm == 90.0) {
            // 90 BPM against a tempo of 240 is 0.375.
            EXPECT_DOUBLE_EQ(v.warpRatio, 0.375);
        }
    }
}

// Warp algorithm 8 stretches: the length changes, the read runs at the
// unwarped rate, and the unit goes back to the pool when the drain is over.
TEST_F(SamplerTest, AStretchedOneShotPlaysItsWarpedLengthThenFreesItsUnit) {
    auto tone = std::make_shared<SampleAudio>();
    tone->rate = kRate;
    tone->channels = 1;
    // Half a second of a 1 kHz tone: its period is 48 frames, so a full block of it contains
    // several peaks and counts as loud below.
    for (unsigned i = 0; i < kRate / 2; ++i)
        tone->data.push_back(static_cast<float>(std::sin(i * 2.0 * 3.141592653589793 * 1000.0 / kRate)));
    pool[2] = tone;
    pad(0).layers[0].sample = 2;
    pad(0).trig = 0;
    pad(0).warp = true;
    pad(0).warpAlgo = 8;
    pad(0).stretch = 200.0f;
    restart();
    hit(0);
    Voice* v = voiceOf(0);
    ASSERT_TRUE(v && v->stretcher);
    EXPECT_FALSE(v->warpResample);
    EXPECT_TRUE(v->stretcher->inUse);
    EXPECT_DOUBLE_EQ(v->step, 0.5);  // half speed through the sample, at its own pitch
    int loud = 0, blocks = 0;
    // The limit of 2000 blocks keeps a voice that never ends from hanging the test.
    while (v->active && blocks < 2000) {
        std::vector<float> const out = render();
        float peak = 0.0f;
        for (float x : out)
            peak = std::max(peak, std::fabs(x));
        loud += peak > 0.5f ? 1 : 0;
        ++blocks;
    }
    // 24000 frames at 200 percent become 48000, about 187 blocks. The tolerance of 2400 frames
    // leaves room for the partly loud blocks at either end.
    EXPECT_NEAR(loud * 256.0, kRate * 1.0, 0.05 * kRate);  // half a second played twice as long
    EXPECT_LT(blocks * 256.0, kRate * 1.2);                // the drain ends it
    EXPECT_EQ(v->stretcher, nullptr);
    for (auto const& unit : engine->warpPool)
        EXPECT_FALSE(unit->inUse);
}

TEST_F(SamplerTest, StretchedVoicesPastTheSixteenUnitsResampleAndStopAllFreesTheUnits) {
    pad(0).warp = true;
    pad(0).warpAlgo = 8;
    pad(0).stretch = 150.0f;
    // Without a polyphony limit the hits on this one pad do not choke each other, so all of them
    // compete for the units.
    pad(0).polyphony = 0;
    restart(32);
    // One hit more than there are units: it must fall back to resampling instead of waiting or
    // staying silent.
    for (int i = 0; i < Sampler::kWarpUnits + 1; ++i)
        hit(0);
    int stretched = 0, resampled = 0;
    for (Voice* v : active()) {
        stretched += v->stretcher ? 1 : 0;
        resampled += v->warpResample ? 1 : 0;
    }
    EXPECT_EQ(stretched, Sampler::kWarpUnits);
    EXPECT_EQ(resampled, 1);
    // No voice has played to its end, so stopAll has to hand the units back itself; a unit left in
    // use would be lost to later hits.
    engine->stopAll();
    for (auto const& unit : engine->warpPool)
        EXPECT_FALSE(unit->inUse);
}

TEST_F(SamplerTest, ASoloedReturnIsHeardAlone) {
    project.channels[0].sends[1] = 0.5f;
    restart();
    struct Case {
        int solo;
        float heard;
    };
    // With no solo (-1) the dry 1.0 and the send's 0.5 add up to 1.5. Solo on return 1 leaves the
    // 0.5 alone. Return 0 gets no send, so its solo is silent.
    for (Case c : {Case{-1, 1.5f}, Case{1, 0.5f}, Case{0, 0.0f}}) {
        engine->soloReturn = c.solo;
        hit(0);
        std::vector<float> out = render();
        EXPECT_FLOAT_EQ(out[100], c.heard) << c.solo;
        // Without this the voices of earlier cases would add to the next reading.
        engine->stopAll();
    }
}

TEST_F(SamplerTest, AMutedReturnFadesAndAnIdleOneStartsAtItsTarget) {
    project.channels[0].sends[0] = 1.0f;
    project.channels[0].outDest = 1;  // into a muted submix: only the return is heard
    project.channels[0].outSub = 7;
    project.buses[7].mute = true;
    restart();
    hit(0);
    render();
    project.returns[0].mute = true;
    // A return's mute is taken over by a sync, and the gain then ramps down over 240 frames.
    engine->syncFx(project, 120.0);
    std::vector<float> out = render();
    EXPECT_GT(out[100], 0.0f);
    EXPECT_EQ(out[240], 0.0f);  // 5 ms at 48 kHz
    engine->stopAll();
    // The return has no input in this block and is skipped. Its unmute must then start at full
    // gain; if the ramp began from the old muted gain, the next hit would fade in.
    render();  // idle: the return is skipped
    project.returns[0].mute = false;
    engine->syncFx(project, 120.0);
    hit(0);
    EXPECT_FLOAT_EQ(render()[0], 1.0f);
}

}  // namespace
}  // namespace orvl

namespace orvl {
namespace {

TEST_F(SamplerTest, APadWithItsOwnRouteGetsABusOnEveryTrackOfItsProgram) {
    pad(0).outDest = 2;  // output pair 3, left side only
    pad(0).outSub = 3;
    pad(0).outBits = 1;
    // A send of its own is enough to give a pad its own bus, even when its output route is the
    // default.
    pad(1).sends[2] = 0.5f;
    restart();
    EXPECT_EQ(engine->padBuses.size(), 4u);  // two pads on two tracks
    EXPECT_TRUE(engine->usesMultiOut);
    hit(0);
    std::vector<std::vector<float>> usb(16, std::vector<float>(256, 9.0f));
    float* ptrs[16];
    for (int c = 0; c < 16; ++c)
        ptrs[c] = usb[static_cast<std::size_t>(c)].data();
    std::vector<float> l(256), r(256);
    engine->renderBlock(l.data(), r.data(), 256, ptrs);
    EXPECT_FLOAT_EQ(usb[4][10], 1.0f);  // (left + right) / 2 of a centred mono pad
    for (int c = 0; c < 16; ++c) {
        if (c != 4) {
            EXPECT_EQ(usb[static_cast<std::size_t>(c)][10], 0.0f) << c;
        }
    }
    EXPECT_EQ(l[10], 0.0f);

    pad(0).outDest = 0;
    pad(1).sends[2] = 0.0f;
    // Once neither pad needs anything special, the sync removes all four buses and the pads go
    // back to their program's bus.
    engine->syncFx(project, 120.0);
    EXPECT_TRUE(engine->padBuses.empty());
    EXPECT_FALSE(engine->usesMultiOut);
}

TEST_F(SamplerTest, SoloedSubmixesAndReturnsMuteTheOthers) {
    struct Case {
        bool soloBus0, soloReturn0, returnIntoBus1;
        bool bus0Muted, bus1Muted, return0Muted, return1Muted;
    };
    // A soloed submix mutes the other submix and both returns, and a soloed return mutes the
    // submixes and the other return. In the last row the soloed return feeds submix 1, which must
    // stay open or the return could not be heard.
    for (Case c : {Case{false, false, false, false, false, false, false},
                   Case{true, false, false, false, true, true, true},
                   Case{false, true, false, true, true, false, true},
                   Case{false, true, true, true, false, false, true}}) {
        project.buses[0].solo = c.soloBus0;
        project.returns[0].solo = c.soloReturn0;
        project.returns[0].outDest = c.returnIntoBus1 ? 1 : 2;
        project.returns[0].outSub = c.returnIntoBus1 ? 1 : 0;
        restart();
        EXPECT_EQ(engine->subBuses[0].muted, c.bus0Muted);
        EXPECT_EQ(engine->subBuses[1].muted, c.bus1Muted);
        EXPECT_EQ(engine->returnBuses[0].muted, c.return0Muted);
        EXPECT_EQ(engine->returnBuses[1].muted, c.return1Muted);
    }
}

}  // namespace
}  // namespace orvl

namespace orvl {
namespace {

TEST_F(SamplerTest, ATailFadesTheRegionOutWhilePingPongingItsLastZone) {
    struct Case {
        float tail;
        bool armed;
        int lastFrameAtMost;
    };
    // For the armed case this is 1253 ms, or 60144 frames, after the region's own 48000.
    int const tailFrames = static_cast<int>(std::lround((4.0 + 4996.0 * 0.25) * kRate * 0.001));
    for (Case c : {Case{0.0f, false, static_cast<int>(kRate)}, Case{0.5f, true, static_cast<int>(kRate) + tailFrames}}) {
        pad(0).layers[0].sliceN = -2;  // the layer's own region, with its own tail
        pad(0).layers[0].shape.tl = c.tail;
        restart();
        hit(0);
        Voice& v = *voiceOf(0);
        EXPECT_EQ(v.tailArmed, c.armed);
        if (c.armed) {
            EXPECT_EQ(v.loopMode, 2);
            EXPECT_EQ(v.tailFrames, tailFrames);
            // The zone played back and forth is the last 253 ms, 12144 frames, so it begins at
            // frame 35856.
            EXPECT_EQ(v.loopPoint, kRate - std::floor((4.0 + 996.0 * 0.25) * kRate * 0.001));
        }
        int last = -1;
        // 600 blocks are 153600 frames, more than the 108144 that region and tail need together,
        // so a voice still active afterwards did not end by itself.
        for (int b = 0; b < 600 && v.active; ++b) {
            std::vector<float> out = render();
            for (int i = 0; i < 256; ++i)
                if (out[static_cast<std::size_t>(i)] != 0.0f)
                    last = b * 256 + i;
        }
        EXPECT_FALSE(v.active);
        EXPECT_LE(last, c.lastFrameAtMost) << c.tail;
        EXPECT_GT(last, static_cast<int>(kRate) - 2) << c.tail;
    }
}

}  // namespace
}  // namespace orvl

namespace orvl {
namespace {

TEST_F(SamplerTest, AClickSoundsFromItsFrameAndFades) {
    Sampler::Click& c = engine->click;
    c.hz = 1000.0f;
    c.level = 0.6f;
    c.startFrame = 300;  // in the second block of a 300-frame period
    // length and remaining start equal for a click that has not begun. It covers frames 300 to
    // 779.
    c.length = c.remaining = 480;
    std::vector<float> out = render(1024);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(out[static_cast<std::size_t>(i)], 0.0f) << i;
    // The sine starts at phase 0 on frame 300, where it is silent, so frame 301 is the first with
    // a value, about 0.078.
    EXPECT_NEAR(out[301], 0.6 * std::sin(2.0 * 3.14159265358979 * 1000.0 / kRate), 1e-3);
    float early = 0.0f, late = 0.0f;
    // Each window of 100 frames holds two full periods of 48, so the two peaks differ by the fade
    // and not by the phase.
    for (int i = 300; i < 400; ++i)
        early = std::max(early, std::fabs(out[static_cast<std::size_t>(i)]));
    for (int i = 680; i < 780; ++i)
        late = std::max(late, std::fabs(out[static_cast<std::size_t>(i)]));
    EXPECT_GT(early, 4 * late);
    EXPECT_EQ(out[781], 0.0f);
}

}  // namespace

// --- insert racks ----------------------------------------------------------------------

FxSlot utility(double gainDb = 0.0) {
    FxSlot s;
    s.id = "orvelin.utility";
    // At 0 dB the slot carries no value at all, so the instance keeps its default gain.
    if (gainDb != 0.0)
        s.values = {{0, gainDb}};
    return s;
}

// Returns the first rack slot of this program's bus on one track, or null when there is no such
// bus. The rack keeps ownership, so the pointer is good only for as long as the instance lives.
ClapFx* progInst(Sampler& e, unsigned track) {
    auto const it = e.progBuses.find(Sampler::progBusKey(track, kProg));
    return it == e.progBuses.end() ? nullptr : it->second->rack.inst[0].get();
}

TEST_F(SamplerTest, RepublishingAnUnchangedProjectCreatesReplacesAndSendsNothing) {
    prog().fx[0] = utility(6.0);
    pad(3).fx[1] = utility();
    project.channels[0].fx[0] = utility();
    project.mainFx[2] = utility();
    restart();  // the first sync makes what nobody prepared
    ClapFx* const a = progInst(*engine, 0);
    ClapFx* const b = progInst(*engine, 1);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);  // a program on two tracks runs one instance per track
    ClapFx* const chan = engine->chanBuses[0].rack.inst[0].get();
    ClapFx* const main = engine->mainRack.inst[2].get();
    ASSERT_TRUE(chan && main);
    ASSERT_EQ(engine->padBuses.size(), 2u);

    // The running racks already match the project, so nothing is prepared. The sync then keeps the
    // same pointers and asks the audio side to stop nothing; a needless replacement would cut off
    // effect tails on each publish.
    engine->prepareFx(project);
    EXPECT_TRUE(engine->fxCache.entries.empty());
    engine->syncFx(project, 120.0);
    EXPECT_EQ(progInst(*engine, 0), a);
    EXPECT_EQ(progInst(*engine, 1), b);
    EXPECT_EQ(engine->chanBuses[0].rack.inst[0].get(), chan);
    EXPECT_EQ(engine->mainRack.inst[2].get(), main);
    EXPECT_TRUE(engine->handover.empty());
    EXPECT_EQ(engine->handoverAsked.load(), 0u);
}

TEST_F(SamplerTest, InstancesArePreparedOutsideTheLockAndTakenBySync) {
    restart();
    prog().fx[0] = utility();
    project.buses[2].fx[0].id = "stock";
    // Prepared instances are filed under the address of their slot, so prepareFx and syncFx must
    // get the same project object, with its programs not moved in between. The slot named "stock"
    // yields no instance.
    engine->prepareFx(project);
    ASSERT_EQ(engine->fxCache.entries.size(), 1u);
    auto const& ready = engine->fxCache.entries.at(&prog().fx[0]).instances;
    ASSERT_EQ(ready.size(), 2u);  // two tracks, two instances
    std::vector<ClapFx*> const made{ready[0].get(), ready[1].get()};
    engine->syncFx(project, 120.0);
    EXPECT_TRUE(engine->fxCache.entries.empty());
    std::vector<ClapFx*> taken{progInst(*engine, 0), progInst(*engine, 1)};
    // Which of the two tracks gets which instance is left open, so both lists are sorted before
    // they are compared.
    std::sort(taken.begin(), taken.end());
    std::vector<ClapFx*> expected = made;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(taken, expected);
    EXPECT_EQ(engine->subBuses[2].rack.inst[0], nullptr);
    EXPECT_TRUE(engine->handover.empty());
}

TEST_F(SamplerTest, AProjectReplacementLetsTheAudioSideStopTheMainRackFirst) {
    project.mainFx[0] = utility();
    restart();
    render();
    ClapFx* const main = engine->mainRack.inst[0].get();
    ASSERT_TRUE(main && main->processing);
    // A reset outside a block must not destroy an instance that is still processing. It moves to
    // handover, which keeps it alive, and the next render stops it; that is also why main can
    // still be read at the end.
    engine->resetFx();
    for (auto const& inst : engine->stopped)
        EXPECT_NE(inst.get(), main) << "freed before the audio side stopped it";
    ASSERT_EQ(engine->handover.size(), 1u);
    EXPECT_EQ(engine->handover[0].get(), main);
    render();
    EXPECT_FALSE(main->processing);
}

TEST_F(SamplerTest, AReplacedInstanceIsStoppedByTheAudioSideBeforeItIsFreed) {
    project.channels[0].fx[0] = utility();
    restart();
    hit(0);
    render();
    ClapFx* const old = engine->chanBuses[0].rack.inst[0].get();
    ASSERT_TRUE(old && old->processing);

    project.channels[0].fx[0].id = "orvelin.orvelin-side-chain";
    engine->prepareFx(project);
    // The sync replaces the instance but only requests the stop. Until a block answers, the two
    // counters differ and the old instance still counts as processing.
    engine->syncFx(project, 120.0);
    ASSERT_EQ(engine->handover.size(), 1u);
    EXPECT_EQ(engine->handover[0].get(), old);
    EXPECT_NE(engine->handoverAsked.load(), engine->handoverDone.load());
    EXPECT_TRUE(old->processing);

    render();  // the audio side stops it
    EXPECT_FALSE(old->processing);
    EXPECT_EQ(engine->handoverAsked.load(), engine->handoverDone.load());
    engine->prepareFx(project);
    // The audio side has answered by now, so this sync moves the instance from handover to
    // stopped. Only the following prepareFx frees it, so that destruction happens outside the
    // lock; old must not be used after that.
    engine->syncFx(project, 120.0);
    ASSERT_EQ(engine->stopped.size(), 1u);
    EXPECT_TRUE(engine->handover.empty());
    engine->prepareFx(project);  // after the lock was released
    EXPECT_TRUE(engine->stopped.empty());
}

TEST_F(SamplerTest, RemovedBusesAndAResetHandEveryInstanceOver) {
    prog().fx[0] = utility();
    pad(0).fx[0] = utility();
    project.mainFx[0] = utility();
    restart();
    project.sequences[0].tracks.pop_back();  // track 1 no longer plays the program
    engine->prepareFx(project);
    engine->syncFx(project, 120.0);
    // With two tracks there are two program instances, two pad instances and one main instance.
    // Removing a track hands over two, and the reset adds the remaining three.
    EXPECT_EQ(engine->handover.size(), 2u);  // its program and pad bus racks
    EXPECT_EQ(engine->progBuses.size(), 1u);
    engine->resetFx();
    EXPECT_EQ(engine->handover.size(), 5u);  // nothing was stopped yet: all wait for the audio side
    EXPECT_TRUE(engine->progBuses.empty() && engine->padBuses.empty());
    EXPECT_EQ(engine->mainRack.inst[0], nullptr);
    // One block answers the requests of both the sync and the reset.
    render();
    EXPECT_EQ(engine->handoverAsked.load(), engine->handoverDone.load());
}

TEST_F(SamplerTest, BlocksWithRacksAllocateNothing) {
    project.returns = newProject().returns;
    prog().fx[0] = utility(-6.0);
    pad(0).fx[0] = utility();
    FxSlot send;
    send.id = "orvelin.orvelin-side-chain";
    pad(0).fx[1] = send;
    FxSlot duck;
    duck.id = "orvelin.orvelin-ducker";
    duck.scBus = 1;
    // The ducker sits on the second channel, so that channel needs a hit of its own to have any
    // input.
    project.channels[1].fx[0] = duck;
    project.channels[0].sends[0] = 0.5f;
    project.buses[0].fx[0] = utility();
    project.mainFx[0] = utility();
    restart();
    // jobsFlag means that the buses are processed in order on one thread, because the ducker must
    // read a bus that a pad rack has already filled.
    EXPECT_TRUE(engine->jobsFlag);  // a pad rack feeds a side-chain bus
    hit(0);
    hit(0, 127, 0, 1);
    render();
    std::vector<float> l(256), r(256);
    float peak = 0.0f;
    test::AllocGuard guard;
    for (int i = 0; i < 20; ++i) {
        engine->renderBlock(l.data(), r.data(), 256, nullptr);
        for (float x : l)
            peak = std::max(peak, std::fabs(x));
    }
    EXPECT_EQ(guard.count(), 0u);
    EXPECT_GT(peak, 0.1f);
    EXPECT_TRUE(engine->scBuses.audible[0]);
}


TEST_F(SamplerTest, EffectAutomationReachesTheRunningInstanceAtOnce) {
    FxSlot u = utility();
    // The gain is given explicitly, unlike in utility(), so the sent list starts with one entry.
    // Automation must update that entry; a size of 1 afterwards shows that it did not append
    // another.
    u.values = {{0, 0.0}};
    project.channels[1].fx[2] = u;
    project.buses[3].fx[1] = u;
    project.returns[1].fx[1] = u;
    project.mainFx[0] = u;
    restart();
    struct Case {
        unsigned kind, strip, slot;
        std::vector<std::pair<std::uint32_t, double>> const& sent;
    };
    Case const cases[] = {
        {18, 0, 2, engine->chanBuses[1].rack.sent[2]},
        {21, 3, 1, engine->subBuses[3].rack.sent[1]},
        {23, 1, 1, engine->returnBuses[1].rack.sent[1]},
        {25, 0, 0, engine->mainRack.sent[0]},
    };
    for (Case const& c : cases) {
        AutoEvent e;
        e.p = 0x1000000u | c.kind << 18 | c.strip << 14 | c.slot << 12;  // parameter 0: GAIN
        e.v = 1.0f;
        automateMixer(*engine, project, &catalogueTargets(), 1, e);
        ASSERT_EQ(c.sent.size(), 1u) << c.kind;
        EXPECT_EQ(c.sent[0].second, 24.0) << c.kind;  // the top of the gain's travel
    }
    // A bus index past the mix buses and a missing parameter do nothing.
    AutoEvent off;
    off.p = 0x1000000u | 21u << 18 | 9u << 14 | 1u << 12;
    // The value 0 would move a gain away from 24.0 if one of these events reached it after all.
    off.v = 0.0f;
    automateMixer(*engine, project, &catalogueTargets(), 1, off);
    off.p = 0x1000000u | 25u << 18 | 0x7FFu;
    automateMixer(*engine, project, &catalogueTargets(), 1, off);
    EXPECT_EQ(engine->subBuses[3].rack.sent[1][0].second, 24.0);
    EXPECT_EQ(engine->mainRack.sent[0][0].second, 24.0);
}


TEST_F(SamplerTest, AStripKeepsRunningItsRackForTheTailAfterItsInputStops) {
    // The sample is exactly one block long, so the voice is gone after the first renders and
    // whatever is heard later comes from the rack.
    pool[2] = constant(256);
    for (Pad& pd : prog().pads)
        pd.layers[0].sample = 2;
    project.channels[0].fx[0].id = "orvelin.reverb";
    restart();
    hit(0);
    render();
    render();
    EXPECT_TRUE(active().empty());
    float late = 0.0f;
    for (int i = 0; i < 20; ++i)
        for (float x : render())
            late = std::max(late, std::fabs(x));
    EXPECT_GT(late, 1e-4f);  // the reverb rings on after the voice ended
    // 4000 blocks are about 21 seconds, an upper limit in case the rack never becomes idle. An
    // idle rack is skipped, so the output is then exactly 0 and not merely quiet.
    for (int i = 0; i < 4000 && !engine->chanBuses[0].rack.idle(); ++i)
        render();
    EXPECT_TRUE(engine->chanBuses[0].rack.idle());
    EXPECT_EQ(render()[100], 0.0f);
}


TEST_F(SamplerTest, EmptiedPadSlotsPrepareNothingAndTheirInstancesRetire) {
    pad(5).fx[0] = utility();
    pad(5).outDest = 1;  // keeps the pad bus when its effect goes
    pad(5).outSub = 3;
    restart();
    auto const key = Sampler::padBusKey(0, kProg, 5);
    ASSERT_TRUE(engine->padBuses.count(key));
    ASSERT_NE(engine->padBuses.at(key)->rack.inst[0], nullptr);

    // The pad keeps its bus because of its route, so the instance has to be retired from a bus
    // that lives on, not along with it.
    pad(5).fx[0] = FxSlot{};
    engine->prepareFx(project);
    EXPECT_TRUE(engine->fxCache.entries.empty());
    engine->syncFx(project, 120.0);
    ASSERT_TRUE(engine->padBuses.count(key));
    EXPECT_EQ(engine->padBuses.at(key)->rack.inst[0], nullptr);
    EXPECT_EQ(engine->handover.size(), 2u);  // one per track that plays the program
}

TEST_F(SamplerTest, ASaveLeavesBuiltInStatesAlone) {
    FxSlot u = utility();
    u.state = "as loaded";
    project.channels[0].fx[0] = u;
    project.mainFx[1] = u;
    prog().fx[2] = u;
    restart();
    Project saved = project;
    // Capturing writes into the copy it is given. The marker text survives in a channel, the main
    // and a program rack, so none of the three had a built-in effect's state written over it.
    engine->captureFxState(saved);
    EXPECT_EQ(saved.channels[0].fx[0].state, "as loaded");
    EXPECT_EQ(saved.mainFx[1].state, "as loaded");
    EXPECT_EQ(saved.programs[0].fx[2].state, "as loaded");
}

}  // namespace orvl
