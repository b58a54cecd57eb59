/*
 * Runs a CLAP plug-in's sample-process extension over part of a sample and collects the audio it
 * hands back. ClapProcess::create makes a fresh instance and flushes the slot's settings into it;
 * run then passes it a host table whose callbacks append results, report progress and note moved
 * points. The free functions at the end work on the instance the FxPlugin supplies, and
 * processFlags and processParamShown pass it the settings as parallel lists of ids and values. A
 * ClapProcess holds one count in the plug-in's users from create until it is destroyed.
 */
#include "plugins/ClapProcess.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>

#include "fx/Registry.h"
#include "plugins/ClapHost.h"
#include "plugins/PluginLoading.h"
#include "clap/OrvlExtensions.h"

namespace orvl {

namespace {

// Lives on the stack of run and is reached through host.context, so the callbacks may be used only
// until that run returns. out and progress are borrowed from the caller.
struct RunHost {
    orvl_process_host_t host{};
    std::vector<ProcessResult>* out = nullptr;
    std::function<bool(float)> const* progress = nullptr;
    bool moved = false;
    PointMap map;
};

// A result as a plug-in hands it over: refused without audio, at rate 0 or
// with a channel count outside 1 to 8, and when its size could not be held
// (the frame count comes from outside code and goes into an allocation).
bool emit(orvl_process_host_t const* host, char const* suffix, uint32_t rate, uint32_t channels, uint64_t frames,
          float const* interleaved) noexcept {
    auto* run = static_cast<RunHost*>(host->context);
    // The limit is divided down because multiplying the frames up could wrap round and pass. With
    // a 64-bit size_t and 2 channels, the largest count let through is 2^61 - 1.
    if (!interleaved || frames == 0 || rate == 0 || channels < 1 || channels > 8 ||
        frames > std::numeric_limits<std::size_t>::max() / sizeof(float) / channels)
        return false;
    // A count that passes the check can still be more than a vector or the memory can hold, and
    // both cases throw. An exception leaving this noexcept function would end the program.
    try {
        ProcessResult result;
        result.name = suffix ? suffix : "";
        result.audio.rate = rate;
        result.audio.channels = static_cast<std::uint16_t>(channels);
        // Copies the samples, so the plug-in may reuse or free its buffer once emit returns.
        result.audio.data.assign(interleaved, interleaved + frames * channels);
        run->out->push_back(std::move(result));
    } catch (std::exception const&) {
        return false;  // out of memory: the result is refused, not the program ended
    }
    return true;
}

bool progress(orvl_process_host_t const* host, float done) {
    auto* run = static_cast<RunHost*>(host->context);
    // With no progress function given, the answer is to carry on; otherwise the caller's answer
    // goes back to the plug-in unchanged.
    return !*run->progress || (*run->progress)(done);
}

// Only notes the map; run attaches it to the results afterwards, so it may come before or after
// emit. A second call replaces the first.
void moved(orvl_process_host_t const* host, uint64_t srcStart, uint64_t srcEnd, uint64_t dstStart, uint64_t dstEnd,
           bool shift) {
    auto* run = static_cast<RunHost*>(host->context);
    run->moved = true;
    run->map = {srcStart, srcEnd, dstStart, dstEnd, shift};
}

fx::ProcessDef const* builtinDef(FxPlugin const& plugin) {
    if (!plugin.builtin)
        return nullptr;
    for (fx::ProcessDef const* def : fx::builtinProcesses())
        if (def->id == plugin.id)
            return def;
    return nullptr;
}

// Counts frames, not samples: 10000 values in 2 channels are 5000 frames. Zero channels give 0
// instead of a division by zero. The data is borrowed, so audio must outlive the returned struct.
orvl_process_audio_t inputOf(SampleAudio const& audio) {
    orvl_process_audio_t in{};
    in.sample_rate = audio.rate;
    in.channel_count = audio.channels;
    in.frame_count = audio.channels ? audio.data.size() / audio.channels : 0;
    in.data = audio.data.data();
    return in;
}

void slotLists(FxPlugin const& plugin, FxSlot const& slot, std::vector<clap_id>& ids, std::vector<double>& values) {
    plugin.slotValues(slot, ids, values);
}

}  // namespace

std::unique_ptr<ClapProcess> ClapProcess::create(FxPlugin const& plugin, FxSlot const& slot) {
    plugin.users.fetch_add(1, std::memory_order_acq_rel);
    plugin.inst();
    clap_plugin_factory_t const* factory = plugin.loadFactory();
    clap_plugin_t const* instance = factory ? createInstance(factory, plugin) : nullptr;
    // No ClapProcess exists whose destructor could give the count back, so the failure path does
    // it here.
    if (!instance) {
        plugin.lastUse = hostMillis();
        plugin.users.fetch_sub(1, std::memory_order_acq_rel);
        return nullptr;
    }
    // The constructor is private, which std::make_unique cannot reach.
    std::unique_ptr<ClapProcess> p(new ClapProcess);
    p->plugin = &plugin;
    p->instance = instance;
    auto const* params = pluginExtension<clap_plugin_params_t>(instance, CLAP_EXT_PARAMS);
    if (params && params->flush) {
        std::vector<clap_event_param_value_t> events;
        for (FxParam const& fp : plugin.params) {
            clap_event_param_value_t ev{};
            ev.header = {sizeof ev, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
            ev.param_id = fp.id;
            // In CLAP, -1 matches any note, port, channel or key, so the value applies to the
            // whole plug-in.
            ev.note_id = -1;
            ev.port_index = -1;
            ev.channel = -1;
            ev.key = -1;
            ev.value = plugin.value(slot, fp.id);
            events.push_back(ev);
        }
        clap_input_events_t list{};
        list.ctx = &events;
        // The table holds plain C function pointers, so the lambdas cannot capture and get the
        // vector through ctx. The vector must stay alive until flush returns.
        list.size = [](clap_input_events_t const* l) {
            return static_cast<uint32_t>(static_cast<std::vector<clap_event_param_value_t>*>(l->ctx)->size());
        };
        list.get = [](clap_input_events_t const* l, uint32_t i) -> clap_event_header_t const* {
            auto const& evs = *static_cast<std::vector<clap_event_param_value_t>*>(l->ctx);
            return i < evs.size() ? &evs[i].header : nullptr;
        };
        params->flush(instance, &list, discardingOutput());
    }
    return p;
}

ClapProcess::~ClapProcess() {
    // The instance goes first, while this object still counts as a user; the count drops last.
    destroyInstance(instance);
    plugin->lastUse = hostMillis();
    plugin->users.fetch_sub(1, std::memory_order_acq_rel);
}

bool ClapProcess::run(SampleAudio const& audio, std::uint64_t start, std::uint64_t end,
                      std::vector<ProcessResult>& out, std::function<bool(float)> progressFn) {
    auto const* ext = pluginExtension<orvl_plugin_sample_process_t>(instance, ORVL_EXT_SAMPLE_PROCESS);
    if (!ext || !ext->run)
        return false;
    // Earlier results are dropped from here on, but a plug-in without the extension leaves out as
    // it was.
    out.clear();
    RunHost run;
    run.out = &out;
    run.progress = &progressFn;
    run.map.shift = true;
    run.host = {&run, emit, progress, moved};
    orvl_process_audio_t const input = inputOf(audio);
    // End is clamped first and start against the clamped end, so start never exceeds end. In a
    // sample of 1000 frames, 1200 to 1500 becomes 1000 to 1000, an empty range.
    end = std::min<std::uint64_t>(end, input.frame_count);
    start = std::min(start, end);

    bool ok = false;
    fx::ProcessDef const* def = builtinDef(*plugin);
    auto const* params = pluginExtension<clap_plugin_params_t>(instance, CLAP_EXT_PARAMS);
    // A built-in process is called directly with its values as an array, read back from the
    // instance that create filled. The parameter's index serves as its id, and a value the
    // instance won't give falls back to the default.
    if (def && def->run && params && params->get_value) {
        std::vector<float> values(def->params.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            double v = 0.0;
            values[i] = params->get_value(instance, static_cast<clap_id>(i), &v) ? static_cast<float>(v)
                                                                                : def->params[i].def;
        }
        fx::ProcessRequest request{&audio, start, end, values.data()};
        ok = def->run(request, &run.host);
    } else {
        ok = ext->run(instance, &input, start, end, &run.host);
    }
    // One map serves all the results of the run, whichever was emitted first.
    if (run.moved)
        for (ProcessResult& r : out) {
            r.hasMap = true;
            r.map = run.map;
        }
    // Success without a result counts as failure. After false, out may still hold results emitted
    // earlier in the run.
    return ok && !out.empty();
}

std::uint32_t processFlags(FxPlugin const& plugin, FxSlot const& slot) {
    clap_plugin_t const* instance = plugin.inst();
    auto const* ext = pluginExtension<orvl_plugin_sample_process_t>(instance, ORVL_EXT_SAMPLE_PROCESS);
    if (!ext || !ext->flags)
        return 0;
    std::vector<clap_id> ids;
    std::vector<double> values;
    slotLists(plugin, slot, ids, values);
    std::uint32_t flags = ext->flags(instance, ids.data(), values.data(), static_cast<uint32_t>(ids.size()));
    // Several results imply new samples, so a caller need test just the one flag for that.
    if (flags & ORVL_PROCESS_SEVERAL)
        flags |= ORVL_PROCESS_ALWAYS_NEW;
    return flags;
}

bool processParamShown(FxPlugin const& plugin, std::uint32_t paramId, FxSlot const& slot) {
    clap_plugin_t const* instance = plugin.inst();
    auto const* ext = pluginExtension<orvl_plugin_sample_process_t>(instance, ORVL_EXT_SAMPLE_PROCESS);
    // A process with no opinion has its parameters shown.
    if (!ext || !ext->param_shown)
        return true;
    std::vector<clap_id> ids;
    std::vector<double> values;
    slotLists(plugin, slot, ids, values);
    return ext->param_shown(instance, paramId, ids.data(), values.data(), static_cast<uint32_t>(ids.size()));
}

void processSuggest(FxPlugin const& plugin, FxSlot& slot, SampleAudio const& audio, double projectTempo,
                    double sampleTempo) {
    clap_plugin_t const* instance = plugin.inst();
    auto const* ext = pluginExtension<orvl_plugin_sample_process_t>(instance, ORVL_EXT_SAMPLE_PROCESS);
    if (!ext || !ext->suggest)
        return;
    orvl_process_audio_t const input = inputOf(audio);
    double const context[2] = {projectTempo, sampleTempo};
    for (FxParam const& p : plugin.params) {
        double value = p.def;
        // The finite test must come before the clamp, because std::clamp lets NaN through and
        // would turn infinity into a limit. Parameters the plug-in declines keep their setting in
        // the slot.
        if (ext->suggest(instance, p.id, &input, context, &value) && std::isfinite(value))
            slot.set(p.id, std::clamp(value, p.min, p.max));
    }
}

}  // namespace orvl
