/*
 * Loads a plug-in file, runs test audio through each plug-in it can create and returns a text
 * report. A failure of the whole file gives a FILE line; otherwise each tested plug-in gets an OK
 * or a BAD line, after a KIND line when its kind had to be found out. runTestProcedure picks the
 * procedure, testFile walks the factory, and testProcess or playTestAudio judges one instance.
 * testStage is set ahead of the groups of calls into the plug-in, so it names the step under way.
 */
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "plugins/ClapFx.h"
#include "plugins/ClapHost.h"
#include "plugins/FxPlugin.h"
#include "plugins/PortScratch.h"
#include "plugins/TestProcedures.h"
#include "plugins/TestRunner.h"
#include "clap/ClapAbi.h"
#include "clap/OrvlExtensions.h"

namespace orvl {

namespace {

constexpr double kRate = 44100.0;
constexpr std::uint32_t kBlock = 256;
// 345 blocks of 256 are 88320 frames, just over two seconds at 44100 Hz; the CPU share below
// relies on this length.
constexpr int kBlocks = 345;
// Must be a multiple of kBlock, since it is compared with block starts: 44032 is 172 times 256.
constexpr std::uint32_t kNoteOffFrame = 44032;
constexpr std::uint64_t kSampleFrames = 88200;
constexpr float kPeakLimit = 64.0f;
constexpr double kCpuLimit = 0.9;

// The noise half of the test audio: a 32-bit LCG at half scale.
struct Noise {
    std::uint32_t x = 12345;
    float next() {
        x = x * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly; scaling gives 0 up to just under 2, and the
        // result lies from -0.5 to just under 0.5.
        return (static_cast<float>(x >> 8) * 0x1p-23f - 1.0f) * 0.5f;
    }
};

// 1382.3008 is 2π times 220, so this is a 220 Hz sine at half scale.
float sine(std::uint64_t n) { return 0.5f * std::sin(static_cast<float>(n) * 1382.3008f / 44100.0f); }

// The left channel of the test audio from frame `from` on; the right is its negation.
void fillTestAudio(float* left, float* right, std::uint64_t from, std::uint32_t frames, Noise& noise) {
    // Half a second of sine, half a second of noise, one full-scale sample at frame 44100, then
    // silence in which tails and runaway feedback can show. That single sample is index 68 of the
    // block starting at 44032.
    for (std::uint32_t i = 0; i < frames; ++i) {
        std::uint64_t const n = from + i;
        float v = 0.0f;
        if (n < 22050)
            v = sine(n);
        else if (n < 44100)
            v = noise.next();
        else if (n == 44100)
            v = 1.0f;
        left[i] = v;
        right[i] = -v;
    }
}

std::string badLine(std::string const& id, std::string const& why) { return "BAD " + id + " " + why + "\n"; }

struct PortInfo {
    bool read = false;
    std::uint32_t channels = 0;
};

// Describes the first port of one direction. `read` stays false when there is no port or the
// plug-in won't describe it, so callers can tell that from a port with 0 channels.
PortInfo port0(clap_plugin_audio_ports_t const* ports, clap_plugin_t const* inst, bool input) {
    PortInfo out;
    if (ports == nullptr || ports->count == nullptr || ports->get == nullptr || ports->count(inst, input) < 1)
        return out;
    clap_audio_port_info_t info{};
    if (!ports->get(inst, 0, input, &info))
        return out;
    out.read = true;
    out.channels = info.channel_count;
    return out;
}

// ---- sample processes -------------------------------------------------------

struct Collected {
    orvl_process_host_t host{};
    std::vector<std::vector<float>> outputs;
};

// Returns the problem in words, or an empty string when nothing is wrong.
std::string testProcess(clap_plugin_t const* inst) {
    testStage = "running the test sample";
    auto const* ext = pluginExtension<orvl_plugin_sample_process_t>(inst, ORVL_EXT_SAMPLE_PROCESS);
    if (ext == nullptr || ext->run == nullptr)
        return "is not a sample process";
    // Interleaved stereo: frame n lies at 2n and 2n + 1, so 88200 frames take 176400 floats.
    std::vector<float> sample(kSampleFrames * 2);
    Noise noise;
    for (std::uint64_t n = 0; n < kSampleFrames; ++n) {
        float const v = n < 44100 ? sine(n) : noise.next();
        sample[n * 2] = v;
        sample[n * 2 + 1] = -v;
    }
    orvl_process_audio_t in{};
    in.sample_rate = 44100;
    in.channel_count = 2;
    in.frame_count = kSampleFrames;
    in.data = sample.data();
    Collected run;
    run.host.context = &run;
    // The callbacks are plain function pointers and can't capture, hence the way through context.
    // The samples are copied because they are judged after run has returned.
    run.host.emit = [](orvl_process_host_t const* h, char const*, uint32_t, uint32_t channels, uint64_t frames,
                       float const* data) {
        auto* self = static_cast<Collected*>(h->context);
        self->outputs.emplace_back();
        if (data != nullptr && channels > 0)
            self->outputs.back().assign(data, data + frames * channels);
        return true;
    };
    run.host.progress = [](orvl_process_host_t const*, float) { return true; };
    run.host.moved = [](orvl_process_host_t const*, uint64_t, uint64_t, uint64_t, uint64_t, bool) {};
    if (!ext->run(inst, &in, 0, kSampleFrames, &run.host))
        return {};  // a refusal is not judged
    // All outputs are searched for invalid values before levels are judged, since a NaN compares
    // false with the limit and would slip past the second loop.
    for (auto const& out : run.outputs)
        for (float v : out)
            if (!std::isfinite(v))
                return "outputs invalid audio (NaN)";
    for (auto const& out : run.outputs)
        for (float v : out)
            if (std::fabs(v) > kPeakLimit)
                return "outputs runaway levels";
    return {};
}

// ---- effects and instruments ------------------------------------------------

std::string playTestAudio(clap_plugin_t const* inst, std::string const& id, bool instrument) {
    testStage = "checking its ports";
    auto const* ports = pluginExtension<clap_plugin_audio_ports_t>(inst, CLAP_EXT_AUDIO_PORTS);
    if (ports == nullptr)
        return badLine(id, "has no audio ports");
    PortInfo const in = port0(ports, inst, true);
    PortInfo const out = port0(ports, inst, false);
    // An instrument may lack an audio input, but must have a note input instead.
    if (!instrument && (!in.read || in.channels < 1 || in.channels > 2))
        return badLine(id, "has no mono or stereo audio input (not an effect?)");
    if (!out.read || out.channels < 1 || out.channels > 2)
        return badLine(id, "has no mono or stereo audio output");
    if (instrument) {
        auto const* notes = pluginExtension<clap_plugin_note_ports_t>(inst, CLAP_EXT_NOTE_PORTS);
        if (notes == nullptr || notes->count == nullptr || notes->count(inst, true) < 1)
            return badLine(id, "has no note input (not an instrument?)");
    }
    std::uint32_t const inChannels = instrument ? 2 : std::clamp<std::uint32_t>(in.channels, 1, 2);
    std::uint32_t const outChannels = std::clamp<std::uint32_t>(out.channels, 1, 2);
    // Ports are asked only while the plug-in is not active.
    PortScratch scratch;
    PortScratch::setup(scratch, inst, kBlock);
    bool const midi = instrument && wantsMidi(inst);

    testStage = "activating";
    if (inst->activate == nullptr || !inst->activate(inst, kRate, 1, kBlock))
        return badLine(id, "failed to activate");

    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
    ClapEvents events(256);
    clap_event_transport_t const transport = transportFor(SongPos{});
    Noise noise;
    bool nan = false, started = false, failed = false;
    float peak = 0.0f;
    double seconds = 0.0;
    {
        // CLAP counts starting, processing and stopping as audio-thread calls and deactivating as
        // a main-thread one; this scope holds the first group and ends before deactivate.
        AudioCallMark mark;
        testStage = "playing the test audio";
        auto const t0 = std::chrono::steady_clock::now();
        // A NaN or an error ends the playing early, but the shutdown below still runs.
        for (int b = 0; b < kBlocks && !nan && !failed; ++b) {
            std::uint64_t const from = static_cast<std::uint64_t>(b) * kBlock;
            // Started as a running instance is: tried again before each block,
            // and nothing is processed until it took.
            if (!started)
                started = inst->start_processing == nullptr || inst->start_processing(inst);
            if (!started)
                continue;
            fillTestAudio(inL.data(), inR.data(), from, kBlock, noise);
            events.clear();
            if (instrument) {
                // Four notes start with the first block and end together at frame 44032. Both are
                // block starts, so the offset within the block is 0.
                for (int key : {48, 55, 60, 64}) {
                    if (from == 0)
                        events.noteOn(key, 0.9f, 0);
                    if (from == kNoteOffFrame)
                        events.noteOff(key, 0);
                }
                if (midi)
                    events.toMidi();
            }
            // Cleared so that samples a plug-in leaves unwritten count as silence rather than as
            // the previous block's output.
            std::fill(outL.begin(), outL.end(), 0.0f);
            std::fill(outR.begin(), outR.end(), 0.0f);
            // An instrument gets null inputs, so the test audio filled in above reaches effects
            // alone.
            if (!processPlugin(inst, instrument ? nullptr : inL.data(), instrument ? nullptr : inR.data(),
                               outL.data(), outR.data(), kBlock, events.list(), transport,
                               static_cast<std::int64_t>(from), instrument, nullptr, nullptr, 0, inChannels,
                               outChannels, &scratch)) {
                failed = true;  // the program would stop it at its first error
                break;
            }
            for (std::uint32_t i = 0; i < kBlock; ++i) {
                // Must precede the peak, as max() with a NaN gives no dependable result. Infinite
                // samples end here as well and so count as invalid, not as runaway.
                if (!std::isfinite(outL[i]) || !std::isfinite(outR[i])) {
                    nan = true;
                    break;
                }
                peak = std::max({peak, std::fabs(outL[i]), std::fabs(outR[i])});
            }
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        testStage = "closing the plugin";
        // CLAP allows stop_processing just after a successful start.
        if (started && inst->stop_processing != nullptr)
            inst->stop_processing(inst);
    }
    if (inst->deactivate != nullptr)
        inst->deactivate(inst);

    char text[64];
    // The first fault in this order decides, so a plug-in gets a single line even when several
    // apply.
    if (failed)
        return badLine(id, "fails while processing");
    if (nan)
        return badLine(id, "outputs invalid audio (NaN)");
    if (peak > kPeakLimit) {
        std::snprintf(text, sizeof text, "outputs runaway levels (peak %.0f)", static_cast<double>(peak));
        return badLine(id, text);
    }
    // Playing time over the roughly two seconds of audio: 1.7 s gives 85% and passes, 1.9 s gives
    // 95% and is refused. The time includes filling the buffers and checking the output.
    double const share = seconds * 0.5;
    if (share > kCpuLimit) {
        std::snprintf(text, sizeof text, "uses too much CPU (%.0f%%)", share * 100.0);
        return badLine(id, text);
    }
    return "OK " + id + "\n";
}

int kindOf(clap_plugin_t const* inst, clap_plugin_descriptor_t const* desc) {
    // Asked first, so a plug-in with the sample-process extension is a process whatever
    // isInstrument would say.
    if (pluginExtension<orvl_plugin_sample_process_t>(inst, ORVL_EXT_SAMPLE_PROCESS) != nullptr)
        return FxCatalog::Process;
    return isInstrument(inst, desc) ? FxCatalog::Instrument : FxCatalog::Effect;
}

}  // namespace

// The checks follow the order CLAP demands: entry symbol, version, init, and only then the
// factory. A fault up to there returns at once, as there is no plug-in to name yet.
std::string testFile(std::string const& file, FxCatalog::Kind kind) {
    testStage = "loading";
    // The child ends without closing the file.
    void* lib = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        char const* err = ::dlerror();
        return "FILE can't be loaded: " + reportField(err != nullptr ? err : "") + "\n";
    }
    auto const* entry = static_cast<clap_plugin_entry_t const*>(::dlsym(lib, "clap_entry"));
    if (entry == nullptr)
        return "FILE is not a CLAP plugin (no clap_entry)\n";
    if (entry->clap_version.major == 0)
        return "FILE was built for an old CLAP version\n";
    testStage = "starting the file";
    if (entry->init == nullptr || !entry->init(file.c_str()))
        return "FILE failed to start\n";
    testStage = "listing its plugins";
    auto const* factory = entry->get_factory != nullptr
                              ? static_cast<clap_plugin_factory_t const*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID))
                              : nullptr;
    if (factory == nullptr || factory->get_plugin_count == nullptr || factory->get_plugin_descriptor == nullptr)
        return "FILE has no plugin factory\n";
    std::string report;
    std::uint32_t const count = factory->get_plugin_count(factory);
    if (count == 0)
        report += "FILE holds no plugins\n";
    for (std::uint32_t i = 0; i < count; ++i) {
        clap_plugin_descriptor_t const* desc = factory->get_plugin_descriptor(factory, i);
        if (desc == nullptr || desc->id == nullptr)
            continue;
        // Report lines carry reportField's text, while the record below gets the descriptor's own
        // id for creating the instance.
        std::string const id = reportField(desc->id);
        testStage = "creating the plugin";
        FxPlugin record;
        record.id = desc->id;
        clap_plugin_t const* inst = createInstance(factory, record);
        // One plug-in that fails doesn't stop the others in the file from being tested.
        if (inst == nullptr) {
            report += badLine(id, "failed to start");
            continue;
        }
        // The caller's kind is taken as given; with AnyKind the instance is examined and the
        // result reported ahead of the verdict.
        int k = kind;
        if (kind == FxCatalog::AnyKind) {
            k = kindOf(inst, desc);
            report += "KIND " + std::to_string(k) + " " + id + "\n";
        }
        if (k == FxCatalog::Process) {
            std::string const problem = testProcess(inst);
            report += problem.empty() ? "OK " + id + "\n" : badLine(id, problem);
        } else {
            report += playTestAudio(inst, id, k == FxCatalog::Instrument);
        }
        destroyInstance(inst);
    }
    testStage = "closing the file";
    if (entry->deinit != nullptr)
        entry->deinit();
    return report;
}

std::string runTestProcedure(std::string const& file, FxCatalog::Kind kind) {
    // Every kind is listed and there is no default, so compilers can warn when a new one isn't
    // handled here.
    switch (kind) {
    case FxCatalog::PageTest: return testPages(file);
    case FxCatalog::PresetList: return listPresets(file);
    case FxCatalog::UnloadTest: return testUnload(file);
    case FxCatalog::Effect:
    case FxCatalog::Instrument:
    case FxCatalog::Process:
    case FxCatalog::AnyKind: break;
    }
    return testFile(file, kind);
}

}  // namespace orvl
