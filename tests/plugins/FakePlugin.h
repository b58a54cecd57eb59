/*
 * Presents a clap_plugin_t whose extension tables answer from ordinary vectors and flags, so a
 * test fills in fields and hands get() to host code. The object stores its own address in
 * plugin_data, and the callbacks find their way back through it, so a changed field shows at the
 * next call. Extensions are offered or withheld by the has... flags, and remote controls by
 * whether there are pages. Beyond plugin_data and get_extension the function pointers stay null,
 * so host code must not try to start or process this instance.
 */
#pragma once
// A plug-in instance made of plain data, for reading what the host reads from
// one: parameters, audio ports, remote-control pages, hints and texts.

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "clap/ClapAbi.h"
#include "clap/OrvlExtensions.h"

namespace orvl::test {

struct FakeParam {
    clap_id id = 0;
    std::string name;
    std::string module;
    double min = 0, max = 1, def = 0;
    std::uint32_t flags = 0;
    std::optional<double> current;  // none: get_value fails
    // The curve and step reach the host through the hints extension, so they have no effect until
    // hasHints is set.
    std::uint32_t curve = ORVL_CURVE_LINEAR;
    double step = 0;
};

struct FakePage {
    std::string name;
    std::vector<clap_id> ids;  // up to 8; the rest are the invalid id
};

struct FakePlugin {
    clap_plugin_t plugin{};
    // False makes the query for the extension return null, even when params is filled.
    bool hasParams = true;
    bool hasHints = false;
    bool hasPorts = true;
    std::vector<FakeParam> params;
    // The braces make one element of value 2, so the default is a single two-channel port each
    // way; {2, 1} would be two ports.
    std::vector<std::uint32_t> inputs{2}, outputs{2};  // channel counts per port
    std::vector<FakePage> pages;
    // The role and the bus parameter are read through the sidechain extension, so they count only
    // with hasSidechain set.
    std::uint32_t sidechainRole = 0;
    std::int32_t busParam = -1;
    bool hasSidechain = false;

    FakePlugin() {
        plugin.plugin_data = this;
        plugin.get_extension = extension;
    }
    // A copy would carry a plugin_data that still points at the source object. Declaring these
    // also rules out moves, so the address stays good for the object's lifetime.
    FakePlugin(FakePlugin const&) = delete;
    FakePlugin& operator=(FakePlugin const&) = delete;
    clap_plugin_t const* get() const { return &plugin; }

private:
    static FakePlugin& of(clap_plugin_t const* p) { return *static_cast<FakePlugin*>(p->plugin_data); }
    // With duplicate ids the first in the list wins; an unknown id gives null, which the callers
    // turn into a failure or a default.
    static FakeParam const* byId(clap_plugin_t const* p, clap_id id) {
        for (FakeParam const& f : of(p).params)
            if (f.id == id)
                return &f;
        return nullptr;
    }

    // The tables are static and shared by all instances. Their lambdas capture nothing, as plain
    // function pointers require, so the instance data must come from p.
    static void const* extension(clap_plugin_t const* p, char const* id) {
        static clap_plugin_params_t const params{
            [](clap_plugin_t const* p) { return static_cast<std::uint32_t>(of(p).params.size()); },
            [](clap_plugin_t const* p, std::uint32_t i, clap_param_info_t* info) {
                if (i >= of(p).params.size())
                    return false;
                FakeParam const& f = of(p).params[i];
                info->id = f.id;
                info->flags = f.flags;
                // Names longer than the fixed field are cut and still terminated.
                std::snprintf(info->name, sizeof info->name, "%s", f.name.c_str());
                std::snprintf(info->module, sizeof info->module, "%s", f.module.c_str());
                info->min_value = f.min;
                info->max_value = f.max;
                info->default_value = f.def;
                return true;
            },
            [](clap_plugin_t const* p, clap_id id, double* out) {
                FakeParam const* f = byId(p, id);
                if (!f || !f->current)
                    return false;
                *out = *f->current;
                return true;
            },
            [](clap_plugin_t const* p, clap_id id, double v, char* out, std::uint32_t cap) {
                // Id 4 with value 0.5 gives "<0.5>"; id 3 fails, which lets a test reach the
                // host's own formatting.
                if (!byId(p, id) || id % 2)
                    return false;  // odd ids have no text of their own
                std::snprintf(out, cap, "<%g>", v);
                return true;
            },
            nullptr, nullptr};
        static clap_plugin_audio_ports_t const ports{
            [](clap_plugin_t const* p, bool in) {
                return static_cast<std::uint32_t>((in ? of(p).inputs : of(p).outputs).size());
            },
            [](clap_plugin_t const* p, std::uint32_t i, bool in, clap_audio_port_info_t* info) {
                auto const& list = in ? of(p).inputs : of(p).outputs;
                if (i >= list.size())
                    return false;
                // The port id is simply its index. Fields other than these two keep what the
                // caller had in them.
                info->id = i;
                info->channel_count = list[i];
                return true;
            }};
        static clap_plugin_remote_controls_t const remote{
            [](clap_plugin_t const* p) { return static_cast<std::uint32_t>(of(p).pages.size()); },
            [](clap_plugin_t const* p, std::uint32_t i, clap_remote_controls_page_t* page) {
                if (i >= of(p).pages.size())
                    return false;
                FakePage const& f = of(p).pages[i];
                std::snprintf(page->page_name, sizeof page->page_name, "%s", f.name.c_str());
                // The whole array is filled: ids {5, 9} give 5, 9 and then invalid ids up to the
                // fixed count.
                for (std::size_t k = 0; k < CLAP_REMOTE_CONTROLS_COUNT; ++k)
                    page->param_ids[k] = k < f.ids.size() ? f.ids[k] : CLAP_INVALID_ID;
                return true;
            }};
        static orvl_plugin_param_hints_t const hints{
            [](clap_plugin_t const* p, clap_id id) {
                FakeParam const* f = byId(p, id);
                // An unknown id reads as linear here, and as step 0 below, since these calls have
                // no way to report failure.
                return f ? f->curve : std::uint32_t{ORVL_CURVE_LINEAR};
            },
            [](clap_plugin_t const* p, clap_id id, bool) {
                FakeParam const* f = byId(p, id);
                return f ? f->step : 0.0;
            },
            nullptr};
        static orvl_plugin_sidechain_bus_t const bus{[](clap_plugin_t const* p) { return of(p).sidechainRole; },
                                                     [](clap_plugin_t const* p) { return of(p).busParam; }};
        FakePlugin const& self = of(p);
        if (!std::strcmp(id, CLAP_EXT_PARAMS))
            return self.hasParams ? &params : nullptr;
        if (!std::strcmp(id, CLAP_EXT_AUDIO_PORTS))
            return self.hasPorts ? &ports : nullptr;
        if (!std::strcmp(id, CLAP_EXT_REMOTE_CONTROLS))
            return self.pages.empty() ? nullptr : &remote;
        if (!std::strcmp(id, ORVL_EXT_PARAM_HINTS))
            return self.hasHints ? &hints : nullptr;
        if (!std::strcmp(id, ORVL_EXT_SIDECHAIN_BUS))
            return self.hasSidechain ? &bus : nullptr;
        return nullptr;
    }
};

// The range stays 0 to 1 and current stays empty, so get_value fails until the test sets a value.
inline FakeParam fakeParam(clap_id id, std::string name, std::string module = {}) {
    FakeParam p;
    p.id = id;
    p.name = std::move(name);
    p.module = std::move(module);
    return p;
}

}  // namespace orvl::test
