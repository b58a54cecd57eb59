/*
 * Builds projects for tests and benchmarks in two ways. The random builders pass one std::mt19937
 * by reference from a project down to its tracks, pads and notes, so a seed fixes the whole
 * project, and adding, removing or moving one draw changes everything drawn after it.
 * randomProject makes samples first, then programs, then sequences, then songs, because each step
 * picks ids from those before it. largeProject and denseProject instead seed their own engine with
 * a constant and build a fixed, heavy shape on a base project, where only details such as pitches
 * vary.
 */
#include "Fixtures.h"

#include <algorithm>

namespace orvl::test {

namespace {

// Both ends are included, and lo must not exceed hi, so callers with a possibly empty list check
// it before passing size - 1. The distribution is built anew for each draw and the engine alone
// carries state. The standard leaves the mapping from engine to range to the library, so one seed
// may give other values on another standard library.
int uniform(std::mt19937& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
// True with chance p. A draw is made whatever the outcome, but code behind a true coin draws more,
// so outcomes shift the rest of the stream.
bool coin(std::mt19937& rng, double p = 0.5) { return std::bernoulli_distribution(p)(rng); }
// Values on a grid of 1/256 so that texts written and read back agree exactly.
float unit(std::mt19937& rng) { return static_cast<float>(uniform(rng, 0, 256)) / 256.0f; }
// The same grid as unit, from -1 to 1 with both ends possible.
float signedUnit(std::mt19937& rng) { return static_cast<float>(uniform(rng, -256, 256)) / 256.0f; }

}  // namespace

// Gives 1 to maxLength characters, never an empty name; maxLength must be at least 1. A space is
// in the set, so a name may begin or end with spaces or consist of nothing else. Nothing here
// keeps two names apart.
std::string randomName(std::mt19937& rng, std::size_t maxLength) {
    static char const kChars[] = " abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789#-";
    std::size_t const n = static_cast<std::size_t>(uniform(rng, 1, static_cast<int>(maxLength)));
    std::string s;
    // The index stops at sizeof kChars - 2 because sizeof also counts the terminating zero: 65
    // characters give a sizeof of 66, and index 64 is the final '-'.
    for (std::size_t i = 0; i < n; ++i)
        s.push_back(kChars[uniform(rng, 0, sizeof kChars - 2)]);
    return s;
}

// The optional fields keep their defaults unless their coin comes up, so a batch of notes mixes
// set and unset ones. maxTick has to fit in an int.
NoteEvent randomNote(std::mt19937& rng, std::uint32_t maxTick) {
    NoteEvent n;
    // Dividing before multiplying puts the tick on a multiple of 10 no later than maxTick: 95
    // gives 0 to 9, hence 0 to 90.
    n.t = static_cast<std::uint32_t>(uniform(rng, 0, static_cast<int>(maxTick) / 10)) * 10;
    n.n = static_cast<std::uint16_t>(uniform(rng, 0, 127));
    n.v = static_cast<std::uint8_t>(uniform(rng, 1, 127));
    // From 0 to 960 ticks in tens, so notes of no length occur too.
    n.d = static_cast<std::uint32_t>(uniform(rng, 0, 96)) * 10;
    if (coin(rng, 0.2))
        n.sl = static_cast<std::int16_t>(uniform(rng, 0, 15));
    if (coin(rng, 0.2))
        n.tu = static_cast<float>(uniform(rng, -24, 24));
    if (coin(rng, 0.2))
        n.co = unit(rng);
    if (coin(rng, 0.1))
        n.at = unit(rng);
    if (coin(rng, 0.1))
        n.de = unit(rng);
    if (coin(rng, 0.2))
        n.pr = static_cast<std::int8_t>(uniform(rng, 0, 100));
    if (coin(rng, 0.1))
        n.ra = static_cast<std::int8_t>(uniform(rng, 1, 8));
    return n;
}

// The tick is the caller's, which lets it lay events out in order; the rest is drawn here.
AutoEvent randomAutoEvent(std::mt19937& rng, std::uint32_t tick) {
    static std::uint32_t const kTargets[] = {1, 7, 10, 74, 128, 129, 130, 256, 257, 526, 527, 0x2003, 0x6001, 0x1041002};
    AutoEvent e;
    e.t = tick;
    e.p = kTargets[uniform(rng, 0, std::size(kTargets) - 1)];
    // Only 526, 527 and the range 0x2000 to 0x5FFF get a tg from 0 to 127; other targets get -1.
    // Of the table's entries 0x2003 falls in the range, while 0x6001 and 0x1041002 lie beyond it.
    // A new table entry that needs a tg must meet this condition.
    e.tg = (e.p == 526 || e.p == 527 || (e.p >= 0x2000 && e.p < 0x6000)) ? static_cast<std::int16_t>(uniform(rng, 0, 127))
                                                                         : std::int16_t(-1);
    e.v = unit(rng);
    e.ty = static_cast<std::int8_t>(uniform(rng, 1, 2));
    e.inv = coin(rng, 0.1);
    return e;
}

// Six slots in ten come back as default-built, after a single draw.
FxSlot randomFxSlot(std::mt19937& rng) {
    FxSlot s;
    if (coin(rng, 0.6))
        return s;
    s.id = coin(rng, 0.2) ? "stock" : "test." + randomName(rng, 6);
    s.name = randomName(rng);
    s.bypass = coin(rng, 0.2);
    s.scBus = coin(rng, 0.2) ? uniform(rng, 1, 4) : 0;
    s.settings = coin(rng, 0.1);
    int const n = uniform(rng, 0, 6);
    // Up to six settings with indices from 0 to 40, so an index can come up twice in one slot.
    // Values are eighths from -125 to 125, which a double holds exactly.
    for (int i = 0; i < n; ++i) {
        // Drawn one after the other: the order of a call's arguments is the compiler's.
        double const value = uniform(rng, -1000, 1000) / 8.0;
        s.set(static_cast<std::uint32_t>(uniform(rng, 0, 40)), value);
    }
    // Between 1 and 20 bytes of any value, zero included, so code that stores the state has to go
    // by its length and not by a terminator. The count is drawn once, in the loop's initialiser.
    if (coin(rng, 0.3))
        for (int i = uniform(rng, 1, 20); i > 0; --i)
            s.state.push_back(static_cast<char>(uniform(rng, 0, 255)));
    if (coin(rng, 0.2))
        s.preset = randomName(rng);
    return s;
}

// A sampleId of 0 stands for no sample and gives a pad without layers; the other fields are drawn
// either way. With a sample, its one to three layers all refer to it.
Pad randomPad(std::mt19937& rng, std::uint32_t sampleId) {
    Pad p;
    if (sampleId != 0) {
        int const layers = uniform(rng, 1, 3);
        for (int i = 0; i < layers; ++i) {
            Layer l;
            l.sample = sampleId;
            l.sliceN = static_cast<std::int16_t>(uniform(rng, -2, 3));
            // Only -2 carries its own region. The end is the start plus 0 to 1000, so it never
            // precedes the start but may equal it: start 400 and a draw of 0 give 400 to 400.
            if (l.sliceN == -2) {
                l.sliceStart = static_cast<std::uint64_t>(uniform(rng, 0, 1000));
                l.sliceEnd = l.sliceStart + static_cast<std::uint64_t>(uniform(rng, 0, 1000));
                l.sliceLoopStart = l.sliceStart;
            }
            l.lm = static_cast<std::uint8_t>(uniform(rng, 0, 3));
            l.semitone = uniform(rng, -36, 36);
            l.cents = uniform(rng, -99, 99);
            l.gain = unit(rng) * 2.0f;
            l.pan = signedUnit(rng);
            // The two ranges meet at 64, so velLow never exceeds velHigh without a swap or a
            // second draw.
            l.velLow = static_cast<std::uint8_t>(uniform(rng, 0, 64));
            l.velHigh = static_cast<std::uint8_t>(uniform(rng, 64, 127));
            l.rev = coin(rng, 0.1);
            l.root = coin(rng, 0.3) ? static_cast<std::int8_t>(uniform(rng, 0, 127)) : std::int8_t(-1);
            l.ktrk = coin(rng, 0.9);
            if (coin(rng, 0.2))
                l.slicePts = {0, 100, 200};
            p.layers.push_back(l);
        }
    }
    p.trig = static_cast<std::uint8_t>(uniform(rng, 0, 3));
    p.loopLock = coin(rng, 0.8);
    p.polyphony = uniform(rng, 0, 8);
    p.mg = uniform(rng, 0, 32);
    if (coin(rng, 0.2))
        p.cuts[0] = static_cast<std::int16_t>(uniform(rng, 0, 127));
    p.lplay = static_cast<std::uint8_t>(uniform(rng, 0, 2));
    p.velLvl = unit(rng);
    p.amp.attack = unit(rng);
    p.amp.release = unit(rng);
    p.ft = static_cast<std::uint8_t>(uniform(rng, 0, 30));
    p.fc = static_cast<float>(uniform(rng, 20, 20000));
    p.fq = unit(rng);
    p.fenv.decay = unit(rng);
    p.outDest = static_cast<std::uint8_t>(uniform(rng, 0, 2));
    p.outSub = static_cast<std::uint8_t>(uniform(rng, 0, 7));
    p.outBits = static_cast<std::uint8_t>(uniform(rng, 1, 3));
    p.sends[1] = unit(rng);
    p.level = unit(rng) * 2.0f;
    p.pan = signedUnit(rng);
    p.mute = coin(rng, 0.1);
    p.solo = coin(rng, 0.1);
    p.fx[0] = randomFxSlot(rng);
    p.warp = coin(rng, 0.2);
    p.warpSync = coin(rng, 0.8);
    p.stretch = static_cast<float>(uniform(rng, 50, 200));
    // Drawing tenths as whole numbers gives 60.0 to 200.0 with at most one decimal.
    p.sampleBpm = uniform(rng, 600, 2000) / 10.0;
    p.warpAlgo = coin(rng, 0.5) ? 13 : 8;
    return p;
}

// The caller supplies the ids, and programId may be 0 for a track without a program. Notes stay in
// the order drawn, which is not tick order; code under test that needs sorted events must get them
// sorted elsewhere.
Track randomTrack(std::mt19937& rng, std::uint32_t id, std::uint32_t programId, int notes) {
    Track t;
    t.id = id;
    t.name = randomName(rng);
    t.type = static_cast<std::int8_t>(uniform(rng, 0, 2));
    t.program = programId;
    for (int i = 0; i < notes; ++i)
        t.events.push_back(randomNote(rng));
    int const autos = uniform(rng, 0, 4);
    std::uint32_t tick = 0;
    for (int i = 0; i < autos; ++i) {
        // The tick only grows, so automation is in time order, unlike the notes. A step may be 0,
        // so neighbours can share a tick: steps of 120, 0 and 50 give 120, 120 and 170.
        tick += static_cast<std::uint32_t>(uniform(rng, 0, 96)) * 10;
        t.automation.push_back(randomAutoEvent(rng, tick));
    }
    t.mute = coin(rng, 0.1);
    t.solo = coin(rng, 0.05);
    t.level = unit(rng);
    t.pan = signedUnit(rng);
    t.midiCh = uniform(rng, 1, 16);
    t.midiPort = uniform(rng, -1, 3);
    t.midiAll = coin(rng, 0.1);
    t.colour = coin(rng, 0.5) ? 0xFF000000u : static_cast<std::uint32_t>(uniform(rng, 0, 0xFFFFFF));
    t.lenFollows = coin(rng, 0.8);
    // len is set only when the track does not follow, as 1 to 16 times 960 ticks; otherwise it
    // keeps its default.
    if (!t.lenFollows)
        t.len = static_cast<std::uint64_t>(uniform(rng, 1, 16)) * 960;
    t.flex = coin(rng, 0.1);
    t.midiLastPad = coin(rng, 0.1);
    return t;
}

// Noise on the 1/256 grid, drawn for each value of each channel, so data holds frames * channels
// floats: 2000 frames of 2 channels make 4000.
SampleAudio randomAudio(std::mt19937& rng, std::uint16_t channels, std::size_t frames) {
    SampleAudio a;
    a.rate = coin(rng) ? 44100 : 48000;
    a.channels = channels;
    a.data.resize(frames * channels);
    for (float& v : a.data)
        v = signedUnit(rng);
    return a;
}

// pool may be null. Audio is drawn even then, so the same seed and size give the same project with
// or without a pool.
Project randomProject(std::mt19937& rng, RandomProjectSize size, AudioPool* pool) {
    Project p;
    p.name = randomName(rng);
    p.bpm = uniform(rng, 300, 3000) / 10.0;
    p.bpmIsMaster = coin(rng, 0.2);
    // Elements of a braced list are evaluated left to right, so these two draws have a fixed
    // order, which arguments of a call would not. The second is 4, 8 or 16.
    p.timeSig = {static_cast<std::uint8_t>(uniform(rng, 1, 16)), static_cast<std::uint8_t>(4 << uniform(rng, 0, 2))};
    p.swing = unit(rng);
    p.tcSwing = unit(rng);
    p.tcStrength = unit(rng);
    p.tcShift = uniform(rng, -11, 11);
    p.flexTarget = uniform(rng, 0, 1);
    p.padPerform.type = static_cast<PPType>(uniform(rng, 0, 9));
    p.padPerform.scale = uniform(rng, 0, 18);
    p.padPerform.root = uniform(rng, 0, 11);
    p.padPerform.octave = uniform(rng, 0, 10);
    p.padPerform.progressionName = coin(rng) ? randomName(rng) : "";
    p.padPerform.roll = uniform(rng, 0, 48) * 10;
    p.qlinksSetUp = true;
    // Bit 0 is always set and the nine bits above it are random, so the value is odd and at most
    // 1023.
    p.qlinkBanksOn = static_cast<std::uint16_t>(1 | (uniform(rng, 0, 511) << 1));
    // Six picks may land on the same slot; a later one then overwrites these fields.
    for (int i = 0; i < 6; ++i) {
        QLinkSlot& q = p.qlinks[uniform(rng, 0, kQLinkSlots - 1)];
        q.t = static_cast<std::uint8_t>(uniform(rng, 0, 30));
        q.on = coin(rng, 0.2);
        q.pad = static_cast<std::int16_t>(uniform(rng, -1, 127));
        q.trk = static_cast<std::int16_t>(uniform(rng, -1, 15));
        q.idx = static_cast<std::uint8_t>(uniform(rng, 0, 3));
        q.set = static_cast<std::uint16_t>(uniform(rng, 0, 20));
        // lo stays within 0 to 0.5 and hi within 0.5 to 1, so they are never reversed, though both
        // can be 0.5.
        q.lo = unit(rng) / 2.0f;
        q.hi = 0.5f + unit(rng) / 2.0f;
    }

    std::vector<std::uint32_t> sampleIds;
    for (int i = 0; i < size.samples; ++i) {
        std::uint16_t const ch = static_cast<std::uint16_t>(uniform(rng, 1, 2));
        // At least one frame, which keeps the start below the frame count: 1 frame allows only
        // start 0, and 2000 frames allow 0 to 1000. An end equal to frames therefore always lies
        // after the start.
        std::size_t const frames = static_cast<std::size_t>(uniform(rng, 1, 2000));
        SampleAudio audio = randomAudio(rng, ch, frames);
        Sample s;
        s.id = p.newId();
        s.name = randomName(rng);
        s.file = "Samples/" + s.name + ".wav";
        s.rate = audio.rate;
        s.ch = ch;
        s.frames = frames;
        s.bpm = coin(rng) ? uniform(rng, 600, 1800) / 10.0 : 0.0;
        s.root = uniform(rng, 0, 127);
        s.start = static_cast<std::uint64_t>(uniform(rng, 0, static_cast<int>(frames / 2)));
        s.end = coin(rng) ? 0 : frames;
        s.loopAt = s.start;
        s.lm = static_cast<std::uint8_t>(uniform(rng, 0, 3));
        s.shape.xf = uniform(rng, 0, 100);
        s.chop = static_cast<std::uint8_t>(coin(rng) ? 3 : uniform(rng, 0, 1));
        int const slices = uniform(rng, 0, 4);
        // Slices are spaced evenly by whole-number division: 1000 frames in 3 slices start at 0,
        // 333 and 666. Fewer frames than slices repeat a start. With no slices the loop does not
        // run, so nothing is divided by 0.
        for (int k = 0; k < slices; ++k)
            s.slices.push_back(static_cast<std::uint64_t>(k) * frames / static_cast<std::size_t>(slices));
        s.sliceLink = static_cast<Sample::SliceLink>(uniform(rng, 0, 2));
        // The count is tested first because slices[0] exists only when there is a slice.
        if (slices > 0 && coin(rng, 0.3))
            s.sliceLoops.push_back({s.slices[0], 1, {}});
        sampleIds.push_back(s.id);
        p.samples.push_back(s);
        // The audio is moved away last, after its rate has been copied into the sample.
        if (pool)
            pool->set(s.id, std::move(audio));
    }

    std::vector<std::uint32_t> programIds;
    for (int i = 0; i < size.programs; ++i) {
        static ProgramType const kTypes[] = {ProgramType::Drum, ProgramType::Keygroup, ProgramType::Midi,
                                             ProgramType::Plugin};
        ProgramType const type = kTypes[uniform(rng, 0, 3)];
        Program& prog = p.addProgram(p.uniqueProgramName(randomName(rng)), type);
        programIds.push_back(prog.id);
        // Without samples the id is 0, which makes randomPad leave out the layers; the check also
        // keeps uniform from getting -1 as its upper end. One sample serves all pads of the
        // program.
        std::uint32_t const sample = sampleIds.empty() ? 0 : sampleIds[uniform(rng, 0, static_cast<int>(sampleIds.size()) - 1)];
        // Pads are chosen with repeats, so 20 rounds may fill fewer than 20 pads.
        int const pads = uniform(rng, 1, 20);
        for (int k = 0; k < pads; ++k)
            prog.pads[uniform(rng, 0, Program::kPads - 1)] = randomPad(rng, sample);
        if (type == ProgramType::Keygroup) {
            for (int k = uniform(rng, 1, 3); k > 0; --k) {
                Keygroup kg;
                // Assigns just the Pad part of the keygroup; lo and hi are set next, and meeting
                // at 60 keeps them in order. Ranges of several keygroups can overlap.
                static_cast<Pad&>(kg) = randomPad(rng, sample);
                kg.lo = static_cast<std::uint8_t>(uniform(rng, 0, 60));
                kg.hi = static_cast<std::uint8_t>(uniform(rng, 60, 127));
                prog.keygroups.push_back(kg);
            }
        }
        prog.padColorsOn = coin(rng, 0.3);
        prog.universal = coin(rng, 0.5);
        prog.color = static_cast<std::uint32_t>(uniform(rng, 0, 0xFFFFFF));
        prog.padColor[uniform(rng, 0, 127)] = static_cast<std::uint32_t>(uniform(rng, 1, 0xFFFFFF));
        prog.hit = static_cast<std::uint8_t>(uniform(rng, 0, 5));
        prog.port = uniform(rng, 1, 3);
        prog.channel = uniform(rng, 1, 16);
        if (type == ProgramType::Plugin)
            prog.instrument = randomFxSlot(rng);
        prog.mono = coin(rng, 0.2);
        prog.glide = unit(rng);
        prog.transpose = uniform(rng, -36, 36);
        prog.tune = uniform(rng, -36, 36);
        prog.voices = uniform(rng, 0, 8);
        prog.fx[uniform(rng, 0, 3)] = randomFxSlot(rng);
        prog.level = unit(rng);
        prog.pan = signedUnit(rng);
        prog.sends[0] = unit(rng);
        prog.mute = coin(rng, 0.1);
    }

    for (int i = 0; i < size.sequences; ++i) {
        Sequence& seq = p.addSequence(randomName(rng));
        seq.bars = static_cast<std::uint16_t>(uniform(rng, 1, 16));
        seq.num = static_cast<std::uint8_t>(uniform(rng, 1, 12));
        seq.den = static_cast<std::uint8_t>(4 << uniform(rng, 0, 2));
        if (seq.bars > 2 && coin(rng, 0.3))
            seq.tsig.push_back({static_cast<std::uint32_t>(uniform(rng, 1, seq.bars - 1)), 7, 8});
        seq.bpm = coin(rng) ? 0.0 : uniform(rng, 600, 1800) / 10.0;
        // The end is drawn before the start because it bounds it: the loop spans at least one, and
        // an end of 1 forces a start of 0.
        seq.loopEnd = static_cast<std::uint32_t>(uniform(rng, 1, seq.bars));
        seq.loopStart = static_cast<std::uint32_t>(uniform(rng, 0, static_cast<int>(seq.loopEnd) - 1));
        seq.loop = coin(rng, 0.8);
        for (int k = uniform(rng, 0, 3); k > 0; --k) {
            // Drawn in its own statement so that it comes before the tick whatever order the
            // compiler evaluates arguments in.
            double const bpm = uniform(rng, 600, 1800) / 10.0;
            seq.setTempoChange(static_cast<std::uint32_t>(uniform(rng, 0, 400)) * 10, bpm);
        }
        std::uint32_t tick = 0;
        for (int k = uniform(rng, 0, 3); k > 0; --k) {
            tick += static_cast<std::uint32_t>(uniform(rng, 0, 96)) * 10;
            AutoEvent e;
            e.t = tick;
            e.p = static_cast<std::uint32_t>(0xF100 + uniform(rng, 0, 2));
            e.v = unit(rng);
            seq.seqAuto.push_back(e);
        }
        int const tracks = uniform(rng, 0, size.tracks);
        for (int k = 0; k < tracks; ++k) {
            // Program 0 is chosen when there are no programs, and otherwise one time in ten. With
            // an empty list the coin is not tossed at all.
            std::uint32_t const prog =
                programIds.empty() || coin(rng, 0.1) ? 0 : programIds[uniform(rng, 0, static_cast<int>(programIds.size()) - 1)];
            // Just one argument draws from rng, and newId works on the project, so the order of
            // evaluation does not alter the result.
            seq.tracks.push_back(randomTrack(rng, p.newId(), prog, uniform(rng, 0, size.notes)));
        }
    }

    // The three picks may hit one song. Its name and loop fields are then replaced, but its steps
    // add up, to as many as 12.
    for (int i = 0; i < 3; ++i) {
        Song& song = p.songs[uniform(rng, 0, kSongCount - 1)];
        song.name = randomName(rng);
        song.ignoreTempo = coin(rng, 0.2);
        // The test for sequences stops the loop before the index is drawn, since an empty list
        // would give an upper end of -1.
        for (int k = uniform(rng, 0, 4); k > 0 && !p.sequences.empty(); --k)
            song.steps.push_back({p.sequences[uniform(rng, 0, static_cast<int>(p.sequences.size()) - 1)].id,
                                  static_cast<std::uint16_t>(uniform(rng, 1, 4))});
        song.loop = coin(rng, 0.3);
        song.loopLast = uniform(rng, -1, 2);
    }
    if (coin(rng))
        p.stems.push_back({randomName(rng), {0, 1}, {}});

    p.returns[2].level = unit(rng);
    p.returns[3].name = randomName(rng);
    p.mainFx[1] = randomFxSlot(rng);
    // Repeats are possible here as well, so between one and four channels end up changed.
    for (int i = 0; i < 4; ++i) {
        MixChannel& ch = p.channels[uniform(rng, 0, 127)];
        ch.level = unit(rng);
        ch.pan = signedUnit(rng);
        ch.sends[2] = unit(rng);
        ch.fx[0] = randomFxSlot(rng);
        ch.outDest = static_cast<std::uint8_t>(uniform(rng, 1, 2));
    }
    p.buses[uniform(rng, 0, 7)].level = unit(rng);
    p.buses[uniform(rng, 0, 7)].name = randomName(rng);
    p.mainLevel = unit(rng);
    p.mainPan = signedUnit(rng);
    p.usbOuts[uniform(rng, 0, 7)].pan = signedUnit(rng);
    p.mainComp.amount = unit(rng);
    p.mainComp.bypass = coin(rng) ? 0.0f : 1.0f;
    return p;
}

Project largeProject(LargeProjectSize size) { return largeProject(size, Project()); }

// base is taken by value and added to, so a caller can supply a project that is already set up. If
// tracks are asked for, base and size together must provide at least one program, because the
// track loop takes a remainder by their number.
Project largeProject(LargeProjectSize size, Project base) {
    std::mt19937 rng(1234);
    Project p = std::move(base);
    std::uint32_t const sample = p.newId();
    Sample s;
    s.id = sample;
    s.name = "Kick";
    s.frames = 44100;
    p.samples.push_back(s);
    for (int i = 0; i < size.programs; ++i) {
        Program& prog = p.addProgram("Kit " + std::to_string(i + 1), ProgramType::Drum);
        // Every pad gets one layer of the same sample, so the load comes from the number of pads
        // and not from audio.
        for (Pad& pad : prog.pads) {
            Layer l;
            l.sample = sample;
            pad.layers.push_back(l);
        }
    }
    for (int i = 0; i < size.sequences; ++i) {
        Sequence& seq = p.addSequence("Sequence " + std::to_string(i + 1));
        seq.bars = 16;
        seq.loopEnd = 16;
        for (int t = 0; t < size.tracks; ++t) {
            Track tr;
            tr.id = p.newId();
            tr.name = "Track " + std::to_string(t + 1);
            // Tracks go round all programs, those of base included: with 4 programs, t = 5 takes
            // index 1.
            tr.program = p.programs[static_cast<std::size_t>(t) % p.programs.size()].id;
            tr.events.reserve(static_cast<std::size_t>(size.notesPerTrack));
            for (int n = 0; n < size.notesPerTrack; ++n) {
                NoteEvent note;
                // A note every 30 ticks, 20 long, leaves a gap of 10 and keeps the events in time
                // order. At the 3840 ticks a bar that denseProject counts with, 16 bars hold 61440
                // / 30 = 2048 notes per track; more run past the loop's end.
                note.t = static_cast<std::uint32_t>(n) * 30;
                note.n = static_cast<std::uint16_t>(std::uniform_int_distribution<int>(0, 15)(rng));
                note.v = 100;
                note.d = 20;
                tr.events.push_back(note);
            }
            seq.tracks.push_back(std::move(tr));
        }
    }
    return p;
}

Project denseProject(std::string const& fxId) { return denseProject(fxId, Project()); }

// Adds eight programs and one sequence of 128 tracks to base. Tracks use only these eight
// programs, whatever base already holds. An empty fxId leaves the programs without an effect.
Project denseProject(std::string const& fxId, Project base) {
    Project project = std::move(base);
    std::mt19937 rng(42);
    // Hides the function of the same name above, so draws in here come from the local engine with
    // its fixed seed.
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    project.bpm = 120;
    std::uint32_t programs[8];
    for (std::uint32_t& id : programs) {
        Program& p = project.addProgram("Kit", ProgramType::Drum);
        if (!fxId.empty()) {
            p.fx[0].id = fxId;
            for (std::uint32_t i = 0; i < 8; ++i)
                p.fx[0].set(100 + i, 0.5);
        }
        id = p.id;
    }
    Sequence& s = project.addSequence("Dense");
    s.bars = 8;
    s.loopEnd = 8;
    int const length = 8 * 3840;
    for (int t = 0; t < 128; ++t) {
        Track& track = s.tracks.emplace_back();
        track.id = project.newId();
        track.program = programs[t % 8];
        track.type = t % 16 == 15 ? 2 : 0;     // some MIDI tracks
        // 32 tracks of 782 and 96 of 781 make 25,024 + 74,976 notes.
        int const notes = t < 32 ? 782 : 781;  // 100,000 in all
        for (int n = 0; n < notes; ++n) {
            NoteEvent e;
            // Starts fall on tens from 0 to 30710, inside the 30720 ticks, in no order. A late
            // note may end past the sequence, by 230 ticks at most.
            e.t = static_cast<std::uint32_t>(uniform(0, length / 10 - 1)) * 10;
            e.n = static_cast<std::uint16_t>(uniform(0, 15));
            e.v = static_cast<std::uint8_t>(uniform(1, 127));
            e.d = static_cast<std::uint32_t>(uniform(1, 24)) * 10;
            track.events.push_back(e);
        }
        for (int a = 0; a < 32; ++a) {
            AutoEvent e;
            // Evenly spaced and in order: 30720 / 32 puts an event every 960 ticks, the last at
            // 29760.
            e.t = static_cast<std::uint32_t>(a * length / 32);
            int const kind = uniform(0, 3);
            // One of four kinds of target with equal chance. Only kind 1 makes a further draw, for
            // one of eight neighbouring values.
            e.p = kind == 0   ? 74u
                  : kind == 1 ? 0x6000u + static_cast<std::uint32_t>(uniform(0, 7))
                  : kind == 2 ? 0x100u
                              : 0x1000000u | (15u << 18);
            e.v = static_cast<float>(uniform(0, 100)) / 100.0f;
            track.automation.push_back(e);
        }
    }
    return project;
}

}  // namespace orvl::test
