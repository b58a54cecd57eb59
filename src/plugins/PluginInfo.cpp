/*
 * Fills a plug-in's record from a live instance and later turns parameter values into text.
 * readPluginInfo asks the instance's extensions for its side-chain role, ports, parameters and
 * control pages, in an order that matters, because pages may name only parameters already listed.
 * When the plug-in offers no usable page, pages are built from the parameters' module names. The
 * text functions ask the plug-in first and fall back to plain formatting, using the slot's values
 * and the listed defaults. The record also owns its instance, which moves with it and is destroyed
 * with it.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <utility>

#include "plugins/ClapHost.h"
#include "plugins/FxPlugin.h"
#include "clap/OrvlExtensions.h"

namespace orvl {

namespace {

// A fixed text field up to its first zero byte, never beyond the field.
template <std::size_t N>
std::string fieldText(char const (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// A declared count of 0 becomes 1, and 6 becomes 2.
std::uint32_t channelsOf(std::uint32_t count) { return count == 0 ? 1 : std::min<std::uint32_t>(count, 2); }

// Whatever the plug-in does not report keeps the value already in the record. The instrument flag
// must be set beforehand, since it decides whether inputs are read at all.
void readPorts(FxPlugin& plugin, clap_plugin_t const* instance) {
    auto const* ports = pluginExtension<clap_plugin_audio_ports_t>(instance, CLAP_EXT_AUDIO_PORTS);
    if (!ports || !ports->count || !ports->get)
        return;
    clap_audio_port_info_t info{};
    if (!plugin.instrument && ports->count(instance, true) >= 1 && ports->get(instance, 0, true, &info))
        plugin.inChannels = channelsOf(info.channel_count);
    if (ports->count(instance, false) >= 1 && ports->get(instance, 0, false, &info))
        plugin.outChannels = channelsOf(info.channel_count);
    if (!plugin.instrument && ports->count(instance, true) >= 2) {
        // Clears what the main ports left behind. A second input with no channels leaves the
        // side-chain count as it was.
        info = {};
        if (ports->get(instance, 1, true, &info) && info.channel_count != 0)
            plugin.sidechainChannels = std::min<std::uint32_t>(info.channel_count, 2);
    }
}

void readParams(FxPlugin& plugin, clap_plugin_t const* instance, clap_plugin_params_t const* params,
                orvl_plugin_param_hints_t const* hints) {
    if (!params || !params->count || !params->get_info)
        return;
    std::uint32_t const n = params->count(instance);
    // A parameter with one of these flags gets no entry, so it cannot appear on a page either.
    constexpr std::uint32_t kUnlisted = CLAP_PARAM_IS_HIDDEN | CLAP_PARAM_IS_READONLY | CLAP_PARAM_IS_BYPASS;
    for (std::uint32_t i = 0; i < n; ++i) {
        clap_param_info_t info{};
        if (!params->get_info(instance, i, &info) || (info.flags & kUnlisted))
            continue;
        // Equal limits leave nothing to adjust. This check also ensures that the clamps below get
        // a minimum below the maximum.
        if (!std::isfinite(info.min_value) || !std::isfinite(info.max_value) || !(info.min_value < info.max_value))
            continue;
        FxParam p;
        p.id = info.id;
        p.name = fieldText(info.name);
        p.module = fieldText(info.module);
        p.min = info.min_value;
        p.max = info.max_value;
        p.stepped = (info.flags & CLAP_PARAM_IS_STEPPED) != 0;
        // The host automates a parameter as a whole (every note, key, channel
        // and port at once), which only this flag allows; the per-note, per-key
        // and per-channel flags alone do not.
        p.automatable = (info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0;
        // The instance's present value is preferred to its declared default, so the instance
        // should be freshly made: values changed since then would be recorded as defaults. A
        // reported 1.5 in a range of 0 to 1 becomes 1.
        double current = 0.0;
        if (params->get_value && params->get_value(instance, info.id, &current) && std::isfinite(current))
            p.def = std::clamp(current, p.min, p.max);
        else if (std::isfinite(info.default_value))
            p.def = std::clamp(info.default_value, p.min, p.max);
        else
            p.def = p.min;
        if (hints) {
            // The scale is settled before the step, because the step function is told which scale
            // is in use. A plug-in's claim of a logarithmic curve is ignored when the minimum is 0
            // or less.
            p.logScale = hints->curve && hints->curve(instance, info.id) == ORVL_CURVE_LOG && p.min > 0.0;
            double const step = hints->step ? hints->step(instance, info.id, p.logScale) : 0.0;
            p.step = std::isfinite(step) && step >= 0.0 ? step : 0.0;
        }
        plugin.params.push_back(std::move(p));
    }
}

void readRemotePages(FxPlugin& plugin, clap_plugin_t const* instance) {
    auto const* rc = pluginExtension<clap_plugin_remote_controls_t>(instance, CLAP_EXT_REMOTE_CONTROLS);
    // Plug-ins built against the draft form of the extension answer only to its older id.
    if (!rc)
        rc = pluginExtension<clap_plugin_remote_controls_t>(instance, CLAP_EXT_REMOTE_CONTROLS_COMPAT);
    if (!rc || !rc->count || !rc->get)
        return;
    std::uint32_t const n = rc->count(instance);
    for (std::uint32_t i = 0; i < n; ++i) {
        clap_remote_controls_page_t page{};
        if (!rc->get(instance, i, &page))
            continue;
        FxPage out;
        out.name = fieldText(page.page_name);
        // Unused places and unlisted parameters are dropped and the rest close up: ids at places 0
        // and 3 end up at 0 and 1. A page left empty is not kept, so a plug-in may end up with no
        // pages here.
        for (clap_id id : page.param_ids)
            if (id != CLAP_INVALID_ID && plugin.param(id))
                out.params.push_back(id);
        if (!out.params.empty())
            plugin.pages.push_back(std::move(out));
    }
}

// Groups parameters by the first part of their module path, in order of first appearance, and cuts
// each group into pages of eight. Ten parameters under "Osc/A" and "Osc/B" give "Osc" with eight
// and "Osc 2" with two.
void buildModulePages(FxPlugin& plugin) {
    struct Group {
        std::string name;
        std::vector<std::uint32_t> ids;
    };
    std::vector<Group> groups;
    for (FxParam const& p : plugin.params) {
        // Without a slash, find gives npos and the whole module name is taken.
        std::string const name = p.module.substr(0, p.module.find('/'));
        auto it = std::find_if(groups.begin(), groups.end(), [&](Group const& g) { return g.name == name; });
        if (it == groups.end()) {
            groups.push_back({name, {}});
            // Adding a group may move the list in memory, so the iterator is taken anew.
            it = groups.end() - 1;
        }
        it->ids.push_back(p.id);
    }
    for (Group const& g : groups) {
        for (std::size_t at = 0, k = 0; at < g.ids.size(); at += CLAP_REMOTE_CONTROLS_COUNT, ++k) {
            FxPage page;
            if (k == 0)
                page.name = g.name;
            else
                page.name = g.name.empty() ? std::to_string(k + 1) : g.name + " " + std::to_string(k + 1);
            std::size_t const end = std::min(g.ids.size(), at + CLAP_REMOTE_CONTROLS_COUNT);
            page.params.assign(g.ids.begin() + static_cast<std::ptrdiff_t>(at),
                               g.ids.begin() + static_cast<std::ptrdiff_t>(end));
            plugin.pages.push_back(std::move(page));
        }
    }
    // Names that are empty or begin with a space or digit are replaced by the page's position. Ten
    // parameters without a module first give "" and "2", which become "Page 1" and "Page 2"; a
    // lone page becomes "Main". A module called "3 Band" is renamed as well.
    for (std::size_t i = 0; i < plugin.pages.size(); ++i) {
        std::string& name = plugin.pages[i].name;
        if (name.empty() || name[0] == ' ' || (name[0] >= '0' && name[0] <= '9'))
            name = plugin.pages.size() == 1 ? "Main" : "Page " + std::to_string(i + 1);
    }
}

std::string formatted(double value) {
    char buf[64];
    // A huge value such as 1e300 is cut to 63 characters.
    std::snprintf(buf, sizeof buf, "%.2f", value);
    return buf;
}

}  // namespace

// Atomics cannot be moved, so every member is carried over by hand; a field missing from this list
// would silently take its default in the new record. The source's instance is set to null because
// the destructor destroys whatever is there, and two records holding the same one would destroy it
// twice.
FxPlugin::FxPlugin(FxPlugin&& o) noexcept
    : id(std::move(o.id)),
      name(std::move(o.name)),
      vendor(std::move(o.vendor)),
      version(std::move(o.version)),
      path(std::move(o.path)),
      description(std::move(o.description)),
      category(std::move(o.category)),
      builtin(o.builtin),
      instrument(o.instrument),
      process(o.process),
      memBytes(o.memBytes.load()),
      sidechainSend(o.sidechainSend),
      busParam(o.busParam),
      sidechainChannels(o.sidechainChannels),
      inChannels(o.inChannels),
      outChannels(o.outChannels),
      params(std::move(o.params)),
      pages(std::move(o.pages)),
      hasScreen(o.hasScreen),
      slowDraws(o.slowDraws),
      pageOff(o.pageOff),
      presets(std::move(o.presets)),
      unloadable(o.unloadable),
      users(o.users.load()),
      lastUse(o.lastUse.load()),
      factory(o.factory),
      instance(std::exchange(o.instance, nullptr)),
      loaded(o.loaded.load()),
      made(o.made.load()) {}

FxPlugin::~FxPlugin() {
    if (instance)
        destroyInstance(instance);
}

// Parameters and pages are appended, so a record should be filled once; a second call would list
// every parameter twice.
void readPluginInfo(FxPlugin& plugin, clap_plugin_t const* instance) {
    auto const* params = pluginExtension<clap_plugin_params_t>(instance, CLAP_EXT_PARAMS);
    auto const* hints = pluginExtension<orvl_plugin_param_hints_t>(instance, ORVL_EXT_PARAM_HINTS);
    auto const* bus = pluginExtension<orvl_plugin_sidechain_bus_t>(instance, ORVL_EXT_SIDECHAIN_BUS);
    if (bus && bus->role && bus->role(instance) == ORVL_SIDECHAIN_SEND) {
        plugin.sidechainSend = 1;
        // The parameter stays -1 when the plug-in is a sender but has no function to name it.
        plugin.busParam = bus->bus_param ? bus->bus_param(instance) : -1;
    }
    readPorts(plugin, instance);
    readParams(plugin, instance, params, hints);
    // Needs the parameter list from the step before: with that list empty, every id on every page
    // would be dropped.
    readRemotePages(plugin, instance);
    if (plugin.pages.empty() && !plugin.params.empty())
        buildModulePages(plugin);
}

double FxPlugin::value(FxSlot const& slot, std::uint32_t paramId) const {
    // The slot is searched first, so a stored value is returned even for an id the plug-in does
    // not list.
    for (auto const& [id, v] : slot.values)
        if (id == paramId)
            return v;
    FxParam const* p = param(paramId);
    return p ? p->def : 0.0;
}

// Appends without clearing, so callers start with empty vectors. The two stay in step: values[i]
// belongs to ids[i].
void FxPlugin::slotValues(FxSlot const& slot, std::vector<std::uint32_t>& ids, std::vector<double>& values) const {
    for (FxParam const& p : params) {
        ids.push_back(p.id);
        values.push_back(value(slot, p.id));
    }
}

std::string FxPlugin::text(std::uint32_t paramId, double v) const {
    clap_plugin_t const* instance = inst();
    auto const* ext = pluginExtension<clap_plugin_params_t>(instance, CLAP_EXT_PARAMS);
    if (ext && ext->value_to_text) {
        char buf[256]{};
        // An empty text counts as no answer and falls through to the plain number.
        if (ext->value_to_text(instance, paramId, v, buf, sizeof buf) && buf[0]) {
            // Ends the text even if the plug-in filled the whole buffer without a zero byte.
            buf[sizeof buf - 1] = 0;
            return buf;
        }
    }
    return formatted(v);
}

std::string FxPlugin::text(std::uint32_t paramId, double v, FxSlot const& slot) const {
    clap_plugin_t const* instance = inst();
    auto const* ext = pluginExtension<orvl_plugin_param_text_t>(instance, ORVL_EXT_PARAM_TEXT);
    if (ext && ext->text) {
        std::vector<std::uint32_t> ids;
        std::vector<double> values;
        slotValues(slot, ids, values);
        // The asked value replaces the slot's own, so the plug-in sees all parameters as they
        // would be with it set. If the slot holds 0.2 and the text for 0.7 is wanted, 0.7 is what
        // goes into the list. This matters where one parameter's text depends on others.
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (ids[i] == paramId)
                values[i] = v;
        char buf[256]{};
        if (ext->text(instance, paramId, v, ids.data(), values.data(), static_cast<std::uint32_t>(ids.size()), buf,
                      sizeof buf) &&
            buf[0]) {
            buf[sizeof buf - 1] = 0;
            return buf;
        }
    }
    // Without a text that takes the other values into account, the parameter's value alone
    // decides.
    return text(paramId, v);
}

std::string FxPlugin::summary(FxSlot const& slot) const {
    clap_plugin_t const* instance = inst();
    auto const* hints = pluginExtension<orvl_plugin_param_hints_t>(instance, ORVL_EXT_PARAM_HINTS);
    if (hints && hints->summary) {
        std::vector<std::uint32_t> ids;
        std::vector<double> values;
        slotValues(slot, ids, values);
        char buf[256]{};
        if (hints->summary(instance, ids.data(), values.data(), static_cast<std::uint32_t>(ids.size()), buf,
                           sizeof buf) &&
            buf[0]) {
            buf[sizeof buf - 1] = 0;
            return buf;
        }
    }
    // With no summary from the plug-in, a single parameter speaks for the whole slot; with none or
    // several the result is empty.
    if (params.size() == 1)
        return text(params[0].id, value(slot, params[0].id));
    return {};
}

}  // namespace orvl
