/*
 * Translates channel, return, bus and output settings between the project model and the mixer part
 * of a maker project's JSON. Reading turns fader positions into gains and 0..1 pans into -1..1,
 * and writing applies the inverse through stripLevelToStock. A track has two faders in the JSON
 * but one in the model, so reading combines them and writing puts the remainder into the program's
 * strip. The writers edit existing JSON, passing over strips, send lists and routes that are
 * absent. Insert effects and the main compressor are handed to their own converters.
 */
#include "files/xpj/XpjMixer.h"

#include <algorithm>
#include <cmath>

#include "files/xpj/XpjContainer.h"
#include "files/xpj/XpjInserts.h"
#include "files/xpj/XpjMainComp.h"
#include "files/xpj/XpjPad.h"

namespace orvl {

using Json = nlohmann::json;

namespace {

// The fader position whose gain is one under the square law used below: 1.99526 * 0.70795 *
// 0.70795 is about 1.
constexpr double kUnity = 0.70795;

Json const* member(Json const& j, char const* key) {
    if (!j.is_object())
        return nullptr;
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

Json* member(Json& j, char const* key) {
    if (!j.is_object())
        return nullptr;
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

// Maps 0..1 with its centre at 0.5 to -1..1, so 0.75 becomes 0.5.
float stockPan(double p) { return static_cast<float>(std::clamp((p - 0.5) * 2.0, -1.0, 1.0)); }

struct Route {
    std::uint8_t dest, sub, bits;
};

Route routeFrom(Json const& route) {
    int const dest = std::clamp(jsonInt(route, "destination", 2), 1, 2);
    // The highest sub index depends on the destination: 8 is kept for destination 2 but becomes 7
    // for destination 1. Clamping before the casts also keeps negative or large numbers from
    // wrapping in a byte.
    int const sub = std::clamp(jsonInt(route, "audioRouteSubIndex", 0), 0, dest == 1 ? 7 : 8);
    return {static_cast<std::uint8_t>(dest), static_cast<std::uint8_t>(sub), xpjpad::routeBitsFromStock(route)};
}

}  // namespace

void stripLevelToStock(Json& strip, float level, float pan, double trackVolume, double trackPan) {
    double l = level;
    float const g = static_cast<float>(1.99526 * trackVolume * trackVolume);
    // A track fader at zero has no gain to divide out, so the level is then stored as if the track
    // were at unity.
    if (g > 0)
        l /= g;
    xpjpad::setNum(strip, "volume", std::min(1.0, std::sqrt(std::max(l, 0.0) / 1.99526)));
    xpjpad::setNum(strip, "pan", std::clamp(0.5 + 0.5 * (pan - 2.0 * (trackPan - 0.5)), 0.0, 1.0));
}

void audioRouteToStock(Json& strip, int destination, int sub, int bits) {
    Json* route = member(strip, "audioRoute");
    if (!route)
        return;
    // A destination of -1 means the stored one is to be kept; the submixes use this because their
    // model carries no destination.
    if (destination != -1)
        xpjpad::setNum(*route, "destination", destination);
    xpjpad::setNum(*route, "audioRouteSubIndex", sub);
    if (Json* bitmap = member(*route, "channelBitmap"); bitmap && bitmap->is_object())
        xpjpad::setNum(*bitmap, "data", bits);
}

void audioRouteToStockIfPresent(Json& strip, int destination, int sub, int bits) {
    if (Json* route = member(strip, "audioRoute"); route && route->is_object())
        audioRouteToStock(strip, destination, sub, bits);
}

void trackChannelFromStock(Json const& track, MixChannel& channel) {
    // Stands in for a strip that is absent or no object, so that the lookups below can run on it
    // and fall back to their defaults.
    static Json const kNothing;
    Json const* program = member(track, "program");
    Json const* m = program && program->is_object() ? member(*program, "mixable") : nullptr;
    Json const& strip = m && m->is_object() ? *m : kNothing;
    // The two faders act in series, so their gains multiply while their pan offsets add: 0.75 on
    // both gives 0.5 + 0.5 = 1, and anything further is clamped.
    channel.level = stockLevel(jsonNumber(track, "volume", kUnity)) * stockLevel(jsonNumber(strip, "volume", kUnity));
    double const pan = (jsonNumber(track, "pan", 0.5) - 0.5) * 2 + (jsonNumber(strip, "pan", 0.5) - 0.5) * 2;
    channel.pan = static_cast<float>(std::clamp(pan, -1.0, 1.0));
    insertsFromStock(strip, channel.fx);
    // Without a real strip, the channel's sends and route keep the values they had.
    if (!strip.is_object())
        return;
    if (Json const* sends = member(strip, "sends"); sends && sends->is_array())
        for (std::size_t q = 0; q < 4 && q < sends->size(); ++q)
            if ((*sends)[q].is_number())
                channel.sends[q] = (*sends)[q].get<float>();
    if (Json const* route = member(strip, "audioRoute"); route && route->is_object()) {
        Route const r = routeFrom(*route);
        channel.outDest = r.dest;
        channel.outSub = r.sub;
        channel.outBits = r.bits;
    }
}

void trackChannelToStock(Json& track, MixChannel const& channel) {
    // The presence of the strip is checked first because operator[] on a mutable object would
    // insert an empty one.
    Json* program = member(track, "program");
    if (!program || !program->is_object() || !program->contains("mixable"))
        return;
    Json& strip = (*program)["mixable"];
    insertsToStock(strip, channel.fx);
    // The track's own volume and pan are only read here. They stay as stored, and the strip makes
    // up the difference to the channel's combined values.
    double const tv = xpjpad::num(track, "volume", kUnity), tp = xpjpad::num(track, "pan", 0.5);
    if (strip.is_object()) {
        stripLevelToStock(strip, channel.level, channel.pan, tv, tp);
        if (Json* sends = member(strip, "sends"); sends && sends->is_array())
            for (std::size_t q = 0; q < 4 && q < sends->size(); ++q)
                (*sends)[q] = static_cast<double>(channel.sends[q]);
    }
    audioRouteToStockIfPresent(strip, channel.outDest, channel.outSub, channel.outBits);
}

void mixerFromStock(Json const& projectObject, Project& project) {
    Json const* x = member(projectObject, "mixer");
    if (!x || !x->is_object())
        return;
    if (Json const* sends = member(*x, "sends"); sends && sends->is_array()) {
        for (std::size_t i = 0; i < 4 && i < sends->size(); ++i) {
            Json const& r = (*sends)[i];
            Json const* v = member(r, "mixable");
            if (!v)
                continue;
            FxReturn& ret = project.returns[i];
            ret.fx = {};
            insertsFromStock(*v, ret.fx);
            std::string const name = jsonString(r, "name", "");
            // A name equal to the default is not copied, since an empty name in the model already
            // stands for it: mixerToStock writes the default in that case.
            if (Json const* n = member(r, "name"); n && n->is_string() && name != Project::defaultReturnName(static_cast<int>(i)))
                ret.name = name;
            ret.level = stockLevel(jsonNumber(*v, "volume", kUnity));
            ret.pan = stockPan(jsonNumber(*v, "pan", 0.5));
            if (Json const* route = member(*v, "audioRoute"); route && route->is_object()) {
                Route const rt = routeFrom(*route);
                ret.outDest = rt.dest;
                ret.outSub = rt.sub;
                ret.outBits = rt.bits;
            }
        }
    }
    if (Json const* subs = member(*x, "submixes"); subs && subs->is_array()) {
        for (std::size_t i = 0; i < 8 && i < subs->size(); ++i) {
            Json const& b = (*subs)[i];
            Json const* v = member(b, "mixable");
            if (!v || !v->is_object())
                continue;
            MixBus& bus = project.buses[i];
            insertsFromStock(*v, bus.fx);
            if (Json const* n = member(b, "name");
                n && n->is_string() && n->get<std::string>() != Project::stockBusName(static_cast<int>(i)))
                bus.name = n->get<std::string>();
            bus.level = stockLevel(jsonNumber(*v, "volume", kUnity));
            bus.pan = stockPan(jsonNumber(*v, "pan", 0.5));
            bus.mute = jsonBool(*v, "mute", false);
            if (Json const* route = member(*v, "audioRoute"); route && route->is_object()) {
                // A submix takes only the sub index and channel bits from its route; the
                // destination is ignored, and mixerToStock leaves it alone.
                bus.outSub = static_cast<std::uint8_t>(std::clamp(jsonInt(*route, "audioRouteSubIndex", 0), 0, 8));
                bus.outBits = xpjpad::routeBitsFromStock(*route);
            }
        }
    }
    // The main level belongs to the mixer object itself, not to the first output's strip, which
    // supplies only the pan, inserts and compressor.
    project.mainLevel = stockLevel(jsonNumber(*x, "volume", kUnity));
    Json const* outputs = member(*x, "outputs");
    if (!outputs || !outputs->is_array())
        return;
    for (std::size_t a = 0; a < 9 && a < outputs->size(); ++a) {
        Json const* v = member((*outputs)[a], "mixable");
        if (!v || !v->is_object())
            continue;
        float const p = stockPan(jsonNumber(*v, "pan", 0.5));
        if (a == 0) {
            project.mainPan = p;
            continue;
        }
        // Output 0 is the main one, so outputs 1 to 8 land in usbOuts 0 to 7.
        MixOut& out = project.usbOuts[a - 1];
        out.level = stockLevel(jsonNumber(*v, "volume", kUnity));
        out.pan = p;
        insertsFromStock(*v, out.fx);
    }
    // Indexing a const empty array is undefined, hence the check before the first output is looked
    // up.
    if (!outputs->empty())
        if (Json const* v0 = member((*outputs)[0], "mixable")) {
            insertsFromStock(*v0, project.mainFx);
            mainCompFromStock(*v0, project.mainComp);
        }
}

// Mirrors mixerFromStock section by section, except that the main compressor is not written here;
// mainCompToStock does that on the same project object.
void mixerToStock(Json& projectObject, Project const& project) {
    Json* x = member(projectObject, "mixer");
    if (!x || !x->is_object())
        return;
    if (Json* sends = member(*x, "sends"); sends && sends->is_array()) {
        for (std::size_t i = 0; i < 4 && i < sends->size(); ++i) {
            Json& r = (*sends)[i];
            Json* v = member(r, "mixable");
            if (!v)
                continue;
            FxReturn const& ret = project.returns[i];
            insertsToStock(*v, ret.fx);
            // A return has no track above it, so unity and centre are passed as the neutral track
            // values: they divide by about 1 and shift the pan by 0.
            if (v->is_object())
                stripLevelToStock(*v, ret.level, ret.pan, kUnity, 0.5);
            audioRouteToStockIfPresent(*v, ret.outDest, ret.outSub, ret.outBits);
            if (r.contains("name"))
                r["name"] = ret.name.empty() ? Project::defaultReturnName(static_cast<int>(i)) : ret.name;
        }
    }
    if (Json* subs = member(*x, "submixes"); subs && subs->is_array()) {
        for (std::size_t i = 0; i < 8 && i < subs->size(); ++i) {
            Json& b = (*subs)[i];
            Json* v = member(b, "mixable");
            if (!v)
                continue;
            MixBus const& bus = project.buses[i];
            insertsToStock(*v, bus.fx);
            if (v->is_object()) {
                stripLevelToStock(*v, bus.level, bus.pan, kUnity, 0.5);
                // The mute flag and the names are replaced only where the project already has the
                // key, so no new keys are added for them.
                if (v->contains("mute"))
                    (*v)["mute"] = bus.mute;
                if (Json* route = member(*v, "audioRoute"); route && route->is_object())
                    audioRouteToStock(*v, -1, bus.outSub, bus.outBits);
            }
            if (b.contains("name"))
                b["name"] = bus.name.empty() ? Project::stockBusName(static_cast<int>(i)) : bus.name;
        }
    }
    // The inverse of the square law: level 1 gives about 0.70795, and levels above 1.99526 are
    // held at the top position 1.
    xpjpad::setNum(*x, "volume", std::min(1.0, std::sqrt(std::max(static_cast<double>(project.mainLevel), 0.0) / 1.99526)));
    Json* outputs = member(*x, "outputs");
    if (!outputs || !outputs->is_array())
        return;
    for (std::size_t i = 0; i < 9 && i < outputs->size(); ++i) {
        Json* v = member((*outputs)[i], "mixable");
        if (!v)
            continue;
        if (i == 0) {
            insertsToStock(*v, project.mainFx);
            // Undoes stockPan: -1, 0 and 1 become 0, 0.5 and 1. The strip's volume is left alone,
            // as the main level was stored on the mixer above.
            xpjpad::setNum(*v, "pan", std::clamp(project.mainPan * 0.5 + 0.5, 0.0, 1.0));
            continue;
        }
        MixOut const& out = project.usbOuts[i - 1];
        insertsToStock(*v, out.fx);
        if (v->is_object())
            stripLevelToStock(*v, out.level, out.pan, kUnity, 0.5);
    }
}

}  // namespace orvl
