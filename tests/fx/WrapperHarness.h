#pragma once
// One live built-in plug-in driven through the C test host, made the way the
// engine makes it, with the few calls the wrapper tests keep repeating:
// values through clap.params, state texts through clap.state, blocks through
// process.

#include <cstdint>
#include <string>
#include <vector>

#include "ClapTestHost.h"
#include "fx/BuiltinPlugin.h"
#include "fx/Dsp.h"
#include "fx/ProcessPlugin.h"

namespace orvl::fx::test {

// A stereo block buffer.
struct Stereo {
    std::vector<float> l, r;
    float* ch[2];
    explicit Stereo(std::size_t n, float lv = 0.0f, float rv = 0.0f) : l(n, lv), r(n, rv) {
        ch[0] = l.data();
        ch[1] = r.data();
    }
};

// A block writing `out` in place, with no input port.
inline th_block stereoBlock(Stereo& out, std::uint32_t frames, th_events const* ev = nullptr,
                            clap_event_transport_t const* t = nullptr) {
    th_block b{};
    b.frames = frames;
    b.out = out.ch;
    b.out_channels = 2;
    b.events = ev;
    b.transport = t;
    return b;
}

// The same with a separate stereo input port.
inline th_block effectBlock(Stereo& in, Stereo& out, std::uint32_t frames, th_events const* ev = nullptr,
                            clap_event_transport_t const* t = nullptr) {
    th_block b = stereoBlock(out, frames, ev, t);
    b.in = in.ch;
    b.in_channels = 2;
    return b;
}

class Instance {
public:
    // An effect or instrument: made, initialised and, for a rate above 0,
    // activated.
    explicit Instance(EffectDef const& def, double rate = 44100.0, std::uint32_t maxFrames = kMaxBlockFrames) {
        describe(def, effect_);
        th_host_init(&host_, 1);
        plugin_ = createPlugin(def, &effect_.desc, &host_.host);
        initOk_ = plugin_->init(plugin_);
        if (initOk_ && rate > 0)
            activeOk_ = plugin_->activate(plugin_, rate, 1, maxFrames);
    }
    // A sample process: made and initialised.
    explicit Instance(ProcessDef const& def) {
        describe(def, process_);
        th_host_init(&host_, 1);
        plugin_ = createProcessPlugin(def, &process_.desc, &host_.host);
        initOk_ = plugin_->init(plugin_);
    }
    ~Instance() { plugin_->destroy(plugin_); }
    Instance(Instance const&) = delete;
    Instance& operator=(Instance const&) = delete;

    clap_plugin_t const* plugin() const { return plugin_; }
    th_host& host() { return host_; }
    bool initOk() const { return initOk_; }
    bool activeOk() const { return activeOk_; }
    template <class T>
    T const* ext(char const* id) const {
        return static_cast<T const*>(th_ext(plugin_, id));
    }
    clap_plugin_params_t const* params() const { return ext<clap_plugin_params_t>(CLAP_EXT_PARAMS); }

    // get_value's answer; -999 when it refuses.
    double value(clap_id id) const {
        double v = -999;
        if (!params()->get_value(plugin_, id, &v))
            return -999;
        return v;
    }
    std::vector<double> values() const {
        std::vector<double> v(params()->count(plugin_));
        for (clap_id i = 0; i < v.size(); ++i)
            v[i] = value(i);
        return v;
    }
    // One value event through flush, as a host sets a value outside process.
    void setValue(clap_id id, double v) const {
        th_events ev;
        th_events_init(&ev);
        th_events_param(&ev, 0, id, v);
        params()->flush(plugin_, &ev.list, nullptr);
    }

    // state.load of a text, read `chunk` bytes at a time (0: all at once).
    bool load(char const* text, std::uint64_t chunk = 0) const {
        th_stream s;
        th_stream_init(&s);
        th_stream_set(&s, text);
        s.chunk = chunk;
        return ext<clap_plugin_state_t>(CLAP_EXT_STATE)->load(plugin_, &s.in);
    }
    // state.save's text; empty when the save fails.
    std::string save(std::uint64_t chunk = 0) const {
        th_stream s;
        th_stream_init(&s);
        s.chunk = chunk;
        if (!ext<clap_plugin_state_t>(CLAP_EXT_STATE)->save(plugin_, &s.out))
            return {};
        return std::string(s.data, s.size);
    }

    clap_process_status process(th_block const& b) const { return th_process(plugin_, &b); }
    // A stereo block in place with optional events and transport.
    clap_process_status run(Stereo& s, std::uint32_t frames, th_events const* ev = nullptr,
                            clap_event_transport_t const* t = nullptr) const {
        th_block const b = stereoBlock(s, frames, ev, t);
        return th_process(plugin_, &b);
    }

private:
    BuiltinDescriptor effect_;
    ProcessDescriptor process_;
    th_host host_;
    clap_plugin_t* plugin_ = nullptr;
    bool initOk_ = false;
    bool activeOk_ = false;
};

}  // namespace orvl::fx::test
