// The App's hand-off and its audio pass: publishing the large project (the
// copy outside the engine mutex, the swap inside it), and one pass of
// advance() on a dense sequence against the sequencer's process() alone.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Fixtures.h"
#include "TempRoots.h"
#include "app/App.h"
#include "plugins/NewProject.h"

using namespace orvl;

namespace {

// Each pass publishes and then plays the engine's and the UI's parts by hand, in order: a short
// advance, the status write, the flush. None of it is paused, so the reported time covers all of
// these steps; the copy and the swap are told apart only by the two counters.
void BM_PublishLargeProject(benchmark::State& state) {
    test::TempRoots roots;
    Project project = test::largeProject({}, newProject());
    App app(project);
    app.startAsyncEngine();
    std::uint64_t copyMax = 0;
    std::uint64_t swapMax = 0;
    for (auto _ : state) {
        app.publish();
        // exchange(0) takes the longest copy since the last read and clears it, so the running
        // maximum is kept here and not in the App's locks. The first read can also include what
        // the setup recorded.
        copyMax = std::max(copyMax, app.locks().copyMaxUs.exchange(0));
        swapMax = std::max(swapMax, app.locks().swapMaxUs.exchange(0));
        app.engine().advance(32, 48000);  // lets the retired pool maps go
        app.engine().writeStatus();
        app.flushToEngine();
    }
    // The locks count in microseconds: 2500 shows as 2.5.
    state.counters["copyMaxMs"] = static_cast<double>(copyMax) / 1000.0;
    state.counters["swapMaxMs"] = static_cast<double>(swapMax) / 1000.0;
}

// Sums data bytes and lengths instead of sending them, so playing notes has a result the benchmark
// can read at the end without any device being opened.
class NullMidiOut final : public MidiOut {
public:
    void send(int, MidiMessage const& m) override { count += m.data1; }
    void sendRaw(int, unsigned char const*, int n) override { count += static_cast<unsigned>(n); }
    void sendRawAt(int, unsigned char const*, int n, unsigned long) override { count += static_cast<unsigned>(n); }
    std::uint64_t count = 0;
};

// Member order matters: app is built from project and is handed a pointer to out, so both are
// declared before it and destroyed after it.
struct PlayingApp {
    test::TempRoots roots;
    Project project = test::denseProject({}, newProject());
    NullMidiOut out;
    App app{project};

    PlayingApp() {
        app.midiOut().setDevice(&out);
        app.startAsyncEngine();
        app.publish();
        // The play command is queued after the publish, so the pass below starts the transport on
        // a project the engine already has.
        app.play.transportPlay();
        app.engine().advance(256, 48000);  // runs the play command
        app.applyEngineEvents();
    }
};

void BM_AdvanceDenseBlock(benchmark::State& state) {
    PlayingApp p;
    // Raised only around the loop: building the rig and taking it down run with the flag off.
    tAudioThread = true;
    for (auto _ : state) {
        p.app.engine().advance(256, 48000);
        state.PauseTiming();
        p.app.applyEngineEvents();  // the UI drains what the pass posted
        state.ResumeTiming();
    }
    tAudioThread = false;
    benchmark::DoNotOptimize(p.out.count);
}

// Same rig and block size as BM_AdvanceDenseBlock, so the difference between the two figures is
// roughly what advance() adds around process().
void BM_SequencerAloneDenseBlock(benchmark::State& state) {
    PlayingApp p;
    tAudioThread = true;
    for (auto _ : state) {
        p.app.sequencer().process(256, 48000, p.app.routing());
        state.PauseTiming();
        p.app.applyEngineEvents();
        state.ResumeTiming();
    }
    tAudioThread = false;
    benchmark::DoNotOptimize(p.out.count);
}

// A playing period with the panel's meters busy: sixteen pads of the armed
// program sounding. The status write is timed apart from the whole period.
Project kitProject() {
    Project p = newProject();
    Program& kit = p.addProgram("Kit", ProgramType::Drum);
    Sequence& s = p.addSequence("Seq");
    Track& t = s.tracks.emplace_back();
    t.id = p.newId();
    t.program = kit.id;
    return p;
}

struct SoundingApp {
    test::TempRoots roots;
    Project project = kitProject();
    App app{project};
    // Both buffers hold exactly the 256 frames period() renders; a longer period needs longer
    // buffers.
    std::vector<float> left = std::vector<float>(256), right = std::vector<float>(256);

    SoundingApp() {
        Program& kit = project.programs.front();
        // Pad i plays sample 900 + i, and the pool entry below must use the same number: pad 3
        // finds its audio under 903.
        for (std::uint32_t i = 0; i < 16; ++i) {
            kit.pads[i].layers.emplace_back().sample = 900 + i;
            SampleAudio audio;
            audio.rate = 48000;
            audio.channels = 1;
            // One minute of mono at 48 kHz is 2,880,000 floats, or 11,250 periods of 256 frames,
            // so the pads don't run out after a few passes.
            audio.data.assign(48000 * 60, 0.25f);
            app.pool().set(900 + i, std::move(audio));
        }
        app.startAsyncEngine();
        app.publish();
        app.flushToEngine();
        // The hits follow the publish because the engine needs the layers set above; the period
        // after them starts the voices before any timing begins.
        for (std::uint8_t pad = 0; pad < 16; ++pad)
            app.engine().pushPadHit({pad, 100, true, 0});
        period();
    }
    void period() {
        app.engine().advance(256, 48000);
        app.engine().renderPeriod(left.data(), right.data(), 256, nullptr);
    }
};

void BM_SoundingPeriod(benchmark::State& state) {
    SoundingApp s;
    tAudioThread = true;
    for (auto _ : state)
        s.period();
    tAudioThread = false;
    state.counters["voices"] = s.app.status().activeVoices;
}

void BM_StatusWrite(benchmark::State& state) {
    SoundingApp s;
    tAudioThread = true;
    for (auto _ : state)
        s.app.engine().writeStatus();
    tAudioThread = false;
    // The size of the status struct, to set against the time its write takes.
    state.counters["bytes"] = sizeof(EngineStatus);
}

}  // namespace

BENCHMARK(BM_SoundingPeriod)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatusWrite)->Unit(benchmark::kMicrosecond);
// A fixed count, so the maxima in the counters come from the same number of publishes in every
// run.
BENCHMARK(BM_PublishLargeProject)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_AdvanceDenseBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SequencerAloneDenseBlock)->Unit(benchmark::kMicrosecond);
