#include "fx/ProcessPlugin.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "fx/ClapUtil.h"
#include "fx/Registry.h"
#include "fx/ValueText.h"

namespace orvl::fx {

namespace {

using clapx::copyText;

struct ProcessPlugin {
    clap_plugin_t plugin{};
    ProcessDef const* def = nullptr;
    std::vector<float> values;  // filled by init
};

ProcessPlugin& self(clap_plugin_t const* p) { return *static_cast<ProcessPlugin*>(p->plugin_data); }

bool pluginInit(clap_plugin_t const* p) {
    ProcessPlugin& s = self(p);
    s.values.clear();
    for (ParamDef const& d : s.def->params)
        s.values.push_back(d.def);
    return true;
}

void pluginDestroy(clap_plugin_t const* p) { delete &self(p); }
bool pluginActivate(clap_plugin_t const*, double, std::uint32_t, std::uint32_t) { return true; }
void pluginNothing(clap_plugin_t const*) {}
bool pluginStartProcessing(clap_plugin_t const*) { return true; }

// Never a block processor: the buffers stay as they are.
clap_process_status pluginProcess(clap_plugin_t const*, clap_process_t const*) { return CLAP_PROCESS_SLEEP; }

// ---- clap.params: values are kept as set, without glides ----

std::uint32_t paramsCount(clap_plugin_t const* p) { return static_cast<std::uint32_t>(self(p).def->params.size()); }

bool paramsGetInfo(clap_plugin_t const* p, std::uint32_t index, clap_param_info_t* info) {
    ProcessDef const& d = *self(p).def;
    if (index >= d.params.size() || !info)
        return false;
    ParamDef const& pd = d.params[index];
    std::uint32_t flags = 0;
    if (pd.kind == kChoice)
        flags = CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM;
    else if (pd.kind == kInteger)
        flags = CLAP_PARAM_IS_STEPPED;
    clapx::fillParamInfo(pd, index, flags, info);
    return true;
}

bool paramsGetValue(clap_plugin_t const* p, clap_id id, double* out) {
    ProcessPlugin const& s = self(p);
    if (id >= s.values.size() || !out)
        return false;
    *out = s.values[id];
    return true;
}

bool paramsValueToText(clap_plugin_t const* p, clap_id id, double value, char* out, std::uint32_t capacity) {
    ProcessDef const& d = *self(p).def;
    if (capacity == 0 || !out || id >= d.params.size())
        return false;
    return copyText(text(d.params[id], static_cast<float>(value)), out, capacity);
}

bool paramsTextToValue(clap_plugin_t const* p, clap_id id, char const* textIn, double* out) {
    ProcessDef const& d = *self(p).def;
    if (id >= d.params.size() || !textIn || !out)
        return false;
    float v = 0.0f;
    if (!parseText(d.params[id], textIn, v))
        return false;
    *out = v;
    return true;
}

void paramsFlush(clap_plugin_t const* p, clap_input_events_t const* in, clap_output_events_t const*) {
    ProcessPlugin& s = self(p);
    if (!in || !in->size || !in->get)
        return;
    std::uint32_t const n = in->size(in);
    for (std::uint32_t i = 0; i < n; ++i) {
        clap_event_param_value_t const* e = clapx::paramEvent(in->get(in, i));
        if (e && e->param_id < s.values.size())
            s.values[e->param_id] = clampValue(s.def->params[e->param_id], e->value);
    }
}

clap_plugin_params_t const kParams{paramsCount,       paramsGetInfo,     paramsGetValue,
                                   paramsValueToText, paramsTextToValue, paramsFlush};

// ---- param-hints ----

std::uint32_t hintsCurve(clap_plugin_t const* p, clap_id id) {
    ProcessDef const& d = *self(p).def;
    return id < d.params.size() ? d.params[id].curve : 0;
}

double hintsStep(clap_plugin_t const* p, clap_id id, bool) {
    ProcessDef const& d = *self(p).def;
    return id < d.params.size() ? stepOf(d.params[id]) : 0.0;
}

bool hintsSummary(clap_plugin_t const*, clap_id const*, double const*, std::uint32_t, char*, std::uint32_t) {
    return false;
}

orvl_plugin_param_hints_t const kParamHints{hintsCurve, hintsStep, hintsSummary};

// ---- sample-process ----

std::uint32_t processFlags(clap_plugin_t const* p, clap_id const* ids, double const* values, std::uint32_t count) {
    ProcessDef const& d = *self(p).def;
    if (!d.flags)
        return 0;
    std::vector<float> const list = clapx::valueList(d.params, ids, values, count);
    return d.flags(list.data());
}

bool processParamShown(clap_plugin_t const* p, clap_id id, clap_id const* ids, double const* values,
                       std::uint32_t count) {
    ProcessDef const& d = *self(p).def;
    if (!d.paramShown)
        return true;
    std::vector<float> const list = clapx::valueList(d.params, ids, values, count);
    return d.paramShown(static_cast<int>(id), list.data());
}

bool processSuggest(clap_plugin_t const* p, clap_id id, orvl_process_audio_t const* audio, double const* context,
                    double* value) {
    ProcessDef const& d = *self(p).def;
    if (!d.suggest || !audio || !value || id >= d.params.size())
        return false;
    SampleAudio sample;
    sample.rate = audio->sample_rate;
    sample.channels = static_cast<std::uint16_t>(audio->channel_count);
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
                orvl_process_host_t const* host) {
    ProcessPlugin const& s = self(p);
    ProcessDef const& d = *s.def;
    if (!audio || !host || !d.run || s.values.size() != d.params.size())
        return false;
    std::uint64_t const channels = audio->channel_count;
    // Outside data: the sample count must fit in memory arithmetic.
    if (channels != 0 && audio->frame_count > std::numeric_limits<std::size_t>::max() / sizeof(float) / channels)
        return false;
    std::uint64_t const samples = audio->frame_count * channels;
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
    request.end = std::min(end, frames);
    request.start = std::min(start, request.end);
    request.values = s.values.data();
    return d.run(request, host);
}

orvl_plugin_sample_process_t const kSampleProcess{processFlags, processParamShown, processSuggest, processRun};

void const* pluginGetExtension(clap_plugin_t const*, char const* id) {
    if (!id)
        return nullptr;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0)
        return &kParams;
    if (std::strcmp(id, ORVL_EXT_PARAM_HINTS) == 0)
        return &kParamHints;
    if (std::strcmp(id, ORVL_EXT_SAMPLE_PROCESS) == 0)
        return &kSampleProcess;
    return nullptr;
}

// ---- Factory ----

struct FactoryTraits {
    using Descriptor = ProcessDescriptor;
    static auto const& defs() { return builtinProcesses(); }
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
    out.features[1] = nullptr;
    clap_plugin_descriptor_t& d = out.desc;
    d.clap_version = CLAP_VERSION_INIT;
    d.id = def.id.c_str();
    d.name = def.name.c_str();
    d.vendor = "Orvelin";
    d.url = "";
    d.manual_url = "";
    d.support_url = "";
    d.version = def.version.c_str();
    d.description = def.scope.c_str();
    d.features = out.features;
}

clap_plugin_factory_t const* builtinProcessFactory() { return &Factory::factory; }

clap_plugin_t* createProcessPlugin(ProcessDef const& def, clap_plugin_descriptor_t const* desc, clap_host_t const*) {
    auto* s = new ProcessPlugin;
    s->def = &def;
    clap_plugin_t& p = s->plugin;
    p.desc = desc;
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
