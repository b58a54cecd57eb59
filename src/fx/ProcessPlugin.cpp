/*
 * Presents each built-in ProcessDef as a CLAP plug-in whose audio callback leaves the buffers
 * alone and whose work is one call on a whole sample. The factory creates an instance from a
 * definition; init fills its values with the defaults, params.flush changes them, and processRun
 * hands them to the definition's run with a copy of the audio. The questions about flags, shown
 * parameters and suggestions read only the definition and what the caller passes, so they leave
 * the instance's values alone.
 */
#include "fx/ProcessPlugin.h"

// Threads: everything runs on the main thread except process (the audio
// thread; it does nothing) and params.flush (either, never alongside process).
// A run works on the values as they are when it starts; the host changes none
// while a run goes on.

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "fx/ClapUtil.h"
#include "fx/Registry.h"
#include "fx/ValueText.h"
#include "platform/FlushToZero.h"

namespace orvl::fx {

namespace {

using clapx::copyText;

// One instance, allocated by createProcessPlugin and freed by pluginDestroy. The host's
// clap_plugin_t is a member, so that pointer is good exactly as long as this object. def is
// borrowed and must outlive it.
struct ProcessPlugin {
    clap_plugin_t plugin{};
    ProcessDef const* def = nullptr;
    // One value per entry of def->params at the same index, which is also the parameter's id.
    std::vector<float> values;  // filled by init
};

ProcessPlugin& self(clap_plugin_t const* p) { return *static_cast<ProcessPlugin*>(p->plugin_data); }

// Clearing first makes a second init start again from the defaults; appending would leave more
// values than parameters, and processRun would then refuse to work.
bool pluginInit(clap_plugin_t const* p) noexcept {
    ProcessPlugin& s = self(p);
    s.values.clear();
    for (ParamDef const& d : s.def->params)
        s.values.push_back(d.def);
    return true;
}

void pluginDestroy(clap_plugin_t const* p) noexcept { delete &self(p); }
bool pluginActivate(clap_plugin_t const*, double, std::uint32_t, std::uint32_t) noexcept { return true; }
void pluginNothing(clap_plugin_t const*) noexcept {}
bool pluginStartProcessing(clap_plugin_t const*) noexcept { return true; }

// Never a block processor: the buffers stay as they are.
clap_process_status pluginProcess(clap_plugin_t const*, clap_process_t const*) noexcept {
    ScopedFlushToZero const ftz;
    return CLAP_PROCESS_SLEEP;
}

// ---- clap.params and param-hints: values are kept as set, without glides ----

struct ParamTraits {
    static std::vector<ParamDef> const& params(clap_plugin_t const* p) noexcept { return self(p).def->params; }
    static constexpr std::uint32_t kFlags = 0;
    // Ids index the values directly. Before init the vector is empty, so any id is refused.
    static bool value(clap_plugin_t const* p, clap_id id, double& out) noexcept {
        ProcessPlugin const& s = self(p);
        if (id >= s.values.size())
            return false;
        out = s.values[id];
        return true;
    }
    // Events apply in list order, so the last one for a parameter wins. An unsuitable event is
    // skipped and the ones after it still count.
    static void flush(clap_plugin_t const* p, clap_input_events_t const* in) noexcept {
        ProcessPlugin& s = self(p);
        if (!in || !in->size || !in->get)
            return;
        std::uint32_t const n = in->size(in);
        for (std::uint32_t i = 0; i < n; ++i) {
            clap_event_param_value_t const* e = clapx::paramEvent(in->get(in, i));
            // The size test also covers the index into def->params, since init makes both equally
            // long.
            if (e && e->param_id < s.values.size())
                s.values[e->param_id] = clampValue(s.def->params[e->param_id], e->value);
        }
    }
    static bool summary(clap_plugin_t const*, clap_id const*, double const*, std::uint32_t, char*,
                        std::uint32_t) noexcept {
        return false;
    }
};
using Params = clapx::ParamCallbacks<ParamTraits>;

// ---- sample-process ----

std::uint32_t processFlags(clap_plugin_t const* p, clap_id const* ids, double const* values, std::uint32_t count) noexcept {
    ProcessDef const& d = *self(p).def;
    if (!d.flags)
        return 0;
    // The list comes from the ids and values in the call, so a caller can ask about settings that
    // were never stored in the instance.
    std::vector<float> const list = clapx::valueList(d.params, ids, values, count);
    return d.flags(list.data());
}

bool processParamShown(clap_plugin_t const* p, clap_id id, clap_id const* ids, double const* values,
                       std::uint32_t count) noexcept {
    ProcessDef const& d = *self(p).def;
    if (!d.paramShown)
        return true;
    std::vector<float> const list = clapx::valueList(d.params, ids, values, count);
    return d.paramShown(static_cast<int>(id), list.data());
}

// The definition sees the rate and channel count but no sample data, so a suggestion can depend on
// the format, not on the sound. The caller's value is written only on success.
bool processSuggest(clap_plugin_t const* p, clap_id id, orvl_process_audio_t const* audio, double const* context,
                    double* value) noexcept {
    ProcessDef const& d = *self(p).def;
    if (!d.suggest || !audio || !value || id >= d.params.size())
        return false;
    SampleAudio sample;
    sample.rate = audio->sample_rate;
    sample.channels = static_cast<std::uint16_t>(audio->channel_count);
    // A context must hold at least two numbers; without one the definition gets 120 and 0.
    double tempos[2] = {120.0, 0.0};
    if (context) {
        tempos[0] = context[0];
        tempos[1] = context[1];
    }
    ParamDef const& pd = d.params[id];
    float v = pd.def;
    bool const ok = d.suggest(static_cast<int>(id), sample, tempos, v);
    if (ok)
        *value = clampValue(pd, v);
    return ok;
}

bool processRun(clap_plugin_t const* p, orvl_process_audio_t const* audio, std::uint64_t start, std::uint64_t end,
                orvl_process_host_t const* host) noexcept {
    ProcessPlugin const& s = self(p);
    ProcessDef const& d = *s.def;
    // The size comparison turns away an instance whose init has not filled the values its
    // parameters need.
    if (!audio || !host || !d.run || s.values.size() != d.params.size())
        return false;
    std::uint64_t const channels = audio->channel_count;
    // Outside data: the sample count must fit in memory arithmetic.
    if (channels != 0 && audio->frame_count > std::numeric_limits<std::size_t>::max() / sizeof(float) / channels)
        return false;
    std::uint64_t const samples = audio->frame_count * channels;
    // A null data pointer is accepted only with no samples to read, that is, zero frames or zero
    // channels.
    if (samples > 0 && !audio->data)
        return false;
    SampleAudio sample;
    sample.rate = audio->sample_rate;
    sample.channels = static_cast<std::uint16_t>(audio->channel_count);
    if (samples > 0)
        sample.data.assign(audio->data, audio->data + samples);
    std::uint64_t const frames = sample.frames();
    ProcessRequest request;
    request.audio = &sample;
    // The end is limited first and the start to it, so start <= end <= frames holds. With 1000
    // frames, 1200 to 5000 becomes the empty range 1000 to 1000, and 300 to 200 becomes 200 to
    // 200.
    request.end = std::min(end, frames);
    request.start = std::min(start, request.end);
    // Points straight into the instance, not at a copy, which is why no flush may happen during a
    // run. The audio is a local copy, gone when this returns.
    request.values = s.values.data();
    return d.run(request, host);
}

// Filled by position, so the order must follow the extension struct's members.
orvl_plugin_sample_process_t const kSampleProcess{processFlags, processParamShown, processSuggest, processRun};

void const* pluginGetExtension(clap_plugin_t const*, char const* id) noexcept {
    if (!id)
        return nullptr;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0)
        return &Params::params;
    if (std::strcmp(id, ORVL_EXT_PARAM_HINTS) == 0)
        return &Params::hints;
    if (std::strcmp(id, ORVL_EXT_SAMPLE_PROCESS) == 0)
        return &kSampleProcess;
    return nullptr;
}

// ---- Factory ----

struct FactoryTraits {
    using Descriptor = ProcessDescriptor;
    static auto const& defs() { return builtinProcesses(); }
    // The fx:: is needed: a plain describe would find this member and call itself without end.
    static void describe(ProcessDef const& def, Descriptor& out) { fx::describe(def, out); }
    static clap_plugin_t const* create(ProcessDef const& def, clap_plugin_descriptor_t const* desc,
                                       clap_host_t const* host) {
        return createProcessPlugin(def, desc, host);
    }
};
using Factory = clapx::BuiltinFactory<FactoryTraits>;

}  // namespace

void describe(ProcessDef const& def, ProcessDescriptor& out) {
    out.def = &def;
    out.features[0] = ORVL_PLUGIN_FEATURE_SAMPLE_PROCESS;
    // CLAP feature lists end with null; the array has room for one feature and that end mark.
    out.features[1] = nullptr;
    clapx::fillDescriptor(out.desc, def.id, def.name, def.version, def.scope.c_str(), out.features);
}

clap_plugin_factory_t const* builtinProcessFactory() { return &Factory::factory; }

// Sets up the callbacks only; the values stay empty until the host calls init. desc is kept as a
// pointer and must outlive the plug-in. The host releases the result through its destroy callback.
clap_plugin_t* createProcessPlugin(ProcessDef const& def, clap_plugin_descriptor_t const* desc, clap_host_t const*) {
    auto* s = new ProcessPlugin;
    s->def = &def;
    clap_plugin_t& p = s->plugin;
    p.desc = desc;
    // The way back from the clap_plugin_t to the instance: self, and so nearly all the callbacks,
    // depend on it.
    p.plugin_data = s;
    p.init = pluginInit;
    p.destroy = pluginDestroy;
    p.activate = pluginActivate;
    p.deactivate = pluginNothing;
    p.start_processing = pluginStartProcessing;
    p.stop_processing = pluginNothing;
    p.reset = pluginNothing;
    p.process = pluginProcess;
    p.get_extension = pluginGetExtension;
    p.on_main_thread = pluginNothing;
    return &p;
}

}  // namespace orvl::fx
