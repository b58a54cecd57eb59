#pragma once
// One pad or keygroup element of a maker program ("drum"."instruments") and
// its sample layers ("layersv"). Values are often wrapped as {"value0": v}; the
// readers take both forms and the writers keep the form they find.

#include <cstdint>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "files/xpj/XpjSamples.h"
#include "model/Program.h"

namespace orvl {

class AudioPool;
struct Project;
struct XpjTemplates;

namespace xpjpad {

double num(nlohmann::json const& json, char const* key, double fallback);
double v0(nlohmann::json const& json, char const* key, double fallback);
bool b0(nlohmann::json const& json, char const* key, bool fallback);
void setNum(nlohmann::json& json, char const* key, double value);
void setV0(nlohmann::json& json, char const* key, double value);
void setB0(nlohmann::json& json, char const* key, bool flag);

Envelope envFrom(nlohmann::json const& env, Envelope const& current);
void envTo(nlohmann::json& env, Envelope const& e);
std::uint8_t routeBitsFromStock(nlohmann::json const& audioRoute);

void readPad(nlohmann::json const& element, Pad& pad);
void writePad(nlohmann::json& element, Pad const& pad);

}  // namespace xpjpad

// A member as a 64-bit integer: integers as they are, reals truncated, 0 otherwise.
std::int64_t jsonLong(nlohmann::json const& json, char const* key);
// Writes a real unless the member already holds the value (or is missing and
// the value is the default).
void setNumberIfChanged(nlohmann::json& object, char const* key, double value, double fallback);

// Lists the maker writes as arrays, objects (members in key order) or one
// bare value; null holds nothing.
std::size_t xpjItemCount(nlohmann::json const& list);
nlohmann::json& xpjItemAt(nlohmann::json& list, std::size_t i);
template <class F>
void forEachXpjItem(nlohmann::json const& list, F&& f) {
    if (list.is_null())
        return;
    if (list.is_array() || list.is_object()) {
        for (auto const& e : list)
            f(e);
        return;
    }
    f(list);
}

bool xpjLayerHasSample(nlohmann::json const& layer);
void readXpjLayers(XpjSampleLookup const& lookup, nlohmann::json const& element, Pad& pad);

// What the layer writer needs of the save.
struct XpjLayerContext {
    Project const& project;
    AudioPool const& pool;
    std::map<std::uint32_t, std::string> const& stems;
    XpjTemplates const& templates;
};
// Rewrites the element's "layersv" from the pad's layers (none: every slot
// naming a sample is emptied).
void writeXpjLayers(XpjLayerContext const& ctx, nlohmann::json& element, Pad const* pad, bool keygroup);

}  // namespace orvl
